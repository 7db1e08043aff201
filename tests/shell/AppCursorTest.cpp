// The application's custom cursors on its window: a cursor image with a hot spot in the
// registry becomes a window cursor made with that hot spot; any other is drawn by the
// renderer around its centre.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "resources/ConfigStats.h"
#include "shell/GameApp.h"
#include "support/HeadlessDriver.h"

namespace {

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

constexpr uint32_t kCursorColour = 0xFFFF00FFu;
constexpr int kPointerX = 300, kPointerY = 200;

class AppCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
        driver.StoreSetting("ScreenMode", 0);
        app = std::make_unique<GameApp>("Tolvane", "v1.0", 1280, 720);
        auto owned = std::make_unique<FakeWindow>();
        window = owned.get();
        window->SetActive(true);
        app->SetWindow(std::move(owned));
        driver.Init(*app);
        app->mMouseIn = true;
        app->EnableCustomCursors(true);
        gCursorHotSpotMap().Set(L"test_arrow", CursorHotSpot{2, 1});
        arrow = MakeCursorImage(L"test_arrow", 16, 16);
        blob = MakeCursorImage(L"test_blob", 15, 9);
    }
    void TearDown() override
    {
        app->SetCursorImage(0, nullptr);
        delete arrow;
        delete blob;
        app.reset();
        gCursorHotSpotMap().Erase(L"test_arrow");
        gpu::SetAdapterFactory(nullptr, nullptr);
    }

    Image* MakeCursorImage(const wchar_t* name, int width, int height)
    {
        auto* image = new Image(app->mD3DInterface, false);
        image->mName = name;
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), kCursorColour);
        image->SetBits(pixels.data(), width, height, true);
        return image;
    }

    // Presents one frame with the pointer at (kPointerX, kPointerY) and returns it.
    std::vector<uint32_t> Present()
    {
        app->mD3DInterface->SetCursorPos(kPointerX, kPointerY);
        EXPECT_TRUE(app->mD3DInterface->Redraw());
        auto* shown = dynamic_cast<gpu::MemoryWindow*>(app->GetPresentWindow());
        return shown ? shown->Frame() : std::vector<uint32_t>();
    }
    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y)
    {
        return frame.at(size_t(y) * 1280 + size_t(x));
    }

    HeadlessDriver driver;
    std::unique_ptr<GameApp> app;
    FakeWindow* window = nullptr;
    Image* arrow = nullptr;
    Image* blob = nullptr;
};

}  // namespace

TEST_F(AppCursorTest, ACursorWithAHotSpotIsAWindowCursorAndNoneIsDrawn)
{
    const std::vector<uint32_t> without = Present();
    const int before = window->CreatedImageCursors();  // the program's hand cursors
    app->SetCursorImage(0, arrow);
    EXPECT_FALSE(app->mD3DInterface->mSoftwareCursor);
    ASSERT_EQ(window->Cursor(), FakeWindow::CursorState::Image);
    EXPECT_EQ(window->ImageCursorHotSpot(window->CurrentImageCursor()), (WindowPosition{2, 1}));
    EXPECT_EQ(Present(), without);

    // Set again: the cursor made before stays.
    app->SetCursorImage(0, arrow);
    EXPECT_EQ(window->CreatedImageCursors(), before + 1);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::Image);
}

TEST_F(AppCursorTest, ACursorWithoutAHotSpotIsDrawnAroundItsCentre)
{
    const int before = window->CreatedImageCursors();  // the program's hand cursors
    app->SetCursorImage(0, blob);
    EXPECT_TRUE(app->mD3DInterface->mSoftwareCursor);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::Hidden);
    EXPECT_EQ(window->CreatedImageCursors(), before);
    const std::vector<uint32_t> frame = Present();
    // 15 x 9 around (7, 4): its first column and row are at the pointer minus those.
    EXPECT_EQ(At(frame, kPointerX - 7, kPointerY - 4), kCursorColour);
    EXPECT_EQ(At(frame, kPointerX + 7, kPointerY + 4), kCursorColour);
    EXPECT_NE(At(frame, kPointerX - 8, kPointerY), kCursorColour);
    EXPECT_NE(At(frame, kPointerX + 8, kPointerY), kCursorColour);

    // No image: the system arrow, and nothing drawn.
    app->SetCursorImage(0, nullptr);
    EXPECT_FALSE(app->mD3DInterface->mSoftwareCursor);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::System);
    EXPECT_EQ(window->CurrentSystemCursor(), SystemCursor::Arrow);
    EXPECT_NE(At(Present(), kPointerX, kPointerY), kCursorColour);
}

TEST_F(AppCursorTest, ANewDeviceDropsTheWindowCursorsAndTheNextChangeMakesThemAgain)
{
    const int program = window->LiveImageCursors();  // the program's hand cursors
    app->SetCursorImage(0, arrow);
    ASSERT_EQ(window->LiveImageCursors(), program + 1);
    app->SetScreenMode(true, true);  // the renderer is released and started again
    const int programAfter = window->LiveImageCursors();
    EXPECT_EQ(programAfter, program) << "only the program's own cursors are left";
    const int createdAfter = window->CreatedImageCursors();
    // Until the cursor changes the renderer draws it, still clicking at its hot spot.
    EXPECT_TRUE(app->mD3DInterface->mSoftwareCursor);
    EXPECT_EQ(window->Cursor(), FakeWindow::CursorState::Hidden);
    const std::vector<uint32_t> frame = Present();
    EXPECT_EQ(At(frame, kPointerX - 2, kPointerY - 1), kCursorColour);
    EXPECT_NE(At(frame, kPointerX - 3, kPointerY - 1), kCursorColour);

    app->SetCursorImage(0, nullptr);
    app->SetCursorImage(0, arrow);
    EXPECT_FALSE(app->mD3DInterface->mSoftwareCursor);
    EXPECT_EQ(window->CreatedImageCursors(), createdAfter + 1);
    EXPECT_EQ(window->LiveImageCursors(), programAfter + 1);
    EXPECT_EQ(window->ImageCursorHotSpot(window->CurrentImageCursor()), (WindowPosition{2, 1}));
}
