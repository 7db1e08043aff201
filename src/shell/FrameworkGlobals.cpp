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
#include "shell/CrashCatcher.h"
#include "shell/HTTPTransfer.h"
#include "shell/HighResTimer.h"
#include "shell/Random.h"
#include "shell/SectionProfiler.h"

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

// ---- built on first use ----

namespace {

struct FrameworkGlobals {
    // The image registry, the intro queues, the alias and deferred maps, the last asset
    // set name and the level name sets of assets.xml come first, before mSoundMap.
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
    std::string mCrashTitle;
    std::string mCrashReport;
    std::string mCrashUserText;
    std::string mCrashDemoPath;
    HTTPTransfer mHTTPTransfer;
    const std::wstring mCrashHeaderText = L"An unexpected error has occured!";
    std::string mCrashUploadHost;
    const std::wstring mSubmitInfoText =
        L"Please help out by providing as much information as you can about this crash.";
    const std::wstring mConnectFailedText = L"Failed to connect to server.";
    std::map<std::string, ProfileSection> mProfileSections;
    // gProfileLock
    std::vector<ProfileEvent> mProfileEvents;
    // gRandomGenerator
    std::string mAppDataFolder;
    // The crash catcher is installed here, so that it is put back only after every later
    // global is gone and before the crash texts above go.
    struct CrashCatcherInstallation {
        CrashCatcherInstallation() { CrashCatcher::Install(); }
        ~CrashCatcherInstallation() { CrashCatcher::Uninstall(); }
    } mCrashCatcher;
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
std::string& gCrashTitle() { return Globals().mCrashTitle; }
std::string& gCrashReport() { return Globals().mCrashReport; }
std::string& gCrashUserText() { return Globals().mCrashUserText; }
std::string& gCrashDemoPath() { return Globals().mCrashDemoPath; }
HTTPTransfer& gHTTPTransfer() { return Globals().mHTTPTransfer; }
const std::wstring& gCrashHeaderText() { return Globals().mCrashHeaderText; }
std::string& gCrashUploadHost() { return Globals().mCrashUploadHost; }
const std::wstring& gSubmitInfoText() { return Globals().mSubmitInfoText; }
const std::wstring& gConnectFailedText() { return Globals().mConnectFailedText; }
std::string& gAppDataFolder() { return Globals().mAppDataFolder; }
std::string& gLogPath() { return Globals().mLogPath; }
Registry<std::wstring>& gLocalizedTextMap() { return Globals().mLocalizedTextMap; }
std::map<std::string, std::string>& gShaderSourceCache() { return Globals().mShaderSourceCache; }
Registry<CursorHotSpot>& gCursorHotSpotMap() { return Globals().mCursorHotSpotMap; }
std::vector<uint16_t>& gBlitIndices() { return Globals().mBlitIndices; }
std::vector<PlainVertex>& gBlitVertices() { return Globals().mBlitVertices; }
std::vector<TwoTextureVertex>& gBlitVertices2Tex() { return Globals().mBlitVertices2Tex; }
std::vector<LitVertex>& gBlitVerticesNormal() { return Globals().mBlitVerticesNormal; }
