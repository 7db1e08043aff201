// The registries of asset ids, constants, texts and cursor hot spots. Each is built on
// first use, so that any start-up code may look names up and is destroyed before the
// registry it touched; shell/FrameworkGlobals.cpp builds them all at start-up in their
// place among the framework's globals.

#include "resources/AssetIds.h"
#include "resources/ConfigStats.h"
#include "resources/Constants.h"
#include "resources/Localization.h"

Registry<Image*>& gImageMap()
{
    static Registry<Image*> map{miss_record::kImage};
    return map;
}

Registry<int>& gSoundMap()
{
    static Registry<int> map{miss_record::kSound};
    return map;
}

Registry<int>& gVoiceMap()
{
    static Registry<int> map{miss_record::kVoice};
    return map;
}

Registry<int>& gMusicMap()
{
    static Registry<int> map{miss_record::kMusic};
    return map;
}

LockedNames<std::deque<std::wstring>>& gIntroImageNames()
{
    static LockedNames<std::deque<std::wstring>> names;
    return names;
}

LockedNames<std::deque<std::wstring>>& gIntroSoundNames()
{
    static LockedNames<std::deque<std::wstring>> names;
    return names;
}

Registry<std::wstring>& gImageAliasMap()
{
    static Registry<std::wstring> map;
    return map;
}

Registry<std::wstring>& gSoundAliasMap()
{
    static Registry<std::wstring> map;
    return map;
}

Registry<ImageDescriptor>& gDeferredImageMap()
{
    static Registry<ImageDescriptor> map;
    return map;
}

Registry<SoundDescriptor>& gDeferredSoundMap()
{
    static Registry<SoundDescriptor> map;
    return map;
}

Registry<SoundDescriptor>& gDeferredVoiceMap()
{
    static Registry<SoundDescriptor> map;
    return map;
}

std::wstring& gLastAssetSetName()
{
    static std::wstring name;
    return name;
}

LockedNames<std::set<std::wstring>>& gLevelImageNames()
{
    static LockedNames<std::set<std::wstring>> names;
    return names;
}

LockedNames<std::set<std::wstring>>& gLevelSoundNames()
{
    static LockedNames<std::set<std::wstring>> names;
    return names;
}

LockedNames<std::set<std::wstring>>& gLevelVoiceNames()
{
    static LockedNames<std::set<std::wstring>> names;
    return names;
}

Registry<int>& gIntConstantMap()
{
    static Registry<int> map{miss_record::kIntConstant};
    return map;
}

Registry<float>& gRealConstantMap()
{
    static Registry<float> map{miss_record::kRealConstant};
    return map;
}

// A colour that constants.xml does not define reads as opaque white, which leaves a tint as it is.
Registry<Color>& gColorConstantMap()
{
    static Registry<Color> map{miss_record::kColorConstant, Color(255, 255, 255, 255, false)};
    return map;
}

Registry<std::wstring>& gLocalizedTextMap()
{
    static Registry<std::wstring> map{miss_record::kText};
    return map;
}

Registry<CursorHotSpot>& gCursorHotSpotMap()
{
    static Registry<CursorHotSpot> map;
    return map;
}
