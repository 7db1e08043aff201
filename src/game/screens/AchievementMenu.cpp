/*
 * Feeds two menus with script variables and turns their actions into the next screen. A known
 * action ends by removing the current menu, while an unknown one leaves it in place. The lookup
 * command of the achievement menu also changes the player's profile, because asking clears an
 * achievement's new flag.
 */
#include "game/screens/AchievementMenu.h"

#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "game/screens/Achievements.h"
#include "game/screens/Board.h"
#include "game/screens/LevelSelectMenu.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"

AchievementMenu::AchievementMenu(bool showNew) : InterpreterMenu(L"achievement_menu")
{
    mUseTransition = true;
    SetVariable(L"new-achievement", showNew ? L"1" : L"0");
}

int AchievementMenu::RunCustomCommand(const ScriptCommand& command)
{
    if (command.mName != L"lookup-achievement")
        return InterpreterMenu::RunCustomCommand(command);
    // Menus treat "no profile" as a fresh state.
    static ProfileState fresh;
    // Without a profile, the static state is reset on every lookup, so nothing entered by an
    // earlier lookup stays in it. Being static, it also outlives the reference taken here.
    ProfileState& state = gPlayerState ? *gPlayerState : (fresh = ProfileState());
    const AchievementLookup lookup = LookupAchievement(state, GetAttribute(L"name"));
    SetVariable(L"level", lookup.mLevel);
    SetVariable(L"image", lookup.mImage);
    SetVariable(L"highlight", lookup.mHighlight);
    SetVariable(L"new", lookup.mNew);
    return kCommandHandledContinue;
}

void AchievementMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    if (action == L"main-menu") {
        if (gGameApp && gGameApp->mBoard)
            gGameApp->mBoard->ShowMainMenu();
    } else if (action == L"play") {
        ShowMenu(new LevelSelectMenu());
    } else if (action == L"credits") {
        ShowMenu(new CreditsMenu());
    } else {
        return;
    }
    RemoveSelf();
}

CreditsMenu::CreditsMenu() : InterpreterMenu(L"credits")
{
    mUseTransition = true;
    const int hours = gPlayerState ? gPlayerState->mPlayTime.mHours : 0;
    const int minutes = gPlayerState ? gPlayerState->mPlayTime.mMinutes : 0;
    // The "time" text needs exactly two integer conversions, hours first; otherwise the player
    // sees the template unformatted.
    SetVariable(L"elapsed_time", FormatTemplateOrLiteral(Localization::GetText(L"time"), {hours, minutes}));
    if (gGameApp)
        SetVariable(L"version", WidenString(gGameApp->mProductVersion));
}

void CreditsMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    if (action != L"back")
        return;
    // Passing false sets "new-achievement" to "0" on the way back from the credits.
    ShowMenu(new AchievementMenu(false));
    RemoveSelf();
}
