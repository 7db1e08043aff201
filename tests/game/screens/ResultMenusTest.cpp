// The screens over a finished level: their variables, their reports in the log, and the
// goal lookups of their scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/ScriptTestSupport.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/screens/ResultMenus.h"
#include "game/world/FormatMoney.h"
#include "game/world/LevelDefinition.h"
#include "support/TempFolder.h"

namespace {

// The log's lines (UTF-16LE, ASCII texts) without their stamps.
std::vector<std::string> LogLines(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::string> lines(1);
    // Takes the low byte of each two-byte unit, which is enough for ASCII. A byte order mark would
    // leave a stray character on the first line, which does not matter to tests that compare only
    // the last lines.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\n')
            lines.emplace_back();
        else if (bytes[i] != '\r')
            lines.back() += bytes[i];
    }
    // Drops the piece after the last line break, which is empty when the log ends with one.
    lines.pop_back();
    // Cuts a stamp of 20 characters once per line, so a goal line keeps its own "[X] " behind the
    // stamp.
    for (std::string& line : lines)
        if (line.size() > 20 && line[0] == '[')
            line = line.substr(20);
    return lines;
}

class ResultMenusTest : public ScriptTest {
protected:
    ResultMenusTest()
    {
        // Twenty levels make index 19 the last one, which the last_level check relies on.
        gLevelDefinitions().assign(20, LevelDefinition());
        for (int i = 0; i < 3; ++i) {
            GoalDefinition goal;
            goal.mType = L"sell";
            goal.mQuantity = i + 1;
            goal.mItem = L"tea";
            goal.mKind = L"commodity";
            mDefinitions.push_back(goal);
        }
        // A loop of its own, because each status points into mDefinitions: adding further
        // definitions could move the elements and leave those pointers dangling.
        for (size_t i = 0; i < mDefinitions.size(); ++i) {
            GoalStatus status;
            status.mDefinition = &mDefinitions[i];
            status.mComplete = i == 0;
            mGoals.push_back(status);
        }
        // Each script asks for a different goal, so the text found also tells which script a
        // screen chose: 1 for complete, 7 for expert, 0 for failed.
        LoadScripts(R"(<animations>
          <animation name="level_complete"><get-goal goal="1"/></animation>
          <animation name="level_complete_expert"><get-goal goal="7"/></animation>
          <animation name="level_fail"><get-goal goal="0"/></animation>
        </animations>)");
    }
    // The level list is global and would otherwise reach later tests.
    ~ResultMenusTest() override { gLevelDefinitions().clear(); }

    std::vector<GoalDefinition> mDefinitions;
    std::vector<GoalStatus> mGoals;
};

std::wstring Variable(Animator& script, const wchar_t* name)
{
    const std::wstring* value = script.FindVariable(name);
    return value ? *value : L"<none>";
}

TEST_F(ResultMenusTest, LastLevelLevelTextAndGoalCountOfTheCompleteScreen)
{
    const struct {
        int level;
        bool expert;
        const wchar_t* lastLevel;
        const wchar_t* levelText;
    } cases[] = {{19, false, L"1", L"level19_complete"}, {18, true, L"0", L"level18_expert"},
                 {0, false, L"0", L"level0_complete"}};
    for (const auto& c : cases) {
        LevelCompleteMenu menu(c.level, mGoals, 1, c.expert, false);
        EXPECT_EQ(Variable(menu, L"last_level"), c.lastLevel) << c.level;
        EXPECT_EQ(Variable(menu, L"level_text"), c.levelText) << c.level;
        EXPECT_EQ(Variable(menu, L"goals"), L"3") << c.level;
    }
}

TEST_F(ResultMenusTest, GetGoalGivesTheLongTextAndNothingOutsideTheList)
{
    auto* complete = new LevelCompleteMenu(0, mGoals, 0, false, false);
    auto* outside = new LevelCompleteMenu(0, mGoals, 0, true, false);
    auto* failed = new LevelFailMenu(0, mGoals, 0);
    {
        WidgetPassScope pass;
        mManager.AddWidget(complete);
        mManager.AddWidget(outside);
        mManager.AddWidget(failed);
    }
    EXPECT_EQ(Variable(*complete, L"goal-text"), mDefinitions[1].GetText(false));
    // Goal 1 is not complete, and the variable is then absent rather than "0".
    EXPECT_EQ(Variable(*complete, L"goal-complete"), L"<none>");
    // Goal 7 lies outside the list of three: the text is set, but empty.
    EXPECT_EQ(Variable(*outside, L"goal-text"), L"");
    EXPECT_EQ(Variable(*failed, L"goal-text"), mDefinitions[0].GetText(false));
    EXPECT_EQ(Variable(*failed, L"goal-complete"), L"1");
}

TEST_F(ResultMenusTest, TheCompleteScreenLogsTheLevelCashAndTheTimeRoundedUp)
{
    // The log goes to the Desktop folder under HOME, so a temporary home with that folder keeps it
    // away from the user's own.
    TempFolder home;
    CreateDirectories(home.File("Desktop"));
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config").c_str());
    // Times are hundredths of a second, and a part of a second counts as a whole one: 1 gives
    // 0:01, and 5901 is 59.01 seconds, shown as 1:00. Exactly 6000 stays 1:00, and 0 stays 0:00.
    const struct {
        int level;
        int time;
        const char* shown;
    } cases[] = {{19, 1, "0:01"}, {0, 6000, "1:00"}, {3, 5901, "1:00"}, {3, 0, "0:00"}};
    for (const auto& c : cases) {
        InitLog(true, "Results");
        { LevelCompleteMenu menu(c.level, mGoals, c.time, false, false); }
        // The log is closed before its file is read.
        DisableLog();
        const std::vector<std::string> lines = LogLines(home.File("Desktop/Results.log"));
        const std::vector<std::string> expected = {"Beat level " + std::to_string(c.level + 1),
                                                   "Cash: " + NarrowString(FormatMoney(0)),
                                                   std::string("Time: ") + c.shown};
        // Guards the iterator arithmetic below. Only the last lines are compared, so whatever the
        // log writes at its start does not matter.
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected) << c.time;
    }
}

TEST_F(ResultMenusTest, TheFailedScreenLogsCashTimeModeAndEveryGoal)
{
    TempFolder home;
    CreateDirectories(home.File("Desktop"));
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config").c_str());
    InitLog(true, "Results");
    { LevelFailMenu menu(4, mGoals, 5999); }
    DisableLog();
    const std::vector<std::string> lines = LogLines(home.File("Desktop/Results.log"));
    // The index 4 is logged as level 5. Unlike the complete screen, this one drops the part of a
    // second: 5999 is 59.99 seconds and shows as 0:59.
    std::vector<std::string> expected = {"Failed level 5", "Cash: " + NarrowString(FormatMoney(0)), "Time: 0:59", "Timed"};
    for (size_t i = 0; i < mDefinitions.size(); ++i)
        expected.push_back(std::string(i == 0 ? "[X] " : "[ ] ") + NarrowString(mDefinitions[i].GetText(false)));
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

}  // namespace
