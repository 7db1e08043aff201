// The textured drawing of a texture set: every request becomes device
// primitives, one group per texture piece, with that piece's coordinates.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "graphics/TextureData.h"
#include "shell/FrameworkGlobals.h"

namespace {

// 16-bit indices reach 65,536 vertices: 16,384 quads per draw.
constexpr size_t kMaxQuadsPerDraw = 16384;

template <typename T>
void Grow(std::vector<T>& v, size_t size)
{
    if (v.size() < size) {
        v.clear();
        v.resize(size);
    }
}

struct WalkStep {
    float dx, dy;   // destination (or local) position of the part
    float w, h;     // its size
    float cx, cy;   // its source position
    float u0, v0, u1, v1;
    gpu::Texture* texture;
    int index;
};

// Walks the pieces under source rectangle s from (px, py); calls step for every
// part that lies in a piece with a texture.
template <typename Step>
void WalkPieces(TextureData& set, const FRect& s, float px, float py, Step step)
{
    float right = s.mX + s.mWidth, bottom = s.mY + s.mHeight;
    if (right <= s.mX || bottom <= s.mY)
        return;
    float dy = py;
    for (float cy = s.mY; cy < bottom;) {
        float dx = px;
        float rowHeight = bottom - cy;
        for (float cx = s.mX; cx < right;) {
            float w = right - cx, h = bottom - cy;
            float u0, v0, u1, v1;
            int index = -1;
            gpu::Texture* texture = set.GetPiece(cx, cy, &w, &h, &u0, &v0, &u1, &v1, &index);
            if (index < 0 || w <= 0 || h <= 0)
                return;   // a point in no piece ends the walk
            if (texture)
                step(WalkStep{dx, dy, w, h, cx, cy, u0, v0, u1, v1, texture, index});
            cx += w;
            dx += w;
            rowHeight = h;
        }
        cy += rowHeight;
        dy += rowHeight;
    }
}

// The walk of a source rectangle that lies in one piece (a glyph's or a sprite's cell), which
// ends after its first step: that step, taken straight; false when the walk may go on.
template <typename Step>
bool OneStepWalk(TextureData& set, const FRect& s, float px, float py, Step step)
{
    float right = s.mX + s.mWidth, bottom = s.mY + s.mHeight;
    if (right <= s.mX || bottom <= s.mY)
        return true;
    float w = right - s.mX, h = bottom - s.mY;
    float u0, v0, u1, v1;
    int index = -1;
    gpu::Texture* texture = set.GetPiece(s.mX, s.mY, &w, &h, &u0, &v0, &u1, &v1, &index);
    if (index < 0 || w <= 0 || h <= 0 || s.mX + w < right || s.mY + h < bottom)
        return false;
    if (texture)
        step(WalkStep{px, py, w, h, s.mX, s.mY, u0, v0, u1, v1, texture, index});
    return true;
}

void Quad(PlainVertex* v, float x0, float y0, float x1, float y1, uint32_t color, const WalkStep& p)
{
    v[0] = {x0, y0, 0, color, p.u0, p.v0};
    v[1] = {x0, y1, 0, color, p.u0, p.v1};
    v[2] = {x1, y0, 0, color, p.u1, p.v0};
    v[3] = {x1, y1, 0, color, p.u1, p.v1};
}

void MatrixQuad(PlainVertex* v, const Matrix4x4& m, float lx, float ly, float x, float y, uint32_t color,
                const WalkStep& p)
{
    const float corners[4][4] = {
        {lx, ly, p.u0, p.v0}, {lx, ly + p.h, p.u0, p.v1}, {lx + p.w, ly, p.u1, p.v0}, {lx + p.w, ly + p.h, p.u1, p.v1}};
    for (int i = 0; i < 4; ++i) {
        float out[4];
        m.TransformVector4(corners[i][0], corners[i][1], 0, 1, out);
        v[i] = {out[0] + x - 0.5f, out[1] + y - 0.5f, out[2], color, corners[i][2], corners[i][3]};
    }
}

void QuadIndices(uint16_t* out, uint16_t v)
{
    out[0] = v;
    out[1] = uint16_t(v + 1);
    out[2] = uint16_t(v + 2);
    out[3] = uint16_t(v + 2);
    out[4] = uint16_t(v + 1);
    out[5] = uint16_t(v + 3);
}

// The indices of a list of quads never change: made once for the longest list one draw takes.
const std::vector<uint16_t>& QuadListIndices()
{
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> list(kMaxQuadsPerDraw * 6);
        for (size_t q = 0; q < kMaxQuadsPerDraw; ++q)
            QuadIndices(&list[q * 6], uint16_t(q * 4));
        return list;
    }();
    return indices;
}

template <typename Vertex>
void DrawQuadList(gpu::Device* device, const Vertex* vertices, size_t quads, const char* context)
{
    const std::vector<uint16_t>& indices = QuadListIndices();
    for (size_t start = 0; start < quads; start += kMaxQuadsPerDraw) {
        size_t n = std::min(kMaxQuadsPerDraw, quads - start);
        CheckD3DError(device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(n * 4), int(n * 2),
                                                     indices.data(), vertices + start * 4, int(sizeof(Vertex))),
                      context);
    }
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        uint32_t c = uint32_t(std::lround(ca + (cb - ca) * t));
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

// One corner of a triangle being cut to a piece's cell, u and v counted in pieces.
struct ClipVertex {
    float x, y, u, v;
    uint32_t color;
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t,
            LerpColor(a.color, b.color, t)};
}

// Keeps the part of the polygon where (axis ? v : u) * sign >= limit * sign.
std::vector<ClipVertex> ClipAgainst(const std::vector<ClipVertex>& in, bool axisV, float limit, bool keepAbove)
{
    std::vector<ClipVertex> out;
    auto inside = [&](const ClipVertex& p) {
        float value = axisV ? p.v : p.u;
        return keepAbove ? value >= limit : value <= limit;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % in.size()];
        bool ina = inside(a), inb = inside(b);
        if (ina)
            out.push_back(a);
        if (ina != inb) {
            float va = axisV ? a.v : a.u, vb = axisV ? b.v : b.u;
            out.push_back(Lerp(a, b, (limit - va) / (vb - va)));
        }
    }
    return out;
}

} // namespace

void TextureData::Blt(const FRect& src, float x, float y, uint32_t color)
{
    gpu::Device* device = GetDevice();
    if (!device)
        return;
    if ((mFlags & IMAGE_FLAG_SINGLE_FRAME) && mImage && !CreateTextures(mImage, &src))
        return;
    WalkPieces(*this, src, x, y, [&](const WalkStep& p) {
        PlainVertex v[4];
        Quad(v, p.dx - 0.5f, p.dy - 0.5f, p.dx - 0.5f + p.w, p.dy - 0.5f + p.h, color, p);
        CheckD3DError(device->SetTexture(0, p.texture), "SetTexture");
        CheckD3DError(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(PlainVertex)),
                      "DrawPrimitive (Tri)");
    });
}

namespace {

struct MaskFrame {
    gpu::Texture* texture = nullptr;
    float u = 0, v = 0, du = 0, dv = 0;
};

bool FindMaskFrame(TextureData* mask, const FRect& m, MaskFrame& frame)
{
    if (!mask || mask->mPieces.empty())
        return false;
    if (mask->mPieces.size() == 1) {
        const TexturePiece& piece = mask->mPieces[0];
        frame = {piece.mTexture, m.mX / float(piece.mWidth), m.mY / float(piece.mHeight),
                 m.mWidth / float(piece.mWidth), m.mHeight / float(piece.mHeight)};
        return piece.mTexture != nullptr;
    }
    float w = m.mWidth, h = m.mHeight, u0, v0, u1, v1;
    gpu::Texture* texture = mask->GetPiece(m.mX, m.mY, &w, &h, &u0, &v0, &u1, &v1, nullptr);
    if (!texture || w < m.mWidth || h < m.mHeight)
        return false;
    frame = {texture, u0, v0, u1 - u0, v1 - v0};
    return true;
}

void MaskedQuad(TwoTextureVertex* v, const WalkStep& p, const FRect& s, const MaskFrame& f, uint32_t color)
{
    auto mu = [&](float cx) { return f.u + f.du * (cx - s.mX) / s.mWidth; };
    auto mv = [&](float cy) { return f.v + f.dv * (cy - s.mY) / s.mHeight; };
    float x0 = p.dx - 0.5f, y0 = p.dy - 0.5f, x1 = x0 + p.w, y1 = y0 + p.h;
    v[0] = {x0, y0, 0, color, p.u0, p.v0, mu(p.cx), mv(p.cy)};
    v[1] = {x0, y1, 0, color, p.u0, p.v1, mu(p.cx), mv(p.cy + p.h)};
    v[2] = {x1, y0, 0, color, p.u1, p.v0, mu(p.cx + p.w), mv(p.cy)};
    v[3] = {x1, y1, 0, color, p.u1, p.v1, mu(p.cx + p.w), mv(p.cy + p.h)};
}

} // namespace

void TextureData::BltMasked(const FRect& src, float x, float y, TextureData* mask, const FRect& maskRect,
                            uint32_t color)
{
    gpu::Device* device = GetDevice();
    if (!device)
        return;
    if ((mFlags & IMAGE_FLAG_SINGLE_FRAME) && mImage && !CreateTextures(mImage, &src))
        return;
    MaskFrame frame;
    if (src.mWidth > 0 && src.mHeight > 0 && FindMaskFrame(mask, maskRect, frame)) {
        device->SetFVF(kTwoTextureFVF);
        CheckD3DError(device->SetTexture(1, frame.texture), "SetTexture gTexture");
        WalkPieces(*this, src, x, y, [&](const WalkStep& p) {
            TwoTextureVertex v[4];
            MaskedQuad(v, p, src, frame, color);
            CheckD3DError(device->SetTexture(0, p.texture), "SetTexture gTexture");
            CheckD3DError(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(TwoTextureVertex)),
                          "DrawPrimitive (Tri) 1");
        });
    }
    device->SetFVF(kPlainFVF);
    device->SetTexture(1, nullptr);
}

void TextureData::BltMatrix(const Matrix4x4& matrix, const FRect& src, uint32_t color, float x, float y,
                            bool centred)
{
    gpu::Device* device = GetDevice();
    if (!device)
        return;
    if ((mFlags & IMAGE_FLAG_SINGLE_FRAME) && mImage && !CreateTextures(mImage, &src))
        return;
    float ox = centred ? -src.mWidth / 2 : 0, oy = centred ? -src.mHeight / 2 : 0;
    WalkPieces(*this, src, ox, oy, [&](const WalkStep& p) {
        PlainVertex v[4];
        MatrixQuad(v, matrix, p.dx, p.dy, x, y, color, p);
        CheckD3DError(device->SetTexture(0, p.texture), "SetTexture gTexture");
        CheckD3DError(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(PlainVertex)),
                      "DrawPrimitive (Tri) 3");
    });
}

void TextureData::BltBatch(const std::vector<BatchedBlt>& blits)
{
    if (!(mFlags & IMAGE_FLAG_SINGLE_FRAME) || !mImage) {
        DrawBatch(blits);
        return;
    }
    // The set holds one cell at a time: the records go cell by cell, each cell once.
    int cols = std::max(mImage->mNumCols, 1), rows = std::max(mImage->mNumRows, 1);
    float cw = float(std::max(mImage->mWidth / cols, 1)), ch = float(std::max(mImage->mHeight / rows, 1));
    std::vector<std::pair<long long, std::vector<BatchedBlt>>> cells;
    for (const BatchedBlt& b : blits) {
        long long key = (long long)std::floor((b.mSrcRect.mY + 0.5f) / ch) * cols +
                        (long long)std::floor((b.mSrcRect.mX + 0.5f) / cw);
        auto found = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.first == key; });
        if (found == cells.end())
            found = cells.insert(cells.end(), {key, {}});
        found->second.push_back(b);
    }
    for (const auto& [key, records] : cells)
        if (CreateTextures(mImage, &records.front().mSrcRect))
            DrawBatch(records);
}

namespace {

std::vector<gpu::RectQuad>& BlitRects()
{
    static std::vector<gpu::RectQuad> rects;
    return rects;
}

void RectVertices(PlainVertex* v, const gpu::RectQuad& q)
{
    v[0] = {q.x0, q.y0, 0, q.color, q.u0, q.v0};
    v[1] = {q.x0, q.y1, 0, q.color, q.u0, q.v1};
    v[2] = {q.x1, q.y0, 0, q.color, q.u1, q.v0};
    v[3] = {q.x1, q.y1, 0, q.color, q.u1, q.v1};
}

} // namespace

// Untransformed records as the device's rectangles, piece by piece: the corners Quad makes,
// without the vertex list where the device takes them so.
void TextureData::DrawBatchRects(gpu::Device* device, const std::vector<BatchedBlt>& blits)
{
    size_t n = blits.size(), k = mPieces.size();
    std::vector<gpu::RectQuad>& rects = BlitRects();
    Grow(rects, k * n);
    std::vector<size_t> quads(k, 0);
    Color lastColor = blits.empty() ? Color() : blits.front().mColor;
    uint32_t color = lastColor.ToInt();
    for (const BatchedBlt& b : blits) {
        if (!(b.mColor == lastColor)) {
            lastColor = b.mColor;
            color = lastColor.ToInt();
        }
        auto add = [&](const WalkStep& p) {
            size_t i = size_t(p.index);
            float x0 = p.dx - 0.5f, y0 = p.dy - 0.5f;
            rects[i * n + quads[i]++] = {x0, y0, p.dx - 0.5f + p.w, p.dy - 0.5f + p.h, p.u0, p.v0, p.u1, p.v1, color};
        };
        if (!OneStepWalk(*this, b.mSrcRect, b.mX, b.mY, add))
            WalkPieces(*this, b.mSrcRect, b.mX, b.mY, add);
    }
    for (size_t i = 0; i < k; ++i) {
        if (!quads[i])
            continue;
        CheckD3DError(device->SetTexture(0, mPieces[i].mTexture), "SetTexture");
        const gpu::RectQuad* list = &rects[i * n];
        gpu::Result r = device->DrawRects(list, int(quads[i]));
        if (r != gpu::kErrNotAvailable) {
            CheckD3DError(r, "DrawRects");
            continue;
        }
        std::vector<PlainVertex>& vertices = gBlitVertices();
        Grow(vertices, quads[i] * 4);
        for (size_t q = 0; q < quads[i]; ++q)
            RectVertices(&vertices[q * 4], list[q]);
        DrawQuadList(device, vertices.data(), quads[i], "DrawIndexedPrimitiveUP");
    }
}

void TextureData::DrawBatch(const std::vector<BatchedBlt>& blits)
{
    gpu::Device* device = GetDevice();
    if (!device || mPieces.empty())
        return;
    if (std::all_of(blits.begin(), blits.end(), [](const BatchedBlt& b) { return b.mSimple; })) {
        DrawBatchRects(device, blits);
        return;
    }
    size_t n = blits.size(), k = mPieces.size();
    std::vector<PlainVertex>& vertices = gBlitVertices();
    Grow(vertices, k * n * 4);
    std::vector<size_t> quads(k, 0);
    // Runs of one colour (a string's glyphs) convert it once.
    Color lastColor = blits.empty() ? Color() : blits.front().mColor;
    uint32_t color = lastColor.ToInt();
    for (const BatchedBlt& b : blits) {
        if (!(b.mColor == lastColor)) {
            lastColor = b.mColor;
            color = lastColor.ToInt();
        }
        float ox = b.mSimple ? b.mX : -b.mSrcRect.mWidth / 2, oy = b.mSimple ? b.mY : -b.mSrcRect.mHeight / 2;
        WalkPieces(*this, b.mSrcRect, ox, oy, [&](const WalkStep& p) {
            size_t i = size_t(p.index);
            PlainVertex* v = &vertices[i * n * 4 + quads[i] * 4];
            if (b.mSimple)
                Quad(v, p.dx - 0.5f, p.dy - 0.5f, p.dx - 0.5f + p.w, p.dy - 0.5f + p.h, color, p);
            else
                MatrixQuad(v, b.mMatrix, p.dx, p.dy, b.mX, b.mY, color, p);
            ++quads[i];
        });
    }
    for (size_t i = 0; i < k; ++i) {
        if (!quads[i])
            continue;
        CheckD3DError(device->SetTexture(0, mPieces[i].mTexture), "SetTexture");
        DrawQuadList(device, &vertices[i * n * 4], quads[i], "DrawIndexedPrimitiveUP");
    }
}

void TextureData::BltBatchMasked(TextureData* mask, const std::vector<BatchedMaskedBlt>& blits)
{
    gpu::Device* device = GetDevice();
    if (!device || mPieces.empty() || !mask || mask->mPieces.size() != 1)
        return;
    const TexturePiece& maskPiece = mask->mPieces[0];
    float mw = float(maskPiece.mWidth), mh = float(maskPiece.mHeight);
    size_t n = blits.size(), k = mPieces.size();
    Grow(gBlitVertices2Tex(), k * n * 4);
    std::vector<size_t> quads(k, 0);
    for (const BatchedMaskedBlt& b : blits) {
        MaskFrame frame{maskPiece.mTexture, b.mMaskRect.mX / mw, b.mMaskRect.mY / mh, b.mMaskRect.mWidth / mw,
                        b.mMaskRect.mHeight / mh};
        uint32_t color = b.mColor.ToInt();
        WalkPieces(*this, b.mSrcRect, b.mX, b.mY, [&](const WalkStep& p) {
            size_t i = size_t(p.index);
            MaskedQuad(&gBlitVertices2Tex()[i * n * 4 + quads[i] * 4], p, b.mSrcRect, frame, color);
            ++quads[i];
        });
    }
    device->SetFVF(kTwoTextureFVF);
    device->SetTexture(1, maskPiece.mTexture);
    for (size_t i = 0; i < k; ++i) {
        if (!quads[i])
            continue;
        CheckD3DError(device->SetTexture(0, mPieces[i].mTexture), "SetTexture");
        DrawQuadList(device, &gBlitVertices2Tex()[i * n * 4], quads[i], "DrawIndexedPrimitiveUP");
    }
    device->SetFVF(kPlainFVF);
    device->SetTexture(1, nullptr);
}

void TextureData::BltTriangles(const TriVertex (*triangles)[3], int count, uint32_t color, float x, float y)
{
    gpu::Device* device = GetDevice();
    if (!device || mPieces.empty() || count <= 0)
        return;
    auto vertexColor = [&](const TriVertex& t) { return t.mColor ? t.mColor : color; };
    if (mMaxU <= 1 && mMaxV <= 1) {
        CheckD3DError(device->SetTexture(0, mPieces[0].mTexture), "SetTexture");
        PlainVertex local[300];
        for (int start = 0; start < count; start += 100) {
            int n = std::min(100, count - start);
            for (int t = 0; t < n; ++t)
                for (int c = 0; c < 3; ++c) {
                    const TriVertex& tv = triangles[start + t][c];
                    local[t * 3 + c] = {tv.mX + x, tv.mY + y, 0, vertexColor(tv), tv.mU * mMaxU, tv.mV * mMaxV};
                }
            CheckD3DError(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, n, local, sizeof(PlainVertex)),
                          "DrawPrimitive (TriList)");
        }
        return;
    }
    for (int t = 0; t < count; ++t) {
        std::vector<ClipVertex> tri;
        float minU = mMaxU, minV = mMaxV, maxU = 0, maxV = 0;
        for (int c = 0; c < 3; ++c) {
            const TriVertex& tv = triangles[t][c];
            ClipVertex cv{tv.mX + x, tv.mY + y, tv.mU * mMaxU, tv.mV * mMaxV, vertexColor(tv)};
            minU = std::min(minU, cv.u), minV = std::min(minV, cv.v);
            maxU = std::max(maxU, cv.u), maxV = std::max(maxV, cv.v);
            tri.push_back(cv);
        }
        int c0 = std::max(0, int(std::floor(minU))), c1 = std::min(mPieceCols - 1, int(std::ceil(maxU)) - 1);
        int r0 = std::max(0, int(std::floor(minV))), r1 = std::min(mPieceRows - 1, int(std::ceil(maxV)) - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                std::vector<ClipVertex> part = ClipAgainst(tri, false, float(c), true);
                part = ClipAgainst(part, false, float(c + 1), false);
                part = ClipAgainst(part, true, float(r), true);
                part = ClipAgainst(part, true, float(r + 1), false);
                if (part.size() < 3 || part.size() > 100)
                    continue;
                const TexturePiece& piece = mPieces[size_t(r * mPieceCols + c)];
                float su = c == mPieceCols - 1 ? float(mPieces[0].mWidth) / float(piece.mWidth) : 1.0f;
                float sv = r == mPieceRows - 1 ? float(mPieces[0].mHeight) / float(piece.mHeight) : 1.0f;
                PlainVertex fan[100];
                for (size_t i = 0; i < part.size(); ++i)
                    fan[i] = {part[i].x, part[i].y, 0, part[i].color, (part[i].u - float(c)) * su,
                              (part[i].v - float(r)) * sv};
                CheckD3DError(device->SetTexture(0, piece.mTexture), "SetTexture gTexture");
                CheckD3DError(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleFan, int(part.size()) - 2, fan,
                                                      sizeof(PlainVertex)),
                              "DrawPrimitive (Tri) 4");
            }
        }
    }
}

void TextureData::BltGrid(const Matrix4x4& matrix, const FRect& src, int columns, int rows, uint32_t color, float x,
                          float y)
{
    gpu::Device* device = GetDevice();
    if (!device)
        return;
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // One draw holds at most 65,536 vertices.
    if ((size_t(columns) + 1) * (size_t(rows) + 1) > 65536)
        return;
    if ((mFlags & IMAGE_FLAG_SINGLE_FRAME) && mImage && !CreateTextures(mImage, &src))
        return;
    size_t vertexCount = size_t(columns + 1) * size_t(rows + 1);
    Grow(gBlitVerticesNormal(), vertexCount);
    Grow(gBlitIndices(), size_t(columns) * size_t(rows) * 6);

    float a[3], b[3];
    matrix.TransformPoint(0, 1, 0, a[0], a[1], a[2]);
    matrix.TransformPoint(1, 0, 0, b[0], b[1], b[2]);
    float normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    NormalizeVector3(normal);

    float w = src.mWidth, h = src.mHeight, u0, v0, u1, v1;
    gpu::Texture* texture = GetPiece(src.mX, src.mY, &w, &h, &u0, &v0, &u1, &v1, nullptr);
    if (!texture)
        return;
    float corners[4][3];
    const float local[4][2] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}};
    for (int i = 0; i < 4; ++i) {
        float out[4];
        matrix.TransformVector4(local[i][0], local[i][1], 0, 1, out);
        corners[i][0] = out[0] + x - 0.5f;
        corners[i][1] = out[1] + y - 0.5f;
        corners[i][2] = out[2];
    }
    const float* tl = corners[0];
    const float* bl = corners[1];
    const float* tr = corners[2];
    const float* br = corners[3];
    for (int r = 0; r <= rows; ++r) {
        float t = float(r) / float(rows);
        for (int c = 0; c <= columns; ++c) {
            float s = float(c) / float(columns);
            float lx = tl[0] * (1 - t) + bl[0] * t, ly = tl[1] * (1 - t) + bl[1] * t;
            float rx = tr[0] * (1 - t) + br[0] * t, ry = tr[1] * (1 - t) + br[1] * t;
            gBlitVerticesNormal()[size_t(r) * size_t(columns + 1) + size_t(c)] = {
                lx * (1 - s) + rx * s, ly * (1 - s) + ry * s, tl[2], normal[0], normal[1], normal[2], color,
                u0 * (1 - s) + u1 * s, v0 * (1 - t) + v1 * t};
        }
    }
    size_t at = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            uint16_t ia = uint16_t(r * (columns + 1) + c), ib = uint16_t(ia + columns + 1);
            const uint16_t cell[6] = {ia, ib, uint16_t(ia + 1), uint16_t(ia + 1), ib, uint16_t(ib + 1)};
            std::copy(cell, cell + 6, &gBlitIndices()[at]);
            at += 6;
        }
    CheckD3DError(device->SetTexture(0, texture), "SetTexture");
    device->SetFVF(kLitFVF);
    CheckD3DError(device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(vertexCount),
                                                 columns * rows * 2, gBlitIndices().data(), gBlitVerticesNormal().data(),
                                                 int(sizeof(LitVertex))),
                  "DrawIndexedPrimitiveUP");
    device->SetFVF(kPlainFVF);
}

void FreeVertexScratchBuffers()
{
    // The arrays are shared by every drawing operation, which runs under the device lock.
    D3DInterface* renderer = GetImageHost() ? GetImageHost()->GetImageRenderer() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (renderer)
        lock = std::unique_lock<std::recursive_mutex>(renderer->mDeviceLock);
    std::vector<PlainVertex>().swap(gBlitVertices());
    std::vector<gpu::RectQuad>().swap(BlitRects());
    std::vector<TwoTextureVertex>().swap(gBlitVertices2Tex());
    std::vector<LitVertex>().swap(gBlitVerticesNormal());
    std::vector<uint16_t>().swap(gBlitIndices());
}

// ---- the renderer's textured blits ----

namespace {

// The common start of every textured blit; false when nothing may be drawn.
bool BeginTexturedBlit(D3DInterface* renderer, Image* source, const DrawState* state, const FRect* clip)
{
    if (!source || !source->mTextureData || !renderer->BeginScene())
        return false;
    renderer->SetDrawState(state, source);
    renderer->SetClipRect(clip);
    return true;
}

} // namespace

void D3DInterface::Blt(Image* source, float x, float y, const FRect& sourceRect, const Color& color,
                       const DrawState* state)
{
    if (BeginTexturedBlit(this, source, state, nullptr))
        source->mTextureData->Blt(sourceRect, x, y, color.ToInt());
}

void D3DInterface::BltMatrix(Image* source, float x, float y, const Matrix4x4& matrix, const FRect* clip,
                             const Color& color, const DrawState* state, const FRect& sourceRect, bool centered)
{
    if (BeginTexturedBlit(this, source, state, clip))
        source->mTextureData->BltMatrix(matrix, sourceRect, color.ToInt(), x, y, centered);
}

void D3DInterface::BltMirror(Image* source, float x, float y, const FRect& sourceRect, const Color& color,
                             const DrawState* state)
{
    Matrix4x4 m;
    m.SetIdentity();
    m.Translate(-sourceRect.mWidth, 0, 0);
    m.Scale(-1, 1, 1);
    m.Translate(x, y, 0);
    if (BeginTexturedBlit(this, source, state, nullptr))
        source->mTextureData->BltMatrix(m, sourceRect, color.ToInt(), 0, 0, false);
}

void D3DInterface::StretchBlt(Image* source, const FRect& destRect, const FRect& sourceRect, const FRect* clip,
                              const Color& color, const DrawState* state, bool mirror)
{
    if (sourceRect.mWidth == 0 || sourceRect.mHeight == 0)
        return;
    float sx = destRect.mWidth / sourceRect.mWidth, sy = destRect.mHeight / sourceRect.mHeight;
    Matrix4x4 m;
    m.SetIdentity();
    if (mirror) {
        m.Translate(-sourceRect.mWidth, 0, 0);
        m.Scale(-sx, sy, 1);
    } else {
        m.Scale(sx, sy, 1);
    }
    m.Translate(destRect.mX, destRect.mY, 0);
    if (BeginTexturedBlit(this, source, state, clip))
        source->mTextureData->BltMatrix(m, sourceRect, color.ToInt(), 0, 0, false);
}

void D3DInterface::BltRotated(Image* source, float x, float y, const FRect& sourceRect, const FRect* clip,
                              const Color& color, const DrawState* state, double angle, float centerX, float centerY)
{
    Matrix4x4 m;
    m.SetIdentity();
    m.Translate(-centerX, -centerY, 0);
    m.RotateZ(float(angle));
    m.Translate(x + centerX, y + centerY, 0);
    if (BeginTexturedBlit(this, source, state, clip))
        source->mTextureData->BltMatrix(m, sourceRect, color.ToInt(), 0, 0, false);
}

void D3DInterface::BltMasked(Image* source, Image* mask, float x, float y, const FRect& sourceRect,
                             const FRect& maskRect, const Color& color, const DrawState* state)
{
    if (!mask || !mask->mTextureData)
        return;
    if (BeginTexturedBlit(this, source, state, nullptr))
        source->mTextureData->BltMasked(sourceRect, x, y, mask->mTextureData, maskRect, color.ToInt());
}

void RendererBltBatch(D3DInterface* renderer, Image* source, const std::vector<BatchedBlt>& blits,
                      const DrawState* state)
{
    if (BeginTexturedBlit(renderer, source, state, nullptr))
        source->mTextureData->BltBatch(blits);
}

void RendererBltBatchMasked(D3DInterface* renderer, Image* source, Image* mask,
                            const std::vector<BatchedMaskedBlt>& blits, const DrawState* state)
{
    if (!mask || !mask->mTextureData || mask->mTextureData->mPieces.size() != 1)
        return;
    if (BeginTexturedBlit(renderer, source, state, nullptr))
        source->mTextureData->BltBatchMasked(mask->mTextureData, blits);
}

void RendererBltTriangles(D3DInterface* renderer, Image* source, const TriVertex (*triangles)[3], int count,
                          const Color& color, const DrawState* state, float x, float y)
{
    if (BeginTexturedBlit(renderer, source, state, nullptr))
        source->mTextureData->BltTriangles(triangles, count, color.ToInt(), x, y);
}

void RendererBltGrid(D3DInterface* renderer, Image* source, const Matrix4x4& matrix, const FRect& sourceRect,
                     int columns, int rows, const FRect* clip, const Color& color, const DrawState* state, float x,
                     float y)
{
    if (BeginTexturedBlit(renderer, source, state, clip))
        source->mTextureData->BltGrid(matrix, sourceRect, columns, rows, color.ToInt(), x, y);
}
