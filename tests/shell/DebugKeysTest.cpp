/*
 * Checks the debugging aids of the application: the debug keys, the HTML dump of the loaded
 * images, screenshots, video statistics and overlays. Key messages go straight into
 * ProcessDeferredRecord, and the tests look at what reaches a focused widget and which settings
 * change. The image and renderer tests put hooks in place of message boxes, the browser and the
 * graphics adapter, and compare files and pixels. The hooks and the data folder are global, so
 * each fixture takes them back in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/StringUtils.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/MessageBox.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "platform/window/UrlOpener.h"
#include "platform/window/VirtualKeys.h"
#include "shell/GameApp.h"
#include "shell/VeltoAppBase.h"
#include "support/HeadlessDriver.h"
#include "support/TempFolder.h"
#include "support/png/PngFiles.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kF1 = VirtualKey::F1;
// Counts on the key codes of F1 to F11 following one another without a gap: F10 is F1 + 9.
constexpr int kF2 = kF1 + 1, kF3 = kF1 + 2, kF5 = kF1 + 4, kF8 = kF1 + 7, kF10 = kF1 + 9, kF11 = kF1 + 10;

class KeyWidget : public Widget {
public:
    // Keeps the keys in the order of their arrival, so a test sees both which keys got through and
    // when.
    void KeyDown(int key) override { keys.push_back(key); }
    std::vector<int> keys;
};

DeferredMessage Key(MessageKind kind, int key)
{
    DeferredMessage message;
    message.kind = kind;
    message.key = key;
    return message;
}

// Starts each test with the debug keys switched on and an empty key list.
class DebugKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.mWidgetManager->AddWidget(&widget);
        app.mWidgetManager->SetFocus(&widget);  // the manager deletes it when removed
        // Message boxes are answered with Ok at once, so none waits for a user; only the caption
        // is kept. The hook holds a pointer to this fixture and must not outlive it.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.mCaption);
            return MessageBoxResult::Ok;
        });
        // Ctrl+Alt+D switches the keys on.
        Down(VirtualKey::Control);
        // Control and Alt both have to be down when D arrives; the same keys pressed again switch
        // the debug keys off.
        Down(VirtualKey::Menu);
        Press('D');
        Up(VirtualKey::Menu);
        Up(VirtualKey::Control);
        EXPECT_TRUE(app.mDebugKeysEnabled);
        // Forgets keys that reached the widget during the switching, so the lists below hold only
        // what a test presses.
        widget.keys.clear();
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        app.mWidgetManager->RemoveWidget(&widget);
    }

    void Down(int key) { app.ProcessDeferredRecord(Key(MessageKind::KeyDown, key)); }
    void Up(int key) { app.ProcessDeferredRecord(Key(MessageKind::KeyUp, key)); }
    void Press(int key)
    {
        Down(key);
        Up(key);
    }
    // F10 comes as a system key, as the window layer sends it.
    void PressF10(int modifier = 0)
    {
        // 0 means no modifier. Otherwise the modifier is held down around F10, since it changes
        // what the key does.
        if (modifier)
            Down(modifier);
        app.ProcessDeferredRecord(Key(MessageKind::SysKeyDown, kF10));
        app.ProcessDeferredRecord(Key(MessageKind::SysKeyUp, kF10));
        if (modifier)
            Up(modifier);
    }

    VeltoAppBase app;
    // On the heap and held by reference, because removing it from the manager deletes it. As a
    // plain member it would be destroyed twice.
    KeyWidget& widget = *new KeyWidget();
    std::vector<std::string> boxes;
};

TEST_F(DebugKeysTest, WhichKeysReachTheWidgets)
{
    for (int key : {kF1, kF2, kF3, kF5, kF8, kF11, kF2, int('A')})
        Press(key);
    PressF10();
    // F8, F10 and F11 are kept back. F2 and F3 go on to the widget although they also act as debug
    // keys, so acting on a key and keeping it back are separate matters.
    EXPECT_EQ(widget.keys, (std::vector<int>{kF1, kF2, kF3, kF5, kF2, int('A')}));
    EXPECT_TRUE(app.mWaitForVSync);
    EXPECT_TRUE(app.mShowFps);
    // The second F2 ends the profiler run and shows its report.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Perf Results"}));

    // Without the switch every key goes on.
    Down(VirtualKey::Control);
    Down(VirtualKey::Menu);
    Press('D');
    Up(VirtualKey::Menu);
    Up(VirtualKey::Control);
    widget.keys.clear();
    // F8 was kept back while the debug keys were on, so its arrival proves that the switch is off
    // again.
    Press(kF8);
    EXPECT_EQ(widget.keys, std::vector<int>{kF8});
}

TEST_F(DebugKeysTest, SingleStepsSlowMotionAndTheOverlayModes)
{
    // One key action and the whole state expected after it. The state carries over from step to
    // step, so the order of the table matters.
    struct Step {
        const char* what;
        std::function<void()> keys;
        int stepMode;
        double multiplier;
        bool showFps;
        int fpsMode;
    };
    // F10 enters step mode 1 and stays there when pressed again; Shift+F10 leaves it. Ctrl+F10
    // switches the speed between 0.25 and 1. F3 shows or hides the overlay, while Shift+F3 changes
    // what it shows and leaves it visible.
    const Step steps[] = {
        {"F10", [&] { PressF10(); }, 1, 1.0, false, 0},
        {"F10 again", [&] { PressF10(); }, 1, 1.0, false, 0},
        {"Shift+F10", [&] { PressF10(VirtualKey::Shift); }, 0, 1.0, false, 0},
        {"Ctrl+F10", [&] { PressF10(VirtualKey::Control); }, 0, 0.25, false, 0},
        {"Ctrl+F10 again", [&] { PressF10(VirtualKey::Control); }, 0, 1.0, false, 0},
        {"F3", [&] { Press(kF3); }, 0, 1.0, true, 0},
        {"Shift+F3", [&] { Down(VirtualKey::Shift); Press(kF3); Up(VirtualKey::Shift); }, 0, 1.0, true, 1},
        {"Shift+F3 again", [&] { Down(VirtualKey::Shift); Press(kF3); Up(VirtualKey::Shift); }, 0, 1.0, true, 0},
        {"F3 off", [&] { Press(kF3); }, 0, 1.0, false, 0},
    };
    for (const Step& step : steps) {
        step.keys();
        EXPECT_EQ(app.GetScheduler().StepMode(), step.stepMode) << step.what;
        // An exact comparison of doubles works here because 0.25 and 1.0 have exact binary values.
        EXPECT_EQ(app.mUpdateMultiplier, step.multiplier) << step.what;
        EXPECT_EQ(app.mShowFps, step.showFps) << step.what;
        EXPECT_EQ(app.mFpsMode, step.fpsMode) << step.what;
    }
    EXPECT_TRUE(gFpsReset);
}

// ---- the image dump ----

class ImageDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder is a global setting, so the old one is kept for TearDown.
        mOldFolder = GetAppDataFolder();
        SetAppDataFolder(mFolder.Path() + "/");
        // Notes the address in place of starting a browser, and returns true as if the page had
        // been opened.
        SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetUrlLauncher(nullptr);
        SetAppDataFolder(mOldFolder);
    }

    // The page without its date line, which changes from run to run.
    std::string Page()
    {
        // Swaps the text between the first pair of bold tags for a fixed word: "<B>now</B>"
        // becomes "<B>DATE</B>", the + 3 being the length of "<B>". A page without the tags comes
        // back unchanged and then fails the comparison in full view.
        std::string page = ReadFileBytes(mFolder.File("_dump/imagelist.html"));
        const size_t from = page.find("<B>");
        const size_t to = page.find("</B>");
        if (from != std::string::npos && to != std::string::npos && to > from)
            page.replace(from + 3, to - from - 3, "DATE");
        return page;
    }

    TempFolder mFolder;
    std::string mOldFolder;
    std::vector<std::string> opened;
};

// The caller owns the image. DumpImageList finds living images without being handed them, so one
// that is not deleted would also appear in the totals of a later test.
Image* Pixels(int width, int height, uint32_t colour, const std::string& path)
{
    auto* image = new Image();
    image->Create(width, height);
    std::fill(image->GetBits(), image->GetBits() + width * height, colour);
    image->mFilePath = path;
    return image;
}

TEST_F(ImageDumpTest, EmptySet)
{
    VeltoAppBase app;
    app.DumpImageList();
    // With no images the page is still complete, with a row of zero totals.
    EXPECT_EQ(Page(),
              "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>DATE</B></FONT><BR>\n"
              "Total Image Allocation: 0 bytes<BR>\n"
              "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TD>Totals</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
              "<TD>0</TD>\n<TD>&nbsp;</TD>\n</TABLE></CENTER></BODY></HTML>\n");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + mFolder.Path() + "/_dump/imagelist.html");
}

TEST_F(ImageDumpTest, RowsByTotalWithTheirFiles)
{
    VeltoAppBase app;
    // Owns the images so that they live through the dump and are gone after the test. They are
    // made out of size order, so the order of the rows comes from the dump and not from the
    // creation.
    std::vector<std::unique_ptr<Image>> images;
    images.emplace_back(Pixels(10, 10, 0xFF102030, "images/small.png"));  // 400 bytes
    images.emplace_back(Pixels(20, 20, 0xFF00FF00, "images/<big>&.png"));  // 1,600 bytes
    images.emplace_back(Pixels(10, 10, 0xFFFF0000, ""));  // 400 bytes: ties with the first, stays after it
    auto* coded = new Image();
    coded->mWidth = coded->mHeight = 8;
    // The size comes from the coded cels, (30 + 20) * 4 = 200 bytes; the 8 x 8 measure would give
    // 256.
    coded->mCompressedCels.push_back({nullptr, 30});
    coded->mCompressedCels.push_back({nullptr, 20});
    images.emplace_back(coded);  // 200 bytes, no pixels: a row without files
    auto* device = new Image();
    device->Create(4, 4);
    // Create has given this image pixels like the others, so it is the flag that keeps it off the
    // page.
    device->mDeviceOnly = true;
    images.emplace_back(device);  // not listed
    auto* empty = new Image();
    images.emplace_back(empty);  // 0 x 0: a row without files

    app.DumpImageList();
    const std::string page = Page();
    const std::string golden = std::string(TOLVANE_FIXTURES) + "/shell/imagelist.html";
    // Writes the reference before it is read, so a run with the variable set passes with the page
    // just made.
    if (std::getenv("TOLVANE_UPDATE_GOLDENS"))
        WriteFileBytes(golden, page);
    EXPECT_EQ(page, ReadFileBytes(golden));

    namespace fs = std::filesystem;
    // Rows 0 to 2 are the 1,600 byte image and the two of 400, and each has a full picture and a
    // thumbnail. Rows 3 and 4 are the coded and the empty image, whose numbers are used up without
    // files.
    for (int row = 0; row < 3; ++row) {
        char img[32], thumb[32];
        std::snprintf(img, sizeof img, "_dump/img%04d.png", row);
        std::snprintf(thumb, sizeof thumb, "_dump/thumb%04d.jpg", row);
        EXPECT_TRUE(fs::exists(mFolder.File(img))) << img;
        EXPECT_TRUE(fs::exists(mFolder.File(thumb))) << thumb;
    }
    EXPECT_FALSE(fs::exists(mFolder.File("_dump/img0003.png")));
    EXPECT_FALSE(fs::exists(mFolder.File("_dump/img0004.png")));
    testkit::PngImage full;
    // The first picture must be the green one, 20 * 20 = 400 pixels, which ties the file number to
    // the sorted row and not to the order of creation.
    ASSERT_TRUE(testkit::ReadPng(mFolder.File("_dump/img0000.png"), full));
    EXPECT_EQ(full.width, 20);
    EXPECT_EQ(full.pixels, std::vector<uint32_t>(400, 0xFF00FF00));
}

TEST_F(ImageDumpTest, ThumbnailsSampleTheImage)
{
    VeltoAppBase app;
    // Left half red, right half blue: the thumbnail keeps the halves.
    std::unique_ptr<Image> image(Pixels(128, 32, 0xFFFF0000, ""));
    // Each row is 128 pixels wide, and its second 64 are painted over.
    for (int y = 0; y < 32; ++y)
        std::fill(image->GetBits() + y * 128 + 64, image->GetBits() + y * 128 + 128, 0xFF0000FF);
    app.DumpImageList();
    std::unique_ptr<ImageData> thumb(ReadJPEGImage(mFolder.File("_dump/thumb0000.jpg")));
    ASSERT_NE(thumb, nullptr);
    // 128 x 32 becomes 64 x 64: the thumbnail is stretched to a square and does not keep the
    // proportions.
    ASSERT_EQ(thumb->mWidth, 64);
    ASSERT_EQ(thumb->mHeight, 64);
    // Pixels are 0xAARRGGBB, so red sits in bits 16 to 23 and blue in the lowest eight.
    auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
    auto blue = [](uint32_t p) { return static_cast<int>(p & 0xFF); };
    // JPEG changes colours slightly, above all near an edge, so the checks use limits and not
    // exact values. Columns 10 and 54 lie well away from the border at 32; the rows are the first,
    // a middle one and the last.
    for (int y : {0, 31, 63}) {
        EXPECT_GT(red(thumb->mBits[y * 64 + 10]), 200);
        EXPECT_LT(blue(thumb->mBits[y * 64 + 10]), 60);
        EXPECT_GT(blue(thumb->mBits[y * 64 + 54]), 200);
        EXPECT_LT(red(thumb->mBits[y * 64 + 54]), 60);
    }
}

// ---- with a renderer: screenshots, statistics, overlays ----

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

// Runs a complete GameApp on the software adapter with a fake window. The factory must be set
// before the app starts, as the renderer is made through it.
class RendererDebugTest : public ::testing::Test {
protected:
    void SetUp() override { gpu::SetAdapterFactory(MakeSoftAdapter, nullptr); }
    void TearDown() override
    {
        // The app goes first, while the adapter factory and the message box hook are still in
        // place.
        app.reset();
        gpu::SetAdapterFactory(nullptr, nullptr);
        SetMessageBoxHook(nullptr);
    }
    // Calls check from inside the running main loop, where the renderer exists, and closes the
    // window later so that the loop ends and Run returns.
    void Run(std::function<void(GameApp&)> check)
    {
        app = std::make_unique<GameApp>("Tolvane", "v1.0", 320, 240);
        auto owned = std::make_unique<FakeWindow>();
        // The app takes over the window, so this plain pointer is kept for the close message. It
        // is used only while the app lives.
        FakeWindow* window = owned.get();
        window->SetActive(true);
        app->SetWindow(std::move(owned));
        driver.Init(*app);
        driver.At(300, [&] { check(*app); });
        driver.At(400, [window] {
            DeferredMessage close;
            close.kind = MessageKind::Close;
            window->Inject(close);
        });
        driver.Run();
    }

    HeadlessDriver driver;
    std::unique_ptr<GameApp> app;
};

TEST_F(RendererDebugTest, ScreenshotsAreNumberedOnAndHoldTheDrawBuffer)
{
    // A failed ASSERT inside the lambda leaves only the lambda; the close message still comes and
    // ends the run.
    Run([&](GameApp& app) {
        namespace fs = std::filesystem;
        // Old shots would raise the first number, so the folder is removed to start at image1.
        fs::remove_all("_screenshots");
        app.TakeScreenshot();
        EXPECT_TRUE(fs::exists("_screenshots/image1.png"));
        // The next number is one above the highest that counts, and gaps such as 2 are not filled.
        // Here that is 15 from image15.PNG, which gives image16. IMAGE20, image40.jpg and photo50
        // are passed over for the case of the prefix, the extension and the name.
        for (const char* name : {"image3.png", "image12_old.png", "IMAGE20.PNG", "image40.jpg", "photo50.png", "image15.PNG"})
            WriteFileBytes(std::string("_screenshots/") + name, "x");
        app.TakeScreenshot();
        testkit::PngImage shot;
        // The extension matches in any case, as the system search does; the prefix does not.
        ASSERT_TRUE(testkit::ReadPng("_screenshots/image16.png", shot));
        // The draw buffer lives on the device: read it back through a copy.
        std::unique_ptr<Image> buffer(app.mD3DInterface->CaptureScreen());
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(shot.width, buffer->mWidth);
        ASSERT_EQ(shot.height, buffer->mHeight);
        const uint32_t* bits = buffer->GetBits();
        ASSERT_NE(bits, nullptr);
        // Shot and capture are taken in the same callback, one after the other, so they must agree
        // in each pixel.
        EXPECT_EQ(shot.pixels, std::vector<uint32_t>(bits, bits + shot.width * shot.height));
    });
}

TEST_F(RendererDebugTest, VideoStatsCountTheImages)
{
    // Declared outside the callback because the hook fills it during the run and the checks read
    // it after the app has closed.
    std::string text;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        text = request.mCaption + "|" + request.mText;
        return MessageBoxResult::Ok;
    });
    Run([&](GameApp& app) {
        Image* extra = Pixels(32, 32, 0xFFFFFFFF, "");  // 4 KB in memory
        app.ShowVideoStats();
        delete extra;
    });
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The amounts depend on the machine and the run, so only labels and order of the first part
    // are pinned.
    EXPECT_EQ(text.rfind("Video Stats|Num Images: ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nNum Sounds: "), std::string::npos);
    EXPECT_NE(text.find("\r\nAvailable Texture Memory: "), std::string::npos);
    EXPECT_NE(text.find(" KB\r\nTexture A8R8G8B8: "), std::string::npos);
    EXPECT_NE(text.find("\r\nSurface A8R8G8B8: "), std::string::npos);
    EXPECT_NE(text.find("\r\nRAM: "), std::string::npos);
    // The last five characters, " KB" and the line end, show that the text stops right after an
    // amount.
    EXPECT_EQ(text.substr(text.size() - 5), " KB\r\n");
}

TEST_F(RendererDebugTest, OverlayImages)
{
    Run([&](GameApp& app) {
        gFpsReset = true;
        app.DrawFpsOverlay();
        ASSERT_NE(gFpsImage, nullptr);
        const uint32_t* bits = gFpsImage->GetBits();
        std::vector<uint32_t> pixels(bits, bits + gFpsImage->mWidth * gFpsImage->mHeight);
        // CompareWithGolden returns a text that is empty when the pictures agree, so a failure
        // prints its own explanation.
        EXPECT_EQ(testkit::CompareWithGolden("shell/fps_overlay", gFpsImage->mWidth, gFpsImage->mHeight, pixels), "");
        app.DrawMouseCoordsOverlay(123, 45);
        // Both overlays draw into gFpsImage, so pixels and size are fetched again after the second
        // call instead of trusting the earlier pointer.
        bits = gFpsImage->GetBits();
        pixels.assign(bits, bits + gFpsImage->mWidth * gFpsImage->mHeight);
        EXPECT_EQ(testkit::CompareWithGolden("shell/mouse_overlay", gFpsImage->mWidth, gFpsImage->mHeight, pixels),
                  "");
    });
}

}  // namespace
