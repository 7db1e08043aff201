// The SIMD span kernels give the same bytes as the scalar reference.
#include "SimdLevelsHere.h"
#include "platform/gpu/soft/SpanKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace gpu::soft;

namespace {

// Makes n random ARGB pixels. With premultiplied set, each colour byte is scaled by alpha and so
// can't exceed it; otherwise colours may be larger than alpha, which makes source-over saturate.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, int n, bool premultiplied)
{
    std::vector<uint32_t> p(static_cast<size_t>(n));
    std::uniform_int_distribution<uint32_t> any;
    for (auto& v : p) {
        v = any(rng);
        if (premultiplied) {
            uint32_t a = v >> 24, r = Mul255((v >> 16) & 0xFF, a), g = Mul255((v >> 8) & 0xFF, a), b = Mul255(v & 0xFF, a);
            v = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // The edge values every kernel must get right.
    const uint32_t edges[] = {0, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0x80808080u, 0x01010101u, 0xFE7F3F1Fu};
    // Steps of five scatter the edge values: with 8 pixels they land at 0, 5, 2, 7, 4, 1 and 6.
    // They are written after the premultiplying, so a premultiplied row can still hold 0x00FFFFFF,
    // colour without alpha. A row shorter than the list takes just the first few.
    for (size_t i = 0; i < std::size(edges) && i < p.size(); ++i)
        p[i * 5 % p.size()] = edges[i];
    return p;
}

// The scalar reference of a rectangle's source-over (tinted unless the tint is white), row by
// row, into a copy of target from pixel first on.
std::vector<uint32_t> OverRowByRow(std::vector<uint32_t> target, int first, int dstPitch, const uint32_t* texels,
                                   int srcPitch, int w, int h, uint32_t tint)
{
    // The pitches count pixels, not bytes. Only w pixels of a row are blended, so the padding in
    // the returned copy keeps its old values, and comparing whole buffers also reveals writes
    // outside the rectangle.
    for (int y = 0; y < h; ++y) {
        uint32_t* d = target.data() + first + y * dstPitch;
        const uint32_t* t = texels + y * srcPitch;
        if (tint == 0xFFFFFFFFu)
            ScalarKernels().blend[int(BlendKind::Over)](d, t, w);
        else
            ScalarKernels().overTinted(d, t, w, tint);
    }
    return target;
}


// The expected value is a * b / 255 rounded to nearest, in integers: adding 255 before dividing by
// 510 adds one half. For 1 * 128 that is (256 + 255) / 510 = 1, for 1 * 127 it is 509 / 510 = 0.
// All 65536 pairs are tried.
TEST(SpanKernels, Mul255IsExactRounding)
{
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(Mul255(a, b), (a * b * 2 + 255) / 510) << a << " " << b;
}

// Compares each kernel of each level byte for byte with the scalar one on the same input. The
// scalar shortcuts are themselves checked against the plain steps they stand for, so a mistake
// common to a scalar and a SIMD shortcut is also found.
TEST(SpanKernels, SimdLevelsMatchTheScalarReference)
{
    const std::vector<SimdLevel> levels = SimdLevelsHere(false);
    // A fixed seed gives the same pixels on each run, so a failure can be repeated. Adding or
    // removing a draw changes all the data after it.
    std::mt19937 rng(1234);
    // Lengths just below, at and just above multiples of 4 and 8 make the kernels handle leftover
    // pixels; 257 is a long row with one pixel over.
    for (int n : {1, 3, 4, 7, 8, 9, 15, 16, 33, 257}) {
        for (bool premultiplied : {true, false}) {
            auto src = RandomPixels(rng, n, premultiplied), dst = RandomPixels(rng, n, true);
            uint32_t color = 0x80FF4010u;
            for (SimdLevel level : levels) {
                const SpanKernels& k = KernelsFor(level);
                // Running up to Count means that a blend kind added before it is tested without a
                // change here.
                for (int kind = 0; kind < int(BlendKind::Count); ++kind) {
                    // Blending works in place, so both sides need a fresh copy of dst.
                    auto a = dst, b = dst;
                    ScalarKernels().blend[kind](a.data(), src.data(), n);
                    k.blend[kind](b.data(), src.data(), n);
                    ASSERT_EQ(a, b) << "blend " << kind << " n " << n << " level " << int(level);
                }
                std::vector<uint32_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
                {
                    // The fused tinted source-over equals tinting, then blending.
                    auto fused = dst, twoSteps = dst;
                    // The tinted pixels are rounded to bytes before the blend. Equality with this
                    // path means a fused kernel must give the result of both roundings; keeping
                    // more precision in between could change the last bit.
                    std::vector<uint32_t> tinted(static_cast<size_t>(n));
                    ScalarKernels().modulateConst(tinted.data(), src.data(), n, color);
                    ScalarKernels().blend[int(BlendKind::Over)](twoSteps.data(), tinted.data(), n);
                    k.overTinted(fused.data(), src.data(), n, color);
                    ASSERT_EQ(fused, twoSteps) << "overTinted n " << n;
                    auto scalarFused = dst;
                    ScalarKernels().overTinted(scalarFused.data(), src.data(), n, color);
                    ASSERT_EQ(scalarFused, twoSteps);
                }
                // The colours are half transparent with red above its alpha, opaque, fully clear,
                // and black with the smallest non-zero alpha.
                for (uint32_t solid : {color, 0xFF20A0C0u, 0u, 0x01000000u}) {
                    // One colour over a row is source-over of a row of that colour; a fill sets it.
                    std::vector<uint32_t> row(static_cast<size_t>(n), solid);
                    auto expected = dst, scalar = dst, simd = dst, filled = dst;
                    ScalarKernels().blend[int(BlendKind::Over)](expected.data(), row.data(), n);
                    ScalarKernels().overSolid(scalar.data(), n, solid);
                    k.overSolid(simd.data(), n, solid);
                    ASSERT_EQ(scalar, expected) << "overSolid n " << n;
                    ASSERT_EQ(simd, expected) << "overSolid n " << n << " level " << int(level);
                    // A fill ignores what was there: even the colour 0, which source-over leaves
                    // without effect, must replace the pixels.
                    k.fill(filled.data(), n, solid);
                    ASSERT_EQ(filled, row) << "fill n " << n << " level " << int(level);
                }
                // White leaves the texels as they are, so it is compared with plain source-over;
                // the other tint goes through overTinted.
                for (uint32_t tint : {0xFFFFFFFFu, color}) {
                    // Rows of a rectangle in one call, with pitches wider than the rows.
                    const int h = 3, pitch = n + 5;
                    auto target = RandomPixels(rng, pitch * h, true), texels = RandomPixels(rng, (n + 2) * h, true);
                    auto rows = target, rect = target, scalarRect = target;
                    for (int y = 0; y < h; ++y) {
                        // The rectangle starts 2 pixels into a target row and 1 into a texel row,
                        // with padding left over on the right. A kernel that mixes up the two
                        // pitches or writes into the padding fails the comparison.
                        uint32_t* d = rows.data() + y * pitch + 2;
                        const uint32_t* t = texels.data() + y * (n + 2) + 1;
                        if (tint == 0xFFFFFFFFu)
                            ScalarKernels().blend[int(BlendKind::Over)](d, t, n);
                        else
                            ScalarKernels().overTinted(d, t, n, tint);
                    }
                    k.overRect(rect.data() + 2, pitch, texels.data() + 1, n + 2, n, h, tint);
                    ScalarKernels().overRect(scalarRect.data() + 2, pitch, texels.data() + 1, n + 2, n, h, tint);
                    ASSERT_EQ(rect, rows) << "overRect n " << n << " level " << int(level);
                    ASSERT_EQ(scalarRect, rows) << "overRect n " << n;
                }
                // From here on a and b are plain outputs that each kernel overwrites, so they can
                // be reused without a reset.
                ScalarKernels().modulateConst(a.data(), src.data(), n, color);
                k.modulateConst(b.data(), src.data(), n, color);
                ASSERT_EQ(a, b) << "modulateConst n " << n;
                ScalarKernels().modulate(a.data(), src.data(), dst.data(), n);
                k.modulate(b.data(), src.data(), dst.data(), n);
                ASSERT_EQ(a, b) << "modulate n " << n;
                // Weights run from 0, the first row alone, to 256, the second row alone. 256 does
                // not fit in a byte, so it is an edge case for the kernels.
                for (uint32_t weight : {0u, 1u, 77u, 128u, 255u, 256u}) {
                    // The result is four 16-bit words per pixel, one per channel, still scaled by
                    // 256.
                    std::vector<uint16_t> ca(static_cast<size_t>(n) * 4), cb(ca.size());
                    ScalarKernels().verticalLerp(ca.data(), src.data(), dst.data(), n, weight);
                    k.verticalLerp(cb.data(), src.data(), dst.data(), n, weight);
                    ASSERT_EQ(ca, cb) << "verticalLerp n " << n << " weight " << weight;
                }
                // One column more than n, because an index of n - 1 also reads its right
                // neighbour, column n.
                std::vector<uint16_t> columns(static_cast<size_t>(n + 1) * 4);
                // The largest word is 255 * 256 = 65280, a full channel at full weight. It is
                // above the signed 16-bit range, so kernels must treat the words as unsigned.
                for (size_t c = 0; c < columns.size(); ++c) // the range of verticalLerp's words, and its ends
                    columns[c] = uint16_t(c % 7 == 0 ? 65280 : c % 11 == 0 ? 0 : rng() % 65281);
                std::vector<int32_t> index(static_cast<size_t>(n));
                std::vector<uint16_t> weights(static_cast<size_t>(n) * 8);
                for (int i = 0; i < n; ++i) {
                    // Indices come in no order and may repeat, so a kernel can't assume that
                    // neighbouring outputs read neighbouring columns.
                    index[size_t(i)] = int32_t(rng() % uint32_t(n));
                    // The weight of one output takes up eight words, hence the step of 8. Every
                    // fifth output gets 256, the right column alone.
                    ExpandWeight(weights.data() + 8 * i, i % 5 == 0 ? 256 : uint32_t(rng() % 257));
                }
                ScalarKernels().horizontalLerp(a.data(), columns.data(), index.data(), weights.data(), n);
                k.horizontalLerp(b.data(), columns.data(), index.data(), weights.data(), n);
                ASSERT_EQ(a, b) << "horizontalLerp n " << n;
                // The other order: texel pairs across a row of n + 1 texels, then two such rows.
                std::vector<uint32_t> row(src.begin(), src.end());
                // This is texel n, the right neighbour read when an index is n - 1.
                row.push_back(dst[0]);
                std::vector<uint16_t> pa(static_cast<size_t>(n) * 4), pb(pa.size());
                ScalarKernels().pairLerp(pa.data(), row.data(), index.data(), weights.data(), n);
                k.pairLerp(pb.data(), row.data(), index.data(), weights.data(), n);
                ASSERT_EQ(pa, pb) << "pairLerp n " << n;
                for (uint32_t weight : {0u, 1u, 128u, 255u, 256u}) {
                    // The second row is the same buffer one pixel further on. The n + 1 columns
                    // are just enough for two overlapping rows of n.
                    ScalarKernels().rowLerp(a.data(), columns.data(), columns.data() + 4, n, weight);
                    k.rowLerp(b.data(), columns.data(), columns.data() + 4, n, weight);
                    ASSERT_EQ(a, b) << "rowLerp n " << n << " weight " << weight;
                }
            }
        }
    }
}

// Rectangles of every width up to two vectors and a bit, at the start and at the very end of
// their buffers (the last pixel of the rectangle the last of the buffer): the pixels of the
// rows as blended one by one, nothing outside them touched, nothing past the buffers read.
TEST(SpanKernels, RectanglesOfNarrowRowsMatchTheScalarReference)
{
    const std::vector<SimdLevel> levels = SimdLevelsHere(false);
    std::mt19937 rng(77);
    for (int w = 1; w <= 17; ++w)
        for (int h : {1, 5})
            for (bool atEnd : {false, true})
                for (uint32_t tint : {0xFFFFFFFFu, 0xC0806040u, 0xFFE0C080u}) {
                    // Different pitches for target and texels show up a kernel that uses one for
                    // both.
                    const int margin = 3, dstPitch = w + margin, srcPitch = w + 2;
                    // At the end the rectangle is pushed right by the padding and down by the
                    // spare row. With w = 1 and h = 1 the target has 8 pixels and the rectangle
                    // starts at 1 * 4 + 3 = 7, the last one.
                    const int dstX = atEnd ? margin : 0, srcX = atEnd ? 2 : 0, dstY = atEnd ? 1 : 0;
                    auto target = RandomPixels(rng, dstPitch * (h + 1), true);
                    auto texels = RandomPixels(rng, srcPitch * h, true);
                    // Computed once from the untouched target, which each level then copies again
                    // for its own run.
                    const auto expected = OverRowByRow(target, dstY * dstPitch + dstX, dstPitch, texels.data() + srcX,
                                                       srcPitch, w, h, tint);
                    for (SimdLevel level : levels) {
                        auto rect = target;
                        KernelsFor(level).overRect(rect.data() + dstY * dstPitch + dstX, dstPitch,
                                                   texels.data() + srcX, srcPitch, w, h, tint);
                        ASSERT_EQ(rect, expected) << "w " << w << " h " << h << (atEnd ? " at the end" : "")
                                                  << " tint " << std::hex << tint << " level " << int(level);
                    }
                }
}

// Glyph cells: rows of texels all opaque, all clear, or one row of each in a pair, over any
// target, tinted and not, as blended one by one.
TEST(SpanKernels, NarrowRectanglesOfOpaqueAndClearRowsMatchTheScalarReference)
{
    const std::vector<SimdLevel> levels = SimdLevelsHere(false);
    std::mt19937 rng(5);
    // Row kinds, by row: o opaque, c clear (zero), z alpha 0 with colour left in (not
    // premultiplied), m mixed, x one opaque pixel in a clear row.
    const char* const patterns[] = {"oooooo", "cccccc", "ocococ", "cococo", "zzzz", "mmmmm", "oocc", "ccoo", "xcxco"};
    // The widths lie around the 8-pixel mark as well as below it. The tint 0x80FFFFFF makes opaque
    // texels half transparent, so a kernel can't choose its path from the texel alpha alone.
    for (const char* pattern : patterns)
        for (int w : {1, 2, 5, 7, 8, 9, 16})
            for (uint32_t tint : {0xFFFFFFFFu, 0xFFE0C080u, 0x80FFFFFFu}) {
                // The pattern has one letter per row, so its length is the height. The pitch
                // leaves one pixel of padding, which must stay as it was.
                const int h = int(std::strlen(pattern)), pitch = w + 1;
                auto target = RandomPixels(rng, pitch * h, true);
                std::vector<uint32_t> texels = RandomPixels(rng, pitch * h, true);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint32_t& t = texels[size_t(y * pitch + x)];
                        switch (pattern[y]) {
                        // Raising alpha to 255 keeps the colours valid as premultiplied ones,
                        // since none can exceed it.
                        case 'o': t |= 0xFF000000u; break;
                        case 'c': t = 0; break;
                        // Source-over still adds the colour of such a pixel, so a row may be
                        // skipped when its texels are zero, but not merely because their alpha is.
                        case 'z': t &= 0x00FFFFFFu; break;
                        // The opaque pixel sits at w / 2: at 2 for a width of 5, at 0 for a width
                        // of 1. A kernel that judges a row by its first texel would miss it in the
                        // wider rows.
                        case 'x': t = x == w / 2 ? 0xFF204060u : 0; break;
                        default: break;
                        }
                    }
                const auto expected = OverRowByRow(target, 0, pitch, texels.data(), pitch, w, h, tint);
                for (SimdLevel level : levels) {
                    auto rect = target;
                    KernelsFor(level).overRect(rect.data(), pitch, texels.data(), pitch, w, h, tint);
                    ASSERT_EQ(rect, expected) << pattern << " w " << w << " tint " << std::hex << tint << " level "
                                              << int(level);
                }
            }
}

TEST(SpanKernels, LongRowLerpsMatchTheScalarReferenceAtAnyAlignment)
{
    // Rows this long are written around the cache, from the first aligned pixel on.
    const std::vector<SimdLevel> levels = SimdLevelsHere(false);
    std::mt19937 rng(99);
    const int n = 1500;
    std::vector<uint16_t> top(size_t(n) * 4), bottom(top.size());
    for (size_t c = 0; c < top.size(); ++c) {
        top[c] = uint16_t(rng() % 65281);
        bottom[c] = uint16_t(c % 9 == 0 ? 65280 : rng() % 65281);
    }
    // Eight spare pixels stay after the row. The call writes n - offset pixels from offset on, so
    // it ends at index n whatever the offset.
    std::vector<uint32_t> a(size_t(n) + 8), b(a.size());
    for (SimdLevel level : levels)
        for (int offset = 0; offset < 8; ++offset)
            for (uint32_t weight : {0u, 93u, 256u}) {
                // Both buffers are refilled so that the pixels before the offset and after the row
                // start out equal; a stray write there then fails the comparison. Offsets 0 to 7
                // cover each position a 4-byte pixel can have in a 32-byte block.
                std::fill(a.begin(), a.end(), 0x5A5A5A5Au);
                std::fill(b.begin(), b.end(), 0x5A5A5A5Au);
                ScalarKernels().rowLerp(a.data() + offset, top.data(), bottom.data(), n - offset, weight);
                KernelsFor(level).rowLerp(b.data() + offset, top.data(), bottom.data(), n - offset, weight);
                ASSERT_EQ(a, b) << "level " << int(level) << " offset " << offset << " weight " << weight;
            }
}

TEST(SpanKernels, AffineBilinearMatchesTheScalarReference)
{
    const std::vector<SimdLevel> levels = SimdLevelsHere(false);
    std::mt19937 rng(99);
    // Positions are 16.16 fixed point. The largest x is 21 and 65535/65536, whose right neighbour
    // is texel 22, the last of the 23; y stops below 16 in the same way.
    const int w = 23, h = 17, pitch = 29; // rows padded past the width
    auto texels = RandomPixels(rng, pitch * h, true);
    // Anywhere from texel 0 to just short of the last texel, so that the right and lower
    // neighbours exist.
    std::uniform_int_distribution<int64_t> x(0, int64_t(w - 2) * 65536 + 65535), y(0, int64_t(h - 2) * 65536 + 65535);
    for (int n : {1, 2, 3, 8, 31, 100}) {
        for (int round = 0; round < 20; ++round) {
            int64_t tx = x(rng), ty = y(rng), ex = x(rng), ey = y(rng);
            if (round == 0) // whole texel positions: the weights are 0
                tx &= ~int64_t(0xFFFF), ty &= ~int64_t(0xFFFF), ex = tx, ey = ty;
            // The division rounds toward zero, so start plus n - 1 steps can't pass the chosen end
            // and all samples stay within the allowed range. A single pixel has no step, which
            // also avoids dividing by zero.
            int64_t sx = n > 1 ? (ex - tx) / (n - 1) : 0, sy = n > 1 ? (ey - ty) / (n - 1) : 0;
            // Different start values keep a pixel that a kernel failed to write from passing as
            // equal.
            std::vector<uint32_t> a(size_t(n), 1), b(size_t(n), 2);
            ScalarKernels().bilinear(a.data(), texels.data(), pitch, tx, ty, sx, sy, n);
            // The reference itself: the four texels weighted by 8-bit fractions.
            int64_t last = n - 1;
            int64_t lx = tx + sx * last, ly = ty + sy * last;
            const uint32_t* p = texels.data() + (ly >> 16) * pitch + (lx >> 16);
            // The upper 8 of the 16 fraction bits are the weight: a fraction of 0x8000 gives 128.
            uint32_t fx = uint32_t(lx >> 8) & 0xFF, fy = uint32_t(ly >> 8) & 0xFF;
            // The four weights add up to 256 * 256 = 65536, so adding 32768 and shifting by 16
            // rounds to nearest. At fx = fy = 128 each texel counts 16384, a quarter.
            uint32_t alpha = ((p[0] >> 24) * (256 - fx) * (256 - fy) + (p[1] >> 24) * fx * (256 - fy) +
                              (p[pitch] >> 24) * (256 - fx) * fy + (p[pitch + 1] >> 24) * fx * fy + 32768) >> 16;
            ASSERT_EQ(a[size_t(last)] >> 24, alpha);
            for (SimdLevel level : levels) {
                KernelsFor(level).bilinear(b.data(), texels.data(), pitch, tx, ty, sx, sy, n);
                ASSERT_EQ(a, b) << "n " << n << " level " << int(level);
            }
        }
    }
}

// The vertical half keeps its words unrounded at 256 times the channel value, so the horizontal
// half rounds once, at the end. That is why the two together can equal the directly weighted sum
// exactly.
TEST(SpanKernels, TwoHalvesOfBilinearGiveTheFullWeightedSum)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 2000; ++trial) {
        uint32_t t[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())}; // top-left, top-right, bottom-left, bottom-right
        // Both weights include 256, where the right column or the lower row counts alone.
        uint32_t fx = uint32_t(rng() % 257), fy = uint32_t(rng() % 257);
        uint32_t top[2] = {t[0], t[1]}, bottom[2] = {t[2], t[3]};
        uint16_t columns[8];
        ScalarKernels().verticalLerp(columns, top, bottom, 2, fy);
        // Index 0 blends columns 0 and 1, the left and right results of the vertical half.
        int32_t index = 0;
        uint32_t out = 0;
        uint16_t lanes[8];
        ExpandWeight(lanes, fx);
        ScalarKernels().horizontalLerp(&out, columns, &index, lanes, 1);
        for (int c = 0; c < 4; ++c) {
            auto ch = [c](uint32_t p) { return (p >> (8 * c)) & 0xFF; };
            // With a single corner at 255 and both weights at 128 the sum is 255 * 16384 =
            // 4177920, and the rounded result is 64.
            uint32_t sum = ch(t[0]) * (256 - fx) * (256 - fy) + ch(t[1]) * fx * (256 - fy) +
                           ch(t[2]) * (256 - fx) * fy + ch(t[3]) * fx * fy;
            ASSERT_EQ(ch(out), (sum + 32768) >> 16);
        }
    }
}

// Fixed inputs and results pin down the scalar blends, which the other tests use as their
// reference. Sums clamp at the top, 0x80 + 0x90 giving 0xFF, and RevSubtract takes the source from
// the target and stops at 0.
TEST(SpanKernels, ReferenceFormulas)
{
    struct Case {
        BlendKind kind;
        uint32_t dst, src, expected;
    } cases[] = {
        {BlendKind::Over, 0xFF000000u, 0x00000000u, 0xFF000000u},
        {BlendKind::Over, 0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {BlendKind::Over, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFFF0000u},
        // A source that is not premultiplied saturates instead of wrapping.
        {BlendKind::Over, 0xFFFFFFFFu, 0x10FFFFFFu, 0xFFFFFFFFu},
        {BlendKind::Add, 0x80808080u, 0x90909090u, 0xFFFFFFFFu},
        {BlendKind::RevSubtract, 0x10101010u, 0x20202020u, 0u},
        {BlendKind::Multiply, 0xFFFFFFFFu, 0x80402010u, 0x80402010u},
    };
    for (const Case& c : cases) {
        uint32_t d = c.dst;
        // The target is overwritten with the result, so the blend runs on a copy of the case's
        // dst.
        ScalarKernels().blend[int(c.kind)](&d, &c.src, 1);
        EXPECT_EQ(d, c.expected) << int(c.kind);
    }
}

} // namespace
