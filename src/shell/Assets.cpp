/*
 * Turns the items of assets.xml into entries of shared registries, where a name leads to an image
 * pointer or to the id of a sound, voice or track. HandleElementStart loads an item at once or
 * stores a descriptor, which LoadAssetSet loads later when a LevelAssetSet, filled by
 * CollectAssetSet, names it. A failed load leaves null or -1 under the name, so release code
 * filters such ids out. An alias shares its target's pointer or id, so it has to be erased before
 * the target is freed. The first pass must run before the second, which ends by resolving the
 * aliases of both.
 */
#include "shell/Assets.h"

#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "graphics/Image.h"
#include "shell/GameApp.h"

#include <atomic>

namespace {

// The counters start at 1 because 0 is what an early lookup leaves in a registry and -1 marks a
// failed load; only ids above 0 stand for loaded objects.
std::atomic<int> gNextSoundId{1};
std::atomic<int> gNextVoiceId{1};
std::atomic<int> gNextMusicId{1};
// Held for the whole of LoadAssetSet, so two level changes cannot mix their loading and unloading.
// The mLock of each name set is held only for short moments inside it.
std::mutex gLevelAssetLock;

SoundManager* Sounds()
{
    return gAppBase ? gAppBase->mSoundManager : nullptr;
}

// Voice ids and music ids both count from 1, so a voice id has a meaning only for this player.
MusicInterface* Voices()
{
    return gGameApp ? gGameApp->mVoicePlayer : nullptr;
}

MusicInterface* Music()
{
    return gAppBase ? gAppBase->mMusicInterface : nullptr;
}

void DeleteImage(Image* image)
{
    delete image;
}

void ReleaseSoundId(int id)
{
    // Drops 0 and -1, which stand for no sound, before the manager sees them.
    if (id > 0)
        if (SoundManager* sounds = Sounds())
            sounds->ReleaseSound(id);
}

void UnloadTrack(MusicInterface* player, int id)
{
    if (id > 0 && player)
        player->UnloadMusic(id);
}

// The loaded-or-kept / unload walk of one kind of a level asset set.
template <typename IsDeferred, typename Load, typename Unload>
void SwapLevelNames(LockedNames<std::set<std::wstring>>& loaded, const std::set<std::wstring>& wanted,
                    const std::atomic<bool>& cancel, IsDeferred isDeferred, Load load, Unload unload)
{
    // Starts as everything this kind has loaded; names the new set also wants are struck out, and
    // the rest is unloaded. With a and b loaded and b and c wanted, b is kept, c is loaded and a
    // is unloaded.
    std::set<std::wstring> toUnload;
    {
        // Working on a copy lets the slow load and unload calls run without holding the lock.
        std::lock_guard<std::mutex> lock(loaded.mLock);
        toUnload = loaded.mNames;
    }
    for (const std::wstring& name : wanted) {
        // Names not yet walked stay in toUnload, so a cancelled change also unloads assets that
        // the new set wanted to keep.
        if (cancel.load(std::memory_order_acquire))
            break;
        if (toUnload.erase(name))
            continue;
        // A wanted name that is already loaded by other means is not recorded, so a later level
        // change does not unload what this walk did not load.
        if (isDeferred(name)) {
            load(name);
            std::lock_guard<std::mutex> lock(loaded.mLock);
            loaded.mNames.insert(name);
        }
    }
    // Old and new assets are in memory together until this point, because unloading comes last.
    for (const std::wstring& name : toUnload) {
        unload(name);
        std::lock_guard<std::mutex> lock(loaded.mLock);
        loaded.mNames.erase(name);
    }
}

} // namespace

Assets::Assets(bool firstPass) : mFirstPass(firstPass)
{
    Load("assets.xml");
    if (mFirstPass)
        return;
    // Runs after the whole file is read, because an alias may stand before its target or name an
    // item of the game group that the first pass did not load.
    for (const auto& [alias, target] : gImageAliasMap().Snapshot())
        gImageMap().Set(alias, gImageMap().Get(target));
    for (const auto& [alias, target] : gSoundAliasMap().Snapshot())
        gSoundMap().Set(alias, gSoundMap().Get(target));
}

void Assets::HandleElementStart(const std::wstring& element)
{
    if (element == L"assets")
        return;
    if (element == L"intro" || element == L"persistent" || element == L"game") {
        // The group applies to the items that follow, until the next group tag.
        mGroup = element == L"intro" ? 0 : element == L"persistent" ? 1 : 2;
        return;
    }
    if (element == L"dynamic") {
        // Collected in both passes, since the first needs the list too, to leave deferred items
        // out of its count. A path affects only items that come after it in the file.
        mDynamicPaths.push_back(GetAttribute(L"path"));
        return;
    }

    const std::wstring name = GetAttribute(L"name");
    const std::wstring wideFile = GetAttribute(L"path") + L"/" + name;
    const std::string file = NarrowString(wideFile);
    const bool isImage = element == L"image", isSound = element == L"sound", isVoice = element == L"voice";

    ImageDescriptor image;
    SoundDescriptor sound;
    if (isImage) {
        image.mPath = file;
        image.mName = name;
        image.mCols = GetAttributeIntOrDefault(L"cols", 1);
        image.mRows = GetAttributeIntOrDefault(L"rows", 1);
        image.mPremultiply = HasAttribute(L"premultiply") ? GetAttributeBool(L"premultiply") : true;
        if (GetAttributeBool(L"minsubdivide"))
            image.mFlags |= IMAGE_FLAG_MIN_SUBDIVIDE;
        // A single frame implies the minimal subdivision flag as well.
        if (GetAttributeBool(L"singleframe"))
            image.mFlags |= IMAGE_FLAG_MIN_SUBDIVIDE | IMAGE_FLAG_SINGLE_FRAME;
    } else if (isSound || isVoice) {
        // Both passes see every item, so only the pass that keeps the id takes one:
        // the first for the intro and persistent groups, the second for the game group.
        const bool takesId = (mGroup == 2) != mFirstPass;
        sound.mPath = file;
        if (takesId)
            sound.mId = (isSound ? gNextSoundId : gNextVoiceId).fetch_add(1);
    }

    if (mGroup == 2 && (isImage || isSound || isVoice)) {
        // An item is deferred when a dynamic path occurs anywhere in its folder and name:
        // images/levels matches images/levels/one/back. An empty path would match every file.
        for (const std::wstring& dynamic : mDynamicPaths) {
            if (wideFile.find(dynamic) == std::wstring::npos)
                continue;
            // The descriptor keeps the id taken above, so a sound or voice has the same id each
            // time it is loaded again.
            if (!mFirstPass) {
                if (isImage)
                    gDeferredImageMap().Set(name, image);
                else if (isSound)
                    gDeferredSoundMap().Set(name, sound);
                else
                    gDeferredVoiceMap().Set(name, sound);
            }
            // Both passes leave here before the count and the progress call, so deferred items are
            // part of neither.
            return;
        }
    }

    if (mGroup == 2) {
        if (mFirstPass) {
            // Counts one for each game item that reaches the progress call in the second pass. A
            // new early return for game items must therefore apply to both passes.
            ++mCount;
            return;
        }
    } else if (!mFirstPass) {
        return;
    }

    if (isImage) {
        gImageMap().Set(name, LoadImage(image));
        if (mGroup == 0) {
            std::lock_guard<std::mutex> lock(gIntroImageNames().mLock);
            gIntroImageNames().mNames.push_back(name);
        }
    } else if (element == L"alias") {
        // Only the two names are kept here; the target may not be loaded yet.
        if (HasAttribute(L"image"))
            gImageAliasMap().Set(name, GetAttribute(L"image"));
        else if (HasAttribute(L"sound"))
            gSoundAliasMap().Set(name, GetAttribute(L"sound"));
    } else if (isSound) {
        gSoundMap().Set(name, LoadSound(sound));
        if (mGroup == 0) {
            std::lock_guard<std::mutex> lock(gIntroSoundNames().mLock);
            gIntroSoundNames().mNames.push_back(name);
        }
    } else if (isVoice) {
        gVoiceMap().Set(name, LoadVoice(sound));
    } else if (element == L"music") {
        // The id is used up even when the load fails, and the registry then holds -1.
        const int id = gNextMusicId.fetch_add(1);
        MusicInterface* music = Music();
        gMusicMap().Set(name, music && music->LoadMusic(id, file + ".ogg") ? id : -1);
    }

    if (!mFirstPass && gGameApp)
        gGameApp->AdvanceLoadingProgress();
}

// The caller owns the image. Storing it in gImageMap hands it to the functions that delete the
// registry's images.
Image* Assets::LoadImage(const ImageDescriptor& descriptor)
{
    if (!gAppBase)
        return nullptr;
    Image* image = gAppBase->LoadImageFile(descriptor.mPath, descriptor.mPremultiply, descriptor.mCols,
                                           descriptor.mRows, descriptor.mFlags);
    if (image)
        image->mName = descriptor.mName;
    return image;
}

int Assets::LoadSound(const SoundDescriptor& descriptor)
{
    SoundManager* sounds = Sounds();
    return sounds && sounds->LoadSound(descriptor.mId, descriptor.mPath) ? descriptor.mId : -1;
}

int Assets::LoadVoice(const SoundDescriptor& descriptor)
{
    MusicInterface* voices = Voices();
    if (!voices)
        return -1;
    // The wav file is tried only when the ogg file fails, under the same id.
    if (voices->LoadMusic(descriptor.mId, descriptor.mPath + ".ogg") ||
        voices->LoadMusic(descriptor.mId, descriptor.mPath + ".wav"))
        return descriptor.mId;
    return -1;
}

Image* Assets::GetImage(const std::wstring& name)
{
    return gImageMap().Get(name);
}

int Assets::GetSoundId(const std::wstring& name)
{
    return gSoundMap().Get(name);
}

Image* Assets::GetOrLoadImage(const std::string& path, const std::wstring& name)
{
    // Found, not looked up: an image loaded here is no name that the data lacks.
    Image* found = nullptr;
    if (gImageMap().Find(name, found) && found)
        return found;
    ImageDescriptor descriptor;
    descriptor.mPath = path;
    descriptor.mName = name;
    Image* image = LoadImage(descriptor);
    // A failed load is stored as null, which the check above does not accept, so the next call
    // tries the file again.
    gImageMap().Set(name, image);
    return image;
}

// Deferred while no loaded object stands under the name: an entry that an early lookup
// left behind (null, 0) or a failed load (-1) does not count as loaded.
bool Assets::IsImageDeferred(const std::wstring& name)
{
    Image* image = nullptr;
    return !(gImageMap().Find(name, image) && image) && gDeferredImageMap().Contains(name);
}

bool Assets::IsSoundDeferred(const std::wstring& name)
{
    int id = 0;
    return !(gSoundMap().Find(name, id) && id > 0) && gDeferredSoundMap().Contains(name);
}

bool Assets::IsVoiceDeferred(const std::wstring& name)
{
    int id = 0;
    return !(gVoiceMap().Find(name, id) && id > 0) && gDeferredVoiceMap().Contains(name);
}

int Assets::PickRandomMusic(const std::wstring& part)
{
    MusicInterface* music = Music();
    std::vector<int> candidates;
    // The part may stand anywhere in the name, and an empty part matches each track. Tracks now
    // playing are left out, so the list can be empty even when names matched.
    for (const auto& [name, id] : gMusicMap().Snapshot())
        if (name.find(part) != std::wstring::npos && !(music && music->IsPlaying(id)))
            candidates.push_back(id);
    if (candidates.empty())
        return -1;
    return candidates[static_cast<size_t>(GetRandomInt(static_cast<int>(candidates.size())))];
}

void Assets::CollectAssetSet(const std::wstring& filter, LevelAssetSet& set)
{
    // The filter is matched against the file path, but the registry name goes into the set. Names
    // are only added, so calls with different filters can build up one set.
    const std::string narrow = NarrowString(filter);
    for (const auto& [name, descriptor] : gDeferredImageMap().Snapshot())
        if (descriptor.mPath.find(narrow) != std::string::npos)
            set.mImages.insert(name);
    for (const auto& [name, descriptor] : gDeferredSoundMap().Snapshot())
        if (descriptor.mPath.find(narrow) != std::string::npos)
            set.mSounds.insert(name);
    for (const auto& [name, descriptor] : gDeferredVoiceMap().Snapshot())
        if (descriptor.mPath.find(narrow) != std::string::npos)
            set.mVoices.insert(name);
}

void Assets::LoadAssetSet(const std::wstring& setName, const LevelAssetSet& set, const std::atomic<bool>& cancel)
{
    std::lock_guard<std::mutex> lock(gLevelAssetLock);
    // Asking again for the current set does nothing; a set without a name is walked each time.
    if (!setName.empty() && setName == gLastAssetSetName())
        return;

    SwapLevelNames(
        gLevelImageNames(), set.mImages, cancel, IsImageDeferred,
        [](const std::wstring& name) {
            ImageDescriptor descriptor;
            if (gDeferredImageMap().Find(name, descriptor))
                gImageMap().Set(name, LoadImage(descriptor));
        },
        [](const std::wstring& name) {
            Image* image = nullptr;
            if (gImageMap().Find(name, image))
                DeleteImage(image);
            // With the entry gone and the descriptor still in gDeferredImageMap, IsImageDeferred
            // is true again and a later set can reload the image.
            gImageMap().Erase(name);
        });
    SwapLevelNames(
        gLevelSoundNames(), set.mSounds, cancel, IsSoundDeferred,
        [](const std::wstring& name) {
            SoundDescriptor descriptor;
            if (gDeferredSoundMap().Find(name, descriptor))
                gSoundMap().Set(name, LoadSound(descriptor));
        },
        [](const std::wstring& name) {
            // The id is read from the registry, so the release has to come before the erase.
            ReleaseSoundId(gSoundMap().Get(name));
            gSoundMap().Erase(name);
        });
    SwapLevelNames(
        gLevelVoiceNames(), set.mVoices, cancel, IsVoiceDeferred,
        [](const std::wstring& name) {
            SoundDescriptor descriptor;
            if (gDeferredVoiceMap().Find(name, descriptor))
                gVoiceMap().Set(name, LoadVoice(descriptor));
        },
        [](const std::wstring& name) {
            UnloadTrack(Voices(), gVoiceMap().Get(name));
            gVoiceMap().Erase(name);
        });

    // After a cancelled walk the loaded names need not match the set, so its name is not kept;
    // otherwise the next request for it would be skipped as already loaded.
    gLastAssetSetName() = cancel.load(std::memory_order_acquire) ? std::wstring() : setName;
}

void Assets::FreeIntroAssets()
{
    std::deque<std::wstring> images, sounds;
    {
        std::lock_guard<std::mutex> lock(gIntroImageNames().mLock);
        // Swapping takes the list and leaves an empty one, so a second call finds nothing to free.
        images.swap(gIntroImageNames().mNames);
    }
    {
        std::lock_guard<std::mutex> lock(gIntroSoundNames().mLock);
        sounds.swap(gIntroSoundNames().mNames);
    }
    for (const std::wstring& name : images) {
        Image* image = nullptr;
        if (!gImageMap().Find(name, image))
            continue;
        // An alias of a freed image would be left pointing at it.
        for (const auto& [alias, target] : gImageAliasMap().Snapshot()) {
            Image* aliased = nullptr;
            // The pointer comparison spares an alias whose name now holds a different image.
            if (target == name && gImageMap().Find(alias, aliased) && aliased == image)
                gImageMap().Erase(alias);
        }
        DeleteImage(image);
        gImageMap().Erase(name);
    }
    for (const std::wstring& name : sounds) {
        int id = 0;
        if (!gSoundMap().Find(name, id))
            continue;
        for (const auto& [alias, target] : gSoundAliasMap().Snapshot())
            if (target == name)
                gSoundMap().Erase(alias);
        ReleaseSoundId(id);
        gSoundMap().Erase(name);
    }
}

void Assets::ReleaseAll()
{
    // If logo and its alias title hold the same pointer, erasing title first makes the loop below
    // delete the image once, not twice.
    for (const auto& [alias, target] : gImageAliasMap().Snapshot())
        gImageMap().Erase(alias);
    gImageAliasMap().Clear();
    for (const auto& [name, image] : gImageMap().Snapshot())
        DeleteImage(image);
    gImageMap().Clear();

    for (const auto& [alias, target] : gSoundAliasMap().Snapshot())
        gSoundMap().Erase(alias);
    gSoundAliasMap().Clear();
    // The sound manager and the players must still exist here: without them the release helpers do
    // nothing, while the registries are emptied all the same.
    for (const auto& [name, id] : gSoundMap().Snapshot())
        ReleaseSoundId(id);
    gSoundMap().Clear();
    for (const auto& [name, id] : gVoiceMap().Snapshot())
        UnloadTrack(Voices(), id);
    gVoiceMap().Clear();
    for (const auto& [name, id] : gMusicMap().Snapshot())
        UnloadTrack(Music(), id);
    gMusicMap().Clear();

    // With the level names and the set name forgotten, the next LoadAssetSet starts from nothing
    // loaded. The deferred descriptors are kept.
    std::lock_guard<std::mutex> lock(gLevelAssetLock);
    for (auto* names : {&gLevelImageNames(), &gLevelSoundNames(), &gLevelVoiceNames()}) {
        std::lock_guard<std::mutex> namesLock(names->mLock);
        names->mNames.clear();
    }
    gLastAssetSetName().clear();
}

// Call this only when the registries hold no earlier ids, or new items would share numbers with
// old ones.
void Assets::ResetIds()
{
    gNextSoundId = 1;
    gNextVoiceId = 1;
    gNextMusicId = 1;
}
