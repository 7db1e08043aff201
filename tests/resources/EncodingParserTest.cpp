/*
 * Checks how a file's bytes become wide characters, from the choice of decoding by the byte order
 * mark to the report of illegal input. Most cases go through a helper that writes the bytes to a
 * temporary file, reads to the end and returns the text with the failure state. The remaining
 * tests drive the parser directly for line counting, put-back characters and a file that cannot be
 * opened.
 */
#include "resources/EncodingParser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct Decoded {
    std::wstring mText;
    bool mFailed = false;
    std::wstring mError;
};

// ReadChar returns false both at the end of the file and on an error, so the failure flag is
// collected as well to tell the two apart. The text read before an error is kept.
Decoded Decode(const std::string& bytes)
{
    TempFolder dir;
    WriteFileBytes(dir.File("f"), bytes);
    EncodingParser parser;
    Decoded d;
    EXPECT_TRUE(parser.OpenFile(dir.File("f")));
    wchar_t c;
    while (parser.ReadChar(c))
        d.mText += c;
    d.mFailed = parser.HasFailed();
    d.mError = parser.GetErrorText();
    return d;
}

}  // namespace

TEST(EncodingParser, ByteOrderMarkChoosesTheDecoding)
{
    // Literals are split after a hex escape where the next letter would be taken as another hex
    // digit, and bytes holding NULs are given a length. Surrogates D83D DE00 combine as 0x10000 +
    // 0x3D * 0x400 + 0x200 = 0x1F600.
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "ab", L"ab"},
        {"UTF-16 LE", std::string("\xFF\xFE" "a\0b\0", 6), L"ab"},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0b", 6), L"ab"},
        {"no mark: one byte per character", "a\xE9\xEF\xBB", L"a\u00E9\u00EF\u00BB"},
        {"UTF-8 of 2, 3 and 4 bytes", "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00E9\u20AC\U0001F600"},
        {"UTF-8 top of the range", "\xEF\xBB\xBF\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"UTF-8 mark only once", "\xEF\xBB\xBF\xEF\xBB\xBFx", L"\uFEFFx"},
        {"UTF-16 LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), L"\U0001F600"},
        {"UTF-16 BE surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), L"\U0001F600"},
        {"UTF-16 odd last byte dropped", std::string("\xFF\xFEz\0q", 5), L"z"},
        {"UTF-16 mark only", "\xFF\xFE", L""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", L""},
        {"one byte", "a", L"a"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.mText, c.text) << c.what;
        EXPECT_FALSE(d.mFailed) << c.what;
    }
}

TEST(EncodingParser, IllegalUtf8StopsWithIllegalCharacter)
{
    // F4 90 80 80 would be U+110000, one past the highest value accepted in the test above. The
    // overlong forms spell small values with more bytes than they need.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"overlong 2 bytes", "\xC0\x80"},
        {"overlong C1", "\xC1\xBF"},
        {"overlong 3 bytes", "\xE0\x80\x80"},
        {"overlong 4 bytes", "\xF0\x80\x80\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"},
        {"U+FFFF", "\xEF\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"5-byte form", "\xF8\x88\x80\x80\x80"},
        {"lone continuation", "\x80"},
        {"FE", "\xFE"},
        {"bad continuation", "\xC3\x41"},
        {"cut short", "\xE2\x82"},
    };
    for (const Case& c : cases) {
        // "ok" shows that text before the error is delivered, and "tail" that reading does not
        // resume after it. The sequence cut short is thus followed by a 't', not by the end of the
        // file.
        Decoded d = Decode("\xEF\xBB\xBF" "ok" + c.bytes + "tail");
        EXPECT_EQ(d.mText, L"ok") << c.what;
        EXPECT_TRUE(d.mFailed) << c.what;
        EXPECT_EQ(d.mError, L"Illegal Character") << c.what;
    }
}

TEST(EncodingParser, CountsLinesAndReturnsPutBackCharactersFirst)
{
    TempFolder dir;
    WriteFileBytes(dir.File("f"), "a\nb\n");
    EncodingParser parser;
    ASSERT_TRUE(parser.OpenFile(dir.File("f")));
    EXPECT_EQ(parser.GetCurrentLine(), 1);
    EXPECT_EQ(parser.GetFileName(), dir.File("f"));
    wchar_t c;
    ASSERT_TRUE(parser.ReadChar(c));
    // Put-back characters return last in, first out, so 'x' is read before 'y'. The 'a' already
    // read does not come back.
    parser.PutChar(L'y');
    parser.PutChar(L'x');
    std::wstring read;
    while (parser.ReadChar(c))
        read += c;
    EXPECT_EQ(read, L"xy\nb\n");
    // Counting starts at 1 and each of the two newlines adds one.
    EXPECT_EQ(parser.GetCurrentLine(), 3);
    EXPECT_FALSE(parser.HasFailed());
}

TEST(EncodingParser, MissingFileGivesUnableToOpenOnLineZero)
{
    EncodingParser parser;
    EXPECT_FALSE(parser.OpenFile("no/such/file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), L"Unable to open file no/such/file.xml");
    EXPECT_EQ(parser.GetCurrentLine(), 0);
    wchar_t c;
    EXPECT_FALSE(parser.ReadChar(c));
}
