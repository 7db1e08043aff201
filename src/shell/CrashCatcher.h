#pragma once
// The crash catcher: any fault that nothing in the process handles becomes a
// readable report (what happened and where, a back trace, the registers, the system
// and the application's own block), which goes to "crash.txt" in the current folder,
// to the clipboard and into the crash window (CrashDialogs.h), which may offer to
// send it. Everything runs on the faulting thread; the process ends afterwards.
//
// A set of free functions and globals: installed by a static initialiser before
// main runs and put back at exit (FrameworkGlobals.cpp). One report at most: a fault
// while it is built ends the process by the default action, and a second faulting
// thread waits.
//
// Sections: globals; the catcher; the report's parts; the map file.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/crash/FaultSignals.h"

class HTTPTransfer;
class VeltoAppBase;

// ---- globals ----

// The application object while it lives (its constructor stores it, its destructor
// clears it); the steps that need it are skipped while it is null.
extern std::atomic<VeltoAppBase*> gCrashApp;
std::string& gCrashTitle();
std::string& gCrashReport();
std::string& gCrashUserText();
std::string& gCrashDemoPath();
extern std::atomic<bool> gAttachDemoFile;
// The upload server; empty in the program, and then no upload is offered.
std::string& gCrashUploadHost();
const std::wstring& gCrashHeaderText();
const std::wstring& gSubmitInfoText();
const std::wstring& gConnectFailedText();
HTTPTransfer& gHTTPTransfer();

// Every thread the program starts keeps one for its life, so that a fault on it
// (a stack overflow included) still reports.
using CrashThreadStack = crash::ThreadAltStack;

namespace CrashCatcher {

// ---- the catcher ----

void Install();
void Uninstall();
// Installs now and registers the Uninstall with the exit clean-ups at this point of
// the globals' order.
void InstallUntilExit();
void HandleUnhandledException(const crash::Fault& fault);
// Builds the report, writes "crash.txt", copies it to the clipboard and shows the
// crash window; returns when that closes.
void WriteCrashReport(const crash::Fault& fault);

// ---- the report's parts ----

// The name of an exception code, null when the table has none.
const char* GetExceptionName(uint32_t code);
std::string ExceptionLine(uint32_t code, uintptr_t address, uint32_t threadId);
std::string RegistersText(const crash::Registers& registers);
// Module file, 1-based segment number and offset; false outside every loaded module.
bool GetLogicalAddress(uintptr_t address, std::string* module, int* section, uintptr_t* offset);
// The unwinder's trace of the faulting thread (to be called in the handler).
std::string WriteStackWalkTrace(const crash::Fault& fault);
// The trace of frames the unwinder gave, and the trace along the frame-pointer chain.
std::string FormatStackWalkTrace(const std::vector<crash::FrameRecord>& frames);
std::string WriteFrameWalkTrace(uintptr_t pc, uintptr_t framePointer);
std::string GetSystemInfoText();
// The whole report of a fault, and its title.
std::string BuildReport(const crash::Fault& fault, bool imageHelp, std::string* title);
// "crash.txt" in the current folder: the report and one line end.
void WriteCrashFile(const std::string& report);
// The platform's debugging help is always here; tests may take it away.
bool LoadImageHelp();
void UnloadImageHelp();
void SetImageHelpAvailable(bool available);

// ---- the map file ----

bool ParseHexNumber(const std::string& text, uint32_t* out);

struct MapFile {
    using Key = std::pair<uint32_t, uint32_t>;  // section, offset
    std::map<Key, std::string> symbols;          // decorated names
    std::map<Key, std::pair<std::string, int>> lines;  // source file, line
};
// Reads a map file; a missing file gives empty tables. Lines of 4,096 characters or
// more are skipped.
MapFile ReadMapFile(const std::string& path);
MapFile ParseMapFile(const std::string& text);
// Puts symbol and source line information in place of the report's logical addresses.
void AddMapFileInfo(std::string& report, const MapFile& map);
// The same with the first "*.map" file of the current folder (nothing without one).
void GetMapFileLineText(std::string& report);

}  // namespace CrashCatcher
