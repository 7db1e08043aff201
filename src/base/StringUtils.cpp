/*
 * Formats text by the Windows printf conventions on top of glibc, converts between character
 * widths and encodings, parses numbers, and works on paths and folders. A format is first
 * rewritten into glibc's spelling. If an argument then has the other character width, the format
 * is worked through one conversion at a time; otherwise it goes to the C library whole. A result
 * that cannot be formatted comes back empty, not cut short. The wide and narrow versions share
 * templates, and the only state kept between calls is the application data folder, which has its
 * own mutex.
 */
#include "base/StringUtils.h"

#include "base/BaseGlobals.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Results up to this length are formatted in a stack buffer; longer ones need a second pass on the
// heap.
constexpr size_t kStackFormatChars = 160;
// The largest buffer the formatter grows to (160 doubled thirteen times).
constexpr size_t kMaxFormatChars = 1310720;

// A format rewritten for glibc, kept on the stack when it is short.
template <typename Char>
class RewrittenFormat {
public:
    explicit RewrittenFormat(size_t formatLength)
    {
        // Each conversion grows by at most one character ("%s" -> "%ls").
        const size_t needed = formatLength * 2 + 1;
        // The limit is counted in characters, not bytes: a format of 127 characters needs 255 and
        // stays on the stack, one of 128 needs 257 and moves to the heap.
        if (needed > sizeof(mStack) / sizeof(Char)) {
            mHeap.resize(needed);
            mData = mHeap.data();
        }
    }
    Char* Data() { return mData; }

private:
    Char mStack[256];
    std::vector<Char> mHeap;
    // Points into this same object while the format is short. A copy would still point at the
    // source's buffer, so the object must be used where it was built.
    Char* mData = mStack;
};

// '0' is a flag here, so in "%05d" the zero is taken as a flag and only the 5 as the width.
template <typename Char>
bool IsFlagChar(Char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'';
}

template <typename Char>
bool IsDigitChar(Char c)
{
    return c >= '0' && c <= '9';
}

// Rewrites the Windows printf conventions into glibc's. `wideFormat` says whether the
// format is a wide one, where an unmodified "%s"/"%c" means a wide argument.
template <typename Char>
void RewriteFormat(const Char* in, Char* out, bool wideFormat)
{
    while (*in) {
        if (*in != '%') {
            *out++ = *in++;
            continue;
        }
        *out++ = *in++;
        // "%%" is copied as a pair, otherwise its second sign would be taken for the start of a
        // conversion.
        if (*in == '%') {
            *out++ = *in++;
            continue;
        }
        while (IsFlagChar(*in))
            *out++ = *in++;
        if (*in == '*')
            *out++ = *in++;
        while (IsDigitChar(*in))
            *out++ = *in++;
        if (*in == '.') {
            *out++ = *in++;
            if (*in == '*')
                *out++ = *in++;
            while (IsDigitChar(*in))
                *out++ = *in++;
        }
        // Length modifier: 'n' none, 'h' narrow, 'l' wide/long, anything else copied.
        char size = 'n';
        const Char* lengthStart = in;
        // "%I64d" becomes "%lld". Moving lengthStart past the consumed letters keeps the put-back
        // loop below from copying them again.
        if (*in == 'I' && in[1] == '6' && in[2] == '4') {
            in += 3;
            *out++ = 'l';
            *out++ = 'l';
            lengthStart = in;
        } else if (*in == 'I' && in[1] == '3' && in[2] == '2') {
            in += 3;
            // The prefix is simply dropped, since int already has 32 bits: "%I32u" becomes "%u".
            lengthStart = in;
        } else if (*in == 'I') {
            // A bare 'I' means pointer-sized on Windows, for which glibc's spelling is 'z'.
            ++in;
            *out++ = 'z';
            lengthStart = in;
        }
        // Only a single 'h' or 'l' is consumed, because it decides the width of a text argument.
        // The doubled forms "hh" and "ll" stay in the input and are copied further down.
        if (*in == 'h' && in[1] != 'h') {
            size = 'h';
            ++in;
        } else if ((*in == 'l' && in[1] != 'l') || *in == 'w') {
            size = 'l';
            ++in;
        }
        const Char conv = *in;
        const bool textConv = conv == 's' || conv == 'c' || conv == 'S' || conv == 'C';
        if (!textConv) {
            // Put back the modifier we consumed; it means the same in both conventions.
            for (const Char* p = lengthStart; p < in; ++p)
                *out++ = (*p == 'w') ? Char('l') : *p;
            // Takes the modifiers not consumed above, such as the "ll" of "%lld", and then the
            // conversion character itself.
            while (*in == 'h' || *in == 'l' || *in == 'L' || *in == 'q' || *in == 'j' || *in == 'z' ||
                   *in == 't')
                *out++ = *in++;
            // A format may end in the middle of a conversion. Stepping over the terminator here
            // would make the outer loop read past the end.
            if (*in)
                *out++ = *in++;
            continue;
        }
        // The capital forms mean the opposite width to the format's own. A wide format turns "%s"
        // into "%ls" and both "%S" and "%hs" into "%s"; a narrow one keeps "%s" and turns "%S"
        // into "%ls".
        const bool upper = conv == 'S' || conv == 'C';
        bool wideArg;
        if (size == 'h')
            wideArg = false;
        else if (size == 'l')
            wideArg = true;
        else
            wideArg = wideFormat ? !upper : upper;
        if (wideArg)
            *out++ = 'l';
        *out++ = (conv == 's' || conv == 'S') ? Char('s') : Char('c');
        ++in;
    }
    *out = 0;
}

// Length up to the first null character, at most max. The formatters use it to cut a result at a
// null that a "%c" argument of 0 has put in the middle.
template <typename Char>
size_t TextLength(const Char* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n] != 0)
        ++n;
    return n;
}

// A fixed set in place of isspace, so the locale has no say. A negative value from a signed char
// matches nothing, whereas isspace would be undefined for it.
bool IsClassicSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The path with '/' for every backslash, as the file system here wants it.
std::string WithSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Moves the letters first..last (an ASCII range) by `shift`; nothing else changes.
template <typename String>
String ShiftLetters(const String& text, int first, int last, int shift)
{
    String result(text);
    for (auto& c : result)
        if (c >= first && c <= last)
            c = static_cast<typename String::value_type>(c + shift);
    return result;
}

// Text made of nothing but space moves begin up to end, and the result is empty.
template <typename String>
String TrimClassicSpace(const String& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsClassicSpace(text[begin]))
        ++begin;
    while (end > begin && IsClassicSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

template <typename Char>
bool ParseIntImpl(const Char* text, size_t length, int* out)
{
    *out = 0;
    // Empty text is the only failure. Parsing stops at the first character that does not fit and
    // still succeeds: "12ab" gives 12, and "abc" or a lone "-" gives 0.
    if (length == 0)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    // Unsigned arithmetic gives the wrapping results without undefined behaviour.
    uint32_t value = 0;
    uint32_t radix = 10;
    for (; i < length; ++i) {
        const Char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if ((c == 'x' || c == 'X') && i == 1 && value == 0 && radix == 10) {
            // "0x1F" gets here after its zero and yields 1 * 16 + 15 = 31. The prefix must sit at
            // index 1, so "-0x1F" stops at the 'x' and gives 0.
            radix = 16;
            continue;
        } else
            break;
        // Too many digits wrap modulo 2^32: "4294967297" gives 1 and "2147483648" gives the lowest
        // int.
        value = value * radix + digit;
    }
    if (negative)
        value = 0u - value;
    *out = static_cast<int>(value);
    return true;
}

std::mutex gAppDataFolderLock;

// ---- conversions across text widths ----
//
// glibc converts a narrow argument of a wide format (and a wide one of a narrow
// format) through the locale, which in the classic locale fails on every character
// above 0x7F and empties the whole result. The program's convention maps each
// character up to U+00FF to the byte of the same value and back, so such formats are
// formatted one conversion at a time here, with those arguments converted first.

struct ConversionSpec {
    size_t end = 0;           // index after the conversion character
    // Stays 0 when the format ends before a conversion character; AppendConversion then reports
    // failure.
    char conv = 0;
    std::string length;       // glibc length modifier
    // A star takes an int argument of its own, which has to be read before the value.
    bool starWidth = false;
    bool starPrecision = false;
};

// Reads one rewritten (glibc) conversion that starts at format[at] == '%'.
template <typename Char>
ConversionSpec ReadSpec(const std::basic_string<Char>& format, size_t at)
{
    // Follows the same order as RewriteFormat: flags, width, precision, length, conversion. Every
    // step checks the size, because the format may break off anywhere. "%-8.3ls" gives the length
    // "l", the conversion 's' and an end just after it.
    ConversionSpec spec;
    size_t i = at + 1;
    while (i < format.size() && IsFlagChar(format[i]))
        ++i;
    if (i < format.size() && format[i] == '*') {
        spec.starWidth = true;
        ++i;
    }
    while (i < format.size() && IsDigitChar(format[i]))
        ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        if (i < format.size() && format[i] == '*') {
            spec.starPrecision = true;
            ++i;
        }
        while (i < format.size() && IsDigitChar(format[i]))
            ++i;
    }
    while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'L' || format[i] == 'q' ||
                                 format[i] == 'j' || format[i] == 'z' || format[i] == 't'))
        spec.length += static_cast<char>(format[i++]);
    spec.conv = i < format.size() ? static_cast<char>(format[i]) : 0;
    spec.end = i < format.size() ? i + 1 : i;
    return spec;
}

// Whether an argument of the conversion has the other width than the format.
bool CrossesWidth(const ConversionSpec& spec, bool wideFormat)
{
    if (spec.conv != 's' && spec.conv != 'c')
        return false;
    // After the rewrite, a text conversion without a modifier takes a narrow argument and one with
    // "l" a wide one, whichever format it stands in. So "%s" crosses in a wide format and "%ls" in
    // a narrow one.
    return wideFormat ? spec.length.empty() : spec.length == "l";
}

// Decides between the two ways of formatting: a single crossing conversion sends the whole format
// to FormatByPieces.
template <typename Char>
bool HasCrossWidthText(const std::basic_string<Char>& format, bool wideFormat)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        const ConversionSpec spec = ReadSpec(format, i);
        if (CrossesWidth(spec, wideFormat))
            return true;
        // The loop's own increment then lands on the first character after the conversion.
        i = spec.end - 1;
    }
    return false;
}

// One conversion with its argument(s), appended to out; false when it cannot be formatted.
template <typename... Args>
bool AppendFormatted(std::string& out, const std::string& spec, Args... args)
{
    // The first call only measures and the second one writes. The arguments are plain values here,
    // not a va_list, so they can be passed twice.
    const int count = std::snprintf(nullptr, 0, spec.c_str(), args...);
    if (count < 0 || size_t(count) > kMaxFormatChars)
        return false;
    std::vector<char> buffer(size_t(count) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), args...);
    out.append(buffer.data(), TextLength(buffer.data(), size_t(count)));
    return true;
}

template <typename... Args>
bool AppendFormatted(std::wstring& out, const std::wstring& spec, Args... args)
{
    // swprintf does not tell how much room it needs, so the buffer starts at 161 characters and
    // doubles until the text fits.
    std::vector<wchar_t> buffer(kStackFormatChars + 1);
    for (;;) {
        errno = 0;
        const int count = std::swprintf(buffer.data(), buffer.size(), spec.c_str(), args...);
        if (count >= 0) {
            out.append(buffer.data(), TextLength(buffer.data(), size_t(count)));
            return true;
        }
        // EILSEQ marks a character that cannot be converted, which more room would not cure.
        // Otherwise the last size tried is 1318912, the first one above the limit.
        if (errno == EILSEQ || buffer.size() > kMaxFormatChars)
            return false;
        buffer.assign(buffer.size() * 2, 0);
    }
}

// Reads the one value that the conversion names and formats it with that conversion alone. The
// type given to va_arg must match what the caller passed, or all later arguments are read wrongly.
// args is a reference, so the caller's position moves along, and stars holds the width and
// precision already read, which printf expects ahead of the value.
template <typename Char, typename... Stars>
bool AppendConversion(std::basic_string<Char>& out, std::basic_string<Char> text, const ConversionSpec& spec,
                      bool wideFormat, va_list& args, Stars... stars)
{
    const std::string& length = spec.length;
    switch (spec.conv) {
    case 'd':
    case 'i':
        if (length == "ll" || length == "q")
            return AppendFormatted(out, text, stars..., va_arg(args, long long));
        if (length == "l")
            return AppendFormatted(out, text, stars..., va_arg(args, long));
        // On 64-bit Linux these modifiers name 64-bit types, so long long has the right size.
        if (length == "z" || length == "j" || length == "t")
            return AppendFormatted(out, text, stars..., va_arg(args, long long));
        // Also serves "h" and "hh": variadic arguments narrower than int are passed as int, and
        // printf narrows them again.
        return AppendFormatted(out, text, stars..., va_arg(args, int));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (length == "ll" || length == "q" || length == "z" || length == "j" || length == "t")
            return AppendFormatted(out, text, stars..., va_arg(args, unsigned long long));
        if (length == "l")
            return AppendFormatted(out, text, stars..., va_arg(args, unsigned long));
        return AppendFormatted(out, text, stars..., va_arg(args, unsigned));
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (length == "L")
            return AppendFormatted(out, text, stars..., va_arg(args, long double));
        // A float passed through an ellipsis arrives as a double, so there is no separate case for
        // it.
        return AppendFormatted(out, text, stars..., va_arg(args, double));
    case 'p':
        return AppendFormatted(out, text, stars..., va_arg(args, void*));
    case 'n':
        (void)va_arg(args, void*);  // nothing is written through an argument
        return true;
    case 's':
    case 'c': {
        // Text of the format's own width goes straight to the library; the other width is
        // converted first, and its conversion is then rewritten to match.
        const bool crosses = CrossesWidth(spec, wideFormat);
        if (!crosses) {
            if (spec.conv == 's' && wideFormat)
                return AppendFormatted(out, text, stars..., va_arg(args, const wchar_t*));
            if (spec.conv == 's')
                return AppendFormatted(out, text, stars..., va_arg(args, const char*));
            return AppendFormatted(out, text, stars..., va_arg(args, int));
        }
        // Format the converted argument as one of the format's own width.
        std::basic_string<Char> same = text;
        // The 'l' goes in just before the conversion character, or is taken out from there: "%5s"
        // becomes "%5ls" for a wide format and "%5ls" becomes "%5s" for a narrow one. Flags, width
        // and precision stay as they were.
        if (wideFormat)
            same.insert(same.size() - 1, 1, Char('l'));
        else
            same.erase(same.size() - 2, 1);
        if (wideFormat) {
            std::wstring wide;
            if (spec.conv == 's') {
                const char* narrow = va_arg(args, const char*);
                // A std::string must not be built from a null pointer, so null is replaced by the
                // text that glibc prints for it.
                wide = WidenString(std::string(narrow ? narrow : "(null)"));
            } else {
                // Going through unsigned char keeps byte 0xE9 at U+00E9; a signed char would turn
                // it into a negative value.
                wide.assign(1, static_cast<wchar_t>(static_cast<unsigned char>(va_arg(args, int))));
            }
            if (spec.conv == 's')
                return AppendFormatted(out, same, stars..., wide.c_str());
            return AppendFormatted(out, same, stars..., static_cast<wint_t>(wide[0]));
        }
        std::string narrow;
        if (spec.conv == 's') {
            const wchar_t* wide = va_arg(args, const wchar_t*);
            for (const wchar_t c : std::wstring(wide ? wide : L"(null)")) {
                if (static_cast<uint32_t>(c) > 0xFF)
                    return false;  // the classic locale cannot narrow it either
                narrow += static_cast<char>(c);
            }
            return AppendFormatted(out, same, stars..., narrow.c_str());
        }
        const wint_t c = va_arg(args, wint_t);
        if (static_cast<uint32_t>(c) > 0xFF)
            return false;
        return AppendFormatted(out, same, stars..., static_cast<int>(static_cast<unsigned char>(c)));
    }
    default:
        // An unknown conversion gives no argument type to read, so nothing after it could be read
        // correctly and the whole format fails.
        return false;
    }
}

// Formats a rewritten (glibc) format one conversion at a time; false when it fails.
template <typename Char>
bool FormatByPieces(const std::basic_string<Char>& format, bool wideFormat, va_list source,
                    std::basic_string<Char>& out)
{
    va_list args;
    // The caller's list stays usable. The copy is also needed for its type: where va_list is an
    // array, as on x86-64, the parameter is really a pointer and could not bind to va_list&.
    va_copy(args, source);
    bool ok = true;
    size_t i = 0;
    while (ok && i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += Char('%');
            i += 2;
            continue;
        }
        const ConversionSpec spec = ReadSpec(format, i);
        const std::basic_string<Char> text = format.substr(i, spec.end - i);
        if (spec.starWidth && spec.starPrecision) {
            // Width comes before precision in the argument list. Separate statements fix that
            // order, because the order in which function arguments are evaluated is not defined.
            const int width = va_arg(args, int);
            const int precision = va_arg(args, int);
            ok = AppendConversion(out, text, spec, wideFormat, args, width, precision);
        } else if (spec.starWidth || spec.starPrecision) {
            // The star is read before the call is entered, so the value that AppendConversion
            // reads is the next argument.
            ok = AppendConversion(out, text, spec, wideFormat, args, va_arg(args, int));
        } else {
            ok = AppendConversion(out, text, spec, wideFormat, args);
        }
        // The size limit applies to the text so far and is checked after each conversion, so an
        // oversized result ends the loop early.
        ok = ok && out.size() <= kMaxFormatChars;
        i = spec.end;
    }
    va_end(args);
    return ok;
}

} // namespace

std::wstring FormatString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string FormatNarrowString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatNarrowStringV(format, args);
    va_end(args);
    return result;
}

std::wstring FormatStringV(const wchar_t* format, va_list args)
{
    const size_t formatLength = std::wcslen(format);
    RewrittenFormat<wchar_t> rewritten(formatLength);
    RewriteFormat(format, rewritten.Data(), true);
    const wchar_t* fmt = rewritten.Data();
    // The classic locale would fail on such arguments above 0x7F, so the whole-format call below
    // is only for formats without them.
    if (const std::wstring whole(fmt); HasCrossWidthText(whole, true)) {
        std::wstring result;
        return FormatByPieces(whole, true, args, result) ? result : std::wstring();
    }

    wchar_t stackBuffer[kStackFormatChars + 1];
    va_list attempt;
    // Formatting uses up a va_list, so each attempt gets a fresh copy and args stays untouched for
    // the next one.
    va_copy(attempt, args);
    // An EILSEQ left over from an earlier call would otherwise be taken for this one's and prevent
    // the retry.
    errno = 0;
    int count = std::vswprintf(stackBuffer, kStackFormatChars + 1, fmt, attempt);
    va_end(attempt);
    if (count >= 0)
        return std::wstring(stackBuffer, TextLength(stackBuffer, size_t(count)));
    // glibc reports an overflow and an encoding error alike; only an overflow is retried.
    std::wstring result;
    if (errno != EILSEQ) {
        std::vector<wchar_t> heap;
        size_t size = kStackFormatChars;
        // The sizes run 320, 640 and so on. 655360 is still below the bound, so the last attempt
        // has 1310720 characters, which equals kMaxFormatChars.
        while (count < 0 && size < 1000000 && errno != EILSEQ) {
            size *= 2;
            heap.assign(size + 1, 0);
            va_copy(attempt, args);
            errno = 0;
            count = std::vswprintf(heap.data(), size + 1, fmt, attempt);
            va_end(attempt);
        }
        if (count >= 0)
            result.assign(heap.data(), TextLength(heap.data(), size_t(count)));
    }
    return result;
}

std::string FormatNarrowStringV(const char* format, va_list args)
{
    const size_t formatLength = std::strlen(format);
    RewrittenFormat<char> rewritten(formatLength);
    RewriteFormat(format, rewritten.Data(), false);
    const char* fmt = rewritten.Data();
    if (const std::string whole(fmt); HasCrossWidthText(whole, false)) {
        std::string result;
        return FormatByPieces(whole, false, args, result) ? result : std::string();
    }

    char stackBuffer[kStackFormatChars + 1];
    va_list attempt;
    va_copy(attempt, args);
    // Unlike its wide counterpart, vsnprintf returns the full length even when the text does not
    // fit, so a single second pass with an exact buffer is enough.
    const int count = std::vsnprintf(stackBuffer, sizeof stackBuffer, fmt, attempt);
    va_end(attempt);
    std::string result;
    if (count >= 0 && size_t(count) <= kStackFormatChars) {
        result.assign(stackBuffer, TextLength(stackBuffer, size_t(count)));
    } else if (count >= 0 && size_t(count) <= kMaxFormatChars) {
        std::vector<char> heap(size_t(count) + 1);
        va_copy(attempt, args);
        const int second = std::vsnprintf(heap.data(), heap.size(), fmt, attempt);
        va_end(attempt);
        if (second >= 0)
            result.assign(heap.data(), TextLength(heap.data(), size_t(second)));
    }
    // Longer than the largest buffer, or not formattable: an empty result.
    return result;
}

// Each byte becomes the character of the same value, so 0xE9 gives U+00E9. UTF-8 is not decoded
// here; Utf8ToWide does that.
std::wstring WidenString(const std::string& text)
{
    std::wstring result(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return result;
}

std::wstring WidenString(const std::wstring& text)
{
    return text;
}

std::string NarrowString(const std::wstring& text)
{
    // Text after an embedded null character is dropped.
    const size_t length = TextLength(text.c_str(), text.size());
    std::string result(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        // One character above U+00FF empties the whole result; nothing is replaced or skipped. The
        // test for negative values is there because wchar_t is signed on some platforms.
        if (c < 0 || c > 0xFF)
            return std::string();
        result[i] = static_cast<char>(static_cast<unsigned char>(c));
    }
    return result;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t c = uint32_t(wc);
        // A wchar_t holds a whole code point on Linux, so a surrogate is not half of a pair but an
        // invalid value. It becomes U+FFFD, as does anything beyond the Unicode range.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 0x03 = 0xC3 and then 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Each following byte carries six bits: U+20AC gives E2, 82, AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string WideToUtf16le(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Writes one 16-bit unit with its low byte first.
    auto unit = [&bytes](uint32_t u) {
        bytes += char(u & 0xFF);
        bytes += char((u >> 8) & 0xFF);
    };
    for (wchar_t wc : text) {
        const uint32_t code = uint32_t(wc);
        if (code >= 0x10000 && code <= 0x10FFFF) {
            // Splits the 20 bits left above 0x10000 into two units. U+1F600 leaves 0xF600, whose
            // upper part 0x3D gives D83D and whose lower part 0x200 gives DE00.
            const uint32_t v = code - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            // Surrogate values pass through unchanged here, while WideToUtf8 replaces them.
            unit(code > 0x10FFFF ? 0xFFFD : code);
        }
    }
    return bytes;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        int extra;
        uint32_t c;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms:
        // C0 80 decodes to 0, which is below 0x80, and is rejected.
        uint32_t minimum;
        if (lead < 0x80) {
            out += wchar_t(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, gives one replacement
            // character of its own.
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        // False when the text ends before the sequence does, so the loop below does not read past
        // the end.
        bool ok = i + size_t(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        if (!ok || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += wchar_t(0xFFFD);
            // Only the lead byte is skipped, and the bytes after it are looked at afresh. E2
            // followed by 'A' therefore gives U+FFFD and 'A', and the letter is not lost.
            ++i;
            continue;
        }
        out += wchar_t(c);
        i += size_t(extra) + 1;
    }
    return out;
}

std::wstring MakeUpper(const std::wstring& text)
{
    return ShiftLetters(text, 'a', 'z', 'A' - 'a');
}

std::wstring MakeLower(const std::wstring& text)
{
    return ShiftLetters(text, 'A', 'Z', 'a' - 'A');
}

std::string MakeUpperNarrow(const std::string& text)
{
    return ShiftLetters(text, 'a', 'z', 'A' - 'a');
}

std::string MakeLowerNarrow(const std::string& text)
{
    return ShiftLetters(text, 'A', 'Z', 'a' - 'A');
}

std::string TrimWhitespace(const std::string& text)
{
    return TrimClassicSpace(text);
}

std::wstring TrimWhitespace(const std::wstring& text)
{
    return TrimClassicSpace(text);
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    // An empty pattern is found at every position without moving pos forward, so the loop would
    // not end.
    if (from.empty())
        return text;
    std::wstring result;
    size_t pos = 0;
    for (;;) {
        const size_t found = text.find(from, pos);
        if (found == std::wstring::npos)
            break;
        result.append(text, pos, found - pos);
        result.append(to);
        // The search goes on after the match in the source text, so inserted text is not searched
        // again: replacing "a" by "aa" ends, and "aaa" with "aa" replaced by "b" gives "ba".
        pos = found + from.size();
    }
    result.append(text, pos, std::wstring::npos);
    return result;
}

std::wstring DecodeXmlEntities(const std::wstring& text)
{
    struct Entity {
        const wchar_t* name;
        wchar_t value;
    };
    // "nbsp" becomes an ordinary space and "cr" a line feed. Names are compared exactly, so "LT"
    // is not found.
    static const Entity kEntities[] = {
        {L"lt", L'<'},    {L"amp", L'&'},    {L"gt", L'>'}, {L"quot", L'"'},
        {L"apos", L'\''}, {L"nbsp", L' '},   {L"cr", L'\n'},
    };
    std::wstring result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c != L'&') {
            result += c;
            ++i;
            continue;
        }
        // A reference is '&', a name (letters, digits, '#', '_', '-', '.', ':'), then ';'. Anything else
        // ("a & b; c", a lone '&') is ordinary text and stays.
        size_t end = i + 1;
        while (end < text.size() && ((text[end] >= L'a' && text[end] <= L'z') ||
                                     (text[end] >= L'A' && text[end] <= L'Z') ||
                                     (text[end] >= L'0' && text[end] <= L'9') || text[end] == L'#' ||
                                     text[end] == L'_' || text[end] == L'-' || text[end] == L'.' ||
                                     text[end] == L':'))
            ++end;
        // Only the '&' is written out. The characters after it are read again as ordinary text,
        // and another '&' among them can still start a reference.
        if (end >= text.size() || text[end] != L';') {
            result += c;
            ++i;
            continue;
        }
        const std::wstring name = text.substr(i + 1, end - i - 1);
        // The value for names not in the table: the whole reference shrinks to '&', so "x&foo;y"
        // gives "x&y". Numeric references such as "&#65;" take the same way.
        wchar_t decoded = L'&';
        for (const Entity& entity : kEntities)
            if (name == entity.name)
                decoded = entity.value;
        result += decoded;
        // Decoded text is not decoded twice: "&amp;lt;" gives "&lt;".
        i = end + 1;
    }
    return result;
}

bool ParseInt(const std::wstring& text, int* out)
{
    return ParseIntImpl(text.data(), text.size(), out);
}

bool ParseNarrowInt(const std::string& text, int* out)
{
    return ParseIntImpl(text.data(), text.size(), out);
}

// Reads an optional minus, digits and one decimal point, whatever the locale. Unlike ParseInt it
// fails on any other character, exponents and spaces included, and then leaves 0 in *out.
bool ParseDouble(const std::wstring& text, double* out)
{
    *out = 0.0;
    if (text.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == L'-') {
        negative = true;
        i = 1;
    }
    double value = 0.0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            value = value * 10.0 + double(c - L'0');
            continue;
        }
        if (c != L'.')
            return false;
        ++i;
        double factor = 0.1;
        for (; i < text.size(); ++i) {
            const wchar_t f = text[i];
            if (f < L'0' || f > L'9')
                return false;
            // Each digit after the point weighs a tenth of the one before: "2.25" adds 2 * 0.1 and
            // 5 * 0.01 to 2.
            value += double(f - L'0') * factor;
            factor /= 10.0;
        }
        // The inner loop has read all the remaining text, so the outer one must not go on.
        break;
    }
    *out = negative ? -value : value;
    return true;
}

int ConvertToInt(const std::wstring& text)
{
    int value = 0;
    // The result can be ignored, because ParseInt writes 0 before it does anything else. Empty
    // text gives 0 and "12px" gives 12.
    ParseInt(text, &value);
    return value;
}

float ConvertToFloat(const std::wstring& text)
{
    double value = 0.0;
    // Stricter than ConvertToInt: ParseDouble refuses "12px" as a whole, so the result is 0.
    ParseDouble(text, &value);
    return static_cast<float>(value);
}

std::wstring FormatWithCommas(int value)
{
    if (value == 0)
        return L"0";
    // Negative numbers have no text form here and give an empty string.
    if (value < 0)
        return std::wstring();
    std::wstring reversed;
    int digits = 0;
    while (value > 0) {
        // Digits are collected from the right, so 1234567 is built as "765,432,1" and turned round
        // at the end. Testing digits > 0 avoids a comma before the first one.
        if (digits > 0 && digits % 3 == 0)
            reversed += L',';
        reversed += wchar_t(L'0' + value % 10);
        value /= 10;
        ++digits;
    }
    return std::wstring(reversed.rbegin(), reversed.rend());
}

std::string GetFileName(const std::string& path)
{
    // Both kinds of separator count, and a path that ends in one has an empty file name.
    const size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string GetFileDirectory(const std::string& path)
{
    const size_t pos = path.find_last_of("\\/");
    // The separator itself is left out, so "/file" gives an empty directory, as does a bare file
    // name.
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    // Removes one separator only: "a//" gives "a/", and "/" gives an empty string.
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string ResolveRelativePath(const std::string& relativePath, const std::string& baseDirectory)
{
    // A path with its own drive is already complete and comes back as it is, separators included.
    if (relativePath.size() >= 2 && relativePath[1] == ':')
        return relativePath;
    // One backslash in either input makes the whole result use backslashes.
    const bool backslash = relativePath.find('\\') != std::string::npos ||
                           baseDirectory.find('\\') != std::string::npos;
    const char sep = backslash ? '\\' : '/';

    std::string drive;
    std::string base = baseDirectory;
    // The drive is set aside so that ".." cannot remove it; it is put back in front at the end.
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !IsSeparator(base.back()))
        base += sep;

    std::string rest = relativePath;
    // Takes one leading part of rest at a time and applies it to base. For "..\x\f.txt" on
    // "C:\a\b", base goes from "\a\b\" to "\a\" and "\a\x\", and the result is "C:\a\x\f.txt".
    // Once base is used up the remainder is kept as written: "../../x" on "a" gives "../x".
    while (!base.empty()) {
        const size_t cut = rest.find_first_of("\\/");
        // What follows the last separator is taken as the file name and not interpreted, so a
        // final ".." stays in the result.
        if (cut == std::string::npos)
            break;
        const std::string part = rest.substr(0, cut);
        rest.erase(0, cut + 1);
        if (part == "..") {
            // The base ends in a separator; its last component runs from the one before.
            // A root ("/") has no component to remove.
            if (base.size() < 2)
                continue;
            const size_t prev = base.find_last_of("\\/", base.size() - 2);
            const size_t lastStart = prev == std::string::npos ? 0 : prev + 1;
            // A base that already ends in ".." has no named component to remove, so it climbs one
            // step more: "../" becomes "../../".
            if (base.compare(lastStart, base.size() - 1 - lastStart, "..") == 0) {
                base += "..";
                base += sep;
            } else {
                base.erase(lastStart);
            }
        } else if (part.empty()) {
            // A leading separator gives an empty part: the path starts at the root, so the base is
            // discarded and only the drive is kept.
            base = std::string(1, sep);
            break;
        } else if (part == ".") {
            continue;
        } else {
            base += part;
            base += sep;
        }
    }
    std::string result = drive + base + rest;
    for (char& c : result)
        if (IsSeparator(c))
            c = sep;
    return result;
}

void CreateDirectories(const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        // Parents are made first: "a/b/c" creates "a", "a/b" and, after the loop, "a/b/c". Results
        // are ignored because mkdir also fails for a folder that already exists, so a caller gets
        // no word of a real failure. A separator at index 0 is the root and is skipped.
        if (IsSeparator(path[i]) && i > 0)
            ::mkdir(WithSlashes(path.substr(0, i)).c_str(), 0777);
    }
    if (!path.empty())
        ::mkdir(WithSlashes(path).c_str(), 0777);
}

void DeleteDirectoryTree(const std::string& path)
{
    // Turns away an empty path and single characters such as "/" and ".".
    if (path.size() < 2)
        return;
    std::string folder = WithSlashes(path);
    struct stat info;
    // Never enter a link, even when it is the folder named.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    if (folder.back() != '/')
        folder += '/';
    // The names are collected and the folder closed before anything is deleted. The listing is
    // then not read while it changes, and the recursion does not hold one open folder per level.
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.push_back(folder + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& entry : entries) {
        // lstat looks at the entry itself, so a link to a folder is unlinked like a file and the
        // folder it points to keeps its contents.
        if (::lstat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            DeleteDirectoryTree(entry);
        else
            ::unlink(entry.c_str());
    }
    ::rmdir(folder.c_str());
}

bool GrantAllUsersAccess(const std::string&)
{
    // The data folders are per-user with normal permissions; widening access is not done.
    return true;
}

std::string GetAppDataFolder()
{
    std::lock_guard<std::mutex> lock(gAppDataFolderLock);
    // The copy is made while the lock is held, so a later SetAppDataFolder does not affect the
    // string the caller received.
    return gAppDataFolder();
}

void SetAppDataFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gAppDataFolderLock);
    gAppDataFolder() = folder;
}
