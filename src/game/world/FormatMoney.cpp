/*
 * FormatMoney supplies the localized template and hands over to FormatMoneyWithTemplate, which
 * passes the amount to the template formatter as its single argument.
 */
#include "game/world/FormatMoney.h"

#include "base/TemplateFormat.h"
#include "resources/Localization.h"

std::wstring FormatMoneyWithTemplate(const std::wstring& moneyTemplate, int amount)
{
    return FormatTemplateOrLiteral(moneyTemplate, {amount});
}

std::wstring FormatMoney(int amount)
{
    static const std::wstring moneyTemplate = Localization::GetText(L"money_template_integer");
    return FormatMoneyWithTemplate(moneyTemplate, amount);
}
