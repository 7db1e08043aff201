/*
 * Holds one rule for a single character and replays whole texts through it, so typing and pasting
 * accept the same names.
 */
#include "game/screens/NameRule.h"

bool IsProfileNameCharAllowed(const std::wstring& t, wchar_t c)
{
    if (t.size() >= kMaxProfileNameLength)
        return false;
    // Code 32 is the space, refused as the first character and accepted later.
    if (c < (t.empty() ? 33 : 32))
        return false;
    return c != L'"' && c != L'\\';
}

bool IsProfileNameTextAllowed(const std::wstring& text)
{
    std::wstring built;
    for (wchar_t c : text) {
        if (!IsProfileNameCharAllowed(built, c))
            return false;
        built += c;
    }
    return true;
}
