/*
 * Runs LevelLoader with two fake steps, a build and an asset step, which note in a shared Record
 * how often they ran and which cancel state they saw. A latch tells the test that the build has
 * begun, and a release flag lets the build end without a cancel. The tests then request assets,
 * cancel or destroy the loader, and read the Record once it has finished. Record, latch and flag
 * are declared before the loader because its steps hold references to them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "game/screens/LevelLoader.h"

namespace {

// What the loader's two steps saw.
struct Record {
    std::atomic<bool> buildCancelledAtEnd{false};
    std::atomic<bool> buildEnded{false};
    std::atomic<int> assetCalls{0};
    std::atomic<bool> assetsCancelled{false};
};

// A build that waits until it is released or cancelled.
LevelLoader::Steps BlockingSteps(Record& record, std::latch& started, std::atomic<bool>& release)
{
    return {[&](const std::atomic<bool>* cancel) {
                // The latch starts at 1, so one latch serves one build; counting below zero is
                // undefined.
                started.count_down();
                while (!release.load() && !cancel->load())
                    std::this_thread::yield();
                // Read after the loop, so a build that was both released and cancelled counts as
                // cancelled.
                record.buildCancelledAtEnd = cancel->load();
                record.buildEnded = true;
            },
            [&](const std::atomic<bool>& cancel) {
                record.assetsCancelled = cancel.load();
                ++record.assetCalls;
            }};
}

TEST(LevelLoader, AnIntroWhoseScriptNeverAsksForAssetsStillClosesAndTheLoaderStillRuns)
{
    Record record;
    std::latch started(1);
    // Released from the start, so the build ends at once unless something cancels it.
    std::atomic<bool> release{true};
    LevelLoader loader(BlockingSteps(record, started, release));
    started.wait();
    loader.CancelAndWait(false);
    EXPECT_TRUE(loader.IsDone());
    EXPECT_EQ(record.assetCalls.load(), 1);
    EXPECT_TRUE(record.assetsCancelled) << "called with the cancel flag set";
}

TEST(LevelLoader, RequestedAssetsLoadUncancelledAndTheLoaderEnds)
{
    Record record;
    std::latch started(1);
    std::atomic<bool> release{true};
    LevelLoader loader(BlockingSteps(record, started, release));
    loader.RequestAssets();
    while (!loader.IsDone())
        std::this_thread::yield();
    EXPECT_EQ(record.assetCalls.load(), 1);
    EXPECT_FALSE(record.assetsCancelled);
    EXPECT_FALSE(record.buildCancelledAtEnd);
    loader.CancelAndWait(false);
    EXPECT_EQ(record.assetCalls.load(), 1) << "done once";
}

TEST(LevelLoader, PlayingLetsAStartedWalkGraphFinishButCutsTheAssetsShort)
{
    Record record;
    std::latch started(1);
    std::atomic<bool> release{false};
    LevelLoader loader(BlockingSteps(record, started, release));
    started.wait();
    // CancelAndWait(true) blocks this thread, so another one has to end the build. Releasing only
    // after IsLoadCancelled shows that the build was still running when the load was cancelled,
    // yet its own flag stayed clear.
    std::thread releaser([&] {
        while (!loader.IsLoadCancelled())
            std::this_thread::yield();
        release = true;
    });
    loader.CancelAndWait(true);
    releaser.join();
    EXPECT_TRUE(record.buildEnded);
    EXPECT_FALSE(record.buildCancelledAtEnd) << "the walk graph was built to the end";
    EXPECT_TRUE(record.assetsCancelled);
}

TEST(LevelLoader, QuittingCancelsTheWalkGraphAndDestructionWaitsForTheThread)
{
    for (bool viaDestructor : {false, true}) {
        Record record;
        std::latch started(1);
        // Release stays false here, so the cancel flag alone can end the build; if it were not
        // set, the test would hang.
        std::atomic<bool> release{false};
        {
            LevelLoader loader(BlockingSteps(record, started, release));
            started.wait();
            if (!viaDestructor)
                loader.CancelAndWait(false);
        }
        EXPECT_TRUE(record.buildEnded) << viaDestructor;
        EXPECT_TRUE(record.buildCancelledAtEnd) << viaDestructor;
        EXPECT_EQ(record.assetCalls.load(), 1) << viaDestructor;
    }
}

}  // namespace
