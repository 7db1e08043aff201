#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatString, WindowsWideConventions)
{
    EXPECT_EQ(FormatString(L"%s=%d", L"width", 640), L"width=640");
    EXPECT_EQ(FormatString(L"[%c]", L'\u00e9'), L"[\u00e9]");
    EXPECT_EQ(FormatString(L"%S and %hs", "narrow", "also"), L"narrow and also");
    EXPECT_EQ(FormatString(L"%ls/%ws", L"a", L"b"), L"a/b");
    EXPECT_EQ(FormatString(L"%C", 'z'), L"z");
    EXPECT_EQ(FormatString(L"%-5s|%5s|", L"ab", L"cd"), L"ab   |   cd|");
    EXPECT_EQ(FormatString(L"%.2s", L"abcdef"), L"ab");
    EXPECT_EQ(FormatString(L"%*s", 4, L"x"), L"   x");
    EXPECT_EQ(FormatString(L"%X %x %08X", 0xABCu, 0xABCu, 0x1Fu), L"ABC abc 0000001F");
    EXPECT_EQ(FormatString(L"%f", 1.5), L"1.500000");
    EXPECT_EQ(FormatString(L"%I64d %lld %ld", 1LL << 40, -3LL, 7L), L"1099511627776 -3 7");
    EXPECT_EQ(FormatString(L"%Iu %I32d %I64x", size_t(1) << 33, -9, 0xABCDEF012ULL), L"8589934592 -9 abcdef012");
    EXPECT_EQ(FormatString(L"100%%"), L"100%");
}

TEST(FormatString, NarrowConventions)
{
    EXPECT_EQ(FormatNarrowString("%s:%d", "key", -4), "key:-4");
    EXPECT_EQ(FormatNarrowString("%S|%ls", L"wide", L"too"), "wide|too");
    EXPECT_EQ(FormatNarrowString("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(FormatNarrowString("%I64u", 18446744073709551615ULL), "18446744073709551615");
}

TEST(FormatString, NulCharacterEndsTheText)
{
    EXPECT_EQ(FormatNarrowString("ab%ccd", 0), "ab");
    EXPECT_EQ(FormatString(L"ab%ccd", 0), L"ab");
}

// 160 characters fit the first buffer; past that the text is formatted again into
// larger buffers, each time from a fresh copy of the arguments.
TEST(FormatString, LengthsAroundEachBufferSize)
{
    for (size_t length : {0u, 1u, 159u, 160u, 161u, 320u, 321u, 5000u, 1310720u}) {
        SCOPED_TRACE(length);
        const std::wstring wide(length, L'w');
        const std::string narrow(length, 'n');
        const std::wstring wideResult = FormatString(L"%s", wide.c_str());
        const std::string narrowResult = FormatNarrowString("%s", narrow.c_str());
        EXPECT_EQ(wideResult.size(), length);
        EXPECT_EQ(wideResult, wide);
        EXPECT_EQ(narrowResult, narrow);
    }
    // Several arguments are read correctly on a retry.
    const std::wstring longText(300, L'q');
    EXPECT_EQ(FormatString(L"%d-%s-%d", 1, longText.c_str(), 2), L"1-" + longText + L"-2");
    EXPECT_EQ(FormatNarrowString("%d-%s-%d", 1, std::string(300, 'q').c_str(), 2),
              "1-" + std::string(300, 'q') + "-2");
}

TEST(FormatString, BeyondTheLargestBufferIsEmpty)
{
    const std::wstring wide(1310721, L'w');
    const std::string narrow(1310721, 'n');
    EXPECT_EQ(FormatString(L"%s", wide.c_str()), L"");
    EXPECT_EQ(FormatNarrowString("%s", narrow.c_str()), "");
}

TEST(FormatString, TextOfTheOtherWidthMapsCharactersUpToFF)
{
    // Each character up to U+00FF is the byte of the same value, both ways.
    EXPECT_EQ(FormatString(L"%S", "caf\xE9"), L"caf\u00e9");
    EXPECT_EQ(FormatString(L"<%hs|%-6S|%.3S|%C>", "caf\xE9", "caf\xE9", "caf\xE9", '\xE9'),
              L"<caf\u00e9|caf\u00e9  |caf|\u00e9>");
    EXPECT_EQ(FormatString(L"%d %S %s %5.1f%%", 7, "\xFF", L"\u00e9t\u00e9", 2.25), L"7 \u00ff \u00e9t\u00e9   2.2%");
    EXPECT_EQ(FormatNarrowString("%S", L"caf\u00e9"), "caf\xE9");
    EXPECT_EQ(FormatNarrowString("%ls=%*d %C", L"caf\u00e9", 4, 12, L'\u00e9'), "caf\xE9=  12 \xE9");
    // A character beyond U+00FF has no byte: the result is empty, as before.
    EXPECT_EQ(FormatNarrowString("%S", L"\u20ac"), "");
}

TEST(FormatString, LongFormatIsRewrittenWhole)
{
    // Formats past the short rewrite buffer still map every "%s".
    const std::wstring padding(400, L'.');
    const std::wstring format = padding + L"%s" + padding + L"%s";
    EXPECT_EQ(FormatString(format.c_str(), L"A", L"B"), padding + L"A" + padding + L"B");
}
