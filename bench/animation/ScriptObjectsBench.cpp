// A menu of 100 script objects built by the shipped script "bench_menu" (20 text-only
// buttons, 30 text objects of which 10 are boxed, 50 pictures that change, oscillate
// and fade): the build (goal: under 10 ms), one frame's update (goal: under 0.2 ms),
// and one draw beside the same images drawn straight through Graphics.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "animation/Animation.h"
#include "graphics/Fonts.h"
#include "graphics/Image.h"
#include "graphics/SysFont.h"
#include "resources/AssetIds.h"
#include "support/BenchRenderer.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// The shipped scripts folder: the first data/properties/scripts above the program.
std::filesystem::path FindScripts()
{
    namespace fs = std::filesystem;
    // With the error overload, a failed read gives an empty path instead of throwing, so the loop
    // body never runs and the relative fallback is returned.
    std::error_code error;
    for (fs::path at = fs::read_symlink("/proc/self/exe", error).parent_path(); !at.empty(); at = at.parent_path()) {
        const fs::path scripts = at / "data" / "properties" / "scripts";
        if (fs::exists(scripts / "bench.xml"))
            return scripts;
        // The parent of "/" is "/" itself and never becomes empty, so without this break a search
        // that finds nothing would not end.
        if (at == at.parent_path())
            break;
    }
    return "data/properties/scripts";
}

// The renderer, the fonts and stand-in art of the shipped names, the script, a screen.
struct MenuScene {
    MenuScene()
    {
        const std::filesystem::path scripts = FindScripts();
        {
            // The stats object lives only for this block, yet Build uses "bench_menu" later, so
            // the loaded definitions must not depend on it.
            AnimationStats stats(false, scripts.string() + "/", "bench.xml");
        }
        // The global map gets plain pointers to member fonts, so the destructor has to take them
        // out before the members die.
        gFontMap()[L"menu"] = &menu;
        gFontMap()[L"caption"] = &caption;
        AddImage(L"buttonUp", 200, 50, 0xFFD89A4Eu);
        // The four corner pieces are 24 x 24; the edges are 24 thick and 8 long, and the centre is
        // 8 x 8.
        for (const wchar_t* piece : {L"lt", L"rt", L"lb", L"rb"})
            AddImage(std::wstring(L"panel_") + piece, 24, 24, 0xFF8A5422u);
        for (const wchar_t* piece : {L"ct", L"cb"})
            AddImage(std::wstring(L"panel_") + piece, 8, 24, 0xFF8A5422u);
        for (const wchar_t* piece : {L"lc", L"rc"})
            AddImage(std::wstring(L"panel_") + piece, 24, 8, 0xFF8A5422u);
        AddImage(L"panel_cc", 8, 8, 0xFFFFF8E8u);
        screen->Create(1280, 720);
        manager.SetMouseRects(Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720));
    }
    // This body runs before any member is destroyed, so the widgets go first, while their fonts
    // and images still exist, and only then are the global entries erased.
    ~MenuScene()
    {
        {
            WidgetPassScope pass;
            manager.RemoveAllWidgets(true, false);
        }
        // Erasing by mName works because AddImage stores the map key there.
        for (auto& image : images)
            gImageMap().Erase(image->mName);
        gFontMap().erase(L"menu");
        gFontMap().erase(L"caption");
        manager.mImage = nullptr;
    }
    void AddImage(const std::wstring& name, int width, int height, uint32_t argb)
    {
        auto image = std::make_unique<Image>(false);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
        image->SetBits(pixels.data(), width, height, false);
        image->mName = name;
        gImageMap().Set(name, image.get());
        // The vector owns the image and the map only points at it. Growth of the vector moves the
        // unique_ptr, not the Image, so the pointer in the map stays valid.
        images.push_back(std::move(image));
    }
    // The menu's children exist when this returns, as the build benchmark counts them at once. The
    // pass closes on return, so its end belongs to the timed build.
    AnimationWidget* Build()
    {
        WidgetPassScope pass;
        auto* menuWidget = new AnimationWidget(L"bench_menu", 0, 0, false);
        manager.AddWidget(menuWidget);
        return menuWidget;
    }

    // Declared first, so it is built before the fonts and images and destroyed after them.
    BenchRenderer renderer;
    SysFont menu{"DejaVu Sans", 14, true, false, false};
    SysFont caption{"DejaVu Serif", 13, false, false, false};
    std::vector<std::unique_ptr<Image>> images;
    std::unique_ptr<Image> screen = std::make_unique<Image>(false);
    WidgetManager manager;
};

// Only Build is timed; counting the children and removing the menu happen with the timer paused.
void BM_BuildMenuOf100Objects(benchmark::State& state)
{
    MenuScene scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) {
        AnimationWidget* menu = scene.Build();
        benchmark::DoNotOptimize(menu);
        state.PauseTiming();
        // Read before the removal, after which the menu pointer must not be used.
        const bool whole = menu->mWidgets.size() == 100;
        {
            WidgetPassScope pass;
            scene.manager.RemoveAllWidgets(true, false);
        }
        // Resumed before the check, so the timer is running again on both paths.
        state.ResumeTiming();
        if (!whole) {
            // SkipWithError only records the failure and does not leave the loop, hence the break.
            state.SkipWithError("the menu is not 100 objects");
            break;
        }
    }
}
BENCHMARK(BM_BuildMenuOf100Objects)->Unit(benchmark::kMillisecond);

// The menu is built once and its state carries over, so each iteration advances the same objects
// by one more step rather than repeating the first frame.
void BM_UpdateOneFrameOfTheMenu(benchmark::State& state)
{
    MenuScene scene;
    scene.Build();
    for (auto _ : state) {
        scene.manager.UpdateWidgets();
        scene.manager.UpdateWidgetsFrame(1.0f);
    }
}
BENCHMARK(BM_UpdateOneFrameOfTheMenu)->Unit(benchmark::kMicrosecond);

// No update runs between iterations, so the menu is not stepped from one draw to the next. The
// Graphics object is made inside the loop, as in the straight version, so both pay for it.
void BM_DrawOneFrameOfTheMenu(benchmark::State& state)
{
    MenuScene scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.Build();
    for (auto _ : state) {
        Graphics g(scene.screen.get());
        scene.manager.DrawWidgetsTo(&g);
    }
}
BENCHMARK(BM_DrawOneFrameOfTheMenu)->Unit(benchmark::kMicrosecond);

// The images the menu shows, at their places, drawn without the widget tree.
void BM_DrawTheSameImagesStraight(benchmark::State& state)
{
    MenuScene scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    // The menu serves only as a source of images and places; the list is gathered before timing
    // starts, so the casts and the walk cost nothing in the result.
    AnimationWidget* menu = scene.Build();
    struct Blit {
        Image* mImage;
        int mX, mY;
    };
    std::vector<Blit> blits;
    for (Widget* child : menu->mWidgets) {
        // Objects without an image add no entry. Places are cut to whole pixels, so 12.9 becomes
        // 12.
        if (auto* object = dynamic_cast<DynamicWidget*>(child); object && object->mImage)
            blits.push_back({object->mImage, static_cast<int>(object->mX), static_cast<int>(object->mY)});
        if (auto* button = dynamic_cast<ButtonWidget*>(child); button && button->mNormalImage)
            blits.push_back({button->mNormalImage, static_cast<int>(button->mX), static_cast<int>(button->mY)});
    }
    for (auto _ : state) {
        Graphics g(scene.screen.get());
        for (const Blit& blit : blits)
            g.DrawImage(blit.mImage, blit.mX, blit.mY);
    }
    // The number of draws per iteration, needed to compare this time with the menu's.
    state.counters["images"] = static_cast<double>(blits.size());
}
BENCHMARK(BM_DrawTheSameImagesStraight)->Unit(benchmark::kMicrosecond);

}  // namespace
