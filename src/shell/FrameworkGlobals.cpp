// The framework's process-wide objects, all defined here in the order in which they
// are built; they are destroyed in the reverse order.
//
// Two forms, so that no start-up or exit code of another file can reach one that is
// not built yet or already gone:
// - objects that are constant-initialised and trivially destroyed (the colours, the
//   locks, the glyph queue, the random generator, the stopwatch) are plain objects:
//   they hold their values before any code runs and are never torn down;
// - the others (containers, texts) are members of one block built on first use
//   through its accessors, and at the latest during this file's start-up. Whatever
//   static object touches one in its constructor was built after the block and is
//   therefore destroyed before it, so its destructor may still use them.
// Their accessors carry the globals' names, so a use reads gIntConstantMap().Get(...).
//
// The registries free only their containers: the images, fonts and sounds they
// point to are deleted by the application before.

#include "shell/FrameworkGlobals.h"

#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageInterface.h"
#include "graphics/ShaderProgram.h"
#include "resources/AssetIds.h"
#include "resources/ConfigStats.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "widgets/ButtonWidget.h"
#include "base/HighResTimer.h"
#include "base/Random.h"
#include "base/SectionProfiler.h"

#include <map>

static_assert(kGlyphDrawRecords == ImageFont::kMaxGlyphRecords);

// ---- constant-initialised, in their places of the order ----

constinit const Color gColorBlack(0, 0, 0, 255, false);
constinit const Color gColorWhite(255, 255, 255, 255, false);
constinit std::mutex gScratchImageLock;
constinit GlyphDrawRecord gFontDrawRecords[kGlyphDrawRecords];
constinit GlyphDrawRecord* gGlyphOrderHeads[kGlyphOrderBuckets] = {};
constinit GlyphDrawRecord* gGlyphOrderTails[kGlyphOrderBuckets] = {};
constinit std::mutex gFontDrawLock;
constinit std::recursive_mutex gProfileLock;
constinit MersenneTwister gRandomGenerator(4357);
constinit HighResTimer gHighResTimer;
constinit int gOpacityThreshold = 256;

// ---- built on first use ----

namespace {

struct FrameworkGlobals {
    Registry<Image*> mImageMap;
    // The intro queues, the alias and deferred maps, the last asset set name and the
    // level name sets of assets.xml come here, before mSoundMap.
    Registry<int> mSoundMap;
    Registry<int> mVoiceMap;
    Registry<int> mMusicMap;
    std::map<std::wstring, Font*> mFontMap;
    // gColorBlack, gColorWhite
    ImageInterface mNullImage;
    // gScratchImageLock
    std::vector<Image*> mScratchImagePool;
    // gFontDrawRecords, gFontDrawLock
    Registry<int> mIntConstantMap;
    Registry<float> mRealConstantMap;
    Registry<Color> mColorConstantMap{gColorWhite};
    // The crash report's texts and upload host and the HTTP transfer go here.
    std::map<std::string, ProfileSection> mProfileSections;
    // gProfileLock
    std::vector<ProfileEvent> mProfileEvents;
    // gRandomGenerator
    std::string mAppDataFolder;
    // The crash catcher is installed here, so that it is put back only after every later
    // global is gone and before the crash texts above go.
    // gHighResTimer
    std::string mLogPath;
    Registry<std::wstring> mLocalizedTextMap;
    std::map<std::string, std::string> mShaderSourceCache;
    Registry<CursorHotSpot> mCursorHotSpotMap;
    std::vector<uint16_t> mBlitIndices;
    std::vector<PlainVertex> mBlitVertices;
    std::vector<TwoTextureVertex> mBlitVertices2Tex;
    std::vector<LitVertex> mBlitVerticesNormal;
};

FrameworkGlobals& Globals()
{
    static FrameworkGlobals globals;
    return globals;
}

// Built during start-up even when no other start-up code asked for them.
[[maybe_unused]] const FrameworkGlobals& gBuiltAtStartUp = Globals();

} // namespace

Registry<Image*>& gImageMap() { return Globals().mImageMap; }
Registry<int>& gSoundMap() { return Globals().mSoundMap; }
Registry<int>& gVoiceMap() { return Globals().mVoiceMap; }
Registry<int>& gMusicMap() { return Globals().mMusicMap; }
std::map<std::wstring, Font*>& gFontMap() { return Globals().mFontMap; }
ImageInterface& gNullImage() { return Globals().mNullImage; }
std::vector<Image*>& gScratchImagePool() { return Globals().mScratchImagePool; }
Registry<int>& gIntConstantMap() { return Globals().mIntConstantMap; }
Registry<float>& gRealConstantMap() { return Globals().mRealConstantMap; }
Registry<Color>& gColorConstantMap() { return Globals().mColorConstantMap; }
std::map<std::string, ProfileSection>& gProfileSections() { return Globals().mProfileSections; }
std::vector<ProfileEvent>& gProfileEvents() { return Globals().mProfileEvents; }
std::string& gAppDataFolder() { return Globals().mAppDataFolder; }
std::string& gLogPath() { return Globals().mLogPath; }
Registry<std::wstring>& gLocalizedTextMap() { return Globals().mLocalizedTextMap; }
std::map<std::string, std::string>& gShaderSourceCache() { return Globals().mShaderSourceCache; }
Registry<CursorHotSpot>& gCursorHotSpotMap() { return Globals().mCursorHotSpotMap; }
std::vector<uint16_t>& gBlitIndices() { return Globals().mBlitIndices; }
std::vector<PlainVertex>& gBlitVertices() { return Globals().mBlitVertices; }
std::vector<TwoTextureVertex>& gBlitVertices2Tex() { return Globals().mBlitVertices2Tex; }
std::vector<LitVertex>& gBlitVerticesNormal() { return Globals().mBlitVerticesNormal; }
