#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// Text, number, path and file helpers used by every subsystem.
//
// Sections: formatting and conversion; case and trimming; numbers; paths and files;
// the process-wide application data folder.
//
// Narrow strings hold bytes (paths, registry names, HTTP text); wide strings hold one
// character per element (displayed text, XML values, names, keys). Narrow and wide
// convert byte for byte: only U+0000-U+00FF survive narrowing.

#include <cstdarg>
#include <string>

// ---- Formatting and conversion ----

// printf-style formatting into a wide string. Formats follow the Windows wide
// conventions, which glibc reads differently: "%s" and "%c" take a wide text and a
// wide character, "%S"/"%hs" and "%C"/"%hc" a narrow one; "%I64d" is a 64-bit value.
std::wstring FormatString(const wchar_t* format, ...);
// printf-style formatting into a narrow string ("%S"/"%ls" take a wide text).
std::string FormatNarrowString(const char* format, ...);
// The same on an argument list (the list is copied, never consumed).
std::wstring FormatStringV(const wchar_t* format, va_list args);
std::string FormatNarrowStringV(const char* format, va_list args);
// A text longer than 1,310,720 characters, or one that cannot be formatted, gives an
// empty string.

std::wstring WidenString(const std::string& text);
std::wstring WidenString(const std::wstring& text);
// Empty when any character is above U+00FF; stops at the first NUL.
std::string NarrowString(const std::wstring& text);
// UTF-8 at the boundaries that speak it (SDL texts, the clipboard, message boxes).
// Invalid code points encode as U+FFFD; malformed input decodes each bad byte as U+FFFD.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
// UTF-16LE bytes without a byte-order mark: characters above U+FFFF as surrogate pairs,
// values beyond U+10FFFF as U+FFFD; other values, lone surrogates included, as one unit.
std::string WideToUtf16le(const std::wstring& text);

// ---- Case and trimming (only ASCII letters change case) ----

std::wstring MakeUpper(const std::wstring& text);
std::wstring MakeLower(const std::wstring& text);
std::string MakeUpperNarrow(const std::string& text);
std::string MakeLowerNarrow(const std::string& text);
std::string TrimWhitespace(const std::string& text);
std::wstring TrimWhitespace(const std::wstring& text);

// Every occurrence of `from` replaced by `to`; the search resumes after each inserted
// text, so a replacement containing `from` ends. An empty `from` changes nothing.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to);
// Decodes the named references lt, amp, gt, quot, apos, nbsp (a plain space) and cr
// (a line feed). Anything that is not a well-formed reference is kept as it stands.
std::wstring DecodeXmlEntities(const std::wstring& text);

// ---- Numbers ----

// Optional '-', then decimal digits; an 'x' or 'X' at index 1 while the value is still
// 0 switches to hexadecimal. Stops at the first other character and still succeeds;
// fails (with 0) only on an empty text. Wraps modulo 2^32 on overflow.
bool ParseInt(const std::wstring& text, int* out);
bool ParseNarrowInt(const std::string& text, int* out);
// Optional '-', digits, optional '.' and digits; anything else fails with 0.
bool ParseDouble(const std::wstring& text, double* out);
// ParseInt / ParseDouble of the text, 0 when it is not a number.
int ConvertToInt(const std::wstring& text);
float ConvertToFloat(const std::wstring& text);
// "1,234,567"; a negative value gives an empty string.
std::wstring FormatWithCommas(int value);

// ---- Paths and files ('\' and '/' are both separators) ----

std::string GetFileName(const std::string& path);
std::string GetFileDirectory(const std::string& path);
std::string RemoveTrailingSlash(const std::string& path);
// Joins a path relative to a base folder, resolving "." and ".." parts; the result
// uses '\' when either input does, else '/'. A path with a drive letter is kept.
std::string ResolveRelativePath(const std::string& relativePath, const std::string& baseDirectory);
// Creates every folder on the path; failures (already there, empty) are ignored.
void CreateDirectories(const std::string& path);
// Deletes a folder and everything in it. Symbolic links are removed, never followed.
void DeleteDirectoryTree(const std::string& path);
// Data folders are per-user here; access is left as it is and the call succeeds.
bool GrantAllUsersAccess(const std::string& path);

// ---- Application data folder (set once during start-up, read afterwards) ----

std::string GetAppDataFolder();
void SetAppDataFolder(const std::string& folder);
