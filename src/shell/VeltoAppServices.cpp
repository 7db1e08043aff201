// Services of the application object: the dialog registry, opening URLs, the
// product version, volumes and mute counts, the mouse speed, sample playback.

#include "shell/VeltoAppBase.h"

#include <algorithm>

#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"
#include "platform/Clock.h"
#include "platform/window/UrlOpener.h"
#include "shell/Dialog.h"
#include "base/StringUtils.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

// Gives null for a null widget or one that is not a Dialog, so callers can test the result alone.
Dialog* AsDialog(Widget* widget)
{
    return dynamic_cast<Dialog*>(widget);
}

bool IsModalDialog(Widget* widget)
{
    Dialog* dialog = AsDialog(widget);
    return dialog && dialog->IsModal();
}

}  // namespace

// ---- dialogs ----

Widget* VeltoAppBase::GetDialog(int id)
{
    auto found = mDialogMap.find(id);
    return found == mDialogMap.end() ? nullptr : found->second;
}

void VeltoAppBase::AddDialog(Widget* widget)
{
    AddDialogWithId(widget->mId, widget);
}

// Files the widget under the id, ending any other dialog that holds it. The widget is entered in
// the map and list before it is added and made modal, so code called from those steps can already
// find it through GetDialog.
void VeltoAppBase::AddDialogWithId(int id, Widget* widget)
{
    // Filing the widget again under its own id must not delete it.
    if (GetDialog(id) != widget)
        KillDialogById(id);
    else
        DetachDialog(id, false, false);

    mDialogMap[id] = widget;
    mDialogList.push_back(widget);
    // A widget that is already a child of the manager is not added a second time, as happens when
    // a dialog is filed again.
    if (widget->mParent != mWidgetManager)
        mWidgetManager->AddWidget(widget);
    // HandleModalOpened here is matched by HandleModalClosed in DetachDialog. Filing a modal
    // dialog again runs both, so the two stay in balance.
    if (IsModalDialog(widget) && widget->mParent) {
        mWidgetManager->AddBaseModal(widget);
        HandleModalOpened();
    }
    if (Dialog* dialog = AsDialog(widget))
        dialog->ShownAsDialog();
}

void VeltoAppBase::KillDialog(Widget* widget)
{
    KillDialogById(widget->mId);
}

void VeltoAppBase::KillDialogById(int id)
{
    DetachDialog(id, true, true);
}

// Takes the dialog out of the registry and, if asked, out of its parent. An unknown id gives false
// and changes nothing, so KillDialogById may be called for a dialog that is already gone.
bool VeltoAppBase::DetachDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto found = mDialogMap.find(id);
    if (found == mDialogMap.end())
        return false;
    Widget* widget = found->second;
    // The registry entries go before the handlers below run, so a handler that asks for this id
    // gets null and not a dialog on its way out.
    auto listed = std::find(mDialogList.begin(), mDialogList.end(), widget);
    if (listed != mDialogList.end())
        mDialogList.erase(listed);
    mDialogMap.erase(found);
    // The flag must be set before RemoveWidget, which is the call that acts on the removal.
    if (deleteWidget)
        widget->mDeleteOnRemove = true;
    // The widget is still alive here; after RemoveWidget it may be deleted and must not be
    // touched.
    const bool modal = IsModalDialog(widget);
    if (modal) {
        HandleModalClosed();
        mWidgetManager->RemoveBaseModal(widget);
    }
    if ((removeWidget || deleteWidget) && widget->mParent)
        widget->mParent->RemoveWidget(widget);
    return true;
}

// ---- URLs and version ----

void VeltoAppBase::HandleUrlOpenFailed(const std::string&)
{
    mOpeningUrl = false;
}

void VeltoAppBase::HandleUrlOpenSucceeded(const std::string&)
{
    mOpeningUrl = false;
    if (mShutdownAfterUrl)
        Shutdown();
}

// True means that the opening has started. Its outcome comes later, from the timer or from the
// loss of activation, which calls one of the two handlers above. The state is set before the
// browser is called because those handlers depend on it.
bool VeltoAppBase::OpenUrl(const std::string& url, bool shutdownAfter)
{
    // A repeated request for the address still being opened does not start the browser twice.
    if (mOpeningUrl && url == mPendingUrl)
        return true;
    mShutdownAfterUrl = shutdownAfter;
    mOpeningUrl = true;
    mPendingUrl = url;
    mUrlOpenTime = GetTickCountMs();
    // Only web addresses and files of the program's own data or of the user's data
    // folder (the image dump's page): never a command. A plain path is a file address.
    const std::string target = !url.empty() && url[0] == '/' ? "file://" + url : url;
    const std::string folder =
        IsOpenableUrl(target, mProgramDir) || GetAppDataFolder().empty() ? mProgramDir : GetAppDataFolder();
    if (OpenUrlInBrowser(target, folder))
        return true;
    HandleUrlOpenFailed(url);
    return false;
}

std::string VeltoAppBase::GetProductVersion(const std::string&)
{
    // Program files carry no version resource here; the game sets its own version text.
    return std::string();
}

// ---- volumes and mute ----

void VeltoAppBase::PlaySample(int id, int pan)
{
    if (!mSoundManager)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(id)) {
        // The pan is set before Play so that the sound starts at the right place.
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void VeltoAppBase::PlaySampleDirect(int id)
{
    if (!mSoundManager)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(id))
        instance->Play(false, true);
}

double VeltoAppBase::GetMasterVolume()
{
    return mSoundManager ? mSoundManager->GetMasterVolume() : mSfxVolume;
}

void VeltoAppBase::SetMasterVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetMasterVolume(volume);
}

// The wanted volume is stored even while muted, when the interface gets 0. With 0.6 and a mute
// count of 1, mMusicVolume stays 0.6, and Unmute sends it again.
void VeltoAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void VeltoAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

// Mutes are counted, so two mutes need two unmutes before sound returns. Setting both volumes to
// their stored values makes the setters apply the new count.
void VeltoAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
    if (mMusicInterface)
        mMusicInterface->PauseAllMusic();
}

void VeltoAppBase::Unmute(bool automatic)
{
    // An unmute without a matching mute leaves the count at 0 rather than making it negative,
    // which would swallow the next mute.
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic && mAutoMuteCount > 0)
            --mAutoMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
    if (mMusicInterface)
        mMusicInterface->ResumeAllMusic();
}

// ---- mouse speed and focus ----

void VeltoAppBase::SetMouseSpeed(int speed)
{
    mMouseSpeed = speed;
    ApplyMouseSpeed(false);
}

// The program's own speed applies in full screen alone. In a window, or when restore is true, the
// pointer gets the system's speed back.
void VeltoAppBase::ApplyMouseSpeed(bool restore)
{
    mSystemPointer.Set(!restore && !mIsWindowed ? mMouseSpeed : mSystemMouseSpeed);
}

void VeltoAppBase::HandleGotFocus()
{
    ApplyMouseSpeed(false);
}

// The pointer speed belongs to the whole desktop, so other programs get the system's value until
// HandleGotFocus sets ours again.
void VeltoAppBase::HandleLostFocus()
{
    ApplyMouseSpeed(true);
}
