#pragma once
// Which player names may be typed: at most 10 characters, no leading space, no
// control characters, no double quote or backslash (profiles.xml stores the name in
// an attribute).

#include <string>

constexpr size_t kMaxProfileNameLength = 10;

// May c be typed after the text t?
bool IsProfileNameCharAllowed(const std::wstring& t, wchar_t c);

// Could the whole text have been typed one character at a time? (A paste replaces the
// text at once and is checked with this.)
bool IsProfileNameTextAllowed(const std::wstring& text);
