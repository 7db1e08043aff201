/*
 * Shows how a level ended and leads on to the next screen. The constructors format texts and hand
 * them to the script as variables; the script places buttons through commands that arrive in
 * RunCustomCommand, which keeps the button pointers; ButtonClicked compares the clicked id with
 * those to choose what follows. A screen either replaces all open menus or opens its successor and
 * removes itself. Commands and clicks that a menu does not know go on to InterpreterMenu.
 */
#include "game/screens/ResultMenus.h"

#include "animation/ScriptObjectSupport.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/Board.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/Profile.h"
#include "game/world/FormatMoney.h"
#include "game/world/LevelDefinition.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"

namespace {

// Every open menu goes; the next screen is shown between the collecting and the killing,
// so it is not among those killed.
template <typename ShowNext>
void ReplaceAllMenus(ShowNext showNext)
{
    // Without an app nothing is collected and showNext is not called either, so the click has no
    // effect.
    GameApp* app = gGameApp;
    if (!app)
        return;
    app->CollectOpenMenus();
    showNext(app);
    app->KillCollectedMenus();
}

void ShowMainMenu(GameApp* app)
{
    if (app->mBoard)
        app->mBoard->ShowMainMenu();
}

// Reads position and label from the attributes of the command being run, so it belongs in
// RunCustomCommand; the caller keeps the result to recognise the button's id later.
ButtonWidget* AddScriptAppButton(Menu& menu)
{
    return menu.AddAppButton(ScriptInt(menu, L"x"), ScriptInt(menu, L"y"), menu.GetAttribute(L"text"));
}

// "goal-text" of the goal at the command's index; empty (and not complete) outside the list.
void SetGoalVariables(Menu& menu, const std::vector<GoalStatus>& goals, bool withComplete)
{
    // With three goals, indexes 0 to 2 give a goal; 3 or -1 leave the pointer null, which yields
    // an empty text and, when asked for, goal-complete 0.
    const int index = menu.GetAttributeInt(L"goal");
    const bool inside = index >= 0 && index < static_cast<int>(goals.size());
    const GoalStatus* goal = inside ? &goals[index] : nullptr;
    menu.SetVariable(L"goal-text", goal && goal->mDefinition ? goal->mDefinition->GetText(false) : std::wstring());
    if (withComplete)
        menu.SetVariableInt(L"goal-complete", goal && goal->mComplete ? 1 : 0);
}

std::wstring CurrentMoney()
{
    return FormatMoney(gPlayerState ? gPlayerState->mCash : 0);
}

// level counts from 0: for level 4 the heading is formatted with 5, while levelKey, built by the
// callers, keeps the 4 (level4_fail).
void SetCommonVariables(Menu& menu, int level, const std::wstring& levelKey, const std::wstring& money,
                        ShownTime time, size_t goals)
{
    menu.SetVariable(L"current_level", FormatTemplateOrLiteral(Localization::GetText(L"level"), {level + 1}));
    menu.SetVariable(L"level_text", levelKey);
    menu.SetVariable(L"money", money);
    menu.SetVariable(L"level_complete_time",
                     FormatTemplateOrLiteral(Localization::GetText(L"time"), {time.mMinutes, time.mSeconds}));
    menu.SetVariableInt(L"goals", static_cast<int>(goals));
}

void LogCashAndTime(const std::wstring& money, ShownTime time)
{
    Log(FormatString(L"Cash: %s", money.c_str()), false);
    Log(FormatString(L"Time: %d:%02d", time.mMinutes, time.mSeconds), false);
}

}  // namespace

// Adding 99 before dividing rounds up and carries into the minutes: 5901 becomes 6000, shown as
// 1:00, where rounding down gives 0:59. The sum is made in long long because a value near the int
// limit would overflow.
ShownTime ToShownTime(int centiseconds, bool roundUp)
{
    const long long t = static_cast<long long>(centiseconds) + (roundUp ? 99 : 0);
    return {static_cast<int>(t / 6000), static_cast<int>((t / 100) % 60)};
}

LevelCompleteMenu::LevelCompleteMenu(int level, const std::vector<GoalStatus>& goals, int timeLeft, bool expert,
                                     bool showAchievements)
    : InterpreterMenu(expert ? L"level_complete_expert" : L"level_complete"), mLevel(level), mExpert(expert),
      mShowAchievements(showAchievements), mGoals(goals)
{
    // Cast to int before 1 is taken off, so that an empty list gives -1 and does not wrap round;
    // with 10 levels, level 9 sets last_level to 1.
    const int levels = static_cast<int>(gLevelDefinitions().size());
    SetVariable(L"last_level", level >= levels - 1 ? L"1" : L"0");
    const std::wstring money = CurrentMoney();
    // Rounded up, so a win with a fraction of a second left does not show 0:00; LevelFailMenu
    // rounds down.
    const ShownTime time = ToShownTime(timeLeft, true);
    SetCommonVariables(*this, level, FormatString(expert ? L"level%d_expert" : L"level%d_complete", level), money,
                       time, mGoals.size());
    Log(FormatString(L"Beat level %d", level + 1));
    LogCashAndTime(money, time);
}

// Each button pointer stays null until the script has run its command, which is why ButtonClicked
// tests it before reading the id.
int LevelCompleteMenu::RunCustomCommand(const ScriptCommand& command)
{
    const std::wstring& name = command.mName;
    if (name == L"ok-button")
        mOkButton = AddScriptAppButton(*this);
    else if (name == L"quit-button")
        mQuitButton = AddScriptAppButton(*this);
    else if (name == L"continue-button")
        mContinueButton = AddScriptAppButton(*this);
    else if (name == L"get-goal")
        SetGoalVariables(*this, mGoals, false);
    else
        return InterpreterMenu::RunCustomCommand(command);
    return kCommandHandledContinue;
}

void LevelCompleteMenu::ButtonClicked(int id)
{
    if (mOkButton && id == mOkButton->mId) {
        // Copied to a local so that the lambda does not hold this menu, which is being replaced.
        const bool achievements = mShowAchievements;
        ReplaceAllMenus([achievements](GameApp*) {
            if (achievements)
                ShowMenu(new AchievementMenu(true));
            else
                ShowMenu(new LevelSelectMenu());
        });
    } else if (mQuitButton && id == mQuitButton->mId) {
        ReplaceAllMenus(ShowMainMenu);
    } else if (mContinueButton && id == mContinueButton->mId) {
        ReplaceAllMenus([](GameApp*) { ShowMenu(new FinalMenu()); });
    } else {
        InterpreterMenu::ButtonClicked(id);
    }
}

LevelFailMenu::LevelFailMenu(int level, const std::vector<GoalStatus>& goals, int time)
    : InterpreterMenu(L"level_fail"), mLevel(level), mGoals(goals)
{
    const std::wstring money = CurrentMoney();
    const ShownTime shown = ToShownTime(time, false);
    SetCommonVariables(*this, level, FormatString(L"level%d_fail", level), money, shown, mGoals.size());
    Log(FormatString(L"Failed level %d", level + 1));
    LogCashAndTime(money, shown);
    Log(gPlayerState && gPlayerState->mUntimed ? L"Untimed" : L"Timed", false);
    // The text returned by GetText is a temporary that lives until the Log call ends; storing its
    // c_str() in a variable first would leave a dangling pointer.
    for (const GoalStatus& goal : mGoals)
        Log(FormatString(L"[%s] %s", goal.mComplete ? L"X" : L" ",
                         goal.mDefinition ? goal.mDefinition->GetText(false).c_str() : L""),
            false);
}

int LevelFailMenu::RunCustomCommand(const ScriptCommand& command)
{
    const std::wstring& name = command.mName;
    // The script's ok-button is the retry button on this screen.
    if (name == L"ok-button")
        mRetryButton = AddScriptAppButton(*this);
    else if (name == L"quit-button")
        mQuitButton = AddScriptAppButton(*this);
    else if (name == L"get-goal")
        SetGoalVariables(*this, mGoals, true);
    else
        return InterpreterMenu::RunCustomCommand(command);
    return kCommandHandledContinue;
}

void LevelFailMenu::ButtonClicked(int id)
{
    if (mRetryButton && id == mRetryButton->mId) {
        // Retry opens the intro of the same level and removes this menu alone, without collecting
        // the other open ones.
        ShowMenu(new LevelIntroMenu(mLevel, false));
        RemoveSelf();
    } else if (mQuitButton && id == mQuitButton->mId) {
        // The frozen level goes too: it must not outlive the level under the main menu.
        ReplaceAllMenus(ShowMainMenu);
    } else {
        InterpreterMenu::ButtonClicked(id);
    }
}

FinalMenu::FinalMenu() : InterpreterMenu(L"final")
{
    // An inherited member, so it is set here and not in the initializer list.
    mUseTransition = true;
}

int FinalMenu::RunCustomCommand(const ScriptCommand& command)
{
    if (command.mName != L"ok-button")
        return InterpreterMenu::RunCustomCommand(command);
    mOkButton = AddScriptAppButton(*this);
    return kCommandHandledContinue;
}

void FinalMenu::ButtonClicked(int id)
{
    if (mOkButton && id == mOkButton->mId) {
        ShowMenu(new AchievementMenu(false));
        RemoveSelf();
    } else {
        InterpreterMenu::ButtonClicked(id);
    }
}
