#pragma once
// The graphics device layer: one interface for the adapter, the device and its resources,
// named after the operations the renderer calls. Two implementations: the software
// rasterizer (gpu/soft) and a call-recording wrapper for tests (gpu/record).
//
// Sections: results; formats and flags; state enums; plain records; reference counting;
// surfaces and textures; shaders; the device; the adapter; the presentation window.
//
// Conventions the renderer relies on:
// - results are negative on failure; the numeric codes are the familiar Direct3D ones so
//   that error texts name them;
// - matrices are for row vectors (v' = v M), 16 floats, element (r, c) at 4r + c;
// - pixel centres lie on integer screen coordinates; triangles follow the top-left rule,
//   so two triangles sharing an edge cover each pixel exactly once;
// - pixels are 32-bit 0xAARRGGBB words, premultiplied.

#include <cstdint>
#include <memory>

namespace gpu {

class ShaderCode;

// ---- results ----
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kErrFail = static_cast<Result>(0x80004005u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
inline bool Failed(Result r) { return r < 0; }
// A short name of a code ("D3DERR_INVALIDCALL"), "UNKNOWN" for others.
const char* ResultName(Result r);

// ---- formats and flags ----
enum class Format { Unknown = 0, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, A4R4G4B4 = 26 };
int BytesPerPixel(Format format);

enum class Pool { Default = 0, Managed = 1, SystemMem = 2 };
enum class ResourceType { Surface = 1, Texture = 3 };

constexpr unsigned USAGE_RENDERTARGET = 0x1;
constexpr unsigned LOCK_READONLY = 0x10;
constexpr unsigned LOCK_DISCARD = 0x2000;
constexpr unsigned CLEAR_TARGET = 0x1;

// Vertex layout bits; the device reads x, y, z, [nx, ny, nz], colour, then 0..2 (u, v) pairs.
constexpr unsigned FVF_XYZ = 0x002;
constexpr unsigned FVF_NORMAL = 0x010;
constexpr unsigned FVF_DIFFUSE = 0x040;
constexpr unsigned FVF_TEX1 = 0x100;
constexpr unsigned FVF_TEX2 = 0x200;

constexpr unsigned CREATE_MULTITHREADED = 0x4;
constexpr unsigned CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr unsigned CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr unsigned DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr unsigned TEXTURECAPS_POW2 = 0x2;
constexpr unsigned TEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
constexpr unsigned PixelShaderVersion(unsigned major, unsigned minor) { return 0xFFFF0000u | major << 8 | minor; }
constexpr unsigned VertexShaderVersion(unsigned major, unsigned minor) { return 0xFFFE0000u | major << 8 | minor; }

// ---- state enums ----
enum class RenderState {
    ZEnable,
    ZWriteEnable,
    AlphaBlendEnable,
    SeparateAlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    SrcBlendAlpha,
    DestBlendAlpha,
    BlendOpAlpha,
    CullMode,
    ScissorTestEnable,
    DitherEnable,
    SpecularEnable,
    Lighting,
    AntialiasedLineEnable,
    Count
};
enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
};
enum BlendOp : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4, BLENDOP_MAX = 5 };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

enum class SamplerState { AddressU, AddressV, MagFilter, MinFilter, MipFilter, Count };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };

enum class TextureStageState { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Count };
enum TextureOp : uint32_t { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
enum TextureArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2 };

enum class TransformType { World, View, Projection };
enum class PrimitiveType { LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

// A screen-aligned rectangle of Device::DrawRects.
struct RectQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    uint32_t color;
};

// ---- plain records ----
struct Matrix {
    float m[16];
    static Matrix Identity();
};
// Right and bottom exclusive, as the device takes rectangles.
struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IntRect&) const = default;
};
struct IntPoint {
    int x = 0, y = 0;
};
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};
struct LockedRect {
    int pitch = 0; // bytes per row
    void* bits = nullptr;
};
struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    unsigned usage = 0;
    Pool pool = Pool::Default;
    int width = 0, height = 0;
};
struct DisplayMode {
    int width = 0, height = 0;
    int refreshRate = 0;
    Format format = Format::Unknown;
};
struct Caps {
    unsigned devCaps = 0;
    unsigned textureCaps = 0;
    int maxTextureWidth = 0, maxTextureHeight = 0;
    int maxTextureAspectRatio = 0;
    int maxTextureBlendStages = 0;
    unsigned vertexShaderVersion = 0, pixelShaderVersion = 0;
    // Ours: whether Present waits for the display's vertical blank. A full-screen device
    // of the platform the game was made for does; a window surface of SDL does not.
    bool presentWaitsForVBlank = true;
};
class Window;
struct PresentParameters {
    int backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    int backBufferCount = 1;
    bool windowed = true;
    Window* deviceWindow = nullptr;
};

// ---- reference counting ----
// Objects start with one reference held by their creator; Release deletes at zero.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    unsigned long AddRef();
    unsigned long Release();
    unsigned long RefCount() const { return mRefs; }

protected:
    virtual ~RefCounted() = default;

private:
    unsigned long mRefs = 1;
};

// ---- surfaces and textures ----
class Surface : public RefCounted {
public:
    virtual Result GetDesc(SurfaceDesc* desc) = 0;
    // rect null = the whole surface.
    virtual Result LockRect(LockedRect* locked, const IntRect* rect, unsigned flags) = 0;
    virtual Result UnlockRect() = 0;
    // A number that changes whenever the pixels may have changed; 0 when the device keeps none.
    virtual uint64_t ContentVersion() const { return 0; }
};

// One level only (the renderer makes no mip maps).
class Texture : public RefCounted {
public:
    virtual Result GetLevelDesc(int level, SurfaceDesc* desc) = 0;
    // The level's surface with a new reference; it keeps the texture alive.
    virtual Result GetSurfaceLevel(int level, Surface** surface) = 0;
    virtual Result LockRect(int level, LockedRect* locked, const IntRect* rect, unsigned flags) = 0;
    virtual Result UnlockRect(int level) = 0;
};

// ---- shaders ----
// Device shader objects hold the compiled program (gpu/ShaderCode.h).
class PixelShader : public RefCounted {
public:
    virtual std::shared_ptr<const ShaderCode> GetCode() const = 0;
};
class VertexShader : public RefCounted {
public:
    virtual std::shared_ptr<const ShaderCode> GetCode() const = 0;
};

// ---- the device ----
class Device : public RefCounted {
public:
    static constexpr int kStages = 2;
    static constexpr int kPixelConstants = 32;
    static constexpr int kVertexConstants = 256;

    // Bytes of memory left for textures (the statistics show it); 0 when unknown.
    virtual uint64_t GetAvailableTextureMem() { return 0; }

    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result SetSamplerState(int sampler, SamplerState state, uint32_t value) = 0;
    virtual Result SetTextureStageState(int stage, TextureStageState state, uint32_t value) = 0;
    virtual Result SetTexture(int stage, Texture* texture) = 0;
    virtual Result SetFVF(unsigned fvf) = 0;
    virtual Result SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result SetScissorRect(const IntRect& rect) = 0;
    virtual Result SetRenderTarget(int index, Surface* surface) = 0;

    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the rectangles (all of the viewport when count is 0) of the render target.
    virtual Result Clear(int count, const IntRect* rects, unsigned flags, uint32_t color, float z, unsigned stencil) = 0;
    // Shows the back buffer in the device window; kErrDeviceLost when the device is lost.
    virtual Result Present() = 0;

    virtual Result DrawPrimitiveUP(PrimitiveType type, int primitiveCount, const void* vertices, int stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, int minVertexIndex, int vertexCount, int primitiveCount,
                                          const uint16_t* indices, const void* vertices, int stride) = 0;
    // The rectangles as DrawIndexedPrimitiveUP draws the triangle list of their corners under
    // an FVF of position, diffuse colour and one texture coordinate set (stride 24): corners
    // (x0, y0), (x0, y1), (x1, y0), (x1, y1) at z = 0 as triangles (0, 1, 2) and (2, 1, 3), with
    // texture coordinates (u0, v0) to (u1, v1) and the quad's colour at all four. A device
    // without such a way, or in a state it does not take them in, draws nothing and returns
    // kErrNotAvailable: the caller sends the triangle list instead.
    virtual Result DrawRects(const RectQuad* quads, int count)
    {
        (void)quads;
        (void)count;
        return kErrNotAvailable;
    }

    virtual Result GetBackBuffer(int swapChain, int index, Surface** surface) = 0;
    virtual Result CreateRenderTarget(int width, int height, Format format, bool lockable, Surface** surface) = 0;
    virtual Result CreateTexture(int width, int height, int levels, unsigned usage, Format format, Pool pool,
                                 Texture** texture) = 0;
    virtual Result CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface** surface) = 0;
    // System-memory source to a default-pool destination; rect null = whole source at (0, 0).
    virtual Result UpdateSurface(Surface* source, const IntRect* sourceRect, Surface* dest, const IntPoint* destPoint) = 0;
    // Render target to a system-memory surface of the same size and format.
    virtual Result GetRenderTargetData(Surface* renderTarget, Surface* dest) = 0;
    virtual Result StretchRect(Surface* source, const IntRect* sourceRect, Surface* dest, const IntRect* destRect,
                               TextureFilter filter) = 0;
    virtual Result ColorFill(Surface* surface, const IntRect* rect, uint32_t color) = 0;

    virtual Result CreatePixelShader(std::shared_ptr<const ShaderCode> code, PixelShader** shader) = 0;
    virtual Result CreateVertexShader(std::shared_ptr<const ShaderCode> code, VertexShader** shader) = 0;
    virtual Result SetPixelShader(PixelShader* shader) = 0;
    virtual Result SetVertexShader(VertexShader* shader) = 0;
    // count registers of four floats from register `start`.
    virtual Result SetPixelShaderConstantF(int start, const float* data, int count) = 0;
    virtual Result SetVertexShaderConstantF(int start, const float* data, int count) = 0;
};

// ---- the presentation window ----
// Where Present shows the back buffer: an SDL window (gpu/sdl) or an in-memory one for tests.
class Window {
public:
    virtual ~Window() = default;
    virtual void GetClientSize(int* width, int* height) const = 0;
    // Shows a frame of 0xAARRGGBB pixels; false when it could not be shown.
    virtual bool ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes) = 0;
    // The frame shown last is presented again, unchanged: true when the window still shows it
    // (nothing uncovered or resized since), so that it need not be sent; false to have it sent.
    virtual bool ShowSameFrame() { return false; }
};

// ---- the adapter ----
class Adapter : public RefCounted {
public:
    virtual int GetAdapterCount() = 0;
    virtual Result CheckDeviceType(int adapter, Format displayFormat, Format backBufferFormat, bool windowed) = 0;
    virtual Result CheckDeviceFormat(int adapter, Format adapterFormat, unsigned usage, ResourceType type,
                                     Format format) = 0;
    virtual Result GetAdapterDisplayMode(int adapter, DisplayMode* mode) = 0;
    virtual int GetAdapterModeCount(int adapter, Format format) = 0;
    virtual Result EnumAdapterModes(int adapter, Format format, int index, DisplayMode* mode) = 0;
    virtual Result GetDeviceCaps(int adapter, Caps* caps) = 0;
    virtual Result CreateDevice(int adapter, Window* window, unsigned flags, const PresentParameters& parameters,
                                Device** device) = 0;
    // The desktop size (the system metrics of the primary screen).
    virtual void GetDesktopSize(int* width, int* height) = 0;
};

// The adapter the renderer starts with (Direct3DCreate9's place): a new reference from the
// installed factory, by default the software adapter on the desktop SDL reports; null when
// the factory yields none (no device on this system).
Adapter* CreateAdapter();
using AdapterFactory = Adapter* (*)(void* context);
// Tests install their own adapters; null restores the default.
void SetAdapterFactory(AdapterFactory factory, void* context);

} // namespace gpu
