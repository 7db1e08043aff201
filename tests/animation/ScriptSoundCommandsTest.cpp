// Sound, voice and music commands: the ids and arguments they hand the application's
// players, with the defaults of their attributes.
#include "animation/ScriptTestSupport.h"

#include <utility>

#include "audio/MusicInterface.h"
#include "audio/SoundPlayer.h"
#include "base/StringUtils.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"
#include "support/NullSoundManager.h"

namespace {

// Every call as a line, e.g. "fade-in 3 -1 0.004 loop".
class RecordingMusic : public MusicInterface {
public:
    void PlayMusic(int id, int offset, bool noLoop) override
    {
        Add(FormatNarrowString("play %d %d %s", id, offset, noLoop ? "once" : "loop"));
    }
    void StopMusic(int id) override { Add(FormatNarrowString("stop %d", id)); }
    void StopAllMusic() override { Add("stop-all"); }
    void PauseAllMusic() override { Add("pause-all"); }
    void ResumeAllMusic() override { Add("resume-all"); }
    void FadeIn(int id, int offset, double speed, bool noLoop) override
    {
        Add(FormatNarrowString("fade-in %d %d %g %s", id, offset, speed, noLoop ? "once" : "loop"));
    }
    void FadeOut(int id, bool stopWhenDone, double speed) override
    {
        Add(FormatNarrowString("fade-out %d %s %g", id, stopWhenDone ? "stop" : "keep", speed));
    }
    void FadeOutAll(bool stopWhenDone, double speed) override
    {
        Add(FormatNarrowString("fade-out-all %s %g", stopWhenDone ? "stop" : "keep", speed));
    }
    // Volume changes leave no line, so they cannot upset an expected list.
    void SetVolume(double) override {}

    void Add(const std::string& call)
    {
        if (mRecording)
            mCalls.push_back(call);
    }
    // Hands over the calls so far and leaves the list empty, so each case is compared with its own
    // calls alone.
    std::vector<std::string> Take() { return std::exchange(mCalls, {}); }

    bool mRecording = true;
    std::vector<std::string> mCalls;
};

// Sits below a real SoundPlayer: the player decides whether a sound may start, and this class
// notes what gets through.
class RecordingSounds : public NullSoundManager {
public:
    SoundInstance* GetSoundInstance(int id) override
    {
        mCalls.push_back(FormatNarrowString("start %d", id));
        // No instance is handed out, yet the start still counts for the gap: a second request in
        // the same step is expected to be held back.
        return nullptr;
    }
    void StopSound(int id) override { mCalls.push_back(FormatNarrowString("stop %d", id)); }
    void StopAllSounds() override { mCalls.push_back("stop-all"); }
    std::vector<std::string> Take() { return std::exchange(mCalls, {}); }

    std::vector<std::string> mCalls;
};

class SoundCommandsTest : public ScriptTest {
protected:
    // Registers the names the scripts use with known ids, so that an expected line such as
    // "fade-in 3" can be traced to "tune". Music and voice get separate recorders of the same
    // class, which shows which of the two players a command reached.
    SoundCommandsTest()
    {
        mApp.mSoundManager = mSounds;
        mApp.mSoundPlayer = new SoundPlayer(mSounds);
        mApp.mMusicInterface = mMusic;
        mApp.mVoicePlayer = mVoice;
        gSoundMap().Set(L"ding", 4);
        gMusicMap().Set(L"tune", 3);
        gMusicMap().Set(L"other", 5);
        gVoiceMap().Set(L"hello", 6);
    }
    // The name maps are global and outlive the fixture, so the names are taken out again here.
    // Recording must end in this body because mApp is destroyed after it has run.
    ~SoundCommandsTest() override
    {
        gSoundMap().Erase(L"ding");
        gMusicMap().Erase(L"tune");
        gMusicMap().Erase(L"other");
        gVoiceMap().Erase(L"hello");
        // What the application's own shutdown does to the players is not under test.
        mMusic->mRecording = false;
        mVoice->mRecording = false;
    }
    // The commands run while Start attaches the widget, so their calls are already recorded on
    // return. Each call loads "main" anew and adds another widget; the closing persist keeps the
    // script from finishing.
    void Play(const std::string& commands)
    {
        LoadScripts("<animations><animation name=\"main\">" + commands + "<persist/></animation></animations>");
        Start(L"main");
    }
    // Updates as the application counts them for the sound gaps.
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            mApp.mSoundPlayer->Update();
    }

    GameApp mApp{"Tolvane", "v1.0", 1280, 720};
    RecordingSounds* mSounds = new RecordingSounds();  // the application's from here on
    RecordingMusic* mMusic = new RecordingMusic();
    RecordingMusic* mVoice = new RecordingMusic();
};

using Calls = std::vector<std::string>;

// A missing fade gives speed 0.004, while 0 and -2 both become 1. An unknown name resolves to id 0
// and is still passed on. Without a name stop-music fades all songs out; with one it fades that id
// alone.
TEST_F(SoundCommandsTest, PlayMusicFadesTheOthersOutAndTheSongIn)
{
    const struct {
        const char* mCommand;
        Calls mCalls;
    } kCases[] = {
        {R"(<play-music name="tune"/>)", {"fade-out-all stop 0.004", "fade-in 3 -1 0.004 loop"}},
        {R"(<play-music name="tune" fade="0"/>)", {"fade-out-all stop 0.004", "fade-in 3 -1 1 loop"}},
        {R"(<play-music name="tune" fade="-2" sole="false" loop="false"/>)", {"fade-in 3 -1 1 once"}},
        // The others always fade at the default speed, whatever the song's own.
        {R"(<play-music name="tune" fade="0.5"/>)", {"fade-out-all stop 0.004", "fade-in 3 -1 0.5 loop"}},
        {R"(<play-music name="nothing"/>)", {"fade-out-all stop 0.004", "fade-in 0 -1 0.004 loop"}},
        {R"(<stop-music/>)", {"fade-out-all stop 0.004"}},
        {R"(<stop-music name="other" fade="0"/>)", {"fade-out 5 stop 1"}},
        {R"(<stop-music name="tune" fade="0.01"/>)", {"fade-out 3 stop 0.01"}},
        {R"(<pause-music/><resume-music/>)", {"pause-all", "resume-all"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mCommand);
        Play(c.mCommand);
        EXPECT_EQ(mMusic->Take(), c.mCalls);
        EXPECT_TRUE(mVoice->Take().empty());
    }
}

TEST_F(SoundCommandsTest, VoiceLinesPlayOnceOnTheVoicePlayer)
{
    Play(R"(<voice name="hello"/><stop-voice name="hello"/><stop-voices/>)");
    // A voice starts at offset 0 and does not loop, where a song gets offset -1 and loops unless
    // told otherwise.
    EXPECT_EQ(mVoice->Take(), (Calls{"play 6 0 once", "stop 6", "stop-all"}));
    EXPECT_TRUE(mMusic->Take().empty());
}

TEST_F(SoundCommandsTest, SoundsKeepTheirGapAndStopByIdOrAll)
{
    // Twice in one step: started once.
    Play(R"(<sound name="ding"/><sound name="ding"/><stop-sound name="ding"/><stop-sounds/>)");
    EXPECT_EQ(mSounds->Take(), (Calls{"start 4", "stop 4", "stop-all"}));

    // A "delay" of 50 holds the sound back 30 updates after its last start, not 60 after.
    Updates(30);
    Play(R"(<sound name="ding" delay="50"/>)");
    EXPECT_TRUE(mSounds->Take().empty());
    Updates(30);
    Play(R"(<sound name="ding" delay="50"/>)");
    // The request refused after 30 updates did not renew the gap: counted from it, just 30 updates
    // would have passed, which was too few before. Counted from the real start it is 60, and the
    // sound plays.
    EXPECT_EQ(mSounds->Take(), (Calls{"start 4"}));
}

}  // namespace
