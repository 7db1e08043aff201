/*
 * Checks how a fault becomes the text of a crash report, and how a linker map file turns the
 * addresses in it into names. The first half goes from signal to exception code to report: header,
 * logical address, registers and a stack trace, built from hand-made Fault and FrameRecord values
 * or a fake stack. The second half parses map text with ParseMapFile and lets AddMapFileInfo
 * rewrite a report in place. Expected addresses are asked from GetLogicalAddress at run time,
 * since they change with each build and load.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <exception>
#include <string>

#include "platform/crash/FaultSignals.h"
#include "shell/CrashCatcher.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"

namespace {

using namespace CrashCatcher;

TEST(CrashReport, ExceptionLinesBySignal)
{
    // guard is the third argument of ExceptionCodeForSignal: with it the same SIGSEGV counts as a
    // stack overflow and not as an access violation.
    struct Case {
        int signal;
        int code;
        bool guard;
        const char* line;
    };
    // The signal alone is not enough: its code chooses between, say, an illegal and a privileged
    // instruction. SIGABRT gets a code without a name, so its line starts with "Unknown
    // exception:".
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "Exception: Access Violation (code 0xc0000005) at address 1234ABCD in thread 1F\r\n"},
        {SIGSEGV, SEGV_MAPERR, true, "Exception: Stack Overflow (code 0xc00000fd) at address 1234ABCD in thread 1F\r\n"},
        {SIGFPE, FPE_INTDIV, false, "Exception: Integer Divide by Zero (code 0xc0000094) at address 1234ABCD in thread 1F\r\n"},
        {SIGFPE, FPE_FLTINV, false, "Exception: Float Invalid Operation (code 0xc0000090) at address 1234ABCD in thread 1F\r\n"},
        {SIGILL, ILL_ILLOPC, false, "Exception: Illegal Instruction (code 0xc000001d) at address 1234ABCD in thread 1F\r\n"},
        {SIGILL, ILL_PRVOPC, false, "Exception: Privileged Instruction (code 0xc0000096) at address 1234ABCD in thread 1F\r\n"},
        {SIGBUS, BUS_ADRALN, false, "Exception: Data Type Misalignment (code 0x80000002) at address 1234ABCD in thread 1F\r\n"},
        {SIGBUS, BUS_ADRERR, false, "Exception: In Page Error (code 0xc0000006) at address 1234ABCD in thread 1F\r\n"},
        {SIGTRAP, TRAP_BRKPT, false, "Exception: Breakpoint (code 0x80000003) at address 1234ABCD in thread 1F\r\n"},
        {SIGTRAP, TRAP_TRACE, false, "Exception: Single step (code 0x80000004) at address 1234ABCD in thread 1F\r\n"},
        {SIGABRT, 0, false, "Unknown exception: (code 0xe0000006) at address 1234ABCD in thread 1F\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionLine(crash::ExceptionCodeForSignal(c.signal, c.code, c.guard), 0x1234ABCD, 0x1F), c.line);
    // The address is padded to eight hex digits, 0x10 giving 00000010, while the thread number is
    // printed without padding.
    EXPECT_EQ(ExceptionLine(0x12345678, 0x10, 2), "Unknown exception: (code 0x12345678) at address 00000010 in thread 2\r\n");
    EXPECT_STREQ(GetExceptionName(0), "Wait 0");
    // A code without a name gives null, so a caller has to test the result before printing it.
    EXPECT_EQ(GetExceptionName(0xFFFFFFFF), nullptr);
}

TEST(CrashReport, ParseHexNumber)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // Empty text counts as a valid 0. A prefix, a trailing blank or a sign makes the whole text
    // invalid, and FFFFFFFF is the largest value that 32 bits hold.
    const Case cases[] = {{"", true, 0}, {"1a2B", true, 0x1A2B}, {"FFFFFFFF", true, 0xFFFFFFFF},
                          {"0x10", false, 0}, {"12 ", false, 0}, {"-1", false, 0}};
    for (const Case& c : cases) {
        // Starts at 7 so that the 0 expected for empty text shows that the value was really
        // written. After a failure the value is left unchecked.
        uint32_t value = 7;
        EXPECT_EQ(ParseHexNumber(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A function with a known place in this program, kept as a body of its own by noinline. The
// unnamed namespace gives it internal linkage, so the stack walk shows its logical address and
// module where an exported function shows its name.
__attribute__((noinline)) int FunctionOfTheProgram(int x) { return x * 3 + 1; }

TEST(CrashReport, ReportLayoutAndTitle)
{
    // Only rax and cs are set. The zeros expected below for R8, SS and the flags are the defaults
    // of the register block.
    crash::Fault fault;
    fault.exceptionCode = crash::kAccessViolation;
    fault.address = reinterpret_cast<uintptr_t>(&FunctionOfTheProgram);
    fault.threadId = 0xAB;
    fault.registers.rax = 0x1122334455667788;
    fault.registers.cs = 0x33;
    std::string module;
    int section = 0;
    uintptr_t offset = 0;
    // The module, section and offset found here go into the expected text, so the test pins the
    // layout of the report and not where the linker put the function. Sections count from 1.
    ASSERT_TRUE(GetLogicalAddress(fault.address, &module, &section, &offset));
    EXPECT_GE(section, 1);

    std::string title;
    const std::string report = BuildReport(fault, false, &title);
    char logical[64];
    std::snprintf(logical, sizeof logical, "%04X:%08llX", section, static_cast<unsigned long long>(offset));
    EXPECT_EQ(title, std::string("Exception at ") + logical);
    char head[512];
    // The last piece, an address and two blanks, is the start of the first trace line, in the form
    // WriteFrameWalkTrace uses. The trace thus begins at the faulting address itself.
    std::snprintf(head, sizeof head,
                  "Exception: Access Violation (code 0xc0000005) at address %08llX in thread AB\r\n"
                  "Module: test_shell\r\nLogical Address: %s\r\n\r\n%08llX  ",
                  static_cast<unsigned long long>(fault.address), logical,
                  static_cast<unsigned long long>(fault.address));
    // Only the beginning is compared. Further down come parts that depend on the machine, so those
    // are searched for by their labels and fixed values.
    EXPECT_EQ(report.substr(0, std::strlen(head)), head);
    EXPECT_NE(report.find("\r\n\r\nRAX:1122334455667788 RBX:"), std::string::npos);
    EXPECT_NE(report.find("  RBP:"), std::string::npos);
    EXPECT_NE(report.find("\r\nR8:0000000000000000 R9:"), std::string::npos);
    EXPECT_NE(report.find("\r\nCS:0033 SS:0000 DS:0000 ES:0000 FS:0000 GS:0000\r\nFlags:00000000\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(report.find(" Ver: "), std::string::npos);
}

TEST(CrashReport, StackWalkLines)
{
    crash::FrameRecord exported;
    exported.frame = 0x7000;
    // Four bytes into the function, so the line must carry the demangled name and "+4".
    exported.pc = reinterpret_cast<uintptr_t>(&std::terminate) + 4;
    exported.params[0] = 1;
    crash::FrameRecord local;
    local.frame = 0x7100;
    local.pc = reinterpret_cast<uintptr_t>(&FunctionOfTheProgram);
    crash::FrameRecord end;  // frame 0 ends the trace without a line
    crash::FrameRecord after;
    // Would give a line of its own if the walk went on past the record with frame 0.
    after.frame = after.pc = 1;
    const std::string trace = FormatStackWalkTrace({exported, local, end, after});

    std::string module;
    int section = 0;
    uintptr_t offset = 0;
    GetLogicalAddress(local.pc, &module, &section, &offset);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "00007000 %08llX std::terminate()+4\r\nParams: 00000001 00000000 00000000 00000000\r\n\r\n"
                  "00007100 %08llX %04X:%08llX test_shell\r\nParams: 00000000 00000000 00000000 00000000\r\n\r\n",
                  static_cast<unsigned long long>(exported.pc), static_cast<unsigned long long>(local.pc), section,
                  static_cast<unsigned long long>(offset));
    EXPECT_EQ(trace, expected);
    // No frames at all is reported as a failed walk and not as an empty trace.
    EXPECT_EQ(FormatStackWalkTrace({}), "StackWalk failed (error 0)\r\n");
}

TEST(CrashReport, FrameWalkStopsAtABrokenChain)
{
    // Frames as words: [next frame, return address].
    alignas(16) uintptr_t stack[12] = {};
    // Address of a word of the fake stack. With 8-byte words on a 16-byte boundary, the frames at
    // 0, 4 and 8 are aligned and each lies above the one before.
    auto at = [&](int i) { return reinterpret_cast<uintptr_t>(&stack[i]); };
    struct Case {
        const char* name;
        uintptr_t secondLink;  // what the second frame points to
        int lines;
    };
    // In the last three cases the second frame is still printed, but its bad link ends the walk,
    // so 0x2222 is never reached: two lines. A link must be aligned, readable and higher than the
    // current frame; a frame that points to itself, at(4), fails the last rule.
    const Case cases[] = {
        {"runs into a frame below", at(0), 3},
        {"not aligned", at(8) + 1, 2},
        {"not above", at(4), 2},
        {"unmapped", 16, 2},
    };
    for (const Case& c : cases) {
        stack[0] = at(4);
        stack[1] = 0x1111;
        stack[4] = c.secondLink;
        stack[5] = 0x2222;
        stack[8] = at(0);  // points back down: ends after the third frame
        stack[9] = 0x3333;
        // Here the second frame gets a good link to the third, and it is the third that points
        // back down to at(0). The walk goes 0, 4, 8 and stops, which makes three lines instead of
        // looping for ever.
        if (c.secondLink == at(0))
            stack[4] = at(8);
        const std::string trace = WriteFrameWalkTrace(0x9999, at(0));
        int lines = 0;
        // Every trace line ends in CR LF, so counting the pairs counts the frames. The step of 2
        // skips the pair just found.
        for (size_t i = trace.find("\r\n"); i != std::string::npos; i = trace.find("\r\n", i + 2))
            ++lines;
        EXPECT_EQ(lines, c.lines) << c.name << "\n" << trace;
        char first[64];
        // 0x9999 belongs to no module, which shows as section and offset zero and an empty name;
        // the blank before it remains.
        std::snprintf(first, sizeof first, "00009999  %08llX  0000:00000000 \r\n",
                      static_cast<unsigned long long>(at(0)));
        EXPECT_EQ(trace.substr(0, std::strlen(first)), first) << c.name;
        // The return address kept in the first frame becomes the program address of the second
        // line.
        EXPECT_NE(trace.find("00001111  "), std::string::npos) << c.name;
    }
}

TEST(CrashReport, CrashInfoTextOfTheApplication)
{
    VeltoAppBase app;
    EXPECT_EQ(gCrashApp.load(), &app);
    app.mProdName = "Tolvane";
    app.mProductVersion = "1.2";
    // Printed in hex, as the thread in the exception line is: 0x2A gives "2A".
    app.mPrimaryThreadNumber = 0x2A;
    EXPECT_EQ(app.GetCrashInfoText(),
              "Product: Tolvane\r\nVersion: 1.2\r\nTime Loaded: 00:00:00\r\nFullscreen: No\r\nPrimary ThreadId: 2A\r\n");
    app.mIsWindowed = false;
    EXPECT_NE(app.GetCrashInfoText().find("\r\nFullscreen: Yes\r\n"), std::string::npos);
}

TEST(CrashReport, ApplicationGoneIsNoLongerAsked)
{
    { VeltoAppBase app; }
    // The inner block has destroyed the application, and its end must have cleared the pointer;
    // otherwise a later crash would ask a dead object for its text.
    EXPECT_EQ(gCrashApp.load(), nullptr);
}

TEST(CrashReport, CrashFileKeepsTheLineEnds)
{
    TempFolder folder;
    // WriteCrashFile puts crash.txt in the current folder, so the test moves there first and
    // leaves again before the temporary folder goes away.
    std::filesystem::current_path(folder.Path());
    WriteCrashFile("a\r\nb\r\n");
    std::filesystem::current_path(TOLVANE_BINARY_DIR);
    // One more CR LF follows the text, and the pairs inside it are kept byte for byte.
    EXPECT_EQ(ReadFileBytes(folder.File("crash.txt")), "a\r\nb\r\n\r\n");
}

// ---- the map file ----

std::string SymbolLine(const char* logical, const char* name)
{
    // The columns matter: a blank, the 13 characters of the address, seven blanks, then the name
    // from column 21 up to the next blank.
    return std::string(" ") + logical + "       " + name + " 0000000000401000 f   obj.o\n";
}

TEST(CrashMapFile, SymbolsAndLinesReplaceLogicalAddresses)
{
    // Line entries are 20 characters wide. Three of them take 60, and the blanks fill the line up
    // to 80; one of 79 is not taken, as LinesThatAddNothing shows.
    const std::string lineBlock = std::string("Line numbers for obj.o(src/game/Board.cpp) segment .text\n") +
                                  "    12 0002:00000100    13 0002:00000110    20 0002:00000200                    \n";
    const std::string map = SymbolLine("0002:00000100", "_ZN5Board4DrawEv") + SymbolLine("0002:00000200", "plain_c") +
                            SymbolLine("0003:00000000", "data_start") + lineBlock;
    const MapFile parsed = ParseMapFile(map);
    EXPECT_EQ(parsed.symbols.size(), 3u);
    EXPECT_EQ(parsed.lines.size(), 3u);

    struct Case {
        const char* report;
        const char* expected;
    };
    const Case cases[] = {
        {"at 0002:00000114 x", "at Board::Draw()+0x14\r\n    src/game/Board.cpp line 13 +0x4 x"},
        {"0002:00000100", "Board::Draw()\r\n    src/game/Board.cpp line 12 +0x0"},
        {"0002:00000250", "plain_c+0x50"},      // past the last line entry
        {"0003:00000000", "data_start"},
        {"0003:00000008", "0003:00000008"},     // past the last symbol
        {"0002:00000010", "0002:00000010"},     // below the first symbol of its section
        {"0004:00000000", "0004:00000000"},     // past the last entry
        {"0001:00000000", "0001:00000000"},     // no symbol there
        {"0002:0000010", "0002:0000010"},       // too short
        {"x:0002:00000100", "x:Board::Draw()\r\n    src/game/Board.cpp line 12 +0x0"},
    };
    for (const Case& c : cases) {
        // A copy, because AddMapFileInfo replaces the addresses inside the string it is given.
        std::string report = c.report;
        AddMapFileInfo(report, parsed);
        EXPECT_EQ(report, c.expected) << c.report;
    }
}

TEST(CrashMapFile, LinesThatAddNothing)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text spoils one condition of a usable line: its length, the blank at column 20, the
    // blank that ends the name, the hex digits, or the "Line numbers" heading that must come
    // before line entries. Such lines are skipped without an error.
    const Case cases[] = {
        {"shorter than 23", " 0002:00000100 abc x\n"},
        {"no space at 20", " 0002:00000100      x_name end\n"},
        {"no space after the name", " 0002:00000100       name_without_end\n"},
        {"bad hex", " 00G2:00000100       name end\n"},
        {"4096 characters or more", " 0002:00000100       name " + std::string(4080, 'x') + "\n"},
        {"line entries without a source", "    12 0002:00000100    13 0002:00000110    20 0002:00000200                    \n"},
        {"line entries of 79 characters", "Line numbers (a.cpp)\n    12 0002:00000100    13 0002:00000110    20 0002:00000200                   \n"},
    };
    for (const Case& c : cases) {
        const MapFile parsed = ParseMapFile(c.text);
        EXPECT_TRUE(parsed.symbols.empty()) << c.name;
        EXPECT_TRUE(parsed.lines.empty()) << c.name;
    }
    // The part before the x's has 26 characters, so this line has 4026 and stays below the limit
    // of 4096; the one above has 4106.
    EXPECT_EQ(ParseMapFile(" 0002:00000100       name " + std::string(4000, 'x') + "\n").symbols.size(), 1u);
    // A map file that can't be opened gives an empty map, with which reports stay as they are.
    EXPECT_TRUE(ReadMapFile("/nonexistent/x.map").symbols.empty());
}

TEST(CrashMapFile, ALaterLineReplacesTheName)
{
    const MapFile parsed = ParseMapFile(SymbolLine("0001:00000010", "first") + SymbolLine("0001:00000010", "second"));
    ASSERT_EQ(parsed.symbols.size(), 1u);
    EXPECT_EQ(parsed.symbols.begin()->second, "second");
}

TEST(CrashMapFile, InsertedAddressesDoNotGrowWithoutEnd)
{
    // A source file named like two addresses would insert itself again and again.
    const std::string map = SymbolLine("0001:00000000", "f") +
                            "Line numbers (0001:00000000 0001:00000000)\n" +
                            "     1 0001:00000000                                                            \n";
    std::string report = "0001:00000000";
    AddMapFileInfo(report, ParseMapFile(map));
    // 512 * 1024 is 524,288 characters. The text itself is left open; what counts is that the
    // replacing ends and the report stays within that size.
    EXPECT_LE(report.size(), 512u * 1024);
}

}  // namespace
