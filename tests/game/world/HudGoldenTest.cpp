// The HUD drawn on the software device from the built demo images and fonts: a timed level
// with the clock turned red, the expert mark, one ticked goal and one open goal with its count.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "animation/AnimationTestSupport.h"
#include "base/StringUtils.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "game/world/Hud.h"
#include "game/world/LevelDefinition.h"
#include "game/world/PlayerProgress.h"
#include "graphics/FontData.h"
#include "graphics/Fonts.h"
#include "graphics/ImageFont.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "support/png/PngFiles.h"
#include "widgets/WidgetRendererFixture.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 130;
const std::string kData = std::string(TOLVANE_BINARY_DIR) + "/data/";

// A global, because the captureless lambda in SetUp can hand out its address without holding the
// fixture. SetUp resets it for each test.
ProfileState gGoldenPlayer;

// Owns the pictures and fonts that the global maps refer to by raw pointer. The vectors must
// therefore outlive the map entries, which decides the order of TearDown.
class HudGoldenTest : public WidgetRendererTest {
protected:
    void SetUp() override
    {
        WidgetRendererTest::SetUp();
        screen = std::make_unique<Image>(mRenderer.get(), false);
        screen->Create(kWidth, kHeight);
        tree.manager.mImage = screen.get();
        tree.manager.SetMouseRects(Rect(0, 0, kWidth, kHeight), Rect(0, 0, kWidth, kHeight));
        for (const char* name : {"tophud", "Money", "Clock", "Population", "TimerEmpty", "TimerGreen", "TimerRed",
                                 "TimerGray", "TimerExpertMark", "goal_complete", "goal_incomplete"}) {
            std::unique_ptr<ImageData> data(ReadPNGImage(kData + "images/hud/" + name + ".png"));
            // A missing picture ends SetUp here. GoogleTest then skips the test body but still
            // runs TearDown, which erases just the names recorded so far.
            ASSERT_NE(data, nullptr) << name;
            auto image = std::make_unique<Image>(mRenderer.get(), false);
            image->SetBits(data->mBits, data->mWidth, data->mHeight, true);
            gImageMap().Set(WidenString(name), image.get());
            names.push_back(WidenString(name));
            images.push_back(std::move(image));
        }
        // The loader has to be in place before the fonts below are built, because they fetch their
        // layer pictures through it. It stores each picture in the fixture and gives the font a
        // plain pointer.
        FontData::SetImageLoader([this](const std::string&, const std::string& path, bool) {
            std::unique_ptr<ImageData> data(ReadPNGImage(path));
            if (!data)
                return FontData::LayerImage{};
            auto image = std::make_unique<Image>(mRenderer.get(), false);
            image->SetBits(data->mBits, data->mWidth, data->mHeight, true);
            // The pointer is taken before the move. Moving the unique_ptr into the vector leaves
            // the Image where it is, so the layer stays valid.
            FontData::LayerImage layer{image.get(), data->mWidth, data->mHeight};
            images.push_back(std::move(image));
            return layer;
        });
        for (const char* name : {"bold1", "bold2", "bold2_highlight", "bold3"}) {
            fonts.push_back(std::make_unique<ImageFont>(kData + "fonts/" + name + ".txt", false, 1.0));
            gFontMap()[WidenString(name)] = fonts.back().get();
        }
        // The clock in this test runs from 1000 to 550 and never meets a warning_time of -1, so no
        // warning animation gets into the picture.
        for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, int>>{
                 {L"warning_time", -1}, {L"goal_x", 200}, {L"goal_y", 44}, {L"goal_dx", 260},
                 {L"unchecked_number_offset", 10}})
            gIntConstantMap().Set(name, value);
        gLocalizedTextMap().Set(L"hud_money", L"$%d");
        gLocalizedTextMap().Set(L"hud_population", L"%d");
        gGoldenPlayer = ProfileState();
        gGoldenPlayer.mUntimed = false;
        gPlayerProgress = {[] { return &gGoldenPlayer; }, nullptr};
    }
    // Users go before what they use: widgets first, then map entries and fonts, then the pictures,
    // then the screen. The base class comes last because the images were created with its
    // renderer.
    void TearDown() override
    {
        tree.manager.RemoveAllWidgets(true, true);
        tree.app.EndStep();
        tree.manager.mImage = nullptr;
        gPlayerProgress = {};
        gLocalizedTextMap().Erase(L"hud_money");
        gLocalizedTextMap().Erase(L"hud_population");
        gLevelDefinitions().clear();
        for (const char* name : {"bold1", "bold2", "bold2_highlight", "bold3"})
            gFontMap().erase(WidenString(name));
        fonts.clear();
        // The loader captured this fixture, so it must not stay installed after the fixture is
        // gone.
        FontData::SetImageLoader(nullptr);
        for (const std::wstring& name : names)
            gImageMap().Erase(name);
        images.clear();
        screen.reset();
        WidgetRendererTest::TearDown();
    }

    AnimatedTree tree;
    std::unique_ptr<Image> screen;
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::wstring> names;
    std::vector<std::unique_ptr<ImageFont>> fonts;
};

TEST_F(HudGoldenTest, TimedWithTheRedClockTheExpertMarkATickedGoalAndAnOpenOneWithItsCount)
{
    LevelDefinition level;
    // The red limit is time minus expert time, 1000 - 400 = 600. After 450 steps 550 is left,
    // which is below it, so the clock is red.
    level.mTime = 1000;
    level.mExpert = 400;
    level.mCash = 750;
    // Item and kind are both "stall", which stands for any stall, so the event for "cocoa" counts.
    // The sell goal uses "commodity" the same way.
    GoalDefinition own;
    own.mType = L"own";
    own.mItem = L"stall";
    own.mKind = L"stall";
    own.mQuantity = 1;
    GoalDefinition sell = own;
    sell.mType = L"sell";
    sell.mItem = L"commodity";
    sell.mKind = L"commodity";
    sell.mQuantity = 5;
    level.mGoals = {own, sell};
    gLevelDefinitions() = {level};

    auto* hud = tree.Add(new Hud(nullptr, 0));
    hud->mGoalStatuses[0].mDisplayText = L"Own a stall";
    hud->mGoalStatuses[1].mDisplayText = L"Sell 5 goods";
    hud->ReportGoalEvent(L"own", L"cocoa", L"stall", 1);
    hud->ReportGoalEvent(L"sell", L"cocoa", L"commodity", 2);
    hud->StartTimer();
    tree.Step(450);  // the money text has counted up to the cash by now
    ASSERT_TRUE(hud->mTimerRed);
    ASSERT_EQ(hud->mTimer, 550);
    // No grid has been added, so the goal is ticked as soon as it completes and does not wait for
    // an animation's signal.
    ASSERT_TRUE(hud->mGoalStatuses[0].mCelebrated);
    ASSERT_EQ(hud->mGoalStatuses[1].mProgressText, L"2");

    // Marking everything dirty makes this one draw cover the whole screen, not just the parts that
    // changed last.
    tree.manager.MarkAllDirty();
    ASSERT_TRUE(tree.manager.DrawScreen());
    const uint32_t* bits = screen->GetBits();
    const std::vector<uint32_t> pixels(bits, bits + kWidth * kHeight);
    const std::string path = std::string(TOLVANE_FIXTURES) + "/world/hud_timed.png";
    testkit::PngImage actual{kWidth, kHeight, pixels};
    // Setting the variable rewrites the stored picture, but the test still goes on to read it back
    // and compare, so a bad write or read shows up in the same run.
    if (std::getenv("TOLVANE_UPDATE_GOLDENS") != nullptr) {
        ASSERT_TRUE(testkit::WritePng(path, actual));
    }
    testkit::PngImage expected;
    ASSERT_TRUE(testkit::ReadPng(path, expected)) << path;
    // The sizes must agree before the loop, which uses the index of the drawn pixels for the
    // stored ones too.
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    // Counts pixels, not channels, and allows no tolerance: a difference in a single bit of one
    // pixel fails the test.
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        differing += expected.pixels[i] != pixels[i];
    EXPECT_EQ(differing, 0);
}

}  // namespace
