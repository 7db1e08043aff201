#pragma once
// The reader of assets.xml and the accessors of the asset registries (resources/AssetIds.h).
// Its first pass (Init, main thread) loads the "intro" and "persistent" groups and counts
// the "game" items; its second pass (loading thread) loads the game group with one loading
// step per item, remembers the items under "dynamic" folders as descriptors and resolves
// the aliases. Per level, the deferred assets are loaded and unloaded as a LevelAssetSet.
//
// Ids: each registry hands out 1, 2, 3... in document order, to loaded and deferred items
// alike, never twice; 0 stays "missing".

#include "resources/AssetIds.h"
#include "resources/Parser.h"

#include <atomic>
#include <string>
#include <vector>

class Assets : public Parser {
public:
    explicit Assets(bool firstPass);

    void HandleElementStart(const std::wstring& name) override;

    static Image* LoadImage(const ImageDescriptor& descriptor);
    static int LoadSound(const SoundDescriptor& descriptor);
    static int LoadVoice(const SoundDescriptor& descriptor);
    static Image* GetImage(const std::wstring& name);
    static int GetSoundId(const std::wstring& name);
    static Image* GetOrLoadImage(const std::string& path, const std::wstring& name);
    static bool IsImageDeferred(const std::wstring& name);
    static bool IsSoundDeferred(const std::wstring& name);
    static bool IsVoiceDeferred(const std::wstring& name);
    static int PickRandomMusic(const std::wstring& part);
    static void CollectAssetSet(const std::wstring& filter, LevelAssetSet& set);
    static void LoadAssetSet(const std::wstring& setName, const LevelAssetSet& set, const std::atomic<bool>& cancel);
    static void FreeIntroAssets();
    static void ReleaseAll();
    // Forgets the id counters (tests; the program reads assets.xml once).
    static void ResetIds();

    bool mFirstPass;
    int mGroup = 0;
    int mCount = 0;
    std::vector<std::wstring> mDynamicPaths;
};
