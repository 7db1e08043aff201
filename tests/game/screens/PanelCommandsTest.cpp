// The panel commands on the stalls' test level: the info commands fill their variables and
// let the script go on, an object number that names no live item reads nothing, a goal
// list draws through the level's goal tracker, and a command carrying stall-unavailable
// runs only while that stall cannot be bought.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "game/world/FormatMoney.h"
#include "game/world/Toolbar.h"
#include "game/world/TrashCan.h"
#include "game/world/WorldFixture.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/Localization.h"
#include "support/RecordingGoalTracker.h"

namespace {

// Fixture for commands run from animation XML. SetUp registers the texts the info commands format
// with, RunPanel writes a one-off script, loads it and runs it in a new panel, and Variable reads
// back what the script set. A test can read the variables as soon as RunPanel returns, with no
// update step in between.
class PanelCommandsTest : public worldtest::StallsTest {
protected:
    void SetUp() override
    {
        StallsTest::SetUp();
        for (const auto& [key, text] : kTexts)
            gLocalizedTextMap().Set(key, text);
    }
    // Undoes the setup in reverse: widgets, then script definitions, then texts, then the base
    // fixture. The loop walks a copy of mWidgets because RemoveWidget changes the list it would
    // otherwise be iterating.
    void TearDown() override
    {
        // The scripts go last: every widget that runs one goes first.
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            // The scope is empty on purpose: opening and closing a pass is what finishes the
            // removals above, and that has to happen before the definitions are cleared.
            WidgetPassScope flush;
        }
        gAnimationDefinitionMap().Clear();
        for (const auto& [key, text] : kTexts)
            gLocalizedTextMap().Erase(key);
        StallsTest::TearDown();
    }
    // A panel whose script marks "step" 0, runs the command, then marks 1.
    ToolbarInterface* RunPanel(const std::string& command)
    {
        // The counter gives every script of a test its own name, p0, p1 and so on, so a later
        // panel can't pick up an earlier command. LoadGeneric's test relies on the first one being
        // p0.
        const std::string name = "p" + std::to_string(mPanels++);
        // The two defines bracket the command: "step" left at 0 means the command stopped the
        // script, 1 means the script got past it.
        WriteFileBytes(mFolder.File(name + ".xml"), "<animations><animation name=\"" + name +
                                                        "\"><define step=\"0\"/>" + command +
                                                        "<define step=\"1\"/></animation></animations>");
        // Loading comes before the panel is made, since the panel finds its script by name. The
        // definitions outlive this local object and stay until TearDown clears the map.
        AnimationStats stats(false, mFolder.Path() + "/", name + ".xml");
        auto* panel = new ToolbarInterface(std::wstring(name.begin(), name.end()));
        WidgetPassScope pass;
        mManager.AddWidget(panel);
        return panel;
    }
    static std::wstring Variable(Animator* script, const std::wstring& name)
    {
        const std::wstring* value = script->FindVariable(name);
        return value ? *value : L"<none>";
    }

    // Patterns and names by key. The level name goes through two of them: "testfair" gives "the
    // Test Fair", which "at %s" turns into "at the Test Fair".
    static inline const std::map<std::wstring, std::wstring> kTexts = {
        {L"hud_level_number", L"Level %d"},
        {L"hud_level_name", L"at %s"},
        {L"testfair", L"the Test Fair"},
        {L"item_price", L"costs %s"},
    };
    TempFolder mFolder;
    int mPanels = 0;
};

TEST_F(PanelCommandsTest, InfoCommandsFillTheirVariablesAndTheScriptGoesOn)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    TrashCan* can = Add(new TrashCan(7, 1));
    FoodStall* gone = AddFoodStall(L"popcorn", 4, 1);
    // The id is copied while the stall exists, because the pointer must not be used once the pass
    // below has closed.
    const int goneId = gone->mId;
    {
        // The pass closes before any script runs, so the popcorn stall is already gone when its id
        // is looked up.
        WidgetPassScope pass;
        gone->RemoveSelf();
    }
    const auto object = [](const char* command, int id) {
        return std::string("<") + command + " object=\"" + std::to_string(id) + "\"/>";
    };
    // The last four rows separate the kinds of target: a stall fills both variables, a trash can
    // is live but has no stall name, and a removed item's id or 0 fills nothing.
    const struct {
        std::string command;
        std::map<std::wstring, std::wstring> variables;  // "<none>": not set
    } cases[] = {
        {"<get-level-info/>", {{L"level-number", L"Level 1"}, {L"level-name", L"at the Test Fair"}}},
        {"<get-worker-info/>", {{L"price", L"costs " + FormatMoney(100)}}},
        {"<get-trashcan-info/>", {{L"price", L"costs " + FormatMoney(40)}}},
        {"<get-grid-info/>", {{L"cannot-add-worker", L"0"}}},
        {object("get-info", farm->mId), {{L"stall-name", L"farm"}, {L"performing-action", L"0"}}},
        {object("get-info", can->mId), {{L"stall-name", L"<none>"}, {L"performing-action", L"0"}}},
        {object("get-info", goneId), {{L"stall-name", L"<none>"}, {L"performing-action", L"<none>"}}},
        {object("get-info", 0), {{L"performing-action", L"<none>"}}},
    };
    for (const auto& c : cases) {
        ToolbarInterface* panel = RunPanel(c.command);
        // This holds for the rows with a dead id or 0 as well: a lookup that finds nothing must
        // not stop the script.
        EXPECT_EQ(Variable(panel, L"step"), L"1") << c.command;
        for (const auto& [name, value] : c.variables)
            EXPECT_EQ(Variable(panel, name), value) << c.command << " " << NarrowString(name);
    }
}

TEST_F(PanelCommandsTest, LoadGenericStopsTheScriptAndTheToolbarGoesBackToItsGenericScript)
{
    WriteFileBytes(mFolder.File("toolbar.xml"),
                   R"(<animations><animation name="toolbar"><define generic="1"/></animation></animations>)");
    AnimationStats stats(false, mFolder.Path() + "/", "toolbar.xml");
    // This is the first panel of the test, so its script is named p0; the toolbar plays that same
    // script further down.
    ToolbarInterface* panel = RunPanel("<load-generic/>");
    EXPECT_EQ(Variable(panel, L"step"), L"0") << "a hover panel has no generic script; the script stopped";

    Toolbar toolbar(mMenu, 0);
    // The toolbar lives on the stack, so removing it from the menu must not delete it.
    toolbar.mDeleteOnRemove = false;
    {
        WidgetPassScope pass;
        mMenu->AddWidget(&toolbar);
        // Set before p0 plays, so that its absence afterwards shows that the return to the generic
        // script dropped the old variables.
        toolbar.SetVariable(L"object", L"12");
        toolbar.PlayByName(L"p0");
    }
    EXPECT_EQ(Variable(&toolbar, L"generic"), L"1");
    EXPECT_EQ(Variable(&toolbar, L"object"), L"<none>") << "the generic script starts with no variables";
    // p0 had set "step" to 0 before it reached the command; that value is dropped too.
    EXPECT_EQ(Variable(&toolbar, L"step"), L"<none>");
    EXPECT_EQ(toolbar.mShownItemId, -1);
    // Declared after the toolbar, so this pass ends first and the removal is finished before the
    // toolbar is destroyed.
    WidgetPassScope pass;
    mMenu->RemoveWidget(&toolbar);
}

// Notes how it is asked to draw the goals.
class DrawnGoals : public RecordingGoalTracker {
public:
    void DrawGoals(Graphics*, const std::wstring& font, const std::wstring& highlightFont, bool celebrate, int x,
                   int y, int dx, int dy, int rows) override
    {
        // One line per call, in parameter order, with the flag written as 0 or 1. The Graphics
        // argument is ignored.
        mCalls.push_back(font + L" " + highlightFont + L" " + std::to_wstring(celebrate) + L" " +
                         std::to_wstring(x) + L" " + std::to_wstring(y) + L" " + std::to_wstring(dx) + L" " +
                         std::to_wstring(dy) + L" " + std::to_wstring(rows));
    }
    std::vector<std::wstring> mCalls;
};

TEST_F(PanelCommandsTest, AGoalListIsAScriptObjectThatDrawsThroughTheGoalTracker)
{
    DrawnGoals goals;
    GoalTracker* levels = mGrid->mGoalTracker;
    // The grid borrows a tracker local to this test, so the former pointer is kept and put back at
    // the end, before the fixture tears the grid down.
    mGrid->mGoalTracker = &goals;
    // The first list leaves out "rows", the second gives 3.
    ToolbarInterface* panel =
        RunPanel(R"(<goals x="5" y="6" dx="7" dy="8" font="small" font-highlight="bold" id="list"/>)"
                 R"(<goals x="1" y="2" dx="3" dy="4" rows="3" font="a" font-highlight="b" id="grid"/>)");
    EXPECT_EQ(Variable(panel, L"step"), L"1");
    // Only needed to construct a Graphics; nothing checks its pixels.
    Image target;
    target.Create(50, 50);
    Graphics g(&target);
    for (const wchar_t* name : {L"list", L"grid"}) {
        DynamicWidget* list = panel->FindObjectByName(name);
        ASSERT_NE(list, nullptr) << NarrowString(name);
        EXPECT_EQ(list->mParent, panel);
        list->Draw(&g);
    }
    // The first line reads: fonts small and bold, no celebration, x 5, y 6, dx 7, dy 8, and 1 row
    // as the default for the missing attribute.
    EXPECT_EQ(goals.mCalls, (std::vector<std::wstring>{L"small bold 0 5 6 7 8 1", L"a b 0 1 2 3 4 3"}));
    mGrid->mGoalTracker = levels;
}

TEST_F(PanelCommandsTest, AStallUnavailableCommandRunsOnlyWhileThatStallCannotBeBought)
{
    // The rows sit on both sides of the bandstand's price: with 119 it can't be bought and the
    // commands run, with exactly 120 it can and they are skipped.
    const struct {
        int cash;
        bool runs;
    } cases[] = {{1000, false}, {119, true}, {120, false}};
    for (const auto& c : cases) {
        // The cash is set before the panel is made, because the condition is tested when the
        // script reaches the command.
        mCash = c.cash;
        ToolbarInterface* panel = RunPanel(R"(<get-trashcan-info stall-unavailable="bandstand"/>)"
                                           R"(<define seen="1" stall-unavailable="bandstand"/>)");
        EXPECT_EQ(Variable(panel, L"price") != L"<none>", c.runs) << c.cash;
        EXPECT_EQ(Variable(panel, L"seen") == L"1", c.runs) << c.cash << ": whatever the command";
        // A skipped command is passed over; it doesn't end the script.
        EXPECT_EQ(Variable(panel, L"step"), L"1") << c.cash;
    }
}

}  // namespace
