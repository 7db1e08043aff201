// Golden images of dynamic widgets drawn by small trees on the software device:
// transforms, opacity passes, cross-fade, mask, recursion, clips, mesh and overlay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/DynamicWidget.h"
#include "graphics/D3DInterface.h"
#include "graphics/ShaderProgram.h"
#include "support/png/PngFiles.h"
#include "widgets/WidgetRendererFixture.h"

namespace {

// A 16 x 16 cell with four coloured quadrants, a white top edge and a clear notch at the
// top right, so that every turn and mirror shows.
uint32_t QuadrantPixel(int x, int y)
{
    // The notch is tested before the white edge, so a pixel such as (13, 0) is clear. In the other
    // order the edge would run on across the notch.
    if (x >= 12 && y < 4)
        return 0;
    if (y == 0)
        return 0xFFFFFFFF;
    const bool right = x >= 8;
    const bool bottom = y >= 8;
    if (!right && !bottom)
        return 0xFFE04040;
    if (right && !bottom)
        return 0xFF40C040;
    if (!right)
        return 0xFF4060E0;
    return 0xFFE0D040;
}

// Held globally because the lookup is a plain function without a context argument. It is null
// outside the overlay test.
ShaderProgram* gOverlayProgram = nullptr;

// For other modes it returns false and leaves the program argument untouched.
bool OverlayLookup(int mode, ShaderProgram** program)
{
    if (mode != DRAWMODE_OVERLAY)
        return false;
    *program = gOverlayProgram;
    return true;
}

// Draws a widget tree into a 64 x 48 image and reads the pixels back. The fixture owns the images,
// and the widgets and the manager merely point to them.
class DynamicWidgetGoldenTest : public WidgetRendererTest {
protected:
    void SetUp() override
    {
        // The base comes first, as it provides the renderer that the images below are created
        // with.
        WidgetRendererTest::SetUp();
        screen = std::make_unique<Image>(mRenderer.get(), false);
        screen->Create(64, 48);
        tree.manager.mImage = screen.get();
        tree.manager.SetMouseRects(Rect(0, 0, 64, 48), Rect(0, 0, 64, 48));
        sheet.reset(MakeSheet(16, 16, 1, 1, QuadrantPixel, mRenderer.get()));
        // An opaque gradient, so that translucent and clipped parts show what is behind them. The
        // changing channels run from 40 to 103 across and from 40 to 87 down, and so stay within a
        // byte.
        background.reset(MakeSheet(
            64, 48, 1, 1,
            [](int x, int y) { return 0xFF000000u | uint32_t(40 + x) << 16 | uint32_t(40 + y) << 8 | 60; },
            mRenderer.get()));
        auto* back = tree.Add(new DynamicWidget(0, 0, background.get(), 1));
        // Puts the gradient behind the cells, which keep their default depth.
        back->mDepth = -1;
    }
    void TearDown() override
    {
        // The order matters: widgets go first, and ending the step deals with those still pending,
        // while their images exist. The manager then lets go of the screen, the images are freed,
        // and the renderer they were made with goes last.
        tree.manager.RemoveAllWidgets(true, true);
        tree.app.EndStep();
        tree.manager.mImage = nullptr;
        screen.reset();
        sheet.reset();
        background.reset();
        WidgetRendererTest::TearDown();
    }
    // Without an image the quadrant cell is used. With a parent, x and y count from the parent's
    // position.
    DynamicWidget* AddCell(int x, int y, Image* image = nullptr, WidgetContainer* parent = nullptr)
    {
        return tree.Add(new DynamicWidget(x, y, image != nullptr ? image : sheet.get(), 1), parent);
    }
    std::vector<uint32_t> Draw()
    {
        // Marks everything first, so that a second call without changes also draws a full picture
        // and DrawScreen returns true.
        tree.manager.MarkAllDirty();
        EXPECT_TRUE(tree.manager.DrawScreen());
        const uint32_t* bits = screen->GetBits();
        // Copies the pixels, so that a test can keep one picture and compare it with a later one.
        return std::vector<uint32_t>(bits, bits + 64 * 48);
    }
    // Exact comparison with tests/fixtures/animation/NAME.png; TOLVANE_UPDATE_GOLDENS=1 rewrites it.
    void ExpectGolden(const std::string& name)
    {
        const std::vector<uint32_t> pixels = Draw();
        const std::string path = std::string(TOLVANE_FIXTURES) + "/animation/" + name + ".png";
        testkit::PngImage actual{64, 48, pixels};
        if (std::getenv("TOLVANE_UPDATE_GOLDENS") != nullptr) {
            // After writing, the function goes on to read the file and compare, so an update run
            // also checks that the picture survives the round trip.
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(testkit::WritePng(path, actual));
        }
        testkit::PngImage expected;
        ASSERT_TRUE(testkit::ReadPng(path, expected)) << path;
        // The sizes are asserted before the loop, which indexes the expected pixels by the count
        // of the drawn ones and would run past the end of a smaller picture.
        ASSERT_EQ(expected.width, 64);
        ASSERT_EQ(expected.height, 48);
        int differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differing += expected.pixels[i] != pixels[i];
        // One count for the whole picture, instead of a failure for each pixel.
        EXPECT_EQ(differing, 0) << name;
    }

    // Declared before the images and so destroyed after them, which is why TearDown empties the
    // tree by hand.
    AnimatedTree tree;
    std::unique_ptr<Image> screen;
    std::unique_ptr<Image> sheet;
    std::unique_ptr<Image> background;
};

TEST_F(DynamicWidgetGoldenTest, QuarterTurnsAboutTheMiddleAndAboutTheCorner)
{
    AddCell(8, 16)->RotateTo(90, 0);
    DynamicWidget* corner = AddCell(40, 16);
    // Moves the pivot to the top-left corner, so the quarter turn carries the cell into a
    // neighbouring square. From (40, 16) it stays on the screen in either direction.
    corner->SetCenter(0, 0, 0);
    corner->RotateTo(90, 0);
    ExpectGolden("rotate_pivots");
}

TEST_F(DynamicWidgetGoldenTest, MirroredAndSheared)
{
    AddCell(2, 4)->Flip(false);
    AddCell(22, 4)->Flip(true);
    DynamicWidget* sheared = AddCell(40, 4);
    // Speed 0 sets the shear at once, so no step is needed before drawing. The kept argument
    // leaves the other axis alone.
    sheared->Shear(0.5f, kKeepValue, 0, 8, 0, 0, 1);
    DynamicWidget* both = AddCell(20, 28);
    both->Flip(false);
    // Mirror and shear on one widget show that the two combine, and in a fixed order.
    both->Shear(kKeepValue, 0.25f, 8, 0, 0, 0, 1);
    ExpectGolden("flip_shear");
}

TEST_F(DynamicWidgetGoldenTest, OpacityHalfAndExtraPasses)
{
    AddCell(4, 16)->FadeTo(0.5f, 0, false);
    AddCell(24, 16)->FadeTo(1.5f, 0, false);
    AddCell(44, 16)->FadeTo(2, 0, false);
    ExpectGolden("opacity");
}

TEST_F(DynamicWidgetGoldenTest, AHugeOpacityDrawsWhatTheLastUsefulPassDraws)
{
    DynamicWidget* widget = AddCell(24, 16);
    widget->FadeTo(256, 0, false);
    // The picture at 256 is the reference. The opacity of a billion must give the same one, which
    // also shows that the number of passes does not grow with the value.
    const std::vector<uint32_t> capped = Draw();
    widget->FadeTo(1.0e9f, 0, false);
    EXPECT_EQ(Draw(), capped);
    widget->FadeTo(2, 0, false);
    // Makes sure that the equality above says something: two passes still look different from the
    // capped number.
    EXPECT_NE(Draw(), capped);
    widget->FadeTo(0, 0, false);  // draws nothing
    const std::vector<uint32_t> none = Draw();
    widget->SetVisible(false);
    EXPECT_EQ(Draw(), none);
}

TEST_F(DynamicWidgetGoldenTest, CrossFadeAtHalfBetweenTwoCells)
{
    std::unique_ptr<Image> twoCells(MakeSheet(
        32, 16, 2, 1, [](int x, int y) { return x < 16 ? QuadrantPixel(x, y) : (y > 4 && y < 12 ? 0xFFF0F0F0u : 0u); },
        mRenderer.get()));
    DynamicWidget* widget = AddCell(24, 16, twoCells.get());
    widget->FadeToFrame(1, 10);
    // 5 of 10 updates put the fade at one half. The fraction is asserted first, since the picture
    // means nothing at another point.
    tree.Step(5);
    ASSERT_FLOAT_EQ(widget->mFadeFraction, 0.5f);
    ExpectGolden("crossfade");
    // The sheet is local and dies at the end of this test, before TearDown removes the widget, so
    // the widget must let go of it here.
    widget->SetImage(nullptr);
}

TEST_F(DynamicWidgetGoldenTest, MaskedCell)
{
    std::unique_ptr<Image> mask(MakeSheet(
        32, 16, 2, 1,
        [](int x, int y) {
            // Distances are taken from the middle of the cell: at y 8, x = 13 gives 25 and is
            // inside the disc, x = 14 gives 36 and is outside. The right cell is solid throughout.
            const int dx = (x % 16) - 8, dy = y - 8;
            return dx * dx + dy * dy < 36 ? 0xFFFFFFFFu : (x >= 16 ? 0xFFFFFFFFu : 0u);
        },
        mRenderer.get()));
    DynamicWidget* round = AddCell(8, 16);
    round->mMaskImage = mask.get();
    DynamicWidget* part = AddCell(36, 16);
    part->mMaskImage = mask.get();
    part->mUseMaskRect = true;
    part->mMaskRect = FRect(0, 0, 8, 8);  // a quarter of the round cell, stretched over the picture
    ExpectGolden("masked");
}

TEST_F(DynamicWidgetGoldenTest, RecursiveTransformAndColourOverChildren)
{
    DynamicWidget* turned = AddCell(6, 10);
    turned->SetRecursiveTransform(true);
    turned->RotateTo(30, 0);
    // The child has no rotation of its own; its turn in the picture comes from the parent.
    AddCell(10, 10, nullptr, turned);
    DynamicWidget* faded = AddCell(36, 10);
    faded->SetRecursiveColor(true);
    faded->FadeTo(0.5f, 0, false);
    AddCell(8, 8, nullptr, faded);  // overlapping children do not show through each other
    ExpectGolden("recursive");
}

TEST_F(DynamicWidgetGoldenTest, RelativeAndAbsoluteClipsAfterAMove)
{
    DynamicWidget* relative = AddCell(4, 8);
    relative->SetClip(4, 8, 12, 16, true);  // the top-left quarter
    // The clip is given in screen coordinates before the move and travels along by (4, 16), to (8,
    // 24) - (16, 32), so the same quarter stays visible.
    relative->MoveTo(8, 24);
    DynamicWidget* absolute = AddCell(36, 8);
    absolute->SetClip(36, 8, 44, 16, false);
    // The window stays where it was while the cell moves, which leaves 4 x 4 pixels, from (40, 12)
    // to (44, 16).
    absolute->MoveTo(40, 12);
    // Clipping passed on: the child is cut at the parent's window too.
    DynamicWidget* parent = AddCell(24, 28);
    parent->SetRecursiveClipping(true);
    parent->SetClip(24, 28, 36, 40, false);
    // The child lies at (30, 34) on the screen and the window ends at (36, 40), so 6 x 6 pixels of
    // it remain.
    AddCell(6, 6, nullptr, parent);
    ExpectGolden("clips");
}

TEST_F(DynamicWidgetGoldenTest, TesselatedCell)
{
    DynamicWidget* mesh = AddCell(24, 16);
    // The cell is drawn as a 4 x 4 mesh. Shear and turn together show that its inner points follow
    // the same transform as the corners.
    mesh->SetTesselation(4, 4);
    mesh->Shear(0.3f, kKeepValue, 0, 8, 0, 0, 1);
    mesh->RotateTo(15, 0);
    ExpectGolden("tesselated");
}

TEST_F(DynamicWidgetGoldenTest, OverlayDrawMode)
{
    InstallShaderRendererHooks();
    ASSERT_TRUE(gShadersUsable);
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/data/properties/overlay.hlsl");
    std::stringstream source;
    source << in.rdbuf();
    // Puts the source into the cache under its file name before LoadShader asks for it, so the
    // load does not depend on a data path.
    gShaderSourceCache()["overlay.hlsl"] = source.str();
    gOverlayProgram = LoadShader("overlay", mRenderer.get());
    ASSERT_NE(gOverlayProgram, nullptr);
    // Installed once the program is known to exist, because the lookup hands out the global as it
    // is.
    SetBlendShaderLookup(OverlayLookup);
    AddCell(8, 16)->mDrawMode = DRAWMODE_OVERLAY;
    DynamicWidget* turned = AddCell(36, 16);
    turned->mDrawMode = DRAWMODE_OVERLAY;
    turned->RotateTo(45, 0);
    ExpectGolden("overlay");
    // The lookup is removed before the program is deleted, so that no later draw can be given a
    // dangling pointer. A failed assertion inside ExpectGolden leaves only that function, so this
    // cleanup still runs.
    SetBlendShaderLookup(nullptr);
    delete gOverlayProgram;
    gOverlayProgram = nullptr;
}

}  // namespace
