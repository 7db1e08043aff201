#pragma once
// A player's progress: the eight profile slots of profiles.xml, each a name and a
// state (play time, level states, last level, timed or untimed, achievements), and
// the selected slot whose state is the player state the game reads and changes.

#include <map>
#include <string>
#include <vector>

struct PlayTime {
    bool mStarted = false;
    int mHours = 0;
    int mMinutes = 0;       // 0..59
    int mCentiseconds = 0;  // 0..5999

    void Reset() { *this = PlayTime(); }
    // started="%d" hours="%d" minutes="%d" centiseconds="%d"
    std::wstring FormatAttributes() const;
};

struct AchievementProgress {
    int mTally = 0;
    int mLevel = 0;       // 0 none, 1 silver, 2 gold
    bool mIsNew = false;  // not stored in the file
};

// Level states.
enum { LEVEL_OPEN = 0, LEVEL_COMPLETED = 1, LEVEL_COMPLETED_EXPERT = 2 };

struct ProfileState {
    PlayTime mPlayTime;               // first, so that the state serves as its play time
    std::map<int, int> mLevelStates;  // level index -> state; lookups enter 0
    int mLastLevel = 0;
    int mCash = 0;  // only while the program runs; never written
    bool mUntimed = true;
    bool mModeChosen = false;
    std::map<std::wstring, AchievementProgress> mAchievements;
};

struct Profile {
    std::wstring mName;  // empty for a free slot
    ProfileState mState;
};

constexpr int kProfileSlots = 8;

// The slots: exactly eight from loading until the application's destructor clears them.
std::vector<Profile>& gProfiles();
// The selected slot, -1 for none; its state, null when none is selected.
extern int gSelectedProfile;
extern ProfileState* gPlayerState;
