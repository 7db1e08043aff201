/*
 * Follows the office's count of available workers through dispatches, walks home, removals and
 * hiring, and checks who is told and who is sent. A dispatch lowers the count; heading home or
 * leaving the tree raises it. A worker on the way home is listed as idle, and a new job may start
 * from that worker's cell and not from the office.
 */
#include "game/world/Office.h"

#include <gtest/gtest.h>

#include "WorkerFixture.h"
#include "game/world/Tutorial.h"

using worldtest::WorkerTest;

TEST_F(WorkerTest, OfficeCountsHiredOutAndIdleWorkers)
{
    EXPECT_EQ(gOffice->mAvailable, 2);
    EXPECT_EQ(*gLiveInts().Find(gOffice->mAvailableHandle.GetHandle()), 2) << "the shown count watches it";
    EXPECT_EQ(gOffice->mAccessX, 7);
    EXPECT_EQ(gOffice->mAccessY, 4);
    Janitor* first = Dispatch(new Janitor(&mAction));
    Janitor* second = Dispatch(new Janitor(&mAction2));
    EXPECT_EQ(gOffice->mAvailable, 0);
    EXPECT_EQ(gOffice->WhyNoWorker(), L"worker_unavailable");
    first->WalkHome();
    EXPECT_EQ(gOffice->mAvailable, 1) << "a worker heading home can take a job";
    {
        WidgetPassScope pass;
        // A worker removed in the middle of a job gives the place back too.
        second->RemoveSelf();
    }
    EXPECT_EQ(gOffice->mAvailable, 2);
    gOffice->HireWorker();
    EXPECT_EQ(gOffice->mHired, 3);
    EXPECT_EQ(Tracker().mEvents.back(), L"own worker worker 1");
    // The hired count separates the two reasons: above 0 everyone is busy, at 0 there is nobody to
    // send.
    gOffice->mHired = 0;
    EXPECT_EQ(gOffice->WhyNoWorker(), L"need_to_hire_worker");
}

namespace {

class WorkerWaitTutorial : public Tutorial {
public:
    WorkerWaitTutorial() : Tutorial(std::wstring(), nullptr, nullptr, nullptr) {}
    void NotifyWorkerAvailable() override { ++mNotices; }
    int mNotices = 0;
};

}  // namespace

TEST_F(WorkerTest, TheTutorialHearsOfAWorkerOnlyWhenNoneWasAvailableBefore)
{
    WorkerWaitTutorial tutorial;
    // Constructing the tutorial makes it the global one, which is how the office's notices reach
    // it.
    ASSERT_EQ(gTutorial, &tutorial);
    Janitor* first = Dispatch(new Janitor(&mAction));
    EXPECT_EQ(tutorial.mNotices, 0) << "2 -> 1: one was available before";
    Janitor* second = Dispatch(new Janitor(&mAction2));
    ASSERT_EQ(gOffice->mAvailable, 0);
    first->WalkHome();
    EXPECT_EQ(tutorial.mNotices, 1) << "0 -> 1";
    second->WalkHome();
    gOffice->HireWorker();
    EXPECT_EQ(gOffice->mAvailable, 3);
    EXPECT_EQ(tutorial.mNotices, 1) << "1 -> 2 -> 3 tells nothing";
}

TEST_F(WorkerTest, DispatchTakesTheNearestIdleWorkerStrictlyNearerThanTheOffice)
{
    // Squared distances decide. In the first case both the idle worker at (5, 6) and the office's
    // access cell (7, 4) are 4 from the job at (7, 6), in the second the idle one is only 1 away.
    // In the last it is 1 against 49 + 16 = 65.
    struct Case {
        std::pair<int, int> idleCell;
        bool workerInside;
        std::pair<int, int> job;
        bool fromIdle;
    } cases[] = {
        {{5, 6}, true, {7, 6}, false},   // as far as the office (squared 4): the office wins
        {{6, 6}, true, {7, 6}, true},    // nearer
        {{0, 0}, false, {9, 7}, true},   // all outside: the idle one, however far
        {{1, 0}, true, {0, 0}, true},    // no planned path counts as the cell (0, 0)
    };
    for (const Case& c : cases) {
        // The idle worker is one of those hired, so 2 leaves one inside and 1 leaves none.
        gOffice->mHired = c.workerInside ? 2 : 1;
        Janitor* idle = Dispatch(new Janitor(&mAction));
        idle->SetCell(c.idleCell.first, c.idleCell.second, nullptr);
        idle->WalkHome();
        // Set again after WalkHome, so that the distance is measured from the cell the case names.
        idle->SetCell(c.idleCell.first, c.idleCell.second, nullptr);
        ASSERT_EQ(gOffice->mIdleWorkers.size(), 1u);
        auto* job = new Janitor(&mAction2);
        // The walk is planned before the dispatch, which measures the distance to its end.
        if (c.job != std::pair<int, int>(0, 0))
            job->WalkTo(nullptr, c.job.first, c.job.second);
        Dispatch(job);
        { WidgetPassScope flush; }
        EXPECT_EQ(gOffice->mIdleWorkers.empty(), c.fromIdle) << c.idleCell.first << "," << c.idleCell.second;
        // A job taken over from an idle worker starts on that worker's cell, otherwise on the
        // office's access cell.
        const std::pair<int, int> start = c.fromIdle ? c.idleCell : std::pair<int, int>(7, 4);
        EXPECT_EQ(std::make_pair(job->mCellX, job->mCellY), start);
        // Leaves no idle worker behind for the next case.
        ClearWorkers();
    }
}
