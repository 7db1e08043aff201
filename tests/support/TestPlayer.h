#pragma once
// A named, selected, timed player for level runs: the profiles are saved below a folder of
// the test's own and the level's progress reaches that player; all is put back at the end.
// Header only: the programs that use it link the screens' library for the profiles.

#include <string>

#include "base/StringUtils.h"
#include "game/screens/ProfileManager.h"
#include "game/world/PlayerProgress.h"

class TestPlayer {
public:
    explicit TestPlayer(const std::string& folder) : mOldFolder(GetAppDataFolder())
    {
        SetAppDataFolder(folder + "/");
        ProfileManager::Clear();
        gProfiles().resize(kProfileSlots);
        gProfiles()[0].mName = L"Player";
        ProfileManager::Select(0);
        gPlayerState->mUntimed = false;
        gPlayerProgress = {[] { return gPlayerState; }, &ProfileManager::SaveProfiles};
    }
    ~TestPlayer()
    {
        gPlayerProgress = {};
        ProfileManager::Clear();
        SetAppDataFolder(mOldFolder);
    }
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

private:
    std::string mOldFolder;
};
