#pragma once
// A compiled shader program as the software device runs it. The shader compiler
// (platform/shader) makes these; the device's shader objects hold them and run
// them once per span of pixels while a pixel shader is set.
//
// Colours are (r, g, b, a) floats in 0..1, premultiplied exactly as the textures
// and the render target store them.

namespace gpu {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// What a pixel program reads besides its interpolated inputs.
class PixelContext {
public:
    virtual ~PixelContext() = default;
    // Samples the texture bound to sampler register `reg` with that sampler's
    // filter and address states; an unbound sampler reads transparent black.
    virtual Vec4 Sample(int reg, float u, float v) const = 0;
    // The float constant registers c0.. as set on the device.
    virtual const Vec4* Constants() const = 0;
    virtual int ConstantCount() const = 0;
};

// The interpolated inputs of one span, one entry per pixel.
struct PixelSpan {
    int count = 0;
    const Vec4* color = nullptr;        // COLOR0 (the diffuse colour)
    const Vec4* texcoord[2] = {};       // TEXCOORD0/1 (x, y used); null when the vertex layout has none
};

class ShaderCode {
public:
    enum class Stage { Pixel, Vertex };
    virtual ~ShaderCode() = default;
    virtual Stage GetStage() const = 0;
    // Pixel stage: writes span.count output colours (COLOR0).
    virtual void RunPixels(const PixelSpan& span, const PixelContext& context, Vec4* out) const = 0;
};

} // namespace gpu
