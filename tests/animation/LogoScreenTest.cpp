// The logo and distributor screens stepped update by update at 1280 x 720: where the
// letters and the ball start and come to rest, the update counts, left and right
// presses, missing images and a missing splash file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MenuTestSupport.h"
#include "animation/LogoScreen.h"
#include "resources/AssetIds.h"
#include "support/png/PngFiles.h"

namespace {

class LogoScreenTest : public MenuTest {
protected:
    ~LogoScreenTest() override
    {
        // The image map holds plain pointers into the images member. This body runs before the
        // members are destroyed, so the entries are cleared while the images still exist.
        for (const wchar_t* name : {L"M", L"O", L"R", L"V", L"I", L"O_Tilt", L"V_Tilt", L"Ball", L"Trail", L"MorvikTM"})
            gImageMap().Set(name, nullptr);
    }
    // Plain images of the shipped sizes under the intro names.
    void AddIntroImages()
    {
        struct Named {
            const wchar_t* name;
            int width, height;
        };
        const Named named[] = {{L"M", 86, 108},     {L"O", 82, 108},      {L"R", 89, 108},   {L"V", 89, 108},
                               {L"I", 80, 108},     {L"O_Tilt", 90, 112}, {L"V_Tilt", 101, 116},
                               {L"Ball", 330, 107}, {L"Trail", 480, 150}, {L"MorvikTM", 46, 105}};
        for (const Named& n : named) {
            // The fixture owns the image and the map only borrows it.
            images.emplace_back(Background(n.width, n.height));
            gImageMap().Set(n.name, images.back().get());
        }
    }
    LogoScreen* ShowLogo()
    {
        auto* logo = new LogoScreen();
        app.AddScreen(logo);
        return logo;
    }
    std::vector<std::unique_ptr<Image>> images;
};

} // namespace

TEST_F(LogoScreenTest, LettersAndBallStartAndRestWhereTheScreenPutsThem)
{
    AddIntroImages();
    LogoScreen* logo = ShowLogo();
    // The left edges of the five letters. They all wait at -190, above the screen, and only the
    // first one is falling at the start.
    const float starts[] = {370, 458, 542, 633, 724};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(logo->mLetters[k]->mX, starts[k]) << k;
        EXPECT_FLOAT_EQ(logo->mLetters[k]->mY, -190) << k;
    }
    EXPECT_TRUE(logo->mLetters[0]->mFalling);
    EXPECT_FALSE(logo->mLetters[1]->mFalling);
    EXPECT_EQ(logo->mBall, nullptr);
    int firstRest = -1;
    // 480 updates are enough for everything to settle and still fewer than the 501 after which the
    // logo ends, so the pointer stays good.
    for (int i = 0; i < 480; ++i) {
        app.Step();
        if (firstRest < 0 && logo->mLetters[0]->mVelocity == 0)
            firstRest = i;
    }
    // This fails both when the first letter never rested (-1) and when it was already at rest
    // after the first update (0).
    ASSERT_GT(firstRest, 0);
    EXPECT_FLOAT_EQ(logo->mLetters[4]->mY, 360) << "the last letter rests at the middle";
    ASSERT_NE(logo->mBall, nullptr);
    EXPECT_EQ(logo->mBall->mBounceCount, 3);
    EXPECT_FLOAT_EQ(logo->mBall->mY, 364) << "the ball lands for good";
    EXPECT_EQ(logo->mBall->mVelX, 0);
    EXPECT_EQ(logo->mLetters[1]->mImage, gImageMap().Get(L"O_Tilt")) << "the ball tilted the O";
    EXPECT_EQ(logo->mLetters[3]->mImage, gImageMap().Get(L"V_Tilt"));
    // The screen itself splits the ball image into three columns, 330 / 3 = 110 wide each.
    EXPECT_EQ(gImageMap().Get(L"Ball")->mNumCols, 3);
    EXPECT_EQ(logo->mBall->mWidth, 110) << "one cel wide";
}

TEST_F(LogoScreenTest, TheLogoEndsOnItsFiveHundredAndFirstUpdateEvenWithoutItsImages)
{
    LogoScreen* logo = ShowLogo();
    // Kept aside because the screen is looked up again after it has ended.
    const int id = logo->mId;
    app.Step(500);
    ASSERT_EQ(app.GetDialog(id), logo);
    // The chain has not moved yet. Its step becomes 1 for "splash", 2 for "splash2" and 3 for the
    // title.
    EXPECT_EQ(app.mStartScreenStep, 0);
    app.Step();
    EXPECT_EQ(app.GetDialog(id), nullptr);
    // Without "splash" and "splash2" the chain goes straight on to the title screen.
    EXPECT_EQ(app.mStartScreenStep, 3);
    EXPECT_EQ(app.GetDialogCount(), 0) << "no record of the splashes that ended at once";
    app.Step();
}

TEST_F(LogoScreenTest, ALeftPressEndsAStartScreenARightPressDoesNot)
{
    LogoScreen* logo = ShowLogo();
    // A count of -1 stands for a right press and 1 for a left one.
    logo->MouseDown(10, 10, -1);
    EXPECT_EQ(app.GetDialog(logo->mId), logo);
    logo->MouseDown(10, 10, 1);
    // The screen leaves the dialog list within the press itself, with no update in between. Its id
    // is still read here, so the object must outlive the call.
    EXPECT_EQ(app.GetDialog(logo->mId), nullptr);
    EXPECT_EQ(app.mStartScreenStep, 3);
    app.Step();
}

TEST_F(LogoScreenTest, ASplashShowsItsFileCentredForFourHundredAndOneUpdates)
{
    testkit::PngImage png;
    png.width = 640;
    png.height = 360;
    png.pixels.assign(640 * 360, 0xFF3366CCu);
    ASSERT_TRUE(testkit::WritePng(mFolder.File("splash.png"), png));
    const auto old = std::filesystem::current_path();
    // The splash is looked for relative to the working directory. That is switched only around the
    // call and put back before any check can end the test.
    std::filesystem::current_path(mFolder.Path());
    app.ShowNextStartScreen();
    std::filesystem::current_path(old);
    ASSERT_EQ(app.mStartScreenStep, 1);
    DistributorScreen* splash = nullptr;
    // Keeps the first distributor screen found and passes over the other dialogs.
    for (Widget* widget : app.mDialogList)
        splash = splash ? splash : dynamic_cast<DistributorScreen*>(widget);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->mImage->mWidth, 640);
    // The screen covers all of 1280 x 720 while its image keeps 640 x 360, so the centring happens
    // when it draws.
    EXPECT_EQ(Rect(int(splash->mX), int(splash->mY), splash->mWidth, splash->mHeight), Rect(0, 0, 1280, 720));
    // A right press must not shorten the splash: it is still there after 400 updates and goes on
    // the next.
    splash->MouseDown(5, 5, -1);
    app.Step(400);
    EXPECT_EQ(app.mStartScreenStep, 1);
    app.Step();
    EXPECT_EQ(app.mStartScreenStep, 3) << "then \"splash2\", missing, and the title";
    app.Step();
}
