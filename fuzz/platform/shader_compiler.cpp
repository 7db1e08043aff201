// Compiles arbitrary text as both stages; whatever compiles is run over a short span.
#include "platform/shader/ShaderCompiler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Both ends of the constant flow in one object: the constant table writes registers through
// ConstantSink, and the running shader reads the same array through PixelContext. Sample needs no
// texture; it returns the coordinates and the register number as a colour.
class Context : public gpu::PixelContext, public shader::ConstantSink {
public:
    gpu::Vec4 regs[256] = {};
    gpu::Vec4 Sample(int reg, float u, float v) const override { return {u, v, static_cast<float>(reg), 1}; }
    const gpu::Vec4* Constants() const override { return regs; }
    int ConstantCount() const override { return 32; }
    bool SetShaderConstantF(gpu::ShaderCode::Stage, int start, const float* data, int count) override {
        // Start and count are in registers of four floats: 254 with 2 fits, 254 with 3 is refused
        // before anything is written.
        if (start < 0 || count < 0 || start + count > 256)
            return false;
        for (int i = 0; i < count; ++i)
            regs[start + i] = {data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    std::string src(reinterpret_cast<const char*>(data), size);
    for (const char* profile : {"ps_2_0", "vs_2_0"}) {
        shader::CompileOutput out = shader::CompileShader(src, profile[0] == 'p' ? "PS" : "VS", profile);
        if (!out.Succeeded())
            continue;
        // A fresh context per stage starts from zeroed registers, so values from the ps_2_0 run
        // cannot leak into the vs_2_0 one.
        Context ctx;
        out.constants->SetDefaults(ctx);
        float values[16] = {1, -2, 3, 0.5f, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // Constant handles count from 1. Each is given the same 64 bytes after the defaults,
        // whatever its declared size.
        for (int h = 1; h <= out.constants->GetConstantCount(); ++h)
            out.constants->SetValue(ctx, h, values, sizeof values);
        std::vector<gpu::Vec4> in(70), uv(70), result(70);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = {i * 0.01f, 0.5f, -1, 2};
            uv[i] = {static_cast<float>(i), -0.5f, 0, 0};
        }
        gpu::PixelSpan span;
        span.count = static_cast<int>(in.size());
        span.color = in.data();
        span.texcoord[0] = uv.data();
        out.code->RunPixels(span, ctx, result.data());
    }
    return 0;
}
