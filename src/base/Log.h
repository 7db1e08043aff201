#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// The optional log file on the desktop ("<product>.log"), the texts of device and
// sound result codes, and formatted debugger output.
//
// The log is UTF-16LE without a byte-order mark, lines end in CR LF and are only ever
// appended; a stamped line reads "[MM/DD/YY HH:MM:SS] text". Appends from several
// threads are serialised.

#include <cstdint>
#include <string>

// Turns logging on or off as the application's switch says. When on, the log path
// becomes <desktop>/<productName>.log; with no desktop folder logging stays off.
void InitLog(bool loggingEnabled, const std::string& productName);
void DisableLog();
bool IsLoggingEnabled();
// Empty until InitLog found a desktop folder.
std::string GetLogPath();

// Appends one line when logging is on; a failed open or write loses the line.
void Log(const std::wstring& text, bool stamp = true);

// The name or text of a result code; unknown codes as lower-case hexadecimal.
std::string GetDirectXErrorText(uint32_t resultCode);

// printf-style (wide conventions, as FormatString) to the debugger output, narrowed.
void WriteDebugOutput(const wchar_t* format, ...);
