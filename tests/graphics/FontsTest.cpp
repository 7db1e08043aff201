/*
 * Reads properties/fonts.xml through the Fonts class and checks what it puts in the global font
 * map. Constructing Fonts with true just counts the entries; with false it creates the fonts and
 * calls a progress function on the way. The fixture writes the files into a temporary folder and
 * makes it the working folder, since the paths are relative. Because the map outlives a Fonts
 * object, it has to be emptied after each test.
 */
#include "graphics/Fonts.h"

#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs with the working folder at a temporary data folder holding properties/fonts.xml.
class FontsXml : public testing::Test {
protected:
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        // Kept before the change of folder, as TearDown needs it to go back. Otherwise later tests
        // would run inside a folder that is being removed.
        previous = buffer;
        CreateDirectories(dir.File("properties"));
        CreateDirectories(dir.File("fonts"));
        WriteFileBytes(dir.File("fonts/big.txt"),
                       "CreateLayer Main; LayerSetAscent Main 5; LayerSetCharWidths Main ('A') (6);");
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    }
    void TearDown() override {
        // The font map is global: fonts left in it would show up in the next test.
        Fonts::DeleteAll();
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }
    TempFolder dir;
    std::string previous;
};

// Seven entries count: the fonts title, big, shadowed, tiny and giant, and the aliases small and
// ghost. The element named other does not. Tiny and giant are refused for their size and scale,
// and ghost points to no font.
const char* const kFontsXml =
    "<fonts>\n"
    "  <font name=\"title\" face=\"Arial\" size=\"12\"/>\n"
    "  <font name=\"big\" path=\"big.txt\" red=\"10\" alpha=\"128\" line-spacing-offset=\"-2\"/>\n"
    "  <font name=\"shadowed\" face=\"Tahoma\" size=\"9\" bold=\"true\" shadow=\"1\"/>\n"
    "  <alias name=\"small\" font=\"title\"/>\n"
    "  <alias name=\"ghost\" font=\"nobody\"/>\n"
    "  <font name=\"tiny\" face=\"Arial\" size=\"0\"/>\n"
    "  <font name=\"giant\" path=\"big.txt\" scale=\"-1\"/>\n"
    "  <other name=\"x\"/>\n"
    "</fonts>\n";

TEST_F(FontsXml, CountingPassCountsFontsAndAliases) {
    WriteFileBytes(dir.File("properties/fonts.xml"), kFontsXml);
    Fonts counting(true);
    EXPECT_EQ(counting.mCount, 7);
    EXPECT_TRUE(gFontMap().empty());
}

TEST_F(FontsXml, LoadingPassRegistersEveryKind) {
    WriteFileBytes(dir.File("properties/fonts.xml"), kFontsXml);
    int steps = 0;
    Fonts loading(false, [&] { ++steps; });
    EXPECT_EQ(steps, 7);  // as many as the counting pass counted, the refused fonts too

    // Indexing a map with a missing name adds a null entry, and the cast then gives null, which
    // the next line catches.
    auto* title = dynamic_cast<SysFont*>(gFontMap()[L"title"]);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->mBold || title->mItalic || title->mUnderline || title->mShadow);
    EXPECT_EQ(title->mColor, Color(255, 255, 255, 255));
    EXPECT_EQ(title->mFace, "Arial");

    auto* big = dynamic_cast<ImageFont*>(gFontMap()[L"big"]);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->mFontData->mLoaded);
    EXPECT_EQ(big->mScale, 1.0);
    EXPECT_TRUE(big->mBatch);
    // Green and blue are not in the file and stay at 255.
    EXPECT_EQ(big->mColor, Color(10, 255, 255, 128));
    EXPECT_EQ(big->GetLineSpacingOffset(), -2);
    // Two characters of width 6 from big.txt.
    EXPECT_EQ(big->StringWidth(L"AA"), 12);

    auto* shadowed = dynamic_cast<SysFont*>(gFontMap()[L"shadowed"]);
    ASSERT_NE(shadowed, nullptr);
    EXPECT_TRUE(shadowed->mShadow);
    EXPECT_TRUE(shadowed->mBold);

    Font* def = gFontMap()[L""];
    ASSERT_NE(def, nullptr);
    EXPECT_NE(def, title);  // its own copy of the first font
    EXPECT_NE(dynamic_cast<SysFont*>(def), nullptr);

    Font* small = gFontMap()[L"small"];
    ASSERT_NE(small, nullptr);
    // An alias is a font object of its own that measures like the one it names.
    EXPECT_NE(small, title);
    EXPECT_EQ(small->StringWidth(L"Same"), title->StringWidth(L"Same"));

    EXPECT_EQ(gFontMap()[L"ghost"], nullptr);
    // Uses count because the question is whether an entry exists; indexing would create it.
    EXPECT_EQ(gFontMap().count(L"tiny"), 0u);
    EXPECT_EQ(gFontMap().count(L"giant"), 0u);
    EXPECT_EQ(gFontMap().count(L"x"), 0u);
}

TEST_F(FontsXml, AMissingFileMakesNoFont) {
    Fonts loading(false);
    EXPECT_TRUE(gFontMap().empty());
}

TEST_F(FontsXml, AFontDefinedTwiceReplacesTheEntry) {
    WriteFileBytes(dir.File("properties/fonts.xml"),
                   "<fonts><font name=\"a\" face=\"Arial\" size=\"10\"/><font name=\"a\" face=\"Arial\" size=\"20\"/>"
                   "</fonts>");
    Fonts loading(false);
    auto* a = dynamic_cast<SysFont*>(gFontMap()[L"a"]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mPointSize, 20);
    // The copy made from the first font keeps size 10: replacing the entry a does not touch it.
    EXPECT_EQ(static_cast<SysFont*>(gFontMap()[L""])->mPointSize, 10);
}

} // namespace
