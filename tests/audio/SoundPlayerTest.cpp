// Named playback: the minimum gap between starts and reference-counted loops,
// over a manager that records what its instances were asked to do.

#include "audio/SoundPlayer.h"
#include "support/NullSoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test drives a SoundPlayer and then reads back the plays, loop flags and releases recorded
// in the fake instances. The manager owns every instance it hands out, and Release only sets a
// flag, so an instance stays readable after the player has let it go. Calls to Update move the
// player's time on, and the gap passed to PlaySound is measured in those updates. The manager is
// declared before the player in each test, so it is destroyed after it.
struct FakeInstance : SoundInstance {
    int id = 0;
    int plays = 0;
    bool looping = false;
    bool autoRelease = false;
    bool released = false;
    void Release() override { released = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    bool Play(bool loop, bool autoRel) override
    {
        ++plays;
        looping = loop;
        autoRelease = autoRel;
        return true;
    }
    void Stop() override {}
    // Stop is a no-op here, so an instance counts as playing from its first Play until Release.
    bool IsPlaying() override { return plays > 0 && !released; }
    bool IsReleased() override { return released; }
    double GetVolume() override { return 1.0; }
};

// Hands out instances for ids below 100; none for the others or once `available` runs out.
struct FakeManager : NullSoundManager {
    // Held by pointer so that growing the vector does not move the instances: both the player and
    // the tests keep raw pointers to them.
    std::vector<std::unique_ptr<FakeInstance>> instances;
    int available = 1000;
    SoundInstance* GetSoundInstance(int id) override
    {
        // A refused id returns before the decrement, so it does not use up `available`.
        if (id >= 100 || available <= 0)
            return nullptr;
        --available;
        instances.push_back(std::make_unique<FakeInstance>());
        instances.back()->id = id;
        return instances.back().get();
    }

    // Sums over all instances with this id, because a repeated start may be given a new instance
    // instead of replaying the old one.
    int PlaysOf(int id) const
    {
        int n = 0;
        for (const auto& i : instances)
            n += i->id == id ? i->plays : 0;
        return n;
    }
};

TEST(SoundPlayer, GapZeroStopsASecondStartWithinOneUpdate)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    player.PlaySound(7, 0);
    player.PlaySound(7, 0);
    EXPECT_EQ(manager.PlaysOf(7), 1);
    // One update is enough for gap 0: the request just before it was dropped, the one after it
    // plays.
    player.Update();
    player.PlaySound(7, 0);
    EXPECT_EQ(manager.PlaysOf(7), 2);
    EXPECT_FALSE(manager.instances.back()->looping);
    EXPECT_TRUE(manager.instances.back()->autoRelease);
}

TEST(SoundPlayer, GapCountsFromTheLastStartThatPassed)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    std::vector<int> played;
    for (int update = 0; update <= 15; ++update) {
        // With gap 3, update 10 plays, 12 is refused (2 updates later), 14 plays (4 later) and 15
        // is refused (1 later). If the refused request at 12 restarted the gap, 14 would be
        // refused too.
        if (update == 10 || update == 12 || update == 14 || update == 15) {
            const int before = manager.PlaysOf(7);
            player.PlaySound(7, 3);
            if (manager.PlaysOf(7) > before)
                played.push_back(update);
        }
        player.Update();
    }
    EXPECT_EQ(played, (std::vector<int>{10, 14}));
}

TEST(SoundPlayer, RequestedEveryUpdateWithGapFivePlaysEverySixth)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    // A gap of 5 needs more than five updates between starts, so the 18 requests play at updates
    // 0, 6 and 12.
    for (int update = 0; update < 18; ++update) {
        player.PlaySound(3, 5);
        player.Update();
    }
    EXPECT_EQ(manager.PlaysOf(3), 3);
}

TEST(SoundPlayer, StartWithoutAnInstanceStillCountsForTheGap)
{
    FakeManager manager;
    manager.available = 0;
    SoundPlayer player(&manager);
    player.PlaySound(7, 2);
    // An instance could be had from here on, so only the gap left by the failed start can keep the
    // second request silent.
    manager.available = 10;
    player.Update();
    player.PlaySound(7, 2);
    EXPECT_EQ(manager.PlaysOf(7), 0);
}

TEST(SoundPlayer, LoopsAreReferenceCounted)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    player.StartLoop(9);
    player.StartLoop(9);
    player.StartLoop(9);
    // Three starts share one instance; the later two only raise the count.
    ASSERT_EQ(manager.instances.size(), 1u);
    FakeInstance* loop = manager.instances[0].get();
    EXPECT_TRUE(loop->looping);
    EXPECT_FALSE(loop->autoRelease);
    player.StopLoop(9);
    player.StopLoop(9);
    EXPECT_FALSE(loop->released);
    player.StopLoop(9);
    EXPECT_TRUE(loop->released);
    // One stop more than there were starts must be harmless and must not leave a negative count,
    // or the next start would not create a loop.
    player.StopLoop(9);
    // A new start makes a new loop.
    player.StartLoop(9);
    EXPECT_EQ(manager.instances.size(), 2u);
}

TEST(SoundPlayer, StopAllLoopsDropsEveryCount)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    player.StartLoop(1);
    player.StartLoop(1);
    player.StartLoop(2);
    player.StopAllLoops();
    // Index 0 is the loop for id 1, started twice but created once; index 1 is the loop for id 2.
    EXPECT_TRUE(manager.instances[0]->released);
    EXPECT_TRUE(manager.instances[1]->released);
    // The flag is cleared by hand so that another Release would show. StopLoop(1) must find no
    // count left over from the two starts.
    manager.instances[0]->released = false;
    player.StopLoop(1);
    EXPECT_FALSE(manager.instances[0]->released);
}

TEST(SoundPlayer, LoopWithoutAnInstanceLeavesNoEntry)
{
    FakeManager manager;
    SoundPlayer player(&manager);
    // Id 500 is above the fake's limit, so the player gets null and must not store it for StopLoop
    // to use.
    player.StartLoop(500);
    player.StopLoop(500);
    EXPECT_TRUE(manager.instances.empty());
    // Without a manager the calls do nothing; getting through them is the whole check.
    SoundPlayer silent(nullptr);
    silent.PlaySound(1, 0);
    silent.StartLoop(1);
    silent.StopLoop(1);
}

} // namespace
