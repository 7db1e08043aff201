// The interpreter's speed on a mix of loop, if, add, less-than and a widget-state
// command (goal: at least a million commands a second), and the per-frame cost of
// stepping the waits of 200 scripted widgets that pause (goal: under 10 us).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "animation/Animation.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kPasses = 20000;
constexpr int kCommandsPerPass = 5;  // add, less-than, if, show, and the loop's own step

void LoadBenchScripts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "tolvane-script-bench";
    fs::create_directories(folder);
    std::ofstream(folder / "animations.xml")
        << "<animations>"
           "<animation name=\"mix\"><define i=\"0\"/><loop count=\""
        << kPasses
        << "\"><add name=\"i\" value=\"1\"/><less-than name=\"small\" value1=\"i\" value2=\"1000000\"/>"
           "<if cond=\"small\"><show/></if></loop></animation>"
           "<animation name=\"idle\"><pause time=\"1000000000\"/></animation>"
           "</animations>";
    AnimationStats stats(false, folder.string() + "/", "animations.xml");
}

void BM_InterpreterCommandMix(benchmark::State& state)
{
    LoadBenchScripts();
    AnimationWidget widget(L"mix", 0, 0, false);
    AnimationDefinition* mix = &GetAnimationDefinition(L"mix");
    for (auto _ : state) {
        widget.Play(mix);
        widget.RunScript(false);
    }
    state.SetItemsProcessed(state.iterations() * kPasses * kCommandsPerPass);
}
BENCHMARK(BM_InterpreterCommandMix)->Unit(benchmark::kMillisecond);

void BM_UpdateWaitOf200PausingWidgets(benchmark::State& state)
{
    LoadBenchScripts();
    WidgetManager manager;
    std::vector<AnimationWidget*> widgets;
    {
        WidgetPassScope pass;
        for (int i = 0; i < 200; ++i) {
            widgets.push_back(new AnimationWidget(L"idle", i, 0, false));
            manager.AddWidget(widgets.back());
        }
    }
    for (auto _ : state)
        for (AnimationWidget* widget : widgets)
            widget->UpdateWait(1.0f);
    WidgetPassScope pass;
    manager.RemoveAllWidgets(true, false);
}
BENCHMARK(BM_UpdateWaitOf200PausingWidgets)->Unit(benchmark::kMicrosecond);

// The same widgets through the manager's frame step, their own animations included.
void BM_FrameStepOf200PausingWidgets(benchmark::State& state)
{
    LoadBenchScripts();
    WidgetManager manager;
    {
        WidgetPassScope pass;
        for (int i = 0; i < 200; ++i)
            manager.AddWidget(new AnimationWidget(L"idle", i, 0, false));
    }
    for (auto _ : state)
        manager.UpdateWidgetsFrame(1.0f);
    WidgetPassScope pass;
    manager.RemoveAllWidgets(true, false);
}
BENCHMARK(BM_FrameStepOf200PausingWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace
