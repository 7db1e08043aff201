/*
 * Covers the text helpers: conversion between narrow, wide, UTF-8 and UTF-16LE strings, case
 * changes, trimming, replacement and entity decoding. WidenString and NarrowString map one byte to
 * one character, as in Latin-1, and are separate from the UTF-8 pair, which replaces bad input
 * with U+FFFD.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

// Bytes from 0x80 up must widen as unsigned: where char is signed, a plain conversion would turn
// 0xE9 into a negative value. The explicit length keeps the embedded zero.
TEST(TextConversion, WidenMapsEachByteToItsValue)
{
    EXPECT_EQ(WidenString(std::string("\xE9")), std::wstring(1, wchar_t(0xE9)));
    EXPECT_EQ(WidenString(std::string("a\xFFz")), (std::wstring{L'a', wchar_t(0xFF), L'z'}));
    EXPECT_EQ(WidenString(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(WidenString(std::wstring(L"\u20ac")), L"\u20ac");
}

// A single character above 0xFF empties the whole result instead of being skipped, and an embedded
// zero ends it, so "ab\0cd" gives "ab".
TEST(TextConversion, NarrowKeepsLatin1AndRejectsTheRest)
{
    EXPECT_EQ(NarrowString(L"caf\u00e9"), "caf\xE9");
    EXPECT_EQ(NarrowString(std::wstring(1, wchar_t(0xFF))), "\xFF");
    EXPECT_EQ(NarrowString(L"price \u20ac"), "");
    EXPECT_EQ(NarrowString(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(NarrowString(L""), "");
    const std::wstring big(20000, L'x');
    EXPECT_EQ(NarrowString(big), std::string(20000, 'x'));
    // Starts at 1 because a zero character would end the narrowed text and give an empty string.
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(NarrowString(WidenString(std::string(1, char(c)))), std::string(1, char(c))) << c;
}

TEST(TextConversion, CaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(MakeUpper(L"abc xyZ 09 \u00e9\u00ff"), L"ABC XYZ 09 \u00e9\u00ff");
    EXPECT_EQ(MakeLower(L"ABC xyZ \u00c9"), L"abc xyz \u00c9");
    EXPECT_EQ(MakeLowerNarrow("Main.PAK \xC9"), "main.pak \xC9");
    EXPECT_EQ(MakeUpperNarrow("ab-Z"), "AB-Z");
}

// The byte 0xA0, a no-break space in Latin-1, is not trimmed. The same table runs through the
// narrow and wide overloads.
TEST(TextConversion, TrimWhitespace)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b \t", "a b"}, {" \t \t", ""}, {"", ""}, {"\r\n\v\fx\f\v\n\r", "x"}, {"x", "x"}, {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimWhitespace(std::string(c.in)), c.out) << '"' << c.in << '"';
        EXPECT_EQ(TrimWhitespace(WidenString(std::string(c.in))), WidenString(std::string(c.out)));
    }
}

// The search goes on after the inserted text. If it started over inside it, replacing "a" with
// "aa" would not end.
TEST(TextConversion, ReplaceAll)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* out;
    } cases[] = {
        {L"Hello [player]!", L"[player]", L"Ann", L"Hello Ann!"},
        {L"a[br]b[br]", L"[br]", L"\n", L"a\nb\n"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},       // the replacement holds the searched text
        {L"abab", L"ab", L"b", L"bb"},           // no new match formed across a replacement
        {L"text", L"", L"x", L"text"},           // an empty searched text changes nothing
        {L"none here", L"zz", L"y", L"none here"},
        {L"xx", L"xx", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text;
}

// An unknown or numeric reference, such as "&foo;" or "&#39;", becomes a plain "&", while an
// ampersand with no proper reference after it is kept along with its text.
TEST(TextConversion, DecodeXmlEntities)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"&lt;b&gt; &amp; &foo; &", L"<b> & & &"},
        {L"&quot;&apos;&nbsp;&cr;", L"\"' \n"},
        {L"&#39;", L"&"},
        {L"&;", L"&"},
        {L"&AMP;", L"&"},           // names are compared exactly
        {L"a & b; c", L"a & b; c"}, // not a reference: characters kept
        {L"&lt", L"&lt"},
        {L"&amp;amp;", L"&amp;"},   // decoded once
        {L"x&&lt;", L"x&<"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeXmlEntities(c.in), c.out) << c.in;
}

TEST(TextConversion, Utf8BothWays)
{
    // The four characters need one, two, three and four UTF-8 bytes. Holding U+1F600 in one
    // element relies on a 32-bit wchar_t.
    const std::wstring text = L"a\u00e9\u20ac" + std::wstring(1, wchar_t(0x1F600));
    EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    // In these rows a replacement character stands for one bad byte, not for a whole broken
    // sequence, and the valid "x" that follows is kept.
    struct Case {
        const char* bytes;
        std::wstring out;
    } bad[] = {
        {"\xC3", L"\xFFFD"},                 // cut short
        {"\xC0\xAF", L"\xFFFD\xFFFD"},       // overlong
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"}, // a surrogate
        {"\xFFx", L"\xFFFDx"},
        {"\xE2\x82x", L"\xFFFD\xFFFDx"},
    };
    for (const Case& c : bad)
        EXPECT_EQ(Utf8ToWide(c.bytes), c.out) << c.bytes;
}

// For U+1F3A1, subtracting 0x10000 leaves 0xF3A1. Its high ten bits, 0x3C, give 0xD83C and its low
// ten, 0x3A1, give 0xDFA1, each written low byte first. A value past U+10FFFF becomes U+FFFD.
TEST(TextConversion, Utf16leUnitsWithSurrogatePairs)
{
    struct Case {
        std::wstring in;
        std::string out;
    } cases[] = {
        {L"", ""},
        {L"A\u00e9", std::string("A\0\xE9\0", 4)},
        {std::wstring(1, wchar_t(0x1F3A1)), "\x3C\xD8\xA1\xDF"},     // above U+FFFF: a pair
        {std::wstring(1, wchar_t(0xD800)), std::string("\0\xD8", 2)},  // a lone surrogate stays one unit
        {std::wstring(1, wchar_t(0x110000)), "\xFD\xFF"},
        {std::wstring(L"a\0b", 3), std::string("a\0\0\0b\0", 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf16le(c.in), c.out) << c.out.size();
}
