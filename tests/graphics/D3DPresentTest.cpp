// Frames end to end: scenes drawn through the renderer's primitives into the draw buffer,
// composed onto the back buffer (unscaled, letterboxed or stretched), the software and
// hardware cursors, and golden images of the presented frames.
#include "support/gpu/RendererKit.h"
#include "support/png/PngFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using gpu::soft::AdapterConfig;
using testkit::RendererKit;

namespace {

// The scenes are laid out for this size. The last of the eight bars in ModesScene covers columns
// 43 to 47, the right edge of the picture.
constexpr int kW = 48, kH = 32;

// Red grows with x, green with y, and blue switches between 0x40 and 0xC0 in diagonal bands four
// pixels wide, so a shift, flip or scaling shows. For 48 x 32 the top left pixel is 0xFF000040 and
// the top right 0xFFFF00C0. Both sides must be at least 2, since the code divides by w - 1 and h -
// 1.
std::vector<uint32_t> Gradient(int w, int h)
{
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 |
                                   uint32_t(((x + y) & 4) ? 0xC0 : 0x40);
    return p;
}

// A kit whose application is always 48 x 32, set in the constructor so that it is in place before
// Init. The last two arguments are the client size; full-screen tests pass 0, 0.
struct SceneKit : RendererKit {
    explicit SceneKit(AdapterConfig config = AdapterConfig::ForDesktop(1920, 1080), int cw = kW, int ch = kH)
        : RendererKit(std::move(config), cw, ch)
    {
        app.width = kW;
        app.height = kH;
    }
    // The target stays active for the draws that follow, until another is chosen.
    void Target(Image* image) { GetRendererHooks().activateRenderTarget(image); }
    void Background()
    {
        // Made on first use and then kept, also across a Cleanup and a new Init, so the recovered
        // renderer draws from the same image.
        if (!background)
            background = MakeImage(kW, kH, Gradient(kW, kH));
        // Leaves the draw buffer as the target. Callers rely on this when they fill straight after
        // Background, and a canvas has to be finished before it.
        Target(renderer->mDrawBuffer);
        GetRendererHooks().drawImage(renderer->mDrawBuffer, background, nullptr, 0, 0, DRAWMODE_NONE);
    }
    // Draws into whichever target is active, with a fresh state that carries only the mode and no
    // transform.
    void Fill(int x, int y, int w, int h, Color c, int mode)
    {
        DrawState s;
        s.mDrawMode = mode;
        renderer->FillRect(Rect(x, y, w, h), c, &s);
    }
    Image* background = nullptr;
};

// Draws one bar for each mode from 0 to 7, 5 wide in steps of 6, so a column of background stays
// visible between neighbours. Alpha 160 lets the modes differ in how they mix. Several golden
// images contain this scene, so a change here alters all of them.
void ModesScene(SceneKit& kit)
{
    kit.Background();
    for (int mode = 0; mode < 8; ++mode)
        kit.Fill(1 + mode * 6, 2, 5, 20, Color(200, 120, 40, 160), mode);
    DrawState normal;
    // The frame closes because the first point is repeated at the end; DrawLines gets a plain list
    // of points.
    kit.renderer->DrawLines({FPoint(2, 26), FPoint(46, 26), FPoint(46, 30), FPoint(2, 30), FPoint(2, 26)}, nullptr,
                            Color(255, 255, 255), &normal);
}

// CompareWithGolden returns an empty string for a match, and any other text appears in the failure
// message. As a macro it reports the line of the test that used it.
#define EXPECT_GOLDEN(name, w, h, pixels) EXPECT_EQ(testkit::CompareWithGolden(name, w, h, pixels), "")

TEST(D3DPresent, DrawModesScene)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    ModesScene(kit);
    ASSERT_TRUE(kit.renderer->Redraw());
    ASSERT_EQ(kit.window.FrameWidth(), kW);
    EXPECT_GOLDEN("renderer/modes", kW, kH, kit.Frame());
    // Windowed at the application size, the frame is the draw buffer itself.
    auto drawBuffer = kit.ReadImage(kit.renderer->mDrawBuffer);
    // The presented frame is opaque, while blending may leave other alpha values in the draw
    // buffer, so alpha is forced to 255 before comparing.
    for (size_t i = 0; i < drawBuffer.size(); ++i)
        ASSERT_EQ(kit.Frame()[i], drawBuffer[i] | 0xFF000000u);
}

TEST(D3DPresent, ClippedLinesAndPolygons)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    kit.Target(kit.renderer->mDrawBuffer);
    kit.Fill(0, 0, kW, kH, Color(20, 30, 40), DRAWMODE_NONE);
    DrawState normal;
    // The left edge lies on half a pixel, so the golden image also fixes how a fractional clip is
    // rounded.
    FRect clip(4.5f, 3, 36, 24);
    std::vector<Point> star;
    // Ten points alternate between radius 16 and 7, the first straight up at (0, -16). Rounding
    // matters for the inner ones: at 36 degrees y is about -5.66 and becomes -6, where a plain
    // cast would give -5.
    for (int i = 0; i < 10; ++i) {
        double a = i * M_PI / 5, r = (i % 2) ? 7 : 16;
        star.push_back(Point(int(std::lround(r * std::sin(a))), int(std::lround(-r * std::cos(a)))));
    }
    // The points are relative to the centre passed as 24, 16. The top tip lands at y = 0, above
    // the clip's top of 3, and is cut off.
    kit.renderer->FillPolygon(star.data(), int(star.size()), 24, 16, &clip, Color(255, 200, 0, 200), &normal);
    std::vector<Point> tri{{0, 0}, {20, 30}, {-10, 25}};
    // No clip is given, and the point (-10, 25) moved by (6, 1) lies at x = -4, so the edge of the
    // target itself has to cut this triangle.
    kit.renderer->FillPolygon(tri.data(), 3, 6, 1, nullptr, Color(0, 128, 255, 128), &normal);
    std::vector<FPoint> zigzag;
    for (int i = 0; i < 12; ++i)
        zigzag.push_back(FPoint(float(i * 4), (i % 2) ? 4.0f : 28.0f));
    // The line begins at x = 0, left of the clip, so its first segment must be cut partway.
    kit.renderer->DrawLines(zigzag, &clip, Color(255, 255, 255), &normal);
    ASSERT_TRUE(kit.renderer->Redraw());
    EXPECT_GOLDEN("renderer/clip_lines_polygons", kW, kH, kit.Frame());
}

// The scissor is the renderer's to set: it holds while other targets are drawn into, and a
// clear covers its whole area whatever clip the draws before it had.
TEST(D3DPresent, ClipsHoldAcrossTargetsAndClearsAreNotClipped)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    Image* other = GetRendererHooks().createRenderTarget(kit.renderer, 16, 16);
    DrawState normal;
    FRect clip(0, 0, 8, 8);
    const Color white(255, 255, 255);
    kit.Target(kit.renderer->mDrawBuffer);
    kit.Fill(0, 0, kW, kH, Color(0, 0, 0), DRAWMODE_NONE);
    kit.renderer->DrawLines({FPoint(0, 2), FPoint(40, 2)}, &clip, white, &normal);
    kit.Target(other);
    // This clear happens in another target while the clip of the line before may still be set. The
    // second line then has to get its own clip back.
    kit.renderer->ClearRect(Rect(0, 0, 4, 4));
    kit.Target(kit.renderer->mDrawBuffer);
    kit.renderer->DrawLines({FPoint(0, 5), FPoint(40, 5)}, &clip, white, &normal);
    // In both rows columns 0 to 7 must be white and 8 to 39 still black, which shows that the clip
    // held before and after the change of target.
    auto pixels = kit.ReadImage(kit.renderer->mDrawBuffer);
    for (int y : {2, 5})
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixels[size_t(y * kW + x)], x < 8 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;

    // The last draw was clipped to the upper left corner. A clear that obeyed that clip would
    // leave black pixels with alpha 255 outside it, and here every pixel must read as 0, alpha
    // included.
    kit.renderer->ClearRect(Rect(0, 0, kW, kH));
    for (uint32_t p : kit.ReadImage(kit.renderer->mDrawBuffer))
        ASSERT_EQ(p, 0u);
}

TEST(D3DPresent, RenderTargetDrawnInPerspective)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    // The corners get different colours, so a canvas that comes out mirrored or upside down
    // differs from the golden image.
    Image* canvas = GetRendererHooks().createRenderTarget(kit.renderer, 16, 16);
    kit.Target(canvas);
    kit.Fill(0, 0, 16, 16, Color(255, 255, 255, 255), DRAWMODE_NONE);
    kit.Fill(0, 0, 8, 8, Color(255, 0, 0), DRAWMODE_NONE);
    kit.Fill(8, 8, 8, 8, Color(0, 0, 255, 128), DRAWMODE_NONE);
    kit.Background();
    // The canvas, turned about the vertical axis through its middle, recedes to the right.
    Matrix4x4 m;
    m.SetIdentity();
    // The order matters: the middle is moved to the origin first, so that scaling and turning
    // happen about it, and only then placed at (30, 16). Before perspective the half width of 8
    // doubles to 16 and is halved again by cos 60, so the canvas spans about x = 22 to 38.
    m.Translate(-8, -8, 0);
    m.Scale(2, 2, 2);
    m.RotateDegrees(60, 0, 1, 0);
    m.Translate(30, 16, 0);
    GetRendererHooks().drawImage(kit.renderer->mDrawBuffer, canvas, nullptr, 0, 0, DRAWMODE_NORMAL);
    DrawState turned;
    turned.mHasTransform = true;
    turned.mTransform.CopyFrom(m);
    // Set after the hook's draw and right before the direct device call, which uses whatever state
    // the device holds at that moment.
    kit.renderer->SetDrawState(&turned, nullptr);
    // Draw the canvas again through the turned view (the hook draws at the origin).
    {
        // The calls below go straight to the device, so the test takes the lock itself. It is
        // recursive, so renderer methods may take it again on this thread.
        std::lock_guard<std::recursive_mutex> lock(kit.renderer->mDeviceLock);
        kit.renderer->BeginScene();
        auto* f = kit.Fake(canvas);
        // The corners run top left, bottom left, top right, bottom right, as a strip of two
        // triangles needs. Direct3D 9 has pixel centres at whole coordinates, so the half-pixel
        // shift lines the 16 texels up with 16 pixels.
        TexturedVertex q[4] = {{-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0}, {-0.5f, 15.5f, 0, 0xFFFFFFFFu, 0, 1},
                               {15.5f, -0.5f, 0, 0xFFFFFFFFu, 1, 0}, {15.5f, 15.5f, 0, 0xFFFFFFFFu, 1, 1}};
        kit.renderer->mDevice->SetTexture(0, f->texture);
        kit.renderer->mDevice->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, q, sizeof(TexturedVertex));
        // Unbinds the canvas so that the device doesn't hold on to its texture or use it for a
        // later draw.
        kit.renderer->mDevice->SetTexture(0, nullptr);
    }
    ASSERT_TRUE(kit.renderer->Redraw());
    EXPECT_GOLDEN("renderer/render_target_perspective", kW, kH, kit.Frame());
}

TEST(D3DPresent, LetterboxedAndStretchedFramesWithSoftwareCursor)
{
    // 48 x 32 (3:2) on a 64 x 32 desktop (2:1): pillarbox 48 wide; on 40 x 40: letterbox.
    struct Case {
        const char* golden;
        int dw, dh;
        bool stretch;
        // On 64 x 32 the width is 32 * 3 / 2 = 48 with bars of 8. On 40 x 40 the height is 40 * 2
        // / 3, cut down to 26, with bars of (40 - 26) / 2 = 7.
        Rect present;
    } cases[] = {{"renderer/pillarbox_cursor", 64, 32, false, Rect(8, 0, 48, 32)},
                 {"renderer/letterbox_cursor", 40, 40, false, Rect(0, 7, 40, 26)},
                 {"renderer/stretch_cursor", 40, 40, true, Rect(0, 0, 40, 40)}};
    for (const Case& c : cases) {
        AdapterConfig config = AdapterConfig::ForDesktop(c.dw, c.dh);
        SceneKit kit(config, 0, 0);
        ASSERT_EQ(kit.Init(false, c.stretch), RESULT_OK) << c.golden;
        EXPECT_EQ(kit.renderer->mPresentRect, c.present) << c.golden;
        Image* cursor = kit.MakeImage(5, 5, std::vector<uint32_t>(25, 0x80FFFFFFu), L"arrow");
        kit.renderer->SetCursorPos(20, 10);
        // Starts with the opposite of the expected answer, so the check below proves that the call
        // wrote to it. It reports the state before the call, when no software cursor was in use.
        bool wasSoftware = true;
        EXPECT_TRUE(kit.renderer->SetCursorImage(cursor, &wasSoftware));
        EXPECT_FALSE(wasSoftware);
        ModesScene(kit);
        ASSERT_TRUE(kit.renderer->Redraw());
        // The recorded position is in application units: it stays 20 in the pillarboxed case too,
        // where the picture begins 8 pixels in.
        EXPECT_EQ(kit.renderer->mDrawnCursorX, 20);
        ASSERT_EQ(kit.window.FrameWidth(), c.dw);
        EXPECT_GOLDEN(c.golden, c.dw, c.dh, kit.Frame());
        // Bars are cleared on every frame, whatever was left in the back buffer.
        if (kit.renderer->mNeedsClear) {
            kit.renderer->mDevice->ColorFill(kit.Fake(kit.renderer->mBackBufferImage)->surface, nullptr, 0xFFFF00FFu);
            // No scene is drawn again, so the picture must come from the draw buffer. The
            // half-transparent cursor must not have been left in that buffer, or it would be
            // blended twice here.
            ASSERT_TRUE(kit.renderer->Redraw());
            EXPECT_GOLDEN(c.golden, c.dw, c.dh, kit.Frame());
        }
    }
}

TEST(D3DPresent, LostAndRecoveredDeviceDrawsTheSameFrame)
{
    SceneKit kit;
    // The count covers the present inside Init and the first Redraw, so the second Redraw is the
    // one that fails.
    kit.config.faults->presentsBeforeLoss = 2;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    ModesScene(kit);
    ASSERT_TRUE(kit.renderer->Redraw());
    std::vector<uint32_t> before = kit.Frame();
    ModesScene(kit);
    EXPECT_FALSE(kit.renderer->Redraw());
    kit.renderer->Cleanup();
    kit.config.faults->lost = false;
    kit.config.faults->presentsBeforeLoss = -1;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    // The scene has to be drawn again, since the new start makes a new draw buffer.
    ModesScene(kit);
    ASSERT_TRUE(kit.renderer->Redraw());
    EXPECT_EQ(kit.Frame(), before);
    // The same golden image as in DrawModesScene, so the recovered device is also held to the
    // result of a run without any loss.
    EXPECT_GOLDEN("renderer/modes", kW, kH, kit.Frame());
}

// An idle program redraws the same frame once a second: the present puts it up again as it
// was, however it got there, and whatever touched the back buffer meanwhile is put right.
TEST(D3DPresent, AnUnchangedFramePresentsAsItWas)
{
    for (bool stretch : {false, true}) {
        // Takes the kit as a parameter so that the renderer under test and the fresh one further
        // down draw exactly the same scene.
        auto scene = [](SceneKit& kit, bool mark) {
            ModesScene(kit);
            if (mark)
                kit.Fill(10, 10, 8, 8, Color(255, 0, 0), DRAWMODE_NONE);
        };
        SceneKit kit(AdapterConfig::ForDesktop(40, 40), 0, 0); // letterboxed: bars cleared
        ASSERT_EQ(kit.Init(false, stretch), RESULT_OK);
        scene(kit, false);
        ASSERT_TRUE(kit.renderer->Redraw());
        const std::vector<uint32_t> first = kit.Frame();
        const int shown = kit.window.FramesShown();
        scene(kit, false);
        ASSERT_TRUE(kit.renderer->Redraw());
        EXPECT_EQ(kit.Frame(), first) << stretch;
        // The count must rise by exactly one: an unchanged frame is still presented and not
        // skipped.
        EXPECT_EQ(kit.window.FramesShown(), shown + 1) << stretch;
        // Spoils the back buffer behind the renderer's back. The next Redraw has an unchanged draw
        // buffer and must still cover all of the magenta.
        kit.renderer->mDevice->ColorFill(kit.Fake(kit.renderer->mBackBufferImage)->surface, nullptr, 0xFFFF00FFu);
        ASSERT_TRUE(kit.renderer->Redraw());
        EXPECT_EQ(kit.Frame(), first) << stretch;
        // A changed draw buffer shows, as a renderer that never presented before shows it.
        scene(kit, true);
        ASSERT_TRUE(kit.renderer->Redraw());
        SceneKit fresh(AdapterConfig::ForDesktop(40, 40), 0, 0);
        ASSERT_EQ(fresh.Init(false, stretch), RESULT_OK);
        scene(fresh, true);
        ASSERT_TRUE(fresh.renderer->Redraw());
        // Makes sure the red block really changed the frame; the comparison with the fresh
        // renderer alone would not show that.
        EXPECT_NE(kit.Frame(), first) << stretch;
        EXPECT_EQ(kit.Frame(), fresh.Frame()) << stretch;
    }
}

TEST(D3DCursor, HardwareCursorsAreMadeOnceAndFallBackWithoutPixels)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    // Hot spots are looked up by the image's name and must be registered before the cursor is set.
    kit.hotSpots[L"hand"] = {3, 1};
    kit.hotSpots[L"ghost"] = {2, 5};
    Image* hand = kit.MakeImage(8, 8, std::vector<uint32_t>(64, 0xFF000000u), L"hand");
    Image* ghost = kit.MakeImage(8, 8, {}, L"ghost"); // no pixels in memory
    bool wasSoftware = false;
    // The result is false when the window shows a hardware cursor. Setting the same image again
    // below must not make a second one.
    EXPECT_FALSE(kit.renderer->SetCursorImage(hand, &wasSoftware));
    EXPECT_EQ(kit.cursorsMade, 1);
    EXPECT_EQ(kit.cursorSet, 1);
    EXPECT_EQ(kit.renderer->mCursorHotSpotX, 3);
    EXPECT_FALSE(kit.renderer->SetCursorImage(hand, &wasSoftware));
    EXPECT_FALSE(wasSoftware);
    EXPECT_EQ(kit.cursorsMade, 1);
    // The ghost has a hot spot but no pixels to build a cursor from, so the renderer draws it
    // itself and the count of cursors made stays at 1.
    EXPECT_TRUE(kit.renderer->SetCursorImage(ghost, &wasSoftware));
    EXPECT_TRUE(kit.renderer->mSoftwareCursor);
    // The software fallback clicks where the configured hot spot says, not at the centre.
    EXPECT_EQ(kit.renderer->mCursorHotSpotX, 2);
    EXPECT_EQ(kit.renderer->mCursorHotSpotY, 5);
    EXPECT_EQ(kit.cursorsMade, 1);
    // Without an image the call returns true although mSoftwareCursor becomes false, so the two
    // must not be taken for the same thing. The out parameter still reports the ghost that was set
    // before.
    EXPECT_TRUE(kit.renderer->SetCursorImage(nullptr, &wasSoftware));
    EXPECT_TRUE(wasSoftware);
    EXPECT_FALSE(kit.renderer->mSoftwareCursor);
    EXPECT_FALSE(kit.renderer->SetCursorImage(hand, &wasSoftware)); // reuses the cursor made before
    EXPECT_EQ(kit.cursorsMade, 1);
    kit.renderer->ReleaseDevice();
    // One cursor was made and one is destroyed, although it was set several times.
    EXPECT_EQ(kit.cursorsDestroyed, 1);
    EXPECT_TRUE(kit.renderer->mSoftwareCursor);
}

TEST(D3DCursor, ACursorOfADeletedImageIsNotFoundAgainAndGoesWithTheDevice)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    kit.hotSpots[L"hand"] = {3, 1};
    Image* hand = kit.MakeImage(8, 8, std::vector<uint32_t>(64, 0xFF000000u), L"hand");
    // The out parameter may be null when the caller has no use for the former state.
    EXPECT_FALSE(kit.renderer->SetCursorImage(hand, nullptr));
    kit.DeleteImage(hand);
    EXPECT_EQ(kit.renderer->mCursorImage, nullptr);
    // The map is keyed by the image's address, and a later image could be given the same one. A
    // leftover entry would then hand it the wrong cursor. The pointer is only compared here, not
    // followed.
    EXPECT_EQ(kit.renderer->mHardwareCursors.count(hand), 0u);
    EXPECT_EQ(kit.cursorsDestroyed, 0); // the window may still show it
    kit.renderer->ReleaseDevice();
    EXPECT_EQ(kit.cursorsDestroyed, 1);
}

TEST(D3DPresent, CaptureScreenCopiesTheDrawBuffer)
{
    SceneKit kit;
    ASSERT_EQ(kit.Init(), RESULT_OK);
    ModesScene(kit);
    Image* shot = kit.renderer->CaptureScreen();
    ASSERT_NE(shot, nullptr);
    // No frame is presented by the test before the capture, so the shot has to come from the draw
    // buffer, in application size and without bars. The comparison includes alpha.
    EXPECT_EQ(kit.ReadImage(shot), kit.ReadImage(kit.renderer->mDrawBuffer));
}

} // namespace
