/*
 * Checks the behaviour that grid items share: taking the pointer, hover panel, selection,
 * construction site, depth, attached persons and the variables published for the panels. The
 * fixture sets up a small field with a toolbar and a running grid, and AddItem puts a TestItem on
 * it at (100, 50). Tests call the item's event methods directly or advance time with Step, then
 * look at the item, the grid and the toolbar. mToolbarCalls records the toolbar's resets, restarts
 * and hover changes in order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WorldTestSupport.h"
#include "animation/LiveValues.h"
#include "game/world/Action.h"
#include "game/world/GridItem.h"
#include "game/world/Person.h"
#include "graphics/Image.h"

using namespace worldtest;

namespace {

// A plain item whose hover panel can be switched on or off, with a helper for adding script parts
// and access to MakeCentredSprite.
class TestItem : public GridItem {
public:
    explicit TestItem(bool hover) : GridItem(L"stand", L"stand_toolbar", false) { mHoverEnabled = hover; }
    // A named object of the script at (x, y) relative to the root, w x h large.
    DynamicWidget* AddPart(const std::wstring& name, int x, int y, int w, int h)
    {
        auto* part = new DynamicWidget(x, y, nullptr, 1.0f);
        part->Resize(float(x), float(y), w, h);
        RegisterObject(name, part);
        return part;
    }
    using GridItem::MakeCentredSprite;
};

// A person set apart only by its name, which is what decides whether it counts as a worker.
class Worker : public Person {
public:
    explicit Worker(const std::wstring& name) : Person(name, 0, 0) {}
};

class GridItemTest : public WorldTest {
protected:
    // The layout has to be set before the grid is started from it, and the toolbar is in place by
    // then too.
    GridItemTest()
    {
        SetLevel(MakeLayout(L"field", {"BBBB", "BBBB"}));
        UseToolbar();
        StartGrid();
    }
    // Depth and position are set before the item joins the grid. Joining happens inside a
    // WidgetPassScope, as do the other direct additions and removals of widgets in these tests.
    TestItem* AddItem(bool hover, int depth = 0)
    {
        auto* item = new TestItem(hover);
        item->mDepth = depth;
        item->SetPosition(100, 50);
        WidgetPassScope pass;
        mGrid->AddWidget(item);
        return item;
    }
};

TEST_F(GridItemTest, OnlyVisibleNamedPartsAreHitTriedInNameOrder)
{
    TestItem* item = AddItem(false);
    item->AddPart(L"a-hidden", 0, 0, 10, 10)->mVisible = false;
    item->AddPart(L"b-sign", 20, 0, 10, 10);
    item->AddPart(L"not-listed", 40, 0, 10, 10);
    // Being in this set is what makes a part count. "b-sign" covers 120 to 130 across, so 125 hits
    // and 131 misses; 145 lies on a visible part that is not in the set, and 105 on a listed part
    // that is hidden.
    item->mHitParts.insert(L"a-hidden");
    item->mHitParts.insert(L"b-sign");
    struct Case {
        float x, y;
        bool hit;
    };
    for (const Case& c : {Case{105, 55, false}, Case{125, 55, true}, Case{131, 55, false}, Case{145, 55, false}})
        EXPECT_EQ(item->HitTest(c.x, c.y), c.hit) << c.x;
}

TEST_F(GridItemTest, TheCentredPictureTakesThePointerByItsPixels)
{
    // 20 x 10, its left half clear.
    std::vector<uint32_t> pixels(200, 0xFF804020);
    // Clears columns 0 to 9. On screen, x = 95 then falls on clear column 5 and misses, while x =
    // 105 falls on opaque column 15 and hits.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            pixels[size_t(y * 20 + x)] = 0;
    Image picture(nullptr, false);
    picture.SetBits(pixels.data(), 20, 10, false);
    TestItem* item = AddItem(true);
    item->MakeCentredSprite(&picture);
    struct Case {
        float x, y;
        bool hit;
    };
    // The picture spans 90..110 x 45..55 around the root at (100, 50).
    for (const Case& c : {Case{105, 50, true}, Case{109, 54, true}, Case{95, 50, false}, Case{111, 50, false},
                          Case{105, 56, false}})
        EXPECT_EQ(item->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(GridItemTest, TheHoverPanelOpensAfterTheDelayAndLeavingRemovesIt)
{
    // With hovering off, even ten updates under the pointer must not reach the toolbar.
    TestItem* plain = AddItem(false);
    plain->MouseEnter();
    Step(10);
    plain->MouseLeave();
    EXPECT_TRUE(mToolbarCalls.empty());

    TestItem* item = AddItem(true);
    item->MouseEnter();
    // The delay is five updates: nothing after four, the panel on the fifth.
    Step(4);
    EXPECT_TRUE(mToolbarCalls.empty());
    Step(1);
    EXPECT_EQ(mToolbarCalls, (std::vector<std::wstring>{FormatString(L"hover %d panel", item->mId)}));
    ASSERT_NE(mToolbar->mHoverPanel, nullptr);
    // The panel learns which item it is for through the item's id, passed as text.
    EXPECT_EQ(*mToolbar->mHoverPanel->FindVariable(L"object"), std::to_wstring(item->mId));
    EXPECT_EQ(mToolbar->mHoverPanel->mDepth, 536870912);
    EXPECT_EQ(mToolbar->mHoverPanel->mParent, mGrid);
    item->MouseLeave();
    EXPECT_EQ(mToolbarCalls.back(), FormatString(L"hover %d none", item->mId));
    EXPECT_EQ(mToolbar->mHoverPanel, nullptr);
    // The countdown has to be at 0 again, or the next hover would not start with the full delay.
    EXPECT_EQ(item->mHoverCountdown, 0);
}

TEST_F(GridItemTest, SelectingHighlightsAndLoadsTheToolbarOnceUntilAnotherItemIsChosen)
{
    TestItem* item = AddItem(false);
    // A root of 30 x 20 at (100, 50) has its centre at (115, 60), which is where the highlight
    // must sit.
    item->mRootWidget->Resize(100, 50, 30, 20);
    item->ButtonPressed(item->mId);
    AnimationWidget* highlight = item->mHighlight;
    ASSERT_NE(highlight, nullptr);
    EXPECT_FLOAT_EQ(highlight->mX, 115);
    EXPECT_FLOAT_EQ(highlight->mY, 60);
    EXPECT_EQ(mGrid->mHighlightedItem, item);
    EXPECT_EQ(mToolbar->mShownItemId, item->mId);
    EXPECT_EQ(*mToolbar->FindVariable(L"object"), std::to_wstring(item->mId));
    // Pressing the selected item again must keep the same highlight widget rather than build
    // another.
    item->ButtonPressed(item->mId);
    EXPECT_EQ(item->mHighlight, highlight);

    TestItem* other = AddItem(false);
    other->ButtonPressed(other->mId);
    EXPECT_EQ(item->mHighlight, nullptr);
    EXPECT_EQ(mGrid->mHighlightedItem, other);
    // A click on the ground clears the selection and loads the generic toolbar.
    mGrid->MouseDown(5, 5, 1);
    EXPECT_EQ(mGrid->mHighlightedItem, nullptr);
    EXPECT_EQ(other->mHighlight, nullptr);
    // Three presses came before, yet only the click on the ground is recorded: loading an item's
    // toolbar leaves no entry in this list.
    EXPECT_EQ(mToolbarCalls, (std::vector<std::wstring>{L"reset"}));
}

TEST_F(GridItemTest, RemovingTheShownItemResetsTheToolbarAndAnotherOnlyRestartsIt)
{
    TestItem* shown = AddItem(false);
    TestItem* other = AddItem(false);
    shown->ButtonPressed(shown->mId);
    {
        WidgetPassScope pass;
        // The item that is not shown goes first and only restarts the toolbar. Removing the shown
        // one afterwards has to reset it, since its toolbar would refer to an item that is gone.
        other->RemoveSelf();
        shown->RemoveSelf();
    }
    EXPECT_EQ(mToolbarCalls, (std::vector<std::wstring>{L"restart", L"reset"}));
}

TEST_F(GridItemTest, TheConstructionSiteStartsOnceAndIsToldWhenItEnds)
{
    TestItem* item = AddItem(false);
    item->ShowConstructionSite(L"build");
    AnimationWidget* site = item->mConstructionSite;
    ASSERT_NE(site, nullptr);
    // A second request while a site is up is ignored, so the site keeps its type "build".
    item->ShowConstructionSite(L"demolish");
    EXPECT_EQ(item->mConstructionSite, site);
    EXPECT_EQ(*site->FindVariable(L"type"), L"build");
    EXPECT_EQ(*site->FindVariable(L"item"), L"stand");
    EXPECT_EQ(site->mDepth, item->GetDrawOrderKey());
    item->EndConstructionSite();
    EXPECT_EQ(item->mConstructionSite, nullptr);
    // The item lets go of the site, but the widget is still there and can be read through the
    // saved pointer. "done" is how its script learns that the work is over.
    EXPECT_EQ(*site->FindVariable(L"done"), L"1");
}

TEST_F(GridItemTest, SetDepthPutsTheItemAboveTheTopmostSiblingNotDeeper)
{
    TestItem* low = AddItem(false, 10);
    TestItem* middle = AddItem(false, 20);
    TestItem* high = AddItem(false, 30);
    // Moving from depth 30 to 20 ties with the middle item, and on a tie the moved item goes
    // directly after it.
    high->SetDepth(20);
    // Gives an item's place in the grid's list of widgets.
    auto position = [this](Widget* w) {
        return std::distance(mGrid->mWidgets.begin(), std::find(mGrid->mWidgets.begin(), mGrid->mWidgets.end(), w));
    };
    EXPECT_EQ(position(high), position(middle) + 1);
    EXPECT_LT(position(low), position(middle));
}

TEST_F(GridItemTest, ReleasingPersonsReachesEveryoneAndCustomersAreNotWorkers)
{
    TestItem* item = AddItem(false);
    auto* customer = new Worker(L"customer");
    auto* janitor = new Worker(L"janitor");
    {
        WidgetPassScope pass;
        mGrid->AddWidget(customer);
        mGrid->AddWidget(janitor);
    }
    // Joining links both sides, the item's list of persons and the person's list of items, and
    // releasing has to undo both.
    customer->JoinItem(item);
    janitor->JoinItem(item);
    EXPECT_EQ(item->CountActiveWorkers(), 1);
    EXPECT_TRUE(item->HasPersonNamed(L"janitor"));
    item->ReleasePersons();  // each leaves the list during the loop
    EXPECT_TRUE(item->mPersons.empty());
    EXPECT_TRUE(customer->mItems.empty());
    EXPECT_TRUE(janitor->mItems.empty());
}

TEST_F(GridItemTest, InfoVariablesNameTheRunningActionByHandles)
{
    TestItem* item = AddItem(false);
    item->SetInfoVariables(mGrid);
    EXPECT_EQ(*mGrid->FindVariable(L"performing-action"), L"0");
    EXPECT_EQ(*mGrid->FindVariable(L"cannot-demolish"), L"1");  // no office, no worker
    auto* action = new Action(mMenu);
    action->mName = L"upgrade";
    action->mProgress = 0.25f;
    {
        WidgetPassScope pass;
        // Adding the action to the menu also makes it the menu's current one; the item's own
        // pointer is set by hand below.
        mMenu->AddWidget(action);
    }
    EXPECT_EQ(mMenu->mAction, action);
    item->mAction = action;
    item->SetInfoVariables(mGrid);
    EXPECT_EQ(*mGrid->FindVariable(L"performing-action"), L"1");
    EXPECT_EQ(*mGrid->FindVariable(L"action-name"), L"upgrade");
    EXPECT_EQ(*mGrid->FindVariable(L"action-ptr"), std::to_wstring(action->mId));
    EXPECT_EQ(*mGrid->FindVariable(L"can-cancel-action"), L"0");
    // "action-progress" holds the number of a live float, not the progress itself, so the reader
    // can follow the value as it changes.
    const float* progress = gLiveFloats().Find(std::stoi(*mGrid->FindVariable(L"action-progress")));
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(*progress, 0.25f);
    EXPECT_EQ(FindAction(std::stoi(*mGrid->FindVariable(L"action-ptr"))), action);
    // Numbers that name nothing, or something else, give nothing.
    EXPECT_EQ(FindAction(item->mId), nullptr);
    // Items and actions are both found by widget id, so each lookup has to check the kind of
    // widget it finds and not just that the id exists.
    EXPECT_EQ(FindGridItem(action->mId), nullptr);
    EXPECT_EQ(FindGridItem(item->mId), item);
    EXPECT_EQ(FindGridItem(0), nullptr);
    EXPECT_EQ(FindGridItem(2147483647), nullptr);
    {
        WidgetPassScope pass;
        mMenu->RemoveAction();
    }
    EXPECT_EQ(mMenu->mAction, nullptr);
}

}  // namespace
