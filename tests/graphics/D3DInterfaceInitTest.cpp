// Renderer start: adapter and formats, display modes, presentation rectangle, caps,
// texture limits, failures and the device-loss cycle.
#include "support/gpu/RendererKit.h"

#include "base/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using gpu::soft::AdapterConfig;
using testkit::RendererKit;

namespace {

// One start of the renderer. The client size is 0 x 0 in the full-screen rows, where the desktop
// decides. The expected rectangle serves twice, for the renderer and for what the application's
// mouse mapping is told.
struct DisplayCase {
    const char* name;
    int appW, appH, desktopW, desktopH;
    bool windowed, stretch;
    int clientW, clientH;
    Rect expected;
    bool stretched, clears;
};

TEST(D3DInterfaceInit, DisplayRectangles)
{
    // Letterboxing keeps the application's ratio: 1280 x 720 on 1280 x 1024 stays 720 high with
    // bars of (1024 - 720) / 2 = 152, and 800 x 600 on 1680 x 1050 becomes 1050 * 4 / 3 = 1400
    // wide with bars of 140. The letterboxed row counts as unstretched because its rectangle still
    // has the application's size, yet it must clear for the bars.
    const DisplayCase cases[] = {
        {"16:9 on a 16:9 desktop", 1280, 720, 1920, 1080, false, false, 0, 0, Rect(0, 0, 1920, 1080), true, true},
        {"16:9 on 5:4 letterboxed", 1280, 720, 1280, 1024, false, false, 0, 0, Rect(0, 152, 1280, 720), false, true},
        {"16:9 on 5:4 stretched", 1280, 720, 1280, 1024, false, true, 0, 0, Rect(0, 0, 1280, 1024), true, true},
        {"4:3 on 16:10 pillarboxed", 800, 600, 1680, 1050, false, false, 0, 0, Rect(140, 0, 1400, 1050), true, true},
        {"windowed at the application size", 1280, 720, 1920, 1080, true, false, 1280, 720, Rect(0, 0, 1280, 720),
         false, false},
        {"windowed larger client", 1280, 720, 1920, 1080, true, false, 1600, 900, Rect(0, 0, 1600, 900), true, true},
        {"same size as the desktop", 1280, 720, 1280, 720, false, false, 0, 0, Rect(0, 0, 1280, 720), false, false},
    };
    for (const DisplayCase& c : cases) {
        RendererKit kit(AdapterConfig::ForDesktop(c.desktopW, c.desktopH), c.clientW, c.clientH);
        // The application's size has to be in place before Init, which works out the rectangles
        // from it.
        kit.app.width = c.appW;
        kit.app.height = c.appH;
        ASSERT_EQ(kit.Init(c.windowed, c.stretch), RESULT_OK) << c.name;
        D3DInterface& r = *kit.renderer;
        EXPECT_EQ(r.mPresentRect, c.expected) << c.name;
        EXPECT_EQ(r.mStretch, c.stretched) << c.name;
        EXPECT_EQ(r.mNeedsClear, c.clears) << c.name;
        EXPECT_EQ(kit.app.mousePresentRect, c.expected) << c.name;
        // The application rectangle stays at the origin in application units even when the picture
        // is moved or scaled; only the present rectangle carries the bars.
        EXPECT_EQ(kit.app.mouseAppRect, Rect(0, 0, c.appW, c.appH)) << c.name;
    }
}

TEST(D3DInterfaceInit, FullScreenModeSearch)
{
    struct Case {
        const char* name;
        std::vector<gpu::DisplayMode> modes;
        int expectedW, expectedH;
    };
    const gpu::Format f = gpu::Format::X8R8G8B8;
    // The desktop is 1680 x 1050, a ratio of 8:5. In the first row 1920 x 1200 has that ratio too
    // and is wider, but the exact desktop size is preferred. In the second 1440 x 900 beats 1280 x
    // 800, both 8:5. In the last no mode is 8:5, so the ratio is given up for size.
    const Case cases[] = {
        {"desktop size wins", {{1920, 1200, 60, f}, {1680, 1050, 60, f}, {1280, 800, 60, f}}, 1680, 1050},
        {"widest of the desktop ratio", {{1280, 800, 60, f}, {1440, 900, 60, f}, {1024, 768, 60, f}}, 1440, 900},
        {"other refresh rates ignored", {{1680, 1050, 75, f}, {1280, 800, 60, f}}, 1280, 800},
        {"largest when nothing fits", {{800, 600, 60, f}, {1024, 768, 60, f}, {1280, 1024, 60, f}, {1024, 600, 60, f}},
         1280, 1024},
    };
    for (const Case& c : cases) {
        AdapterConfig config = AdapterConfig::ForDesktop(1680, 1050);
        // Only the mode list is replaced. The adapter's desktop keeps its size, so the search can
        // be asked for a size that the list lacks.
        config.modes = c.modes;
        RendererKit kit(config);
        ASSERT_EQ(kit.Init(false, false), RESULT_OK) << c.name;
        EXPECT_EQ(kit.renderer->mDisplayWidth, c.expectedW) << c.name;
        EXPECT_EQ(kit.renderer->mDisplayHeight, c.expectedH) << c.name;
        // The ratio must follow the chosen mode, not the desktop: the last row ends with that of
        // 1280 x 1024 although the desktop is 8:5.
        EXPECT_EQ(kit.renderer->mDisplayRatio, MakeRatio(c.expectedW, c.expectedH)) << c.name;
    }
}

TEST(D3DInterfaceInit, RefreshRateIsClampedAndMarksVSyncBroken)
{
    // Rates are held within 60 to 100: 59 is raised to 60 and 120 lowered to 100, and either
    // change marks vsync broken, while 75 passes untouched. A mode that can't be read falls back
    // to 60 and is marked broken as well, though the number looks normal.
    struct Case {
        int hz;
        bool modeFails;
        unsigned expected;
        bool broken;
    } cases[] = {{60, false, 60, false}, {75, false, 75, false}, {59, false, 60, true}, {120, false, 100, true},
                 {60, true, 60, true}};
    for (const Case& c : cases) {
        AdapterConfig config = AdapterConfig::ForDesktop(1280, 720, c.hz);
        config.displayModeFails = c.modeFails;
        RendererKit kit(config);
        ASSERT_EQ(kit.Init(false, false), RESULT_OK);
        EXPECT_EQ(kit.renderer->mRefreshRate, c.expected) << c.hz;
        EXPECT_EQ(kit.app.vsyncBroken, c.broken) << c.hz;
    }
}

TEST(D3DInterfaceInit, APresentThatDoesNotWaitForTheBlankMarksVSyncBroken)
{
    for (bool waits : {true, false}) {
        // 60 Hz lies inside the accepted range, so the rate can't set the flag here and the result
        // depends on the present capability alone.
        AdapterConfig config = AdapterConfig::ForDesktop(1280, 720, 60);
        config.caps.presentWaitsForVBlank = waits;
        RendererKit kit(config);
        ASSERT_EQ(kit.Init(false, false), RESULT_OK);
        EXPECT_EQ(kit.app.vsyncBroken, !waits) << "otherwise the game runs as fast as frames draw";
    }
    // The default adapter differs from the ForDesktop ones, which the refresh rate test expects to
    // leave vsync unbroken at 60 Hz.
    EXPECT_FALSE(gpu::soft::DefaultAdapterConfig().caps.presentWaitsForVBlank) << "SDL's window surface";
}

TEST(D3DInterfaceInit, FormatsOfASixteenBitDisplay)
{
    AdapterConfig config = AdapterConfig::ForDesktop(1280, 720);
    // With a single entry in each list the search can't settle on another format. Display and
    // image formats are chosen separately: the image format here has alpha bits and the display
    // format has none.
    config.displayFormats = {gpu::Format::R5G6B5};
    config.surfaceFormats = {gpu::Format::A4R4G4B4};
    RendererKit kit(config);
    ASSERT_EQ(kit.Init(), RESULT_OK);
    EXPECT_EQ(kit.renderer->mDisplayFormat, gpu::Format::R5G6B5);
    EXPECT_EQ(kit.renderer->mImageFormat, gpu::Format::A4R4G4B4);
}

TEST(D3DInterfaceInit, TextureLimitsAndShaderSupportFromCaps)
{
    // The first group of fields goes into the adapter's caps, and the fields beginning with g are
    // the globals expected afterwards. One minimum serves for both width and height.
    struct Case {
        const char* name;
        int maxW, maxH, aspect;
        unsigned textureCaps, ps, vs;
        int gMaxW, gMaxH, gMin, gAspect;
        // Shaders need version 2.0 of both kinds: pixel 3.0 with vertex 1.1 fails, and so does
        // pixel 1.4 with vertex 2.0. The conditional cap lifts the power-of-two rule even with the
        // POW2 bit set. An aspect of 0 means no limit and becomes 65536, but when the sizes are 0
        // too, the limits become 64 x 64 with aspect 1.
        bool pow2, shaders;
    } cases[] = {
        {"usual", 2048, 1024, 8, gpu::TEXTURECAPS_POW2, gpu::PixelShaderVersion(2, 0), gpu::VertexShaderVersion(2, 0),
         2048, 1024, 2, 8, true, true},
        {"no aspect limit", 4096, 4096, 0, gpu::TEXTURECAPS_POW2 | gpu::TEXTURECAPS_NONPOW2CONDITIONAL,
         gpu::PixelShaderVersion(3, 0), gpu::VertexShaderVersion(1, 1), 4096, 4096, 2, 65536, false, false},
        {"no texture caps", 0, 0, 0, gpu::TEXTURECAPS_POW2, gpu::PixelShaderVersion(1, 4),
         gpu::VertexShaderVersion(2, 0), 64, 64, 64, 1, true, false},
    };
    for (const Case& c : cases) {
        AdapterConfig config = AdapterConfig::ForDesktop(1280, 720);
        config.caps.maxTextureWidth = c.maxW;
        config.caps.maxTextureHeight = c.maxH;
        config.caps.maxTextureAspectRatio = c.aspect;
        config.caps.textureCaps = c.textureCaps;
        config.caps.pixelShaderVersion = c.ps;
        config.caps.vertexShaderVersion = c.vs;
        RendererKit kit(config);
        ASSERT_EQ(kit.Init(), RESULT_OK) << c.name;
        // These limits are globals, not fields of the renderer, so they outlive each kit. They
        // must be read before another Init writes them again.
        EXPECT_EQ(gMaxTextureWidth, c.gMaxW) << c.name;
        EXPECT_EQ(gMaxTextureHeight, c.gMaxH) << c.name;
        EXPECT_EQ(gMinTextureWidth, c.gMin) << c.name;
        EXPECT_EQ(gMinTextureHeight, c.gMin) << c.name;
        EXPECT_EQ(gMaxTextureAspectRatio, c.gAspect) << c.name;
        EXPECT_EQ(gTexturePow2, c.pow2) << c.name;
        EXPECT_EQ(gShadersUsable, c.shaders) << c.name;
    }
}

TEST(D3DInterfaceInit, DeviceCreationFlagsAndFixedState)
{
    RendererKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    auto creates = kit.log->Texts("CreateDevice");
    // Stops the test before the list is indexed, and proves that one start doesn't create a device
    // and then try again.
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0], "CreateDevice(0,0x44,1280x720,22,windowed)");
    auto states = kit.log->Texts("SetRenderState");
    // Only the presence of these states is checked, so Init may set others and in any order.
    for (const char* expected : {"SetRenderState(DitherEnable,0)", "SetRenderState(ZEnable,0)",
                                 "SetRenderState(CullMode,1)", "SetRenderState(Lighting,0)"})
        EXPECT_NE(std::find(states.begin(), states.end(), expected), states.end()) << expected;
    // Comparing the whole list shows that the vertex format was set exactly once during the start.
    EXPECT_EQ(kit.log->Texts("SetFVF"), std::vector<std::string>{"SetFVF(0x142)"});
    // Software vertex processing without hardware transform.
    AdapterConfig config = AdapterConfig::ForDesktop(1280, 720);
    // Without the device caps the creation flags change from 0x44 to 0x24: 0x40 gives way to 0x20,
    // and 0x04 stays in both.
    config.caps.devCaps = 0;
    RendererKit soft(config);
    ASSERT_EQ(soft.Init(), RESULT_OK);
    EXPECT_EQ(soft.log->Texts("CreateDevice")[0], "CreateDevice(0,0x24,1280x720,22,windowed)");
}

TEST(D3DInterfaceInit, FailedStartsReleaseWhatTheyMadeAndSayWhy)
{
    // Each row breaks one requirement of the start. The lambdas capture nothing, so they convert
    // to plain function pointers, and they run on a finished kit just before Init reads its
    // configuration.
    struct Case {
        const char* name;
        void (*configure)(RendererKit&);
        D3DInitResult expected;
    } cases[] = {
        {"no device at all", [](RendererKit& k) { k.noAdapter = true; }, RESULT_DIRECTX_CREATE_FAIL},
        {"no usable formats", [](RendererKit& k) { k.config.surfaceFormats.clear(); }, RESULT_INVALID_COLORDEPTH},
        {"one blend stage", [](RendererKit& k) { k.config.caps.maxTextureBlendStages = 1; },
         RESULT_DIRECTX_CREATE_FAIL},
        {"device refused", [](RendererKit& k) { k.config.createDeviceFails = true; }, RESULT_DIRECTX_CREATE_FAIL},
        {"no A8R8G8B8 textures", [](RendererKit& k) { k.config.textureFormats = {gpu::Format::X8R8G8B8}; },
         RESULT_DIRECTX_CREATE_FAIL},
        {"no back buffer", [](RendererKit& k) { k.config.faults->failGetBackBuffer = 1; }, RESULT_FAIL},
    };
    for (const Case& c : cases) {
        RendererKit kit;
        c.configure(kit);
        EXPECT_EQ(kit.Init(), c.expected) << c.name;
        // The back buffer row fails when a device already exists, so the null pointers show that a
        // half-finished start is undone and not merely never begun.
        EXPECT_EQ(kit.renderer->mDevice, nullptr) << c.name;
        EXPECT_EQ(kit.renderer->mD3D, nullptr) << c.name;
        EXPECT_FALSE(kit.renderer->mDeviceReady) << c.name;
        // A renderer that failed to start must refuse to draw and present by its return values,
        // without reaching for the null device.
        EXPECT_FALSE(kit.renderer->Redraw()) << c.name;
        EXPECT_EQ(kit.renderer->Present(), -1) << c.name;
    }
    RendererKit kit;
    kit.config.faults->failGetBackBuffer = 1;
    kit.Init();
    // The stored text is the name of the failing call, a colon and the error's description. A new
    // kit is used so that the entry can't come from one of the rows above.
    EXPECT_EQ(kit.settings.strings["Test3D\\RuntimeError"],
              "GetBackBuffer: " + GetDirectXErrorText(uint32_t(gpu::kErrInvalidCall)));
}

TEST(D3DInterfaceInit, ZeroSizedClientAreaStartsWithoutDividingByZero)
{
    // The windowed pass has a client area of 0 x 0. The full-screen pass also gives the
    // application itself no size. Both must start and leave the window ratio at its default value.
    for (bool windowed : {true, false}) {
        RendererKit kit(AdapterConfig::ForDesktop(1280, 720), 0, 0);
        if (!windowed) {
            kit.app.width = 0;
            kit.app.height = 0;
        }
        ASSERT_EQ(kit.Init(windowed, false), RESULT_OK);
        EXPECT_EQ(kit.renderer->mWindowRatio, Ratio());
    }
}

TEST(D3DInterfaceInit, SecondInitReleasesTheFirstDevice)
{
    RendererKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    gpu::Device* first = kit.renderer->mDevice;
    // The extra reference keeps the first device alive through the second Init. Without it the
    // count below would be read from freed memory, and a new device at the same address would look
    // like the old one.
    first->AddRef();
    ASSERT_EQ(kit.Init(), RESULT_OK);
    EXPECT_NE(kit.renderer->mDevice, first);
    EXPECT_EQ(first->RefCount(), 1u); // only the reference taken above is left
    // Gives back the test's own reference, the last one, so the pointer must not be used after
    // this.
    first->Release();
    EXPECT_EQ(kit.log->Count("CreateDevice"), 2);
}

TEST(D3DInterfaceInit, DeviceLossCycle)
{
    RendererKit kit;
    kit.config.faults->presentsBeforeLoss = 2; // Init's redraw and one frame
    Image* picture = kit.MakeImage(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    ASSERT_EQ(kit.Init(), RESULT_OK);
    // The picture was registered before the device existed, and Init purges registered images once
    // per start. The count of 2 further down shows that it stayed registered through Cleanup.
    EXPECT_EQ(kit.Fake(picture)->purgeCalls, 1);
    EXPECT_TRUE(kit.renderer->Redraw());
    EXPECT_FALSE(kit.renderer->Redraw()); // lost
    // The application's recovery: give everything up, start again.
    kit.renderer->Cleanup();
    EXPECT_EQ(kit.Fake(picture)->releaseDeviceObjectsCalls, 1);
    EXPECT_FALSE(kit.renderer->mDeviceReady);
    EXPECT_EQ(kit.renderer->mDevice, nullptr);
    // Hardware cursors go with the device, so the renderer falls back to drawing the cursor
    // itself.
    EXPECT_TRUE(kit.renderer->mSoftwareCursor);
    // Both faults have to be lifted before Init, because Init presents a frame of its own and
    // would meet the loss again.
    kit.config.faults->lost = false;
    kit.config.faults->presentsBeforeLoss = -1;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    EXPECT_EQ(kit.Fake(picture)->purgeCalls, 2);
    EXPECT_TRUE(kit.renderer->Redraw());
}

// The loading thread registers and drops images while the main thread loses and remakes
// the device, and the cursor thread moves the pointer without a lock.
TEST(D3DInterfaceInit, RegistryAndCursorStaySoundWhileOtherThreadsRestartTheDevice)
{
    // The client and the application are both 64 x 48, so the positions made by the cursor thread,
    // 0 to 63 and 0 to 47, stay inside them.
    RendererKit kit(AdapterConfig::ForDesktop(1920, 1080), 64, 48);
    kit.app.width = 64;
    kit.app.height = 48;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        // The loop ends after 2000 rounds or as soon as done is set, so neither thread can keep
        // the joins waiting for ever.
        for (int i = 0; i < 2000 && !done; ++i) {
            auto* image = new testkit::FakeImage;
            image->width = image->height = 1;
            kit.renderer->AddImage(RendererKit::AsImage(image));
            // An image must leave the registry before it is deleted. Otherwise a Cleanup or Init
            // on the main thread could reach it through a dangling pointer.
            kit.renderer->RemoveImage(RendererKit::AsImage(image));
            delete image;
        }
    });
    std::thread cursor([&] {
        for (int i = 0; i < 2000 && !done; ++i)
            kit.renderer->SetCursorPos(i % 64, i % 48);
    });
    for (int cycle = 0; cycle < 10; ++cycle) {
        kit.renderer->Cleanup();
        ASSERT_EQ(kit.Init(), RESULT_OK);
        EXPECT_TRUE(kit.renderer->Redraw());
    }
    done = true;
    loader.join();
    cursor.join();
    // Taken only after the joins: holding the lock while waiting for the loader could block it in
    // AddImage or RemoveImage, and an image still registered would spoil the count.
    std::lock_guard<std::recursive_mutex> lock(kit.renderer->mRegistryLock);
    // Only the renderer's own three buffers are left.
    EXPECT_EQ(kit.renderer->mImages.size(), 3u);
}

TEST(D3DInterfaceInit, ResultNames)
{
    EXPECT_EQ(GetD3DResultName(RESULT_OK), "RESULT_OK");
    EXPECT_EQ(GetD3DResultName(RESULT_INVALID_COLORDEPTH), "RESULT_INVALID_COLORDEPTH");
    // A value outside the enumeration gets a fallback name.
    EXPECT_EQ(GetD3DResultName(D3DInitResult(42)), "RESULT_UNKNOWN");
}

TEST(D3DInterfaceInit, CheckD3DErrorRecordsTheLastFailure)
{
    testkit::MemorySettings settings;
    // The access pointer is global and points at a local object, so it has to be cleared before
    // this test returns.
    SetSettingsAccess(&settings);
    EXPECT_FALSE(CheckD3DError(gpu::kOk, "Fine"));
    EXPECT_TRUE(settings.strings.empty());
    EXPECT_TRUE(CheckD3DError(gpu::kErrDeviceLost, "Present"));
    EXPECT_TRUE(CheckD3DError(gpu::kErrOutOfVideoMemory, "CreateTexture"));
    // CheckD3DError returns true for a failure. Both failures share one key, so the later text
    // replaces that of Present.
    EXPECT_EQ(settings.strings["Test3D\\RuntimeError"],
              "CreateTexture: " + GetDirectXErrorText(uint32_t(gpu::kErrOutOfVideoMemory)));
    SetSettingsAccess(nullptr);
    EXPECT_TRUE(CheckD3DError(gpu::kErrFail, "Nowhere to record")); // nothing recorded, still reported
}

} // namespace
