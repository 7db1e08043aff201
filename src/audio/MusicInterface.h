#pragma once
// The music player: songs by id with play, pause, fades and volumes. This base does
// nothing (it stands in when sound is off); BassMusicInterface plays for real.
// Fades advance once per fixed update, in Update.

#include <string>

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int id, const std::string& fileName);
    // offset: the module order, or the stream byte position; -1 continues where it stopped.
    virtual void PlayMusic(int id, int offset = 0, bool noLoop = false);
    virtual void StopMusic(int id);
    virtual void PauseMusic(int id);
    virtual void ResumeMusic(int id);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int id);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeIn(int id, int offset = -1, double speed = 0.002, bool noLoop = false);
    virtual void FadeOut(int id, bool stopWhenDone = true, double speed = 0.004);
    virtual void FadeOutAll(bool stopWhenDone = true, double speed = 0.004);
    virtual void SetSongVolume(int id, double volume);
    virtual void SetSongMaxVolume(int id, double volume);
    virtual bool IsPlaying(int id);
    virtual void SetVolume(double volume);
    virtual void SetMusicAmplify(int id, double amount);
    virtual void Update();
};
