// Buttons and text fields on the real application over SDL's offscreen window, on the
// shipped data: native pointer and key events, the sounds and cursors asked for, and
// the clipboard through SDL.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Fonts.h"
#include "graphics/Image.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "shell/GameApp.h"
#include "support/HeadlessDriver.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace {

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

// The application, noting the sounds and cursors its widgets ask for.
class RecordingApp : public GameApp {
public:
    RecordingApp() : GameApp("Tolvane", "v1.0", 640, 480) {}
    // The id is noted before the call goes on to the real application, so recording does not
    // replace the normal behaviour.
    void PlaySampleDirect(int id) override
    {
        directSounds.push_back(id);
        GameApp::PlaySampleDirect(id);
    }
    void SetCursor(int number) override
    {
        cursors.push_back(number);
        GameApp::SetCursor(number);
    }
    std::vector<int> directSounds;
    std::vector<int> cursors;
};

// Turns the button's callbacks into one list of words, so a test can check their order as well as
// their number. The button id is ignored because a single button reports here.
struct Reports : ButtonListener {
    void ButtonPressedCount(int, int count) override { log.push_back("pressed " + std::to_string(count)); }
    void ButtonClicked(int) override { log.push_back("clicked"); }
    void ButtonMouseEnter(int) override { log.push_back("enter"); }
    void ButtonMouseLeave(int) override { log.push_back("leave"); }
    std::vector<std::string> log;
};

class WidgetRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
        // The built data folder, with an asset list naming the widget art and sounds.
        const std::filesystem::path built = TOLVANE_BINARY_DIR "/data";
        // Stops at once with a clear reason when the data has not been built, before the copy
        // below could fail less clearly.
        ASSERT_TRUE(std::filesystem::exists(built / "images/ui/buttonUp.png")) << "the data build makes it";
        // The tests work on a copy in the driver's own folder, so replacing assets.xml does not
        // touch the built data.
        std::filesystem::copy(built, driver.ProgramFolder(), std::filesystem::copy_options::recursive);
        std::ofstream(driver.ProgramFolder() + "/properties/assets.xml")
            << "<assets><persistent>"
               "<image name=\"buttonUp\" path=\"images/ui\"/><image name=\"buttonOver\" path=\"images/ui\"/>"
               "<image name=\"buttonDown\" path=\"images/ui\"/><image name=\"buttonDisabled\" path=\"images/ui\"/>"
               "<sound name=\"Highlight\" path=\"sounds\"/><sound name=\"Button\" path=\"sounds\"/>"
               "</persistent></assets>";
        // Settings are stored before Init so that the application starts with them.
        driver.StoreSetting("ScreenMode", 0);
        app = std::make_unique<RecordingApp>();
        // Init opens the start screens. They are closed by walking a copy of the dialog list,
        // since closing a dialog changes the list itself.
        driver.Init(*app);
        // The start screens are not under test here.
        for (Widget* screen : std::vector<Widget*>(app->mDialogList.begin(), app->mDialogList.end()))
            app->KillDialog(screen);
        // Sounds from the start-up are dropped, so the list holds only what the test itself
        // causes.
        app->directSounds.clear();
        ASSERT_FALSE(app->mShutdown);
    }
    void TearDown() override
    {
        // The application goes first, while the driver and the adapter factory it was started with
        // are still in place.
        app.reset();
        gpu::SetAdapterFactory(nullptr, nullptr);
    }
    // Window pixels of a point of the logical screen.
    void ToWindow(int x, int y, int* wx, int* wy)
    {
        // Scales from the logical rectangle to the shown one and adds its offset. If 640 logical
        // pixels were shown 1280 wide from x 43, the point 320 would become 43 + 320 * 1280 / 640
        // = 683. Multiplying before dividing keeps the integer result accurate.
        const Rect& shown = app->mWidgetManager->mMouseSourceRect;
        const Rect& logical = app->mWidgetManager->mMouseDestRect;
        *wx = shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth;
        *wy = shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight;
    }

    HeadlessDriver driver;
    std::unique_ptr<RecordingApp> app;
};

}  // namespace

TEST_F(WidgetRunTest, StandardButtonFromTheShippedFilesHoverPressDragOffReturnRelease)
{
    ButtonWidget* button = nullptr;
    Reports reports;
    int x = 0, y = 0, offX = 0, offY = 0;
    double fadeIn = -1;
    driver.At(300, [&] {
        // The button takes its font and fade speeds from loaded data, so it is created only after
        // the loading thread has finished.
        app->WaitForLoadingThread();  // fonts.xml and constants.xml
        button = new ButtonWidget(320, 200, L"button", L"Play", false);
        button->mButtonListener = &reports;
        app->mWidgetManager->AddWidget(button);
        // Window positions are worked out inside the run, when the application has set up its two
        // mouse rectangles.
        ToWindow(320, 225, &x, &y);
        ToWindow(600, 450, &offX, &offY);
    });
    driver.At(0, [&] { driver.Focus(true); });  // a click counts only while the window has the focus
    driver.At(400, [&] { driver.MoveMouse(x, y); });
    driver.At(500, [&] {
        // Read before the press, 100 ms after the pointer arrived, so the value belongs to
        // hovering alone.
        fadeIn = button->mOverAlpha;
        driver.Press(x, y);
    });
    // The mouse button stays down while the pointer leaves and returns. Releasing it inside again
    // must still count as a click.
    driver.At(600, [&] { driver.MoveMouse(offX, offY); });
    driver.At(700, [&] { driver.MoveMouse(x, y); });
    driver.At(800, [&] { driver.Release(x, y); });
    driver.At(900, [&] {
        // The reports object is local to the test, while the application lives until TearDown, so
        // the button must not keep a pointer to it.
        button->mButtonListener = nullptr;
        driver.CloseWindow();
    });
    EXPECT_EQ(driver.Run(), 0);

    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->mNormalImage, nullptr);
    EXPECT_NE(button->mOverImage, nullptr);
    EXPECT_NE(button->mDownImage, nullptr);
    EXPECT_NE(button->mDisabledImage, nullptr);
    EXPECT_EQ(button->mWidth, 200);
    EXPECT_EQ(button->mHeight, 50);
    // The x given to the constructor is the centre: 320 less half of the width of 200 gives 220.
    EXPECT_EQ(button->mX, 220);
    EXPECT_FLOAT_EQ(static_cast<float>(button->mFadeInSpeed), Constants::GetReal(L"button_fade_in"));
    EXPECT_GT(button->mFadeInSpeed, 0);
    EXPECT_GT(button->mFadeOutSpeed, 0);
    EXPECT_DOUBLE_EQ(fadeIn, 1.0) << "faded in fully within 100 ms";
    ASSERT_NE(button->mStateFonts[0], nullptr) << "the \"button\" font of fonts.xml";
    EXPECT_EQ(reports.log, (std::vector<std::string>{"enter", "pressed 1", "leave", "enter", "clicked"}));
    const int highlight = gSoundMap().Get(L"Highlight");
    const int click = gSoundMap().Get(L"Button");
    EXPECT_GT(highlight, 0);
    EXPECT_GT(click, 0);
    // The highlight sounds on entering, the click on pressing and the highlight again on coming
    // back. The release adds no sound.
    EXPECT_EQ(app->directSounds, (std::vector<int>{highlight, click, highlight}));
    ASSERT_FALSE(app->cursors.empty());
    EXPECT_NE(std::find(app->cursors.begin(), app->cursors.end(), 1), app->cursors.end()) << "the hand";
}

TEST_F(WidgetRunTest, EditFieldTakesTypingAndCopiesAndPastesThroughTheSdlKeys)
{
    EditWidget* field = nullptr;
    int x = 0, y = 0;
    driver.At(300, [&] {
        field = new EditWidget(nullptr);
        field->Resize(100, 100, 300, 30);
        app->mWidgetManager->AddWidget(field);
        // The point lies inside the field, which spans 100 to 400 across and 100 to 130 down, so
        // the click gives it the focus.
        ToWindow(110, 115, &x, &y);
    });
    driver.At(0, [&] { driver.Focus(true); });
    driver.At(400, [&] { driver.Click(x, y); });
    driver.At(500, [&] { driver.TypeText("h\xc3\xa9llo"); });
    // The caret stands after the typed text, so Shift with Home selects the whole of it for the
    // copy.
    driver.At(600, [&] { driver.PressKey(SDLK_HOME, KMOD_LSHIFT); });
    driver.At(700, [&] { driver.PressKey(SDLK_c, KMOD_LCTRL); });
    // End removes the selection and puts the caret last. Without this step the paste would replace
    // the text instead of doubling it.
    driver.At(800, [&] { driver.PressKey(SDLK_END); });
    driver.At(900, [&] { driver.PressKey(SDLK_v, KMOD_LCTRL); });
    std::string system, program;
    driver.At(1000, [&] {
        // SDL hands over an allocated string that the caller must release with SDL_free. It is
        // read before the window closes, while SDL's video side is still running.
        char* text = SDL_GetClipboardText();
        system = text ? text : "";
        SDL_free(text);
        program = app->GetClipboardText();
        driver.CloseWindow();
    });
    EXPECT_EQ(driver.Run(), 0);

    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->mText, L"h\u00e9lloh\u00e9llo");
    EXPECT_EQ(system, "h\xc3\xa9llo") << "UTF-8 at SDL";
    // The accented letter takes the two bytes C3 A9 at SDL and the single byte E9 in the program,
    // so the text is converted on its way through the clipboard.
    EXPECT_EQ(program, "h\xe9llo") << "single-byte in the program";
    EXPECT_NE(std::find(app->cursors.begin(), app->cursors.end(), 3), app->cursors.end()) << "the text beam";
}

TEST(WidgetCaretRun, TheCaretGoesToTheWindowOnlyOnATabletClampedInsideTheApplication)
{
    gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
    HeadlessDriver driver;
    {
        RecordingApp app;
        auto owned = std::make_unique<FakeWindow>();
        // Ownership moves to the application below; this plain pointer stays valid only as long as
        // the application does, so it is used inside the block.
        FakeWindow* window = owned.get();
        window->SetActive(true);
        app.SetWindow(std::move(owned));
        driver.Init(app);
        auto* field = new EditWidget(nullptr);
        field->Resize(5, 200, 300, 30);
        app.mWidgetManager->AddWidget(field);
        // The first round of gaining and losing the focus runs without the tablet flag and must
        // leave the window's caret untouched.
        app.mWidgetManager->SetFocus(field);
        app.mWidgetManager->SetFocus(nullptr);
        EXPECT_TRUE(window->CaretCalls().empty());
        app.mIsTabletPC = true;
        // The field now begins 5 pixels above the bottom of the 480-pixel-high application, so its
        // caret has to be moved to stay inside.
        field->Resize(5, 475, 300, 30);
        app.mWidgetManager->SetFocus(field);
        app.mWidgetManager->SetFocus(nullptr);
        // The caret is brought in to 470, ten pixels from the bottom edge, and to 10 from the
        // left. Gaining the focus creates, places and shows it; losing the focus hides it before
        // destroying it.
        EXPECT_EQ(window->CaretCalls(),
                  (std::vector<std::string>{"create 0,0", "pos 10,470", "show", "hide", "destroy"}));
    }
    gpu::SetAdapterFactory(nullptr, nullptr);
}
