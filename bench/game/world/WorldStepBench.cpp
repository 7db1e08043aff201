// One step of a fair (a fixed update of the tree, then a frame of one update) with 20
// stalls and 50, 200 or 500 people walking between random cells, and one whole redraw
// of that scene into a 1280 x 720 screen. Goal: 200 people under 1 ms a step, far inside
// the 10 ms of an update.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Person.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "support/BenchRenderer.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// The layout below has 24 x 16 = 384 cells, stored as mCells[column][row]. Twenty of them become
// plots in columns 2 to 20 and rows 2 and 9, so both bounds must stay above those.
constexpr int kColumns = 24;
constexpr int kRows = 16;

class BenchMenu : public InteractiveMenu {
public:
    GoalTracker* GetGoalTracker() override { return nullptr; }
};

// Walks on to another cell whenever it arrives; cells come from its own sequence.
class Walker : public Person {
public:
    Walker(int x, int y, uint32_t seed) : Person(L"janitor", x, y), mState(seed) { mSpeed = 1.5f; }
    // Starts the next walk straight from the arrival and ignores both arguments, so the load stays
    // steady over a long run.
    void OnArrived(GridItem*, bool) override { WalkOn(); }
    void WalkOn()
    {
        const std::vector<GridPoint>& nodes = gWalkNodes();
        // A linear congruential step in wrapping 32-bit arithmetic, so a walker's route depends on
        // its seed and the node list. The low bits of such a sequence repeat quickly, hence the
        // shift by 8. Seed 1 gives 1015568748, then 3967065 after the shift, which with 100 nodes
        // picks index 65. The node list must not be empty, or the modulo divides by zero.
        mState = mState * 1664525u + 1013904223u;
        const GridPoint& to = nodes[(mState >> 8) % nodes.size()];
        WalkTo(nullptr, to.mX, to.mY);
    }
    uint32_t mState;
};

// Makes a sheet of one flat colour and registers it under its name. The caller owns the result and
// must erase the name from the image map before freeing it, as ~FairScene does through mName.
Image* MakeImage(const wchar_t* name, int columns, int rows, int width, int height, uint32_t colour)
{
    auto* image = new Image(false);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
    image->SetBits(pixels.data(), width, height, true);
    image->mNumCols = columns;
    image->mNumRows = rows;
    image->mName = name;
    gImageMap().Set(name, image);
    return image;
}

struct FairScene {
    explicit FairScene(int people)
    {
        for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, int>>{
                 {L"cols", kColumns}, {L"rows", kRows}, {L"start_appeal", 1}, {L"popup_delay", 50},
                 {L"person_offset_y", 4}, {L"full_trash_frame", 5}})
            gIntConstantMap().Set(name, value);
        for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, float>>{
                 {L"grid_xx", 24}, {L"grid_xy", -24}, {L"grid_x", 640}, {L"grid_yx", 12}, {L"grid_yy", 12},
                 {L"grid_y", 120}, {L"relative_speed_x", 0.8f}, {L"walking_speed_variance", 0.2f}})
            gRealConstantMap().Set(name, value);
        // The first Grid call of the scene comes after both constant maps are filled.
        Grid::LoadTransform();
        images.emplace_back(MakeImage(L"fairground", 1, 1, 1280, 720, 0xFF6AA842));
        images.emplace_back(MakeImage(L"worker_walk01", 4, 8, 128, 384, 0xFF2F6DB5));
        images.emplace_back(MakeImage(L"buildable_plot", 1, 1, 48, 24, 0xFF8FCF5E));
        Image* stallImage = MakeImage(L"stand", 4, 2, 256, 128, 0xFFC0392B);
        images.emplace_back(stallImage);

        StallType type;
        type.mName = L"stand";
        StallUpgrade upgrade;
        upgrade.mName = L"stand";
        upgrade.mImage = stallImage;
        upgrade.mDesirability = 1;
        type.mUpgrades.push_back(upgrade);
        gGameData().mStallTypes = {type};
        // Both indexes are 0 because the list holds one stall type with one upgrade.
        gGameData().mUpgradeIndex[L"stand"] = UpgradeRef{0, 0};

        // Walkways everywhere but two rows of ten plots, each used from two cells below.
        GridDefinition layout;
        layout.mBackground = L"fairground";
        layout.mCells.assign(kColumns, std::vector<int>(kRows, CELL_WALKWAY));
        for (int i = 0; i < 10; ++i)
            for (int row : {2, 9}) {
                // The cell and the stall entry must name the same place: i = 0 gives column 2, i =
                // 9 gives column 20, and the odd columns between stay walkways.
                layout.mCells[size_t(2 + 2 * i)][size_t(row)] = CELL_PLOT;
                layout.mStalls.push_back({2 + 2 * i, row, L"stand"});
            }
        layout.mCells[0][0] = CELL_SPAWN;
        LevelDefinition level;
        level.mDisabledFeatures = {L"customers", L"trash"};
        gGridDefinitions() = {layout};
        gLevelDefinitions() = {level};
        // The graph has to exist before the people are made, since their start cells and targets
        // are taken from gWalkNodes.
        Grid::BuildWalkGraph(0, nullptr);

        screen->Create(1280, 720);
        manager.SetMouseRects(Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720));
        WidgetPassScope pass;
        menu = new BenchMenu();
        manager.AddWidget(menu);
        grid = new Grid(menu, 0);
        menu->AddWidget(grid);
        for (int i = 0; i < people; ++i) {
            // Starts are spread by stepping 7 nodes at a time and wrapping at the end of the list:
            // person 0 stands at node 0, person 1 at node 7. Seeds run from 1 up, so each person
            // has a separate sequence.
            const GridPoint& at = gWalkNodes()[size_t(i * 7) % gWalkNodes().size()];
            auto* walker = new Walker(at.mX, at.mY, uint32_t(i + 1));
            grid->AddWidget(walker);
            walker->WalkOn();
        }
    }
    ~FairScene()
    {
        // Detaches the screen that BM_WorldDraw sets. The menu then leaves within its own pass,
        // which closes before the definitions and image names are dropped.
        manager.mImage = nullptr;
        {
            WidgetPassScope pass;
            manager.RemoveWidget(menu);
        }
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
        gGameData().Clear();
        for (const auto& image : images)
            gImageMap().Erase(image->mName);
    }
    void Step()
    {
        manager.UpdateWidgets();
        manager.UpdateWidgetsFrame(1.0f);
    }

    // Declared first, so it is built before the images and the manager and destroyed after them.
    BenchRenderer renderer;
    std::vector<std::unique_ptr<Image>> images;
    std::unique_ptr<Image> screen = std::make_unique<Image>(false);
    WidgetManager manager;
    BenchMenu* menu = nullptr;
    Grid* grid = nullptr;
};

void BM_WorldStep(benchmark::State& state)
{
    FairScene scene(int(state.range(0)));
    // Building the scene and these 200 steps stay outside the timed loop.
    for (int i = 0; i < 200; ++i)
        scene.Step();  // everyone under way
    for (auto _ : state)
        scene.Step();
    state.counters["people"] = double(state.range(0));
}
BENCHMARK(BM_WorldStep)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_WorldDraw(benchmark::State& state)
{
    FairScene scene(int(state.range(0)));
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.manager.mImage = scene.screen.get();
    for (int i = 0; i < 200; ++i)
        scene.Step();
    for (auto _ : state) {
        // Nothing steps between iterations, so without this a later DrawScreen would have no
        // change to draw. The loop therefore times the same full picture again and again.
        scene.manager.MarkAllDirty();
        benchmark::DoNotOptimize(scene.manager.DrawScreen());
    }
    state.counters["people"] = double(state.range(0));
}
BENCHMARK(BM_WorldDraw)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
