/*
 * Hands small pieces of work to a LoadingThread and checks how it starts, reports progress, ends
 * and is joined. The end has two stages: Completed says that the work is over, and TakeCompletion
 * lets the owner act on that once. Promises hold the work at chosen points, so the checks do not
 * depend on timing.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "shell/LoadingThread.h"

TEST(LoadingThread, EmptyWorkCompletesAndProgressGoesFromZeroStraightToOne)
{
    LoadingThread loading;
    EXPECT_EQ(loading.GetLoadingProgress(), 0.0);
    EXPECT_FALSE(loading.TakeCompletion());
    ASSERT_TRUE(loading.StartLoadingThread([] {}));
    loading.WaitForLoadingThread();
    EXPECT_TRUE(loading.Completed());
    EXPECT_FALSE(loading.Running());
    // Without a total there is nothing to divide by, so progress stays at 0 until the completion
    // is taken.
    EXPECT_EQ(loading.GetLoadingProgress(), 0.0);  // no total was counted
    EXPECT_TRUE(loading.TakeCompletion());
    EXPECT_FALSE(loading.TakeCompletion());  // the end of loading is handled once
    EXPECT_EQ(loading.GetLoadingProgress(), 1.0);
    EXPECT_TRUE(loading.Failure().empty());
}

TEST(LoadingThread, ProgressIsDoneOverTotalAndNeverAboveOne)
{
    LoadingThread loading;
    // Against a total of 4, two steps give 0.5. Five more make 7 of 4, which is capped at 1.
    loading.SetTaskTotal(4);
    std::promise<void> halfway;
    std::promise<void> goOn;
    std::promise<void> overshot;
    std::promise<void> finish;
    ASSERT_TRUE(loading.StartLoadingThread([&] {
        loading.AdvanceProgress(2);
        halfway.set_value();
        goOn.get_future().wait();
        loading.AdvanceProgress(5);  // more steps than were counted
        overshot.set_value();
        finish.get_future().wait();
    }));
    halfway.get_future().wait();
    EXPECT_TRUE(loading.Running());
    EXPECT_DOUBLE_EQ(loading.GetLoadingProgress(), 0.5);
    EXPECT_FALSE(loading.TakeCompletion());
    goOn.set_value();
    overshot.get_future().wait();
    EXPECT_DOUBLE_EQ(loading.GetLoadingProgress(), 1.0);
    // Full progress is not completion: the work is still held at the last promise.
    EXPECT_FALSE(loading.CompletedHandled());
    finish.set_value();
    loading.WaitForLoadingThread();
    EXPECT_TRUE(loading.TakeCompletion());
}

TEST(LoadingThread, AFailingLoadStillCompletesAndIsReported)
{
    LoadingThread loading;
    // An exception leaving a thread's function would end the process, so it has to be caught on
    // that thread and kept as text.
    ASSERT_TRUE(loading.StartLoadingThread([] { throw std::runtime_error("levels.xml is broken"); }));
    loading.WaitForLoadingThread();
    EXPECT_TRUE(loading.Completed());
    EXPECT_EQ(loading.Failure(), "levels.xml is broken");
    EXPECT_TRUE(loading.TakeCompletion());

    LoadingThread odd;
    // An int carries no message, so a fixed text stands in for it.
    odd.StartLoadingThread([] { throw 42; });
    odd.WaitForLoadingThread();
    EXPECT_TRUE(odd.Completed());
    EXPECT_EQ(odd.Failure(), "unknown exception");
}

TEST(LoadingThread, StartsOnceAndIsJoinedByItsOwner)
{
    int runs = 0;
    {
        LoadingThread loading;
        EXPECT_TRUE(loading.StartLoadingThread([&] { ++runs; }));
        // The second start is refused even if the first work has already finished.
        EXPECT_FALSE(loading.StartLoadingThread([&] { ++runs; }));
    }  // the destructor waits for the thread
    // The counter is a plain int, which may be read here only because the destructor has joined
    // the thread.
    EXPECT_EQ(runs, 1);
    LoadingThread never;
    never.WaitForLoadingThread();  // nothing started: returns at once
    EXPECT_FALSE(never.Started());
}
