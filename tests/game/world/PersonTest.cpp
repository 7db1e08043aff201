/*
 * Walks people over a grid of 5 by 4 like cells and checks their facing, timing, mileage, depth,
 * item links and log lines. WalkTo plans the route, the frame steps move the person along it, and
 * OnArrived ends it, either at the goal or early when the target item is removed. The test class
 * records these calls, so a test can step until one comes. Adding and removing happens inside a
 * WidgetPassScope, and the outcome is read once that has closed.
 */
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "game/world/Person.h"
#include "game/world/Plot.h"

using namespace worldtest;

namespace {

class WalkingPerson : public Person {
public:
    WalkingPerson(const std::wstring& name, int x, int y, float speed) : Person(name, x, y) { mSpeed = speed; }
    void OnArrived(GridItem* target, bool targetRemoved) override
    {
        mArrivals.push_back({target, targetRemoved});
    }
    // Grows with each arrival. StepsToArrive stops as soon as it is not empty, so it must be
    // cleared before a second walk of the same person is timed.
    std::vector<std::pair<GridItem*, bool>> mArrivals;
};

class PersonTest : public WorldTest {
protected:
    PersonTest()
    {
        // Makes movement along x half as fast as along y; the update counts expected below rest on
        // it.
        gRealConstantMap().Set(L"relative_speed_x", 0.5f);
        SetLevel(MakeLayout(L"field", {"BBBBB", "BBBBB", "BBBBB", "BBBBB"}));
        StartGrid();
    }
    WalkingPerson* Add(const std::wstring& name, int x, int y, float speed = 2)
    {
        auto* person = new WalkingPerson(name, x, y, speed);
        WidgetPassScope pass;
        mGrid->AddWidget(person);
        return person;
    }
    // Steps until the person has arrived; the number of updates it took.
    int StepsToArrive(WalkingPerson* person, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            Step(1);
            if (!person->mArrivals.empty())
                return i;
        }
        // No real walk takes -1 updates, so one that never ends fails the comparison.
        return -1;
    }
};

TEST_F(PersonTest, FacingFollowsTheSignsOfTheStep)
{
    struct Case {
        int dx, dy, facing;
    };
    // With y growing downward, 0 faces up and the numbers run clockwise to 7, up and left. Only
    // the signs count, so (-4, 0) faces 6 just as (-1, 0) would, and no step at all faces down.
    for (const Case& c : {Case{0, -1, 0}, Case{0, 0, 4}, Case{0, 3, 4}, Case{2, -1, 1}, Case{1, 0, 2}, Case{1, 1, 3},
                          Case{-1, -2, 7}, Case{-4, 0, 6}, Case{-1, 1, 5}})
        EXPECT_EQ(Person::FacingOf(c.dx, c.dy), c.facing) << c.dx << "," << c.dy;
}

TEST_F(PersonTest, SetCellPlacesTheFeetOnTheCellAndTakesItsDepth)
{
    WalkingPerson* person = Add(L"builder", 2, 3);
    // A cell is 40 pixels wide and 20 high, so (2, 3) lies at (80, 60).
    EXPECT_FLOAT_EQ(person->mX, 80);
    EXPECT_FLOAT_EQ(person->mY, 60);
    EXPECT_EQ(person->mDepth, MakeDrawOrderKey(2, 3, true));
    EXPECT_EQ(person->GetCell(), (std::pair<int, int>{2, 3}));
}

TEST_F(PersonTest, LegsAlongXAreWeightedByTheRelativeSpeed)
{
    struct Case {
        int toX, toY;
        int updates;  // pixels / ((speed + variance) x (rx |dx| + |dy|) / (|dx| + |dy|)), rounded up
    };
    // 40 px at 1 px an update take one update more: 40 float steps of 1/40 stay below 1.
    for (const Case& c : {Case{1, 0, 41}, Case{0, 1, 10}, Case{1, 1, 30}, Case{3, 0, 121}}) {
        // For (1, 1) the way is sqrt(40 x 40 + 20 x 20) = 44.7 pixels and the speed 2 x (0.5 + 1)
        // / 2 = 1.5, which gives 29.8 and so 30 updates. Each case gets a new person, starting at
        // (0, 0) with no arrivals.
        WalkingPerson* person = Add(L"builder", 0, 0);
        person->WalkTo(nullptr, c.toX, c.toY);
        // The length counts cells along both axes, so the diagonal leg to (1, 1) has length 2.
        EXPECT_EQ(person->mLegLength, std::abs(c.toX) + std::abs(c.toY));
        EXPECT_EQ(StepsToArrive(person), c.updates) << c.toX << "," << c.toY;
        EXPECT_EQ(person->GetCell(), (std::pair<int, int>{c.toX, c.toY}));
        WidgetPassScope pass;
        person->RemoveSelf();
    }
}

TEST_F(PersonTest, WorkersCountTheLegsTheyFinishAndCustomersNothing)
{
    WalkingPerson* worker = Add(L"janitor", 0, 0);
    worker->WalkTo(nullptr, 3, 0);
    StepsToArrive(worker);
    EXPECT_EQ(mGrid->mMiles, 3);
    // A leg cut short by a new walk adds nothing; the new walk starts at the cell being crossed.
    worker->mArrivals.clear();
    worker->WalkTo(nullptr, 0, 0);
    // At 1 pixel an update this goes from x = 120 to about 70, nearest to column 2 at 80. From (2,
    // 0) the new walk to (1, 3) then counts 1 + 3 = 4.
    Step(50);
    worker->WalkTo(nullptr, 1, 3);
    EXPECT_EQ(worker->mCellX, 2);
    StepsToArrive(worker);
    EXPECT_EQ(mGrid->mMiles, 3 + 4);
    WalkingPerson* customer = Add(L"customer", 0, 0);
    customer->WalkTo(nullptr, 3, 0);
    StepsToArrive(customer);
    EXPECT_EQ(mGrid->mMiles, 7);
}

TEST_F(PersonTest, AOnePointWalkEndsInTheCall)
{
    WalkingPerson* person = Add(L"builder", 1, 1);
    // The person already stands there, so OnArrived is called before WalkTo returns; code that
    // starts a walk must be ready for that.
    person->WalkTo(nullptr, 1, 1);
    EXPECT_EQ(person->mArrivals.size(), 1u);
    EXPECT_EQ(person->mWalking, 0);
}

TEST_F(PersonTest, AWalkPlannedBeforeJoiningStartsWithTheFirstFrame)
{
    auto* person = new WalkingPerson(L"builder", 0, 0, 2);
    person->WalkTo(nullptr, 0, 1);
    {
        WidgetPassScope pass;
        mGrid->AddWidget(person);
    }
    EXPECT_FALSE(person->IsAnimating());
    // The same walk takes 10 updates when started in the tree; here the first frame goes into
    // starting it.
    EXPECT_EQ(StepsToArrive(person), 11);
}

TEST_F(PersonTest, TheDepthFollowsTheFeetWhileWalking)
{
    WalkingPerson* person = Add(L"builder", 0, 0);
    person->WalkTo(nullptr, 0, 3);
    // 15 updates at 2 pixels bring the feet to y = 30, between row 1 at 20 and row 2 at 40, so the
    // depth must already be past that of row 1.
    Step(15);
    mManager.UpdateWidgets();  // the depth follows in the fixed update
    // The last argument tells whether the position is given in cells (true) or in pixels (false).
    EXPECT_EQ(person->mDepth, MakeDrawOrderKey(int(person->mX), int(person->mY), false));
    EXPECT_GT(person->mDepth, MakeDrawOrderKey(0, 1, true));
    EXPECT_EQ(mGrid->mWidgets.back(), person);
}

TEST_F(PersonTest, LinksAreKeptBothWaysAndARemovedTargetEndsTheWalk)
{
    WalkingPerson* person = Add(L"builder", 0, 0);
    auto* target = new Plot(4, 0);
    auto* other = new Plot(4, 1);
    {
        WidgetPassScope pass;
        mGrid->AddWidget(target);
        mGrid->AddWidget(other);
    }
    person->JoinItem(target);
    // Joining the same item again adds no second link on either side.
    person->JoinItem(target);
    person->JoinItem(other);
    EXPECT_EQ(person->mItems.size(), 2u);
    EXPECT_EQ(target->mPersons.size(), 1u);
    person->WalkTo(target, 3, 0);
    Step(5);
    {
        WidgetPassScope pass;
        // This item is linked but is not the walk's target, so its removal drops the link and the
        // walk goes on.
        other->RemoveSelf();
    }
    EXPECT_TRUE(person->mArrivals.empty());
    EXPECT_EQ(person->mItems, (std::vector<GridItem*>{target}));
    {
        WidgetPassScope pass;
        target->RemoveSelf();
    }
    ASSERT_EQ(person->mArrivals.size(), 1u);
    // The walk ends with the flag set, which tells OnArrived that the target was removed and not
    // reached.
    EXPECT_EQ(person->mArrivals[0], (std::pair<GridItem*, bool>{target, true}));
    EXPECT_TRUE(person->mItems.empty());
    EXPECT_EQ(person->mTarget, nullptr);
}

TEST_F(PersonTest, MakingAndRemovingAPersonIsLogged)
{
    std::vector<std::string> lines;
    {
        ScopedTestLog log;
        WalkingPerson* person = Add(L"judger", 0, 0);
        // Read while the person is still in the tree, since the expected lines are put together
        // after the removal.
        const int id = person->mId;
        {
            WidgetPassScope pass;
            person->RemoveSelf();
        }
        for (const std::string& line : log.Lines())
            if (line.find(" person ") != std::string::npos)  // a missing image is logged once per process
                lines.push_back(line.substr(20));           // after the stamp "[MM/DD/YY HH:MM:SS] "
        EXPECT_EQ(lines, (std::vector<std::string>{FormatNarrowString("Created person judger at %X", unsigned(id)),
                                                   FormatNarrowString("Removed person judger at %X", unsigned(id))}));
    }
}

TEST_F(PersonTest, LeavingTheTreeUnlinksEveryItem)
{
    WalkingPerson* person = Add(L"builder", 0, 0);
    auto* plot = new Plot(4, 0);
    {
        WidgetPassScope pass;
        mGrid->AddWidget(plot);
    }
    person->JoinItem(plot);
    {
        WidgetPassScope pass;
        person->RemoveSelf();
    }
    // Otherwise the plot would keep a pointer to a person who has left.
    EXPECT_TRUE(plot->mPersons.empty());
}

}  // namespace
