// The variable commands: "define", "define-in", and the variable group (arithmetic,
// comparisons, logic, texts, lookups). Every value is text; numbers are stored with
// "%d" or "%f" and parsed again when read.
#include <algorithm>
#include <climits>
#include <cmath>

#include "animation/Animator.h"
#include "animation/LiveValues.h"
#include "animation/ScriptCommands.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"

namespace {

// Texts compare, count and cut by UTF-16 code units, as the data's texts were written.
std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto code = static_cast<uint32_t>(c);
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into 0xD83D and 0xDE00. Where wchar_t has 16 bits this branch is not taken and
        // the units pass through as they are.
        if (code > 0xFFFF && code <= 0x10FFFF) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            // Values beyond the Unicode range become the replacement character.
            out.push_back(static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code));
        }
    }
    return out;
}

// Reverses ToUtf16 by joining surrogate pairs again.
std::wstring FromUtf16(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // A high half counts as a pair only when a low half follows. A lone half, which a
        // substring can leave by cutting a pair in two, is kept as a unit of its own.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(code));
    }
    return out;
}

// Gives the size ToUtf16 would produce without building the text: one letter followed by 0x1F600
// counts as 3. The two ranges must stay the same, or lengths and substring offsets would disagree.
size_t Utf16Length(const std::wstring& text)
{
    size_t length = text.size();
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) > 0xFFFF && static_cast<uint32_t>(c) <= 0x10FFFF)
            ++length;
    return length;
}

}  // namespace

// Used where a text can grow or comes from outside, such as defines, appends and formats. Overlong
// text is cut and logged rather than refused.
void Animator::SetVariableChecked(const std::wstring& name, std::wstring value)
{
    if (value.size() > kMaxScriptVariableLength) {
        Log(FormatString(L"Script variable %s cut to %d characters", name.c_str(),
                         static_cast<int>(kMaxScriptVariableLength)));
        value.resize(kMaxScriptVariableLength);
    }
    // Charged after the cut, so the charge matches what is stored, and before the move, which
    // leaves the size of value unspecified.
    ChargeScriptText(value.size());
    mVariables.insert_or_assign(name, std::move(value));
}

// Values are read through this animator but stored in target, which may be a different one. skip
// names an attribute that belongs to the command itself and must not become a variable.
void Animator::DefineVariables(const ScriptCommand& command, Animator& target, std::wstring_view skip)
{
    // In name order, each set at once: a later value may name an earlier variable.
    for (const auto& [name, raw] : command.mAttributes) {
        if (name == skip)
            continue;
        target.SetVariableChecked(name, GetAttribute(name));
    }
}

// Returns true when the code belongs to this group, even if no variable changed, and false so that
// the caller can tell the command was not handled here.
bool Animator::RunVariableCommand(const ScriptCommand& command)
{
    // The raw text is the name of the variable to write. Reading the same attribute through the
    // other getters gives its current value, which is how a command can work on a variable in
    // place.
    const std::wstring name = GetRawAttribute(L"name");
    const int code = command.mCode;
    auto setFloat = [&](float value) { SetVariable(name, FormatScriptFloat(value)); };
    auto setInt = [&](int value) { SetVariable(name, FormatString(L"%d", value)); };
    auto current = [&] { return GetAttributeFloat(L"name"); };
    // The first operand falls back to the variable itself and the second to "value". Adding with
    // just a name and a value of 5 raises the variable by 5, while value1 and value2 together
    // ignore its old content.
    auto value1 = [&] { return GetAttributeFloatOr(L"value1", current()); };
    auto value2 = [&] { return GetAttributeFloatOr(L"value2", GetAttributeFloat(L"value")); };
    auto bool1 = [&] { return GetAttributeBoolOr(L"value1", GetAttributeBool(L"name")); };
    auto bool2 = [&] { return GetAttributeBoolOr(L"value2", GetAttributeBool(L"value")); };

    switch (code) {
    case kCommandUndefine:
        mVariables.erase(name);
        return true;
    case kCommandAdd: {
        float a = value1(), b = value2();
        setFloat(a + b);
        return true;
    }
    case kCommandSubtract: {
        float a = value1(), b = value2();
        setFloat(a - b);
        return true;
    }
    case kCommandMultiply: {
        float a = value1(), b = value2();
        setFloat(a * b);
        return true;
    }
    case kCommandDivide: {
        float a = value1(), b = value2();
        setFloat(a / b);
        return true;
    }
    // Works on whole numbers, and the result takes the sign of the first operand: -7 mod 3 gives
    // -1.
    case kCommandMod: {
        int a = GetAttributeIntOr(L"value1", GetAttributeInt(L"name"));
        int b = GetAttributeIntOr(L"value2", GetAttributeInt(L"value"));
        // Undefined in C++ and meaningless in a script: both give 0.
        setInt(b == 0 || (a == INT_MIN && b == -1) ? 0 : a % b);
        return true;
    }
    case kCommandInt:
        setInt(GetAttributeIntOr(L"value", GetAttributeInt(L"name")));
        return true;
    case kCommandSqrt:
        setFloat(std::sqrt(GetAttributeFloatOr(L"value", current())));
        return true;
    case kCommandDist: {
        float dx, dy;
        // With "x" present, x and y are already the differences; otherwise they are taken between
        // two points. Differences of 3 and 4 give 5, and so do the points 1,1 and 4,5, as squaring
        // drops the sign.
        if (HasAttribute(L"x")) {
            dx = GetAttributeFloat(L"x");
            dy = GetAttributeFloat(L"y");
        } else {
            dx = GetAttributeFloat(L"x1") - GetAttributeFloat(L"x2");
            dy = GetAttributeFloat(L"y1") - GetAttributeFloat(L"y2");
        }
        setFloat(std::sqrt(dx * dx + dy * dy));
        return true;
    }
    case kCommandAbs:
        setFloat(std::fabs(GetAttributeFloatOr(L"value", current())));
        return true;
    case kCommandClamp: {
        float low = GetAttributeFloatOr(L"min", -1e10f);
        float high = GetAttributeFloatOr(L"max", 1e10f);
        float value = current();
        // Written so that a NaN, which fails the comparison, becomes the upper limit. The lower
        // limit is applied last and wins if the two cross: 4 with min 5 and max 3 becomes 3, then
        // 5.
        value = value <= high ? value : high;
        if (value < low)
            value = low;
        setFloat(value);
        return true;
    }
    case kCommandSin:
    case kCommandCos:
    case kCommandTan: {
        // Scripts give angles in degrees; the factor is pi / 180, so the sine of 30 comes out as
        // 0.5.
        double radians = static_cast<double>(GetAttributeFloatOr(L"value", current())) * 0.017453292519943295;
        double result = code == kCommandSin   ? std::sin(radians)
                        : code == kCommandCos ? std::cos(radians)
                                              : std::tan(radians);
        SetVariable(name, FormatScriptFloat(result));
        return true;
    }
    case kCommandAtan: {
        double x = GetAttributeFloat(L"x");
        double y = GetAttributeFloat(L"y");
        // atan2 takes y first and covers the full circle, from -180 to 180 degrees: x 0 with y 1
        // gives 90, and x -1 with y 0 gives 180.
        SetVariable(name, FormatScriptFloat(std::atan2(y, x) * 57.29577951308232));
        return true;
    }
    case kCommandRand: {
        float low = GetAttributeFloat(L"min");
        float high = GetAttributeFloat(L"max");
        // The drawn number is stored, so later reads of the variable see the same number until it
        // is set again.
        setFloat(GetRandomFloatInRange(low, high));
        return true;
    }
    case kCommandRandInt: {
        int low = GetAttributeInt(L"min");
        int high = GetAttributeInt(L"max");
        setInt(GetRandomIntInRange(low, high));
        return true;
    }
    case kCommandEqualTo:
    case kCommandNotEqualTo:
    case kCommandLessThan:
    case kCommandLessThanOrEqualTo:
    case kCommandGreaterThan:
    case kCommandGreaterThanOrEqualTo: {
        // Unlike in arithmetic, there is no fallback to the variable: both sides must be given,
        // and the name just receives the result. Numbers are compared after parsing, so "1" equals
        // "1.0".
        float a = GetAttributeFloat(L"value1");
        float b = GetAttributeFloat(L"value2");
        bool result = code == kCommandEqualTo             ? a == b
                      : code == kCommandNotEqualTo        ? a != b
                      : code == kCommandLessThan          ? a < b
                      : code == kCommandLessThanOrEqualTo ? a <= b
                      : code == kCommandGreaterThan       ? a > b
                                                          : a >= b;
        // Stored as 1 or 0, the same form the logic commands below store.
        setInt(result ? 1 : 0);
        return true;
    }
    case kCommandAnd: {
        // Uses the same fallbacks as arithmetic, so a variable can gather several conditions in
        // turn.
        bool a = bool1(), b = bool2();
        setInt(a && b ? 1 : 0);
        return true;
    }
    case kCommandOr: {
        bool a = bool1(), b = bool2();
        setInt(a || b ? 1 : 0);
        return true;
    }
    case kCommandXor: {
        bool a = bool1(), b = bool2();
        setInt(a != b ? 1 : 0);
        return true;
    }
    case kCommandNot:
        // Without "value" the variable itself is flipped.
        setInt(GetAttributeBoolOr(L"value", GetAttributeBool(L"name")) ? 0 : 1);
        return true;
    case kCommandStrEqualTo:
    case kCommandStrNotEqualTo:
    case kCommandStrLessThan:
    case kCommandStrLessThanOrEqualTo:
    case kCommandStrGreaterThan:
    case kCommandStrGreaterThanOrEqualTo: {
        // Order is by text, not by number: "10" comes before "9" here, while the numeric commands
        // put it after.
        int order = CompareUtf16(GetAttribute(L"value1"), GetAttribute(L"value2"));
        bool result = code == kCommandStrEqualTo             ? order == 0
                      : code == kCommandStrNotEqualTo        ? order != 0
                      : code == kCommandStrLessThan          ? order < 0
                      : code == kCommandStrLessThanOrEqualTo ? order <= 0
                      : code == kCommandStrGreaterThan       ? order > 0
                                                             : order >= 0;
        setInt(result ? 1 : 0);
        return true;
    }
    case kCommandAppend: {
        std::wstring text = GetAttributeOr(L"value1", GetAttribute(L"name"));
        // A value2 that is present but empty still wins over "value", because presence is tested
        // and not content.
        const std::wstring& tail = HasAttribute(L"value2") ? GetAttribute(L"value2") : GetAttribute(L"value");
        text += tail;
        // Goes through the length check because a script that appends in a loop would otherwise
        // grow the text without limit.
        SetVariableChecked(name, std::move(text));
        return true;
    }
    case kCommandSubstring: {
        std::u16string text = ToUtf16(GetAttribute(L"value"));
        long long size = static_cast<long long>(text.size());
        // Clamping keeps substr from throwing on an offset past the end; such an offset gives an
        // empty text.
        long long offset = std::clamp<long long>(GetAttributeInt(L"offset"), 0, size);
        long long length = GetAttributeIntOr(L"length", -1);
        // A negative or absent length means the rest of the text, and one that is too long is cut
        // to it. For "abcdef", offset 4 and length 5 give "ef".
        if (length < 0 || length > size - offset)
            length = size - offset;
        SetVariable(name, FromUtf16(text.substr(static_cast<size_t>(offset), static_cast<size_t>(length))));
        return true;
    }
    case kCommandStrlen:
        // Counts in the same units as the substring command, so the result can serve there as an
        // offset or length.
        setInt(static_cast<int>(Utf16Length(GetAttribute(L"value"))));
        return true;
    case kCommandFormat: {
        // Without "template" the variable's own text is the template and is replaced by the
        // result. The first of "int", "float" and "string" that is present is used; with none of
        // them the variable becomes empty.
        std::wstring format = GetAttributeOr(L"template", GetAttribute(L"name"));
        // Data never reaches the formatter unchecked: one conversion of the value's kind.
        if (HasAttribute(L"int"))
            SetVariableChecked(name, FormatTemplateOrLiteral(format, {GetAttributeInt(L"int")}));
        else if (HasAttribute(L"float"))
            SetVariableChecked(name,
                               FormatTemplateOrLiteral(format, {static_cast<double>(GetAttributeFloat(L"float"))}));
        else if (HasAttribute(L"string"))
            SetVariableChecked(name, FormatTemplateOrLiteral(format, {GetAttribute(L"string")}));
        else
            SetVariable(name, std::wstring());
        return true;
    }
    case kCommandLookup: {
        // The sources are tried in this order and the first one present is used. With none, the
        // variable keeps its value and the command still counts as handled.
        if (HasAttribute(L"int"))
            setInt(Constants::GetInt(GetAttribute(L"int")));
        else if (HasAttribute(L"float"))
            SetVariable(name, FormatScriptFloat(Constants::GetReal(GetAttribute(L"float"))));
        else if (HasAttribute(L"string"))
            SetVariableChecked(name, Localization::GetText(GetAttribute(L"string")));
        else if (HasAttribute(L"var")) {
            std::wstring source = GetAttribute(L"var");
            // "var" holds the name of the variable to read, which allows a name built at run time.
            // operator[] adds an unknown source to the map as an empty text. The value is copied
            // out before SetVariable changes the variables.
            std::wstring value = mVariables[source];
            SetVariable(name, value);
        } else if (HasAttribute(L"int-ptr")) {
            // Only a handle that game code issued and still holds reads a value.
            if (const int* value = gLiveInts().Find(GetAttributeInt(L"int-ptr")))
                setInt(*value);
        } else if (HasAttribute(L"sysvalue")) {
            // Without an app the variable is set to an empty text instead of keeping its old
            // value.
            SetVariable(name, gGameApp ? gGameApp->GetSysValue(GetAttribute(L"sysvalue")) : std::wstring());
        }
        return true;
    }
    default:
        return false;
    }
}
