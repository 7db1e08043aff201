/*
 * Checks that a printf-style wide template is compared with its values before it is formatted.
 * TemplateFits makes the decision, FormatTemplate reports a refusal, and FormatTemplateOrLiteral
 * falls back to the template's own text.
 */
#include "base/TemplateFormat.h"

#include <gtest/gtest.h>

// Too few and too many values are both refused, and "%%" uses up none. Star widths, length
// modifiers, "%n" and the four-digit width are refused even when the value's kind looks right.
TEST(TemplateFormat, ConversionsMustFitTheValuesInKindNumberAndOrder)
{
    using K = TemplateValue::Kind;
    struct Case {
        const wchar_t* format;
        std::initializer_list<K> kinds;
        bool fits;
    } cases[] = {
        {L"$%d", {K::Int}, true},
        {L"%05d%%", {K::Int}, true},
        {L"%-3x|%X|%c", {K::Int, K::Int, K::Int}, true},
        {L"%.2f and %s", {K::Float, K::Text}, true},
        {L"%s and %.2f", {K::Float, K::Text}, false},
        {L"no conversion", {}, true},
        {L"no conversion", {K::Int}, false},
        {L"%d %d", {K::Int}, false},
        {L"%s", {K::Int}, false},
        {L"%n", {K::Int}, false},
        {L"%*d", {K::Int}, false},
        {L"%ld", {K::Int}, false},
        {L"%ls", {K::Text}, false},
        {L"%1234d", {K::Int}, false},
        {L"trailing %", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateFits(c.format, c.kinds), c.fits) << c.format;
}

TEST(TemplateFormat, AFittingTemplateIsFormattedAndAnotherIsRefusedOrShownAsItIs)
{
    std::wstring out = L"untouched";
    EXPECT_TRUE(FormatTemplate(L"Level %d: %s (100%%)", {3, L"Fair"}, &out));
    EXPECT_EQ(out, L"Level 3: Fair (100%)");
    EXPECT_TRUE(FormatTemplate(L"%d:%02d", {5, 7}, &out));
    EXPECT_EQ(out, L"5:07");
    // 2.25 is exact in binary and lies halfway, so the expected 2.2 is the tie rounded to even.
    EXPECT_TRUE(FormatTemplate(L"%.1f", {2.25}, &out));
    EXPECT_EQ(out, L"2.2");

    // A refusal must leave the output string as it was, so a known text is put there first.
    out = L"untouched";
    EXPECT_FALSE(FormatTemplate(L"%s", {7}, &out));
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(FormatTemplateOrLiteral(L"Money: %s%n", {10}), L"Money: %s%n");
    EXPECT_EQ(FormatTemplateOrLiteral(L"$%d", {-25}), L"$-25");
}
