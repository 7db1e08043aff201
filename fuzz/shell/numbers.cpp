// Number parsing and entity decoding on arbitrary text. The input's first byte picks
// the width of the characters: bytes, or 32-bit units (any value, surrogates and
// out-of-range code points included).
#include "base/StringUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::wstring wide;
    std::string narrow;
    if (data[0] & 1) {
        for (size_t i = 1; i + 4 <= size; i += 4) {
            uint32_t unit;
            std::memcpy(&unit, data + i, 4);
            wide.push_back(static_cast<wchar_t>(unit));
        }
        narrow = NarrowString(wide);
    } else {
        narrow.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        wide = WidenString(narrow);
    }

    int value = 0;
    const bool parsed = ParseInt(wide, &value);
    if (parsed != !wide.empty())
        std::abort();
    int narrowValue = 0;
    ParseNarrowInt(narrow, &narrowValue);
    if (!(data[0] & 1) && narrowValue != value)
        std::abort();

    double real = 0.0;
    if (!ParseDouble(wide, &real) && real != 0.0)
        std::abort();

    const std::wstring decoded = DecodeXmlEntities(wide);
    // Decoding only ever shortens the text.
    if (decoded.size() > wide.size())
        std::abort();
    // Escaping every '&' and decoding gives the text back.
    if (DecodeXmlEntities(ReplaceAll(wide, L"&", L"&amp;")) != wide)
        std::abort();
    return 0;
}
