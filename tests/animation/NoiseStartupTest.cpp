// The application fills the noise tables once while it starts, through the hook
// that the animation layer installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "animation/GradientNoise.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "shell/GameApp.h"
#include "support/HeadlessDriver.h"

namespace {

int gHookCalls = 0;

// Counts the call and then does the real work, so the tables still get filled.
void CountingInit()
{
    ++gHookCalls;
    InitNoiseTables();
}

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

TEST(NoiseStartupTest, GameAppInitFillsTheTablesOnce)
{
    ASSERT_EQ(gInitNoiseTablesHook, &InitNoiseTables);  // installed by linking the noise
    // Both tables are wiped first, so the checks at the end can only pass if the start filled them
    // again.
    std::fill(std::begin(gNoisePermutation), std::end(gNoisePermutation), 0);
    std::fill(std::begin(gNoiseGradients), std::end(gNoiseGradients), 0.0f);
    gHookCalls = 0;
    gInitNoiseTablesHook = &CountingInit;
    gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
    {
        HeadlessDriver driver;
        auto app = std::make_unique<GameApp>("Tolvane", "v1.0", 640, 480);
        app->SetWindow(std::make_unique<FakeWindow>());
        driver.Init(*app);
        app.reset();
    }
    // The adapter factory and the hook are global, so both are put back for later tests.
    gpu::SetAdapterFactory(nullptr, nullptr);
    gInitNoiseTablesHook = &InitNoiseTables;
    EXPECT_EQ(gHookCalls, 1);
    // The set drops repeats: a table left at zero would give 1 distinct value, not 256.
    const std::set<int> cells(gNoisePermutation, gNoisePermutation + kNoiseTableSize);
    EXPECT_EQ(cells.size(), 256u);
    EXPECT_NE(SampleNoise1D(0.5), 0.0f);
}

}  // namespace
