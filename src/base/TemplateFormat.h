#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// printf-style templates that come from data (localized texts, scripts) formatted without
// trusting them: every conversion must take exactly the kind of value given for it, in
// order, and there must be as many conversions as values ("%%" aside). Flags, a width
// and a precision are allowed; '*', "%n" and length modifiers never are. A template that
// does not fit is refused, so no data text reaches the platform's printf unchecked.

#include <initializer_list>
#include <string>

struct TemplateValue {
    enum Kind { Int, Float, Text };
    TemplateValue(int value) : mKind(Int), mInt(value) {}
    TemplateValue(double value) : mKind(Float), mFloat(value) {}
    TemplateValue(const wchar_t* value) : mKind(Text), mText(value ? value : L"") {}
    TemplateValue(const std::wstring& value) : mKind(Text), mText(value) {}

    Kind mKind;
    int mInt = 0;
    double mFloat = 0;
    std::wstring mText;
};

// True when the template's conversions fit the kinds exactly ("d i u x X c" take an int,
// "f F e E g G" a float, "s" a text).
bool TemplateFits(const std::wstring& format, std::initializer_list<TemplateValue::Kind> kinds);

// The formatted text, or false (and *out untouched) when the template does not fit.
bool FormatTemplate(const std::wstring& format, std::initializer_list<TemplateValue> values, std::wstring* out);

// The formatted text; a template that does not fit is shown as it stands, with one log
// line naming it.
std::wstring FormatTemplateOrLiteral(const std::wstring& format, std::initializer_list<TemplateValue> values);
