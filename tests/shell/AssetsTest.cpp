// assets.xml and the asset registries over a fixture folder of tiny images and
// stand-in sound and music players that record what they are asked.

#include "shell/Assets.h"

#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "shell/GameApp.h"
#include "support/NullSoundManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Loads what the fixture folder holds (a file named "<path>.wav" exists), fails the rest.
class RecordingSounds : public NullSoundManager {
public:
    // Takes the name without its extension, because the extension is added here when the disk is
    // checked.
    bool LoadSound(int id, const std::string& fileName) override
    {
        // The request is noted before its outcome is known, so failed loads are in the list too.
        loads.push_back({id, fileName});
        return std::filesystem::exists(fileName + ".wav");
    }
    void ReleaseSound(int id) override { released.push_back(id); }

    std::vector<std::pair<int, std::string>> loads;
    std::vector<int> released;
};

class RecordingTracks : public MusicInterface {
public:
    bool LoadMusic(int id, const std::string& fileName) override
    {
        loads.push_back({id, fileName});
        return std::filesystem::exists(fileName);
    }
    void UnloadMusic(int id) override { unloaded.push_back(id); }
    bool IsPlaying(int id) override { return playing.count(id) != 0; }

    std::vector<std::pair<int, std::string>> loads;
    std::vector<int> unloaded;
    // Filled by hand in a test. Loading a track does not add it here, so a loaded track counts as
    // idle until a test says otherwise.
    std::set<int> playing;
};

// Gives the tests a public way to read how many loading tasks the app has counted as done.
class CountingApp : public GameApp {
public:
    CountingApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    int Steps() const { return LoadingTasksDone(); }
};

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registries are shared by the whole process, so a test must not start with entries
        // from an earlier one. This runs before the recorders exist, so nothing released here
        // appears in their lists.
        ClearRegistries();
        mOld = std::filesystem::current_path();
        // The paths in assets.xml are relative, so the loading code finds the fixture's files only
        // while this is the working directory.
        std::filesystem::current_path(mDir.Path());
        // Each recorder is reachable by two pointers: the app's, through which it is asked to
        // load, and the fixture's, through which a test reads what was asked. They must name the
        // same object.
        mApp.mSoundManager = mSounds = new RecordingSounds();
        mApp.mVoicePlayer = mVoices = new RecordingTracks();
        mApp.mMusicInterface = mMusic = new RecordingTracks();
    }
    void TearDown() override
    {
        // Releases while the app and its players still exist. The working directory is then moved
        // out of the fixture folder before mDir is destroyed.
        Assets::ReleaseAll();
        ClearRegistries();
        std::filesystem::current_path(mOld);
    }
    static void ClearRegistries()
    {
        Assets::ReleaseAll();
        // Releasing does not forget the deferred items: a level set can be loaded again after
        // ReleaseAll. They have to be cleared separately or they would leak into the next test.
        gDeferredImageMap().Clear();
        gDeferredSoundMap().Clear();
        gDeferredVoiceMap().Clear();
        for (auto* names : {&gIntroImageNames(), &gIntroSoundNames()})
            names->mNames.clear();
        // Tests expect exact ids such as 1 and 2, which holds only if numbering starts over for
        // each test.
        Assets::ResetIds();
    }
    // Creates the parent folders first, since an output stream does not create them, and writes in
    // binary so the bytes land unchanged.
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(mDir.File(name)).parent_path());
        std::ofstream(mDir.File(name), std::ios::binary) << text;
    }
    void Png(const std::string& name, int width, int height)
    {
        std::filesystem::create_directories(std::filesystem::path(mDir.File(name)).parent_path());
        ImageData data;
        // A failed ASSERT returns from this helper only, not from the calling test, which goes on
        // and fails later at its own checks.
        ASSERT_TRUE(data.Allocate(width, height));
        ASSERT_TRUE(WritePNGImage(mDir.File(name), &data));
    }
    // Both passes, as Init and the loading thread run them.
    void LoadBoth(int* counted = nullptr)
    {
        // The constructor does the work. With true it loads the intro and persistent groups and
        // counts the game items; with false it loads the game group. The order matters, because
        // game aliases may point at images from the first pass.
        Assets first(true);
        if (counted)
            *counted = first.mCount;
        Assets second(false);
    }

    TempFolder mDir;
    std::filesystem::path mOld;
    CountingApp mApp;
    RecordingSounds* mSounds = nullptr;
    RecordingTracks* mVoices = nullptr;
    RecordingTracks* mMusic = nullptr;
};

} // namespace

TEST_F(AssetsTest, GroupsLoadInTheirPassesAndDynamicGameItemsAreOnlyRemembered)
{
    Png("images/intro/logo.png", 4, 4);
    Png("images/ui/cursor.png", 2, 2);
    Png("images/ui/sheet.png", 8, 4);
    Png("images/levels/one/bg1.png", 2, 2);
    Write("properties/assets.xml",
          "<assets><intro><image name=\"logo\" path=\"images/intro\"/></intro>"
          "<persistent><image name=\"cursor\" path=\"images/ui\" premultiply=\"false\"/></persistent>"
          "<game><dynamic path=\"images/levels\"/>"
          "<image name=\"sheet\" path=\"images/ui\" cols=\"4\" rows=\"2\" singleframe=\"true\"/>"
          "<image name=\"bg1\" path=\"images/levels/one\"/>"
          "<thing name=\"x\" path=\"y\"/></game></assets>");

    Assets first(true);
    EXPECT_EQ(first.mCount, 2) << "sheet and the unknown element; not the dynamic bg1";
    ASSERT_NE(gImageMap().Get(L"logo"), nullptr);
    EXPECT_EQ(gImageMap().Get(L"logo")->mName, L"logo");
    ASSERT_NE(gImageMap().Get(L"cursor"), nullptr);
    EXPECT_FALSE(gImageMap().Contains(L"sheet")) << "the game group waits for the loading thread";
    // The first pass only counts the game items; none of them is a finished step yet.
    EXPECT_EQ(mApp.Steps(), 0);

    Assets second(false);
    // Equals mCount from the first pass. The unknown element loads nothing but is counted in both
    // places, so progress can reach its total.
    EXPECT_EQ(mApp.Steps(), 2) << "one step per game item that reached loading";
    Image* sheet = gImageMap().Get(L"sheet");
    ASSERT_NE(sheet, nullptr);
    // The picture is 8 by 4 pixels, so 4 columns and 2 rows make cells of 2 by 2.
    EXPECT_EQ(sheet->mNumCols, 4);
    EXPECT_EQ(sheet->mNumRows, 2);
    EXPECT_EQ(sheet->mFlags, IMAGE_FLAG_MIN_SUBDIVIDE | IMAGE_FLAG_SINGLE_FRAME);
    EXPECT_EQ(gImageMap().Get(L"cursor")->mFlags, 0);
    // Has to come before the Get of bg1 further down, which adds an entry under that name.
    EXPECT_FALSE(gImageMap().Contains(L"bg1"));
    ImageDescriptor bg1;
    ASSERT_TRUE(gDeferredImageMap().Find(L"bg1", bg1));
    // Folder, slash and name are joined without an extension. The dynamic path images/levels also
    // covers its subfolder one.
    EXPECT_EQ(bg1.mPath, "images/levels/one/bg1");
    // The element gives no cols, premultiply or flags, so these are the defaults: one column,
    // premultiplied, no flags.
    EXPECT_EQ(bg1.mCols, 1);
    EXPECT_TRUE(bg1.mPremultiply);
    EXPECT_EQ(bg1.mFlags, 0);
    EXPECT_TRUE(Assets::IsImageDeferred(L"bg1"));

    LevelAssetSet set;
    // The level name one matches the folder below images/levels. Collecting gathers names and
    // loads nothing, so bg1 is still deferred afterwards.
    Assets::CollectAssetSet(L"one", set);
    EXPECT_EQ(set.mImages, std::set<std::wstring>{L"bg1"});
    EXPECT_TRUE(Assets::IsImageDeferred(L"bg1"));
    gImageMap().Get(L"bg1");  // an early lookup leaves a null entry behind
    EXPECT_TRUE(Assets::IsImageDeferred(L"bg1")) << "a null entry is not a loaded image";
}

// Numbers run on through both passes: a is 1, b is 2, c is 3, e is 4, d is 5 and the second a is
// 6.
TEST_F(AssetsTest, SoundIdsCountFromOneInDocumentOrderAndAFailedLoadKeepsItsNumber)
{
    Write("sounds/a.wav", "x");
    Write("sounds/b.wav", "x");
    Write("sounds/d.wav", "x");
    Write("sounds/lv/e.wav", "x");
    Write("properties/assets.xml",
          "<assets><persistent><sound name=\"a\" path=\"sounds\"/></persistent>"
          "<game><dynamic path=\"sounds/lv\"/><sound name=\"b\" path=\"sounds\"/>"
          "<sound name=\"c\" path=\"sounds\"/><sound name=\"e\" path=\"sounds/lv\"/>"
          "<sound name=\"d\" path=\"sounds\"/><sound name=\"a\" path=\"sounds\"/></game></assets>");
    LoadBoth();
    EXPECT_EQ(gSoundMap().Get(L"b"), 2);
    // No c.wav is written, so number 3 is used up by the failed load and the name yields -1.
    EXPECT_EQ(gSoundMap().Get(L"c"), -1) << "failed";
    SoundDescriptor e;
    ASSERT_TRUE(gDeferredSoundMap().Find(L"e", e));
    EXPECT_EQ(e.mId, 4) << "a deferred sound takes its number too";
    EXPECT_EQ(gSoundMap().Get(L"d"), 5);
    // The name now leads to 6 instead of the 1 it received in the persistent group.
    EXPECT_EQ(gSoundMap().Get(L"a"), 6) << "a repeated name gets a new number, never one in use";
}

TEST_F(AssetsTest, AliasesShareTheirTargetAndAreFreedOnce)
{
    Png("i/a.png", 2, 2);
    Write("s/snd.wav", "x");
    Write("properties/assets.xml",
          "<assets><game><image name=\"a\" path=\"i\"/><alias name=\"b\" image=\"a\"/>"
          "<sound name=\"snd\" path=\"s\"/><alias name=\"snd2\" sound=\"snd\"/>"
          "<alias name=\"none\" image=\"missing\"/></game></assets>");
    LoadBoth();
    ASSERT_NE(gImageMap().Get(L"a"), nullptr);
    EXPECT_EQ(gImageMap().Get(L"b"), gImageMap().Get(L"a"));
    // An alias whose target does not exist yields null instead of some other image.
    EXPECT_EQ(gImageMap().Get(L"none"), nullptr);
    EXPECT_EQ(gSoundMap().Get(L"snd2"), gSoundMap().Get(L"snd"));
    Assets::ReleaseAll();  // ASan reports a second delete of the shared image
    EXPECT_EQ(gImageMap().Size(), 0u);
    // Both snd and snd2 lead to id 1, yet the list holds a single 1.
    EXPECT_EQ(mSounds->released, std::vector<int>{1}) << "the alias's id is released with its target only";
}

TEST_F(AssetsTest, VoicesTryOggThenWavAndMusicIsPickedAmongTracksNotPlaying)
{
    Write("v/hello.wav", "x");
    Write("m/Track1.ogg", "x");
    Write("m/Track2.ogg", "x");
    Write("m/Menu.ogg", "x");
    Write("properties/assets.xml",
          "<assets><game><voice name=\"hello\" path=\"v\"/><music name=\"Track1\" path=\"m\"/>"
          "<music name=\"Track2\" path=\"m\"/><music name=\"Menu\" path=\"m\"/>"
          "<music name=\"Gone\" path=\"m\"/></game></assets>");
    LoadBoth();
    // Voices and music are numbered apart: hello is voice 1 while Track1 is music 1 and Track2 is
    // music 2.
    EXPECT_EQ(gVoiceMap().Get(L"hello"), 1);
    // Two requests for one voice: the ogg is missing and fails, then the wav is found.
    ASSERT_EQ(mVoices->loads.size(), 2u);
    EXPECT_EQ(mVoices->loads[0].second, "v/hello.ogg");
    EXPECT_EQ(mVoices->loads[1].second, "v/hello.wav");
    EXPECT_EQ(gMusicMap().Get(L"Track2"), 2);
    EXPECT_EQ(gMusicMap().Get(L"Gone"), -1);

    EXPECT_EQ(Assets::PickRandomMusic(L"Nothing"), -1);
    // Track1 is busy, which leaves id 2 as the one match. Menu is idle too, but its name does not
    // fit.
    mMusic->playing = {1};
    // The choice is random, so a single call could hit 2 by luck. If busy tracks were not left
    // out, an even pick between two would pass all ten calls about once in 1024.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Assets::PickRandomMusic(L"Track"), 2);
    mMusic->playing = {1, 2};
    // With both matching tracks busy the answer is -1, although Menu is still idle.
    EXPECT_EQ(Assets::PickRandomMusic(L"Track"), -1);
}

TEST_F(AssetsTest, LevelSetsLoadOnceSwapWhatDiffersAndRunAgainAfterACancel)
{
    for (const char* n : {"x", "y", "z"})
        Png(std::string("lv/") + n + ".png", 2, 2);
    Write("properties/assets.xml",
          "<assets><game><dynamic path=\"lv\"/><image name=\"x\" path=\"lv\"/>"
          "<image name=\"y\" path=\"lv\"/><image name=\"z\" path=\"lv\"/></game></assets>");
    LoadBoth();
    // The flag is the cancel request: go never cancels, stop is cancelled from the start.
    const std::atomic<bool> go{false}, stop{true};

    LevelAssetSet a, b;
    a.mImages = {L"x", L"y"};
    b.mImages = {L"y", L"z"};
    Assets::LoadAssetSet(L"A", a, go);
    // This pointer is kept to tell an image that stayed loaded from one that was deleted and
    // loaded again.
    Image* y = gImageMap().Get(L"y");
    ASSERT_NE(gImageMap().Get(L"x"), nullptr);
    ASSERT_NE(y, nullptr);
    Assets::LoadAssetSet(L"A", a, go);
    EXPECT_EQ(gImageMap().Get(L"y"), y) << "the same set again does nothing";

    // Going from x and y to y and z removes x, adds z and leaves y alone.
    Assets::LoadAssetSet(L"B", b, go);
    EXPECT_FALSE(gImageMap().Contains(L"x")) << "x was deleted";
    EXPECT_EQ(gImageMap().Get(L"y"), y) << "y stayed loaded";
    EXPECT_NE(gImageMap().Get(L"z"), nullptr);

    // Loaded now are y and z, wanted are x and y. Unloading z still happens, loading x does not.
    Assets::LoadAssetSet(L"A", a, stop);
    EXPECT_FALSE(gImageMap().Contains(L"x")) << "a cancelled load loads nothing more";
    EXPECT_FALSE(gImageMap().Contains(L"z")) << "but still unloads what the new set does not need";
    // A cancelled set must not be remembered as loaded, or this call would be skipped like the
    // repeated one above and x would stay missing.
    Assets::LoadAssetSet(L"A", a, go);
    EXPECT_NE(gImageMap().Get(L"x"), nullptr) << "after a cancel the same name runs again";
}

TEST_F(AssetsTest, AfterReleasingEverythingTheSameLevelSetLoadsAgain)
{
    Png("lv/x.png", 2, 2);
    Write("properties/assets.xml", "<assets><game><dynamic path=\"lv\"/><image name=\"x\" path=\"lv\"/></game></assets>");
    LoadBoth();
    const std::atomic<bool> go{false};
    LevelAssetSet a;
    a.mImages = {L"x"};
    Assets::LoadAssetSet(L"A", a, go);
    ASSERT_NE(gImageMap().Get(L"x"), nullptr);
    Assets::ReleaseAll();  // the image is gone with the registry
    // The same name as before, so this loads only if ReleaseAll also forgot which set was current.
    Assets::LoadAssetSet(L"A", a, go);
    EXPECT_NE(gImageMap().Get(L"x"), nullptr) << "the set is no longer taken as loaded";
    // A set that needs nothing, so switching to it can only unload.
    LevelAssetSet none;
    Assets::LoadAssetSet(L"B", none, go);  // ASan reports a second delete of the released image
    EXPECT_FALSE(gImageMap().Contains(L"x"));
}

// The alias L sits in the game group but points at an intro image. Freeing has to look for it by
// the image it shares, since its own name is not an intro name.
TEST_F(AssetsTest, FreeingTheIntroGroupDropsItsImagesSoundsAndTheAliasesOnThem)
{
    Png("i/letter.png", 2, 2);
    Png("i/keep.png", 2, 2);
    Write("s/ding.wav", "x");
    Write("properties/assets.xml",
          "<assets><intro><image name=\"letter\" path=\"i\"/><sound name=\"ding\" path=\"s\"/></intro>"
          "<persistent><image name=\"keep\" path=\"i\"/></persistent>"
          "<game><alias name=\"L\" image=\"letter\"/></game></assets>");
    LoadBoth();
    ASSERT_EQ(gImageMap().Get(L"L"), gImageMap().Get(L"letter"));
    Assets::FreeIntroAssets();
    EXPECT_FALSE(gImageMap().Contains(L"letter"));
    EXPECT_FALSE(gImageMap().Contains(L"L")) << "no alias is left on a deleted image";
    EXPECT_FALSE(gSoundMap().Contains(L"ding"));
    // ding is the only sound and so has id 1, released once.
    EXPECT_EQ(mSounds->released, std::vector<int>{1});
    EXPECT_NE(gImageMap().Get(L"keep"), nullptr);
    EXPECT_TRUE(gIntroImageNames().mNames.empty());
}

TEST_F(AssetsTest, GetOrLoadImageStoresUnderTheNameAndAMissingFileStaysNull)
{
    Png("f/layer.png", 3, 1);
    // The path carries no extension. Width 3 shows that the pixels came from layer.png.
    Image* image = Assets::GetOrLoadImage("f/layer", L"layer");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 3);
    // There is no f/other file. The name alone decides, so the path is not even needed once the
    // name is loaded.
    EXPECT_EQ(Assets::GetOrLoadImage("f/other", L"layer"), image) << "a loaded name is not loaded again";
    EXPECT_EQ(Assets::GetOrLoadImage("f/missing", L"missing"), nullptr);
    // A failed load leaves a null entry, so Contains does not prove that an image is there; the
    // pointer must be checked.
    EXPECT_TRUE(gImageMap().Contains(L"missing"));
}
