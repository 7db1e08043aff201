// The toolbar's refresh of the item it shows, and its hover panel: one at a time, shown on
// the grid, restarted with the toolbar and with a refresh of its own item, and forgotten
// once it goes.

#include <gtest/gtest.h>

#include <vector>

#include "WorldFixture.h"
#include "animation/AnimationDefinition.h"
#include "game/world/Toolbar.h"

using namespace worldtest;

namespace {

// Each test runs a toolbar in the level's menu with a one-button script named hover, which serves
// both as the bar's own animation and as the content of its hover panel. A restart makes a new
// button, so the tests detect one by comparing the address of button h before and after.
class ToolbarHoverTest : public StallsTest {
protected:
    void SetUp() override
    {
        StallsTest::SetUp();
        WriteFileBytes(mFolder.File("hover.xml"), R"(<animations><animation name="hover">
            <toolbar type="plain" x="0" y="0" button="h" action="none"/><pause time="100000"/>
          </animation></animations>)");
        AnimationStats stats(false, mFolder.Path() + "/", "hover.xml");
        mBar = new Toolbar(mMenu, 0);
        WidgetPassScope pass;
        mMenu->AddWidget(mBar);
    }
    void TearDown() override
    {
        // The loop runs over a copy, since RemoveWidget changes the manager's own list. The
        // widgets go, and the empty pass below closes, before the animation definitions they were
        // played from are cleared.
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            WidgetPassScope flush;
        }
        gAnimationDefinitionMap().Clear();
        StallsTest::TearDown();
    }
    // Hands a new panel to the toolbar as the hover panel of the item. The pass closes on return,
    // so callers see the finished change, with a replaced panel already gone.
    ToolbarInterface* Show(GridItem* item)
    {
        auto* panel = new ToolbarInterface(L"hover");
        WidgetPassScope pass;
        mBar->ShowHoverPanel(item->mId, panel);
        return panel;
    }
    ButtonWidget* Shown() const { return mBar->mHoverPanel ? mBar->mHoverPanel->mButtons.at(L"h") : nullptr; }

    TempFolder mFolder;
    Toolbar* mBar = nullptr;
};

TEST_F(ToolbarHoverTest, OnePanelAtATimeOnTheGridRestartedWithTheToolbarAndItsOwnItem)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    FoodStall* popcorn = AddFoodStall(L"popcorn", 4, 1);
    ToolbarInterface* first = Show(farm);
    const int firstId = first->mId;
    EXPECT_EQ(first->mParent, mGrid);
    EXPECT_EQ(mBar->mHoverItemId, farm->mId);
    ToolbarInterface* second = Show(popcorn);
    const int secondId = second->mId;
    EXPECT_EQ(FindLiveWidget(firstId), nullptr) << "the panel it replaces goes";
    EXPECT_EQ(second->mParent, mGrid);
    EXPECT_EQ(mBar->mHoverPanel, second);
    EXPECT_EQ(mBar->mHoverItemId, popcorn->mId);

    // The popcorn panel is up here: a refresh of farm must keep its button, while a refresh of
    // popcorn or a restart of the whole bar must give a new one.
    const struct {
        const char* refresh;
        bool rebuilt;
    } cases[] = {{"other item", false}, {"its item", true}, {"toolbar", true}};
    for (const auto& c : cases) {
        ButtonWidget* before = Shown();
        WidgetPassScope pass;
        const std::string refresh = c.refresh;
        if (refresh == "toolbar")
            mBar->Restart();
        else
            mBar->RefreshItem(refresh == "its item" ? popcorn->mId : farm->mId);
        EXPECT_EQ(Shown() != before, c.rebuilt) << c.refresh;
    }

    {
        WidgetPassScope pass;
        // A null panel means that the item is left: the panel goes and the item id falls back to
        // -1, the value for no item.
        mBar->ShowHoverPanel(popcorn->mId, nullptr);
    }
    EXPECT_EQ(FindLiveWidget(secondId), nullptr) << "leaving the item removes its panel";
    EXPECT_EQ(mBar->mHoverPanel, nullptr);
    EXPECT_EQ(mBar->mHoverItemId, -1);
}

TEST_F(ToolbarHoverTest, APanelThatGoesByItselfIsForgotten)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    ToolbarInterface* panel = Show(farm);
    ASSERT_EQ(mBar->mHoverPanel, panel);
    {
        WidgetPassScope pass;
        // The panel goes without the toolbar being asked, so the toolbar has to drop both its
        // pointer and the item id; otherwise the restart below would reach a removed panel.
        panel->RemoveSelf();
    }
    EXPECT_EQ(mBar->mHoverPanel, nullptr);
    EXPECT_EQ(mBar->mHoverItemId, -1);
    WidgetPassScope pass;
    mBar->Restart();  // no panel to reach
    mBar->ShowHoverPanel(farm->mId, nullptr);
}

TEST_F(ToolbarHoverTest, TheToolbarRestartsForTheItemItShowsOrForAnyWhenItRefreshesAll)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    FoodStall* popcorn = AddFoodStall(L"popcorn", 4, 1);
    // With farm shown, refreshing popcorn rebuilds the bar only if mRefreshAll is set; with -1
    // shown and the flag off, nothing is rebuilt.
    const struct {
        int shown;
        bool all;
        int refreshed;
        bool rebuilt;
    } cases[] = {
        {farm->mId, false, farm->mId, true},
        {farm->mId, false, popcorn->mId, false},
        {farm->mId, true, popcorn->mId, true},
        {-1, false, popcorn->mId, false},
    };
    for (const auto& c : cases) {
        WidgetPassScope pass;
        mBar->PlayByName(L"hover");
        mBar->mShownItemId = c.shown;
        mBar->mRefreshAll = c.all;
        ButtonWidget* before = mBar->mButtons.at(L"h");
        mBar->RefreshItem(c.refreshed);
        EXPECT_EQ(mBar->mButtons.at(L"h") != before, c.rebuilt) << c.shown << " " << c.all << " " << c.refreshed;
    }
    WidgetPassScope pass;
    // Clearing the bar also resets the shown item and the flag, so a later refresh is not matched
    // against an item that is no longer shown.
    mBar->RemoveObjects(true);
    EXPECT_TRUE(mBar->mButtons.empty());
    EXPECT_EQ(mBar->mShownItemId, -1);
    EXPECT_FALSE(mBar->mRefreshAll);
}

}  // namespace
