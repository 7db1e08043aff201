// Blend factors, texture stages and sampling of the software device.
#include "support/gpu/DeviceKit.h"
#include "platform/gpu/soft/SpanKernels.h"

#include <gtest/gtest.h>

using testkit::DeviceKit;
using testkit::Vertex;

namespace {

// Draws src over a filled 4 x 4 target and returns one blended pixel. The setups below only set
// blend state and bind no texture, so src itself is the blend source. The target is A8R8G8B8
// because the cases compare the resulting alpha as well.
uint32_t DrawOne(uint32_t dst, uint32_t src, void (*setup)(DeviceKit&))
{
    DeviceKit kit(4, 4);
    gpu::Surface* target = nullptr;
    kit.device->CreateRenderTarget(4, 4, gpu::Format::A8R8G8B8, false, &target);
    kit.UseTarget(target);
    kit.Fill(target, dst);
    // Runs after the fill, so the blend state it sets applies to the quad and not to the
    // background.
    setup(kit);
    // Pixel centres lie on whole coordinates, so edges at -0.5 and 3.5 enclose pixels 0 to 3 on
    // both axes.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, src);
    // Index 5 is column 1 of row 1, inside the quad and off the diagonal its two triangles share.
    uint32_t out = kit.Read(target)[5];
    target->Release();
    return out;
}

// Factors are fractions of 255 and results clamp to a byte. In "normal", source alpha 0x80 leaves
// 127/255 of the target: red 0x40 + 0x20 * 127/255 = 0x50, alpha 0x80 + 0x7F = 0xFF. In
// "additive", red 0xF0 + 0x40 stops at 0xFF. In "subtractive" the source is taken from the target:
// red 0x80 - 0x20 = 0x60, while green 0x50 - 0x60 stops at 0.
TEST(SoftBlend, ModesOfTheRenderer)
{
    struct Case {
        const char* name;
        void (*setup)(DeviceKit&);
        uint32_t dst, src, expected;
    } cases[] = {
        {"normal", [](DeviceKit& k) { k.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA); }, 0xFF204080u,
         0x80400000u, 0xFF502040u},
        {"additive", [](DeviceKit& k) { k.BlendMode(gpu::BLEND_ONE, gpu::BLEND_ONE); }, 0xFFF01010u, 0x80402020u,
         0xFFFF3030u},
        {"multiply", [](DeviceKit& k) { k.BlendMode(gpu::BLEND_DESTCOLOR, gpu::BLEND_ZERO); }, 0xFF80FF40u,
         0xFF808080u, 0xFF408020u},
        {"subtractive", [](DeviceKit& k) { k.BlendMode(gpu::BLEND_ONE, gpu::BLEND_ONE, gpu::BLENDOP_REVSUBTRACT); },
         0xFF805010u, 0x40206020u, 0xBF600000u},
        {"none", [](DeviceKit& k) { k.NoBlend(); }, 0xFF805010u, 0x40206020u, 0x40206020u},
        {"straight alpha",
         [](DeviceKit& k) {
             // Colour is scaled by source alpha, 0xFF * 0x80/255 = 0x80, but alpha needs its own
             // factor ONE. With SRCALPHA there too, alpha would be multiplied by itself and come
             // out as 0x40 instead of 0x80.
             k.BlendMode(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
             k.device->SetRenderState(gpu::RenderState::SeparateAlphaBlendEnable, 1);
             k.device->SetRenderState(gpu::RenderState::SrcBlendAlpha, gpu::BLEND_ONE);
             k.device->SetRenderState(gpu::RenderState::DestBlendAlpha, gpu::BLEND_INVSRCALPHA);
             k.device->SetRenderState(gpu::RenderState::BlendOpAlpha, gpu::BLENDOP_ADD);
         },
         0x00000000u, 0x80FF0000u, 0x80800000u},
        {"generic min", [](DeviceKit& k) { k.BlendMode(gpu::BLEND_ONE, gpu::BLEND_ONE, gpu::BLENDOP_MIN); },
         0xFF805010u, 0x40206020u, 0x40205010u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawOne(c.dst, c.src, c.setup), c.expected) << c.name;
}

TEST(SoftBlend, OneToOneTextureDrawCopiesTexelsExactly)
{
    DeviceKit kit(16, 16);
    kit.Fill(kit.backBuffer, 0);
    kit.NoBlend();
    std::vector<uint32_t> texels(8 * 4);
    // From i = 26 on the product passes 24 bits, but only bit 24 is touched, which the opaque
    // alpha already has set.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t(i * 0x0A0B0C);
    gpu::Texture* t = kit.MakeTexture(8, 4, texels);
    kit.device->SetTexture(0, t);
    // The half-pixel shift puts texel centres on pixel centres.
    kit.Quad(2.5f, 3.5f, 10.5f, 7.5f, 0xFFFFFFFFu, 0, 0, 1, 1);
    // The quad covers columns 3 to 10 and rows 4 to 7, hence the offsets 3 and 4 in the index
    // below.
    auto px = kit.ReadBack();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(px[(y + 4) * 16 + x + 3], texels[y * 8 + x] | 0xFF000000u) << x << "," << y;
    kit.device->SetTexture(0, nullptr);
    t->Release();
}

TEST(SoftBlend, BilinearFilteringAndClamping)
{
    DeviceKit kit(8, 1);
    kit.NoBlend();
    gpu::Texture* t = kit.MakeTexture(2, 1, {0xFF000000u, 0xFFFF0000u});
    kit.device->SetTexture(0, t);
    // Two texels stretched over 8 pixels: clamped at both ends, linear in between.
    kit.Quad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFFu);
    auto px = kit.ReadBack();
    // Pixel x samples texel position (x + 0.5) / 4 - 0.5. Pixels 0 and 1 fall below 0 and pixels 6
    // and 7 above 1, so they keep the end texels. Pixel 2 lies at 0.125, giving 0.125 * 255 =
    // 31.9, or 0x20.
    const uint32_t reds[8] = {0, 0, 0x20, 0x60, 0x9F, 0xDF, 0xFF, 0xFF};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ((px[x] >> 16) & 0xFF, reds[x]) << x;
    // The texture is enlarged four times across, so the magnification filter is the one that
    // counts. Point sampling switches texel at u = 0.5, between pixels 3 and 4.
    kit.device->SetSamplerState(0, gpu::SamplerState::MagFilter, gpu::TEXF_POINT);
    kit.Quad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFFu);
    px = kit.ReadBack();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ((px[x] >> 16) & 0xFF, x < 4 ? 0u : 0xFFu) << x;
    kit.device->SetTexture(0, nullptr);
    t->Release();
}

TEST(SoftBlend, TextureModulatesDiffuseAndSecondStageModulatesAgain)
{
    DeviceKit kit(4, 4);
    kit.NoBlend();
    // Set before any texture is bound to stage 1, so the first quad shows that an active operation
    // without a texture leaves the colour alone.
    kit.device->SetTextureStageState(1, gpu::TextureStageState::ColorOp, gpu::TOP_MODULATE);
    kit.device->SetTextureStageState(1, gpu::TextureStageState::AlphaOp, gpu::TOP_MODULATE);
    gpu::Texture* a = kit.MakeTexture(1, 1, {0xFF8080FFu});
    gpu::Texture* b = kit.MakeTexture(1, 1, {0x80808080u});
    kit.device->SetTexture(0, a);
    // Diffuse 0x80 halves each colour channel of the texel: 0x80 becomes 0x40 and 0xFF becomes
    // 0x80.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF808080u);
    EXPECT_EQ(kit.ReadBack()[5], 0xFF404080u);
    // Unbound stage 1 passes the colour on; bound, it multiplies.
    kit.device->SetTexture(1, b);
    // The second texture brings alpha 0x80 into the result, so this part draws to a target that
    // stores alpha.
    gpu::Surface* rt = nullptr;
    kit.device->CreateRenderTarget(4, 4, gpu::Format::A8R8G8B8, false, &rt);
    kit.UseTarget(rt);
    // The stage 0 result 0xFF404080 is halved again in all four channels, giving 0x80202040.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF808080u);
    EXPECT_EQ(kit.Read(rt)[5], 0x80202040u);
    kit.device->SetTexture(0, nullptr);
    kit.device->SetTexture(1, nullptr);
    // No texture at all: the vertex colour itself.
    kit.Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80102030u);
    EXPECT_EQ(kit.Read(rt)[5], 0x80102030u);
    // The back buffer becomes the target again before the reference to rt is given up.
    kit.UseTarget(kit.backBuffer);
    rt->Release();
    a->Release();
    b->Release();
}

TEST(SoftBlend, GouraudColoursAndPerspectiveCorrectCoordinates)
{
    DeviceKit kit(9, 1);
    kit.NoBlend();
    kit.device->SetTexture(0, nullptr);
    // The edges lie half a pixel outside the first and last pixel centres, so pixel x is (x + 0.5)
    // / 9 of the way across. Pixel 4 is exactly half way, at 127.5, and the tolerance accepts
    // rounding to either side.
    Vertex v[4] = {{-0.5f, -0.5f, 0, 0xFF000000u, 0, 0},
                   {-0.5f, 0.5f, 0, 0xFF000000u, 0, 0},
                   {8.5f, -0.5f, 0, 0xFFFF0000u, 0, 0},
                   {8.5f, 0.5f, 0, 0xFFFF0000u, 0, 0}};
    kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex));
    auto px = kit.ReadBack();
    for (int x = 0; x < 9; ++x)
        EXPECT_NEAR(double((px[x] >> 16) & 0xFF), (x + 0.5) * 255.0 / 9.0, 0.51) << x;
    // With w growing to the right, the colour at the screen middle is nearer the left end.
    kit.device->SetTransform(gpu::TransformType::Projection, gpu::Matrix::Identity());
    struct H {
        float x, y, z;
        uint32_t c;
        float u, v;
    };
    // Positions already in clip space (identity projection); w comes from z via the world matrix.
    gpu::Matrix world{};
    // The remaining elements stay zero, including m[15], so w is z alone and the clip-space z is 0
    // for every vertex.
    world.m[0] = 1;
    world.m[5] = 1;
    world.m[11] = 1; // w = z
    world.m[14] = 0;
    kit.device->SetTransform(gpu::TransformType::World, world);
    // After the division by w the corners are at -1 and 1 on both axes: the right ones are 3 / 3
    // and -3 / 3. The quad therefore fills the target although its right side has three times the
    // w.
    H h[4] = {{-1, 1, 1, 0xFF000000u, 0, 0}, {-1, -1, 1, 0xFF000000u, 0, 0}, {3, 3, 3, 0xFFFF0000u, 0, 0},
              {3, -3, 3, 0xFFFF0000u, 0, 0}};
    kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, h, sizeof(H));
    px = kit.ReadBack();
    // 1 / w runs linearly from 1 to 1/3 across the screen: red = 85 f / (1 - 2 f / 3).
    for (int x : {0, 4, 8}) {
        // This quad starts at screen x = 0, not -0.5, so there is no half pixel to add. At x = 4,
        // f = 4/9 and red is about 53.7; interpolation without perspective would give 113.3, far
        // outside the tolerance.
        double f = x / 9.0;
        EXPECT_NEAR(double((px[x] >> 16) & 0xFF), 85.0 * f / (1.0 - 2.0 * f / 3.0), 1.0) << x;
    }
}

} // namespace

namespace {

// Both layouts draw the same two-texel texture over the target, so a field read at a wrong offset
// shows up as a wrong colour in the first or last pixel of the top row.
TEST(SoftLayouts, LitAndTwoTextureLayoutsReadTheirFields)
{
    // The lit layout carries a normal that is read past and ignored; the two-texture layout
    // gives stage 1 its own coordinates.
    struct Lit {
        // Field order must follow the flags given to SetFVF: position, normal, diffuse, then
        // coordinates.
        float x, y, z, nx, ny, nz;
        uint32_t color;
        float u, v;
    };
    struct Two {
        // 32 bytes per vertex, which is why a stride of 24 is too short for FVF_TEX2 at the end of
        // the test.
        float x, y, z;
        uint32_t color;
        float u, v, mu, mv;
    };
    DeviceKit kit(4, 2);
    kit.NoBlend();
    gpu::Texture* tex = kit.MakeTexture(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    // Point sampling returns whole texels, so the expected colours do not depend on filtering or
    // addressing near the texture's edges.
    kit.device->SetSamplerState(0, gpu::SamplerState::MagFilter, gpu::TEXF_POINT);
    kit.device->SetSamplerState(1, gpu::SamplerState::MagFilter, gpu::TEXF_POINT);
    kit.device->SetTexture(0, tex);
    kit.device->SetFVF(gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_DIFFUSE | gpu::FVF_TEX1);
    Lit lit[4] = {{-0.5f, -0.5f, 0, 9, 9, 9, 0xFFFFFFFFu, 0, 0}, {-0.5f, 1.5f, 0, 9, 9, 9, 0xFFFFFFFFu, 0, 1},
                  {3.5f, -0.5f, 0, 9, 9, 9, 0xFFFFFFFFu, 1, 0}, {3.5f, 1.5f, 0, 9, 9, 9, 0xFFFFFFFFu, 1, 1}};
    ASSERT_EQ(kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, lit, sizeof(Lit)), gpu::kOk);
    auto px = kit.ReadBack();
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[3], 0xFF0000FFu);

    // Stage 1 multiplies by a mask read with the second coordinates, mirrored here.
    kit.device->SetTextureStageState(1, gpu::TextureStageState::ColorOp, gpu::TOP_MODULATE);
    kit.device->SetTextureStageState(1, gpu::TextureStageState::AlphaOp, gpu::TOP_MODULATE);
    gpu::Texture* mask = kit.MakeTexture(2, 1, {0xFFFFFFFFu, 0xFF000000u});
    kit.device->SetTexture(1, mask);
    kit.device->SetFVF(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX2);
    // mu runs from 1 to 0 while u runs from 0 to 1. Pixel 0 samples u = 0.125, the red texel, and
    // mu = 0.875, the black one. Had stage 1 used the first coordinates, pixel 0 would stay red
    // and pixel 3 would turn black.
    Two two[4] = {{-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0, 1, 0}, {-0.5f, 1.5f, 0, 0xFFFFFFFFu, 0, 1, 1, 1},
                  {3.5f, -0.5f, 0, 0xFFFFFFFFu, 1, 0, 0, 0}, {3.5f, 1.5f, 0, 0xFFFFFFFFu, 1, 1, 0, 1}};
    ASSERT_EQ(kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, two, sizeof(Two)), gpu::kOk);
    px = kit.ReadBack();
    EXPECT_EQ(px[0], 0xFF000000u); // red texel times the black half of the mirrored mask
    EXPECT_EQ(px[3], 0xFF0000FFu); // blue texel times white
    // A stride shorter than the layout is refused.
    EXPECT_EQ(kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, two, 24), gpu::kErrInvalidCall);
    kit.device->SetTexture(0, nullptr);
    kit.device->SetTexture(1, nullptr);
    tex->Release();
    mask->Release();
}

} // namespace
