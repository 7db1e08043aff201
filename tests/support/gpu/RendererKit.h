#pragma once
// A renderer (D3DInterface) on a configurable, call-recording software adapter, with a
// stand-in application and stand-in images for its buffers: enough to run Init, device
// loss, presentation and the cursor before the real image classes are linked in.

#include "graphics/D3DInterface.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/record/RecordingDevice.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "base/SettingsAccess.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

class FakeApp : public RendererApp {
public:
    int width = 1280, height = 720;
    bool minimized = false;
    bool vsyncBroken = false;
    int vsyncCalls = 0;
    Rect mouseAppRect, mousePresentRect;
    int GetAppWidth() const override { return width; }
    int GetAppHeight() const override { return height; }
    bool IsMinimizedNow() const override { return minimized; }
    void SetVSyncBroken(bool broken) override
    {
        vsyncBroken = broken;
        ++vsyncCalls;
    }
    void SetMouseRects(const Rect& app, const Rect& present) override
    {
        mouseAppRect = app;
        mousePresentRect = present;
    }
};

class MemorySettings : public SettingsAccess {
public:
    std::map<std::string, std::string> strings;
    bool ReadInteger(const std::string&, int&) override { return false; }
    bool WriteInteger(const std::string&, int) override { return true; }
    bool WriteString(const std::string& name, const std::string& value) override
    {
        strings[name] = value;
        return true;
    }
};

// What the stand-in images are; the renderer only ever holds them as Image*.
struct FakeImage {
    int width = 0, height = 0;
    gpu::Texture* texture = nullptr; // render targets and drawn sources
    gpu::Surface* surface = nullptr;
    bool attached = false;
    bool deviceOnly = false;
    bool premultiplied = true;
    std::wstring name;
    std::vector<uint32_t> bits; // the pixels in memory, when any
    int releaseDeviceObjectsCalls = 0;
    int purgeCalls = 0;
};

class RendererKit {
public:
    explicit RendererKit(gpu::soft::AdapterConfig config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080),
                         int windowWidth = 1280, int windowHeight = 720);
    ~RendererKit();

    FakeApp app;
    gpu::soft::AdapterConfig config;
    std::shared_ptr<gpu::record::CallLog> log = std::make_shared<gpu::record::CallLog>();
    gpu::MemoryWindow window;
    MemorySettings settings;
    D3DInterface* renderer = nullptr;
    bool noAdapter = false;
    std::map<std::wstring, std::pair<int, int>> hotSpots;
    int cursorsMade = 0, cursorsDestroyed = 0, cursorSet = 0;

    D3DInitResult Init(bool windowed = true, bool stretch = false)
    {
        return renderer->Init(&window, windowed, stretch);
    }
    // A registered source image of premultiplied pixels (uploaded to a texture when drawn).
    Image* MakeImage(int w, int h, const std::vector<uint32_t>& pixels, const std::wstring& name = L"");
    void DeleteImage(Image* image);
    FakeImage* Fake(Image* image) { return reinterpret_cast<FakeImage*>(image); }
    // The presented frame (window frame).
    const std::vector<uint32_t>& Frame() const { return window.Frame(); }
    // Pixels of a render-target image.
    std::vector<uint32_t> ReadImage(Image* image);

    static Image* AsImage(FakeImage* f) { return reinterpret_cast<Image*>(f); }

private:
    void InstallHooks();
    bool Activate(Image* image);
    void Upload(FakeImage* f);
    void Draw(Image* dest, Image* source, const Rect* stretchTo, int x, int y, int mode);
    std::vector<FakeImage*> mOwned;
};

} // namespace testkit
