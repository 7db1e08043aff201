// A golden picture of the fair's depth order through the real renderer on the software
// device: a stall with a person behind it and one in front, its two-good sign, a worker
// indicator showing 2 over a plot, and a full trash can.
#include <gtest/gtest.h>

#include <memory>

#include "WorldFixture.h"
#include "animation/AnimationTestSupport.h"
#include "game/world/Plot.h"
#include "game/world/Signboard.h"
#include "game/world/TrashCan.h"
#include "graphics/FixedFont.h"
#include "graphics/Fonts.h"
#include "resources/AssetIds.h"
#include "widgets/WidgetRendererFixture.h"

namespace {

uint32_t Fill(uint32_t colour, int x, int y, int width, int height)
{
    // A one-pixel dark edge, so that what covers what shows at every border.
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0xFF202020u : colour;
}

class StallsGoldenTest : public WidgetRendererTest {
protected:
    void SetUp() override
    {
        WidgetRendererTest::SetUp();
        worldtest::LoadWorldTables();
        for (const auto& [name, value] : std::initializer_list<std::pair<const wchar_t*, float>>{
                 {L"grid_xx", 12}, {L"grid_xy", 0}, {L"grid_x", 6}, {L"grid_yx", 0}, {L"grid_yy", 8}, {L"grid_y", 4}})
            gRealConstantMap().Set(name, value);
        Grid::LoadTransform();
        for (const auto& [name, value] : std::initializer_list<std::pair<const wchar_t*, int>>{
                 {L"signboard_dx", 6}, {L"signboard_dy", 0}, {L"person_offset_y", 0}, {L"thirst_init_min", 0},
                 {L"thirst_init_max", 0}, {L"worker_mark_text_x", 0}, {L"worker_mark_text_y", 14},
                 {L"stall_worker_mark_x", 0}, {L"stall_worker_mark_y", 0}, {L"plot_worker_mark_x", -4},
                 {L"plot_worker_mark_y", -8}, {L"trashcan_worker_mark_x", 0}, {L"trashcan_worker_mark_y", 0},
                 {L"full_trash_frame", 3}})
            gIntConstantMap().Set(name, value);

        // The stall: the back cell (an orange awning and wall) and the front cell (a blue
        // counter over its lower half, clear above), 24 x 20 each.
        Image* stall = Sheet(24, 40, 1, 2, [](int x, int y) {
            if (y < 20)
                return Fill(0xFFE08030u, x, y, 24, 20);
            return y - 20 < 10 ? 0u : Fill(0xFF3060C0u, x, y - 30, 24, 10);
        });
        gGameData().mStallTypes[2].mUpgrades[0].mImage = stall;  // the orchard: apples and toffee apples
        // A person: a green figure 6 x 14 on every facing row.
        Sheet(6, 112, 1, 8, [](int x, int y) { return Fill(0xFF40C040u, x, y % 14, 6, 14); }, L"worker_walk01");
        Sheet(30, 32, 1, 1, [](int x, int y) { return Fill(0xFFF0E0B0u, x, y, 30, 32); }, L"signboard_wide");
        Sheet(9, 9, 1, 1, [](int, int) { return 0xFFC02020u; }, L"apple");
        Sheet(9, 9, 1, 1, [](int, int) { return 0xFF802080u; }, L"toffeeapple");
        Sheet(8, 8, 1, 1, [](int x, int y) { return Fill(0xFFFFFF40u, x, y, 8, 8); }, L"WorkerMark");
        Sheet(16, 14, 1, 1, [](int x, int y) { return Fill(0xFF806040u, x, y, 16, 14); }, L"buildable_plot");
        // The can: stages 0 to 3 grow a brown fill; 3 is full.
        Sheet(40, 14, 4, 1, [](int x, int y) {
            const int stage = x / 10;
            return Fill(y >= 14 - 4 * stage ? 0xFF604020u : 0xFFA0A0A0u, x % 10, y, 10, 14);
        }, L"trashcan");
        gFontMap()[L"bold2"] = &mFont;

        screen = std::make_unique<Image>(mRenderer.get(), false);
        screen->Create(128, 96);
        tree.manager.mImage = screen.get();
        gLevelDefinitions().assign(1, LevelDefinition());
        gLevelDefinitions()[0].mWorkers = 2;
        gGridDefinitions().assign(1, worldtest::StallsLayout());
        gWalkGraphName().clear();
        Grid::BuildWalkGraph(0, nullptr);
        grid = tree.Add(new Grid(nullptr, 0));
    }
    void TearDown() override
    {
        tree.manager.RemoveAllWidgets(true, true);
        tree.app.EndStep();
        tree.manager.mImage = nullptr;
        screen.reset();
        gFontMap().erase(L"bold2");
        for (const auto& [name, image] : mImages)
            gImageMap().Set(name, nullptr);
        mImages.clear();
        gGameData().Clear();
        worldtest::DropWorldConstants();
        WidgetRendererTest::TearDown();
    }
    Image* Sheet(int width, int height, int columns, int rows, const std::function<uint32_t(int, int)>& pixel,
                 const std::wstring& name = L"")
    {
        auto image = std::unique_ptr<Image>(MakeSheet(width, height, columns, rows, pixel, mRenderer.get()));
        Image* raw = image.get();
        if (!name.empty())
            gImageMap().Set(name, raw);
        mImages.emplace_back(name.empty() ? L"#" + std::to_wstring(mImages.size()) : name, std::move(image));
        return raw;
    }

    BoxFont mFont;
    AnimatedTree tree;
    std::unique_ptr<Image> screen;
    std::vector<std::pair<std::wstring, std::unique_ptr<Image>>> mImages;
    Grid* grid = nullptr;
};

TEST_F(StallsGoldenTest, DepthKeysDecideWhatCoversWhat)
{
    auto* stall = new FoodStall(L"orchard");
    stall->SetCell(4, 4);
    tree.Add(stall, grid);
    stall->mOutputStock[L"apple"] = 3;
    stall->mOutputStock[L"toffeeapple"] = 0;
    // One behind the counter (on the stall's own row), one in front of it (the row below).
    tree.Add(new Person(L"customer", 4, 4), grid);
    tree.Add(new Person(L"customer", 5, 5), grid);
    // Two workers at a plot: its indicator shows the mark and a 2.
    Plot* plot = grid->mPlots.at(GridPoint{1, 1});
    std::vector<std::unique_ptr<Person>> workers;
    for (int i = 0; i < 2; ++i) {
        workers.push_back(std::make_unique<Person>(L"builder", 0, 0));
        plot->AddPerson(workers.back().get());
    }
    auto* can = new TrashCan(7, 1);
    tree.Add(can, grid);
    for (int i = 0; i < 3; ++i)
        can->Fill(10);
    ASSERT_TRUE(can->mFull);
    can->mSprite->CycleFrames(0, 0, 1, 3, -1, 0);  // the full frame, held

    tree.manager.MarkAllDirty();
    ASSERT_TRUE(tree.manager.DrawScreen());
    ExpectGolden("../world/stalls_depth", *screen);
    for (auto& worker : workers)
        plot->RemovePerson(worker.get());
}

}  // namespace
