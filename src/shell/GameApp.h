#pragma once
// The middle application layer between the framework's application object and the
// game's: the company and registry key, the voice player and its volume, named
// sample playback, the loading progress count, pause on focus loss, the open menus.
// The start screens and the asset, font and script loaders join it with their
// subsystems.

#include <map>
#include <string>

#include "shell/VeltoAppBase.h"

class ButtonWidget;
class Image;
class ShaderProgram;
class SoundPlayer;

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
    // The game's standard button centred on x with its top at y; none in the base.
    virtual ButtonWidget* CreateButton(int x, int y, const std::wstring& label);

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
    bool mLoadingDone = false;
    double mVoiceVolume = 0.85;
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
