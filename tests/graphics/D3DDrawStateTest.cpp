// Draw modes, the draw-state and scissor caches, and the untextured primitives as the
// renderer hands them to the device.
#include "support/gpu/RendererKit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

using testkit::RendererKit;

namespace {

// A kit whose renderer is already initialised. The log is cleared afterwards, so counts and
// positions in the tests cover just the calls they cause themselves, without the device states set
// by Init.
struct Started : RendererKit {
    Started()
    {
        EXPECT_EQ(Init(), RESULT_OK);
        log->Clear();
    }
    // Draws a small white rectangle without a texture. The draw mode is the one thing that varies
    // between calls, so a change in the logged states comes from the mode.
    void Fill(int mode, Image* = nullptr)
    {
        DrawState s;
        s.mDrawMode = mode;
        renderer->FillRect(Rect(1, 1, 2, 2), Color(255, 255, 255), &s);
    }
};

// Builds the same text the log records for a SetRenderState call, so expected states can be
// compared as strings.
std::string S(gpu::RenderState state, uint32_t value)
{
    return std::string("SetRenderState(") + gpu::record::RenderStateName(state) + "," + std::to_string(value) + ")";
}

TEST(D3DDrawState, EveryModeAppliesItsDeviceStates)
{
    using gpu::RenderState;
    // The four states that open the list of each mode below, in this order. The blend operation is
    // put back to add here, so a subtractive draw does not leak its reversed subtract into the
    // next mode.
    const auto common = [](uint32_t cull) {
        return std::vector<std::string>{S(RenderState::AlphaBlendEnable, 1), S(RenderState::SeparateAlphaBlendEnable, 0),
                                        S(RenderState::BlendOp, gpu::BLENDOP_ADD), S(RenderState::CullMode, cull)};
    };
    // Appends rather than merges: a state that a mode overrides appears twice, first with the
    // common value and then with its own.
    const auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto factors = [](uint32_t s, uint32_t d) {
        return std::vector<std::string>{S(RenderState::SrcBlend, s), S(RenderState::DestBlend, d)};
    };
    // The lists are compared with their order and repeats. Subtractive therefore expects BlendOp
    // add followed by reversed subtract, and DRAWMODE_NONE expects AlphaBlendEnable 1 followed by
    // 0, with no blend factors after it.
    struct Case {
        int mode;
        std::vector<std::string> states;
    } cases[] = {
        {DRAWMODE_NORMAL, with(common(gpu::CULL_NONE), factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA))},
        {DRAWMODE_ADDITIVE, with(common(gpu::CULL_NONE), factors(gpu::BLEND_ONE, gpu::BLEND_ONE))},
        {DRAWMODE_MULTIPLY, with(common(gpu::CULL_NONE), factors(gpu::BLEND_DESTCOLOR, gpu::BLEND_ZERO))},
        {DRAWMODE_SUBTRACTIVE, with(with(common(gpu::CULL_NONE), {S(RenderState::BlendOp, gpu::BLENDOP_REVSUBTRACT)}),
                                    factors(gpu::BLEND_ONE, gpu::BLEND_ONE))},
        {DRAWMODE_STRAIGHT_ALPHA,
         with(with(with(common(gpu::CULL_NONE), {S(RenderState::SeparateAlphaBlendEnable, 1),
                                                 S(RenderState::BlendOpAlpha, gpu::BLENDOP_ADD)}),
                   factors(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA)),
              {S(RenderState::SrcBlendAlpha, gpu::BLEND_ONE), S(RenderState::DestBlendAlpha, gpu::BLEND_INVSRCALPHA)})},
        {DRAWMODE_NONE, with(common(gpu::CULL_NONE), {S(RenderState::AlphaBlendEnable, 0)})},
        // Without their blend shader the shader modes and unknown modes blend as normal.
        {DRAWMODE_OVERLAY, with(common(gpu::CULL_NONE), factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA))},
        {DRAWMODE_SOFTLIGHT, with(common(gpu::CULL_NONE), factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA))},
        {9, with(common(gpu::CULL_NONE), factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA))},
    };
    // Each mode gets a new kit, so nothing cached by the case before it can shorten its list. The
    // first fill must use another mode, because repeating the same one would log no states at all.
    for (const Case& c : cases) {
        Started kit;
        kit.Fill(DRAWMODE_ADDITIVE == c.mode ? DRAWMODE_MULTIPLY : DRAWMODE_ADDITIVE); // a different previous state
        kit.log->Clear();
        kit.Fill(c.mode);
        std::vector<std::string> states = kit.log->Texts("SetRenderState");
        // The scissor, already off, is not touched.
        EXPECT_EQ(states, c.states) << "mode " << c.mode;
    }
}

TEST(D3DDrawState, ShaderModesWithAShaderThatCannotRunBlendAsNormal)
{
    // The mode asks for a shader and one is set, yet the global switch is off, so the draw has to
    // fall back to fixed blending instead of being dropped.
    Started kit;
    gShadersUsable = false;
    kit.Fill(DRAWMODE_ADDITIVE);
    kit.log->Clear();
    DrawState s;
    s.mDrawMode = DRAWMODE_OVERLAY;
    s.mShader = reinterpret_cast<ShaderProgram*>(&s); // never applied while shaders are unusable
    kit.renderer->FillRect(Rect(1, 1, 2, 2), Color(255, 255, 255), &s);
    std::vector<std::string> states = kit.log->Texts("SetRenderState");
    // The checks below index from the end, so a shorter list has to stop the test here.
    ASSERT_GE(states.size(), 2u);
    // The blend factors are the last two states written. One and inverse source alpha are the pair
    // of normal mode, and they differ from the one and one left by the additive fill.
    EXPECT_EQ(states[states.size() - 2], S(gpu::RenderState::SrcBlend, gpu::BLEND_ONE));
    EXPECT_EQ(states.back(), S(gpu::RenderState::DestBlend, gpu::BLEND_INVSRCALPHA));
}

TEST(D3DDrawState, CacheSkipsRepeatedStatesAndPremultipliedFlagTurnsNormalIntoStraight)
{
    Started kit;
    // The cache works on the draw state as a whole. An equal state writes nothing, while a changed
    // mode writes its full list again, including values the device already has. The second fill
    // must still reach the device as a draw.
    kit.Fill(DRAWMODE_NORMAL);
    int first = kit.log->Count("SetRenderState");
    kit.Fill(DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Count("SetRenderState"), first);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 2);

    // Both images show the same half-transparent red: straight alpha keeps red at 255 (0xFF),
    // premultiplied stores 255 * 128 / 255 = 128 (0x80).
    Image* straight = kit.MakeImage(2, 2, std::vector<uint32_t>(4, 0x80FF0000u));
    kit.Fake(straight)->premultiplied = false;
    Image* premultiplied = kit.MakeImage(2, 2, std::vector<uint32_t>(4, 0x80800000u));
    DrawState normal;
    kit.log->Clear();
    // The caller asks for normal, but the image's colors are not multiplied by alpha yet, so the
    // renderer switches to straight alpha. It caches that effective mode, not the requested one.
    kit.renderer->SetDrawState(&normal, straight);
    EXPECT_EQ(kit.renderer->mDrawState.mDrawMode, DRAWMODE_STRAIGHT_ALPHA);
    EXPECT_EQ(kit.log->Texts("SetRenderState").back(), S(gpu::RenderState::DestBlendAlpha, gpu::BLEND_INVSRCALPHA));
    kit.log->Clear();
    kit.renderer->SetDrawState(&normal, straight); // still applied again: the effective mode differs
    EXPECT_GT(kit.log->Count("SetRenderState"), 0);
    kit.log->Clear();
    // With a premultiplied image normal stays normal. The list then ends with DestBlend, as the
    // separate alpha factors belong to straight alpha.
    kit.renderer->SetDrawState(&normal, premultiplied);
    EXPECT_EQ(kit.renderer->mDrawState.mDrawMode, DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Texts("SetRenderState").back(), S(gpu::RenderState::DestBlend, gpu::BLEND_INVSRCALPHA));
}

TEST(D3DDrawState, TransformsBecomeTheViewTransposedAndCullFollowsTheFlag)
{
    Started kit;
    DrawState s;
    s.mHasTransform = true;
    s.mTransform.SetIdentity();
    // The offset 5, 6, 7 must come out in the last four logged values, the fourth row, which is
    // where Direct3D's row-vector convention expects a translation.
    s.mTransform.Translate(5, 6, 7);
    s.mCullClockwise = true;
    kit.renderer->SetDrawState(&s, nullptr);
    auto views = kit.log->Texts("SetTransform");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], "SetTransform(View,1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1)");
    // Index 3 is the cull mode, the fourth of the common states that are written before the blend
    // factors.
    EXPECT_NE(kit.log->Texts("SetRenderState")[3], S(gpu::RenderState::CullMode, gpu::CULL_NONE));
    EXPECT_EQ(kit.log->Texts("SetRenderState")[3], S(gpu::RenderState::CullMode, gpu::CULL_CW));
    kit.log->Clear();
    // Transform and cull flag are part of the cached state too, so an equal state causes no device
    // call of any kind.
    kit.renderer->SetDrawState(&s, nullptr);
    EXPECT_TRUE(kit.log->calls.empty());
    DrawState plain;
    // A state without a transform has to write the identity view. Otherwise this draw would still
    // be shifted by the matrix of the one before.
    kit.renderer->SetDrawState(&plain, nullptr);
    EXPECT_EQ(kit.log->Texts("SetTransform")[0], "SetTransform(View,1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1)");
}

TEST(D3DDrawState, ScissorCache)
{
    Started kit;
    D3DInterface& r = *kit.renderer;
    // The second rectangle has a fractional left edge and width. Its right edge is summed before
    // the fraction is dropped: 10.7 + 100.5 = 111.2 gives 111, whereas dropping the fractions
    // first would give 110.
    FRect whole(0, 0, 1280, 720), part(10.7f, 5, 100.5f, 50);
    r.SetClipRect(&whole);
    EXPECT_TRUE(kit.log->calls.empty()); // the whole target is no clip
    r.SetClipRect(&part);
    EXPECT_EQ(kit.log->Texts(), (std::vector<std::string>{S(gpu::RenderState::ScissorTestEnable, 1),
                                                          "SetScissorRect(10,5,111,55)"}));
    kit.log->Clear();
    // The same clip again is answered from the cache.
    r.SetClipRect(&part);
    EXPECT_TRUE(kit.log->calls.empty());
    // Going back to the whole target just turns the test off; the old scissor rectangle stays on
    // the device without effect.
    r.SetClipRect(&whole);
    EXPECT_EQ(kit.log->Texts(), std::vector<std::string>{S(gpu::RenderState::ScissorTestEnable, 0)});
    kit.log->Clear();
    // Null means no clip as well, and the scissor test is off already, so there is nothing to
    // send.
    r.SetClipRect(nullptr);
    EXPECT_TRUE(kit.log->calls.empty());
}

TEST(D3DPrimitives, FillRectVerticesSitOnPixelCentres)
{
    Started kit;
    DrawState s;
    // In Direct3D 9 pixel centres lie on whole coordinates, so the edges move by half a pixel: 10
    // becomes 9.5 and 10 + 5 becomes 14.5. Without the shift, edges would run through pixel
    // centres.
    kit.renderer->FillRect(Rect(10, 20, 5, 5), Color(255, 0, 0, 128), &s);
    const gpu::record::Call* draw = kit.log->Last("DrawPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    // Two triangles from four vertices of 24 bytes, which is six 4-byte fields: position in words
    // 0 to 2, color in word 3, then the texture coordinates.
    EXPECT_EQ(draw->text, "DrawPrimitiveUP(TriangleStrip,2,24)");
    ASSERT_EQ(draw->VertexCount(), 4);
    // Strip order: top left, bottom left, top right, bottom right.
    const float expected[4][2] = {{9.5f, 19.5f}, {9.5f, 24.5f}, {14.5f, 19.5f}, {14.5f, 24.5f}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(draw->VertexFloat(v, 0), expected[v][0]) << v;
        EXPECT_EQ(draw->VertexFloat(v, 1), expected[v][1]) << v;
        EXPECT_EQ(draw->VertexFloat(v, 2), 0.0f);
        // The color is packed premultiplied, so red 255 at alpha 128 arrives as 0x80.
        EXPECT_EQ(draw->VertexWord(v, 3), 0x80800000u);
    }
    auto texts = kit.log->Texts();
    // The last call is the draw itself; the one before it must unbind the texture, or the fill
    // would sample whatever was bound earlier.
    EXPECT_EQ(texts[texts.size() - 2], "SetTexture(0,null)");
}

TEST(D3DPrimitives, PolygonsAndLines)
{
    Started kit;
    DrawState s;
    // Too few points for a shape: a polygon needs three and a line two. Such input, the empty list
    // included, is ignored without a draw call.
    std::vector<Point> two{{0, 0}, {5, 5}};
    kit.renderer->FillPolygon(two.data(), 2, 0, 0, nullptr, Color(1, 2, 3), &s);
    kit.renderer->DrawLines({FPoint(1, 1)}, nullptr, Color(1, 2, 3), &s);
    kit.renderer->DrawLines({}, nullptr, Color(1, 2, 3), &s);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 0);

    std::vector<Point> many;
    // 150 steps of 0.0419 radians make about 6.285, roughly one full turn, so the points form a
    // closed convex outline that a triangle fan can fill.
    for (int i = 0; i < 150; ++i)
        many.push_back(Point(100 + int(50 * std::cos(i * 0.0419)), 100 + int(50 * std::sin(i * 0.0419))));
    FRect clip(0, 0, 640, 360);
    kit.renderer->FillPolygon(many.data(), 150, 3, 4, &clip, Color(1, 2, 3), &s);
    const gpu::record::Call* fan = kit.log->Last("DrawPrimitiveUP");
    ASSERT_NE(fan, nullptr);
    // A fan of n points has n - 2 triangles, so 150 points give 148 in a single call.
    EXPECT_EQ(fan->text, "DrawPrimitiveUP(TriangleFan,148,24)");
    // The last vertex shows that the offset 3, 4 reaches the end of the list. Unlike FillRect, the
    // polygon has no half-pixel shift.
    EXPECT_EQ(fan->VertexFloat(149, 0), float(many[149].mX + 3));
    EXPECT_EQ(fan->VertexFloat(149, 1), float(many[149].mY + 4));
    EXPECT_EQ(kit.log->Last("SetScissorRect")->text, "SetScissorRect(0,0,640,360)");

    // Three points make two connected segments. The null clip also has to switch off the scissor
    // that the polygon left on, which the last check of this test confirms.
    kit.renderer->DrawLines({FPoint(1.25f, 2.5f), FPoint(8, 2.5f), FPoint(8, 9)}, nullptr, Color(0, 0, 255), &s);
    const gpu::record::Call* line = kit.log->Last("DrawPrimitiveUP");
    EXPECT_EQ(line->text, "DrawPrimitiveUP(LineStrip,2,24)");
    EXPECT_EQ(line->VertexFloat(0, 0), 1.25f); // exact points, no half-pixel shift
    EXPECT_EQ(line->VertexFloat(0, 1), 2.5f);
    EXPECT_EQ(kit.log->Texts("SetRenderState").back(), S(gpu::RenderState::ScissorTestEnable, 0));
}

TEST(D3DPrimitives, InlineVertexListGrowsByDoubling)
{
    InlineVertexList list;
    for (int i = 0; i < 150; ++i)
        list.Add(TexturedVertex{float(i), 0, 0, 0, 0, 0});
    EXPECT_EQ(list.Capacity(), 200);
    EXPECT_EQ(list.Count(), 150);
    // Growing moves the vertices to larger storage, so the ones added before the move must still
    // be there in order.
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(list.Data()[i].mX, float(i));
    // These 51 bring the count to 201, one more than the 200 that fit, which forces the next
    // doubling.
    for (int i = 150; i < 201; ++i)
        list.Add(TexturedVertex{float(i), 0, 0, 0, 0, 0});
    EXPECT_EQ(list.Capacity(), 400);
    EXPECT_EQ(list.Data()[200].mX, 200.0f);
}

TEST(D3DPrimitives, ClearRectAndNothingWhileNotReadyOrMinimised)
{
    Started kit;
    // The device takes edges, not sizes: x 2 with width 4 ends at 6, y 3 with height 5 ends at 8.
    kit.renderer->ClearRect(Rect(2, 3, 4, 5));
    EXPECT_EQ(kit.log->Last("Clear")->text, "Clear(1,[2,3,6,8],0x1,0x00000000,0,0)");
    // Edges past the int range stop at its end instead of wrapping round.
    kit.renderer->ClearRect(Rect(INT_MAX - 5, 0, 100, 10));
    EXPECT_EQ(kit.log->Last("Clear")->text, "Clear(1,[2147483642,0,2147483647,10],0x1,0x00000000,0,0)");
    // The right edge is -1e20 + 3e20 = 2e20. Both sides lie far outside int, where a plain cast is
    // undefined in C++, so they have to be limited before the conversion.
    FRect huge(-1e20f, 0, 3e20f, 10);
    kit.renderer->SetClipRect(&huge);
    EXPECT_EQ(kit.log->Last("SetScissorRect")->text, "SetScissorRect(-2147483648,0,2147483647,10)");
    kit.renderer->SetClipRect(nullptr);
    kit.log->Clear();
    kit.app.minimized = true;
    // The scene is closed first, so a draw that gets through must open a new one. That lets the
    // BeginScene count at the end of the test show whether a refused draw opened a scene.
    kit.renderer->EndScene();
    kit.renderer->mRenderTarget = kit.renderer->mDrawBuffer;
    kit.Fill(DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 0);
    kit.app.minimized = false;
    kit.renderer->mDeviceReady = false;
    kit.Fill(DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 0);
    kit.renderer->mDeviceReady = true;
    kit.Fill(DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 1);
    // One scene for three fills: the two refused ones returned before beginning it, and the last
    // one began it on its own.
    EXPECT_EQ(kit.log->Count("BeginScene"), 1);
}

TEST(D3DPrimitives, FailedSetRenderTargetRefusesTheDrawAndIsRecorded)
{
    Started kit;
    // Ending the scene makes the next draw set its render target again, which is where the
    // injected failure strikes.
    kit.renderer->EndScene();
    kit.config.faults->failSetRenderTarget = 1;
    kit.Fill(DRAWMODE_NORMAL);
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 0);
    // Finding the text at position 0 is a starts-with test. The rest of the message is left open.
    EXPECT_EQ(kit.settings.strings["Test3D\\RuntimeError"].rfind("SetRenderTarget: ", 0), 0u);
    kit.Fill(DRAWMODE_NORMAL); // the next draw tries again
    EXPECT_EQ(kit.log->Count("DrawPrimitiveUP"), 1);
}

TEST(D3DProjection, RenderTargetProjectionMapsPixelsToPixels)
{
    // The first pair is the size in use, the second the size of the surface behind it, which may
    // be larger: 100 x 50 pixels on a 128 x 64 surface.
    struct Case {
        int w, h, sw, sh;
    } cases[] = {{1280, 720, 1280, 720}, {100, 50, 128, 64}, {33, 77, 64, 128}};
    for (const Case& c : cases) {
        gpu::Matrix m = RenderTargetProjection(c.w, c.h, c.sw, c.sh);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{float(c.w), float(c.h)}, std::pair{10.0f, 20.0f}}) {
            // Multiplies the point as a row vector, so the translation is read from elements 12 to
            // 15. For x = 10 on a surface 128 wide the result should be 10 / 128 * 2 - 1 =
            // -0.84375, which maps back to pixel 10.
            float cx = x * m.m[0] + y * m.m[4] + m.m[12], cy = x * m.m[1] + y * m.m[5] + m.m[13];
            float cw = x * m.m[3] + y * m.m[7] + m.m[15];
            // A viewport of the whole surface: screen = (ndc + 1) / 2 * surface size.
            EXPECT_NEAR((cx / cw + 1) / 2 * c.sw, x, 1e-3) << c.w << "x" << c.h;
            // Clip space has y pointing up while pixels count downwards, hence the reversed sign.
            EXPECT_NEAR((1 - cy / cw) / 2 * c.sh, y, 1e-3) << c.w << "x" << c.h;
        }
    }
}

TEST(D3DProjection, ViewportCoversTheWholeSurface)
{
    Started kit;
    // The viewport has to take the surface size, 128 x 64, because the projection already scales
    // by it. With 100 x 50 the image would be shrunk a second time.
    kit.renderer->ApplyRenderTargetView(100, 50, 128, 64);
    EXPECT_EQ(kit.log->Last("SetViewport")->text, "SetViewport(0,0,128,64,0,1)");
    gpu::Matrix p = RenderTargetProjection(100, 50, 128, 64);
    // The same call must also leave its projection in the global matrix. Equal input gives equal
    // bits, so a byte comparison is enough.
    EXPECT_EQ(std::memcmp(gProjectionMatrix.mData, p.m, sizeof(p.m)), 0);
}

} // namespace
