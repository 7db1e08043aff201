// The script set: the input is animations.xml and the files it may include, split at
// lines "@@ name" (the text before the first such line is animations.xml). Every
// definition then plays in an AnimationWidget on a widget manager without an
// application for 20 frame steps, with injected clicks and one draw, and all is
// destroyed again. The step budget is lowered and the widget count capped, so a
// script that multiplies itself stays bounded.
//
// Then the same definitions play as the level screen's panels on a small level (the
// world's fixture level, a tutorial grid with its toolbar and HUD): each in a
// ToolbarInterface showing a grid item, and each as the script of a Tutorial, with the
// tutorial's hooks called and a few frames stepped.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "animation/Animation.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/GridItem.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "game/world/TutorialGrid.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Parser.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kFrames = 20;
constexpr size_t kMaxDefinitions = 64;
constexpr size_t kMaxWidgets = 4000;

// Counts all descendants, without the container itself.
size_t CountWidgets(const WidgetContainer* container)
{
    size_t count = container->mWidgets.size();
    for (const Widget* child : container->mWidgets)
        count += CountWidgets(child);
    return count;
}

// Only plain names: the input's files stay inside their folder.
std::string SafeName(std::string name)
{
    // A slash stays, so an input can place files in subfolders; a space becomes an underscore, as
    // in "a b.xml" to "a_b.xml".
    for (char& c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '/'))
            c = '_';
    // A leading slash must not pass, because joining a folder with an absolute path yields the
    // absolute path alone. Rejected names share one file, where the last one written stays.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return "unnamed.xml";
    return name;
}

// Example: for "A\n@@ b.xml\nB" the first mark is found at 1, so "A" goes to animations.xml. The
// name is the 5 characters from 5 up to the line end at 10, and the next body starts at 11 and
// holds "B".
void WriteInputFiles(const std::filesystem::path& folder, const std::string& input)
{
    std::string name = "animations.xml";
    size_t at = 0;
    // Equality is allowed so that an empty input still writes an empty animations.xml, and a name
    // line ending the input with its newline still gets an empty file.
    while (at <= input.size()) {
        size_t next = input.find("\n@@ ", at == 0 ? 0 : at);
        std::string body = input.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const std::filesystem::path path = folder / SafeName(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << body;
        if (next == std::string::npos)
            break;
        size_t lineEnd = input.find('\n', next + 4);
        name = input.substr(next + 4, lineEnd == std::string::npos ? std::string::npos : lineEnd - next - 4);
        // A name line without a newline has no body; one past the size ends the loop and that file
        // is not written.
        at = lineEnd == std::string::npos ? input.size() + 1 : lineEnd + 1;
    }
}

// The fixture level's data, read once: its images (sizes only), constants, game data,
// layouts, levels and texts, and the walk graph of its first level.
void LoadFixtureLevel()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const std::filesystem::path old = std::filesystem::current_path();
    // images.txt is opened by a relative path, so the working folder has to be the fixture's until
    // the loading is over; the old one is put back at the end.
    std::filesystem::current_path(TOLVANE_FUZZ_LEVEL);
    std::ifstream list("images.txt");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string name;
        int columns = 1, rows = 1, width = 0, height = 0;
        // Blank lines, # lines and lines without all five fields are skipped.
        if (line.empty() || line[0] == '#' || !(fields >> name >> columns >> rows >> width >> height))
            continue;
        // Owns the images for the rest of the process, because the image map is given only plain
        // pointers.
        static std::vector<std::unique_ptr<Image>> images;
        Image* image = images.emplace_back(std::make_unique<Image>(nullptr, false)).get();
        image->Create(width, height);
        image->mNumCols = columns;
        image->mNumRows = rows;
        image->mName = std::wstring(name.begin(), name.end());
        gImageMap().Set(image->mName, image);
    }
    { Constants constants; }
    { GameStats game; }
    { GridStats grids; }
    { LevelStats levels; }
    { MyLocalization localization; }
    Grid::LoadTransform();
    Grid::BuildWalkGraph(0, nullptr);
    std::filesystem::current_path(old);
}

class FixtureLevel : public InteractiveMenu {
public:
    // Null until PlayOnLevel has set mHud.
    GoalTracker* GetGoalTracker() override { return mHud; }
    Hud* mHud = nullptr;
};

// The count is checked before each frame, so a single frame can still pass the limit. Clicks fall
// on frames 1, 4, 7 and so on, which gives one click in a call for 2 or 3 frames.
void StepFrames(WidgetManager& manager, int frames)
{
    for (int frame = 0; frame < frames && CountWidgets(&manager) < kMaxWidgets; ++frame) {
        manager.UpdateWidgets();
        manager.UpdateWidgetsFrame(1.0f);
        if (frame % 3 == 1) {
            manager.MouseMove(40, 40);
            manager.MouseDown(40, 40, 1);
            manager.MouseUp(40, 40, 1);
        }
    }
}

// Every hook of the tutorial once, with the values a level would send.
void CallTutorialHooks(Tutorial* tutorial, Grid* grid)
{
    for (const wchar_t* id : {L"add-worker", L"options", L"b"}) {
        // A hook may end the tutorial, so the pointer is only compared with the current one before
        // the next call, not followed.
        if (gTutorial != tutorial)
            return;
        tutorial->NotifyButtonClicked(id);
    }
    const std::wstring awaited = tutorial->mAwaitedToolbarScript;
    for (const std::wstring& name : {std::wstring(L"plot_toolbar"), awaited})
        if (gTutorial == tutorial)
            tutorial->NotifyToolbarLoaded(name);
    // Sends back the tutorial's own goal values, so that the event matches what it waits for.
    if (gTutorial == tutorial)
        tutorial->NotifyGoalEvent(tutorial->mGoalType, tutorial->mGoalItem, tutorial->mGoalKind, 1);
    if (gTutorial == tutorial)
        tutorial->NotifyWorkerAvailable();
    if (gTutorial == tutorial)
        tutorial->NotifyCashChanged();
    for (int count : {1, 5})
        for (auto hook : {&Tutorial::NotifyTrashCansQueued, &Tutorial::NotifyDrinksQueued, &Tutorial::NotifyInputsQueued})
            if (gTutorial == tutorial)
                (tutorial->*hook)(count);
    if (gTutorial == tutorial)
        tutorial->NotifyJudgingStarted();
    if (gTutorial == tutorial)
        tutorial->NotifyJudgingFinished();
    if (gTutorial == tutorial)
        tutorial->NotifyTrashCanAdded(nullptr);
    (void)grid;
}

void PlayOnLevel(const std::vector<std::wstring>& names)
{
    LoadFixtureLevel();
    WidgetManager manager;
    auto* level = new FixtureLevel();
    TutorialToolbar* toolbar = nullptr;
    Grid* grid = nullptr;
    {
        // Changes to the tree are made inside such a scope and StepFrames runs outside one; the
        // inner braces here and below end each scope before the next frames.
        WidgetPassScope pass;
        manager.AddWidget(level);
        // Set before the grid and toolbar are built, so GetGoalTracker already has an answer for
        // them.
        level->mHud = new TutorialHud(level, 0);
        grid = new TutorialGrid(level, 0);
        level->mGrid = grid;
        toolbar = new TutorialToolbar(level, 0);
        level->AddWidget(grid);
        level->AddWidget(level->mHud);
        level->AddWidget(toolbar);
    }
    StepFrames(manager, 2);
    // With no items on the grid the panels are given id 0.
    const int item = grid->mItems.empty() ? 0 : grid->mItems.front()->mId;
    for (const std::wstring& name : names) {
        {
            WidgetPassScope pass;
            auto* panel = new ToolbarInterface(name);
            panel->SetVariableInt(L"object", item);
            panel->SetVariableInt(L"item-x", 100);
            panel->SetVariableInt(L"item-y", 200);
            // The definition is used twice at once: as a hover panel for the item, and below as
            // the script the toolbar itself plays.
            toolbar->ShowHoverPanel(item, panel);
            toolbar->RemoveObjects(true);
            toolbar->SetVariableInt(L"object", item);
            toolbar->PlayByName(name);
        }
        StepFrames(manager, 3);
        {
            WidgetPassScope pass;
            toolbar->Restart();
            toolbar->RefreshItem(item);
        }
        Tutorial* tutorial = nullptr;
        {
            WidgetPassScope pass;
            tutorial = new Tutorial(name, toolbar, level->mHud, level);
            level->AddWidget(tutorial);
        }
        StepFrames(manager, 3);
        {
            WidgetPassScope pass;
            CallTutorialHooks(tutorial, grid);
        }
        StepFrames(manager, 3);
        WidgetPassScope pass;
        // The tutorial may have ended during the frames or hooks, so it is skipped only if it is
        // still the current one.
        if (gTutorial == tutorial)
            tutorial->SkipTutorial();
        // Takes the hover panel down, so the next name starts without the panel of this one.
        toolbar->ShowHoverPanel(-1, nullptr);
        toolbar->Reset();
    }
    Image target;
    target.Create(32, 32);
    {
        WidgetPassScope pass;
        Graphics g(&target);
        manager.DrawWidgetsTo(&g);
    }
    // Declared after the manager, so this scope closes before the manager is destroyed.
    WidgetPassScope pass;
    manager.RemoveWidget(level);
}

}  // namespace

// Each input starts from an emptied folder and an empty definition map, since both outlast a call
// and would otherwise carry definitions from one input into the next. The AnimationWidget stage
// runs first and removes its widgets before the level stage plays the same names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    // The process id keeps fuzzers running side by side out of each other's files.
    static const fs::path folder = fs::temp_directory_path() / ("tolvane-fuzz-scripts-" + std::to_string(::getpid()));
    // Parse errors are expected from such input, so their messages are dropped.
    SetParserErrorHandler([](const std::wstring&) {});
    SetScriptStepBudget(2000);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteInputFiles(folder, std::string(reinterpret_cast<const char*>(data), size));
    gAnimationDefinitionMap().Clear();
    {
        // Needed only while it loads: the definitions are read from the global map after this
        // object is gone.
        AnimationStats stats(false, folder.string() + "/", "animations.xml");
    }
    {
        WidgetManager manager;
        {
            WidgetPassScope pass;
            std::vector<std::wstring> names = gAnimationDefinitionMap().Names();
            // Definitions past the first 64 are loaded but not started from here.
            if (names.size() > kMaxDefinitions)
                names.resize(kMaxDefinitions);
            for (const std::wstring& name : names)
                manager.AddWidget(new AnimationWidget(name, 10, 10, true));
        }
        for (int frame = 0; frame < kFrames && CountWidgets(&manager) < kMaxWidgets; ++frame) {
            manager.UpdateWidgets();
            manager.UpdateWidgetsFrame(1.0f);
            // Clicks fall on frames 2, 8 and 14, at a point just inside the widgets' corner at 10,
            // 10.
            if (frame % 6 == 2) {
                manager.MouseMove(12, 12);
                manager.MouseDown(12, 12, 1);
                manager.MouseUp(12, 12, 1);
            }
        }
        Image target;
        target.Create(32, 32);
        {
            WidgetPassScope pass;
            Graphics g(&target);
            manager.DrawWidgetsTo(&g);
        }
        WidgetPassScope pass;
        // Walks a copy of the list, because RemoveWidget changes mWidgets and would upset a loop
        // running over it.
        for (Widget* widget : std::vector<Widget*>(manager.mWidgets.begin(), manager.mWidgets.end()))
            manager.RemoveWidget(widget);
    }
    {
        std::vector<std::wstring> names = gAnimationDefinitionMap().Names();
        if (names.size() > kMaxDefinitions)
            names.resize(kMaxDefinitions);
        PlayOnLevel(names);
    }
    // Cleared only now, because both stages look their scripts up by name.
    gAnimationDefinitionMap().Clear();
    SetScriptStepBudget(0);
    fs::remove_all(folder);
    return 0;
}
