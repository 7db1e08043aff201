/*
 * Checks number parsing and formatting through tables of inputs and expected results. The integer
 * parser is lenient: it stops at the first character it cannot use and keeps what it has, failing
 * only on empty text. The floating-point parser wants the whole text to be a number. ConvertToInt
 * and ConvertToFloat inherit that difference but return zero where parsing fails.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ParseInt, Table)
{
    // An 'x' switches to hex only at index 1 and only while no value has been gathered: "-x1F"
    // gives -31, but "1x2" stops at 1. Overflow wraps to 32 bits, so "0xffffffff" is -1.
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    } cases[] = {
        {L"", false, 0},
        {L"-", true, 0},
        {L"0", true, 0},
        {L"42", true, 42},
        {L"-17", true, -17},
        {L"0X1f", true, 31},
        {L"0x1F", true, 31},
        {L"0xffffffff", true, -1},
        {L"-x1F", true, -31},
        {L"-0x1F", true, 0},  // the 'x' only counts at index 1
        {L"1x2", true, 1},
        {L"00x5", true, 0},
        {L"x5", true, 0},
        {L"abc", true, 0},
        {L"12ab", true, 12},
        {L"12px", true, 12},
        {L" 5", true, 0},
        {L"+5", true, 0},
        {L"4294967297", true, 1},                  // wraps modulo 2^32
        {L"2147483648", true, std::numeric_limits<int>::min()},
        {L"-2147483648", true, std::numeric_limits<int>::min()},
        {L"99999999999999999999", true, 1661992959}, // (10^20 - 1) mod 2^32
    };
    for (const Case& c : cases) {
        // Preset to a value no row expects, so the checks prove that a failed parse also writes 0.
        int value = 12345;
        EXPECT_EQ(ParseInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        // The narrow parser must agree with the wide one on every row.
        std::string narrow = NarrowString(c.text);
        value = 12345;
        EXPECT_EQ(ParseNarrowInt(narrow, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParseDouble, Table)
{
    // A lone "-" or a missing digit on one side of the point is accepted; exponents, a plus sign,
    // spaces and trailing characters are not.
    struct Case {
        const wchar_t* text;
        bool ok;
        double value;
    } cases[] = {
        {L"1.5", true, 1.5},   {L"-0.25", true, -0.25}, {L"5.", true, 5.0},  {L".5", true, 0.5},
        {L"-", true, 0.0},     {L"12", true, 12.0},     {L"", false, 0.0},   {L"1e3", false, 0.0},
        {L"+1", false, 0.0},   {L" 1", false, 0.0},     {L"1.2.3", false, 0.0}, {L"1.5x", false, 0.0},
        {L"--1", false, 0.0},  {L"0.125", true, 0.125},
    };
    for (const Case& c : cases) {
        double value = 99.0;
        EXPECT_EQ(ParseDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ConvertNumbers, ZeroWhenNotANumber)
{
    EXPECT_EQ(ConvertToInt(L"12px"), 12);
    EXPECT_EQ(ConvertToInt(L""), 0);
    EXPECT_EQ(ConvertToInt(L"0x10"), 16);
    EXPECT_FLOAT_EQ(ConvertToFloat(L"2.5"), 2.5f);
    // The suffix makes the whole text invalid, giving 0, whereas "12px" above still gives 12.
    EXPECT_FLOAT_EQ(ConvertToFloat(L"2.5f"), 0.0f);
}

TEST(FormatWithCommas, Table)
{
    // Commas are counted from the right, so 100000 becomes 100,000 with no leading comma. Negative
    // values give an empty text.
    struct Case {
        int value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},           {5, L"5"},         {999, L"999"},
        {1000, L"1,000"},    {1234567, L"1,234,567"}, {100000, L"100,000"},
        {2147483647, L"2,147,483,647"}, {-5, L""}, {std::numeric_limits<int>::min(), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWithCommas(c.value), c.text) << c.value;
}
