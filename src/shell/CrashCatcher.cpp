// The crash catcher and the report text.

#include "shell/CrashCatcher.h"

#include <dirent.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "shell/CrashDialogs.h"
#include "shell/HTTPTransfer.h"
#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"

// Null when no application is registered; the report is then made without its preparation, extra
// text, clipboard copy and demo file.
std::atomic<VeltoAppBase*> gCrashApp{nullptr};
// Set only after gCrashDemoPath has been filled, so a reader that sees true finds the path in
// place.
std::atomic<bool> gAttachDemoFile{false};

// The text is built on the first call, so it can be used whatever the order in which the globals
// of other source files are set up.
std::string& gCrashTitle()
{
    static std::string text;
    return text;
}

std::string& gCrashReport()
{
    static std::string text;
    return text;
}

std::string& gCrashUserText()
{
    static std::string text;
    return text;
}

std::string& gCrashDemoPath()
{
    static std::string path;
    return path;
}

HTTPTransfer& gHTTPTransfer()
{
    static HTTPTransfer transfer;
    return transfer;
}

const std::wstring& gCrashHeaderText()
{
    static const std::wstring text = L"An unexpected error has occured!";
    return text;
}

std::string& gCrashUploadHost()
{
    static std::string host;
    return host;
}

const std::wstring& gSubmitInfoText()
{
    static const std::wstring text = L"Please help out by providing as much information as you can about this crash.";
    return text;
}

const std::wstring& gConnectFailedText()
{
    static const std::wstring text = L"Failed to connect to server.";
    return text;
}

namespace {

struct ExceptionName {
    uint32_t code;
    const char* name;
};

// Searched from the first row; ended by the row of 0xFFFFFFFF.
constexpr ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

// The attribute makes the compiler check the arguments against the format, which is why addresses
// are cast to ULL for the llX conversions.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what fitted. A text of 2000
    // characters is therefore cut to the 1023 that the buffer holds beside its ending zero.
    if (length < 0)
        return std::string();
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

using ULL = unsigned long long;

// Chooses between the unwinder's trace and the plain frame walk, and decides whether map file
// names are put into the report.
bool gImageHelpAvailable = true;

void OnFault(const crash::Fault& fault)
{
    CrashCatcher::HandleUnhandledException(fault);
}

// Inserted texts are scanned again; a map file whose names hold addresses could
// make the report grow without end, so replacing stops at these bounds.
constexpr size_t kMaxReportWithMapInfo = 256 * 1024;
constexpr int kMaxMapReplacements = 1024;
// ParseMapFile skips lines longer than this.
constexpr size_t kMaxMapLine = 4095;

}  // namespace

namespace CrashCatcher {

void Install()
{
    crash::InstallFaultHandler(OnFault);
}

void Uninstall()
{
    crash::UninstallFaultHandler();
}

// The local static is built on the first call and destroyed at normal program exit, so later calls
// install nothing more and the handler is removed without a call by the user.
void InstallUntilExit()
{
    struct Installation {
        Installation() { Install(); }
        ~Installation() { Uninstall(); }
    };
    static Installation installation;
}

void HandleUnhandledException(const crash::Fault& fault)
{
    // The application prepares itself first, since the report goes on to ask it for text and opens
    // a window.
    if (VeltoAppBase* app = gCrashApp.load())
        app->PrepareForCrash();
    WriteCrashReport(fault);
}

bool LoadImageHelp() { return gImageHelpAvailable; }
void UnloadImageHelp() {}
void SetImageHelpAvailable(bool available) { gImageHelpAvailable = available; }

const char* GetExceptionName(uint32_t code)
{
    // The end row is tested before the comparison, so the code 0xFFFFFFFF gives null like an
    // unknown one. Code 0 is a real row, "Wait 0", and does not end the search.
    for (const ExceptionName& row : kExceptionNames) {
        if (row.code == 0xFFFFFFFF)
            break;
        if (row.code == code)
            return row.name;
    }
    return nullptr;
}

// Code 0xC0000005 at 0x401000 in thread 0x1A reads "Exception: Access Violation (code 0xc0000005)
// at address 00401000 in thread 1A". Eight digits are a minimum, so higher addresses print longer.
std::string ExceptionLine(uint32_t code, uintptr_t address, uint32_t threadId)
{
    const char* name = GetExceptionName(code);
    if (!name || !*name)
        return Format("Unknown exception: (code 0x%x) at address %08llX in thread %X\r\n", code, ULL(address), threadId);
    return Format("Exception: %s (code 0x%x) at address %08llX in thread %X\r\n", name, code, ULL(address), threadId);
}

std::string RegistersText(const crash::Registers& r)
{
    std::string text;
    text += Format("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n", ULL(r.rax),
                   ULL(r.rbx), ULL(r.rcx), ULL(r.rdx), ULL(r.rsi), ULL(r.rdi));
    text += Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", ULL(r.rip), ULL(r.rsp), ULL(r.rbp));
    text += Format("R8:%016llX R9:%016llX R10:%016llX R11:%016llX R12:%016llX R13:%016llX R14:%016llX R15:%016llX\r\n",
                   ULL(r.r8), ULL(r.r9), ULL(r.r10), ULL(r.r11), ULL(r.r12), ULL(r.r13), ULL(r.r14), ULL(r.r15));
    text += Format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", r.cs, r.ss, r.ds, r.es, r.fs, r.gs);
    text += Format("Flags:%08llX\r\n", ULL(r.flags));
    return text;
}

// The outputs are written only on success. Callers that ignore the result set them to empty and 0
// beforehand, which then print as 0000:00000000 with no module name.
bool GetLogicalAddress(uintptr_t address, std::string* module, int* section, uintptr_t* offset)
{
    crash::ModuleAddress found;
    if (!crash::FindModuleAddress(address, &found))
        return false;
    *module = found.path;
    *section = found.segment;
    *offset = found.offset;
    return true;
}

std::string FormatStackWalkTrace(const std::vector<crash::FrameRecord>& frames)
{
    std::string trace;
    for (const crash::FrameRecord& frame : frames) {
        // A zero frame or address ends the trace at once, without the closing line. If it is the
        // first frame the trace is empty, and BuildReport falls back to the frame walk.
        if (frame.frame == 0 || frame.pc == 0)
            return trace;
        std::string name;
        uintptr_t start = 0;
        // With a symbol starting at 0x401000 and a pc of 0x40101C the line ends in the name and
        // +1C. The name is printed as found when demangling gives nothing.
        if (crash::FindDynamicSymbol(frame.pc, &name, &start)) {
            const std::string plain = crash::Demangle(name);
            trace += Format("%08llX %08llX %s+%llX\r\n", ULL(frame.frame), ULL(frame.pc),
                            (plain.empty() ? name : plain).c_str(), ULL(frame.pc - start));
        } else {
            std::string module;
            int section = 0;
            uintptr_t offset = 0;
            // Without a symbol the place is printed as four digits, a colon and eight digits, the
            // shape that AddMapFileInfo looks for; the two have to change together.
            GetLogicalAddress(frame.pc, &module, &section, &offset);
            trace += Format("%08llX %08llX %04X:%08llX %s\r\n", ULL(frame.frame), ULL(frame.pc), section, ULL(offset),
                            GetFileName(module).c_str());
        }
        trace += Format("Params: %08llX %08llX %08llX %08llX\r\n", ULL(frame.params[0]), ULL(frame.params[1]),
                        ULL(frame.params[2]), ULL(frame.params[3]));
        trace += "\r\n";
    }
    // The walk ends where the unwinder finds no further frame.
    trace += "StackWalk failed (error 0)\r\n";
    return trace;
}

// Empty when the unwinder finds no frames, which tells BuildReport to walk the frame pointers
// instead.
std::string WriteStackWalkTrace(const crash::Fault& fault)
{
    const std::vector<crash::FrameRecord> frames = crash::UnwindFaultingThread(fault);
    if (frames.empty())
        return std::string();
    return FormatStackWalkTrace(frames);
}

std::string WriteFrameWalkTrace(uintptr_t pc, uintptr_t framePointer)
{
    std::string trace;
    // Follows the chain of saved frame pointers: the word at framePointer is the caller's frame
    // pointer and the next word is the return address. With a frame at 0x1000 and 8-byte words,
    // they are read from 0x1000 and 0x1008. The depth limit bounds the report.
    for (int depth = 0; depth < 1024; ++depth) {
        std::string module;
        int section = 0;
        uintptr_t offset = 0;
        GetLogicalAddress(pc, &module, &section, &offset);
        // Printed before the frame is checked, so the faulting address appears even when the frame
        // pointer is useless.
        trace += Format("%08llX  %08llX  %04X:%08llX %s\r\n", ULL(pc), ULL(framePointer), section, ULL(offset),
                        GetFileName(module).c_str());
        uintptr_t nextPc = 0;
        uintptr_t nextFrame = 0;
        if (!crash::IsWritable(framePointer, 2 * sizeof(uintptr_t)) ||
            !crash::ReadWord(framePointer + sizeof(uintptr_t), &nextPc) || !crash::ReadWord(framePointer, &nextFrame))
            break;
        // The stack grows down, so a caller's frame must lie higher. Requiring a strictly rising,
        // aligned address also stops a damaged chain from looping.
        if (nextFrame % sizeof(uintptr_t) != 0 || nextFrame <= framePointer ||
            !crash::IsWritable(nextFrame, 2 * sizeof(uintptr_t)))
            break;
        pc = nextPc;
        framePointer = nextFrame;
    }
    return trace;
}

std::string GetSystemInfoText()
{
    // The Direct3D and DirectSound libraries do not exist here, so their lines are
    // absent, as for any library that cannot be loaded.
    return crash::SystemVersionText() + "\r\n";
}

std::string BuildReport(const crash::Fault& fault, bool imageHelp, std::string* title)
{
    std::string module;
    int section = 0;
    uintptr_t offset = 0;
    if (!GetLogicalAddress(fault.address, &module, &section, &offset)) {
        // An address in no known module is shown as section 0 with the full address as its offset.
        module.clear();
        section = 0;
        offset = fault.address;
    }
    std::string report = ExceptionLine(fault.exceptionCode, fault.address, fault.threadId);
    report += "Module: " + GetFileName(module) + "\r\n";
    report += Format("Logical Address: %04X:%08llX\r\n", section, ULL(offset));
    report += "\r\n";
    *title = Format("Exception at %04X:%08llX", section, ULL(offset));

    std::string trace = imageHelp ? WriteStackWalkTrace(fault) : std::string();
    // Covers both a switched-off unwinder and one that gave nothing. The frame walk starts from
    // the registers saved in the fault, not from the handler's own stack.
    if (trace.empty())
        trace = WriteFrameWalkTrace(fault.address, static_cast<uintptr_t>(fault.registers.rbp));
    report += trace;
    report += "\r\n";
    report += RegistersText(fault.registers);
    report += "\r\n";
    report += GetSystemInfoText();
    // The application's text comes last, after a blank line, and is left out when empty.
    if (VeltoAppBase* app = gCrashApp.load()) {
        const std::string text = app->GetCrashInfoText();
        if (!text.empty())
            report += "\r\n" + text;
    }
    return report;
}

// Writes to the current folder and replaces an earlier crash.txt. If the file cannot be opened
// nothing is reported, and the caller goes on to the clipboard and the window.
void WriteCrashFile(const std::string& report)
{
    // The report's own CR LF line ends go to the file as they are.
    if (FILE* file = std::fopen("crash.txt", "wb")) {
        std::fwrite(report.data(), 1, report.size(), file);
        std::fwrite("\r\n", 1, 2, file);
        std::fclose(file);
    }
}

void WriteCrashReport(const crash::Fault& fault)
{
    const bool imageHelp = LoadImageHelp();
    std::string title;
    // Kept apart from the expanded text: the clipboard gets the plain addresses, while the file
    // and the window get the names from the map file.
    const std::string plain = BuildReport(fault, imageHelp, &title);
    std::string report = plain;
    if (imageHelp)
        GetMapFileLineText(report);
    // The file first: it is there even when the clipboard or the window fail.
    WriteCrashFile(report);
    VeltoAppBase* app = gCrashApp.load();
    if (app)
        app->CopyToClipboard(plain);
    if (app) {
        const std::string demo = app->GetDemoFileName();
        if (!demo.empty()) {
            // The path is stored before the flag is raised, and both before the window opens.
            gCrashDemoPath() = demo;
            gAttachDemoFile = true;
        }
    }
    ShowCrashWindow(report, title);
    UnloadImageHelp();
}

// ---- the map file ----

bool ParseHexNumber(const std::string& text, uint32_t* out)
{
    // Reads the digits from the left: 1A gives 1 * 16 + 10 = 26. A space or other sign fails and
    // leaves the output untouched, which is how callers reject text that is no address. Empty text
    // gives 0. Callers pass at most eight digits, which fit in 32 bits.
    uint32_t value = 0;
    for (const char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    *out = value;
    return true;
}

// Reads a linker map by fixed columns into two tables keyed by section and offset. Symbol lines
// are taken wherever they appear; line number rows count only after a heading has named their
// source file. A later entry for the same address replaces the earlier one.
MapFile ParseMapFile(const std::string& text)
{
    MapFile map;
    std::string source;
    bool haveSource = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Without this a row of four line entries would have 81 characters and miss the length
        // test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxMapLine)
            continue;

        uint32_t section = 0;
        uint32_t offset = 0;
        // In " 0001:00000010       _main 00401010" the section is in columns 1 to 4, the offset in
        // 6 to 13, and the name runs from column 21 to the next space. The length test comes first
        // because line[5] and line[20] are read directly.
        if (line.size() >= 23 && line[5] == ':' && ParseHexNumber(line.substr(1, 4), &section) &&
            ParseHexNumber(line.substr(6, 8), &offset)) {
            if (line[20] == ' ') {
                const size_t space = line.find(' ', 22);
                if (space != std::string::npos)
                    map.symbols[{section, offset}] = line.substr(21, space - 21);
            }
            continue;
        }
        if (line.compare(0, 12, "Line numbers") == 0) {
            // The source is the text between the first opening and the last closing bracket, so
            // brackets inside a path are kept. It holds for the rows that follow until the next
            // heading.
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            if (open != std::string::npos) {
                source = close != std::string::npos && close > open ? line.substr(open + 1, close - open - 1)
                                                                    : line.substr(open + 1);
                haveSource = true;
            }
            continue;
        }
        if (haveSource && line.size() == 80) {
            for (size_t column = 0; column < 80; column += 20) {
                const std::string entry = line.substr(column, 20);
                if (ParseHexNumber(entry.substr(7, 4), &section) && ParseHexNumber(entry.substr(12, 8), &offset))
                    map.lines[{section, offset}] = {source, std::atoi(entry.substr(0, 6).c_str())};
            }
        }
    }
    return map;
}

MapFile ReadMapFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives empty tables, with which AddMapFileInfo leaves the report
    // unchanged.
    if (!file)
        return MapFile();
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseMapFile(text);
}

namespace {

// The entry at or before the address in the same section; null when there is none.
template <typename Value>
const std::pair<const MapFile::Key, Value>* FindCovering(const std::map<MapFile::Key, Value>& table,
                                                         const MapFile::Key& key)
{
    auto it = table.lower_bound(key);
    if (it == table.end())
        return nullptr;
    // lower_bound finds the first entry not below the key, so without an exact match the covering
    // entry is the one before. With entries at 1:10 and 1:40, key 1:25 lands on 1:40 and steps
    // back to 1:10.
    if (it->first != key) {
        if (it == table.begin())
            return nullptr;  // every entry lies above the address
        --it;
    }
    // Keys sort by section first, so stepping back can reach the previous section: key 2:05
    // between 1:40 and 2:10 arrives at 1:40, which does not cover it.
    if (it->first.first != key.first)
        return nullptr;
    return &*it;
}

}  // namespace

void AddMapFileInfo(std::string& report, const MapFile& map)
{
    int replacements = 0;
    for (size_t i = report.find(':', 4); i != std::string::npos; i = report.find(':', i + 1)) {
        if (i < 4 || i + 9 > report.size())
            continue;
        uint32_t section = 0;
        uint32_t offset = 0;
        if (!ParseHexNumber(report.substr(i - 4, 4), &section) || !ParseHexNumber(report.substr(i + 1, 8), &offset))
            continue;
        // Tested before each replacement, so what has been replaced so far is kept and the
        // remaining addresses stay as numbers.
        if (report.size() > kMaxReportWithMapInfo || replacements == kMaxMapReplacements)
            return;
        const MapFile::Key key{section, offset};
        const auto* symbol = FindCovering(map.symbols, key);
        if (!symbol)
            continue;
        const uint32_t difference = offset - symbol->first.second;
        if (difference == 0xFFFFFFFF)
            continue;
        std::string text = crash::Demangle(symbol->second);
        if (text.empty())
            text = symbol->second;
        if (difference != 0)
            text += Format("+0x%X", difference);
        if (const auto* line = FindCovering(map.lines, key)) {
            text += "\r\n    " + line->second.first +
                    Format(" line %d +0x%X", line->second.second, offset - line->first.second);
        }
        // The 13 characters are the section, the colon and the offset. The search goes on from the
        // old colon's position, which may now lie inside the new text.
        report.replace(i - 4, 13, text);
        ++replacements;
    }
}

void GetMapFileLineText(std::string& report)
{
    DIR* folder = opendir(".");
    if (!folder)
        return;
    std::string found;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Takes the first name ending in .map in the order the folder is read, which need not be
        // alphabetical. The length test leaves out a file called just .map.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) {
            found = name;
            break;
        }
    }
    closedir(folder);
    if (!found.empty())
        AddMapFileInfo(report, ReadMapFile(found));
}

}  // namespace CrashCatcher
