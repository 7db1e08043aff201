// The main loop of the application object (the schedule itself is FrameScheduler's),
// the main window and its screen modes, the deferred messages, focus and cursors,
// and the loading and cursor threads.

#include "shell/VeltoAppBase.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/RendererHooks.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/sdl/SdlWindow.h"
#include "platform/instance/SingleInstance.h"
#include "platform/window/VirtualKeys.h"
#include "resources/ConfigStats.h"
#include "shell/CursorChoice.h"
#include "shell/ProgramCursors.h"
#include "base/StringUtils.h"
#include "shell/WindowPlacement.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

// ---- the loop ----

void VeltoAppBase::ApplyScheduleSettings()
{
    // The scheduler keeps its own copies of these values. RunLoopIteration, RunLoopStep and
    // ScheduleFrame push them again on entry, so a field changed elsewhere, such as mRefreshRate
    // in InitDisplay, takes effect at the next of those calls and needs no setter here.
    mScheduler.SetFrameTime(mFrameTime);
    mScheduler.SetRefreshRate(mRefreshRate);
    mScheduler.SetUpdateMultiplier(mUpdateMultiplier);
    mScheduler.SetWaitForVSync(mWaitForVSync);
    mScheduler.SetPhysWindowed(mIsPhysWindowed);
}

void VeltoAppBase::RunMainLoop()
{
    while (!mShutdown) {
        // A break request lasts for one iteration. Both copies are cleared, the application's and
        // the scheduler's, because RunLoopStep copies mBreakLoops into the scheduler and a stale
        // true in either would end the next iteration early.
        mBreakLoops = false;
        mScheduler.SetBreakLoops(false);
        RunLoopIteration();
    }
}

bool VeltoAppBase::RunLoopIteration()
{
    ApplyScheduleSettings();
    return mScheduler.RunLoopIteration(*this);
}

bool VeltoAppBase::RunLoopStep(bool* updated)
{
    ApplyScheduleSettings();
    // A nested loop may have set mBreakLoops since the last step, so the flag is handed on before
    // the scheduler runs.
    mScheduler.SetBreakLoops(mBreakLoops);
    return mScheduler.RunLoopStep(*this, updated);
}

bool VeltoAppBase::ScheduleFrame(bool allowSleep)
{
    ApplyScheduleSettings();
    return mScheduler.ScheduleFrame(*this, allowSleep);
}

bool VeltoAppBase::DrawScreenIfDirty()
{
    return mScheduler.DrawScreenIfDirty(*this);
}

// Handles at most one deferred message per call. The result tells the caller whether more are
// waiting, so true means call again, and false means the queue was empty or has just been emptied.
bool VeltoAppBase::ProcessMessages()
{
    // The exchange reads and clears the flag in one step, so one setting of it leads to one
    // AfterMessageBox call.
    if (mAfterBoxCleanUpDue.exchange(false))
        AfterMessageBox();
    if (mWindow && mWindow->IsOpen()) {
        // Pumping only queues the window's events in mDeferredMessages; they are acted on in
        // ProcessDeferredMessage at the end of this method. The pointer check comes straight after
        // because the pump may have moved the pointer.
        mWindow->PumpMessages(mDeferredMessages, GetTickCountMs());
        NoticePointerChange();
        // Uncovered: the last frame goes up again at once.
        if (mWindow->TakeRepaintRequest() && mInitDone && !mCrashed && mRunning)
            PresentFrame();
    }
    if (mInstance)
        mInstance->PollRequests([this](int argument) { HandleNotifyMessage(argument); });
    return ProcessDeferredMessage();
}

// An installed mIdleWait replaces the whole wait. Otherwise zero or less merely yields the
// processor, an open window waits for an event for up to ms, and without a window the thread
// sleeps the full time.
void VeltoAppBase::Sleep(int ms)
{
    if (mIdleWait) {
        mIdleWait(ms);
        return;
    }
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    if (mWindow && mWindow->IsOpen()) {
        mWindow->WaitForEvent(ms);
        NoticePointerChange();  // the wait sees pointer moves as they are queued
    } else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool VeltoAppBase::TryUpdateOneStep()
{
    // False tells the caller that no update was made; a pending loading completion then stays
    // untaken until updates resume.
    if (IsIdleSuspended())
        return false;
    // The loading thread's end is picked up here, in the update step, so HandleLoadingDone does
    // not run on the loading thread. A failure is printed, but the completion is handled in the
    // same way as a success.
    if (mLoading.TakeCompletion()) {
        const std::string failure = mLoading.Failure();
        if (!failure.empty())
            std::fprintf(stderr, "Tolvane: loading failed: %s\n", failure.c_str());
        HandleLoadingDone();
    }
    UpdateOneStep();
    return true;
}

void VeltoAppBase::UpdateOneStep()
{
    // Widgets stand still while the window is minimized, but the music interface is still updated
    // so that its own work goes on.
    if (!mMinimized)
        mWidgetManager->UpdateWidgets();
    if (mMusicInterface)
        mMusicInterface->Update();
}

void VeltoAppBase::UpdateDrawnFrame(float frameFraction)
{
    if (!mMinimized)
        mWidgetManager->UpdateWidgetsFrame(frameFraction);
}

void VeltoAppBase::SafeDeleteWidget(Widget* widget)
{
    // The widget is filed with the current loop step depth, and ProcessSafeDeleteList passes the
    // depth then in force. The list can thereby tell a nested loop from the one in which the
    // widget was handed over and may still be in use.
    mSafeDeleteList.Add(mScheduler.LoopStepDepth(), widget);
}

void VeltoAppBase::ProcessSafeDeleteList()
{
    mSafeDeleteList.Process(mScheduler.LoopStepDepth());
}

void VeltoAppBase::CheckScreenSaverIdle(uint64_t)
{
    // The window layer lets the system screen saver run once loading is done
    // (SetScreenSaverAllowed); the system does not tell a program when it runs.
}

void VeltoAppBase::HandleLoadingDone()
{
    // The hook is optional, so it is tested before the call.
    if (GetRendererHooks().freeVertexScratchBuffers)
        GetRendererHooks().freeVertexScratchBuffers();
    ApplyScreenSaverAllowance();
}

// Called both when loading ends and from CreateMainWindow, since a newly opened window has to be
// told the setting again and the windowed state may have changed.
void VeltoAppBase::ApplyScreenSaverAllowance()
{
    // Once loading is done the system may start its screen saver or power the monitor
    // down, in a window only: the one switch of the platform governs both.
    if (mWindow && mWindow->IsOpen())
        mWindow->SetScreenSaverAllowed(mLoading.CompletedHandled() && mIsPhysWindowed && mAllowMonitorPowersave);
}

void VeltoAppBase::MarkAllDirty()
{
    mWidgetManager->MarkAllDirty();
}

// The widget manager is asked first, so its drawing happens even when the cursor alone would be
// reason enough for a new frame.
bool VeltoAppBase::DrawScreen()
{
    // The cursor's flag stays until a frame is presented: a frame skipped because
    // its time has not come must not lose the cursor's change.
    return mWidgetManager->DrawScreen() || mCustomCursorDirty;
}

void VeltoAppBase::FramePresented()
{
    mCustomCursorDirty = false;
}

// True means that a present was tried again, not that it succeeded; mPresentFailed holds the
// outcome.
bool VeltoAppBase::RetryFailedPresent()
{
    if (!mPresentFailed)
        return false;
    PresentFrame();
    return true;
}

// Shows the frame and, if that fails, tries to rebuild the display. The failure is remembered in
// mPresentFailed so that RetryFailedPresent can come back here. A success resets mLastRecoveryTick
// to 0, which lets the next failure be tackled without the one second wait.
void VeltoAppBase::PresentFrame()
{
    if (mShutdown || !mD3DInterface)
        return;
    if (mD3DInterface->Redraw()) {
        mPresentFailed = false;
        mLastRecoveryTick = 0;
        return;
    }
    mPresentFailed = true;
    const bool minimized = mMinimized || (mWindow && mWindow->IsMinimized());
    const uint64_t now = GetTickCountMs();
    // Recovery is put off while minimized. An active application tries at each call; an inactive
    // one does so in a window only, and at most about once a second: with the last try at tick
    // 5000, tick 6000 is refused and 6001 goes through.
    if (minimized || !(mActive || (mIsPhysWindowed && now - mLastRecoveryTick > 1000)))
        return;
    mLastRecoveryTick = now;
    // The manager's image belongs to the display about to be torn down, so it is dropped first and
    // set again once InitDisplay succeeds.
    mWidgetManager->mImage = nullptr;
    const WindowRect work = mWindow->GetWorkArea();
    // A window that fills the work area in either direction goes to full screen instead: with a
    // work area of 1024 by 740, a game of 1024 by 600 qualifies by its width. SetScreenMode
    // rebuilds the window and the display itself, hence the return.
    if (mIsWindowed && work.width > 0 && (mWidth >= work.width || mHeight >= work.height)) {
        if (mForceWindowed) {
            ShowWideErrorMessage(L"Please set your desktop color depth to 16 bit.");
            Shutdown();
        } else {
            mForceFullscreen = true;
            SetScreenMode(false, false);
        }
        return;
    }
    // The rebuild keeps the window and renews the renderer alone. If InitDisplay fails, mImage
    // stays null and mPresentFailed stays true, so a later retry starts over.
    mD3DInterface->Cleanup();
    if (InitDisplay() == RESULT_OK) {
        mWidgetManager->mImage = mD3DInterface->GetDrawBuffer();
        mWidgetManager->MarkAllDirty();
    }
}

// ---- the window ----

void VeltoAppBase::DestroyMainWindow()
{
    if (!mWindow || !mWindow->IsOpen())
        return;
    OutputDebugText(FormatNarrowString("DESTROYED HWND: %d\r\n", static_cast<int>(mWindow->Id())));
    // The image cursors are destroyed through the window, so this must come before Destroy.
    // Clearing the map keeps ApplyCursor from using old ids on the next window.
    for (auto& [number, cursor] : mCursorIds)
        mWindow->DestroyImageCursor(cursor);
    mCursorIds.clear();
    mWindow->Destroy();
}

// Run after each opening of the window, because DestroyMainWindow discards the cursors. The
// numbers 1 and 2 are the cursor numbers that ApplyCursor looks up in mCursorIds.
void VeltoAppBase::CreateProgramCursors()
{
    // The hand and the dragging hand are the program's own art; a window that has no
    // image cursors shows the system hand for both.
    const std::pair<int, const ProgramCursorArt*> cursors[] = {{1, &HandCursorArt()}, {2, &DraggingCursorArt()}};
    for (const auto& [number, art] : cursors) {
        const std::vector<uint32_t> pixels = ProgramCursorPixels(*art);
        const CursorId id = mWindow->CreateImageCursor(pixels.data(), kProgramCursorSize, kProgramCursorSize,
                                                       art->hotX, art->hotY, false);
        // An id of 0 means that no cursor was made. It is left out of the map, so ApplyCursor
        // finds no entry and takes the system hand.
        if (id != 0)
            mCursorIds[number] = id;
    }
}

void VeltoAppBase::SetMouseRects(const Rect& appRect, const Rect& presentRect)
{
    mWidgetManager->SetMouseRects(appRect, presentRect);
}

// Builds the window and everything that hangs on it, and is used again for each change of screen
// mode. If the display cannot start, it may call SetScreenMode, which enters this method a second
// time with the other mode; the outer call then returns at once, as the inner one has done the
// setup.
void VeltoAppBase::CreateMainWindow()
{
    // Teardown runs from the dependent to its base: first the renderer, then the image pointer and
    // the present window that wraps the native handle, and last the window itself. Another order
    // would leave one of them holding a destroyed window.
    if (mD3DInterface)
        mD3DInterface->Cleanup();
    mWidgetManager->mImage = nullptr;
    mPresentWindow.reset();
    DestroyMainWindow();

    WindowOptions options;
    options.title = mTitle;
    options.clientWidth = mWidth;
    options.clientHeight = mHeight;
    options.fullscreen = !mIsWindowed;
    if (!mWindow->Open(options)) {
        ShowErrorMessage("Failed to create the main window.");
        DoExit(1);
    }
    // From here on the physical mode matches the requested one. InitDisplay and the failure
    // handling below read mIsPhysWindowed, so it must be set before them.
    mIsPhysWindowed = mIsWindowed;
    CreateProgramCursors();
    if (mIsWindowed) {
        const WindowRect borders = mWindow->GetFrameBorders();
        // The four border fields are added as thicknesses of the left, top, right and bottom
        // edges. A client area of 800 by 600 with borders 8, 31, 8 and 8 gives an outer size of
        // 816 by 639, which is what has to fit the work area.
        const int outerWidth = mWidth + borders.x + borders.width;
        const int outerHeight = mHeight + borders.y + borders.height;
        const WindowPosition at = PlaceMainWindow(mWindow->GetWorkArea(), outerWidth, outerHeight, mPreferredPosition);
        mWindow->SetPosition(at.x, at.y);
    }

    // Without a native handle the frames go to a window in memory. Its size is the client area,
    // with mWidth or mHeight standing in for a side that is reported as zero.
    if (void* handle = mWindow->NativeHandle()) {
        mPresentWindow = std::make_unique<gpu::SdlWindow>(static_cast<SDL_Window*>(handle));
    } else {
        const WindowRect client = mWindow->GetClientRect();
        mPresentWindow = std::make_unique<gpu::MemoryWindow>(client.width > 0 ? client.width : mWidth,
                                                             client.height > 0 ? client.height : mHeight);
    }

    // The renderer object is created once and outlives later window changes. The hooks are
    // installed before it so that it finds them from its first use.
    if (!mD3DInterface) {
        InstallImageRendererHooks();
        InstallCursorHooks();
        mD3DInterface = new D3DInterface(this);
    }

    const int result = InitDisplay();
    if (result != RESULT_OK) {
        const D3DInitResult code = static_cast<D3DInitResult>(result);
        // A windowed display that rejects the desktop's color depth is tried in full screen,
        // unless the window is forced. Setting mForceFullscreen makes SetScreenMode ignore later
        // requests for a window.
        if (mIsPhysWindowed && code == RESULT_INVALID_COLORDEPTH) {
            if (mForceWindowed) {
                ShowErrorMessage("Please set your desktop color depth to 16 bit.");
                DoExit(1);
            }
            mForceFullscreen = true;
            SetScreenMode(false, false);
            return;
        }
        if (!mIsPhysWindowed && (code == RESULT_EXCLUSIVE_FAIL || code == RESULT_DISPCHANGE_FAIL)) {
            // Setting mForceWindowed also turns off the switch by Alt and Return in
            // ProcessDeferredRecord.
            mForceWindowed = true;
            SetScreenMode(true, false);
            return;
        }
        ShowWideErrorMessage(L"Failed to initialize Direct3D: " + WidenString(GetD3DResultName(code)));
        DoExit(1);
    }

    const bool wasActive = mActive;
    mActive = mWindow->IsActive();
    mMinimizedNow = false;
    // The new window starts out not minimized, so a mute made on minimizing is taken back here.
    // The focus change is a separate step with its own mute, which UpdateFocusState undoes.
    if (mMinimized) {
        mMinimized = false;
        if (mAutoMuteOnFocusLoss)
            Unmute(true);
        UpdateFocusState();
    }
    if (mActive != wasActive)
        UpdateFocusState();
    // The draw buffer is new after the display start, so the manager gets the new pointer and must
    // draw everything again.
    mWidgetManager->mImage = mD3DInterface->GetDrawBuffer();
    mWidgetManager->MarkAllDirty();
    ApplyScreenSaverAllowance();

    // Zero means that no speed has been chosen yet. The choice needs the present rectangle, so it
    // waits until the display is up, and later window changes keep it.
    if (mMouseSpeed == 0) {
        mMouseSpeed = ChooseProgramMouseSpeed(mSystemMouseSpeed, mD3DInterface->mPresentRect.mWidth, mWidth);
        ApplyMouseSpeed(false);
    }
    mWindow->StartTimer(GetTickCountMs(), mFrameTime);
}

int VeltoAppBase::InitDisplay()
{
    // Runs before the attempt, whether or not it succeeds, whereas HandleDisplayInitDone follows
    // success alone.
    HandleBeforeDisplayInit(0);
    const D3DInitResult result = mD3DInterface->Init(mPresentWindow.get(), mIsPhysWindowed, mStretchFullscreen);
    mRefreshRate = static_cast<int>(mD3DInterface->mRefreshRate);
    if (mWindow) {
        // The window's rate wins over the renderer's when it is known: with 60 from the renderer
        // and 144 from the window, mRefreshRate becomes 144, and with 0 from the window it stays
        // 60.
        const int hz = mWindow->GetRefreshRate();
        if (hz > 0)
            mRefreshRate = hz;
    }
    if (result == RESULT_OK) {
        HandleDisplayInitDone();
        // The renderer's release took its hardware cursors: the window shows the cursor again
        // as the renderer now has it.
        ApplyCursor();
    }
    return result;
}

void VeltoAppBase::SetScreenMode(bool windowed, bool force)
{
    // mForceFullscreen overrides the request, so asking for a window while already in full screen
    // changes nothing. The force argument rebuilds the window even if the mode is the same.
    const bool w = mForceFullscreen ? false : windowed;
    if (w == mIsWindowed && !force)
        return;
    mIsWindowed = w;
    CreateMainWindow();
    // While a URL is being opened the window is shown with false and not raised, so that it does
    // not cover the browser.
    mWindow->Show(!mOpeningUrl);
    if (!mOpeningUrl)
        mWindow->BringToFront();
    // The window was rebuilt, so the sound manager needs the new handle. Timing is reset last,
    // which keeps the time spent on the switch out of the frame schedule.
    if (mSoundManager)
        mSoundManager->SetCooperativeWindow(mWindow->NativeHandle(), mIsWindowed);
    ResetTiming();
}

void VeltoAppBase::SetStretchFullscreen(bool stretch)
{
    // In a window the choice is merely stored, and InitDisplay passes it on at the next display
    // start. In full screen the display rectangle is changed at once.
    if (stretch == mStretchFullscreen)
        return;
    mStretchFullscreen = stretch;
    if (!mIsWindowed && mD3DInterface)
        mD3DInterface->UpdateDisplayRect(stretch);
}

// ---- deferred messages ----

bool VeltoAppBase::ProcessDeferredMessage()
{
    // Take removes the message before it is handled, so a handler that runs a nested loop does not
    // meet the same message again.
    std::optional<DeferredMessage> message = mDeferredMessages.Take();
    if (!message)
        return false;
    bool endScreenSaver = false;
    if (mScreenSaverFilter) {
        // The system tells nothing of the monitor's power here.
        switch (mScreenSaverFilter->Filter(*message, GetTickCountMs(), std::nullopt)) {
        case ScreenSaverFilter::Verdict::Swallow: return !mDeferredMessages.Empty();
        case ScreenSaverFilter::Verdict::End: endScreenSaver = true; break;
        case ScreenSaverFilter::Verdict::Pass: break;
        }
    }
    ProcessDeferredRecord(*message);
    // The message that ends the screen saver is still processed, and then a Close message is
    // queued. The program thus leaves by the same path as when its window is closed.
    if (endScreenSaver) {
        DeferredMessage close;
        close.kind = MessageKind::Close;
        mDeferredMessages.Post(close);
    }
    return !mDeferredMessages.Empty();
}

void VeltoAppBase::ProcessDeferredRecord(const DeferredMessage& message)
{
    using Action = DeferredInput::Action;
    // Ctrl and Alt are followed on the raw message, before translation, so they stay right even if
    // the translator yields no action for the key.
    if (message.IsKey()) {
        const bool down = message.kind == MessageKind::KeyDown || message.kind == MessageKind::SysKeyDown;
        if (message.key == VirtualKey::Control)
            mCtrlDown = down;
        if (message.key == VirtualKey::Menu)
            mAltDown = down;
    }
    const DeferredInput input = mTranslator.Translate(message);
    // User input is stamped with the time of the last timer tick, not with the present moment.
    const uint64_t tick = mTimerTicks.LastTimerTick();
    switch (input.action) {
    case Action::None:
        break;
    case Action::KeyDown:
        mLastUserInputTick = tick;
        // Return as a system key, that is with Alt, switches between window and full screen and
        // goes no further. A forced mode blocks the switch, but the key is still swallowed.
        if (input.system && input.key == VirtualKey::Return) {
            if (!mForceFullscreen && !mForceWindowed) {
                SetScreenMode(!mIsWindowed, false);
                // The window is rebuilt while the keys are held down, so their release may not
                // arrive. Clearing the states keeps Alt from seeming stuck.
                ClearKeyStates();
            }
            break;
        }
        // Ctrl, Alt and D toggle the debug keys. The toggle comes before the test below, so the D
        // that turns them on is itself offered to HandleDebugKey.
        if (input.key == 'D' && mWidgetManager->mKeyDown[VirtualKey::Control] && mWidgetManager->mKeyDown[VirtualKey::Menu])
            mDebugKeysEnabled = !mDebugKeysEnabled;
        if (input.system && input.key == 'C')
            EnableCustomCursors(!mCustomCursorsEnabled);
        // A debug key that was handled does not reach the widgets; one that HandleDebugKey
        // declines is passed on as ordinary input.
        if (!(mDebugKeysEnabled && HandleDebugKey(input.key)))
            HandleKeyDown(input.key);
        break;
    case Action::KeyUp:
        mLastUserInputTick = tick;
        mWidgetManager->KeyUp(input.key);
        break;
    case Action::Char:
        mLastUserInputTick = tick;
        mWidgetManager->KeyChar(input.character);
        break;
    case Action::MouseMove:
    case Action::MouseDown:
    case Action::MouseUp: {
        if (mCrashed)
            break;
        int x = input.x;
        int y = input.y;
        // RemapMouse changes x and y in place, so the calls below must use these and not the
        // fields of input.
        mWidgetManager->RemapMouse(x, y);
        mLastUserInputTick = tick;
        // The move is sent for button events too, and first, so the widgets know the pointer's
        // place before the press or release arrives.
        mWidgetManager->MouseMove(x, y);
        // A software cursor is part of the drawn frame, so moving it calls for a new one.
        if (mD3DInterface && mD3DInterface->mSoftwareCursor)
            mWidgetManager->MarkDirty();
        if (!mMouseIn) {
            mMouseIn = true;
            ApplyCursor();
        }
        if (input.action == Action::MouseDown)
            mWidgetManager->MouseDown(x, y, input.clickCount);
        else if (input.action == Action::MouseUp)
            mWidgetManager->MouseUp(x, y, input.clickCount);
        break;
    }
    case Action::MouseWheel:
        mWidgetManager->MouseWheel(input.wheelDelta);
        break;
    case Action::Timer: {
        if (!mRunning || mCrashed)
            break;
        const uint64_t now = GetTickCountMs();
        // This sets the tick with which the next input messages are stamped.
        mTimerTicks.Tick(now);
        if (mOpeningUrl) {
            switch (mTimerTicks.CheckUrlOpen(now, mUrlOpenTime, mActive)) {
            case WindowTimerTicks::UrlOutcome::Succeeded: HandleUrlOpenSucceeded(mPendingUrl); break;
            case WindowTimerTicks::UrlOutcome::Failed: HandleUrlOpenFailed(mPendingUrl); break;
            case WindowTimerTicks::UrlOutcome::Waiting: break;
            }
        }
        // The pointer's leaving is found by asking at each timer tick. MouseExit is sent on the
        // way out, while the way in needs just the new cursor.
        const bool inside = mWindow && mWindow->IsPointerInside();
        if (inside != mMouseIn) {
            if (!inside)
                mWidgetManager->MouseExit();
            mMouseIn = inside;
            ApplyCursor();
        }
        break;
    }
    case Action::Move:
        // The position is remembered for a plain window alone. One from a minimized or full screen
        // window would make CreateMainWindow place the next window wrongly.
        if (mIsWindowed && mIsPhysWindowed && mWindow && !mWindow->IsMinimized() && !mWindow->IsFullscreen())
            mPreferredPosition = mWindow->GetPosition();
        break;
    case Action::Size: {
        if (mShutdown)
            break;
        const bool minimized = input.size == SizeKind::Minimized;
        mMinimizedNow = minimized;
        if (minimized != mMinimized) {
            mMinimized = minimized;
            // This mute is separate from the one for lost focus. Minimizing an active application
            // mutes twice, here and in UpdateFocusState, so the count goes from 0 to 2, and
            // restoring it takes both back.
            if (mAutoMuteOnFocusLoss) {
                if (minimized)
                    Mute(true);
                else
                    Unmute(true);
            }
            if (!minimized)
                mWidgetManager->MarkAllDirty();
        }
        UpdateFocusState();
        // Maximizing is treated as a request for full screen.
        if (input.size == SizeKind::Maximized)
            SetScreenMode(false, false);
        break;
    }
    case Action::DisplayChange:
        mWidgetManager->MarkAllDirty();
        break;
    case Action::Activate:
        mActive = input.active;
        if (mCrashed || mShutdown)
            break;
        UpdateFocusState();
        if (mActive && !mIsWindowed)
            mWidgetManager->MarkAllDirty();
        // Losing activation while a URL is being opened is taken as the browser coming to the
        // front, so the opening counts as a success without waiting for the timer.
        if (mOpeningUrl && !mActive)
            HandleUrlOpenSucceeded(mPendingUrl);
        break;
    case Action::Close:
        // The handler runs before Shutdown, while the application is still in its normal state.
        HandleCloseRequest();
        Shutdown();
        break;
    }
}

void VeltoAppBase::HandleKeyDown(int key)
{
    mWidgetManager->KeyDown(key);
}

bool VeltoAppBase::HandleSysChar(int ch)
{
    return ch == '\r' || ch == ' ';
}

void VeltoAppBase::ClearKeyStates()
{
    if (mWidgetManager)
        for (bool& down : mWidgetManager->mKeyDown)
            down = false;
    mCtrlDown = false;
    mAltDown = false;
}

// The focus is the combination of active and not minimized. Callers may call this after any change
// of either, since nothing happens unless the combined value differs from mHasFocus. That also
// keeps the mutes and unmutes paired.
void VeltoAppBase::UpdateFocusState()
{
    const bool hasFocus = mActive && !mMinimized;
    if (hasFocus == mHasFocus)
        return;
    mHasFocus = hasFocus;
    if (hasFocus) {
        if (mAutoMuteOnFocusLoss)
            Unmute(true);
        mWidgetManager->GotAppFocus();
        HandleGotFocus();
    } else {
        if (mAutoMuteOnFocusLoss)
            Mute(true);
        mWidgetManager->LostAppFocus();
        HandleLostFocus();
        mWidgetManager->ReleaseMouseCapture();
    }
}

// ---- cursors ----

namespace {

// There is no separate system shape for dragging, so it shares the hand. Kinds not listed become
// the arrow; ApplyCursor deals with None before it calls this.
SystemCursor ToSystemCursor(CursorKind kind)
{
    switch (kind) {
    case CursorKind::Hand:
    case CursorKind::Dragging: return SystemCursor::Hand;
    case CursorKind::IBeam: return SystemCursor::IBeam;
    case CursorKind::No: return SystemCursor::No;
    case CursorKind::SizeAll: return SystemCursor::SizeAll;
    case CursorKind::SizeNESW: return SystemCursor::SizeNESW;
    case CursorKind::SizeNS: return SystemCursor::SizeNS;
    case CursorKind::SizeNWSE: return SystemCursor::SizeNWSE;
    case CursorKind::SizeWE: return SystemCursor::SizeWE;
    default: return SystemCursor::Arrow;
    }
}

}  // namespace

// The renderer makes a hardware cursor of an image whose name config.xml gives a hot spot
// (so the click lands on the spot the player aims with), through this application's window.
void VeltoAppBase::InstallCursorHooks()
{
    // The hooks are shared, and three of them capture this object. RemoveCursorHooks has to run
    // before the object goes away, or the renderer would call into a dead one.
    RendererHooks& hooks = GetRendererHooks();
    hooks.findCursorHotSpot = [](const std::wstring& name, int* hotX, int* hotY) {
        CursorHotSpot spot;
        if (!gCursorHotSpotMap().Find(name, spot))
            return false;
        *hotX = spot.mX;
        *hotY = spot.mY;
        return true;
    };
    hooks.createCursor = [this](const uint32_t* pixels, int width, int height, int hotX, int hotY,
                                bool premultiplied) {
        // Without a window the result is 0, which stands for no cursor, as in
        // CreateProgramCursors.
        return mWindow ? mWindow->CreateImageCursor(pixels, width, height, hotX, hotY, premultiplied) : 0;
    };
    hooks.setCursor = [this](int cursor) {
        if (mWindow)
            mWindow->SetImageCursor(cursor);
    };
    hooks.destroyCursor = [this](int cursor) {
        if (mWindow)
            mWindow->DestroyImageCursor(cursor);
    };
}

void VeltoAppBase::RemoveCursorHooks()
{
    RendererHooks& hooks = GetRendererHooks();
    hooks.findCursorHotSpot = nullptr;
    hooks.createCursor = nullptr;
    hooks.setCursor = nullptr;
    hooks.destroyCursor = nullptr;
}

// Brings the shown cursor in line with the current state, so it is called after each change of the
// number, image, pointer position or display. It does nothing until both renderer and window
// exist.
void VeltoAppBase::ApplyCursor()
{
    if (!mD3DInterface || !mWindow)
        return;
    // A number outside the table falls back to 0, so -1 or kAppCursorCount itself shows cursor 0
    // and does not read past mCursorImages.
    const int number = mCursorNum >= 0 && mCursorNum < kAppCursorCount ? mCursorNum : 0;
    Image* image = mCursorImages[number];
    const CursorChoice choice = ChooseCursor(mCrashed, mMouseIn, number, image != nullptr, mCustomCursorsEnabled);
    Image* before = mD3DInterface->mCursorImage;
    if (choice.showImage) {
        mD3DInterface->SetCursorImage(image, nullptr);
        // The renderer draws a software cursor into the frame, so the window's own must be hidden
        // or two would be seen.
        if (mD3DInterface->mSoftwareCursor)
            mWindow->HideCursor();
    } else {
        // The renderer gives up its image first, and then the window is told what to show, so the
        // window's choice is the last one made.
        mD3DInterface->SetCursorImage(nullptr, nullptr);
        const auto own = mCursorIds.find(number);
        if (choice.system == CursorKind::None)
            mWindow->HideCursor();
        else if ((choice.system == CursorKind::Hand || choice.system == CursorKind::Dragging) && own != mCursorIds.end())
            mWindow->SetImageCursor(own->second);
        else
            mWindow->SetSystemCursor(ToSystemCursor(choice.system));
    }
    // A new frame is needed only if the renderer's image really changed; switching between window
    // cursors does not touch the frame.
    if (mD3DInterface->mCursorImage != before)
        mCustomCursorDirty = true;
}

void VeltoAppBase::SetCursor(int number)
{
    mCursorNum = ScreenSaverCursorNumber(number, mIsScreenSaver, mPreviewParent != 0);
    ApplyCursor();
}

void VeltoAppBase::EnableCustomCursors(bool on)
{
    mCustomCursorsEnabled = on;
    ApplyCursor();
}

void VeltoAppBase::SetCursorImage(int number, Image* image)
{
    if (number < 0 || number >= kAppCursorCount)
        return;
    // The table keeps the bare pointer, and nothing here deletes the image. It must live until its
    // entry is replaced.
    mCursorImages[number] = image;
    ApplyCursor();
}

// ---- loading and cursor threads ----

void VeltoAppBase::StartLoadingThread()
{
    // LoadResources runs on the loading thread; TryUpdateOneStep later picks up the completion.
    // The time printed is counted from mTimeLoaded.
    mLoading.StartLoadingThread([this] {
        LoadResources();
        OutputDebugText(FormatNarrowString("Resource Loading Time: %d\r\n",
                                           static_cast<int>(GetTickCountMs() - mTimeLoaded)));
    });
}

void VeltoAppBase::WaitForLoadingThread()
{
    mLoading.WaitForLoadingThread();
}

// The cursor thread reads the pointer every 10 ms; the window learns the pointer from the
// events that the main thread pumps (also while it waits), so the main thread also wakes
// it at once after a change.
void VeltoAppBase::StartCursorThread()
{
    // The thread keeps this raw pointer. Mode changes close and reopen the same Window object, so
    // it stays valid through them, but the object must not be replaced while the thread runs.
    Window* window = mWindow.get();
    // Forgetting the last position makes the next NoticePointerChange wake the thread if the
    // pointer is inside the window.
    mSeenPointer.reset();
    mCursorThread.StartCursorThread(
        [window]() -> std::optional<WindowPosition> {
            if (!window->IsPointerInside())
                return std::nullopt;
            return window->GetPointerPosition();
        },
        [this](int x, int y) {
            if (mD3DInterface)
                mD3DInterface->SetCursorPos(x, y);
        });
}

// An empty position stands for a pointer outside the window, so entering and leaving count as
// changes too: from (10, 20) to outside wakes the thread, while two checks outside in a row do
// not.
void VeltoAppBase::NoticePointerChange()
{
    if (!mWindow)
        return;
    std::optional<WindowPosition> now;
    if (mWindow->IsPointerInside())
        now = mWindow->GetPointerPosition();
    if (now == mSeenPointer)
        return;
    mSeenPointer = now;
    mCursorThread.Wake();
}
