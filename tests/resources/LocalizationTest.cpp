/*
 * Checks how properties/localization.xml fills the global text map and how texts are fetched from
 * it. There are three ways to define a text: an id element, a pair element that makes two entries,
 * and plain text inside an element named after its key. The fixture clears the map, writes the
 * file and loads it from the temporary folder.
 */
#include "resources/Localization.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace restest;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override { gLocalizedTextMap().Clear(); }
    void Load(const std::string& xml)
    {
        WriteFile(mDir.File("properties/localization.xml"), xml);
        // Load is given the bare file name and finds it in the properties folder below the current
        // one.
        ScopedCurrentFolder cd(mDir.Path());
        Localization loader;
        loader.Load("localization.xml");
    }
    TempFolder mDir;
};

}  // namespace

TEST_F(LocalizationTest, IdPairAndElementTexts)
{
    // A pair adds "_title" and "_text" to its tag. In element text each run of white space becomes
    // one space and the ends are trimmed, but the spaces around [br] stay, hence "Hello there \n
    // you".
    Load("<localization>\n"
         "  <id tag=\"quit_title\" value=\"Quit[br]now\"/>\n"
         "  <pair tag=\"start\" title=\"Start\" text=\"Go[br]on\"/>\n"
         "  <greeting>  Hello\n   there [br] you  </greeting>\n"
         "  <amp>a &amp; b &lt;c&gt;</amp>\n"
         "</localization>\n");
    EXPECT_EQ(Localization::GetText(L"quit_title"), L"Quit\nnow");
    EXPECT_EQ(Localization::GetText(L"start_title"), L"Start");
    EXPECT_EQ(Localization::GetText(L"start_text"), L"Go\non");
    EXPECT_EQ(Localization::GetText(L"greeting"), L"Hello there \n you");
    EXPECT_EQ(Localization::GetText(L"amp"), L"a & b <c>");
    EXPECT_FALSE(gLocalizedTextMap().Contains(L"localization"));
}

TEST_F(LocalizationTest, TextAfterAnEndTagGoesUnderTheEmptyKey)
{
    // An end tag resets the key, so "second" goes under the empty one. <b/> sets the key without
    // resetting it and so receives "third"; c has no text and gets no entry.
    Load("<a>first</a>second<b/>third<c></c>");
    EXPECT_EQ(Localization::GetText(L"a"), L"first");
    EXPECT_EQ(Localization::GetText(L""), L"second");
    EXPECT_EQ(Localization::GetText(L"b"), L"third") << "a start tag names the key of the next text";
    EXPECT_FALSE(gLocalizedTextMap().Contains(L"c"));
}

TEST_F(LocalizationTest, LaterEntryReplacesAndMissingKeyIsEnteredEmpty)
{
    Load("<l><id tag=\"k\" value=\"one\"/><k>two</k></l>");
    EXPECT_EQ(Localization::GetText(L"k"), L"two");
    EXPECT_FALSE(gLocalizedTextMap().Contains(L"unknown"));
    // The lookup enters the missing key, so the second call returns the same stored object.
    const std::wstring& text = Localization::GetText(L"unknown");
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(gLocalizedTextMap().Contains(L"unknown"));
    EXPECT_EQ(&Localization::GetText(L"unknown"), &text) << "a reference to the stored text";
}

TEST_F(LocalizationTest, MissingFileLeavesTheMapEmpty)
{
    ScopedCurrentFolder cd(mDir.Path());
    Localization loader;
    loader.Load("localization.xml");
    EXPECT_EQ(gLocalizedTextMap().Size(), 0u);
}

TEST(LocalizationLineBreaks, EveryMarkerBecomesANewline)
{
    // The marker is case-sensitive and must be closed; anything else is left as it stands.
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"a[br]b[br]c", L"a\nb\nc"}, {L"[br][br]", L"\n\n"}, {L"[BR] [br", L"[BR] [br"}, {L"", L""}};
    for (const Case& c : cases)
        EXPECT_EQ(Localization::ConvertLineBreaks(c.in), c.out) << c.in;
}
