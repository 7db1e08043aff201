// Pixel programs run by the software device per span, with its samplers and constants.
#include "support/gpu/DeviceKit.h"
#include "platform/gpu/ShaderCode.h"

#include <gtest/gtest.h>

using testkit::DeviceKit;

namespace {

// out = texture0(uv) * c0 + colour * c1 (a small hand-written program).
class MixProgram : public gpu::ShaderCode {
public:
    Stage GetStage() const override { return Stage::Pixel; }
    void RunPixels(const gpu::PixelSpan& span, const gpu::PixelContext& context, gpu::Vec4* out) const override
    {
        const gpu::Vec4* c = context.Constants();
        for (int i = 0; i < span.count; ++i) {
            // A span may carry no coordinates for set 0. The texel is then zero and the result is
            // the colour term alone.
            gpu::Vec4 t = span.texcoord[0] ? context.Sample(0, span.texcoord[0][i].x, span.texcoord[0][i].y)
                                           : gpu::Vec4{};
            const gpu::Vec4& d = span.color[i];
            out[i] = gpu::Vec4{t.x * c[0].x + d.x * c[1].x, t.y * c[0].y + d.y * c[1].y, t.z * c[0].z + d.z * c[1].z,
                               t.w * c[0].w + d.w * c[1].w};
        }
    }
};

// Reports the vertex stage and draws nothing, so one program can show both answers: refused as a
// pixel shader, accepted as a vertex shader.
class VertexStub : public gpu::ShaderCode {
public:
    Stage GetStage() const override { return Stage::Vertex; }
    void RunPixels(const gpu::PixelSpan&, const gpu::PixelContext&, gpu::Vec4*) const override {}
};

TEST(SoftShader, PixelProgramSeesSamplersConstantsAndColour)
{
    DeviceKit kit(4, 4);
    gpu::Surface* rt = nullptr;
    kit.device->CreateRenderTarget(4, 4, gpu::Format::A8R8G8B8, false, &rt);
    kit.UseTarget(rt);
    // With blending off, the pixel read back is the program's own output, not a mix with what the
    // target held.
    kit.NoBlend();
    gpu::Texture* tex = kit.MakeTexture(1, 1, {0xFF336699u});
    kit.device->SetTexture(0, tex);

    gpu::PixelShader* ps = nullptr;
    ASSERT_EQ(kit.device->CreatePixelShader(std::make_shared<MixProgram>(), &ps), gpu::kOk);
    ASSERT_EQ(kit.device->SetPixelShader(ps), gpu::kOk);
    // Eight floats fill two registers of four: c[0] is all ones and c[1] all zeros, so the program
    // returns the texel unchanged.
    const float constants[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    ASSERT_EQ(kit.device->SetPixelShaderConstantF(0, constants, 2), gpu::kOk);
    // The half-pixel shift makes the quad span four pixels each way. At four pixels per row, index
    // 5 is column 1 of row 1.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80804020u);
    EXPECT_EQ(kit.Read(rt)[5], 0xFF336699u);

    // Swapped weights drop the texel and pass the colour. Its alpha, 0x80, differs from the
    // texel's 0xFF, so alpha is checked too.
    const float onlyColour[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    kit.device->SetPixelShaderConstantF(0, onlyColour, 2);
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80804020u);
    EXPECT_EQ(kit.Read(rt)[5], 0x80804020u);

    // Without the program the fixed stages draw again (texture times colour).
    kit.device->SetPixelShader(nullptr);
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu);
    EXPECT_EQ(kit.Read(rt)[5], 0xFF336699u);

    // Two registers from 31 would also write register 32, and the whole call must be refused.
    EXPECT_EQ(kit.device->SetPixelShaderConstantF(31, constants, 2), gpu::kErrInvalidCall);
    gpu::PixelShader* wrong = nullptr;
    EXPECT_EQ(kit.device->CreatePixelShader(std::make_shared<VertexStub>(), &wrong), gpu::kErrInvalidCall);
    EXPECT_EQ(wrong, nullptr);
    gpu::VertexShader* vs = nullptr;
    EXPECT_EQ(kit.device->CreateVertexShader(std::make_shared<VertexStub>(), &vs), gpu::kOk);
    ASSERT_NE(vs, nullptr);
    vs->Release();

    // Target and texture are unbound before the test gives up its references to them.
    kit.UseTarget(kit.backBuffer);
    kit.device->SetTexture(0, nullptr);
    tex->Release();
    ps->Release();
    rt->Release();
}

TEST(SoftShader, UnboundSamplerReadsTransparentBlack)
{
    DeviceKit kit(4, 4);
    gpu::Surface* rt = nullptr;
    kit.device->CreateRenderTarget(4, 4, gpu::Format::A8R8G8B8, false, &rt);
    kit.UseTarget(rt);
    kit.NoBlend();
    gpu::PixelShader* ps = nullptr;
    kit.device->CreatePixelShader(std::make_shared<MixProgram>(), &ps);
    kit.device->SetPixelShader(ps);
    const float constants[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    kit.device->SetPixelShaderConstantF(0, constants, 2);
    // The white quad is weighted by c[1], which is zero, so the 0 expected below is what the
    // sampler returned.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu);
    EXPECT_EQ(kit.Read(rt)[5], 0u);
    kit.device->SetPixelShader(nullptr);
    kit.UseTarget(kit.backBuffer);
    ps->Release();
    rt->Release();
}

} // namespace
