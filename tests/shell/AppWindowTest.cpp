/*
 * Runs the whole application on a scripted window and a software graphics adapter and watches what
 * the window, the renderer, the widgets and the stored settings do. A test builds the application
 * with Make, starts it with the driver's Init, schedules steps with At and then calls Run, which
 * returns the exit code once the program has ended. Steps inject window messages, and the loop
 * handles those after the step, so their effect is usually sampled in a later step. Many tests end
 * the run with a Close message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "graphics/D3DInterface.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "platform/window/VirtualKeys.h"
#include "shell/GameApp.h"
#include "shell/ProgramCursors.h"
#include "support/HeadlessDriver.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

// A game application whose loading work the test chooses.
class TestGameApp : public GameApp {
public:
    TestGameApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    // The test's work runs after the game's own loading and on the loading thread. It must be set
    // before Init, and an empty function means no extra work.
    void LoadResources() override
    {
        GameApp::LoadResources();
        if (loadingWork)
            loadingWork(*this);
    }
    std::function<void(TestGameApp&)> loadingWork;
};

// Shows from inside the widget tree whether updates and mouse presses arrive: updates counts the
// tree's passes, and clicks keeps the click counts in order of arrival.
class CountingWidget : public Widget {
public:
    void Update() override
    {
        Widget::Update();
        ++updates;
    }
    void MouseDown(int, int, int clickCount) override { clicks.push_back(clickCount); }
    int updates = 0;
    std::vector<int> clicks;
};

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override { gpu::SetAdapterFactory(MakeSoftAdapter, nullptr); }
    void TearDown() override
    {
        // The application goes first, while the adapter factory it was started with is still in
        // place.
        app.reset();
        gpu::SetAdapterFactory(nullptr, nullptr);
    }

    // Makes the application on a scripted window of a 1920 x 1040 work area.
    void Make(bool windowed)
    {
        // The mode is read from the settings at start-up, so it has to be stored before the
        // application is initialised. The application owns the window and the fixture keeps a
        // plain pointer, valid as long as the application holds that window. A test that calls
        // Make again resets app first, because the assignment would otherwise build the new
        // application while the old one is still alive.
        driver.StoreSetting("ScreenMode", windowed ? 0 : 1);
        app = std::make_unique<TestGameApp>();
        auto owned = std::make_unique<FakeWindow>();
        window = owned.get();
        window->SetActive(true);
        app->SetWindow(std::move(owned));
    }

    DeferredMessage Message(MessageKind kind)
    {
        DeferredMessage message;
        message.kind = kind;
        return message;
    }

    HeadlessDriver driver;
    std::unique_ptr<TestGameApp> app;
    FakeWindow* window = nullptr;
};

}  // namespace

// The window is centred across but sits higher than the middle: x is (1920 - 1280) / 2 = 320 and y
// is 0.382 * 320 = 122.24, cut to 122.
TEST_F(AppWindowTest, AWindowWithoutARememberedPlaceIsCentredAndMovesAreRemembered)
{
    Make(true);
    driver.Init(*app);
    ASSERT_TRUE(window->IsOpen());
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->GetPosition(), (WindowPosition{(1920 - 1280) / 2, static_cast<int>(0.382 * (1040 - 720))}));

    driver.At(100, [&] {
        window->SetPosition(40, 50);
        // Moving the scripted window is followed by the message that tells the application about
        // it.
        window->Inject(Message(MessageKind::Move));
    });
    driver.At(200, [&] { window->Inject(Message(MessageKind::Close)); });
    EXPECT_EQ(driver.Run(), 0);
    auto settings = driver.ReadSettings();
    EXPECT_EQ(settings["PreferredX"], 40u);
    EXPECT_EQ(settings["PreferredY"], 50u);
    EXPECT_EQ(settings["ScreenMode"], 0u);
}

TEST_F(AppWindowTest, APointerMoveSeenByTheLoopReachesTheRendererThroughTheCursorThread)
{
    Make(true);
    driver.Init(*app);
    bool reached = false;
    driver.At(100, [&] { window->SetPointer(321, 123, true); });
    driver.At(200, [&] {
        // By itself the cursor thread reads the pointer once an hour: the loop's notice of
        // the move must bring it. The deadline only guards a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(app->mD3DInterface->mCursorX == 321 && app->mD3DInterface->mCursorY == 123) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Read again because the wait may also have ended at the deadline.
        reached = app->mD3DInterface->mCursorX == 321 && app->mD3DInterface->mCursorY == 123;
        window->Inject(Message(MessageKind::Close));
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_TRUE(reached);
}

// Goes from window to full screen, back, and to full screen again by maximising. Each step first
// samples the result of the message injected by the step before it, then injects the next one. The
// stored mode of 1 is the last choice, not the one the program started with.
TEST_F(AppWindowTest, AltEnterAndMaximisingSwitchTheModeAndTheChoiceIsStored)
{
    Make(true);
    driver.Init(*app);
    DeferredMessage altEnter = Message(MessageKind::SysKeyDown);
    altEnter.key = VirtualKey::Return;
    bool fullAfterAltEnter = false, windowedAfterSecond = false, fullAfterMaximise = false;
    driver.At(100, [&] { window->Inject(altEnter); });
    driver.At(200, [&] {
        fullAfterAltEnter = window->IsFullscreen() && !app->mIsWindowed;
        window->Inject(altEnter);
    });
    driver.At(300, [&] {
        windowedAfterSecond = !window->IsFullscreen() && app->mIsWindowed;
        DeferredMessage maximised = Message(MessageKind::Size);
        maximised.size = SizeKind::Maximized;
        window->Inject(maximised);
    });
    driver.At(400, [&] {
        fullAfterMaximise = window->IsFullscreen();
        window->Inject(Message(MessageKind::Close));
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_TRUE(fullAfterAltEnter);
    EXPECT_TRUE(windowedAfterSecond);
    EXPECT_TRUE(fullAfterMaximise);
    EXPECT_EQ(driver.ReadSettings()["ScreenMode"], 1u);
}

TEST_F(AppWindowTest, WhileMinimisedUpdatesCountButTheTreeRestsAndSoundIsMuted)
{
    Make(true);
    driver.Init(*app);
    auto* widget = new CountingWidget();
    app->AddDialog(widget);
    int updatesAtMinimise = 0, treeAtMinimise = 0;
    bool mutedWhileMinimised = false;
    DeferredMessage minimised = Message(MessageKind::Size);
    minimised.size = SizeKind::Minimized;
    driver.At(500, [&] {
        window->Inject(minimised);
    });
    // The baseline is taken a little after the minimise message, so that the loop has had time to
    // handle it.
    driver.At(520, [&] {
        updatesAtMinimise = app->GetScheduler().UpdateCount();
        treeAtMinimise = widget->updates;
    });
    driver.At(1000, [&] {
        mutedWhileMinimised = app->IsMuted();
        EXPECT_GT(app->GetScheduler().UpdateCount(), updatesAtMinimise + 40);
        // One more pass is tolerated, while the scheduler must have counted more than 40 updates
        // in the same time.
        EXPECT_LE(widget->updates, treeAtMinimise + 1);
        // A Size message whose kind is left at its default stands for the restored window.
        window->Inject(Message(MessageKind::Size));  // restored
    });
    driver.At(1500, [&] { window->Inject(Message(MessageKind::Close)); });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_TRUE(mutedWhileMinimised);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_GT(widget->updates, treeAtMinimise + 40);
    EXPECT_EQ(driver.ReadSettings()["Muted"], 0u);  // a mute of the program's own is not stored
}

// The click count carries the button as well: left presses are positive, right presses negative
// and the middle button gives 0. A double click has the size 2.
TEST_F(AppWindowTest, ButtonsReachTheWidgetsWithTheirClickCounts)
{
    Make(true);
    driver.Init(*app);
    auto* widget = new CountingWidget();
    // Covers the whole client area, so the presses at (10, 10) land on this widget.
    widget->Resize(0, 0, 1280, 720);
    app->AddDialog(widget);
    const MessageKind kinds[] = {MessageKind::LeftButtonDown, MessageKind::LeftButtonDoubleClick,
                                 MessageKind::RightButtonDown, MessageKind::RightButtonDoubleClick,
                                 MessageKind::MiddleButtonDown};
    driver.At(100, [&] {
        for (MessageKind kind : kinds) {
            DeferredMessage press = Message(kind);
            press.x = 10;
            press.y = 10;
            window->Inject(press);
        }
    });
    driver.At(300, [&] { window->Inject(Message(MessageKind::Close)); });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(widget->clicks, (std::vector<int>{1, 2, -1, -2, 0}));
}

// No Close message is scheduled, so the run can end only through the request made while loading.
// The lowered InProgress mark shows that the exit save took place.
TEST_F(AppWindowTest, AShutdownAskedForOnTheLoadingThreadHappensOnTheMainThread)
{
    Make(true);
    app->loadingWork = [](TestGameApp& self) {
        self.Shutdown();
        // Only a request: this thread neither saved nor stopped anything.
        EXPECT_FALSE(self.mShutdown);
    };
    driver.Init(*app);
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_TRUE(app->mShutdown);
    EXPECT_EQ(driver.ReadSettings()["InProgress"], 0u);
}

// An exception that left the loading thread's function would end the process. It has to be caught
// there and loading still be reported as complete, or the program would wait for it for good.
TEST_F(AppWindowTest, AFailingLoadStillEndsLoadingAndTheProgramRunsOn)
{
    Make(true);
    app->loadingWork = [](TestGameApp&) { throw std::runtime_error("assets.xml is damaged"); };
    driver.Init(*app);
    double progress = 0;
    driver.At(500, [&] {
        progress = app->GetLoadingProgress();
        window->Inject(Message(MessageKind::Close));
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(progress, 1.0);
    EXPECT_TRUE(app->mLoadingDone);
}

TEST_F(AppWindowTest, TheCursorNumberPicksTheSystemCursorWhileThePointerIsInside)
{
    Make(true);
    driver.Init(*app);
    // Set by hand, as no pointer message is sent in this test.
    app->mMouseIn = true;
    app->SetCursor(3);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::System);
    EXPECT_EQ(window->CurrentSystemCursor(), SystemCursor::IBeam);
    // This number hides the window's cursor but is still remembered as the current one.
    app->SetCursor(11);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::Hidden);
    EXPECT_EQ(app->GetCursor(), 11);
    // After a crash the arrow is shown whatever number is set, so the pointer is visible again.
    app->mCrashed = true;
    app->ApplyCursor();
    EXPECT_EQ(window->CurrentSystemCursor(), SystemCursor::Arrow);
}

// Init is not called, so these answers come from an application that has not started yet. An
// unknown name gives an empty string and no error.
TEST_F(AppWindowTest, ScriptsAskTheSystemValues)
{
    Make(true);
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"debug", L"0"}, {L"mac", L"0"}, {L"mouse-x", L"0"}, {L"no-such-value", L""}};
    for (const auto& [name, value] : cases)
        EXPECT_EQ(app->GetSysValue(name), value) << name;
}

namespace {

gpu::Adapter* NoAdapter(void*)
{
    return nullptr;
}

}  // namespace

TEST_F(AppWindowTest, ARendererThatCannotStartEndsTheProgramWithAFailureCode)
{
    // This style runs the statement in a freshly started process instead of a bare fork, which
    // matters when other threads may exist. The exit and the changed adapter factory stay in that
    // child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gpu::SetAdapterFactory(NoAdapter, nullptr);
            Make(true);
            driver.Init(*app);
        },
        ::testing::ExitedWithCode(1), "Failed to initialize Direct3D: RESULT_DIRECTX_CREATE_FAIL");
}

namespace {

// ASCII text as the log stores it (UTF-16LE).
std::string AsLogText(const std::string& text)
{
    std::string bytes;
    for (char c : text) {
        // Low byte first, then a zero high byte: "no" becomes n, 0, o, 0. This holds for ASCII
        // only.
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

}  // namespace

// Each case prepares a different main.pak beside the program and expects one message about it in
// the log. A missing pack is a normal way to run and stays off stderr, while a refused one is
// reported there too. The named pipe has no writer, so a plain blocking open for reading would
// hang the start.
TEST_F(AppWindowTest, TroubleWithMainPakIsSaidOnceOnStderrAndInTheLog)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& pak)> make;
        const char* said;       // in the log, and on stderr unless empty below
        bool onStderr;
    } cases[] = {
        {"missing", [](const std::string&) {}, "no main.pak beside the program: loose files only", false},
        {"a named pipe", [](const std::string& pak) { ASSERT_EQ(::mkfifo(pak.c_str(), 0644), 0); },
         "main.pak refused (is a named pipe, not a file): loose files only", true},
        {"not a pack", [](const std::string& pak) { ASSERT_TRUE(WriteFileBytes(pak, "PK\x03\x04 not ours")); },
         "main.pak refused (not a pack file (wrong magic)): loose files only", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own program folder and home, so neither the pack nor the log of one
        // case reaches the next.
        HeadlessDriver own;
        TempFolder home;
        ScopedEnv homeEnv("HOME", home.Path().c_str());
        // The log is written to the desktop folder of the home directory, which a fresh temporary
        // home does not have.
        std::filesystem::create_directories(home.File("Desktop"));
        c.make(own.ProgramFolder() + "/main.pak");
        auto game = std::make_unique<TestGameApp>();
        game->SetWindow(std::make_unique<FakeWindow>());
        game->mLoggingEnabled = true;
        testing::internal::CaptureStderr();
        own.Init(*game);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(game->mShutdown);
        own.At(200, [&] { game->Shutdown(); });
        EXPECT_EQ(own.Run(), 0);
        // The application is destroyed before its log is read, so that the log is finished.
        game.reset();
        const size_t first = said.find(c.said);
        EXPECT_EQ(first != std::string::npos, c.onStderr) << said;
        // Holds for both outcomes: with no message both searches give npos, with one they give the
        // same position.
        EXPECT_EQ(said.rfind(c.said), first) << said;
        const std::string log = ReadFileBytes(home.File("Desktop/Tolvane.log"));
        const size_t logged = log.find(AsLogText(c.said));
        EXPECT_NE(logged, std::string::npos);
        EXPECT_EQ(log.rfind(AsLogText(c.said)), logged);
    }
}

// The stored data version and the one in config.xml are both 5, so the data has not changed. As
// the settings cannot be read, the program does not know that, and it must not take the default
// version for a real difference and clear the profiles.
TEST_F(AppWindowTest, SettingsThatCannotBeReadNeitherWipeTheProfilesNorAreWrittenOver)
{
    const std::string settings = driver.SettingsFile();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    const std::string damaged = "TOLVANE SETTINGS 1\n\"DataVersion\"=dword:00000005\n\"MusicVolume\"=dword:4\n";
    ASSERT_TRUE(WriteFileBytes(settings, damaged));
    const std::string profiles = std::string(std::getenv("XDG_DATA_HOME")) + "/Morvik/Tolvane/profiles.xml";
    std::filesystem::create_directories(std::filesystem::path(profiles).parent_path());
    ASSERT_TRUE(WriteFileBytes(profiles, "<profiles/>"));
    std::filesystem::create_directories(driver.ProgramFolder() + "/properties");
    ASSERT_TRUE(WriteFileBytes(driver.ProgramFolder() + "/properties/config.xml", "<config version=\"5\"/>"));

    // Built here and not with Make, which would store a ScreenMode and so touch the damaged file.
    app = std::make_unique<TestGameApp>();
    app->SetWindow(std::make_unique<FakeWindow>());
    testing::internal::CaptureStderr();
    driver.Init(*app);
    // Ends the capture. The text is dropped because this test looks at the files alone.
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(app->mShutdown);
    EXPECT_TRUE(app->SettingsUnread());
    driver.At(200, [&] { app->Shutdown(); });
    EXPECT_EQ(driver.Run(), 0);
    app.reset();
    EXPECT_EQ(ReadFileBytes(profiles), "<profiles/>");
    EXPECT_EQ(ReadFileBytes(settings), damaged);
}

// Three kinds of box are shown, first over a full-screen window and then over an ordinary one. The
// expected list is therefore three times true followed by three times false.
TEST_F(AppWindowTest, AnErrorBoxMinimisesAFullScreenWindowFirst)
{
    std::vector<bool> minimisedAtBox;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        minimisedAtBox.push_back(window->IsMinimized());
        // Puts the window back, so the next box starts from a window that is not minimised and has
        // to minimise it itself.
        window->Restore();
        return MessageBoxResult::Ok;
    });
    for (bool windowed : {false, true}) {
        Make(windowed);
        driver.Init(*app);
        ASSERT_EQ(window->IsFullscreen(), !windowed);
        app->ShowErrorMessage("full");
        app->ShowWideErrorMessage(L"wide");
        app->ShowMessageBox("text", "caption");
        app.reset();
    }
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(minimisedAtBox, (std::vector<bool>{true, true, true, false, false, false}));
}

// Switching to full screen destroys the first window and destroying the application the second,
// which gives two lines. Both carry the number 1.
TEST_F(AppWindowTest, EveryMainWindowThatGoesIsToldToTheDebugger)
{
    std::vector<std::string> lines;
    SetDebugOutputHook([&](const std::string& text) {
        if (text.rfind("DESTROYED HWND: ", 0) == 0)
            lines.push_back(text);
    });
    Make(true);
    driver.Init(*app);
    EXPECT_TRUE(lines.empty());
    app->SetScreenMode(false, false);  // a new window for full screen
    ASSERT_EQ(lines.size(), 1u);
    app.reset();
    // Removed after the application is gone, because the second line is sent during its
    // destruction.
    SetDebugOutputHook(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"DESTROYED HWND: 1\r\n", "DESTROYED HWND: 1\r\n"}));
}

TEST_F(AppWindowTest, TheHandAndTheDraggingHandAreTheProgramsOwnCursors)
{
    Make(true);
    driver.Init(*app);
    app->mMouseIn = true;
    // With the game's custom cursors off, numbers 1 and 2 fall to the program's own pair of image
    // cursors.
    app->EnableCustomCursors(false);
    app->SetCursor(1);
    ASSERT_EQ(window->Cursor(), FakeWindow::CursorState::Image);
    const CursorId hand = window->CurrentImageCursor();
    app->SetCursor(2);
    ASSERT_EQ(window->Cursor(), FakeWindow::CursorState::Image);
    EXPECT_NE(window->CurrentImageCursor(), hand);
    app->SetCursor(0);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::System);

    // A new window for full screen gets its own pair; the old one's are gone with it.
    app->SetScreenMode(false, false);
    // Two and not four: the pair belonging to the old window must not stay alive beside the new
    // one.
    EXPECT_EQ(window->LiveImageCursors(), 2);
    app->SetCursor(2);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::Image);
}

// Each art row must have exactly as many characters as the cursor is wide, since the pixels are
// laid out row by row and a short row would shift or cut the picture.
TEST(ProgramCursorsTest, TheArtIsThirtyTwoSquareWithItsHotSpotOnTheOutline)
{
    for (const ProgramCursorArt* art : {&HandCursorArt(), &DraggingCursorArt()}) {
        for (int y = 0; y < kProgramCursorSize; ++y)
            EXPECT_EQ(std::string(art->rows[y]).size(), static_cast<size_t>(kProgramCursorSize)) << y;
        const std::vector<uint32_t> pixels = ProgramCursorPixels(*art);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kProgramCursorSize * kProgramCursorSize));
        // The top byte is the alpha. The hot spot has to lie on a visible pixel, or clicks would
        // land beside the drawn hand. The corner pixel below is fully transparent, which shows
        // that the background is not painted.
        EXPECT_NE(pixels[static_cast<size_t>(art->hotY * kProgramCursorSize + art->hotX)] >> 24, 0u);
        EXPECT_EQ(pixels[0], 0u);
    }
}

// The permission is sampled within one step, right after each switch, so the mode change itself
// has to update it without waiting for the loop.
TEST_F(AppWindowTest, OnceLoadedTheSystemScreenSaverMayRunInAWindowButNotOverFullScreen)
{
    Make(true);
    driver.Init(*app);
    std::vector<bool> allowed;
    driver.At(500, [&] {
        allowed.push_back(window->ScreenSaverAllowed());
        app->SetScreenMode(false, false);
        allowed.push_back(window->ScreenSaverAllowed());
        app->SetScreenMode(true, false);
        allowed.push_back(window->ScreenSaverAllowed());
        window->Inject(Message(MessageKind::Close));
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(allowed, (std::vector<bool>{true, false, true}));
}

// Small movements must not end a screen saver at once: after the moves to 10, 20 and 30 it is
// still running, and the move to 40 ends it. The second round sends a key in place of the fourth
// move, so a single key press is enough.
TEST_F(AppWindowTest, AsAScreenSaverTheFourthPointerMoveOrAKeyEndsTheProgram)
{
    for (const bool byKey : {false, true}) {
        Make(false);
        driver.Init(*app, "-screensaver");
        auto move = [&](int x) {
            DeferredMessage message = Message(MessageKind::MouseMove);
            message.x = x;
            message.y = 5;
            window->Inject(message);
        };
        // The second flag starts as true and is cleared by the late step at 3000. That step also
        // closes the window, so a program that ignored the input fails the check instead of
        // running on.
        bool runningAfterThreeMoves = false, endedByInput = true;
        driver.At(100, [&] {
            for (int x : {10, 20, 30})
                move(x);
        });
        driver.At(300, [&] {
            runningAfterThreeMoves = !app->mShutdown;
            if (!byKey) {
                move(40);
                return;
            }
            DeferredMessage key = Message(MessageKind::KeyDown);
            key.key = 'A';
            window->Inject(key);
        });
        driver.At(3000, [&] {
            endedByInput = false;
            window->Inject(Message(MessageKind::Close));
        });
        EXPECT_EQ(driver.Run(), 0);
        EXPECT_TRUE(runningAfterThreeMoves) << byKey;
        EXPECT_TRUE(endedByInput) << byKey;
        // Ends this round's application before the next Make builds another.
        app.reset();
    }
}
