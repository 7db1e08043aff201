// Sound effects, voice lines, music and looping sounds; names resolve to ids through
// the registries and play through the application's players.
#include "animation/Animator.h"
#include "animation/ScriptCommands.h"
#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "shell/GameApp.h"

namespace {

// Step a fade advances per update, where 1.0 is a whole fade: 0.004 takes about 250 updates.
constexpr double kDefaultFade = 0.004;

}  // namespace

// The command supplies just the code; operands come from the attribute getters. The players are
// tested for null before use, so a script still runs through its sound commands when there is no
// app or audio. Codes outside this group fall through to the default and do nothing.
void Animator::RunSoundCommand(const ScriptCommand& command)
{
    GameApp* app = gGameApp;
    // A fade of 0 or less completes in one update.
    auto fadeSpeed = [&] {
        double speed = GetAttributeFloatOr(L"fade", static_cast<float>(kDefaultFade));
        return speed > 0 ? speed : 1.0;
    };
    switch (command.mCode) {
    case kCommandSound: {
        int id = GetAttributeSound(L"name");
        if (app)
            app->PlaySample(id, GetAttributeInt(L"delay"));
        break;
    }
    case kCommandStopSound: {
        int id = GetAttributeSound(L"name");
        if (app && app->mSoundManager)
            app->mSoundManager->StopSound(id);
        break;
    }
    case kCommandStopSounds:
        if (app && app->mSoundManager)
            app->mSoundManager->StopAllSounds();
        break;
    case kCommandVoice: {
        int id = GetAttributeVoice(L"name");
        if (app)
            app->PlayVoice(id);
        break;
    }
    case kCommandStopVoice: {
        int id = GetAttributeVoice(L"name");
        // Voices are stopped with StopMusic, but on mVoicePlayer and with a voice id, so the call
        // does not go to mMusicInterface.
        if (app && app->mVoicePlayer)
            app->mVoicePlayer->StopMusic(id);
        break;
    }
    case kCommandStopVoices:
        if (app && app->mVoicePlayer)
            app->mVoicePlayer->StopAllMusic();
        break;
    case kCommandPlayMusic: {
        int id = GetAttributeMusic(L"name");
        bool sole = GetAttributeBoolOr(L"sole", true);
        double speed = fadeSpeed();
        bool loop = GetAttributeBoolOr(L"loop", true);
        if (!app || !app->mMusicInterface)
            break;
        // Must come before FadeIn, or the new track would be faded out with the old ones. The old
        // tracks leave at the default speed; "fade" sets the speed of the new track.
        if (sole)
            app->mMusicInterface->FadeOutAll(true, kDefaultFade);
        // The last argument is the reverse of "loop": true means play once.
        app->mMusicInterface->FadeIn(id, -1, speed, !loop);
        break;
    }
    case kCommandStopMusic: {
        double speed = fadeSpeed();
        if (!app || !app->mMusicInterface)
            break;
        if (HasAttribute(L"name"))
            app->mMusicInterface->FadeOut(GetAttributeMusic(L"name"), true, speed);
        else
            app->mMusicInterface->FadeOutAll(true, speed);
        break;
    }
    case kCommandPauseMusic:
        if (app)
            app->PauseAllMusic();
        break;
    case kCommandResumeMusic:
        if (app)
            app->ResumeAllMusic();
        break;
    case kCommandStartSoundLoop: {
        int id = GetAttributeSound(L"name");
        if (app)
            app->StartLoopingSound(id);
        // Counted even without an app, so starts and stops stay balanced. Two starts and one stop
        // leave a count of 1; the second stop removes the entry.
        ++mSoundLoops[id];
        break;
    }
    case kCommandStopSoundLoop: {
        int id = GetAttributeSound(L"name");
        if (app)
            app->StopLoopingSound(id);
        // find instead of operator[] keeps a stop without a start from creating an entry with a
        // negative count.
        auto it = mSoundLoops.find(id);
        if (it != mSoundLoops.end() && --it->second <= 0)
            mSoundLoops.erase(it);
        break;
    }
    default:
        break;
    }
}
