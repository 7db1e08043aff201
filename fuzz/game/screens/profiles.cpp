// Profiles loader: any bytes as profiles.xml (byte-order marks, odd UTF-16 lengths,
// deep or broken markup). Whatever was read, saving and reading again must give the
// same slots and the same selection.
#include "game/screens/ProfileManager.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "resources/Parser.h"

namespace {

// Compares the fields that must survive a save and reload, slot by slot, and gives up at the first
// difference. An achievement with mIsNew set on either side also counts as a difference, so the
// flag must be clear after a load even when both sides agree.
bool SameSlots(const std::vector<Profile>& a, const std::vector<Profile>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ProfileState& x = a[i].mState;
        const ProfileState& y = b[i].mState;
        if (a[i].mName != b[i].mName || x.mPlayTime.mStarted != y.mPlayTime.mStarted ||
            x.mPlayTime.mHours != y.mPlayTime.mHours || x.mPlayTime.mMinutes != y.mPlayTime.mMinutes ||
            x.mPlayTime.mCentiseconds != y.mPlayTime.mCentiseconds || x.mLevelStates != y.mLevelStates ||
            x.mLastLevel != y.mLastLevel || x.mUntimed != y.mUntimed || x.mModeChosen != y.mModeChosen ||
            x.mAchievements.size() != y.mAchievements.size())
            return false;
        // The size test above lets q follow p without an end check of its own.
        for (auto p = x.mAchievements.begin(), q = y.mAchievements.begin(); p != x.mAchievements.end(); ++p, ++q)
            if (p->first != q->first || p->second.mTally != q->second.mTally || p->second.mLevel != q->second.mLevel ||
                p->second.mIsNew || q->second.mIsNew)
                return false;
    }
    return true;
}

// Loading is a side effect of the short-lived manager: the slots and the selection land in globals
// that outlive it. Clear comes first so that nothing from the previous read can pass for a loaded
// value.
void ReadProfiles()
{
    ProfileManager::Clear();
    ProfileManager manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = "/tmp/tolvane-fuzz-profiles-" + std::to_string(::getpid()) + "/";
    static const bool ready = [] {
        CreateDirectories(folder);
        SetAppDataFolder(folder);
        SetParserErrorHandler([](const std::wstring&) {});
        return true;
    }();
    (void)ready;
    const std::string path = ProfileManager::GetFilePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    ReadProfiles();
    // This has to be a copy, since the second ReadProfiles refills the vector behind gProfiles.
    const std::vector<Profile> read = gProfiles();
    const int selected = gSelectedProfile;
    // However broken the input, a read must leave exactly kProfileSlots slots and a selection from
    // -1 to kProfileSlots - 1.
    if (read.size() != size_t(kProfileSlots) || selected < -1 || selected >= kProfileSlots)
        std::abort();
    // A failed save leaves nothing to compare, so it is not treated as a finding.
    if (!ProfileManager::SaveProfiles())
        return 0;
    ReadProfiles();
    if (!SameSlots(read, gProfiles()) || gSelectedProfile != selected)
        std::abort();
    ProfileManager::Clear();
    std::remove(path.c_str());
    std::remove((path + ".bad").c_str());
    return 0;
}
