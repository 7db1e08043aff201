// The tutorial level: the tutorial's commands on the level's grid, its skip button, the
// stall waits, and the toolbar and HUD under the tutorial's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayLevelFixture.h"
#include "game/world/FoodStall.h"
#include "game/world/Hud.h"
#include "game/world/Plot.h"
#include "game/world/QueueActions.h"
#include "game/world/TrashCan.h"
#include "game/world/TutorialGrid.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "game/world/Toolbar.h"
#include "graphics/Image.h"
#include "widgets/ButtonWidget.h"

namespace {

// The tutorial level's toolbar: buttons of the toolbar script "toolbar" (X, Y, and R, which
// needs a feature the level leaves off and has no disabled image of its own) and of "more" (Z, W).
class TutorialToolbarTest : public leveltest::PlayLevelFixture {
protected:
    // Registers the art before any toolbar is started. The type "grey" gets only its normal image,
    // so a disabled button of that type has to fall back on DisabledItemButtonUp.
    TutorialToolbarTest()
    {
        for (const wchar_t* name : {L"plainUp", L"plainDisabled", L"greyUp", L"DisabledItemButtonUp"})
            AddImage(name, 40, 20);
        AddImage(L"locked", 10, 6);
    }
    // An image of the registry, which the application releases as it goes.
    static void AddImage(const wchar_t* name, int width, int height)
    {
        auto* image = new Image(nullptr, false);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xff808080);
        image->SetBits(pixels.data(), width, height, false);
        gImageMap().Set(name, image);
    }
    // Wraps the given commands in the script of the tutorial level. While a wait holds, "step" is
    // not yet set to 1; once the commands are through it is, and the long pause then keeps the
    // tutorial alive for the checks. The scripts must be loaded before Start. Returns null when
    // the level's toolbar is of another kind.
    TutorialToolbar* StartWith(const std::string& tutorial)
    {
        LoadScripts("<animation name=\"tutorial-1\">" + tutorial +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation>"
                    R"(<animation name="toolbar">
                         <toolbar type="plain" x="0" y="0" button="X" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="Y" action="none"/>
                         <toolbar type="grey" x="0" y="100" button="R" action="none" requires="locked-thing"/>
                       </animation>
                       <animation name="more">
                         <toolbar type="plain" x="0" y="0" button="Z" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="W" action="none"/>
                       </animation>)");
        mMenu = Start(0);
        return dynamic_cast<TutorialToolbar*>(gToolbar);
    }
    // Looks the button up afresh at each call, because a rebuild of the toolbar replaces the
    // widgets. Returns null when there is no toolbar or no button with that id.
    ButtonWidget* Button(const wchar_t* id) const
    {
        ScriptButton* button = gToolbar ? gToolbar->FindButton(id) : nullptr;
        return button ? button->mButton : nullptr;
    }
    // The "locked" mark on a button: centred on it and taking no mouse.
    static bool Locked(ButtonWidget* button)
    {
        // A mark of 10 by 6 on a button of 40 by 20 is centred at (40 - 10) / 2 = 15 and (20 - 6)
        // / 2 = 7. Only the first child that shows the "locked" image is judged.
        for (Widget* child : button->mWidgets)
            if (auto* mark = dynamic_cast<PassiveWidget*>(child); mark && mark->mImage == gImageMap().Get(L"locked"))
                return mark->mX == 15 && mark->mY == 7 && !mark->mMouseVisible;
        return false;
    }

    // The level of the latest StartWith, through which the tests reach its tutorial.
    PlayLevelMenu* mMenu = nullptr;
};

TEST_F(TutorialToolbarTest, WithAllDisabledOnlyTheAwaitedButtonIsUsableAndAClickEndsThat)
{
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><wait-for-button-click id="X"/>)");
    ASSERT_NE(toolbar, nullptr);
    // Kept to compare its address with that of the button found after the click.
    ButtonWidget* x = Button(L"X");
    EXPECT_FALSE(x->mDisabled);
    EXPECT_TRUE(Button(L"Y")->mDisabled);
    EXPECT_EQ(Button(L"Y")->mDisabledImage, nullptr) << "it keeps the look of an enabled button";
    // The script stands at the wait, so the closing define has not run yet.
    EXPECT_EQ(Step(mMenu->mTutorial), L"<none>");
    // Calls the toolbar's handler with the button's id instead of sending mouse events.
    toolbar->OnButtonPress(x->mId);
    EXPECT_EQ(Step(mMenu->mTutorial), L"1");
    // The click uses the entry up; were it to stay, the rebuild would make X usable again.
    EXPECT_EQ(toolbar->mAwaitedClickIds.count(L"X"), 0u);
    EXPECT_NE(Button(L"X"), x) << "the click rebuilt the toolbar";
    EXPECT_TRUE(Button(L"X")->mDisabled) << "no longer awaited, the rebuilt X is off again";
    EXPECT_TRUE(Button(L"Y")->mDisabled);
}

TEST_F(TutorialToolbarTest, AnIdEnabledBeforeItsButtonExistsIsEnabledWhenTheButtonIsMade)
{
    // Z is enabled before the script "more" creates it, so the toolbar must remember the id and
    // apply it when the button is made.
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><enable-button id="Z"/><toolbar load="more"/>)");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(Button(L"Z"), nullptr);
    EXPECT_FALSE(Button(L"Z")->mDisabled);
    // W comes from the same script but was not enabled, which shows that the general switch also
    // covers buttons made later.
    EXPECT_TRUE(Button(L"W")->mDisabled);
    // Unlike an awaited button, whose permission ends with the click, an enabled id must survive
    // the rebuild.
    toolbar->Restart();
    EXPECT_FALSE(Button(L"Z")->mDisabled) << "enabled one by one, it stays enabled";
    EXPECT_TRUE(Button(L"W")->mDisabled);
}

TEST_F(TutorialToolbarTest, AButtonLockedByAFeatureIsUsableOnceEnabledButLooksLockedUntilTheNextRebuild)
{
    TutorialToolbar* toolbar = StartWith("");
    ASSERT_NE(toolbar, nullptr);
    ButtonWidget* locked = Button(L"R");
    EXPECT_TRUE(locked->mDisabled);
    EXPECT_TRUE(Locked(locked));
    const struct {
        const wchar_t* command;
    } cases[] = {{L"enable"}, {L"await"}};
    // Both ways of making a button usable are tried, and both must change the flag alone while the
    // look stays.
    for (const auto& c : cases) {
        // Fetched again in each round, since the Restart of the round before made a new button.
        ButtonWidget* button = Button(L"R");
        if (std::wstring(c.command) == L"enable")
            toolbar->SetButtonDisabled(L"R", false);
        else
            toolbar->AwaitButtonClick(L"R");
        EXPECT_FALSE(button->mDisabled) << c.command;
        // The image and the mark are chosen when the button is built, so switching the flag later
        // does not touch them.
        EXPECT_EQ(button->mNormalImage, gImageMap().Get(L"DisabledItemButtonUp")) << c.command << ": still grey";
        EXPECT_TRUE(Locked(button)) << c.command;
        toolbar->Restart();
        EXPECT_TRUE(Button(L"R")->mDisabled) << c.command << ": the rebuild locks it again";
        // Takes back what this round did, the enabling as well as the awaited id, so that the next
        // way starts from a locked button.
        toolbar->SetButtonDisabled(L"R", true);
        toolbar->mAwaitedClickIds.clear();
    }
}

TEST_F(TutorialToolbarTest, EveryWayOfLoadingAToolbarScriptTellsTheTutorial)
{
    // Lambdas without captures turn into plain function pointers, so the three calls fit in one
    // table.
    const struct {
        const char* way;
        void (*load)(TutorialToolbar*, const std::wstring&);
    } cases[] = {
        {"play", [](TutorialToolbar* t, const std::wstring& name) { t->PlayByName(name); }},
        {"queue after", [](TutorialToolbar* t, const std::wstring& name) { t->QueueAfterByName(name); }},
        {"play or queue", [](TutorialToolbar* t, const std::wstring& name) { t->PlayOrQueueByName(name); }},
    };
    for (const auto& c : cases) {
        // Ends the level of the round before, so that StartWith begins with a new toolbar and a
        // new tutorial.
        CloseAll();
        TutorialToolbar* toolbar = StartWith(R"(<wait-for-toolbar load="more"/>)");
        ASSERT_NE(toolbar, nullptr);
        // Not the awaited name, so the wait must go on. This keeps the next check from passing on
        // just any load.
        c.load(toolbar, L"other");
        EXPECT_EQ(Step(mMenu->mTutorial), L"<none>") << c.way;
        c.load(toolbar, L"more");
        EXPECT_EQ(Step(mMenu->mTutorial), L"1") << c.way;
        // Gives the toolbar an update in which a queued script can start, since not every way runs
        // it at once.
        Step();
        EXPECT_NE(Button(L"Z"), nullptr) << c.way << ": and the script runs";
    }
}

// Reads the HUD when the tutorial hears of an event.
class ProbeTutorial : public Tutorial {
public:
    // Passes null for the parts it does not need and keeps its own pointer to the HUD, so that the
    // state can be read at the moment of a notification.
    ProbeTutorial(Hud* hud, const ProfileState& player)
        : Tutorial(L"probe", nullptr, hud, nullptr), mProbedHud(hud), mPlayer(player)
    {
    }
    // Does not call the base class: the event is only recorded, as the state of the first goal
    // when the call arrives.
    void NotifyGoalEvent(const std::wstring&, const std::wstring&, const std::wstring&, int) override
    {
        mSeen.push_back(mProbedHud->mGoalStatuses.at(0).mComplete ? L"goal counted" : L"goal not counted");
    }
    void NotifyCashChanged() override { mSeen.push_back(L"cash " + std::to_wstring(mPlayer.mCash)); }

    Hud* mProbedHud;
    // A reference and not a copy, so the cash noted is the amount at the time of the call.
    const ProfileState& mPlayer;
    // Notes in the order in which the calls came, which is what the test compares.
    std::vector<std::wstring> mSeen;
};

TEST_F(TutorialToolbarTest, TheTutorialHearsOfAGoalEventBeforeTheHudCountsItAndOfCashAfter)
{
    LoadScripts(R"(<animation name="tutorial-1"><pause time="100000"/></animation>)");
    PlayLevelMenu* menu = Start(0);
    ASSERT_NE(menu, nullptr);
    // The level's own tutorial has to go first, so that the probe can take its place as the
    // current one; the assertion below makes sure that it did.
    menu->mTutorial->SkipTutorial();
    ProbeTutorial probe(menu->mHud, mPlayer);
    ASSERT_EQ(gTutorial, &probe);
    menu->mHud->AddCash(25);
    menu->mHud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    // The level starts with 500, so 525 shows that the 25 was already added when the tutorial was
    // told. The goal was still open at its notification, and the check below finds it complete.
    EXPECT_EQ(probe.mSeen, (std::vector<std::wstring>{L"cash 525", L"goal not counted"}));
    EXPECT_TRUE(menu->mHud->mGoalStatuses.at(0).mComplete);
    // The probe lives on this function's stack, so the global pointer must not outlast it.
    gTutorial = nullptr;
}

class TutorialCommandsTest : public leveltest::PlayLevelFixture {
protected:
    // The tutorial level with the given tutorial script; it marks "step" 1 at its end.
    PlayLevelMenu* StartWith(const std::string& tutorial)
    {
        // The extra script "glow" is there for commands that highlight plots; its long pause keeps
        // a highlight running while a test looks at it.
        LoadScripts("<animation name=\"tutorial-1\">" + tutorial +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation>"
                    "<animation name=\"glow\"><pause time=\"100000\"/></animation>");
        PlayLevelMenu* menu = Start(0);
        // Null when the level did not start or has another kind of grid, so the tests check it
        // before use.
        mGrid = menu ? dynamic_cast<TutorialGrid*>(menu->mGrid) : nullptr;
        return menu;
    }
    // An item takes the mouse unless the flag stands among those removed from it.
    static bool TakesMouse(const Widget* item) { return !(item->mFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse); }
    // Plots and other items share one list, and plots picks which of the two groups is looked at.
    // An empty group counts as true, so a false result proves that at least one such item refuses
    // the mouse.
    bool AllItemsTakeMouse(bool plots) const
    {
        bool all = true;
        for (GridItem* item : mGrid->mItems)
            if (plots == (dynamic_cast<Plot*>(item) != nullptr))
                all = all && TakesMouse(item);
        return all;
    }
    // The cell is set before the stall is added, because adding it is the event that a waiting
    // tutorial reacts to.
    FoodStall* Build(const wchar_t* name, int x, int y)
    {
        auto* stall = new FoodStall(name);
        stall->SetCell(x, y);
        WidgetPassScope pass;
        mGrid->AddWidget(stall);
        return stall;
    }

    TutorialGrid* mGrid = nullptr;
};

TEST_F(TutorialCommandsTest, GridCommandsTakeEffectAndEnableAllUndoesThem)
{
    // Changed before the level starts, as its opening cash comes from here. With 100 the farm at
    // 50 can be bought and the bandstand at 120 cannot.
    gLevelDefinitions()[0].mCash = 100;
    PlayLevelMenu* menu = StartWith(R"(<disable feature="upgrade"/><disable-items/>
        <plots enable="0" highlight="glow"/><hide-skip/>
        <can-add stall="farm" name="farm-ok"/><can-add stall="bandstand" name="band-ok"/>
        <define step="0"/><wait-for-new-trashcan/><enable-all/>)");
    ASSERT_NE(mGrid, nullptr);
    Tutorial* tutorial = menu->mTutorial;
    // The value 0 is defined just before the wait, so all the commands ahead of it have run and
    // the script is now held.
    EXPECT_EQ(Step(tutorial), L"0");
    EXPECT_FALSE(mGrid->IsFeatureEnabled(L"upgrade"));
    EXPECT_FALSE(AllItemsTakeMouse(false));
    EXPECT_FALSE(AllItemsTakeMouse(true));
    ASSERT_NE(tutorial->mHighlights, nullptr);
    EXPECT_EQ(tutorial->mHighlights->mWidgets.size(), mGrid->GetPlots().size()) << "one highlight per plot";
    EXPECT_FALSE(tutorial->mSkipButton->mVisible);
    EXPECT_EQ(*tutorial->FindVariable(L"farm-ok"), L"1") << "50 of 100";
    EXPECT_EQ(*tutorial->FindVariable(L"band-ok"), L"0") << "120 of 100";

    // Null is enough here, since this wait asks for nothing about the can. The script then goes on
    // through enable-all to its end.
    tutorial->NotifyTrashCanAdded(nullptr);
    EXPECT_EQ(Step(tutorial), L"1");
    // From here on the checks mirror those above: the feature, the items and the plots are all
    // back.
    EXPECT_TRUE(mGrid->IsFeatureEnabled(L"upgrade"));
    EXPECT_TRUE(AllItemsTakeMouse(false));
    EXPECT_TRUE(AllItemsTakeMouse(true));
    EXPECT_FALSE(tutorial->mSkipButton->mVisible) << "enable-all hides the skip button";
}

TEST_F(TutorialCommandsTest, TheSkipButtonStandsWhereTheConstantsSayAndSkipsTheTutorial)
{
    // Set before the level starts, because the button is placed and labelled when the tutorial is
    // made.
    gIntConstantMap().Set(L"skip_tutorial_x", 600);
    gIntConstantMap().Set(L"skip_tutorial_y", 20);
    gLocalizedTextMap().Set(L"skip_tutorial", L"Skip it");
    auto* image = new Image(nullptr, false);
    std::vector<uint32_t> pixels(40 * 20, 0xff808080);
    image->SetBits(pixels.data(), 40, 20, false);
    gImageMap().Set(L"SkipTutorialUp", image);  // the application releases it

    PlayLevelMenu* menu = StartWith(R"(<disable feature="upgrade"/><disable-buttons/><define step="0"/>
                                      <wait-for-worker/>)");
    ASSERT_NE(menu, nullptr);
    Tutorial* tutorial = menu->mTutorial;
    ASSERT_NE(tutorial, nullptr);
    ButtonWidget* skip = tutorial->mSkipButton;
    EXPECT_EQ(skip->mX, 600);
    EXPECT_EQ(skip->mY, 20);
    EXPECT_EQ(skip->mLabel, L"Skip it");
    EXPECT_EQ(skip->mNormalImage, image);
    EXPECT_TRUE(skip->mVisible);
    EXPECT_EQ(skip->mParent, tutorial);

    // The button covers 600 to 640 across and 20 to 40 down, so 610, 25 is on it. The move comes
    // first so that the press finds the pointer already over the button.
    app->mWidgetManager->MouseMove(610, 25);
    app->mWidgetManager->MouseDown(610, 25, 1);
    app->mWidgetManager->MouseUp(610, 25, 1);
    // The tutorial is gone only after this update, so the pointers are checked after it and skip
    // must no longer be used.
    Step();
    EXPECT_EQ(menu->mTutorial, nullptr);
    EXPECT_EQ(gTutorial, nullptr);
    // The script was still held in its wait, so skipping itself has to lift what the tutorial had
    // disabled.
    EXPECT_TRUE(mGrid->IsFeatureEnabled(L"upgrade"));
    auto* toolbar = static_cast<TutorialToolbar*>(gToolbar);
    EXPECT_FALSE(toolbar->mAllDisabled);

    // These maps are global and would move and label the button in later tests.
    gIntConstantMap().Erase(L"skip_tutorial_x");
    gIntConstantMap().Erase(L"skip_tutorial_y");
    gLocalizedTextMap().Erase(L"skip_tutorial");
}

TEST_F(TutorialCommandsTest, StallWaitsGoOnForTheirStallsAndTheSeveralInAnyOrder)
{
    PlayLevelMenu* menu = StartWith(R"(<define step="0"/><wait-for-new-stall name="farm" x="sx" y="sy"/>
        <define step="2"/><wait-for-new-stalls name1="popcorn" name2="orchard"/>)");
    ASSERT_NE(mGrid, nullptr);
    Tutorial* tutorial = menu->mTutorial;
    // Built while the farm is awaited, so it must not end the first wait. The second wait has not
    // begun yet; another orchard is built for it below.
    Build(L"orchard", 1, 4);
    EXPECT_EQ(Step(tutorial), L"0") << "not the awaited stall";
    // Ends the first wait and lets the script run on to the second, which step 2 marks.
    FoodStall* farm = Build(L"farm", 4, 4);
    ASSERT_EQ(Step(tutorial), L"2");
    ASSERT_NE(farm->mRootWidget, nullptr);
    // The wait stores the place of the stall's root widget as whole numbers, with any fraction cut
    // off.
    EXPECT_EQ(*tutorial->FindVariable(L"sx"), std::to_wstring(int(farm->mRootWidget->mX)));
    EXPECT_EQ(*tutorial->FindVariable(L"sy"), std::to_wstring(int(farm->mRootWidget->mY)));
    // The second of the two names comes first, and one alone is not enough.
    Build(L"orchard", 7, 4);
    EXPECT_EQ(Step(tutorial), L"2");
    // Neither of the two awaited names, so it must not count as the missing one.
    Build(L"farm", 1, 1);
    EXPECT_EQ(Step(tutorial), L"2");
    Build(L"popcorn", 4, 1);
    EXPECT_EQ(Step(tutorial), L"1");
}

TEST_F(TutorialCommandsTest, ALevelClosedDuringAHeldWaitGoesWithItsActionAndCans)
{
    PlayLevelMenu* menu = StartWith(R"(<wait-for-button-click id="go"/><wait-for-trash-collected amount="2"/>)");
    ASSERT_NE(mGrid, nullptr);
    // The wait asks for two cans and there is only one, so it cannot be fulfilled before the level
    // is closed.
    auto* can = new TrashCan(7, 1);
    {
        WidgetPassScope pass;
        mGrid->AddWidget(can);
    }
    // Starts the cleaning action, which then offers a button for the can.
    gToolbar->HandleAction(L"clean-trash", L"", can->mId);
    Step();
    ASSERT_NE(gCleanTrashAction, nullptr);
    // Ends the first wait, and the script moves on to the wait for collected trash, which puts the
    // hold on the running action.
    menu->mTutorial->NotifyButtonClicked(L"go");
    ASSERT_TRUE(gCleanTrashAction->mTutorialHold);
    // Presses the button that the action made for this can, found by the can's id.
    gCleanTrashAction->ButtonPressed(gCleanTrashAction->mCandidateButtons.at(can->mId)->mId);
    // The job stays in the queue and is not begun, so the level is closed with work still pending.
    EXPECT_EQ(gCleanTrashAction->mJobQueue, std::vector<int>{can->mId}) << "held";
    CloseAll();
    // These globals point to objects of the closed level, so each must be null afterwards, or the
    // next level would reach freed memory.
    EXPECT_EQ(gCleanTrashAction, nullptr);
    EXPECT_EQ(gTutorial, nullptr);
    EXPECT_EQ(gToolbar, nullptr);
}

}  // namespace
