/*
 * Answers adapter queries from an AdapterConfig and creates software devices with that
 * configuration's caps and faults. DefaultAdapterConfig builds the configuration from the desktop
 * SDL reports, through ForDesktop. CreateAdapter is the entry point: it uses the factory set by
 * SetAdapterFactory, or makes a SoftAdapter when there is none.
 */
#include "platform/gpu/soft/SoftAdapter.h"

#include "platform/gpu/soft/SoftDevice.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

namespace gpu::soft {

Caps AdapterConfig::DefaultCaps()
{
    Caps caps;
    caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT;
    caps.textureCaps = 0;
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 4096;
    caps.maxTextureAspectRatio = 0;
    caps.maxTextureBlendStages = 2;
    caps.vertexShaderVersion = VertexShaderVersion(2, 0);
    caps.pixelShaderVersion = PixelShaderVersion(2, 0);
    return caps;
}

AdapterConfig AdapterConfig::ForDesktop(int width, int height, int refreshRate)
{
    AdapterConfig config;
    config.desktopWidth = width;
    config.desktopHeight = height;
    config.currentMode = DisplayMode{width, height, refreshRate, Format::X8R8G8B8};
    const int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
    for (Format f : {Format::X8R8G8B8, Format::R5G6B5}) {
        // Lists the sizes that fit the desktop and adds the desktop itself last, skipping it in
        // the table so it is not listed twice. A 1280x720 desktop gets 640x480, 800x600 and
        // 1280x720, once per format.
        for (auto& s : sizes)
            if (s[0] <= width && s[1] <= height && !(s[0] == width && s[1] == height))
                config.modes.push_back(DisplayMode{s[0], s[1], refreshRate, f});
        config.modes.push_back(DisplayMode{width, height, refreshRate, f});
    }
    return config;
}

AdapterConfig DefaultAdapterConfig()
{
    // These values stay when SDL video is not running or reports no usable size. A refresh rate of
    // 0 means SDL does not know it, so 60 is kept.
    int w = 1920, h = 1080, hz = 60;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            w = mode.w;
            h = mode.h;
            if (mode.refresh_rate > 0)
                hz = mode.refresh_rate;
        }
    }
    AdapterConfig config = AdapterConfig::ForDesktop(w, h, hz);
    // Frames go to SDL's window surface, which shows them at once.
    config.caps.presentWaitsForVBlank = false;
    return config;
}

SoftAdapter::SoftAdapter(AdapterConfig config) : mConfig(std::move(config)) {}

int SoftAdapter::GetAdapterCount()
{
    return mConfig.adapterCount;
}

namespace {
bool Has(const std::vector<Format>& list, Format f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}
} // namespace

// The back buffer must have the display's own format; whether the device is windowed makes no
// difference.
Result SoftAdapter::CheckDeviceType(int adapter, Format displayFormat, Format backBufferFormat, bool)
{
    if (!ValidAdapter(adapter))
        return kErrInvalidCall;
    return Has(mConfig.displayFormats, displayFormat) && backBufferFormat == displayFormat ? kOk : kErrNotAvailable;
}

Result SoftAdapter::CheckDeviceFormat(int adapter, Format adapterFormat, unsigned, ResourceType type, Format format)
{
    if (!ValidAdapter(adapter))
        return kErrInvalidCall;
    if (!Has(mConfig.displayFormats, adapterFormat))
        return kErrNotAvailable;
    // Types other than Texture are looked up in the surface list.
    const auto& list = type == ResourceType::Texture ? mConfig.textureFormats : mConfig.surfaceFormats;
    return Has(list, format) ? kOk : kErrNotAvailable;
}

Result SoftAdapter::GetAdapterDisplayMode(int adapter, DisplayMode* mode)
{
    // The configuration can make this query fail, with the same error as a bad argument.
    if (!ValidAdapter(adapter) || !mode || mConfig.displayModeFails)
        return kErrInvalidCall;
    *mode = mConfig.currentMode;
    return kOk;
}

int SoftAdapter::GetAdapterModeCount(int adapter, Format format)
{
    if (!ValidAdapter(adapter))
        return 0;
    return static_cast<int>(std::count_if(mConfig.modes.begin(), mConfig.modes.end(),
                                          [format](const DisplayMode& m) { return m.format == format; }));
}

Result SoftAdapter::EnumAdapterModes(int adapter, Format format, int index, DisplayMode* mode)
{
    if (!ValidAdapter(adapter) || !mode || index < 0)
        return kErrInvalidCall;
    for (const DisplayMode& m : mConfig.modes) {
        if (m.format != format)
            continue;
        // The index counts just the modes of the requested format. With three modes of another
        // format listed first, index 1 is the fifth entry. Valid indices run from 0 to
        // GetAdapterModeCount - 1.
        if (index-- == 0) {
            *mode = m;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

Result SoftAdapter::GetDeviceCaps(int adapter, Caps* caps)
{
    if (!ValidAdapter(adapter) || !caps || mConfig.capsFail)
        return kErrInvalidCall;
    *caps = mConfig.caps;
    return kOk;
}

Result SoftAdapter::CreateDevice(int adapter, Window* window, unsigned, const PresentParameters& parameters,
                                 Device** device)
{
    if (!device)
        return kErrInvalidCall;
    *device = nullptr;
    // The output is already null here, so a failed call leaves the caller no stale pointer.
    if (!ValidAdapter(adapter) || mConfig.createDeviceFails)
        return kErrNotAvailable;
    // Each side may be 1 to 16384 pixels.
    if (parameters.backBufferWidth <= 0 || parameters.backBufferHeight <= 0 || parameters.backBufferWidth > 16384 ||
        parameters.backBufferHeight > 16384 || !Has(mConfig.displayFormats, parameters.backBufferFormat))
        return kErrInvalidCall;
    *device = new SoftDevice(window, parameters, mConfig.caps, mConfig.faults);
    return kOk;
}

void SoftAdapter::GetDesktopSize(int* width, int* height)
{
    if (width)
        *width = mConfig.desktopWidth;
    if (height)
        *height = mConfig.desktopHeight;
}

} // namespace gpu::soft

namespace gpu {
namespace {
// Guards the factory and its context together, so that one is never used with the other's
// predecessor.
std::mutex gFactoryMutex;
AdapterFactory gFactory = nullptr;
void* gFactoryContext = nullptr;
} // namespace

Adapter* CreateAdapter()
{
    // Held while the factory runs. The mutex is not recursive, so a factory must not call
    // CreateAdapter or SetAdapterFactory itself.
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory)
        return gFactory(gFactoryContext);
    return new soft::SoftAdapter(soft::DefaultAdapterConfig());
}

// A null factory brings back the software adapter. The context is kept as a bare pointer and must
// stay valid while the factory can be called.
void SetAdapterFactory(AdapterFactory factory, void* context)
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    gFactory = factory;
    gFactoryContext = context;
}

} // namespace gpu
