// The framework's process-wide objects, built in one fixed order and destroyed in
// the reverse order.
//
// Two forms, so that no start-up or exit code of another file can reach one that is
// not built yet or already gone:
// - objects that are constant-initialised and trivially destroyed (the colours, the
//   locks, the glyph queue, the random generator, the stopwatch) are plain objects:
//   they hold their values before any code runs and are never torn down;
// - the others (containers, texts) are each built on first use through an accessor
//   that carries the global's name (gIntConstantMap().Get(...)). Whatever static object
//   touches one in its constructor is destroyed before it, so its destructor may still
//   use it.
// Each layer defines its own: base/BaseGlobals.cpp (profiler tables, data folder, log
// path, generator, stopwatch), resources/ResourceGlobals.cpp (asset ids, constants,
// texts, cursor hot spots) and this file (images, fonts, scratch images, shader
// sources, blit arrays). The start-up of this file touches all of them in the order
// of the table below, each completely before the next, which gives that order to
// their building and the reverse to their destruction.
//
// The registries free only their containers: the images, fonts and sounds they
// point to are deleted by the application before.

#include "shell/FrameworkGlobals.h"

#include "base/BaseGlobals.h"
#include "base/HighResTimer.h"
#include "base/Random.h"
#include "base/SectionProfiler.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageInterface.h"
#include "graphics/ShaderProgram.h"
#include "resources/AssetIds.h"
#include "resources/ConfigStats.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "shell/CrashCatcher.h"
#include "widgets/ButtonWidget.h"

#include <map>

static_assert(kGlyphDrawRecords == ImageFont::kMaxGlyphRecords);

// ---- constant-initialised ----

constinit const Color gColorBlack(0, 0, 0, 255, false);
constinit const Color gColorWhite(255, 255, 255, 255, false);
constinit std::mutex gScratchImageLock;
constinit GlyphDrawRecord gFontDrawRecords[kGlyphDrawRecords];
constinit GlyphDrawRecord* gGlyphOrderHeads[kGlyphOrderBuckets] = {};
constinit GlyphDrawRecord* gGlyphOrderTails[kGlyphOrderBuckets] = {};
constinit std::mutex gFontDrawLock;
constinit int gOpacityThreshold = 256;

// ---- built on first use ----

std::map<std::wstring, Font*>& gFontMap()
{
    static std::map<std::wstring, Font*> map;
    return map;
}

ImageInterface& gNullImage()
{
    static ImageInterface image;
    return image;
}

std::vector<Image*>& gScratchImagePool()
{
    static std::vector<Image*> pool;
    return pool;
}

std::map<std::string, std::string>& gShaderSourceCache()
{
    static std::map<std::string, std::string> cache;
    return cache;
}

std::vector<uint16_t>& gBlitIndices()
{
    static std::vector<uint16_t> indices;
    return indices;
}

std::vector<PlainVertex>& gBlitVertices()
{
    static std::vector<PlainVertex> vertices;
    return vertices;
}

std::vector<TwoTextureVertex>& gBlitVertices2Tex()
{
    static std::vector<TwoTextureVertex> vertices;
    return vertices;
}

std::vector<LitVertex>& gBlitVerticesNormal()
{
    static std::vector<LitVertex> vertices;
    return vertices;
}

// ---- the order ----

namespace {

// The table, top to bottom. The constant-initialised ones are named in their places.
bool BuildFrameworkGlobalsInOrder()
{
    gImageMap();
    gSoundMap();
    gVoiceMap();
    gMusicMap();
    gIntroImageNames();
    gIntroSoundNames();
    gImageAliasMap();
    gSoundAliasMap();
    gDeferredImageMap();
    gDeferredSoundMap();
    gDeferredVoiceMap();
    gLastAssetSetName();
    gLevelImageNames();
    gLevelSoundNames();
    gLevelVoiceNames();
    gFontMap();
    // gColorBlack, gColorWhite
    gNullImage();
    // gScratchImageLock
    gScratchImagePool();
    // gFontDrawRecords, gFontDrawLock
    gIntConstantMap();
    gRealConstantMap();
    gColorConstantMap();
    gCrashTitle();
    gCrashReport();
    gCrashUserText();
    gCrashDemoPath();
    gHTTPTransfer();
    gCrashHeaderText();
    gCrashUploadHost();
    gSubmitInfoText();
    gConnectFailedText();
    gProfileSections();
    // gProfileLock
    gProfileEvents();
    // gRandomGenerator
    gAppDataFolder();
    // The crash catcher is installed here, so that it is put back only after every later
    // global is gone and before the crash texts above go.
    CrashCatcher::InstallUntilExit();
    // gHighResTimer
    gLogPath();
    gLocalizedTextMap();
    gShaderSourceCache();
    gCursorHotSpotMap();
    gBlitIndices();
    gBlitVertices();
    gBlitVertices2Tex();
    gBlitVerticesNormal();
    return true;
}

[[maybe_unused]] const bool gBuiltAtStartUp = BuildFrameworkGlobalsInOrder();

} // namespace
