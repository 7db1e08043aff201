// The frame step of 1,000 animated widgets, per widget; and one draw of 300 turned and
// scaled 64 x 64 widgets against the same draws made straight through Graphics.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "support/BenchRenderer.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kSteppedWidgets = 1000;
constexpr int kDrawnWidgets = 300;

// One update and one frame of one update, as the main loop runs them.
void BM_FrameStep(benchmark::State& state)
{
    WidgetManager manager;
    for (int i = 0; i < kSteppedWidgets; ++i) {
        auto* widget = new DynamicWidget(i % 40 * 30, i / 40 * 28, nullptr, 1);
        manager.AddWidget(widget);
        // Long enough for every iteration the benchmark runs.
        widget->Move(kKeepValue, kKeepValue, kKeepValue, 1.0e7f, 0, 0, false, 1);
        widget->Oscillate(
            new PropertyOscillation(widget, L"bob", 50, i * 0.01, new SineWave(), false, {{&widget->mY, 3}}));
        widget->Clamp(new PropertyClamp(widget, L"edge", false, {{&widget->mX, -1.0e9f, 1.0e9f}}));
        widget->CycleFrames(2, 0, 1, 0, 7, 0);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.UpdateWidgets());
        benchmark::DoNotOptimize(manager.UpdateWidgetsFrame(1.0f));
    }
    state.counters["per_widget"] = benchmark::Counter(kSteppedWidgets, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameStep);

struct DrawScene {
    DrawScene()
    {
        screen->Create(1280, 720);
        std::vector<uint32_t> pixels(64 * 64);
        for (int i = 0; i < 64 * 64; ++i)
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        art->SetBits(pixels.data(), 64, 64, true);
        manager.SetMouseRects(Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720));
        for (int i = 0; i < kDrawnWidgets; ++i) {
            auto* widget = new DynamicWidget(i % 20 * 62, i / 20 * 46, art.get(), 1);
            widget->RotateTo(static_cast<float>(i * 17 % 360), 0);
            widget->SetScale(0.6f + 0.002f * i, 0.7f + 0.001f * i);
            widget->UpdateTransform();
            manager.AddWidget(widget);
            widgets.push_back(widget);
        }
    }

    BenchRenderer renderer;
    std::unique_ptr<Image> screen = std::make_unique<Image>(false);
    std::unique_ptr<Image> art = std::make_unique<Image>(false);
    WidgetManager manager;
    std::vector<DynamicWidget*> widgets;
};

// One draw of the whole scene per iteration, counted per widget.
template <typename DrawAll> void RunDrawBench(benchmark::State& state, DrawAll drawAll)
{
    DrawScene scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) {
        Graphics g(scene.screen.get());
        drawAll(scene, g);
    }
    state.counters["per_widget"] =
        benchmark::Counter(kDrawnWidgets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Through the widget tree: each widget's clip, state, transform and cell draw.
void BM_DrawTurnedWidgets(benchmark::State& state)
{
    RunDrawBench(state, [](DrawScene& scene, Graphics& g) { scene.manager.DrawWidgetsTo(&g); });
}
BENCHMARK(BM_DrawTurnedWidgets)->Unit(benchmark::kMicrosecond);

// The same pictures drawn straight: one transformed image draw each.
void BM_DrawTurnedImagesStraight(benchmark::State& state)
{
    RunDrawBench(state, [](DrawScene& scene, Graphics& g) {
        for (DynamicWidget* widget : scene.widgets) {
            g.DrawImageTransformed(scene.art.get(), widget->mTransform, Rect(0, 0, 64, 64), widget->mX + 32,
                                   widget->mY + 32);
        }
    });
}
BENCHMARK(BM_DrawTurnedImagesStraight)->Unit(benchmark::kMicrosecond);

}  // namespace
