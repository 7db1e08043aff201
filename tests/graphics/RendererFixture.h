#pragma once
// A renderer on the software device with an in-memory window, for the tests
// that draw real pixels; images made with Image(true) or Image(false) use it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/record/RecordingDevice.h"
#include "platform/gpu/soft/SoftAdapter.h"

class TestRendererApp : public RendererApp, public ImageHost {
public:
    int GetAppWidth() const override { return mWidth; }
    int GetAppHeight() const override { return mHeight; }
    bool IsMinimizedNow() const override { return false; }
    void SetVSyncBroken(bool) override {}
    void SetMouseRects(const Rect&, const Rect&) override {}
    D3DInterface* GetImageRenderer() override { return mRenderer; }

    int mWidth = 128, mHeight = 96;
    D3DInterface* mRenderer = nullptr;
};

class RendererTest : public testing::Test {
protected:
    // maxTexture: the device's largest texture side (small values force several pieces).
    // record: the device calls go to mLog as well.
    void StartRenderer(int maxTexture = 2048, bool pow2 = false, bool record = false,
                       void (*configure)(gpu::soft::AdapterConfig&) = nullptr);
    void TearDown() override;

    // A plain image of the given pixels (straight alpha, premultiplied on the way in).
    std::unique_ptr<Image> MakeImage(int width, int height, const std::vector<uint32_t>& pixels);
    // A plain image that can be drawn into and read back.
    std::unique_ptr<Image> MakeCanvas(int width, int height, uint32_t fill = 0);
    std::vector<uint32_t> Pixels(Image& image);

    // Compares exactly with tests/fixtures/graphics/NAME.png; TOLVANE_UPDATE_GOLDENS=1 writes it.
    void ExpectGolden(const std::string& name, Image& image);

    TestRendererApp mApp;
    std::unique_ptr<gpu::MemoryWindow> mWindow;
    std::unique_ptr<D3DInterface> mRenderer;
    std::shared_ptr<gpu::record::CallLog> mLog;
};

// Deterministic test art: a gradient with a few hard edges and partial alpha.
std::vector<uint32_t> TestPattern(int width, int height, uint32_t seed = 1);
