/*
 * Checks how an amount is put into a money template, and that the template read first is kept for
 * later calls.
 */
#include "game/world/FormatMoney.h"

#include <gtest/gtest.h>

#include "resources/Localization.h"

// A template is used for formatting only with exactly one %d, where a width or %% may be present;
// others come back unchanged.
TEST(FormatMoneyTest, TemplatesThatFitFormatOthersShowAsTheyStand)
{
    struct Case {
        const wchar_t* moneyTemplate;
        int amount;
        const wchar_t* expected;
    } cases[] = {
        {L"$%d", 25, L"$25"},
        {L"%d coins", -40, L"-40 coins"},
        {L"%5d", 7, L"    7"},
        {L"%d%%", 3, L"3%"},
        {L"no number", 3, L"no number"},
        {L"%s", 3, L"%s"},
        {L"%d and %d", 3, L"%d and %d"},
        {L"%n", 3, L"%n"},
        {L"", 3, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMoneyWithTemplate(c.moneyTemplate, c.amount), c.expected) << c.moneyTemplate;
}

TEST(FormatMoneyTest, TheFirstTemplateStaysAfterTheTextsChange)
{
    gLocalizedTextMap().Set(L"money_template_integer", L"$%d");
    // Compared by value rather than with "$5", since an earlier call in the same process would
    // already have fixed the template.
    const std::wstring first = FormatMoney(5);
    gLocalizedTextMap().Set(L"money_template_integer", L"X%d");
    EXPECT_EQ(FormatMoney(5), first);
    EXPECT_NE(FormatMoney(5), L"X5");
}
