// One draw traversal of a tree of 2,000 widgets in 20 containers into a 1280 x 720 image, per widget;
// and the fills of that tree alone, beside pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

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

// The fill half of BM_DrawTraversal/fill without the tree: the same 2,000 rectangles of
// 10 x 7 in the same colours through one Graphics, and pixman filling them (opaque colours:
// OVER is a plain fill on both sides).
template <typename Fill>
void ForEachFill(Fill fill) {
    int id = 0;
    for (int c = 0; c < kContainers; ++c) {
        ++id;
        for (int i = 0; i < kWidgetsPerContainer - 1; ++i, ++id)
            fill(c * 64 + (i % 6) * 10, i * 7, Color(id * 40 % 256, 90, 160));
    }
}

void BM_FillRects(benchmark::State& state) {
    BenchRenderer renderer;
    if (!renderer.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    Image screen(false);
    screen.Create(1280, 720);
    for (auto _ : state) {
        Graphics g(&screen);
        ForEachFill([&](int x, int y, const Color& color) {
            g.SetColor(color);
            g.FillRect(x, y, 10, 7);
        });
    }
    CountPerWidget(state);
}
BENCHMARK(BM_FillRects)->Name("BM_FillRects/10x7");

void BM_FillRectsPixman(benchmark::State& state) {
    std::vector<uint32_t> pixels(1280 * 720);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1280, 720, pixels.data(), 1280 * 4);
    for (auto _ : state) {
        ForEachFill([&](int x, int y, const Color& color) {
            uint32_t c = color.ToInt();
            pixman_color_t pc{uint16_t(((c >> 16) & 0xFF) * 257), uint16_t(((c >> 8) & 0xFF) * 257),
                              uint16_t((c & 0xFF) * 257), uint16_t((c >> 24) * 257)};
            pixman_rectangle16_t r{int16_t(x), int16_t(y), 10, 7};
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, target, &pc, 1, &r);
        });
        benchmark::DoNotOptimize(pixels.data());
    }
    pixman_image_unref(target);
    CountPerWidget(state);
}
BENCHMARK(BM_FillRectsPixman)->Name("BM_FillRects/10x7_Pixman");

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
