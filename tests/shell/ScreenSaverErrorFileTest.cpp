/*
 * Writes texts to an error file under a fixed local time and a hand-driven clock, so the complete
 * file content can be compared.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "shell/ScreenSaverErrorFile.h"
#include "support/TempFolder.h"

namespace {

LocalTime FixedTime()
{
    LocalTime time;
    time.mHour = 7;
    time.mMinute = 5;
    time.mSecond = 9;
    return time;
}

class ScreenSaverErrorFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLocalTimeSource(&FixedTime);
        clock.SetMilliseconds(123456);
        SetClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer to it must be dropped before
        // the fixture is destroyed.
        SetClock(nullptr);
        SetLocalTimeSource(nullptr);
    }
    ManualClock clock;
    TempFolder folder;
};

}  // namespace

TEST_F(ScreenSaverErrorFileTest, TheFirstTextOfARunStartsTheFileAndLaterOnesAreAppended)
{
    const std::string path = folder.File("ScrError.txt");
    ASSERT_TRUE(WriteFileBytes(path, "from the previous run\n"));
    ScreenSaverErrorFile file(path);
    ASSERT_TRUE(file.Write("Invalid command line parameter: -x"));
    clock.AdvanceMilliseconds(1);
    ASSERT_TRUE(file.Write("second"));
    // Hour, minute and second are padded to two digits, and the millisecond count follows: 123456,
    // then 123457 after the advance.
    EXPECT_EQ(ReadFileBytes(path), "Invalid command line parameter: -x 07:05:09 123456\nsecond 07:05:09 123457\n");
}

TEST_F(ScreenSaverErrorFileTest, AnUnwritableFileIsReported)
{
    // The parent folder does not exist, and writing does not create it.
    ScreenSaverErrorFile file(folder.File("missing/ScrError.txt"));
    EXPECT_FALSE(file.Write("text"));
}
