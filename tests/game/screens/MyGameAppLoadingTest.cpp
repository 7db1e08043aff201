/*
 * Runs the whole application on a headless driver to check the order in which the game's data
 * files load and when the profiles file is written. A test clears the global tables, gives the
 * driver a program folder, then initializes and runs the app, and closes the window from a
 * callback once loading is done. The tables are globals that the tests read directly. Two apps can
 * share one driver, and so one profiles file, which is how saved progress is followed from one run
 * to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "game/screens/MyGameApp.h"
#include "game/screens/ProfileManager.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "support/HeadlessDriver.h"

namespace {

// The game's data files of the world table tests, as loose files of the program folder.
void CopyGameData(const HeadlessDriver& driver)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::path(driver.ProgramFolder()) / "properties";
    fs::create_directories(target);
    fs::copy(std::string(TOLVANE_FIXTURES) + "/world/tables/properties", target,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ProfilesFile(const HeadlessDriver& driver)
{
    // The file lies under a data folder beside the program folder, not inside it.
    return std::filesystem::path(driver.ProgramFolder()).parent_path().string() + "/data/Morvik/Tolvane/profiles.xml";
}

void ClearGameData()
{
    // The loading test expects exact table sizes starting from 0, so entries left by an earlier
    // run in the same process would break it.
    gGameData().Clear();
    gGridDefinitions().clear();
    gLevelDefinitions().clear();
    gLocalizedTextMap().Clear();
    ProfileManager::Clear();
}

// Notes what the data tables hold at each loading step.
class RecordingApp : public MyGameApp {
public:
    struct Step {
        double progress;
        size_t stalls, grids, levels, profiles;
        bool localized;
    };
    void AdvanceLoadingProgress() override
    {
        // The base call comes first so that the recorded progress includes the step just finished.
        // The sizes then show what that step loaded.
        MyGameApp::AdvanceLoadingProgress();
        mSteps.push_back(Step{GetLoadingProgress(), gGameData().mStallTypes.size(), gGridDefinitions().size(),
                              gLevelDefinitions().size(), gProfiles().size(),
                              gLocalizedTextMap().Contains(L"level0_intro")});
    }
    std::vector<Step> mSteps;
};

}  // namespace

TEST(MyGameAppLoading, TheFiveGameFilesFollowTheFrameworksInOrderOneStepEach)
{
    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver ? "screen saver" : "game");
        ClearGameData();
        HeadlessDriver driver;
        CopyGameData(driver);
        auto app = std::make_unique<RecordingApp>();
        driver.Init(*app);
        ASSERT_FALSE(app->mShutdown);
        // Set before Run, because loading happens there and the flag decides whether the last
        // file's texts are loaded.
        app->mIsScreenSaver = screenSaver;
        driver.WhenLoaded(*app, 10, [&] { driver.CloseWindow(); });
        EXPECT_EQ(driver.Run(), 0);

        const std::vector<RecordingApp::Step>& steps = app->mSteps;
        // Five game steps and at least one of the framework's; with fewer than five, the unsigned
        // subtraction below would wrap around.
        ASSERT_GE(steps.size(), 6u);
        const size_t first = steps.size() - 5;
        // Progress must rise in equal parts: with 10 steps, the third one reports 0.3.
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_DOUBLE_EQ(steps[i].progress, double(i + 1) / double(steps.size())) << i;
        EXPECT_EQ(steps.back().progress, 1.0) << "the count reaches the total";
        for (size_t i = 0; i < first; ++i)
            EXPECT_EQ(steps[i].stalls, 0u) << "the framework's files come first";
        // Each row keeps the tables of the row before and adds one: stalls, grids, levels,
        // profiles, texts. For a screen saver the last step still counts, but the texts stay out.
        struct Expected {
            size_t stalls, grids, levels, profiles;
            bool localized;
        } expected[] = {
            {2, 0, 0, 0, false}, {2, 3, 0, 0, false},        {2, 3, 4, 0, false},
            {2, 3, 4, 8, false}, {2, 3, 4, 8, !screenSaver},
        };
        for (size_t i = 0; i < 5; ++i) {
            const RecordingApp::Step& step = steps[first + i];
            EXPECT_EQ(step.stalls, expected[i].stalls) << i;
            EXPECT_EQ(step.grids, expected[i].grids) << i;
            EXPECT_EQ(step.levels, expected[i].levels) << i;
            EXPECT_EQ(step.profiles, expected[i].profiles) << i;
            EXPECT_EQ(step.localized, expected[i].localized) << i;
        }
        EXPECT_EQ(GridToScreen(2, 3), Point(560, 200)) << "the grid's geometry comes last";
        app.reset();
    }
}

TEST(MyGameAppLoading, ARunSavesTheProfilesAtExitAndTheNextRunReadsThemBack)
{
    ClearGameData();
    HeadlessDriver driver;
    CopyGameData(driver);
    {
        auto app = std::make_unique<MyGameApp>();
        driver.Init(*app);
        // Shows that the callback really ran; without it, a run that ended early could pass this
        // part.
        bool created = false;
        driver.WhenLoaded(*app, 100, [&] {
            ProfileManager::Create(L"Ada");
            gPlayerState->mLastLevel = 2;
            created = true;
            driver.CloseWindow();
        });
        EXPECT_EQ(driver.Run(), 0);
        EXPECT_TRUE(created);
        // Checked after Run but before the reset, which ties the save to the app's destruction and
        // not to the closing of the window.
        EXPECT_FALSE(std::filesystem::exists(ProfilesFile(driver))) << "saved when the application goes";
        app.reset();
    }
    ASSERT_TRUE(std::filesystem::exists(ProfilesFile(driver)));
    // With the slots empty, the values seen by the second app can only come from the file.
    EXPECT_TRUE(gProfiles().empty()) << "the slots went with the application";

    auto app = std::make_unique<MyGameApp>();
    driver.Init(*app);
    std::wstring playerName;
    // The starting values differ from the expected 0 and 2, so the checks fail if the callback
    // doesn't run.
    int selected = -2, lastLevel = -1;
    driver.WhenLoaded(*app, 100, [&] {
        playerName = app->mPlayerName;
        selected = gSelectedProfile;
        lastLevel = gPlayerState ? gPlayerState->mLastLevel : -1;
        driver.CloseWindow();
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(playerName, L"Ada");
    EXPECT_EQ(lastLevel, 2);
    app.reset();
}

TEST(MyGameAppLoading, AnApplicationThatNeverLoadedLeavesTheProfilesFileAlone)
{
    ClearGameData();
    HeadlessDriver driver;
    const std::string file = ProfilesFile(driver);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The content is not valid XML, so any save by the app would show up as a difference.
    ASSERT_TRUE(WriteFileBytes(file, "the player's progress"));
    auto app = std::make_unique<MyGameApp>();
    driver.Init(*app);
    // The app goes after Init without a Run, so its data was not loaded, and saving now would
    // replace the player's file with empty slots.
    app.reset();
    EXPECT_EQ(ReadFileBytes(file), "the player's progress");
}
