#pragma once
// The software device: a rasterizer of ours in place of a Direct3D 9 device.
//
// Honours: A8R8G8B8 / X8R8G8B8 targets and textures (16-bit R5G6B5 / A4R4G4B4 surfaces are
// stored, converted and drawn into through 32-bit rows); blending with the factors ZERO..
// INVDESTCOLOR, the operations ADD, SUBTRACT, REVSUBTRACT, MIN, MAX and separate alpha;
// cull modes; scissor (for draws, not clears; kept when the render target changes);
// viewport (reset to the whole target when it changes); world/view/projection with
// clipping against the depth range and perspective-correct colours and texture
// coordinates; two texture stages
// (DISABLE, SELECTARG1/2, MODULATE of TEXTURE, CURRENT, DIFFUSE); point and bilinear
// sampling with clamp, wrap and mirror; the three vertex layouts (XYZ|DIFFUSE|TEX1,
// XYZ|DIFFUSE|TEX2, XYZ|NORMAL|DIFFUSE|TEX1); triangle list, strip and fan, line strip,
// indexed lists with 16-bit indices; pixel programs (gpu/ShaderCode.h) run per span.
// Leaves out: depth and stencil buffers, lighting (the normal is read and ignored),
// fog, mip levels, multisampling, vertex programs (a vertex shader object is kept but the
// fixed transform is used: the programs this system loads only pass positions through).
//
// Rasterization: pixel centres on integer coordinates, 8 bits of sub-pixel precision,
// top-left fill rule; a texture unbound from a fixed stage reads as opaque white, so
// untextured primitives show their vertex colour; lines leave out their last pixel.

#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderCode.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/gpu/soft/SoftResources.h"

#include <memory>
#include <vector>

namespace gpu::soft {

class SoftDevice final : public Device {
public:
    // Textures live in main memory: what the system has free.
    uint64_t GetAvailableTextureMem() override;
    SoftDevice(Window* window, const PresentParameters& parameters, const Caps& caps,
               std::shared_ptr<DeviceFaults> faults);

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
    Result DrawRects(const RectQuad* quads, int count) override;

    // For tests: the back buffer as 0xAARRGGBB rows, and whether the device is lost.
    const PixelBuffer& BackBufferPixels() const { return mBackBuffer->Buffer(); }
    bool IsLost() const;

    // The state a draw reads; public so the pipeline's free functions can take it.
    struct State {
        uint32_t render[static_cast<int>(RenderState::Count)] = {};
        uint32_t sampler[kStages][static_cast<int>(SamplerState::Count)] = {};
        uint32_t stage[kStages][static_cast<int>(TextureStageState::Count)] = {};
        SoftTexture* textures[kStages] = {};
        unsigned fvf = 0;
        Matrix world = Matrix::Identity(), view = Matrix::Identity(), projection = Matrix::Identity();
        Viewport viewport;
        IntRect scissor;
        SoftSurface* renderTarget = nullptr;
        SoftPixelShader* pixelShader = nullptr;
        SoftVertexShader* vertexShader = nullptr;
        Vec4 pixelConstants[kPixelConstants];
        Vec4 vertexConstants[kVertexConstants];
    };

private:
    ~SoftDevice() override;
    Result Draw(PrimitiveType type, int primitiveCount, const uint16_t* indices, int vertexCount, const void* vertices,
                int stride);

    Window* mWindow;
    Caps mCaps;
    std::shared_ptr<DeviceFaults> mFaults;
    SoftSurface* mBackBuffer = nullptr;
    State mState;
    // The back buffer pixels the window was last given, and their version then.
    std::weak_ptr<const PixelBuffer> mShownBuffer;
    uint64_t mShownVersion = 0;
    // World x view x projection, made again after a transform changes.
    const Matrix& CombinedMatrix();
    Matrix mCombined;
    bool mCombinedKnown = false;
    bool mInScene = false;
    bool mLost = false;
};

} // namespace gpu::soft
