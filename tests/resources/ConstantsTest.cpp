/*
 * Checks how properties/constants.xml is loaded into global maps, one each for integers, reals and
 * colours, and how the static getters read them. Constructing a Constants object does the whole
 * load; the object can then go, since the values stay in the maps. A getter asked for a missing
 * name returns a default and also enters it, which several tests observe through Contains and
 * Size. Sound, voice and music tags are turned into asset numbers during the load, so the asset
 * maps must be filled first.
 */
#include "resources/AssetIds.h"
#include "resources/Constants.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace restest;

namespace {

class ConstantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maps outlive each test, and both entries left by a load and those left by a failed
        // lookup would disturb the sizes and defaults checked later.
        gIntConstantMap().Clear();
        gRealConstantMap().Clear();
        gColorConstantMap().Clear();
        gSoundMap().Clear();
        gVoiceMap().Clear();
        gMusicMap().Clear();
    }
    void Load(const std::string& xml)
    {
        WriteFile(mDir.File("properties/constants.xml"), xml);
        ScopedCurrentFolder cd(mDir.Path());
        Constants constants;
    }
    TempFolder mDir;
};

}  // namespace

TEST_F(ConstantsTest, IntegersAndReals)
{
    // An integer is read as far as its digits go, so "7px" gives 7 and 0x1F gives 16 + 15 = 31,
    // while an empty or absent value gives 0. A real is stricter: "1e3" gives 0, neither 1 nor
    // 1000.
    Load("<constants>"
         "<int tag=\"a\" value=\"12\"/><int tag=\"b\" value=\"-3\"/><int tag=\"c\" value=\"0x1F\"/>"
         "<int tag=\"d\" value=\"7px\"/><int tag=\"e\" value=\"\"/><int tag=\"f\"/>"
         "<real tag=\"a\" value=\"0.25\"/><real tag=\"r\" value=\"-1.5\"/><real tag=\"bad\" value=\"1e3\"/>"
         "<other tag=\"ignored\" value=\"9\"/>"
         "</constants>");
    struct Case {
        const wchar_t* tag;
        int value;
    } ints[] = {{L"a", 12}, {L"b", -3}, {L"c", 31}, {L"d", 7}, {L"e", 0}, {L"f", 0}};
    for (const Case& c : ints)
        EXPECT_EQ(Constants::GetInt(c.tag), c.value) << c.tag;
    EXPECT_FLOAT_EQ(Constants::GetReal(L"a"), 0.25f);
    EXPECT_FLOAT_EQ(Constants::GetReal(L"r"), -1.5f);
    EXPECT_FLOAT_EQ(Constants::GetReal(L"bad"), 0.0f);
    EXPECT_FALSE(gIntConstantMap().Contains(L"ignored"));
    EXPECT_FALSE(gRealConstantMap().Contains(L"b")) << "int and real tags are separate entries";
}

TEST_F(ConstantsTest, ColoursWithAlphaDefaultingTo255)
{
    // An absent alpha means 255, but one that is present and empty reads as 0. The other channels
    // are 0 when absent.
    Load("<c><color tag=\"red\" red=\"200\"/><color tag=\"all\" red=\"1\" green=\"2\" blue=\"3\" alpha=\"4\"/>"
         "<color tag=\"empty_alpha\" alpha=\"\"/><color tag=\"hex\" green=\"0xFF\" blue=\"12px\"/></c>");
    struct Case {
        const wchar_t* tag;
        Color color;
    } cases[] = {
        {L"red", Color(200, 0, 0, 255)},
        {L"all", Color(1, 2, 3, 4)},
        {L"empty_alpha", Color(0, 0, 0, 0)},
        {L"hex", Color(0, 255, 12, 255)},
        {L"undefined", Color(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        Color got = Constants::GetColor(c.tag);
        EXPECT_EQ(got, c.color) << c.tag << ": " << got.mRed << "," << got.mGreen << "," << got.mBlue << ","
                                << got.mAlpha;
    }
    // Asking for the colour has entered it as opaque white.
    EXPECT_TRUE(gColorConstantMap().Contains(L"undefined"));
}

TEST_F(ConstantsTest, SoundVoiceAndMusicStoreTheAssetIds)
{
    gSoundMap().Set(L"click", 4);
    gVoiceMap().Set(L"hello", 2);
    gMusicMap().Set(L"theme", 1);
    // A negative number is passed on unchanged, so it stays distinct from the 0 of a name that is
    // not known.
    gSoundMap().Set(L"broken", -1);
    Load("<c><sound tag=\"button_sound\" value=\"click\"/><voice tag=\"v\" value=\"hello\"/>"
         "<music tag=\"m\" value=\"theme\"/><sound tag=\"none\" value=\"undefined\"/>"
         "<sound tag=\"failed\" value=\"broken\"/></c>");
    EXPECT_EQ(Constants::GetInt(L"button_sound"), 4);
    EXPECT_EQ(Constants::GetInt(L"v"), 2);
    EXPECT_EQ(Constants::GetInt(L"m"), 1);
    EXPECT_EQ(Constants::GetInt(L"none"), 0);
    EXPECT_EQ(Constants::GetInt(L"failed"), -1);
    EXPECT_TRUE(gSoundMap().Contains(L"undefined")) << "a missing asset name is entered with 0";
}

TEST_F(ConstantsTest, ReloadReplacesAndRemovesNothingLastValueWins)
{
    Load("<c><int tag=\"x\" value=\"1\"/><int tag=\"x\" value=\"2\"/><int tag=\"keep\" value=\"5\"/></c>");
    EXPECT_EQ(Constants::GetInt(L"x"), 2);
    // A load adds and overwrites without clearing, so "keep" survives from the first file.
    Load("<c><int tag=\"x\" value=\"3\"/></c>");
    EXPECT_EQ(Constants::GetInt(L"x"), 3);
    EXPECT_EQ(Constants::GetInt(L"keep"), 5);
}

TEST_F(ConstantsTest, MissingFileOrTagReadsTheDefaultAndEntersIt)
{
    ScopedCurrentFolder cd(mDir.Path());
    { Constants constants; }
    // Must be checked before the lookups below, as each of them adds an entry.
    EXPECT_EQ(gIntConstantMap().Size(), 0u);
    EXPECT_EQ(Constants::GetInt(L"logging"), 0);
    EXPECT_FLOAT_EQ(Constants::GetReal(L"speed"), 0.0f);
    EXPECT_TRUE(gIntConstantMap().Contains(L"logging"));
    EXPECT_TRUE(gRealConstantMap().Contains(L"speed"));
}

TEST_F(ConstantsTest, LookupsOfMissingNamesWhileTheLoadingThreadWrites)
{
    std::string xml = "<c>";
    for (int i = 0; i < 2000; ++i)
        xml += "<int tag=\"k" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    xml += "</c>";
    WriteFile(mDir.File("properties/constants.xml"), xml);
    // The current folder belongs to the whole process, so it is set before the thread starts and
    // held until after the join.
    ScopedCurrentFolder cd(mDir.Path());
    std::thread loader([] { Constants constants; });
    int sum = 0;
    for (int i = 0; i < 2000; ++i)
        sum += Constants::GetInt(L"missing" + std::to_wstring(i));
    loader.join();
    EXPECT_EQ(sum, 0);
    // Both threads insert into the same map under different names: 2000 loaded and 2000 missing
    // give 4000. A lost insertion would show here.
    EXPECT_EQ(gIntConstantMap().Size(), 4000u);
    EXPECT_EQ(Constants::GetInt(L"k1999"), 1999);
}
