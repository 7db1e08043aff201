#pragma once
// The registries of images and of sound, voice and music ids by asset name, filled
// from assets.xml (shell/Assets), and the loader's own tables: aliases, descriptors
// of the per-level ("dynamic") assets, the intro group's names and the names the last
// level asset set loaded. 0 is the default of a missing id and never an asset's id;
// -1 marks an asset that failed to load. Every table is locked: the loading threads
// fill them while the main thread looks names up.

#include "resources/Registry.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>

class Image;

// Owns its images (Assets deletes them); an alias entry shares its target's image.
Registry<Image*>& gImageMap();
Registry<int>& gSoundMap();
Registry<int>& gVoiceMap();
Registry<int>& gMusicMap();

struct ImageDescriptor {
    std::string mPath;  // without extension
    std::wstring mName;
    int mCols = 1;
    int mRows = 1;
    int mFlags = 0;
    bool mPremultiply = true;
};

struct SoundDescriptor {
    std::string mPath;  // without extension
    int mId = 0;
};

// The names that one level needs of the deferred assets.
struct LevelAssetSet {
    std::set<std::wstring> mImages;
    std::set<std::wstring> mSounds;
    std::set<std::wstring> mVoices;
};

// A queue or set of names with its own lock.
template <typename Container>
struct LockedNames {
    std::mutex mLock;
    Container mNames;
};

LockedNames<std::deque<std::wstring>>& gIntroImageNames();
LockedNames<std::deque<std::wstring>>& gIntroSoundNames();
Registry<std::wstring>& gImageAliasMap();
Registry<std::wstring>& gSoundAliasMap();
Registry<ImageDescriptor>& gDeferredImageMap();
Registry<SoundDescriptor>& gDeferredSoundMap();
Registry<SoundDescriptor>& gDeferredVoiceMap();
// Touched only by Assets::LoadAssetSet, one call at a time.
std::wstring& gLastAssetSetName();
LockedNames<std::set<std::wstring>>& gLevelImageNames();
LockedNames<std::set<std::wstring>>& gLevelSoundNames();
LockedNames<std::set<std::wstring>>& gLevelVoiceNames();
