#pragma once
// The software adapter: what the renderer queries before it makes a device (formats,
// display modes, caps, the desktop). Everything it reports comes from an AdapterConfig,
// so tests can describe any machine, including failing ones.

#include "platform/gpu/Device.h"

#include <memory>
#include <vector>

namespace gpu::soft {

// Failures injected into devices made by a configured adapter; shared with the test.
struct DeviceFaults {
    int presentsBeforeLoss = -1;     // presents that succeed before the device is lost; -1: never
    bool lost = false;               // set when lost; a lost device fails Present
    int failSetRenderTarget = 0;     // the next so many SetRenderTarget calls fail
    int failCreateTexture = 0;       // the next so many CreateTexture calls fail
    int failCreateRenderTarget = 0;  // likewise for CreateRenderTarget
    int failGetBackBuffer = 0;       // likewise for GetBackBuffer
};

struct AdapterConfig {
    int adapterCount = 1;
    std::vector<Format> displayFormats{Format::X8R8G8B8, Format::R5G6B5}; // CheckDeviceType succeeds
    std::vector<Format> surfaceFormats{Format::A8R8G8B8, Format::A4R4G4B4, Format::X8R8G8B8, Format::R5G6B5};
    std::vector<Format> textureFormats{Format::A8R8G8B8, Format::X8R8G8B8};
    DisplayMode currentMode{1920, 1080, 60, Format::X8R8G8B8};
    bool displayModeFails = false;
    std::vector<DisplayMode> modes; // all formats; GetAdapterModeCount filters by format
    int desktopWidth = 1920, desktopHeight = 1080;
    Caps caps = DefaultCaps();
    bool capsFail = false;
    bool createDeviceFails = false;
    std::shared_ptr<DeviceFaults> faults = std::make_shared<DeviceFaults>();

    static Caps DefaultCaps();
    // A machine with the given desktop and a usual list of modes at its refresh rate.
    static AdapterConfig ForDesktop(int width, int height, int refreshRate = 60);
};

class SoftAdapter : public Adapter {
public:
    explicit SoftAdapter(AdapterConfig config);

    int GetAdapterCount() override;
    Result CheckDeviceType(int adapter, Format displayFormat, Format backBufferFormat, bool windowed) override;
    Result CheckDeviceFormat(int adapter, Format adapterFormat, unsigned usage, ResourceType type,
                             Format format) override;
    Result GetAdapterDisplayMode(int adapter, DisplayMode* mode) override;
    int GetAdapterModeCount(int adapter, Format format) override;
    Result EnumAdapterModes(int adapter, Format format, int index, DisplayMode* mode) override;
    Result GetDeviceCaps(int adapter, Caps* caps) override;
    Result CreateDevice(int adapter, Window* window, unsigned flags, const PresentParameters& parameters,
                        Device** device) override;
    void GetDesktopSize(int* width, int* height) override;

    AdapterConfig& Config() { return mConfig; }

protected:
    ~SoftAdapter() override = default;
    bool ValidAdapter(int adapter) const { return adapter >= 0 && adapter < mConfig.adapterCount; }

private:
    AdapterConfig mConfig;
};

// The configuration of the default adapter: the desktop SDL reports when its video
// system is running, else 1920 x 1080 at 60 Hz.
AdapterConfig DefaultAdapterConfig();

} // namespace gpu::soft
