/*
 * Lets a widget test draw into an Image and compares the resulting pixels with a stored PNG. SetUp
 * makes the software adapter the one in use, builds a renderer on a 64 by 48 window and registers
 * the app object as image host, and TearDown undoes this. The adapter factory and the image host
 * are global state, so both have to be reset before another test sets up its own.
 */
#pragma once
// A renderer on the software device with an in-memory window, so that widget
// trees draw real pixels through Graphics into images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

// Serves the renderer and the image code with one object. The reported size matches the
// MemoryWindow made in SetUp, and mRenderer is a borrowed pointer that the fixture owns.
class WidgetRendererApp : public RendererApp, public ImageHost {
public:
    int GetAppWidth() const override { return 64; }
    int GetAppHeight() const override { return 48; }
    bool IsMinimizedNow() const override { return false; }
    void SetVSyncBroken(bool) override {}
    void SetMouseRects(const Rect&, const Rect&) override {}
    D3DInterface* GetImageRenderer() override { return mRenderer; }

    D3DInterface* mRenderer = nullptr;
};

class WidgetRendererTest : public testing::Test {
protected:
    void SetUp() override {
        // Static so that the lambda can use it without a capture, which lets it convert to a plain
        // function pointer, and so that it outlives SetUp. It is assigned again for each test.
        static gpu::soft::AdapterConfig config;
        config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
        gpu::SetAdapterFactory([](void*) -> gpu::Adapter* { return new gpu::soft::SoftAdapter(config); }, nullptr);
        mWindow = std::make_unique<gpu::MemoryWindow>(64, 48);
        mRenderer = std::make_unique<D3DInterface>(&mApp);
        mApp.mRenderer = mRenderer.get();
        SetImageHost(&mApp);
        InstallImageRendererHooks();
        ASSERT_EQ(mRenderer->Init(mWindow.get(), true, false), RESULT_OK);
    }
    void TearDown() override {
        // Scratch images go while the renderer still exists, and the image host is withdrawn after
        // the renderer is gone.
        ClearScratchImages();
        mRenderer.reset();
        SetImageHost(nullptr);
        gpu::SetAdapterFactory(nullptr, nullptr);
    }

    // Compares the image exactly with tests/fixtures/widgets/NAME.png; TOLVANE_UPDATE_GOLDENS=1 writes it.
    void ExpectGolden(const std::string& name, Image& image) {
        const std::string golden = std::string(TOLVANE_FIXTURES) + "/widgets/" + name + ".png";
        ImageData actual;
        ASSERT_TRUE(actual.Allocate(image.mWidth, image.mHeight));
        uint32_t* bits = image.GetBits();
        ASSERT_NE(bits, nullptr);
        std::copy(bits, bits + image.mWidth * image.mHeight, actual.mBits);
        // An update run writes the file and then carries on, so the image just written is read
        // back and compared too.
        if (std::getenv("TOLVANE_UPDATE_GOLDENS") != nullptr) {
            std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
            ASSERT_TRUE(WritePNGImage(golden, &actual));
        }
        std::unique_ptr<ImageData> expected(ReadPNGImage(golden));
        ASSERT_NE(expected, nullptr) << golden;
        ASSERT_EQ(expected->mWidth, actual.mWidth);
        ASSERT_EQ(expected->mHeight, actual.mHeight);
        int differing = 0;
        // Adds 1 for each differing pixel, so a mismatch gives one failure with a total instead of
        // one failure per pixel.
        for (int i = 0; i < actual.mWidth * actual.mHeight; ++i) differing += expected->mBits[i] != actual.mBits[i];
        EXPECT_EQ(differing, 0) << name;
    }

    WidgetRendererApp mApp;
    std::unique_ptr<gpu::MemoryWindow> mWindow;
    std::unique_ptr<D3DInterface> mRenderer;
};
