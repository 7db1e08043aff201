/*
 * Opens font faces by family name or file and checks their metrics, string widths and glyph
 * bitmaps. The faces come from the fonts installed on the machine, so the tests compare sizes and
 * sums with each other and expect few exact numbers. Open and OpenFile hand back a null pointer on
 * failure, which is why each face is checked before use.
 */
#include "platform/font/FontFace.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using fontface::FontFace;

TEST(FontFace, NamesOfMissingFacesResolveToAnInstalledOne) {
    for (const char* name : {"Tahoma", "Arial Unicode MS", "DejaVu Sans"}) {
        std::unique_ptr<FontFace> face = FontFace::Open(name, 13, false, false);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_FALSE(face->File().empty());
        EXPECT_EQ(face->PixelHeight(), 13);
        EXPECT_GT(face->Ascent(), 0) << name;
        EXPECT_GT(face->Height(), face->Ascent()) << name;
        EXPECT_LT(face->Height(), 13 * 2) << name;
    }
}

TEST(FontFace, MetricsGrowWithTheSize) {
    auto small = FontFace::Open("Tahoma", 11, false, false);
    auto big = FontFace::Open("Tahoma", 33, false, false);
    ASSERT_TRUE(small && big);
    // 33 is three times 11, so asking for more than double leaves room for rounding to whole
    // pixels.
    EXPECT_GT(big->Ascent(), small->Ascent() * 2);
    EXPECT_GT(big->Height(), small->Height() * 2);
    EXPECT_GT(big->Advance(U'M'), small->Advance(U'M') * 2);
}

TEST(FontFace, StringWidthIsTheSumOfAdvancesAndKerning) {
    auto face = FontFace::Open("Arial Unicode MS", 16, false, false);
    ASSERT_NE(face, nullptr);
    const std::wstring text = L"AVATAR Tolvane, 1.5 Wy";
    int sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        sum += face->Advance(static_cast<char32_t>(text[i]));
        // Kerning belongs to a pair, so the first character has none: n characters add n advances
        // and n - 1 kernings.
        if (i > 0)
            sum += face->Kerning(static_cast<char32_t>(text[i - 1]), static_cast<char32_t>(text[i]));
    }
    EXPECT_EQ(face->MeasureString(text), sum);
    EXPECT_GT(sum, 0);
    EXPECT_EQ(face->MeasureString(L""), 0);
}

TEST(FontFace, GlyphsCarryCoverage) {
    auto face = FontFace::Open("Tahoma", 20, false, false);
    ASSERT_NE(face, nullptr);
    const fontface::Glyph& a = face->GetGlyph(U'H');
    ASSERT_GT(a.width, 0);
    ASSERT_GT(a.height, 0);
    // One byte per pixel with no padding between rows, so a pixel is found at y * width + x.
    EXPECT_EQ(a.coverage.size(), static_cast<std::size_t>(a.width * a.height));
    EXPECT_LE(a.top, face->Ascent());
    int full = 0;
    for (std::uint8_t c : a.coverage)
        full += c == 255;
    EXPECT_GT(full, 0);  // the stems of an H are solid
    const fontface::Glyph& space = face->GetGlyph(U' ');
    EXPECT_GT(space.advance, 0);
    // A space moves the pen but has no bitmap, so callers must accept empty coverage.
    EXPECT_TRUE(space.coverage.empty());
    // A character no face has still yields a glyph, without failing.
    EXPECT_GE(face->GetGlyph(U'\U0010FFFD').advance, 0);
}

TEST(FontFace, BoldIsWiderThanRegular) {
    auto regular = FontFace::Open("Tahoma", 24, false, false);
    auto bold = FontFace::Open("Tahoma", 24, true, false);
    ASSERT_TRUE(regular && bold);
    // The bold face has to come from a file of its own, so this test needs both a regular and a
    // bold font installed.
    EXPECT_NE(regular->File(), bold->File());
    EXPECT_GT(bold->MeasureString(L"mmmm"), regular->MeasureString(L"mmmm"));
}

TEST(FontFace, AFileThatIsNoFontOpensNothing) {
    TempFolder dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // OpenFile reads it.
    std::ofstream(dir.File("bad.ttf")) << "not a font at all";
    EXPECT_EQ(FontFace::OpenFile(dir.File("bad.ttf"), 0, 12), nullptr);
    EXPECT_EQ(FontFace::OpenFile(dir.File("missing.ttf"), 0, 12), nullptr);
}

} // namespace
