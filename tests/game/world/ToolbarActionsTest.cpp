// The toolbar's action table: each name makes its action on the object its number names,
// a number naming no object of the needed kind makes nothing, and a cancel reaches the
// action it names.

#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "WorldFixture.h"
#include "base/Log.h"
#include "game/world/ConstructionActions.h"
#include "game/world/Plot.h"
#include "game/world/QueueActions.h"
#include "game/world/SpecialStalls.h"
#include "game/world/Stall.h"
#include "game/world/Toolbar.h"
#include "game/world/TrashCan.h"

using namespace worldtest;

namespace {

class ToolbarActionsTest : public StallsTest {
protected:
    // Set in the constructor because it runs before SetUp, where the fixture builds its level.
    ToolbarActionsTest() { mStartWorkers = 3; }
    // The action the name made, read while the pass that made it runs; null when none.
    template <typename Check>
    void Handle(const std::wstring& action, const std::wstring& parameter, int object, Check check)
    {
        Toolbar toolbar(mMenu, 0);
        // Declared after the toolbar, so the pass ends while the toolbar still lives.
        WidgetPassScope pass;
        toolbar.HandleAction(action, parameter, object);
        // The check runs before the removal, while the action is still the menu's current one.
        // Removing it afterwards lets the next case start with no action running.
        check(mMenu->mAction);
        if (mMenu->mAction)
            mMenu->mAction->RemoveSelf();
    }
    // A stall takes the plot from its cell, and at() then throws, so ask only for cells that are
    // still free.
    Plot* PlotAt(int x, int y) { return mGrid->mPlots.at(GridPoint{x, y}); }
};

TEST_F(ToolbarActionsTest, EachNameMakesItsActionOnlyOnAnObjectOfItsKind)
{
    // Enough for every case, so that a missing action can be put down to its name or object and
    // not to the price.
    mCash = 100000;
    FoodStall* stall = AddFoodStall(L"popcorn", 1, 4);
    const int plot = PlotAt(4, 1)->mId;
    // The number 999999 names no object, and the upgrade on a plot names one of the wrong kind.
    // Hiring needs no object and works with 0. "Add-Worker" makes nothing because names are
    // matched by case, and "options" is a name that makes no action.
    const struct {
        const wchar_t* action;
        const wchar_t* parameter;
        int object;
        bool made;
    } cases[] = {
        {L"build-stall", L"popcorn", plot, true}, {L"build-stall", L"popcorn", 999999, false},
        {L"demolish", L"", stall->mId, true},     {L"upgrade", L"2", stall->mId, true},
        {L"upgrade", L"1", plot, false},          {L"add-worker", L"", 0, true},
        {L"Add-Worker", L"", 0, false},           {L"options", L"", 0, false},
    };
    for (const auto& c : cases)
        Handle(c.action, c.parameter, c.object, [&](Action* made) {
            EXPECT_EQ(made != nullptr, c.made) << NarrowString(c.action) << " " << c.object;
            if (made) {
                EXPECT_EQ(made->mName, c.action);
            }
        });
}

TEST_F(ToolbarActionsTest, UpgradeTakesItsIndexFromTheParameter)
{
    mCash = 100000;
    FoodStall* first = AddFoodStall(L"popcorn", 1, 4);
    FoodStall* third = AddFoodStall(L"popcorn3", 4, 4);
    const struct {
        const wchar_t* parameter;
        FoodStall* stall;
        // The text "x" is no number and gives index 0. It is tried on the stall at popcorn3, since
        // an upgrade to the index a stall already has is refused, and for a plain popcorn stall
        // that index is 0.
        int index;
    } cases[] = {{L"2", first, 2}, {L"1", first, 1}, {L"x", third, 0}};
    for (const auto& c : cases)
        Handle(L"upgrade", c.parameter, c.stall->mId, [&](Action* made) {
            auto* upgrade = dynamic_cast<UpgradeStall*>(made);
            // A failed assertion leaves just this lambda, so Handle still removes the action and
            // the remaining cases run.
            ASSERT_NE(upgrade, nullptr) << NarrowString(c.parameter);
            EXPECT_EQ(upgrade->mUpgradeIndex, c.index) << NarrowString(c.parameter);
        });
}

TEST_F(ToolbarActionsTest, TheQueueActionsAreMadeOnTheirKindOfItemAndLogged)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    // Gives the farm goods to fetch, so that the popcorn stall below has an input to pick.
    StockStall(farm);
    FoodStall* popcorn = AddFoodStall(L"popcorn", 4, 1);  // fetches corn from the farm
    // Delivering drinks is refused when no stall is thirsty, so one is made thirsty before the
    // drink stand is tried.
    popcorn->BecomeThirsty();
    Stall* stand = AddSpecialStall(L"drinkstand", 1, 4);
    Stall* booth = AddSpecialStall(L"judgingbooth", 4, 4);
    TrashCan* can = Add(new TrashCan(7, 1));
    using Kind = bool (*)(Action*);
    // Every action is tried on an object it fits and on one of another kind; judging also gets a
    // number that names nothing. A null kind expects the "no fitting object" line in the log
    // instead of an action.
    const struct {
        const wchar_t* action;
        int object;
        Kind kind;  // null: nothing is made
    } cases[] = {
        {L"get-inputs", popcorn->mId, [](Action* a) { return dynamic_cast<GetInputs*>(a) != nullptr; }},
        {L"get-inputs", can->mId, nullptr},
        {L"clean-trash", can->mId, [](Action* a) { return dynamic_cast<CleanTrash*>(a) != nullptr; }},
        {L"clean-trash", popcorn->mId, nullptr},
        {L"deliver-drinks", stand->mId, [](Action* a) { return dynamic_cast<DeliverDrinks*>(a) != nullptr; }},
        {L"deliver-drinks", booth->mId, nullptr},
        {L"judge", booth->mId, [](Action* a) { return dynamic_cast<Judge*>(a) != nullptr; }},
        {L"judge", stand->mId, nullptr},
        {L"judge", 999999, nullptr},
    };
    TempFolder home;
    // The log is read back from the Desktop folder under HOME, so the folder is made and HOME
    // pointed at it before logging starts.
    CreateDirectories(home.File("Desktop"));
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config").c_str());
    InitLog(true, "Toolbar");
    // Filled while the cases run, because the ids of the actions are not known before.
    std::vector<std::string> expected;
    for (const auto& c : cases)
        Handle(c.action, L"", c.object, [&](Action* made) {
            const std::string name = NarrowString(c.action);
            ASSERT_EQ(made != nullptr, c.kind != nullptr) << name << " " << c.object;
            if (!made) {
                expected.push_back(FormatNarrowString("Toolbar %s: no fitting object %d", name.c_str(), c.object));
                return;
            }
            EXPECT_TRUE(c.kind(made)) << name;
            EXPECT_EQ(made->mName, c.action);
            expected.push_back(FormatNarrowString("Created action %s at %X", name.c_str(), unsigned(made->mId)));
            // Noted ahead of the event: Handle removes the action, and so writes this line, right
            // after the check returns.
            expected.push_back(FormatNarrowString("Removed action %s at %X", name.c_str(), unsigned(made->mId)));
        });
    DisableLog();
    // The whole log is compared, so an extra, missing or misplaced line fails as well as a wrong
    // one.
    EXPECT_EQ(LogTexts(home.File("Desktop/Toolbar.log")), expected);
}

TEST_F(ToolbarActionsTest, CancelReachesTheNamedActionAndAStaleNumberDoesNothing)
{
    Toolbar toolbar(mMenu, 0);
    // A plain action put into the menu directly, not made by the toolbar, so a "Created action"
    // line in the log could come only from the calls below.
    auto* action = new Action(mMenu);
    action->mName = L"test";
    ScopedTestLog log;
    {
        WidgetPassScope pass;
        mMenu->AddWidget(action);
        // A number that names no widget must leave the running action where it is.
        toolbar.HandleAction(L"cancel", L"", 999999);
        EXPECT_EQ(mMenu->mAction, action);
        toolbar.HandleAction(L"options", L"", 0);
        toolbar.HandleAction(L"cancel", L"", action->mId);
        // The cancel takes effect within the pass, without waiting for its end.
        EXPECT_EQ(mMenu->mAction, nullptr);
    }
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Created action"), std::string::npos) << line;
    EXPECT_NE(log.Lines().back().find("Removed action test"), std::string::npos);
}

TEST_F(ToolbarActionsTest, ARefusedActionLeavesTheOneThatRunsAsTheCurrentAction)
{
    Toolbar toolbar(mMenu, 0);
    WidgetPassScope pass;
    toolbar.HandleAction(L"build-stall", L"popcorn", PlotAt(4, 1)->mId);
    Action* building = mMenu->mAction;
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->mName, L"build-stall");
    // The money goes after the building has started, so only the hire is refused.
    mCash = 0;
    toolbar.HandleAction(L"add-worker", L"", 0);
    EXPECT_EQ(mMenu->mAction, building) << "the hire that could not be paid never ran";
    // Removes whatever the menu holds as current. Had the refused hire taken that place, the
    // building would be left behind with its parent still set.
    mMenu->RemoveAction();
    EXPECT_EQ(mMenu->mAction, nullptr);
    // Read before the pass ends, while the removed action can still be looked at.
    EXPECT_EQ(building->mParent, nullptr) << "the level end's removal reaches the building";
}

TEST_F(ToolbarActionsTest, TheToolbarIsTheRunningOneWhileItLives)
{
    {
        // The constructor sets the global and the destructor clears it, so the inner block is what
        // ends the toolbar before the last check.
        Toolbar toolbar(mMenu, 3);
        EXPECT_EQ(gToolbar, &toolbar);
        EXPECT_EQ(toolbar.mLevel, 3);
    }
    EXPECT_EQ(gToolbar, nullptr);
}

}  // namespace
