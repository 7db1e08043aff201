#pragma once
// A call-recording wrapper of the device layer: an adapter and a device that write every
// call (name, arguments, and for draws the vertex and index data) to a shared log and
// forward it to the wrapped implementation, whose results they return. Wrapping the
// software adapter gives tests both the call sequence the renderer makes and real pixels.
//
// Resources (surfaces, textures, shaders) are those of the wrapped device, unwrapped;
// their own calls (locks, reference counts) are not recorded.

#include "platform/gpu/Device.h"

#include <memory>
#include <string>
#include <vector>

namespace gpu::record {

struct Call {
    std::string text;                 // "SetRenderState(SrcBlend,2)"
    std::string name;                 // "SetRenderState"
    std::vector<uint8_t> vertices;    // draws: the vertex bytes handed over
    std::vector<uint16_t> indices;    // indexed draws
    int stride = 0;
    int primitiveCount = 0;
    PrimitiveType primitive = PrimitiveType::TriangleList;
    Result result = kOk;

    int VertexCount() const { return stride ? static_cast<int>(vertices.size()) / stride : 0; }
    // Field `index` (in floats) of vertex `v`.
    float VertexFloat(int v, int index) const;
    uint32_t VertexWord(int v, int index) const;
};

class CallLog {
public:
    std::vector<Call> calls;
    void Clear() { calls.clear(); }
    // Texts of all calls, or of those with one name.
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(const std::string& name) const;
    int Count(const std::string& name) const;
    const Call* Last(const std::string& name) const;
};

const char* RenderStateName(RenderState state);
const char* SamplerStateName(SamplerState state);
const char* StageStateName(TextureStageState state);
const char* PrimitiveName(PrimitiveType type);

// The adapter wrapper takes a reference of `inner`.
class RecordingAdapter final : public Adapter {
public:
    RecordingAdapter(Adapter* inner, std::shared_ptr<CallLog> log);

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

    const std::shared_ptr<CallLog>& Log() const { return mLog; }

private:
    ~RecordingAdapter() override;
    Result Note(std::string text, Result r);
    Adapter* mInner;
    std::shared_ptr<CallLog> mLog;
};

// The device wrapper takes a reference of `inner`.
class RecordingDevice final : public Device {
public:
    RecordingDevice(Device* inner, std::shared_ptr<CallLog> log);

    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetSamplerState(int sampler, SamplerState state, uint32_t value) override;
    Result SetTextureStageState(int stage, TextureStageState state, uint32_t value) override;
    Result SetTexture(int stage, Texture* texture) override;
    Result SetFVF(unsigned fvf) override;
    Result SetTransform(TransformType type, const Matrix& matrix) override;
    Result SetViewport(const Viewport& viewport) override;
    Result SetScissorRect(const IntRect& rect) override;
    Result SetRenderTarget(int index, Surface* surface) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(int count, const IntRect* rects, unsigned flags, uint32_t color, float z, unsigned stencil) override;
    Result Present() override;
    Result DrawPrimitiveUP(PrimitiveType type, int primitiveCount, const void* vertices, int stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, int minVertexIndex, int vertexCount, int primitiveCount,
                                  const uint16_t* indices, const void* vertices, int stride) override;
    Result GetBackBuffer(int swapChain, int index, Surface** surface) override;
    Result CreateRenderTarget(int width, int height, Format format, bool lockable, Surface** surface) override;
    Result CreateTexture(int width, int height, int levels, unsigned usage, Format format, Pool pool,
                         Texture** texture) override;
    Result CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface** surface) override;
    Result UpdateSurface(Surface* source, const IntRect* sourceRect, Surface* dest, const IntPoint* destPoint) override;
    Result GetRenderTargetData(Surface* renderTarget, Surface* dest) override;
    Result StretchRect(Surface* source, const IntRect* sourceRect, Surface* dest, const IntRect* destRect,
                       TextureFilter filter) override;
    Result ColorFill(Surface* surface, const IntRect* rect, uint32_t color) override;
    Result CreatePixelShader(std::shared_ptr<const ShaderCode> code, PixelShader** shader) override;
    Result CreateVertexShader(std::shared_ptr<const ShaderCode> code, VertexShader** shader) override;
    Result SetPixelShader(PixelShader* shader) override;
    Result SetVertexShader(VertexShader* shader) override;
    Result SetPixelShaderConstantF(int start, const float* data, int count) override;
    Result SetVertexShaderConstantF(int start, const float* data, int count) override;

    Device* Inner() const { return mInner; }
    const std::shared_ptr<CallLog>& Log() const { return mLog; }

private:
    ~RecordingDevice() override;
    Result Note(std::string text, Result r);
    Result NoteDraw(std::string text, Result r, PrimitiveType type, int primitiveCount, const void* vertices,
                    int vertexCount, int stride, const uint16_t* indices, int indexCount);
    Device* mInner;
    std::shared_ptr<CallLog> mLog;
};

} // namespace gpu::record
