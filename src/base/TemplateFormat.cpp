/*
 * Scans a template into a list of conversions, checks the kind of each against the value in the
 * same position, and only then builds the text. The check-only call and the formatting call share
 * one parser, so a template that passes with given kinds also formats with values of those kinds.
 * The text is put together piece by piece: the literal part before a conversion, the converted
 * value, and at the end the literal tail. Nothing is kept between calls.
 */
#include "base/TemplateFormat.h"

#include "base/Log.h"
#include "base/StringUtils.h"

#include <cwchar>
#include <vector>

namespace {

// The range is half open: in "a%5dz", begin is 1, end is 4 and type is 'd'.
struct Conversion {
    size_t begin = 0, end = 0;  // the whole "%...c" in the template
    wchar_t type = 0;
};

bool IsFlag(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0';
}

// The conversions of the template, or false when one is malformed or not allowed.
bool ParseConversions(const std::wstring& format, std::vector<Conversion>& conversions)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        // Both signs of a "%%" pair are passed over, so "%%d" holds no conversion while "%%%d"
        // holds one, starting at index 2.
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            ++i;
            continue;
        }
        Conversion c;
        c.begin = i;
        size_t j = i + 1;
        while (j < format.size() && IsFlag(format[j]))
            ++j;
        // Width and precision as plain digits only, kept small.
        int digits = 0;
        // At most three digits are read. A fourth is then taken for the type character and the
        // template is refused, so "%999d" passes and "%1000d" does not.
        while (j < format.size() && (format[j] >= L'0' && format[j] <= L'9') && digits < 3) {
            ++j;
            ++digits;
        }
        if (j < format.size() && format[j] == L'.') {
            ++j;
            digits = 0;
            while (j < format.size() && (format[j] >= L'0' && format[j] <= L'9') && digits < 3) {
                ++j;
                ++digits;
            }
        }
        if (j >= format.size())
            return false;
        const wchar_t type = format[j];
        if (!std::wcschr(L"diuxXcfFeEgGs", type))
            return false;
        c.type = type;
        c.end = j + 1;
        conversions.push_back(c);
        i = j;
    }
    return true;
}

TemplateValue::Kind KindOf(wchar_t type)
{
    if (type == L's')
        return TemplateValue::Text;
    if (std::wcschr(L"fFeEgG", type))
        return TemplateValue::Float;
    // The remaining types that ParseConversions lists (d i u x X c) take an int.
    return TemplateValue::Int;
}

std::wstring FormatOne(const std::wstring& spec, const TemplateValue& value)
{
    if (value.mKind == TemplateValue::Int)
        return FormatString(spec.c_str(), value.mInt);
    if (value.mKind == TemplateValue::Float)
        return FormatString(spec.c_str(), value.mFloat);
    return FormatString(spec.c_str(), value.mText.c_str());
}

} // namespace

bool TemplateFits(const std::wstring& format, std::initializer_list<TemplateValue::Kind> kinds)
{
    std::vector<Conversion> conversions;
    // Comparing the counts first keeps index inside conversions in the loop below.
    if (!ParseConversions(format, conversions) || conversions.size() != kinds.size())
        return false;
    size_t index = 0;
    for (TemplateValue::Kind kind : kinds)
        if (KindOf(conversions[index++].type) != kind)
            return false;
    return true;
}

bool FormatTemplate(const std::wstring& format, std::initializer_list<TemplateValue> values, std::wstring* out)
{
    std::vector<Conversion> conversions;
    if (!ParseConversions(format, conversions) || conversions.size() != values.size())
        return false;
    size_t index = 0;
    for (const TemplateValue& value : values)
        if (KindOf(conversions[index++].type) != value.mKind)
            return false;

    // Each conversion is formatted on its own, so the platform's printf only ever sees
    // one checked conversion with its one value.
    std::wstring result;
    size_t at = 0;
    const TemplateValue* value = values.begin();
    for (const Conversion& c : conversions) {
        // A '%' outside the conversions is one of a pair, so halving the pairs is enough: "%d%%"
        // with 50 gives "50" here and "%" from the tail.
        result += ReplaceAll(format.substr(at, c.begin - at), L"%%", L"%");
        result += FormatOne(format.substr(c.begin, c.end - c.begin), *value++);
        at = c.end;
    }
    result += ReplaceAll(format.substr(at), L"%%", L"%");
    *out = std::move(result);
    return true;
}

std::wstring FormatTemplateOrLiteral(const std::wstring& format, std::initializer_list<TemplateValue> values)
{
    std::wstring result;
    if (FormatTemplate(format, values, &result))
        return result;
    Log(L"Template does not fit its values, shown as it is: " + format);
    return format;
}
