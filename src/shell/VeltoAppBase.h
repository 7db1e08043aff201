#pragma once
// The framework's application object: exactly one per process (gAppBase). It owns
// the main window, the widget manager, the renderer, the sound manager and music
// interface, the pack-file reader, the dialog records, the deferred-message queue
// and the widgets waiting for deletion, and keeps the program's timing, settings,
// cursor and focus state.
//
// Sections: construction and lifecycle (VeltoAppBase.cpp); the loop, the window
// and its deferred messages, cursors (VeltoAppLoop.cpp); registry settings
// (VeltoAppSettings.cpp); dialogs, URLs, volumes, mouse speed, samples
// (VeltoAppServices.cpp).
//
// The lower layers reach it through the interfaces it implements and installs:
// WidgetApp (deletion, pause, cursor), RendererApp and ImageHost (the renderer),
// SettingsAccess (the settings values of the renderer and config.xml).
// Threads: everything runs on the main thread, except Shutdown from another thread
// (only a request) and the settings writes of the renderer (serialised by the store).

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "graphics/ImageHost.h"
#include "graphics/RendererHooks.h"
#include "platform/SettingsStore.h"
#include "platform/window/MouseSpeed.h"
#include "platform/window/Window.h"
#include "shell/CursorThread.h"
#include "shell/DeferredInput.h"
#include "shell/FrameScheduler.h"
#include "shell/LoadingThread.h"
#include "shell/SafeDeleteList.h"
#include "shell/ScreenSaverFilter.h"
#include "base/SettingsAccess.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetApp.h"

class D3DInterface;
class Image;
class MusicInterface;
class PakInterface;
class SingleInstance;
class SoundManager;
class SysFont;
class Widget;
class WidgetManager;
namespace gpu {
class Window;
}

constexpr int kAppCursorCount = 13;

class VeltoAppBase : public ButtonListener,
                     public WidgetApp,
                     public RendererApp,
                     public ImageHost,
                     public SettingsAccess,
                     public FrameHost {
public:
    VeltoAppBase();
    ~VeltoAppBase() override;
    VeltoAppBase(const VeltoAppBase&) = delete;
    VeltoAppBase& operator=(const VeltoAppBase&) = delete;

    // ---- lifecycle ----
    virtual void Init();
    virtual void Start();
    virtual void Shutdown();
    // Ends the process with the code (static destructors run); the user's mouse speed comes back first.
    [[noreturn]] void DoExit(int code);
    void RestoreScreenResolution();
    // The exit code of a run that ended through Start (0 after a normal end).
    int GetExitCode() const { return mExitCode; }

    // The program's arguments (after the program name); Init parses them unless already parsed.
    void SetCommandLine(const std::string& text) { mCommandLineText = text; }
    virtual void ParseCommandLine();
    virtual void ParseCommandLineText(const std::string& text);
    virtual void ApplyCommandLineParam(const std::string& name, const std::string& value);
    virtual void HandleAlreadyRunning();
    virtual bool HandleChangeDir(const char* dir);
    virtual void HandleNotifyMessage(int argument);

    virtual MusicInterface* CreateMusicInterface(void* window);
    virtual void ShowErrorMessage(const std::string& text);
    virtual void ShowWideErrorMessage(const std::wstring& text);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption);

    // ---- crash report ----
    // Music off, window hidden, painting stopped, the arrow cursor.
    virtual void PrepareForCrash();
    // The application's block of the report.
    virtual std::string GetCrashInfoText();
    // A file to attach to an upload; none in the base.
    virtual std::string GetDemoFileName() { return std::string(); }
    // Extra form fields of an upload, by name; none in the base.
    virtual void FillCrashReportFields(std::map<std::string, std::string>&) {}

    Image* LoadImageFile(const std::string& path, bool premultiply, int columns, int rows, int flags);
    Image* CopyImage(const Image& source);
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboardText() override;
    virtual bool QueryHook(int, int) { return false; }

    // Hooks, empty in the base.
    virtual void HandleInitStart() {}
    virtual void HandleInitDone() {}
    virtual void HandleShutdownStart() {}
    virtual void HandleMainLoopDone() {}
    virtual void HandlePreDisplaySetup() {}
    virtual void HandleBeforeDisplayInit(int) {}
    virtual void HandleDisplayInitDone() {}
    virtual void HandleCloseRequest() {}
    virtual void HandleModalOpened() {}
    virtual void HandleModalClosed() {}
    // The body of the loading thread.
    virtual void LoadResources() {}

    // ---- main loop and frame timing ----
    virtual void RunMainLoop();
    virtual bool RunLoopStep(bool* updated);
    virtual bool RunLoopIteration();
    virtual bool ScheduleFrame(bool allowSleep);
    bool DrawScreenIfDirty();
    bool TryUpdateOneStep() override;
    virtual void UpdateOneStep();
    void UpdateDrawnFrame(float frameFraction) override;
    void PresentFrame() override;
    void ProcessSafeDeleteList() override;
    void SafeDeleteWidget(Widget* widget) override;
    void AccumulateElapsedTime() { mScheduler.AccumulateElapsedTime(); }
    void ResetTiming() { mScheduler.ResetTiming(); }
    void CheckScreenSaverIdle(uint64_t now) override;
    virtual void HandleLoadingDone();
    // How the loop waits when it has nothing to do (the window's event wait); a
    // headless driver replaces it to move a manual clock on instead.
    void SetIdleWait(std::function<void(int ms)> wait) { mIdleWait = std::move(wait); }

    // ---- window, screen modes, deferred messages ----
    virtual void CreateMainWindow();
    int InitDisplay();
    void SetScreenMode(bool windowed, bool force);
    void ReapplyScreenMode() { SetScreenMode(mIsWindowed, true); }
    void SetStretchFullscreen(bool stretch);
    bool ProcessDeferredMessage();
    void ProcessDeferredRecord(const DeferredMessage& message);
    virtual void HandleKeyDown(int key);
    virtual bool HandleSysChar(int ch);
    virtual bool HandleDebugKey(int key);
    virtual bool AllowRestore() { return !mWindowDisabled; }
    void ClearKeyStates();
    void UpdateFocusState();

    // ---- debug keys, overlays, screenshots, image dump, statistics ----
    void TakeScreenshot();
    void DumpImageList();
    void ShowVideoStats();
    void DrawFpsOverlay();
    void DrawMouseCoordsOverlay(int x, int y);

    // ---- cursors ----
    virtual void ApplyCursor();
    void SetCursor(int number) override;
    int GetCursor() const override { return mCursorNum; }
    void EnableCustomCursors(bool on);
    void SetCursorImage(int number, Image* image);

    // ---- loading and cursor threads ----
    void StartLoadingThread();
    void WaitForLoadingThread();
    void StartCursorThread();
    // Wakes the cursor thread when the window's pointer differs from the one seen last.
    void NoticePointerChange();
    double GetLoadingProgress() const { return mLoading.GetLoadingProgress(); }

    // ---- registry settings ----
    virtual void SaveSettings();
    virtual void LoadSettings();
    bool RegistryWrite(const std::string& name, uint32_t type, const void* data, uint32_t length);
    bool RegistryWriteString(const std::string& name, const std::string& value);
    bool RegistryWriteInteger(const std::string& name, int value);
    bool RegistryWriteBoolean(const std::string& name, bool value);
    bool RegistryRead(const std::string& name, uint32_t* type, void* data, uint32_t* length);
    bool RegistryReadInteger(const std::string& name, int& value);
    bool RegistryReadBoolean(const std::string& name, bool& value);
    // The whole load and the whole save of the run, each one pass over the file: the save
    // runs once (the first call after the loop, or Shutdown's without a loop) and says so
    // once when it fails. Neither writes over a file that could not be read.
    void LoadAllSettings();
    void SaveAllSettings();
    // "InProgress" 1: written once the program really runs (not by a refused start).
    void MarkRunInProgress();
    // The key's file existed but could not be taken: the run goes on defaults, keeps the file.
    bool SettingsUnread() const { return mSettingsUnread; }
    // The key path in the settings store ("SOFTWARE\Morvik\Tolvane").
    std::string RegistryKeyPath() const { return mRegistryRoot + mRegKey; }
    // The settings store (its root is the user's config folder unless a test moved it).
    SettingsStore& GetSettingsStore() { return mSettingsStore; }

    // ---- dialogs, URLs, version ----
    virtual void HandleUrlOpenFailed(const std::string& url);
    virtual void HandleUrlOpenSucceeded(const std::string& url);
    virtual bool OpenUrl(const std::string& url, bool shutdownAfter);
    virtual std::string GetProductVersion(const std::string& path);
    virtual Widget* GetDialog(int id);
    virtual void AddDialog(Widget* widget);
    virtual void AddDialogWithId(int id, Widget* widget);
    virtual void KillDialog(Widget* widget);
    virtual void KillDialogById(int id);
    virtual bool DetachDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount() { return static_cast<int>(mDialogMap.size()); }

    // ---- volumes, mouse speed, samples ----
    void PlaySample(int id, int pan) override;
    void PlaySampleDirect(int id) override;
    virtual double GetMasterVolume();
    virtual double GetMusicVolume() { return mMusicVolume; }
    virtual double GetSfxVolume() { return mSfxVolume; }
    virtual bool IsMuted() { return mMuteCount > 0; }
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual int GetMouseSpeed() { return mMouseSpeed; }
    virtual void SetMouseSpeed(int speed);
    virtual void ApplyMouseSpeed(bool restore);
    virtual void HandleGotFocus();
    virtual void HandleLostFocus();
    // The speed the system pointer has now (stored, never applied to the real pointer).
    int GetSystemPointerSpeed() const { return mSystemPointer.Get(); }

    // ---- the interfaces of the lower layers ----
    int GetPauseCount() const override { return 0; }
    bool IsTabletPC() const override { return mIsTabletPC; }
    void CreateCaret(int width, int height) override;
    void SetCaretPos(int x, int y) override;
    void ShowCaret() override;
    void HideCaret() override;
    void DestroyCaret() override;
    int GetAppWidth() const override { return mWidth; }
    int GetAppHeight() const override { return mHeight; }
    bool IsMinimizedNow() const override { return mMinimizedNow; }
    void SetVSyncBroken(bool broken) override { mScheduler.SetVSyncBroken(broken); }
    void SetMouseRects(const Rect& appRect, const Rect& presentRect) override;
    D3DInterface* GetImageRenderer() override { return mD3DInterface; }
    void AddImage(Image* image) override;
    void RemoveImage(Image* image) override;
    bool ReadInteger(const std::string& name, int& value) override { return RegistryReadInteger(name, value); }
    bool WriteInteger(const std::string& name, int value) override { return RegistryWriteInteger(name, value); }
    bool WriteString(const std::string& name, const std::string& value) override
    {
        return RegistryWriteString(name, value);
    }

    // The platform window; tests may give their own before Init.
    void SetWindow(std::unique_ptr<Window> window) { mWindow = std::move(window); }
    Window* GetWindow() { return mWindow.get(); }
    // Where the presented frames go (the read-back of the last frame lives there).
    gpu::Window* GetPresentWindow() { return mPresentWindow.get(); }
    FrameScheduler& GetScheduler() { return mScheduler; }

    // ---- fields (names as the rest of the program reads them) ----
    std::string mCompanyName;
    std::string mProdName = "Product";
    std::wstring mTitle = L"VeltoApp";
    std::string mRegKey;
    std::string mRegistryRoot = "SOFTWARE\\";
    std::string mProgramDir;
    std::string mProgramPath;
    std::optional<WindowPosition> mPreferredPosition;  // absent: no remembered position
    int mWidth = 640;
    int mHeight = 480;
    bool mStretchFullscreen = false;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    int mMouseSpeed = 0;
    int mSystemMouseSpeed = SystemMouseSpeed::kDefault;
    bool mCommandLineParsed = false;
    bool mSingleInstance = true;
    int mDataVersion = 0;
    WidgetManager* mWidgetManager = nullptr;
    std::map<int, Widget*> mDialogMap;
    std::list<Widget*> mDialogList;
    std::thread::id mPrimaryThreadId;
    uint32_t mPrimaryThreadNumber = 0;  // the system's id of that thread
    bool mCrashed = false;
    std::atomic<bool> mShutdown{false};
    bool mBreakLoops = false;
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    bool mInitDone = false;
    uint64_t mTimeLoaded = 0;
    long long mPreviewParent = 0;  // screensaver preview window; 0 = none
    bool mIsScreenSaver = false;
    bool mIsTabletPC = false;  // no pen-input machines on this platform; tests set it
    bool mAllowMonitorPowersave = true;
    D3DInterface* mD3DInterface = nullptr;
    MusicInterface* mMusicInterface = nullptr;
    bool mSettingsLoaded = false;
    std::string mProductVersion;
    Image* mCursorImages[kAppCursorCount] = {};
    bool mOpeningUrl = false;
    bool mShutdownAfterUrl = false;
    std::string mPendingUrl;
    uint64_t mUrlOpenTime = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mAutoMuteOnFocusLoss = true;
    int mFrameTime = 10;
    uint64_t mLastUserInputTick = 0;
    int mCursorNum = 0;
    SoundManager* mSoundManager = nullptr;
    PakInterface* mPakInterface = nullptr;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mMinimizedNow = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    std::atomic<bool> mShutdownRequested{false};
    bool mCustomCursorsEnabled = false;
    bool mCustomCursorDirty = false;
    bool mDebugKeysEnabled = false;
    bool mCtrlDown = false;
    bool mAltDown = false;
    int mRefreshRate = 100;
    bool mWaitForVSync = false;
    double mUpdateMultiplier = 1.0;
    bool mShowFps = false;
    int mFpsMode = 0;  // 0 frame rate, 1 pointer coordinates

protected:
    // FrameHost: what the loop asks of the application.
    bool ProcessMessages() override;
    void HandleShutdownRequest() override;
    void Sleep(int ms) override;
    bool IsLoadingCompletedHandled() override { return mLoading.CompletedHandled(); }
    bool IsYieldingToLoading() override { return mLoading.Running(); }
    bool IsLoadingThreadRunning() override { return mLoading.Running(); }
    bool RetryFailedPresent() override;
    bool IsIdleSuspended() override { return false; }
    void MarkAllDirty() override;
    bool DrawScreen() override;
    void RefreshOverlay() override;
    void DrawOverlay() override;
    void FramePresented() override;

    // The window the program runs in; SDL's unless one was given.
    virtual std::unique_ptr<Window> CreatePlatformWindow();
    // Adds the loading thread's progress steps (the loading work calls it).
    void AdvanceLoadingSteps(int steps = 1) { mLoading.AdvanceProgress(steps); }
    void SetLoadingTaskTotal(int total) { mLoading.SetTaskTotal(total); }
    int LoadingTasksDone() const { return mLoading.TasksDone(); }
    int LoadingTaskTotal() const { return mLoading.TaskTotal(); }
    bool LoadingCompletedHandled() const { return mLoading.CompletedHandled(); }
    // The text of a failed loading step, empty when loading went well.
    std::string LoadingFailure() const { return mLoading.Failure(); }
    void ShowScreenSaverError(const std::string& text);
    void AfterMessageBox();
    void MinimizeForMessageBox();
    void DestroyMainWindow();
    void CreateProgramCursors();
    void ApplyScreenSaverAllowance();
    std::optional<ScreenSaverFilter> mScreenSaverFilter;
    // The data folder of the user ("<data home>/<company>/<product>/").
    std::string UserDataFolder() const;

    int mExitCode = 0;
    std::string mCommandLineText;

    // Start-up notices (settings, main.pak): on stderr at once when asked, and in the log
    // once it is opened.
    void StartupNotice(const std::string& text, bool toStderr);
    void LogStartupNotices();

private:
    void ApplyScheduleSettings();
    void DeleteRenderer();
    // The renderer's cursor operations on this application's window; removed with the renderer.
    void InstallCursorHooks();
    void RemoveCursorHooks();

    std::unique_ptr<Window> mWindow;
    std::unique_ptr<gpu::Window> mPresentWindow;
    std::unique_ptr<SingleInstance> mInstance;
    DeferredMessageQueue mDeferredMessages;
    DeferredMessageTranslator mTranslator;
    WindowTimerTicks mTimerTicks;
    FrameScheduler mScheduler;
    LoadingThread mLoading;
    CursorThread mCursorThread;
    // The pointer as the main thread last saw it after pumping or waiting: a change wakes
    // the cursor thread.
    std::optional<WindowPosition> mSeenPointer;
    SafeDeleteList<Widget> mSafeDeleteList;
    SettingsStore mSettingsStore;
    bool mSettingsUnread = false;
    // A box shown on another thread: its clean-up runs on the main thread at the next pass.
    std::atomic<bool> mAfterBoxCleanUpDue{false};
    bool mExitSaveDone = false;
    std::vector<std::string> mStartupNotices;
    SystemMouseSpeed mSystemPointer;
    std::function<void(int)> mIdleWait;
    // The application's images in the order they were made (the dump lists ties so).
    std::mutex mImageSetLock;
    std::list<Image*> mImageSet;
    std::unordered_map<Image*, std::list<Image*>::iterator> mImageSetIndex;
    bool mPresentFailed = false;
    uint64_t mLastRecoveryTick = 0;
    std::map<int, CursorId> mCursorIds;  // cursor number -> the window's cursor of the program's own art
    // The overlays' fonts, made at their first use; they go with the application,
    // before the renderer they were made for.
    std::unique_ptr<SysFont> mFpsFont;
    std::unique_ptr<SysFont> mMouseCoordsFont;
};

// The one application object; null before it is made and after it is gone.
extern VeltoAppBase* gAppBase;

// The debug overlay's image (made at its first use, deleted by the application's
// destructor) and the request to start its count afresh.
extern Image* gFpsImage;
extern bool gFpsReset;
