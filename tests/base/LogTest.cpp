/*
 * Tests the log file byte by byte, then the error texts and the debug output hook. For the log
 * tests a fixture builds a private home with a desktop folder and a fixed local time; InitLog
 * picks the desktop and sets the path, Log appends to that file, and the test reads it back.
 * Logging state, the time source and the environment are shared by the process, so the fixture
 * sets them for each test, and InitLog must come after any change to the folders.
 */
#include "base/Log.h"

#include "platform/DebugOutput.h"
#include "platform/LocalTime.h"
#include "platform/ResultCodes.h"
#include "base/StringUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

LocalTime FourthOfJuly()
{
    LocalTime t;
    t.mYear = 2011;
    t.mMonth = 7;
    t.mDay = 4;
    t.mHour = 14;
    t.mMinute = 3;
    t.mSecond = 9;
    return t;
}

// Adds a zero high byte to each character, which is right for ASCII only.
std::string Utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A home with a desktop folder, private to the test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectories(mHome.File("Desktop"));
        SetLocalTimeSource(&FourthOfJuly);
    }
    // Runs before the members are destroyed, so logging is off by the time the folder goes.
    void TearDown() override
    {
        DisableLog();
        SetLocalTimeSource(nullptr);
    }
    std::string LogBytes() { return ReadFileBytes(mHome.File("Desktop/Tolvane.log")); }

    // Must stay the first member: the two below take their values from it, and members are
    // initialised in order of declaration.
    TempFolder mHome;
    ScopedEnv mHomeEnv{"HOME", mHome.Path().c_str()};
    // Points at a folder that does not exist yet, so the desktop setting of the user running the
    // tests is not picked up.
    ScopedEnv mConfigEnv{"XDG_CONFIG_HOME", mHome.File("config").c_str()};
};

} // namespace

TEST_F(LogTest, UnstampedLinesAreUtf16leWithCrLf)
{
    InitLog(true, "Tolvane");
    ASSERT_TRUE(IsLoggingEnabled());
    EXPECT_EQ(GetLogPath(), mHome.File("Desktop/Tolvane.log"));
    Log(L"abc", false);
    // The length is given because the text contains zero bytes: five UTF-16 units make 10 bytes.
    EXPECT_EQ(LogBytes(), std::string("a\0b\0c\0\r\0\n\0", 10));
    Log(L"", false);
    // An empty text still writes its line end, 4 bytes after the first 10, which also shows that
    // Log appends.
    EXPECT_EQ(LogBytes(), std::string("a\0b\0c\0\r\0\n\0\r\0\n\0", 14));
}

TEST_F(LogTest, StampedLineHasDateAndTime)
{
    InitLog(true, "Tolvane");
    Log(L"Stopped Game", true);
    EXPECT_EQ(LogBytes(), Utf16le("[07/04/11 14:03:09] Stopped Game\r\n"));
}

TEST_F(LogTest, CharactersBeyondTheBasicPlaneBecomeSurrogatePairs)
{
    InitLog(true, "Tolvane");
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits give 0xD83D and its lower ten 0xDE00,
    // stored low byte first as 3D D8 00 DE. This needs a wchar_t wider than 16 bits.
    Log(std::wstring(1, wchar_t(0x1F600)) + L"\u00e9", false);
    EXPECT_EQ(LogBytes(), std::string("\x3D\xD8\x00\xDE\xE9\x00\r\0\n\0", 10));
}

TEST_F(LogTest, OffMeansNoFile)
{
    InitLog(false, "Tolvane");
    Log(L"nothing", true);
    EXPECT_FALSE(IsLoggingEnabled());
    EXPECT_EQ(LogBytes(), "");

    InitLog(true, "Tolvane");
    // Switching off after a successful InitLog must work as well as never switching on.
    DisableLog();
    Log(L"nothing", true);
    EXPECT_EQ(LogBytes(), "");
}

TEST_F(LogTest, DesktopFromUserDirs)
{
    CreateDirectories(mHome.File("config"));
    CreateDirectories(mHome.File("Schreibtisch"));
    // The Desktop folder from SetUp exists too, so this also shows that the configured folder
    // wins. $HOME in the value must be replaced by the private home.
    ASSERT_TRUE(WriteFileBytes(mHome.File("config/user-dirs.dirs"),
                               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    InitLog(true, "Game");
    EXPECT_EQ(GetLogPath(), mHome.File("Schreibtisch/Game.log"));
    Log(L"x", false);
    EXPECT_EQ(ReadFileBytes(mHome.File("Schreibtisch/Game.log")), Utf16le("x\r\n"));
}

TEST_F(LogTest, NoDesktopLeavesLoggingOff)
{
    DeleteDirectoryTree(mHome.File("Desktop"));
    InitLog(true, "Tolvane");
    EXPECT_FALSE(IsLoggingEnabled());
    // Must return quietly although there is no file to write to.
    Log(L"lost", false);
}

TEST_F(LogTest, ConcurrentAppendsKeepWholeLines)
{
    InitLog(true, "Tolvane");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log(FormatString(L"thread %d line %03d", t, i), false);
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::string bytes = LogBytes();
    std::string ascii;
    // Keeps the low byte of each UTF-16 unit, enough because the lines are pure ASCII.
    for (size_t i = 0; i < bytes.size(); i += 2)
        ascii += bytes[i];
    int counts[kThreads] = {};
    size_t start = 0;
    int lines = 0;
    // Each round moves `start` past one line end, so afterwards it equals the text size only if
    // nothing follows the last complete line.
    for (size_t end; (end = ascii.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = ascii.substr(start, end - start);
        ASSERT_EQ(line.size(), 17u) << line;
        ASSERT_EQ(line.compare(0, 7, "thread "), 0) << line;
        // Position 7 holds the thread number as a single digit, so kThreads must not exceed 10.
        ++counts[line[7] - '0'];
        ++lines;
    }
    EXPECT_EQ(start, ascii.size());
    EXPECT_EQ(lines, kThreads * kLines);
    // The total alone could hide a lost line from one thread and a doubled one from another.
    for (int count : counts)
        EXPECT_EQ(count, kLines);
}

TEST(GetDirectXErrorText, KnownAndUnknownCodes)
{
    EXPECT_EQ(GetDirectXErrorText(ResultCode::S_OK), "No error occurred.");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::D3DERR_INVALIDCALL),
              "The method call is invalid. For example, a method's parameter may have an invalid value.");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::DSERR_GENERIC), "DSERR_GENERIC");
    // E_FAIL and DSERR_GENERIC are the same number, so they cannot have different texts.
    EXPECT_EQ(GetDirectXErrorText(ResultCode::E_FAIL), "DSERR_GENERIC");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::DSERR_BUFFERLOST), "DSERR_BUFFERLOST");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::E_INVALIDARG), "An invalid parameter was passed to the returning function ");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::D3DERR_DEVICELOST),
              "The device is lost and cannot be restored at the current time, so rendering is not possible.");
    EXPECT_EQ(GetDirectXErrorText(ResultCode::D3DXERR_INVALIDDATA), "The data is invalid.");
    // An unknown code comes back as lowercase hex digits without a prefix.
    EXPECT_EQ(GetDirectXErrorText(0x12345), "12345");
    EXPECT_EQ(GetDirectXErrorText(0xDEADBEEF), "deadbeef");
}

TEST(WriteDebugOutput, FormatsWideAndNarrows)
{
    std::string captured;
    SetDebugOutputHook([&](const std::string& text) { captured += text; });
    WriteDebugOutput(L"Display %s: %dx%d\r\n", L"size", 1280, 720);
    // The hook refers to the local string, so it is removed before that string goes out of scope.
    SetDebugOutputHook(nullptr);
    EXPECT_EQ(captured, "Display size: 1280x720\r\n");
}
