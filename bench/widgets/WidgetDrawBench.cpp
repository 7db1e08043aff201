// One draw traversal of a tree of 2,000 widgets in 20 containers into a 1280 x 720 image, per widget.
#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "support/BenchRenderer.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kContainers = 20;
constexpr int kWidgetsPerContainer = 100;
constexpr int kWidgets = kContainers * kWidgetsPerContainer;

// Draws nothing: the traversal itself is measured.
class EmptyWidget : public Widget {};

// Fills its 10 x 7 rectangle: the traversal with the smallest real draw.
class FillWidget : public Widget {
public:
    void Draw(Graphics* g) override {
        g->SetColor(Color(mId * 40 % 256, 90, 160));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

template <class W>
void BuildTree(WidgetManager& manager) {
    for (int c = 0; c < kContainers; ++c) {
        auto* container = new W;
        container->Resize(static_cast<float>(c * 64), 0, 64, 720);
        container->mClip = c % 2 == 0;
        manager.AddWidget(container);
        for (int i = 0; i < kWidgetsPerContainer - 1; ++i) {
            auto* widget = new W;
            widget->Resize(static_cast<float>(i % 6) * 10, static_cast<float>(i) * 7, 10, 7);
            container->AddWidget(widget);
        }
    }
}

// The renderer, a 1280 x 720 screen image and the tree, torn down in that reverse order.
template <class W>
struct DrawScene {
    DrawScene() {
        screen->Create(1280, 720);
        manager.SetMouseRects(Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720));
        BuildTree<W>(manager);
    }
    ~DrawScene() { manager.mImage = nullptr; }

    BenchRenderer renderer;
    std::unique_ptr<Image> screen = std::make_unique<Image>(false);
    WidgetManager manager;
};

void CountPerWidget(benchmark::State& state) {
    state.counters["per_widget"] =
        benchmark::Counter(kWidgets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// DrawWidgetsTo: the traversal with its context copies, clips and state restores, no clear.
template <class W>
void BM_DrawTraversal(benchmark::State& state) {
    DrawScene<W> scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) {
        Graphics g(scene.screen.get());
        scene.manager.DrawWidgetsTo(&g);
    }
    CountPerWidget(state);
}
BENCHMARK(BM_DrawTraversal<EmptyWidget>)->Name("BM_DrawTraversal/empty");
BENCHMARK(BM_DrawTraversal<FillWidget>)->Name("BM_DrawTraversal/fill");

// DrawScreen after MarkAllDirty: the whole redraw, the clear of the 1280 x 720 buffer included.
void BM_DrawScreen(benchmark::State& state) {
    DrawScene<FillWidget> scene;
    if (!scene.renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.manager.mImage = scene.screen.get();
    for (auto _ : state) {
        scene.manager.MarkAllDirty();
        benchmark::DoNotOptimize(scene.manager.DrawScreen());
    }
    CountPerWidget(state);
}
BENCHMARK(BM_DrawScreen);

}  // namespace
