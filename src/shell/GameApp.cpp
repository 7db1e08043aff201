/*
 * Takes the application from construction through loading to shutdown and routes sound, focus and
 * menu events in between. The constructor installs the shader and font image callbacks, which
 * reach the object through gGameApp. Init creates the players, adds up the loading steps and shows
 * the first screen; LoadResources then does the real loading on the loading thread, and
 * HandleLoadingDone tells the title screen. Title screen and loading may finish in either order,
 * so mStartScreen and mLoadingDone are checked on both sides. Open menus are tracked in plain
 * pointer lists that pass the focus on when the foreground menu goes.
 */
#include "shell/GameApp.h"

#include <algorithm>

#include "audio/MusicInterface.h"
#include "audio/SoundPlayer.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "graphics/D3DInterface.h"
#include "graphics/FontData.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgram.h"
#include "animation/LogoScreen.h"
#include "animation/Menu.h"
#include "animation/MenuDialogs.h"
#include "animation/TitleScreen.h"
#include "resources/Constants.h"
#include "shell/Assets.h"
#include "shell/CommandLine.h"
#include "widgets/WidgetManager.h"

GameApp* gGameApp = nullptr;
void (*gInitNoiseTablesHook)() = nullptr;
void (*gBoardSetPausedHook)(Board*, bool) = nullptr;

namespace {

// The two shader-blended draw modes take their programs from the application.
bool FindBlendShader(int mode, ShaderProgram** program)
{
    // The lookup is a plain function without an object, so it depends on the global, which is null
    // before construction and after destruction.
    if (!gGameApp)
        return false;
    auto it = gGameApp->mBlendShaders.find(mode);
    if (it == gGameApp->mBlendShaders.end())
        return false;
    *program = it->second;
    // True means that the mode has an entry; the program itself can still be null when shaders are
    // not usable.
    return true;
}

// Image font layers come from the image registry, loaded there on first use.
FontData::LayerImage FindOrLoadLayerImage(const std::string& name, const std::string& path, bool minSubdivide)
{
    const std::wstring wideName = WidenString(name);
    // Found, not looked up: a sheet loaded here is no name that the data lacks.
    Image* image = nullptr;
    gImageMap().Find(wideName, image);
    if (!image && gAppBase) {
        image = gAppBase->LoadImageFile(path, true, 1, 1, minSubdivide ? IMAGE_FLAG_MIN_SUBDIVIDE : 0);
        if (image)
            image->mName = wideName;
        // Filed under its name even after a failed load. The test above looks at the pointer, so a
        // later request for that name tries the file again.
        gImageMap().Set(wideName, image);
    }
    FontData::LayerImage layer;
    layer.image = image;
    // Without an image the layer keeps its default width and height.
    if (image) {
        layer.width = image->mWidth;
        layer.height = image->mHeight;
    }
    return layer;
}

void DeleteBlendShaders(std::map<int, ShaderProgram*>& shaders)
{
    for (auto& [mode, shader] : shaders)
        delete shader;
    // The map is emptied as well, so that FindBlendShader cannot hand out a deleted program.
    shaders.clear();
}

} // namespace

// constinit guarantees that the null values are in place before any dynamic initialisation runs,
// so a loader installed during static start-up is not overwritten later.
constinit ScriptLoaderHooks gScriptLoaderHooks;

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
    // Decided here once; Init reads it to choose between the logo and going straight to the title
    // screen.
    mShowLogoScreen = !IsScreenSaverProgram(mProgramPath);
    SetBlendShaderLookup(FindBlendShader);
    FontData::SetImageLoader(FindOrLoadLayerImage);
    InstallNoticeMenus();
}

GameApp::~GameApp()
{
    // Nothing may still play through the players, nor load into the registries, once they go.
    Shutdown();
    // The loading thread runs LoadResources on this object, so it has to end before the first
    // member or registry is freed.
    WaitForLoadingThread();
    Assets::ReleaseAll();
    Fonts::DeleteAll();
    Log(L"Stopped Game");
    Log(L"", false);
    DisableLog();
    DeleteBlendShaders(mBlendShaders);
    // A GameApp constructed later has taken over the global and both callbacks; they are removed
    // only while they still belong to this object.
    if (gGameApp == this) {
        SetBlendShaderLookup(nullptr);
        FontData::SetImageLoader(nullptr);
    }
    delete mSoundPlayer;
    // The playback methods test these pointers, so a call that arrives during the rest of the
    // teardown does nothing.
    mSoundPlayer = nullptr;
    delete mVoicePlayer;
    mVoicePlayer = nullptr;
    // The lists do not own the menus; they are forgotten here, not deleted.
    mOpenMenus.clear();
    mClosingMenus.clear();
    mForegroundMenu = nullptr;
    mStartScreen = nullptr;
    if (gGameApp == this)
        gGameApp = nullptr;
}

void GameApp::Init()
{
    VeltoAppBase::Init();
    // When the base ends in shutdown, nothing below is created. That is why the other methods
    // check the players for null.
    if (mShutdown)
        return;
    if (gInitNoiseTablesHook)
        gInitNoiseTablesHook();
    mSoundPlayer = new SoundPlayer(mSoundManager);
    if (!mVoicePlayer)
        mVoicePlayer = CreateMusicInterface(this);
    // Sends the stored volume to the player, which did not exist when the value was set.
    SetVoiceVolume(mVoiceVolume);
    if (mMusicInterface)
        mMusicInterface->SetVolume(1.0);

    // This pass supplies the mCount used in the total below; LoadResources constructs the same
    // class with false for the second pass.
    Assets assets(true);
    // The position in this array is the cursor number given to SetCursorImage, so reordering the
    // names changes which image a number shows.
    static const wchar_t* const kCursorImages[] = {L"custom_pointer", L"custom_hand", L"custom_dragging",
                                                   L"custom_text", L"custom_no"};
    for (int number = 0; number < 5; ++number)
        if (Image* image = gImageMap().Get(kCursorImages[number]))
            SetCursorImage(number, image);
    Fonts fonts(true);

    // No installed script loader counts as no steps. With 2 extra steps, 40 assets, 6 fonts and 3
    // scripts the total is 2 + 40 + 6 + 1 + 3 = 52.
    int scripts = gScriptLoaderHooks.mCount ? gScriptLoaderHooks.mCount() : 0;

    // One of them is the constants step.
    SetLoadingTaskTotal(GetExtraLoadingSteps() + assets.mCount + fonts.mCount + 1 + scripts);
    // Reset before a screen is shown, because ShowNextStartScreen reads it.
    mLoadingDone = false;

    if (mShowLogoScreen) {
        AddScreen(new LogoScreen());
    } else {
        // ShowNextStartScreen raises this to 101, which is neither splash step, so the title
        // screen comes at once. On the logo path the step stays 0 and both splashes follow.
        mStartScreenStep = 100;
        ShowNextStartScreen();
    }
}

void GameApp::HandleDisplayInitDone()
{
    VeltoAppBase::HandleDisplayInitDone();
    // Programs of an earlier display initialisation are freed first, so a repeated call neither
    // leaks them nor leaves them in the map. The base call comes before, as the new ones are
    // loaded with mD3DInterface.
    DeleteBlendShaders(mBlendShaders);
    mBlendShaders[3] = LoadShader("overlay", mD3DInterface);
    mBlendShaders[4] = LoadShader("softlight", mD3DInterface);
}

void GameApp::UpdateOneStep()
{
    if (mSoundPlayer)
        mSoundPlayer->Update();
    // The loading thread only counts; the start screen is redrawn here when the count moved.
    const int loaded = LoadingTasksDone();
    if (mStartScreen && loaded != mShownLoadingTasks) {
        // Stores the count read above, not a fresh one: a step finished in between would otherwise
        // be recorded as shown without a redraw.
        mShownLoadingTasks = loaded;
        mStartScreen->MarkDirty();
    }
    VeltoAppBase::UpdateOneStep();
}

void GameApp::HandleLoadingDone()
{
    // Re-applied here rather than on the loading thread: mute and unmute change them meanwhile.
    SetMusicVolume(GetMusicVolume());
    SetSfxVolume(GetSfxVolume());
    VeltoAppBase::HandleLoadingDone();
    // On a requested shutdown the title screen is not told and mLoadingDone stays false.
    if (mShutdownRequested)
        return;
    mWidgetManager->MarkAllDirty();
    // If the title screen is not up yet, nothing is told here; ShowNextStartScreen sees
    // mLoadingDone and makes the call itself.
    if (auto* title = dynamic_cast<TitleScreen*>(mStartScreen)) {
        title->LoadingComplete();
        title->MarkDirty();
    }
    mLoadingDone = true;
}

void GameApp::LoadResources()
{
    {
        // The braces end the object's life before the fonts are started.
        Assets assets(false);
    }
    {
        Fonts fonts(false, [this] { AdvanceLoadingProgress(); });
        // Constructed for its effect alone: it fills the constant map that the logging check below
        // reads.
        Constants constants;
    }
    AdvanceLoadingProgress();
    // The constant can only switch logging on; a flag that is already set stays set.
    if (gIntConstantMap().Get(L"logging") > 0)
        mLoggingEnabled = true;
    // Has to follow the constants, which may change the flag, and precede the first Log call.
    InitLog(mLoggingEnabled, mProdName);
    Log(FormatString(L"Started %s, version %s", WidenString(mProdName).c_str(), WidenString(mProductVersion).c_str()));
    LogStartupNotices();
    if (gScriptLoaderHooks.mLoad)
        gScriptLoaderHooks.mLoad();
}

void GameApp::SaveSettings()
{
    VeltoAppBase::SaveSettings();
    // Stored as a whole percentage, with fractions cut off: 0.85 becomes 85, and LoadSettings
    // turns it back into 0.85.
    RegistryWriteInteger("VoiceVolume", static_cast<int>(mVoiceVolume * 100));
}

void GameApp::LoadSettings()
{
    VeltoAppBase::LoadSettings();
    int value = 0;
    // Without a stored value the default stays. Out-of-range values are clamped, so 250 gives 1.0
    // and -5 gives 0.0. Only the field is set; the player gets it through SetVoiceVolume.
    if (RegistryReadInteger("VoiceVolume", value))
        mVoiceVolume = std::clamp(value, 0, 100) / 100.0;
}

void GameApp::PlaySample(int id, int minGap)
{
    if (mSoundPlayer)
        mSoundPlayer->PlaySound(id, minGap);
}

void GameApp::PlayNamedSound(const std::wstring& name)
{
    PlaySample(gSoundMap().Get(name), 0);
}

void GameApp::FadeToMusic(int id)
{
    if (!mMusicInterface)
        return;
    // The fade-out goes first so that it applies to what is playing now and not to the piece
    // started next.
    mMusicInterface->FadeOutAll(true, 0.004);
    mMusicInterface->FadeIn(id, -1, 0.002, false);
}

void GameApp::PlayVoice(int id)
{
    if (mVoicePlayer)
        mVoicePlayer->PlayMusic(id, 0, true);
}

void GameApp::StartLoopingSound(int id)
{
    if (mSoundPlayer)
        mSoundPlayer->StartLoop(id);
}

void GameApp::StopLoopingSound(int id)
{
    if (mSoundPlayer)
        mSoundPlayer->StopLoop(id);
}

void GameApp::StopAllLoopingSounds()
{
    if (mSoundPlayer)
        mSoundPlayer->StopAllLoops();
}

// Remembers the wanted volume even while muted and sends 0 to the player instead. With 0.85 and a
// mute count of 1 the player gets 0.0; Unmute calls this again with the stored 0.85.
void GameApp::SetVoiceVolume(double volume)
{
    mVoiceVolume = volume;
    if (mVoicePlayer)
        mVoicePlayer->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void GameApp::Mute(bool automatic)
{
    // The base goes first, because SetVoiceVolume depends on the mute count.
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
    // A screen saver shown inside a preview window does not pause, nor does anything when the
    // option is off.
    if ((mIsScreenSaver && mPreviewParent != 0) || !mPauseOnFocusLoss)
        return;
    if (lost) {
        ++mPauseCount;
        SetCursor(0);
    } else if (mPauseCount > 0) {
        // The guard above keeps a focus gain without an earlier loss from making the count
        // negative.
        --mPauseCount;
    }
    // The count decides, not the event: if it stood at 2, one focus gain leaves 1 and the board
    // stays paused.
    if (mBoard && gBoardSetPausedHook)
        gBoardSetPausedHook(mBoard, mPauseCount > 0);
    if (mForegroundMenu)
        mForegroundMenu->SetForeground(mPauseCount == 0);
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
    // Unknown names give an empty string, distinct from the "0" of a known but absent feature.
    return std::wstring();
}

void GameApp::HandleTypedCode(const std::wstring& code)
{
    if (code == L"pelkinyg") {
        Shutdown();
    } else if (code == L"pelkinyh") {
        // Runs the constants step of LoadResources again; the logging flag is not evaluated anew.
        Constants constants;
    }
}

ButtonWidget* GameApp::CreateButton(int, int, const std::wstring&)
{
    return nullptr;
}

void GameApp::AdvanceLoadingProgress()
{
    AdvanceLoadingSteps(1);
}

std::string GameApp::GetSaveDataFolder()
{
    // The first call stores the result, so creating the folder and granting access are not
    // repeated later.
    if (!mSaveDataFolder.empty())
        return mSaveDataFolder;
    // The per-user data folder that Init set; before Init, the same folder worked out anew.
    mSaveDataFolder = GetAppDataFolder();
    if (mSaveDataFolder.empty())
        mSaveDataFolder = UserDataFolder();
    CreateDirectories(mSaveDataFolder);
    GrantAllUsersAccess(mSaveDataFolder);
    return mSaveDataFolder;
}

void GameApp::ConvertToGrayscale(Image* image)
{
    if (!image)
        return;
    uint32_t* bits = image->GetBits();
    if (!bits)
        return;
    // Widened before multiplying, so the product is not computed in int.
    const size_t count = static_cast<size_t>(image->mWidth) * static_cast<size_t>(image->mHeight);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = bits[i];
        // The weights add up to 256, so the shift by 8 keeps the range: white stays 255. Pure red
        // gives 77 * 255 = 19635, shifted to 76, so 0xFFFF0000 becomes 0xFF4C4C4C with its alpha
        // kept.
        const uint32_t grey = (77 * ((pixel >> 16) & 0xFF) + 151 * ((pixel >> 8) & 0xFF) + 28 * (pixel & 0xFF)) >> 8;
        bits[i] = (pixel & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    }
    image->BitsChanged();
}

// ---- start screens and menus ----

void GameApp::HandleTitleScreenDone()
{
    // From here on UpdateOneStep and HandleLoadingDone no longer touch the screen.
    mStartScreen = nullptr;
    Assets::FreeIntroAssets();
}

ButtonWidget* GameApp::CreateTextButton(int, int, const std::wstring&)
{
    return nullptr;
}

Widget* GameApp::WrapInTransition(Menu* menu)
{
    return menu;
}

Widget* GameApp::CreateTitleScreen()
{
    return nullptr;
}

// Each call moves one step on. Starting from 0, the first two calls show "splash" and "splash2"
// and the third the title screen.
void GameApp::ShowNextStartScreen()
{
    ++mStartScreenStep;
    if (mStartScreenStep == 1 || mStartScreenStep == 2) {
        AddScreen(new DistributorScreen(mStartScreenStep == 1 ? "splash" : "splash2"));
        return;
    }
    mStartScreen = CreateTitleScreen();
    if (!mStartScreen)
        return;
    mShownLoadingTasks = LoadingTasksDone();
    AddScreen(mStartScreen);
    // Loading may have ended during the splashes, when HandleLoadingDone found no title screen to
    // tell.
    if (mLoadingDone)
        if (auto* title = dynamic_cast<TitleScreen*>(mStartScreen))
            title->LoadingComplete();
}

void GameApp::AddScreen(Widget* screen)
{
    if (!screen)
        return;
    // Read before attaching, since the screen may remove itself during the next call.
    const int id = screen->mId;
    AddDialogWithId(id, screen);
    // A screen that removed itself before it was shown (a splash without its image) left
    // the tree again at once and is queued for deletion: no record of it may stay.
    if (screen->mParent == nullptr && GetDialog(id) == screen) {
        // The condition also requires that the id still maps to this screen, so a successor filed
        // under the same id meanwhile keeps its entry.
        mDialogMap.erase(id);
        mDialogList.remove(screen);
    }
}

void GameApp::SetForegroundMenu(Menu* menu)
{
    // The old menu steps back before the new one comes forward; setting the same menu again does
    // not send it false first. Null just clears the foreground.
    if (mForegroundMenu && mForegroundMenu != menu)
        mForegroundMenu->SetForeground(false);
    mForegroundMenu = menu;
    if (menu)
        menu->SetForeground(true);
}

void GameApp::AddOpenMenu(Menu* menu)
{
    mOpenMenus.push_back(menu);
}

void GameApp::RemoveOpenMenu(Menu* menu)
{
    auto it = std::find(mOpenMenus.begin(), mOpenMenus.end(), menu);
    if (it != mOpenMenus.end())
        mOpenMenus.erase(it);
    // A menu collected for closing that went meanwhile is not killed again.
    mClosingMenus.remove(menu);
    if (menu != mForegroundMenu)
        return;
    // Cleared before the focus moves, so that a SetForegroundMenu call resulting from it does not
    // reach the departing menu.
    mForegroundMenu = nullptr;
    // The last opened menu is next: with A, B and C open and C in front, removing C focuses B,
    // while removing A changes no focus.
    if (!mOpenMenus.empty() && mWidgetManager)
        mWidgetManager->SetFocus(mOpenMenus.back());
}

void GameApp::CollectOpenMenus()
{
    // A copy, so menus opened after this call are not closed by KillCollectedMenus.
    mClosingMenus = mOpenMenus;
}

void GameApp::KillCollectedMenus()
{
    // Each kill may take others with it (RemoveOpenMenu drops them from the list).
    while (!mClosingMenus.empty()) {
        Menu* menu = mClosingMenus.front();
        // Taken off before the kill, so the loop advances even if the kill does not lead to
        // RemoveOpenMenu.
        mClosingMenus.pop_front();
        KillDialogById(menu->mId);
    }
}
