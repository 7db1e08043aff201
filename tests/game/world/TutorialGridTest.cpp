/*
 * Checks the grid used with a tutorial: which features are on, which items take the mouse, which
 * item lies at a point, and what a script's fill-trash does. The fixture puts the grid in a test
 * menu on a level with the trashcan feature off. A recording tutorial stands by as a member, but
 * the grid reports new items to it only after a test stores its address in gTutorial.
 */
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "animation/AnimationDefinition.h"
#include "game/world/Plot.h"
#include "game/world/TrashCan.h"
#include "game/world/Tutorial.h"
#include "game/world/TutorialGrid.h"

using namespace worldtest;

namespace {

// Logs what the grid reports. The constructor resets gTutorial, so no tutorial runs until a test
// sets the pointer itself.
class RecordingTutorial : public Tutorial {
public:
    RecordingTutorial() : Tutorial(std::wstring(), nullptr, nullptr, nullptr) { gTutorial = nullptr; }
    void NotifyStallAdded(Stall* stall) override { mLog.push_back(L"stall " + stall->mName); }
    void NotifyTrashCanAdded(TrashCan*) override { mLog.push_back(L"can"); }
    std::vector<std::wstring> mLog;
};

// An item hit in a 10 x 10 square from its offset.
class BoxItem : public GridItem {
public:
    BoxItem(const std::wstring& name, int offset) : GridItem(name, std::wstring(), false), mOffset(offset) {}
    bool HitTest(float x, float y) override
    {
        return x >= float(mOffset) && y >= float(mOffset) && x < float(mOffset + 10) && y < float(mOffset + 10);
    }
    int mOffset;
};

// A trash can that the tutorial finds at the point (700, 100) of the screen.
class PointedCan : public TrashCan {
public:
    using TrashCan::TrashCan;
    // The arguments are relative to the can, so adding its position turns them back into screen
    // coordinates.
    bool HitTest(float x, float y) override { return x + mX == 700 && y + mY == 100; }
};

class TutorialGridTest : public WorldTest {
protected:
    TutorialGridTest()
    {
        LoadWorldTables();
        LevelDefinition level;
        level.mWorkers = 1;
        level.mDisabledFeatures = {L"trashcan"};
        SetLevel(StallsLayout(), level);
        UseToolbar();
        WidgetPassScope pass;
        mMenu = new TestMenu();
        mManager.AddWidget(mMenu);
        mTutorialGrid = new TutorialGrid(mMenu, 0);
        mMenu->mGrid = mTutorialGrid;
        mMenu->AddWidget(mTutorialGrid);
    }
    ~TutorialGridTest() override
    {
        // gTutorial may still point to mTutorial, which is destroyed with the fixture right after
        // this body.
        gTutorial = nullptr;
        DropWorldConstants();
    }
    template <typename T>
    T* Add(T* item)
    {
        WidgetPassScope pass;
        mTutorialGrid->AddWidget(item);
        return item;
    }
    // Disabling works through the flags modifier: an item takes no mouse while AllowMouse is among
    // the flags it removes.
    static bool TakesMouse(const GridItem* item) { return !(item->mFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse); }

    TutorialGrid* mTutorialGrid = nullptr;
    RecordingTutorial mTutorial;
};

TEST_F(TutorialGridTest, AFeatureIsOnOnlyWhenBothTheLevelAndTheTutorialLeaveItOn)
{
    // The level alone turns trashcan off, so it stays off even when the tutorial leaves it on.
    const std::vector<std::tuple<const wchar_t*, bool, bool>> cases = {
        {L"timer", false, true}, {L"timer", true, false}, {L"trashcan", false, false}, {L"trashcan", true, false}};
    for (const auto& [feature, disabled, enabled] : cases) {
        mTutorialGrid->ClearDisabledFeatures();
        mTutorialGrid->SetFeatureDisabled(feature, disabled);
        EXPECT_EQ(mTutorialGrid->IsFeatureEnabled(feature), enabled) << feature << disabled;
    }
    mTutorialGrid->SetFeatureDisabled(L"timer", true);
    mTutorialGrid->SetFeatureDisabled(L"timer", false);
    EXPECT_TRUE(mTutorialGrid->IsFeatureEnabled(L"timer"));
}

TEST_F(TutorialGridTest, NewItemsAreToldToTheRunningTutorialAndTakeNoClicksWhileItemsAreOff)
{
    mTutorialGrid->SetItemsDisabled(true);
    FoodStall* before = Add(new FoodStall(L"farm"));
    EXPECT_TRUE(mTutorial.mLog.empty()) << "no tutorial runs";
    EXPECT_TRUE(TakesMouse(before)) << "nor is the item disabled then";
    for (GridItem* item : mTutorialGrid->mItems)
        if (item != before) {
            EXPECT_FALSE(TakesMouse(item));
        }

    gTutorial = &mTutorial;
    auto* stall = new FoodStall(L"popcorn");
    stall->SetCell(4, 4);
    Add(stall);
    Add(new TrashCan(7, 1));
    EXPECT_EQ(mTutorial.mLog, (std::vector<std::wstring>{L"stall popcorn", L"can"}));
    EXPECT_FALSE(TakesMouse(stall));

    mTutorialGrid->SetItemsDisabled(false);
    for (GridItem* item : mTutorialGrid->mItems)
        EXPECT_TRUE(TakesMouse(item));
}

TEST_F(TutorialGridTest, TheItemAtAPointIsTheFirstInListOrderAndPlotsComeInCellOrder)
{
    // The expected order goes row by row, y before x, so (4, 1) comes ahead of (1, 4).
    std::vector<GridPoint> cells;
    for (Plot* plot : mTutorialGrid->GetPlots())
        cells.push_back(GridPoint{plot->mCellX, plot->mCellY});
    EXPECT_EQ(cells, (std::vector<GridPoint>{{1, 1}, {4, 1}, {1, 4}, {4, 4}}));

    // The squares run from 0 up to 10 and from 5 up to 15, upper edge left out, so (7, 7) lies in
    // both and (12, 12) in the second alone.
    BoxItem* first = Add(new BoxItem(L"first", 0));
    BoxItem* second = Add(new BoxItem(L"second", 5));
    EXPECT_EQ(mTutorialGrid->FindItemAt(7, 7), first) << "both are hit there";
    EXPECT_EQ(mTutorialGrid->FindItemAt(12, 12), second);
    EXPECT_EQ(mTutorialGrid->FindItemAt(20, 20), nullptr);

    mTutorialGrid->SetItemsDisabled(true);
    mTutorialGrid->EnableItemAt(12, 12);
    EXPECT_TRUE(TakesMouse(second));
    EXPECT_FALSE(TakesMouse(first));
}

TEST_F(TutorialGridTest, AGroundClickKeepsTheToolbarWhileAFeatureIsOff)
{
    // Only the tutorial's own disabled features hold the toolbar: once they are cleared the click
    // resets it, though the level still has trashcan off.
    mTutorialGrid->SetFeatureDisabled(L"upgrade", true);
    mTutorialGrid->MouseDown(5, 5, 1);
    EXPECT_TRUE(mToolbarCalls.empty());
    mTutorialGrid->ClearDisabledFeatures();
    mTutorialGrid->MouseDown(5, 5, 1);
    EXPECT_EQ(mToolbarCalls, std::vector<std::wstring>{L"reset"});
}

TEST_F(TutorialGridTest, FillTrashFillsTheCanUntilFullAndAtMostTheFullFrameTimes)
{
    TempFolder folder;
    // The second fill-trash points away from the can, so it must not add to the fills counted
    // below. The long pause keeps the script from running out meanwhile.
    WriteFileBytes(folder.File("fill.xml"), R"(<animations><animation name="fill">
        <fill-trash x="700" y="100"/><fill-trash x="10" y="10"/><pause time="100000"/>
      </animation></animations>)");
    AnimationStats stats(false, folder.Path() + "/", "fill.xml");
    PointedCan* can = Add(new PointedCan(7, 1));
    // The first two rows stop as soon as the can is full: from frame 0 after three fills, from
    // frame 2 after one.
    const struct {
        int fullFrame;
        int startFrame;
        int frame;
        bool full;
    } cases[] = {
        {3, 0, 3, true},
        {3, 2, 3, true},
        {3, 4, 7, false},  // past the full frame it never shows full: three fills, then on
        {0, 0, 0, false},  // no full frame, no fill
        {-2, 1, 1, false},
    };
    for (const auto& c : cases) {
        gIntConstantMap().Set(L"full_trash_frame", c.fullFrame);
        // Clean resets the frame to 0 along with the full flag, so the start frame has to be set
        // after it.
        can->Clean();
        can->mSprite->SetFrame(c.startFrame);
        auto* tutorial = new Tutorial(L"fill", nullptr, nullptr, mMenu);
        {
            WidgetPassScope pass;
            mMenu->AddWidget(tutorial);
        }
        EXPECT_EQ(can->mSprite->mFrame, c.frame) << c.fullFrame << " from " << c.startFrame;
        EXPECT_EQ(can->mFull, c.full) << c.fullFrame << " from " << c.startFrame;
        WidgetPassScope pass;
        tutorial->RemoveSelf();
    }
    // The constant map is global, so 3 is put back to keep the last row's -2 from reaching other
    // tests.
    gIntConstantMap().Set(L"full_trash_frame", 3);
    // The script stays: the fixture's own tutorial holds a definition of the map.
}

}  // namespace
