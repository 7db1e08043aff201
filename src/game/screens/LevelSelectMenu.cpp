/*
 * Builds the level map from script commands and lets the player pick a level on it. The script
 * first lists points and text positions, then "show-points" makes the widgets and selects a first
 * level. SelectLevel stores the texts that Draw paints and moves the marker. The order of the
 * points is the order of the levels, and a button's index in mLevelButtons is its level.
 */
#include "game/screens/LevelSelectMenu.h"

#include "animation/PassiveWidget.h"
#include "game/screens/Board.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelMap.h"
#include "game/world/LevelDefinition.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"

LevelSelectMenu::LevelSelectMenu() : InterpreterMenu(L"levelselect")
{
    mUseTransition = true;
    mMarkerWatch.mMenu = this;
}

LevelSelectMenu::~LevelSelectMenu() = default;

void LevelSelectMenu::MarkerWatch::WidgetRemoved(int id)
{
    // SelectLevel tests this pointer before it moves the marker, so clearing it is enough to keep
    // later selections working.
    if (mMenu->mMarker && mMenu->mMarker->mId == id)
        mMenu->mMarker = nullptr;
}

int LevelSelectMenu::RunCustomCommand(const ScriptCommand& command)
{
    TextLine* line = nullptr;
    if (command.mName == L"point") {
        // Points only pile up here; one given after "show-points" gets no widget from that call.
        mPoints.emplace_back(GetAttributeInt(L"x"), GetAttributeInt(L"y"));
        return kCommandHandledContinue;
    }
    if (command.mName == L"show-points") {
        ShowPoints();
        return kCommandHandledContinue;
    }
    if (command.mName == L"level-info")
        line = &mLevelLine;
    else if (command.mName == L"country-info")
        line = &mCountryLine;
    else if (command.mName == L"complete-info")
        line = &mCompleteLine;
    if (!line)
        return InterpreterMenu::RunCustomCommand(command);
    // Only the place and font are stored. The text comes from SelectLevel, so these commands may
    // run before or after a level is selected.
    line->mX = GetAttributeInt(L"x");
    line->mY = GetAttributeInt(L"y");
    line->mFont = GetAttribute(L"font");
    return kCommandHandledContinue;
}

void LevelSelectMenu::ShowPoints()
{
    // Once there are buttons, a repeated "show-points" is ignored; it would otherwise add a second
    // set over the first.
    if (!gPlayerState || !mLevelButtons.empty())
        return;
    WidgetContainer* owner = mOwnerWidget ? mOwnerWidget : this;
    const std::vector<LevelMapPoint> plan = PlanLevelMap(*gPlayerState, mPoints.size(), gLevelDefinitions().size());
    for (size_t i = 0; i < plan.size(); ++i) {
        Widget* widget = nullptr;
        if (plan[i].mButton) {
            auto* button = new ButtonWidget(0, 0, plan[i].mImage, L"", false);
            // The presses come to this menu even when another widget holds the buttons.
            button->mButtonListener = this;
            mLevelButtons.push_back(button);
            widget = button;
        } else {
            widget = new PassiveWidget(0, 0, gImageMap().Get(plan[i].mImage), false);
        }
        owner->AddWidget(widget);
        // The script's point is the widget's centre: x 200 with a width of 50 puts the left edge
        // at 175.
        widget->Move(static_cast<float>(mPoints[i].mX - widget->mWidth / 2),
                     static_cast<float>(mPoints[i].mY - widget->mHeight / 2));
    }
    mMarker = new AnimationWidget(L"level_select_marker", 0, 0, true);
    // Watching starts before the marker is added, so its removal cannot be missed.
    mMarkerWatch.Watch(mMarker);
    AddWidget(mMarker);
    const int first = FirstSelectedLevel(*gPlayerState, mLevelButtons.size());
    if (first >= 0)
        SelectLevel(first);
}

// An index without a button is ignored, so the selection stays on a reachable level. The marker
// goes to the button's centre, and the selection changes even when the marker is gone.
void LevelSelectMenu::SelectLevel(int level)
{
    if (!gPlayerState || level < 0 || size_t(level) >= mLevelButtons.size())
        return;
    const LevelInfoTexts texts = MakeLevelInfoTexts(*gPlayerState, level);
    mLevelText = texts.mLevel;
    mCountryText = texts.mCountry;
    mCompleteText = texts.mComplete;
    mSelectedLevel = level;
    const ButtonWidget* button = mLevelButtons[size_t(level)];
    if (mMarker)
        mMarker->MoveTo(button->mX + button->mWidth * 0.5f, button->mY + button->mHeight * 0.5f);
    MarkDirty();
}

void LevelSelectMenu::ButtonPressed(int id)
{
    for (size_t i = 0; i < mLevelButtons.size(); ++i) {
        if (mLevelButtons[i]->mId != id)
            continue;
        // ShowPoints has already selected a level, so the very first press on that one opens its
        // intro directly. Ids that match no level button go to the base class below.
        if (int(i) == mSelectedLevel)
            ShowMenu(new LevelIntroMenu(int(i), false));
        else
            SelectLevel(int(i));
        return;
    }
    InterpreterMenu::ButtonPressed(id);
}

void LevelSelectMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    if (action == L"back") {
        if (gGameApp && gGameApp->mBoard)
            gGameApp->mBoard->ShowMainMenu();
        // The menu leaves even when there is no board to show the main menu.
        RemoveSelf();
    } else if (action == L"play" && mSelectedLevel >= 0) {
        ShowMenu(new LevelIntroMenu(mSelectedLevel, false));
    }
}

void LevelSelectMenu::Draw(Graphics* g)
{
    InterpreterMenu::Draw(g);
    // Before a level is selected there is no text, and the line fonts may not be set yet.
    if (mLevelText.empty())
        return;
    g->SetColor(Color(255, 255, 255, 255));
    const std::pair<const TextLine*, const std::wstring*> lines[] = {
        {&mLevelLine, &mLevelText}, {&mCountryLine, &mCountryText}, {&mCompleteLine, &mCompleteText}};
    for (const auto& [line, text] : lines) {
        g->SetFont(gFontMap()[line->mFont]);
        g->WriteString(*text, line->mX, line->mY, -1, 0);
    }
}
