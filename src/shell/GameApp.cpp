#include "shell/GameApp.h"

#include <algorithm>

#include "audio/MusicInterface.h"
#include "audio/SoundPlayer.h"
#include "graphics/D3DInterface.h"
#include "resources/Constants.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "widgets/WidgetManager.h"

GameApp* gGameApp = nullptr;

GameApp::GameApp(const std::string& prodName, const std::string& productVersion, int width, int height)
{
    gGameApp = this;
    mProdName = prodName;
    mProductVersion = productVersion;
    mTitle = WidenString(prodName);
    mCompanyName = "Morvik";
    mRegKey = mCompanyName + "\\" + mProdName;
    mWidth = width;
    mHeight = height;
    mIsWindowed = false;
    mCustomCursorsEnabled = true;
}

GameApp::~GameApp()
{
    Log(L"Stopped Game");
    Log(L"", false);
    DisableLog();
    // Nothing may still play through the players once they go.
    Shutdown();
    WaitForLoadingThread();
    delete mSoundPlayer;
    mSoundPlayer = nullptr;
    delete mVoicePlayer;
    mVoicePlayer = nullptr;
    if (gGameApp == this)
        gGameApp = nullptr;
}

void GameApp::Init()
{
    VeltoAppBase::Init();
    if (mShutdown)
        return;
    mSoundPlayer = new SoundPlayer(mSoundManager);
    if (!mVoicePlayer)
        mVoicePlayer = CreateMusicInterface(this);
    SetVoiceVolume(mVoiceVolume);
    if (mMusicInterface)
        mMusicInterface->SetVolume(1.0);
    // The constants step.
    SetLoadingTaskTotal(GetExtraLoadingSteps() + 1);
    mLoadingDone = false;
}

void GameApp::UpdateOneStep()
{
    if (mSoundPlayer)
        mSoundPlayer->Update();
    VeltoAppBase::UpdateOneStep();
}

void GameApp::HandleLoadingDone()
{
    VeltoAppBase::HandleLoadingDone();
    if (mShutdownRequested)
        return;
    mWidgetManager->MarkAllDirty();
    mLoadingDone = true;
}

void GameApp::LoadResources()
{
    SetMusicVolume(GetMusicVolume());
    SetSfxVolume(GetSfxVolume());
    {
        Constants constants;
    }
    AdvanceLoadingProgress();
    if (gIntConstantMap().Get(L"logging") > 0)
        mLoggingEnabled = true;
    InitLog(mLoggingEnabled, mProdName);
    Log(FormatString(L"Started %s, version %s", WidenString(mProdName).c_str(), WidenString(mProductVersion).c_str()));
}

void GameApp::SaveSettings()
{
    VeltoAppBase::SaveSettings();
    RegistryWriteInteger("VoiceVolume", static_cast<int>(mVoiceVolume * 100));
}

void GameApp::LoadSettings()
{
    VeltoAppBase::LoadSettings();
    int value = 0;
    if (RegistryReadInteger("VoiceVolume", value))
        mVoiceVolume = std::clamp(value, 0, 100) / 100.0;
}

void GameApp::PlaySample(int id, int minGap)
{
    if (mSoundPlayer)
        mSoundPlayer->PlaySound(id, minGap);
}

void GameApp::PlayVoice(int id)
{
    if (mVoicePlayer)
        mVoicePlayer->PlayMusic(id, 0, true);
}

void GameApp::SetVoiceVolume(double volume)
{
    mVoiceVolume = volume;
    if (mVoicePlayer)
        mVoicePlayer->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void GameApp::Mute(bool automatic)
{
    VeltoAppBase::Mute(automatic);
    SetVoiceVolume(mVoiceVolume);
    if (mVoicePlayer)
        mVoicePlayer->PauseAllMusic();
}

void GameApp::Unmute(bool automatic)
{
    VeltoAppBase::Unmute(automatic);
    SetVoiceVolume(mVoiceVolume);
    if (mVoicePlayer)
        mVoicePlayer->ResumeAllMusic();
}

void GameApp::HandleGotFocus()
{
    VeltoAppBase::HandleGotFocus();
    UpdatePauseForFocus(false);
}

void GameApp::HandleLostFocus()
{
    VeltoAppBase::HandleLostFocus();
    UpdatePauseForFocus(true);
}

void GameApp::UpdatePauseForFocus(bool lost)
{
    if ((mIsScreenSaver && mPreviewParent != 0) || !mPauseOnFocusLoss)
        return;
    if (lost) {
        ++mPauseCount;
        SetCursor(0);
    } else if (mPauseCount > 0) {
        --mPauseCount;
    }
}

void GameApp::PauseAllMusic()
{
    if (mMusicInterface)
        mMusicInterface->PauseAllMusic();
}

void GameApp::ResumeAllMusic()
{
    if (mMusicInterface)
        mMusicInterface->ResumeAllMusic();
}

std::wstring GameApp::GetSysValue(const std::wstring& name)
{
    if (name == L"support-shader")
        return gShadersUsable ? L"1" : L"0";
    if (name == L"mouse-x")
        return FormatString(L"%d", mWidgetManager->mLastMouseX);
    if (name == L"mouse-y")
        return FormatString(L"%d", mWidgetManager->mLastMouseY);
    if (name == L"debug" || name == L"mac")
        return L"0";
    return std::wstring();
}

void GameApp::AdvanceLoadingProgress()
{
    AdvanceLoadingSteps(1);
}

std::string GameApp::GetSaveDataFolder()
{
    const std::string folder = GetAppDataFolder();
    CreateDirectories(folder);
    GrantAllUsersAccess(folder);
    return folder;
}
