// Construction, Init, Start, Shutdown and destruction of the application object;
// the command line, the error boxes, the clipboard and the two image operations.

#include "shell/VeltoAppBase.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/BassMusicInterface.h"
#include "audio/DSoundManager.h"
#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/SysFont.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/crash/FaultSignals.h"
#include "platform/Paths.h"
#include "platform/instance/ProgramPath.h"
#include "platform/instance/SingleInstance.h"
#include "resources/ConfigStats.h"
#include "resources/PakInterface.h"
#include "resources/Parser.h"
#include "shell/CommandLine.h"
#include "shell/CrashCatcher.h"
#include "shell/CursorChoice.h"
#include "base/Log.h"
#include "shell/WindowPlacement.h"
#include "base/Random.h"
#include "shell/ScreenSaverErrorFile.h"
#include "base/StringUtils.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

// Set by the constructor and cleared by the destructor; code outside the class has to expect null.
VeltoAppBase* gAppBase = nullptr;

namespace {

// One file for the whole run: the first text starts it afresh.
ScreenSaverErrorFile& ScreenSaverErrors()
{
    static ScreenSaverErrorFile file;
    return file;
}

// The data files' XML errors go to the application's error box.
void ShowAppParserError(const std::wstring& message)
{
    // The handler is a plain function without an object, so it finds the application through the
    // global and falls back to a bare box when there is none.
    if (gAppBase)
        gAppBase->ShowWideErrorMessage(message);
    else
        ::ShowMessageBox("FATAL ERROR", WideToUtf8(message), MessageBoxIcon::Error);
}

}  // namespace

VeltoAppBase::VeltoAppBase() : mScheduler(GetClock())
{
    mWidgetManager = new WidgetManager(this);
    // The application registers itself in several global places here; the destructor has to take
    // back each of them.
    gAppBase = this;
    gCrashApp = this;
    SetWidgetApp(this);
    SetSettingsAccess(this);
    SetImageHost(this);
    SetParserErrorHandler(&ShowAppParserError);

    mProgramPath = GetProgramPath();
    mProductVersion = GetProductVersion(mProgramPath);
    // Only the default folder: a command line parameter can replace it before Init changes to it.
    mProgramDir = GetFileDirectory(mProgramPath);
    mTimeLoaded = GetTickCountMs();
    mSystemMouseSpeed = mSystemPointer.Get();
    // The program's path decides first; the command line can still switch the mode on later, but
    // not off.
    mIsScreenSaver = IsScreenSaverProgram(mProgramPath);
}

VeltoAppBase::~VeltoAppBase()
{
    // A crash from here on is reported without the application.
    VeltoAppBase* self = this;
    // Cleared only while it still points to this object, so another application's registration is
    // left alone.
    gCrashApp.compare_exchange_strong(self, nullptr);
    Shutdown();

    // The pointers are copied first, so a removal that changes mDialogMap cannot upset the loop.
    std::vector<Widget*> dialogs;
    for (auto& [id, widget] : mDialogMap)
        dialogs.push_back(widget);
    for (Widget* widget : dialogs)
        if (widget->mParent == mWidgetManager)
            mWidgetManager->RemoveWidget(widget);
    mDialogMap.clear();
    mDialogList.clear();

    // Deleting the manager may queue further widgets, which is why the delete list is emptied
    // after it and not before.
    delete mWidgetManager;
    mWidgetManager = nullptr;
    // Every widget removed meanwhile, at any depth, and the children those queued while
    // they were deleted: all go while the renderer their fonts and images use still exists.
    while (mSafeDeleteList.Size() > 0)
        mSafeDeleteList.Process(std::numeric_limits<int>::min());

    delete gFpsImage;
    gFpsImage = nullptr;
    mFpsFont.reset();
    mMouseCoordsFont.reset();
    // Comes after the fonts, the images and the widgets, since those may still use the renderer
    // when they are deleted.
    DeleteRenderer();
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    delete mPakInterface;
    mPakInterface = nullptr;

    mPresentWindow.reset();
    if (mWindow)
        DestroyMainWindow();
    mWindow.reset();

    WaitForLoadingThread();
    mCursorThread.Stop();
    mInstance.reset();

    // Each registration is withdrawn only if it is still this object's own.
    if (GetWidgetApp() == this)
        SetWidgetApp(nullptr);
    if (GetSettingsAccess() == this)
        SetSettingsAccess(nullptr);
    if (GetImageHost() == this)
        SetImageHost(nullptr);
    // This test needs gAppBase, so it must stand before the lines that clear it.
    if (gAppBase == this && GetParserErrorHandler() == &ShowAppParserError)
        SetParserErrorHandler(nullptr);
    if (gAppBase == this)
        gAppBase = nullptr;
}

void VeltoAppBase::DeleteRenderer()
{
    if (!mD3DInterface)
        return;
    // The manager must not keep an image pointer beyond the renderer. In the destructor the
    // manager is already gone, hence the check.
    if (mWidgetManager)
        mWidgetManager->mImage = nullptr;
    delete mD3DInterface;
    mD3DInterface = nullptr;
    RemoveCursorHooks();
}

std::unique_ptr<Window> VeltoAppBase::CreatePlatformWindow()
{
    return CreateSdlWindow();
}

std::string VeltoAppBase::UserDataFolder() const
{
    std::string folder = GetDataHome();
    // With data home "/data", company "Acme" and product "Game" the result is "/data/Acme/Game/";
    // without a company it is "/data/Game/". The closing slash is always there.
    if (!mCompanyName.empty())
        folder += "/" + mCompanyName;
    folder += "/" + mProdName + "/";
    return folder;
}

void VeltoAppBase::Init()
{
    // From here on Shutdown and the message box helpers can tell the main thread from others.
    // Until then the id is empty and any calling thread counts as the main one, so Init has to run
    // on the thread that will run the loop.
    mPrimaryThreadId = std::this_thread::get_id();
    mPrimaryThreadNumber = crash::CurrentThreadId();
    if (mShutdown)
        return;

    HandleInitStart();
    LoadAllSettings();

    SetAppDataFolder(UserDataFolder());

    // Must come before the screen saver setup and the folder change below, because parameters can
    // set mIsScreenSaver, mPreviewParent and mProgramDir.
    if (!mCommandLineParsed)
        ParseCommandLine();
    // The screen saver options parameter shuts the application down while parsing; no window or
    // device may be made after that.
    if (mShutdown)
        return;

    if (mIsScreenSaver) {
        mSingleInstance = false;
        if (mShutdown)
            return;
        // A parent window given on the command line means the small preview: windowed and with the
        // normal cursors. Without one the saver takes the whole screen.
        if (mPreviewParent != 0) {
            mForceFullscreen = false;
            mIsWindowed = true;
            mCustomCursorsEnabled = false;
        } else {
            mForceFullscreen = true;
            mIsWindowed = false;
        }
    }

    // HandleChangeDir returns true when it has changed the folder itself. Otherwise it is done
    // here, before main.pak is opened by its relative name.
    if (!HandleChangeDir(mProgramDir.c_str()) && !mProgramDir.empty()) {
        if (::chdir(mProgramDir.c_str()) != 0) {
            // Running on from the caller's folder would read another program's data.
            const std::string reason = std::strerror(errno);
            ShowErrorMessage("Cannot change to the folder " + mProgramDir + ": " + reason);
            DoExit(2);
        }
    }

    mPakInterface = new PakInterface();
    PakAddError pakError;
    // Neither case stops the start. A missing pak is only noted for the log, while one that is
    // there but refused is also reported on stderr.
    if (!mPakInterface->AddPakFile("main.pak", &pakError)) {
        if (pakError.missing)
            StartupNotice("no main.pak beside the program: loose files only", false);
        else
            StartupNotice("main.pak refused (" + pakError.reason + "): loose files only", true);
    }

    {
        // Settings that could not be read say nothing of the data version: the profiles stay.
        ConfigStats config(mDataVersion, mTitle, mCompanyName, mProdName, !mSettingsUnread);

        // Checked before a window or sound device exists, so a second copy ends without opening
        // either.
        if (!mIsScreenSaver && mSingleInstance) {
            mInstance = std::make_unique<SingleInstance>(mProdName);
            if (mInstance->Acquire() == SingleInstance::Result::AlreadyRunning)
                HandleAlreadyRunning();
        }

        SeedRandom(static_cast<uint32_t>(GetTickCountMs()));
        std::srand(static_cast<unsigned>(GetTickCountMs()));

        // A window put in place beforehand is kept.
        if (!mWindow)
            mWindow = CreatePlatformWindow();

        // Runs before mWidth and mHeight are read, so a size set by this hook counts for the mouse
        // area and the full-screen test.
        HandlePreDisplaySetup();
        mWidgetManager->SetMouseRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

        const WindowRect work = mWindow->GetWorkArea();
        // An unknown work area, reported as zero, leaves the window mode as it is. The choice has
        // to be made before CreateMainWindow.
        if (work.width > 0 && work.height > 0 && MustRunFullScreen(mWidth, mHeight, work.width, work.height)) {
            mIsWindowed = false;
            mForceFullscreen = true;
        }

        CreateMainWindow();
        // Input from now on may end the screen saver; the pointer has not moved yet.
        if (mIsScreenSaver)
            mScreenSaverFilter.emplace(mPreviewParent != 0, mWindow->GetPointerPosition());

        // The sound device needs an owner window; a scripted window has no native one.
        if (!mSoundManager)
            mSoundManager = new DSoundManager(mWindow->NativeHandle() ? mWindow->NativeHandle() : this);
        SetSfxVolume(mSfxVolume);
        // The application stands for the hidden window that owns the music devices.
        mMusicInterface = CreateMusicInterface(this);
        SetMusicVolume(mMusicVolume);

        // The preview keeps its cursor, since the user is still working in the window around it.
        if (mIsScreenSaver && mPreviewParent == 0)
            SetCursor(kCursorNone);

        HandleInitDone();
        // Set after the hook, which therefore still sees an unfinished Init.
        mInitDone = true;
    }
}

void VeltoAppBase::Start()
{
    // Init may have ended early through a shutdown and left no window, so nothing below may run
    // then.
    if (mShutdown)
        return;
    StartCursorThread();
    StartLoadingThread();

    mWindow->Show(true);
    MarkRunInProgress();
    // One tick value serves the input clock, the timer and the run time, so all three count from
    // the same moment.
    const uint64_t started = GetTickCountMs();
    mRunning = true;
    mLastUserInputTick = started;
    mTimerTicks.Tick(started);
    RunMainLoop();

    ProcessSafeDeleteList();
    mRunning = false;
    // The work has to be over before the end hook and the saving of the settings, so neither runs
    // beside it.
    WaitForLoadingThread();

    const uint64_t ran = GetTickCountMs() - started;
    OutputDebugText(FormatNarrowString("Seconds       = %g\r\n", ran / 1000.0));
    OutputDebugText(FormatNarrowString("Sleep Count   = %d\r\n", mScheduler.SleepCount()));
    OutputDebugText(FormatNarrowString("Update Count  = %d\r\n", mScheduler.UpdateCount()));
    OutputDebugText(FormatNarrowString("Draw Count    = %d\r\n", mScheduler.DrawCount()));
    OutputDebugText(FormatNarrowString("Draw Time     = %d\r\n", static_cast<int>(mScheduler.DrawTime())));
    OutputDebugText(FormatNarrowString("Screen Blt    = %d\r\n", static_cast<int>(mScheduler.ScreenBltTime())));
    // The frame rate is measured against the time spent drawing, not the whole run: 600 frames in
    // 5000 ms of drawing and blitting give 120, however long the program ran. The check below
    // avoids dividing by zero when nothing was drawn.
    const uint64_t busy = mScheduler.DrawTime() + mScheduler.ScreenBltTime();
    if (busy > 0)
        OutputDebugText(FormatNarrowString("Avg FPS       = %d\r\n", static_cast<int>(mScheduler.DrawCount() * 1000 / busy)));

    HandleMainLoopDone();
    SaveAllSettings();
}

// Can be called from any thread and more than once. A call from another thread only leaves a
// request, which HandleShutdownRequest carries out on the main thread. The first call there does
// the work, and later ones return at once.
void VeltoAppBase::Shutdown()
{
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }
    if (mShutdown)
        return;
    // Set before the hook and the stops below, so a Shutdown called from inside them returns
    // instead of starting over.
    mShutdown = true;
    // Tells the loop to end; Shutdown itself does not wait for it, and Start goes on with its
    // closing steps once RunMainLoop returns.
    mBreakLoops = true;
    mScheduler.SetBreakLoops(true);
    HandleShutdownStart();

    mCursorThread.Stop();

    if (mMusicInterface)
        mMusicInterface->StopAllMusic();
    if (mWindow && mWindow->IsOpen())
        mWindow->Hide();
    RestoreScreenResolution();

    // While the loop runs, Start saves once it has ended (and the loading thread with it).
    if (mSettingsLoaded && !mRunning)
        SaveAllSettings();
}

void VeltoAppBase::StartupNotice(const std::string& text, bool toStderr)
{
    if (toStderr)
        std::fprintf(stderr, "Tolvane: %s\n", text.c_str());
    // Notices are collected here until LogStartupNotices writes them to the log.
    mStartupNotices.push_back(text);
}

void VeltoAppBase::LogStartupNotices()
{
    for (const std::string& text : mStartupNotices)
        Log(WidenString(text));
    // Emptied so that a second call does not log the same notices again.
    mStartupNotices.clear();
}

// Does not return. std::exit runs the static destructors but does not unwind the stack, so the
// callers' local objects are not destroyed and what must be undone is done here by hand.
void VeltoAppBase::DoExit(int code)
{
    RestoreScreenResolution();
    // Nothing may outlive the exit handlers it uses: the threads end first.
    mCursorThread.Stop();
    // Blocks until the loading work has ended, however long that takes.
    WaitForLoadingThread();
    std::fflush(nullptr);
    std::exit(code);
}

void VeltoAppBase::RestoreScreenResolution()
{
    // Only the mouse speed is dealt with here; no display mode is touched.
    ApplyMouseSpeed(true);
}

void VeltoAppBase::HandleShutdownRequest()
{
    // Reading and clearing in one step means a request is carried out once, and one that arrives
    // during Shutdown is not wiped out by a later reset.
    if (mShutdownRequested.exchange(false))
        Shutdown();
}

// ---- command line ----

void VeltoAppBase::ParseCommandLine()
{
    // Keeps Init from parsing again when the command line was handled before it.
    mCommandLineParsed = true;
    ParseCommandLineText(mCommandLineText);
}

// The parser asks for the screen saver mode through a function instead of a fixed value, because
// an earlier parameter of the same line may have switched it on.
void VeltoAppBase::ParseCommandLineText(const std::string& text)
{
    ::ParseCommandLineText(
        text, [this] { return mIsScreenSaver; },
        [this](const std::string& name, const std::string& value) {
            // After a parameter has shut the application down, the remaining ones are ignored.
            if (!mShutdown)
                ApplyCommandLineParam(name, value);
        });
}

void VeltoAppBase::ApplyCommandLineParam(const std::string& name, const std::string& value)
{
    // The free function only decides what the parameter means; the changes to the application are
    // made in the switch.
    const CommandLineEffect effect = ::ApplyCommandLineParam(name, value, mIsScreenSaver);
    switch (effect.action) {
    case CommandLineAction::Crash:
        // The crash catcher takes the fault from here.
        crash::RaiseAccessViolation();
    case CommandLineAction::ScreenSaver:
        mIsScreenSaver = true;
        break;
    case CommandLineAction::PreviewParent:
        // Text that is not a number gives 0, which Init takes as no preview parent.
        mPreviewParent = std::atoll(effect.value.c_str());
        break;
    case CommandLineAction::ScreenSaverOptions:
        ::ShowMessageBox("", "N/A", MessageBoxIcon::Information);
        Shutdown();
        break;
    case CommandLineAction::Ignored:
        break;
    case CommandLineAction::ChangeDir:
        // Takes effect later, when Init changes to this folder.
        mProgramDir = effect.value;
        break;
    case CommandLineAction::Invalid:
        ShowWideErrorMessage(effect.message);
        // A refused start is a failed start.
        DoExit(2);
    }
}

void VeltoAppBase::HandleAlreadyRunning()
{
    // Clearing mSingleInstance lets this copy run on beside the first one.
    if (!mSingleInstance)
        return;
    // A first copy that does not answer is reported, but this one ends all the same.
    if (mInstance && !mInstance->NotifyFirst(0))
        std::fprintf(stderr, "Tolvane: another copy is running but did not answer; this one ends\n");
    // Handing over to the running copy is a normal end.
    DoExit(0);
}

bool VeltoAppBase::HandleChangeDir(const char*)
{
    // False means not handled, so Init changes the folder itself.
    return false;
}

void VeltoAppBase::HandleNotifyMessage(int argument)
{
    // Only the argument 0, the one HandleAlreadyRunning sends, brings the window up.
    if (argument != 0 || !mWindow)
        return;
    if (mWindow->IsMinimized())
        mWindow->Restore();
    mWindow->BringToFront();
}

MusicInterface* VeltoAppBase::CreateMusicInterface(void* window)
{
    return new BassMusicInterface(window);
}

// ---- error boxes ----

void VeltoAppBase::ShowScreenSaverError(const std::string& text)
{
    ScreenSaverErrors().Write(text);
}

void VeltoAppBase::AfterMessageBox()
{
    // The timing and the key table belong to the main thread.
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) {
        // Another thread leaves the clean-up to the main thread through this flag.
        mAfterBoxCleanUpDue = true;
        return;
    }
    // The time the box stood open must not count as time to catch up on.
    ResetTiming();
    // Keys released while the box had the focus never reached the window and would seem to be held
    // down. The same goes for the mouse buttons below.
    ClearKeyStates();
    if (mWidgetManager && mWidgetManager->mDownButtons != 0)
        mWidgetManager->ReleaseMouseCapture();
}

void VeltoAppBase::MinimizeForMessageBox()
{
    // A full-screen window would hide the box. Windows belong to the main thread.
    const bool mainThread = mPrimaryThreadId == std::thread::id() || std::this_thread::get_id() == mPrimaryThreadId;
    if (mainThread && mWindow && mWindow->IsOpen() && !mIsPhysWindowed)
        mWindow->Minimize();
}

void VeltoAppBase::ShowErrorMessage(const std::string& text)
{
    if (mIsScreenSaver) {
        ShowScreenSaverError(text);
        return;
    }
    MinimizeForMessageBox();
    // After a shutdown no box appears, but the clean-up still runs.
    if (!mShutdown)
        ::ShowMessageBox("FATAL ERROR", text, MessageBoxIcon::Error);
    AfterMessageBox();
}

void VeltoAppBase::ShowWideErrorMessage(const std::wstring& text)
{
    if (mIsScreenSaver) {
        // The error file takes narrow text, whereas the box below takes UTF-8.
        ShowScreenSaverError(NarrowString(text));
        return;
    }
    MinimizeForMessageBox();
    if (!mShutdown)
        ::ShowMessageBox("FATAL ERROR", WideToUtf8(text), MessageBoxIcon::Error);
    AfterMessageBox();
}

int VeltoAppBase::ShowMessageBox(const std::string& text, const std::string& caption)
{
    if (mIsScreenSaver) {
        ShowScreenSaverError(text);
        // Nobody can answer a box that is not shown, so the caller gets a fixed 1.
        return 1;
    }
    MinimizeForMessageBox();
    // The free function takes the caption first, the reverse of this method's order.
    const MessageBoxResult result = ::ShowMessageBox(caption, text, MessageBoxIcon::Information);
    AfterMessageBox();
    return static_cast<int>(result);
}

// ---- images and clipboard ----

Image* VeltoAppBase::LoadImageFile(const std::string& path, bool premultiply, int columns, int rows, int flags)
{
    // The decoded data is owned here and freed on return; a file that cannot be loaded gives null.
    // On success the caller receives a new Image.
    std::unique_ptr<ImageData> data(LoadImageData(path, true));
    if (!data)
        return nullptr;
    Image* image = new Image();
    image->mFilePath = path;
    image->mNumCols = columns;
    image->mNumRows = rows;
    image->mFlags = flags;
    image->SetBits(data->GetBits(), data->GetWidth(), data->GetHeight(), premultiply);
    image->PurgeBits();
    return image;
}

Image* VeltoAppBase::CopyImage(const Image& source)
{
    return DuplicateImage(source);
}

void VeltoAppBase::CopyToClipboard(const std::string& text)
{
    if (mWindow)
        mWindow->SetClipboardText(text);
}

std::string VeltoAppBase::GetClipboardText()
{
    return mWindow ? mWindow->GetClipboardText() : std::string();
}

void VeltoAppBase::CreateCaret(int width, int height)
{
    if (mWindow)
        mWindow->CreateCaret(width, height);
}

void VeltoAppBase::SetCaretPos(int x, int y)
{
    if (mWindow)
        mWindow->SetCaretPos(x, y);
}

void VeltoAppBase::ShowCaret()
{
    if (mWindow)
        mWindow->ShowCaret();
}

void VeltoAppBase::HideCaret()
{
    if (mWindow)
        mWindow->HideCaret();
}

void VeltoAppBase::DestroyCaret()
{
    if (mWindow)
        mWindow->DestroyCaret();
}

void VeltoAppBase::AddImage(Image* image)
{
    std::lock_guard<std::mutex> lock(mImageSetLock);
    // The index keeps the image's place in mImageSet, so RemoveImage needs no search. Adding an
    // image twice changes nothing.
    if (!mImageSetIndex.count(image))
        mImageSetIndex[image] = mImageSet.insert(mImageSet.end(), image);
}

void VeltoAppBase::RemoveImage(Image* image)
{
    std::lock_guard<std::mutex> lock(mImageSetLock);
    const auto found = mImageSetIndex.find(image);
    if (found != mImageSetIndex.end()) {
        // The place is read from the index entry, so the entry itself has to be erased second.
        mImageSet.erase(found->second);
        mImageSetIndex.erase(found);
    }
}

void VeltoAppBase::PrepareForCrash()
{
    SetMusicVolume(0.0);
    if (mWindow)
        mWindow->Hide();
    // Set before ApplyCursor, so the cursor is chosen with the crash already known.
    mCrashed = true;
    ApplyCursor();
}

std::string VeltoAppBase::GetCrashInfoText()
{
    // Whole seconds since the constructor ran: 3725000 ms give 3725 s, shown as 01:02:05. The
    // hours do not wrap at a day, so 90000 s read 25:00:00.
    const uint64_t seconds = (GetTickCountMs() - mTimeLoaded) / 1000;
    char loaded[64];
    std::snprintf(loaded, sizeof loaded, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    char thread[32];
    // The thread number is written in hexadecimal without a prefix, so 255 reads FF.
    std::snprintf(thread, sizeof thread, "%X", mPrimaryThreadNumber);
    return "Product: " + mProdName + "\r\n" + "Version: " + mProductVersion + "\r\n" + "Time Loaded: " + loaded +
           "\r\nFullscreen: " + (mIsWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}
