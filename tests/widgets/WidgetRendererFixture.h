#pragma once
// A renderer on the software device with an in-memory window, so that widget
// trees draw real pixels through Graphics into images.

#include <gtest/gtest.h>

#include <memory>

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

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
        ClearScratchImages();
        mRenderer.reset();
        SetImageHost(nullptr);
        gpu::SetAdapterFactory(nullptr, nullptr);
    }

    WidgetRendererApp mApp;
    std::unique_ptr<gpu::MemoryWindow> mWindow;
    std::unique_ptr<D3DInterface> mRenderer;
};
