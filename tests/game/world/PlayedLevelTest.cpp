// Whole levels played by scripted player actions with the real HUD as the goal engine:
// a won run to its level end (profiles saved in a private folder) and a lost timed run,
// each checked against a recorded list of state hashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "base/StringUtils.h"
#include "game/screens/ProfileManager.h"
#include "game/world/ConstructionActions.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/Hud.h"
#include "game/world/PlayerProgress.h"
#include "game/world/Plot.h"
#include "game/world/QueueActions.h"
#include "game/world/TrashCan.h"
#include "support/LevelDriver.h"
#include "support/TestPlayer.h"
#include "support/TempFolder.h"
#include "widgets/WidgetApp.h"

namespace {

const std::string kFolder = std::string(TOLVANE_FIXTURES) + "/world/played";
// Both recorded hash lists hold for this seed alone; another value means recording them again.
constexpr uint32_t kSeed = 7312;

class PlayedLevelTest : public ::testing::Test {
protected:
    // The player goes once the level has ended (members go after this body, in reverse).
    ~PlayedLevelTest() override { mDriver.End(); }

    Grid* G() { return mDriver.GetGrid(); }
    InteractiveMenu* M() { return mDriver.GetMenu(); }
    template <typename T>
    T* ItemAt(int x, int y)
    {
        // The search goes on past an item of another type on the same cell, so a cell may hold
        // several items and the first one that casts to T wins.
        for (GridItem* item : G()->mItems)
            if (item->mCellX == x && item->mCellY == y)
                if (auto* found = dynamic_cast<T*>(item))
                    return found;
        // Null tells the caller that no item of that type stands on the cell at that update. The
        // script passes the result straight to an action's constructor.
        return nullptr;
    }
    void Launch(Action* action, const wchar_t* name)
    {
        WidgetPassScope pass;
        LaunchAction(action, name);
    }
    // Presses the first button a picking action shows, as the player's click would.
    template <typename A>
    void PickFirst(A* action)
    {
        // A null action, or one with no buttons to offer, skips the press and the level plays on;
        // the difference then shows in the hashes and tallies.
        if (!action || action->mCandidateButtons.empty())
            return;
        WidgetPassScope pass;
        action->ButtonPressed(action->mCandidateButtons.begin()->second->mId);
    }
    // Plays the level with the scripted actions, hashing every 100 updates.
    std::vector<std::string> Play(int level, int updates, const std::map<int, std::function<void()>>& script)
    {
        mDriver.Start(level, kSeed, true);
        std::vector<std::string> hashes;
        for (int update = 1; update <= updates; ++update) {
            // The scripted action runs before the step of its own update. An entry at 100 is
            // therefore already part of the first hash, which is taken after step 100.
            if (auto it = script.find(update); it != script.end())
                it->second();
            mDriver.Step(1);
            // 4000 updates give 40 hashes and 3200 give 32. The length of a run thus fixes the
            // length of its recorded list.
            if (update % 100 == 0)
                hashes.push_back(FormatNarrowString("%016llx", (unsigned long long)mDriver.Hash()));
        }
        return hashes;
    }
    void ExpectRecorded(const std::vector<std::string>& hashes, const std::string& name)
    {
        const std::string file = std::string(TOLVANE_FIXTURES) + "/world/" + name;
        // With this variable set, the list is written first and then read back below, so the run
        // is compared with what it has just recorded. Changed behaviour passes in that mode, so
        // look at the difference in the file before keeping it.
        if (std::getenv("TOLVANE_UPDATE_GOLDENS")) {
            std::ofstream out(file);
            out << "# State hashes every 100 updates of a played level (tests/game/world/PlayedLevelTest.cpp).\n";
            for (const std::string& hash : hashes)
                out << hash << "\n";
        }
        const std::vector<std::string> recorded = LevelDriver::ReadHashList(file);
        // The sizes must agree before the loop, which indexes the recorded list by the positions
        // of the played one.
        ASSERT_EQ(recorded.size(), hashes.size()) << file;
        // Stops at the first difference, as later states follow from it. Index 4 reports 500
        // updates, which places the change in updates 401 to 500.
        for (size_t i = 0; i < hashes.size(); ++i)
            ASSERT_EQ(hashes[i], recorded[i]) << "first difference after " << (i + 1) * 100 << " updates";
    }

    // mPlayer is built from this folder's path, so the folder is declared first; members are
    // destroyed in reverse, and it outlives the player.
    TempFolder mFolder;
    LevelDriver mDriver{kFolder};
    TestPlayer mPlayer{mFolder.Path()};
};

TEST_F(PlayedLevelTest, AWonRunBuildsUpgradesHiresAndServesToItsLevelEndAndSavesTheProfiles)
{
    // Writes a first profile file, so that the comparison at the end is between two real saves.
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    const std::string before = ReadFileBytes(mFolder.File("profiles.xml"));
    // These pointers live outside the script because one entry sets them and a later one uses
    // them: the action made at 120 is pressed at 122, after steps 120 and 121 have given it time
    // to show its buttons.
    GetInputs* inputs = nullptr;
    Judge* judge = nullptr;
    DeliverDrinks* drinks = nullptr;
    BuildStall* cancelled = nullptr;
    const std::map<int, std::function<void()>> script = {
        {50, [&] { Launch(new AddWorker(M()), L"add-worker"); }},
        {120, [&] {
             inputs = new GetInputs(ItemAt<FoodStall>(8, 4), M());
             Launch(inputs, L"get-inputs");
         }},
        {122, [&] { PickFirst(inputs); }},
        {300, [&] { Launch(new CleanTrash(ItemAt<TrashCan>(4, 1), M()), L"clean-trash"); }},
        {400, [&] {
             drinks = new DeliverDrinks(ItemAt<Stall>(7, 0), M());
             Launch(drinks, L"deliver-drinks");
         }},
        {500, [&] {
             judge = new Judge(ItemAt<Stall>(10, 0), M());
             Launch(judge, L"judge");
         }},
        {502, [&] {
             // The global is compared before the pointer is used, so a judging action that is no
             // longer the running one is not touched.
             if (gJudgeAction == judge)
                 PickFirst(judge);
         }},
        {600, [&] {
             cancelled = new BuildStall(L"cocoa", ItemAt<Plot>(5, 0), M());
             Launch(cancelled, L"build-stall");
         }},
        {610, [&] {
             WidgetPassScope pass;
             // The pointer is compared with the menu's current action first, so the build is read
             // only while it still runs. The same plot is built on again at 1500, which needs this
             // cancel to have freed it.
             if (M()->mAction == cancelled && cancelled->CanCancel())
                 cancelled->Cancel();
         }},
        {900, [&] { Launch(new Demolish(ItemAt<FoodStall>(3, 4), M()), L"demolish"); }},
        {1500, [&] { Launch(new BuildStall(L"cocoa", ItemAt<Plot>(5, 0), M()), L"build-stall"); }},
        {2600, [&] { Launch(new UpgradeStall(ItemAt<FoodStall>(8, 4), 1, M()), L"upgrade"); }},
    };
    const std::vector<std::string> hashes = Play(0, 4000, script);
    const Hud* hud = mDriver.GetMenu()->mHud;
    EXPECT_TRUE(hud->mLevelOver);
    EXPECT_EQ(mDriver.GetMenu()->mScreens, std::vector<std::wstring>{L"complete"});
    EXPECT_GE(gPlayerState->mLevelStates[0], 1);
    // Level 0 was won, so the last level moves on to 1.
    EXPECT_EQ(gPlayerState->mLastLevel, 1);
    EXPECT_GE(gPlayerState->mAchievements[L"acres"].mTally, 1);
    EXPECT_GE(gPlayerState->mAchievements[L"teardowns"].mTally, 1);
    EXPECT_EQ(gPlayerState->mAchievements[L"cleanups"].mTally, 1) << "the can picked at the start";
    EXPECT_EQ(gPlayerState->mAchievements[L"judgings"].mTally, 1) << "the stall picked for the judge";
    EXPECT_EQ(gPlayerState->mLevelStates[0], 2) << "won well within the expert time";
    const std::string after = ReadFileBytes(mFolder.File("profiles.xml"));
    EXPECT_NE(after, before);
    // The file must be the byte order mark FF FE followed by the profiles as they stand now in
    // UTF-16LE. This shows that the save came after the last change to them, not merely that the
    // file changed.
    EXPECT_EQ(after, "\xFF\xFE" + WideToUtf16le(ProfileManager::WriteProfiles()));
    ExpectRecorded(hashes, "played_won_hashes.txt");
}

TEST_F(PlayedLevelTest, ALostTimedRunEndsWhenTheClockRunsOutAndSavesNothing)
{
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    const std::string before = ReadFileBytes(mFolder.File("profiles.xml"));
    // The demolition starts at 2990, late enough to be still running when the clock ends the level
    // within the 3200 updates.
    const std::map<int, std::function<void()>> script = {
        {100, [&] { Launch(new AddWorker(M()), L"add-worker"); }},
        {2990, [&] { Launch(new Demolish(ItemAt<FoodStall>(2, 1), M()), L"demolish"); }},
    };
    const std::vector<std::string> hashes = Play(1, 3200, script);
    EXPECT_TRUE(mDriver.GetMenu()->mHud->mLevelOver);
    EXPECT_EQ(mDriver.GetMenu()->mScreens, std::vector<std::wstring>{L"failed"});
    EXPECT_EQ(M()->mAction, nullptr) << "the running action went with the level";
    // A lost level leaves no entry at all, not even one for a level that was tried.
    EXPECT_TRUE(gPlayerState->mLevelStates.empty());
    EXPECT_EQ(ReadFileBytes(mFolder.File("profiles.xml")), before);
    ExpectRecorded(hashes, "played_lost_hashes.txt");
}

}  // namespace
