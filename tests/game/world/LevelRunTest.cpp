/*
 * Runs the fixture level from a fixed seed and checks it in two ways: by state hashes against a
 * recorded list, and by broad results such as cash, sounds and customer counts. The same level and
 * seed must give the same hashes whatever ran before in the process, so a differing hash points to
 * a change in the simulation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "game/world/Grid.h"
#include "support/LevelDriver.h"

namespace {

const std::string kLevelFolder = std::string(TOLVANE_FIXTURES) + "/world/level";
const std::string kHashFile = std::string(TOLVANE_FIXTURES) + "/world/level_hashes.txt";
constexpr uint32_t kSeed = 20261226;

TEST(LevelRun, TheStateHashesMatchTheRecordedListAndRepeatInOneProcess)
{
    LevelDriver driver(kLevelFolder);
    const std::vector<std::string> hashes = driver.Run(0, kSeed, 20000, 100);
    ASSERT_EQ(hashes.size(), 200u);
    // With this variable set, the list is rewritten from the present run before it is read back,
    // so the comparison below then only tests writing and reading.
    if (std::getenv("TOLVANE_UPDATE_GOLDENS")) {
        // The stream is closed at the end of this block, so the file is complete when it is read.
        std::ofstream out(kHashFile);
        out << "# State hashes of the level driver's run of tests/fixtures/world/level, level 0, every 100 updates.\n";
        for (const std::string& hash : hashes)
            out << hash << "\n";
    }
    const std::vector<std::string> recorded = LevelDriver::ReadHashList(kHashFile);
    ASSERT_EQ(recorded.size(), hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        ASSERT_EQ(hashes[i], recorded[i]) << "first difference after " << (i + 1) * 100 << " updates";

    // Again on the cached walk graph, and again after a level on another layout.
    EXPECT_EQ(driver.Run(0, kSeed, 20000, 100), hashes);
    const std::vector<std::string> other = driver.Run(1, kSeed, 2000, 100);
    EXPECT_EQ(gWalkGraphName(), L"lane");
    // A run of 2000 updates gives 20 hashes, so it is compared with the first 20 only; against all
    // 200 it would differ by length alone.
    EXPECT_NE(other, std::vector<std::string>(hashes.begin(), hashes.begin() + 20));
    EXPECT_EQ(driver.Run(0, kSeed, 20000, 100), hashes);
}

TEST(LevelRun, TheFixtureLevelSellsFillsCansAndSendsCustomersHome)
{
    LevelDriver driver(kLevelFolder);
    driver.Start(0, kSeed);
    driver.Step(20000);
    const LevelDriver::Tracker& tracker = driver.GetMenu()->mTracker;
    EXPECT_GT(tracker.mCash, 0);
    EXPECT_NE(std::find(tracker.mSounds.begin(), tracker.mSounds.end(), L"flies"), tracker.mSounds.end());
    // Stalls grow thirsty; without a drink waiter they stay so.
    EXPECT_NE(std::find(tracker.mSounds.begin(), tracker.mSounds.end(), L"cough"), tracker.mSounds.end());
    EXPECT_GT(driver.GetGrid()->mMaxCustomers, 3);
    EXPECT_LT(driver.GetGrid()->mCustomers, driver.GetGrid()->mMaxCustomers + 1);
}

}  // namespace
