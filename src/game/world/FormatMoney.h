#pragma once
// Money as the player reads it: an amount in the localized template
// "money_template_integer" (printf style, one integer conversion, e.g. "$%d").

#include <string>

// The template is looked up on the first call and kept for the rest of the run, so a
// later reload of the localized texts does not change how money reads.
std::wstring FormatMoney(int amount);

// The amount in the given template; one that does not take exactly one integer is
// shown as it stands (and logged), never handed to printf.
std::wstring FormatMoneyWithTemplate(const std::wstring& moneyTemplate, int amount);
