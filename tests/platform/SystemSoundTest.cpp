/*
 * Checks that a missing sound file and one that is no valid wave both make playing return false,
 * with one debug line for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/sound/SystemSound.h"
#include "support/TempFolder.h"

TEST(SystemSound, AFileThatIsNotThereOrNoWaveIsOneLineAndNoSound)
{
    std::vector<std::string> lines;
    SetDebugOutputHook([&](const std::string& line) { lines.push_back(line); });
    TempFolder folder;
    WriteFileBytes(folder.File("noise.wav"), "RIFF not really");
    EXPECT_FALSE(PlaySystemSoundFile("c:\\windows\\media\\Windows XP Menu Command.wav"));
    EXPECT_FALSE(PlaySystemSoundFile(folder.File("noise.wav")));
    // The hook refers to the local lines, so it is removed before an ASSERT can leave the test.
    SetDebugOutputHook(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Windows XP Menu Command.wav"), std::string::npos);
}
