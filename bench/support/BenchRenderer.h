/*
 * Brings up the software drawing chain in the constructor, in the order adapter factory, image
 * host, image hooks, renderer, and keeps the outcome of the last step in mReady, which callers
 * test before they draw.
 */
#pragma once
// The software renderer with a 1280 x 720 in-memory window that the benchmarks' images
// draw through, installed as the image host for its lifetime.

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

class BenchRenderer : public RendererApp, public ImageHost {
public:
    BenchRenderer() : mWindow(1280, 720), mRenderer(this)
    {
        // Static, so the factory can reach it without a capture; a lambda that captures would not
        // convert to a plain function pointer.
        static gpu::soft::AdapterConfig config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
        gpu::SetAdapterFactory([](void*) -> gpu::Adapter* { return new gpu::soft::SoftAdapter(config); }, nullptr);
        SetImageHost(this);
        InstallImageRendererHooks();
        mReady = mRenderer.Init(&mWindow, true, false) == RESULT_OK;
    }
    ~BenchRenderer() override
    {
        // Runs while mRenderer is still alive, since members are destroyed only after this body.
        ClearScratchImages();
        SetImageHost(nullptr);
    }
    int GetAppWidth() const override { return 1280; }
    int GetAppHeight() const override { return 720; }
    bool IsMinimizedNow() const override { return false; }
    void SetVSyncBroken(bool) override {}
    void SetMouseRects(const Rect&, const Rect&) override {}
    D3DInterface* GetImageRenderer() override { return &mRenderer; }

    gpu::MemoryWindow mWindow;
    D3DInterface mRenderer;
    bool mReady = false;
};
