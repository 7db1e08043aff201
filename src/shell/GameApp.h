#pragma once
// The middle application layer between the framework's application object and the
// game's: the company and registry key, the voice player and its volume, named
// sample playback, the loading progress count, pause on focus loss, the open menus.
// The start screens and the asset, font and script loaders join it with their
// subsystems.

#include <list>
#include <map>
#include <string>

#include "shell/VeltoAppBase.h"

class Board;
class ButtonWidget;
class Image;
class Menu;
class ShaderProgram;
class SoundPlayer;
class Widget;

class GameApp : public VeltoAppBase {
public:
    GameApp(const std::string& prodName, const std::string& productVersion, int width, int height);
    ~GameApp() override;

    void Init() override;
    void HandleDisplayInitDone() override;
    void UpdateOneStep() override;
    void HandleLoadingDone() override;
    void LoadResources() override;
    void SaveSettings() override;
    void LoadSettings() override;
    void PlaySample(int id, int minGap) override;
    void Mute(bool automatic) override;
    void Unmute(bool automatic) override;
    void HandleGotFocus() override;
    void HandleLostFocus() override;
    int GetPauseCount() const override { return mPauseCount; }

    virtual int GetExtraLoadingSteps() { return 0; }
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual std::wstring GetSysValue(const std::wstring& name);
    virtual void HandleTypedCode(const std::wstring& code);
    // ---- start screens and menus ----
    // Drops the title screen and frees the intro assets; the game also makes its board.
    virtual void HandleTitleScreenDone();
    // The game's standard buttons; null here.
    virtual ButtonWidget* CreateButton(int x, int y, const std::wstring& label);
    virtual ButtonWidget* CreateTextButton(int x, int y, const std::wstring& label);
    // What ShowMenu adds for a menu shown through a transition: the menu itself here.
    virtual Widget* WrapInTransition(Menu* menu);
    // The game's title screen (a TitleScreen); null here, so the chain ends.
    virtual Widget* CreateTitleScreen();
    void ShowNextStartScreen();
    // Files the screen in the dialog list under its own id and attaches it.
    void AddScreen(Widget* screen);
    void SetForegroundMenu(Menu* menu);
    void AddOpenMenu(Menu* menu);
    void RemoveOpenMenu(Menu* menu);
    void CollectOpenMenus();
    void KillCollectedMenus();

    void PlayNamedSound(const std::wstring& name);
    void FadeToMusic(int id);
    void PlayVoice(int id);
    // Looping sounds by reference: the first start plays a looping instance, each stop
    // drops one reference and the last one ends it.
    void StartLoopingSound(int id);
    void StopLoopingSound(int id);
    void StopAllLoopingSounds();
    void SetVoiceVolume(double volume);
    double GetVoiceVolume() const { return mVoiceVolume; }
    void UpdatePauseForFocus(bool lost);
    // One loaded item more (called on the loading thread by the loaders).
    virtual void AdvanceLoadingProgress();
    std::string GetSaveDataFolder();
    static void ConvertToGrayscale(Image* image);

    SoundPlayer* mSoundPlayer = nullptr;
    MusicInterface* mVoicePlayer = nullptr;
    std::wstring mPlayerName;
    bool mLoggingEnabled = false;
    // Key 3 "overlay", key 4 "softlight"; null entries when shaders are not usable.
    std::map<int, ShaderProgram*> mBlendShaders;
    // Off for a program file with the extension "scr" (decided at construction).
    bool mShowLogoScreen = true;
    bool mPauseOnFocusLoss = true;
    int mPauseCount = 0;
    std::string mSaveDataFolder;
    Board* mBoard = nullptr;
    int mStartScreenStep = 0;
    Widget* mStartScreen = nullptr;
    bool mLoadingDone = false;
    std::list<Menu*> mOpenMenus;
    std::list<Menu*> mClosingMenus;
    Menu* mForegroundMenu = nullptr;
    double mVoiceVolume = 0.85;

private:
    // The loading count the start screen was last redrawn for.
    int mShownLoadingTasks = -1;
};

extern GameApp* gGameApp;
// Fills the animation layer's noise tables; that layer installs it when it is linked in,
// and Init runs it once the random generator is seeded.
extern void (*gInitNoiseTablesHook)();

// The script loader of the animation layer (InstallScriptLoader): the counting pass
// (the number of loading steps) and the full pass.
struct ScriptLoaderHooks {
    int (*mCount)() = nullptr;
    void (*mLoad)() = nullptr;
};
extern ScriptLoaderHooks gScriptLoaderHooks;

// The board's pause overlay (Board::SetPaused); installed with the game's board.
extern void (*gBoardSetPausedHook)(Board* board, bool paused);
