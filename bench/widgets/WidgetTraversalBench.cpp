// One fixed-update traversal of a tree of 2,000 widgets in 20 containers, per widget.
#include <benchmark/benchmark.h>

#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kContainers = 20;
constexpr int kWidgetsPerContainer = 100;
constexpr int kWidgets = kContainers * kWidgetsPerContainer;

class CountingWidget : public Widget {
public:
    // Does almost nothing, so the time measured is mainly that of the walk.
    void OnUpdate() override { ++mTicks; }
    int mTicks = 0;
};

void BuildTree(WidgetManager& manager) {
    for (int c = 0; c < kContainers; ++c) {
        auto* container = new CountingWidget;
        container->Resize(static_cast<float>(c * 60), 0, 60, 720);
        manager.AddWidget(container);
        // The container counts as one of its hundred: 20 * (1 + 99) gives the 2,000 of kWidgets.
        for (int i = 0; i < kWidgetsPerContainer - 1; ++i) {
            auto* widget = new CountingWidget;
            // Depths run 0 to 6 and start again, so the children are not added in depth order: the
            // eighth has depth 0 after a 6.
            widget->mDepth = i % 7;
            widget->Resize(static_cast<float>(i % 6) * 10, static_cast<float>(i) * 7, 10, 7);
            container->AddWidget(widget);
        }
    }
}

void BM_UpdateTraversal(benchmark::State& state) {
    WidgetManager manager;
    BuildTree(manager);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.UpdateWidgets());
    }
    // The rate is widgets times iterations over time, and kInvert turns it into seconds per
    // widget: a walk of 20 us shows as 10 ns.
    state.counters["per_widget"] =
        benchmark::Counter(kWidgets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateTraversal);

void BM_FrameUpdateTraversal(benchmark::State& state) {
    WidgetManager manager;
    BuildTree(manager);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.UpdateWidgetsFrame(1.6f));
    }
    state.counters["per_widget"] =
        benchmark::Counter(kWidgets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameUpdateTraversal);

}  // namespace
