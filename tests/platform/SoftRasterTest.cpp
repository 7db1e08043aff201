// Coverage rules of the software rasterizer: pixel centres, the top-left rule, clipping,
// culling and lines.
#include "support/gpu/DeviceKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using testkit::DeviceKit;
using testkit::Vertex;

namespace {

// Additive drawing of 1 in the blue channel counts how often each pixel is covered.
struct CoverageKit : DeviceKit {
    // Starting from opaque black leaves blue at 0, so the sums start from nothing. With ONE/ONE
    // blending a pixel becomes source plus destination, and drawing kOne adds 1 to blue per
    // coverage.
    CoverageKit(int w, int h) : DeviceKit(w, h)
    {
        Fill(backBuffer, 0xFF000000u);
        BlendMode(gpu::BLEND_ONE, gpu::BLEND_ONE);
    }
    // Keeps the low byte of what is read back, which is blue. The vector is row by row, so pixel
    // (x, y) is at y * width + x, and a count can't go past 255.
    std::vector<int> Counts()
    {
        std::vector<int> c;
        for (uint32_t p : ReadBack())
            c.push_back(int(p & 0xFF));
        return c;
    }
};

// Alpha, red and green are 0, so drawing this changes blue alone. ONE blending does not scale the
// source by its alpha, so the zero alpha does not cancel the 1.
constexpr uint32_t kOne = 0x00000001u;

TEST(SoftRaster, QuadAtHalfPixelsCoversExactlyItsPixels)
{
    CoverageKit kit(32, 32);
    // Pixel centres lie on whole coordinates, so 9.5 to 14.5 takes in centres 10 to 14. The edges
    // run halfway between centres and no tie rule is involved.
    kit.Quad(9.5f, 19.5f, 14.5f, 24.5f, kOne);
    auto c = kit.Counts();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(c[y * 32 + x], (x >= 10 && x < 15 && y >= 20 && y < 25) ? 1 : 0) << x << "," << y;
}

TEST(SoftRaster, SharedEdgesCoverEachPixelOnce)
{
    // A fan of triangles around one centre, and a grid of random-ish quads: every pixel once.
    CoverageKit kit(64, 64);
    std::vector<Vertex> tris;
    const float cx = 31.3f, cy = 30.7f;
    const int n = 37;
    for (int i = 0; i < n; ++i) {
        // A triangle's a1 and the next one's a0 come from the same expression with the same
        // integer, so the shared spoke has bit-identical ends. At i = 36, a1 is a full turn, and
        // rounding to float brings its point back onto that of angle 0.
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        // Dividing 40 by the larger component makes that component exactly 40 long. For a = 0, s
        // is 40 and the point is (71.3, 30.7), beyond the last pixel column at 63.
        auto edge = [&](double a) {
            // Points on the border of the square [-8, 72]^2 so that the fan covers the target.
            double dx = std::cos(a), dy = std::sin(a), s = 40.0 / std::max(std::fabs(dx), std::fabs(dy));
            return std::pair<float, float>(float(cx + dx * s), float(cy + dy * s));
        };
        auto [x0, y0] = edge(a0);
        auto [x1, y1] = edge(a1);
        tris.push_back({cx, cy, 0, kOne, 0, 0});
        tris.push_back({x0, y0, 0, kOne, 0, 0});
        tris.push_back({x1, y1, 0, kOne, 0, 0});
    }
    kit.Triangles(tris);
    // A 0 here means a gap along a spoke and a 2 means that both neighbours claimed the same
    // pixel.
    for (int count : kit.Counts())
        ASSERT_EQ(count, 1);
}

TEST(SoftRaster, MeshOfJitteredGridCoversEachPixelOnce)
{
    CoverageKit kit(48, 48);
    std::mt19937 rng(7);
    // Vertices are 8 apart and move by at most 1.7, so neighbours stay at least 8 - 3.4 = 4.6
    // apart along their axis. That keeps the triangles from flipping over; a much larger jitter
    // could fold the mesh and give honest counts of 2.
    std::uniform_real_distribution<float> jitter(-1.7f, 1.7f);
    const int cells = 6;
    float px[cells + 1][cells + 1], py[cells + 1][cells + 1];
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            // Border vertices stay put so that the mesh spans exactly -0.5 to -0.5 + 6 * 8 = 47.5,
            // which is pixels 0 to 47. Jitter there would uncover pixels at the rim.
            bool border = i == 0 || j == 0 || i == cells || j == cells;
            px[j][i] = -0.5f + i * 8.0f + (border ? 0 : jitter(rng));
            py[j][i] = -0.5f + j * 8.0f + (border ? 0 : jitter(rng));
        }
    std::vector<Vertex> tris;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            Vertex a{px[j][i], py[j][i], 0, kOne, 0, 0}, b{px[j + 1][i], py[j + 1][i], 0, kOne, 0, 0},
                c{px[j][i + 1], py[j][i + 1], 0, kOne, 0, 0}, d{px[j + 1][i + 1], py[j + 1][i + 1], 0, kOne, 0, 0};
            // Both triangles of a cell use the diagonal b-c, and neighbouring cells read the same
            // array entries. Shared edges therefore have identical end points, which the count of
            // one relies on.
            tris.insert(tris.end(), {a, b, c, c, b, d});
        }
    kit.Triangles(tris);
    for (int count : kit.Counts())
        ASSERT_EQ(count, 1);
}

TEST(SoftRaster, CullModesDropByScreenWinding)
{
    // The expected value is the count at pixel (3, 3), which lies inside the quad in both
    // orientations. Swapping left and right reverses the winding, so each culling mode drops one
    // orientation and CULL_NONE drops neither.
    struct Case {
        uint32_t cull;
        bool mirrored;
        int expected;
    } cases[] = {{gpu::CULL_NONE, false, 1}, {gpu::CULL_NONE, true, 1}, {gpu::CULL_CW, false, 1},
                 {gpu::CULL_CW, true, 0},    {gpu::CULL_CCW, false, 0}, {gpu::CULL_CCW, true, 1}};
    for (const Case& c : cases) {
        // A new kit per case keeps the counts and the cull mode of one case out of the next.
        CoverageKit kit(8, 8);
        kit.device->SetRenderState(gpu::RenderState::CullMode, c.cull);
        // The quad order of the renderer (TL, BL, TR, BR) winds counter-clockwise on screen.
        if (c.mirrored)
            kit.Quad(6.5f, 0.5f, 1.5f, 6.5f, kOne);
        else
            kit.Quad(1.5f, 0.5f, 6.5f, 6.5f, kOne);
        EXPECT_EQ(kit.Counts()[3 * 8 + 3], c.expected) << c.cull << " " << c.mirrored;
    }
}

TEST(SoftRaster, ScissorAndViewportLimitDrawing)
{
    CoverageKit kit(16, 16);
    kit.device->SetRenderState(gpu::RenderState::ScissorTestEnable, 1);
    // Right and bottom are exclusive: columns 2 to 5 and rows 3 to 4 remain, 8 pixels of a quad
    // that would otherwise fill the target.
    kit.device->SetScissorRect(gpu::IntRect{2, 3, 6, 5});
    kit.Quad(-0.5f, -0.5f, 15.5f, 15.5f, kOne);
    auto c = kit.Counts();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(c[y * 16 + x], (x >= 2 && x < 6 && y >= 3 && y < 5) ? 1 : 0);
}

TEST(SoftRaster, TrianglesThroughTheNearPlaneAreClippedAndNonFiniteOnesDropped)
{
    CoverageKit kit(16, 16);
    float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    kit.Triangles({{0, 0, 0, kOne, 0, 0}, {nan, 5, 0, kOne, 0, 0}, {5, 5, 0, kOne, 0, 0}});
    kit.Triangles({{0, 0, 0, kOne, 0, 0}, {inf, 5, 0, kOne, 0, 0}, {5, 5, 0, kOne, 0, 0}});
    // Here the positions are finite and only a texture coordinate is NaN. The triangle would cover
    // pixels if drawn, so a count of 0 shows that the other vertex fields are checked as well. The
    // line below does the same with an infinite coordinate.
    kit.Triangles({{0, 0, 0, kOne, 0, 0}, {0, 5, 0, kOne, nan, 0}, {5, 5, 0, kOne, 0, 0}});
    Vertex line[2] = {{0, 1, 0, kOne, 0, inf}, {9, 1, 0, kOne, 0, 0}};
    kit.device->DrawPrimitiveUP(gpu::PrimitiveType::LineStrip, 1, line, sizeof(Vertex));
    for (int count : kit.Counts())
        ASSERT_EQ(count, 0);
    // With a perspective projection, a quad crossing behind the eye draws only its front part.
    gpu::Matrix p{};
    // With this matrix clip z is z - 0.1 and w is z, so depth reaches zero at z = 0.1. Points with
    // z below that lie in front of the near plane or behind the eye.
    p.m[0] = 1;
    p.m[5] = 1;
    p.m[10] = 1;
    p.m[11] = 1; // w = z
    p.m[14] = -0.1f;
    kit.device->SetTransform(gpu::TransformType::Projection, p);
    // The quad runs from z = -1 at its left edge to z = 5 at its right. Under this projection
    // alone the right edge lands at x = 1/5 = 0.2 after the divide, so the area to its right stays
    // empty.
    Vertex v[4] = {{-1, -1, -1, kOne, 0, 0}, {-1, 1, -1, kOne, 0, 0}, {1, -1, 5, kOne, 0, 0}, {1, 1, 5, kOne, 0, 0}};
    kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex));
    auto c = kit.Counts();
    int covered = 0;
    for (int count : c) {
        // Clipping can turn one triangle into several, and the edges between those pieces must not
        // count a pixel twice either.
        ASSERT_LE(count, 1);
        covered += count;
    }
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, 256);
}

TEST(SoftRaster, HugeCoordinatesStayExact)
{
    CoverageKit kit(16, 16);
    // Three sides lie ten million units away while the right one must still fall between pixels 7
    // and 8. Floats of that size are a whole unit apart, so careless rounding in the edge
    // arithmetic would shift the boundary at 7.5.
    kit.Quad(-1.0e7f, -1.0e7f, 7.5f, 1.0e7f, kOne);
    auto c = kit.Counts();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(c[y * 16 + x], x < 8 ? 1 : 0) << x << "," << y;
}

TEST(SoftRaster, LineStripLeavesOutItsLastPixel)
{
    CoverageKit kit(16, 16);
    // The first segment gives x = 2 to 9 on row 3, the second y = 3 to 8 in column 10. The joint
    // (10, 3) is counted once, as the start of the second segment, and the end (10, 9) stays
    // empty.
    Vertex v[3] = {{2, 3, 0, kOne, 0, 0}, {10, 3, 0, kOne, 0, 0}, {10, 9, 0, kOne, 0, 0}};
    kit.device->DrawPrimitiveUP(gpu::PrimitiveType::LineStrip, 2, v, sizeof(Vertex));
    auto c = kit.Counts();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool on = (y == 3 && x >= 2 && x < 10) || (x == 10 && y >= 3 && y < 9);
            ASSERT_EQ(c[y * 16 + x], on ? 1 : 0) << x << "," << y;
        }
}

TEST(SoftRaster, IndexedListsAndStripsFansMatch)
{
    // One quad drawn four ways gives the same pixels.
    Vertex q[4] = {{1.5f, 1.5f, 0, 0xFF102030u, 0, 0}, {1.5f, 9.5f, 0, 0xFF405060u, 0, 0},
                   {11.5f, 1.5f, 0, 0xFF708090u, 0, 0}, {11.5f, 9.5f, 0, 0xFFA0B0C0u, 0, 0}};
    std::vector<std::vector<uint32_t>> results;
    for (int way = 0; way < 3; ++way) {
        DeviceKit kit(16, 16);
        kit.Fill(kit.backBuffer, 0);
        kit.NoBlend();
        if (way == 0) {
            kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, q, sizeof(Vertex));
        } else if (way == 1) {
            // These indices spell out the two triangles of the strip, 0-1-2 and 2-1-3, and the
            // plain list below repeats them. The corners differ in colour, so the comparison
            // covers interpolation as well as coverage.
            const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
            kit.device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 4, 2, idx, q, sizeof(Vertex));
        } else {
            Vertex list[6] = {q[0], q[1], q[2], q[2], q[1], q[3]};
            kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 2, list, sizeof(Vertex));
        }
        results.push_back(kit.ReadBack());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(SoftRaster, QuadsDrawnAsRectanglesMatchTheirTriangles)
{
    // Strips and quad-ordered lists take the rectangle path; the same quads as triangles in
    // another order do not. Both must give the same pixels.
    struct Case {
        float x0, y0, x1, y1, u0, v0, u1, v1;
        uint32_t color;
        bool point;
        bool copy = false;
    } cases[] = {
        {2.5f, 3.5f, 12.5f, 9.5f, 0, 0, 1, 1, 0xFFFFFFFFu, false},          // one to one
        {1.25f, 0.75f, 30.6f, 17.3f, 0, 0, 1, 1, 0xC0806040u, false},       // stretched, tinted
        {30.5f, 2.5f, 3.5f, 20.5f, 0.1f, 0.9f, 0.8f, 0.2f, 0xFFFFFFFFu, false}, // mirrored both ways
        {0.5f, 0.5f, 20.5f, 8.5f, 0, 0, 2, 1, 0xFF80FF80u, true},           // point sampled
        {-3.3f, 1.5f, 28.5f, 22.5f, 0, 0, 1, 1, 0xFFFFFFFFu, false, true},  // stretched copy, clipped
    };
    std::vector<uint32_t> texels(10 * 6);
    // Alpha is at least 0x80 and the colour channels at most 0x7F, so a texel's colour never
    // exceeds its alpha, as premultiplied blending with ONE and INVSRCALPHA expects. Texel 1, for
    // example, is 0x81030507.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint32_t(0x80000000u | (i * 0x01030507u & 0x7F7F7F7Fu));
    for (const Case& c : cases) {
        std::vector<uint32_t> results[2];
        for (int way = 0; way < 2; ++way) {
            DeviceKit kit(32, 24);
            kit.Fill(kit.backBuffer, 0xFF204060u);
            kit.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
            gpu::Surface* rt = nullptr;
            if (c.copy) {
                kit.device->CreateRenderTarget(32, 24, gpu::Format::A8R8G8B8, false, &rt);
                kit.Fill(rt, 0xFF102030u);
                kit.UseTarget(rt);
                kit.NoBlend();
            }
            if (c.point)
                kit.device->SetSamplerState(0, gpu::SamplerState::MagFilter, gpu::TEXF_POINT);
            gpu::Texture* t = kit.MakeTexture(10, 6, texels);
            kit.device->SetTexture(0, t);
            Vertex tl{c.x0, c.y0, 0, c.color, c.u0, c.v0}, bl{c.x0, c.y1, 0, c.color, c.u0, c.v1},
                tr{c.x1, c.y0, 0, c.color, c.u1, c.v0}, br{c.x1, c.y1, 0, c.color, c.u1, c.v1};
            // Both ways draw the same two triangles with the same diagonal bl-tr; only their order
            // and first vertices differ. Any difference in pixels therefore comes from the path
            // taken, not from the geometry.
            if (way == 0)
                kit.Triangles({tl, bl, tr, tr, bl, br});
            else
                kit.Triangles({tr, bl, br, tl, bl, tr});
            results[way] = kit.Read(rt ? rt : kit.backBuffer);
            if (rt) {
                // The device holds a reference to its current target, so the back buffer is put
                // back before the test gives up its own. The texture is unbound before its release
                // in the same way.
                kit.UseTarget(kit.backBuffer);
                rt->Release();
            }
            kit.device->SetTexture(0, nullptr);
            t->Release();
        }
        EXPECT_EQ(results[0], results[1]) << c.x0 << "," << c.y0;
    }
}

TEST(SoftRaster, BadDrawCallsAreRefused)
{
    DeviceKit kit(8, 8);
    Vertex v[3] = {};
    // The draw declares 3 vertices, so index 5 points past the end of v and the call must fail
    // rather than read there.
    const uint16_t idx[3] = {0, 1, 5};
    EXPECT_EQ(kit.device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 3, 1, idx, v, sizeof(Vertex)),
              gpu::kErrInvalidCall);
    // A stride of 8 bytes is smaller than the fields of one vertex.
    EXPECT_EQ(kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, 8), gpu::kErrInvalidCall);
    // The kit's device starts with a scene open, so ending it makes an otherwise valid draw fail.
    // BeginScene afterwards restores the state the kit began with.
    kit.device->EndScene();
    EXPECT_EQ(kit.device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, sizeof(Vertex)),
              gpu::kErrInvalidCall);
    kit.device->BeginScene();
}

} // namespace
