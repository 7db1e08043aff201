/*
 * Checks the sizes and widths a SysFont reports against the FontFace it measures with, with no
 * renderer or canvas. Expected values come from a face opened directly at the pixel height or from
 * the font's own mGdiFont, so the tests hold for whatever font data the face loads. They also
 * cover copies that outlive their original and a size for which no face is made.
 */
#include "graphics/SysFont.h"

#include "platform/font/FontFace.h"

#include <gtest/gtest.h>

namespace {

TEST(SysFont, MetricsComeFromTheFaceAt96Dpi) {
    SysFont font("Arial", 12, false, false, false);
    // Points become pixels as size * 96 / 72, so 12 points give 16.
    auto face = fontface::FontFace::Open("Arial", 16, false, false);  // 12 points at 96 dpi
    ASSERT_NE(face, nullptr);
    ASSERT_NE(font.mGdiFont, nullptr);
    EXPECT_EQ(font.mGdiFont->PixelHeight(), 16);
    EXPECT_EQ(font.GetAscent(), face->Ascent());
    EXPECT_EQ(font.GetHeight(), face->Height());
    EXPECT_EQ(font.GetDescent(), face->Height() - face->Ascent());
    EXPECT_EQ(font.StringWidth(L"Tolvane AV"), face->MeasureString(L"Tolvane AV"));
    // 10 points come to 13.33 pixels, and the height is cut to 13. This constructor takes no style
    // flags, hence the check that the font is not bold.
    SysFont widget(nullptr, "Arial Unicode MS", 10);
    EXPECT_EQ(widget.mGdiFont->PixelHeight(), 13);
    EXPECT_FALSE(widget.mBold);
}

TEST(SysFont, WidthsAfterAPreviousCharacterAddTheKerningOfThePair) {
    SysFont font("Tahoma", 8, false, false, false);
    ASSERT_NE(font.mGdiFont, nullptr);
    for (wchar_t c : {L'A', L'V', L'i', L'W'}) {
        int w = font.CharWidth(c);
        EXPECT_GT(w, 0) << static_cast<int>(c);
        // A previous character of 0 means there is none, so no kerning is added.
        EXPECT_EQ(font.CharWidthKern(c, 0), w);
        for (wchar_t p : {L'A', L'V', L'T'})
            EXPECT_EQ(font.CharWidthKern(c, p), w + font.mGdiFont->Kerning(p, c))
                << static_cast<int>(c) << " after " << static_cast<int>(p);
    }
    // Summed over a text, the widths are the text's width.
    const std::wstring text = L"AVAT To fair";
    int sum = 0;
    // Passing 0 for the first character and the left neighbour for the others counts each pair
    // once, which is how the face measures a whole string.
    for (size_t i = 0; i < text.size(); ++i)
        sum += font.CharWidthKern(text[i], i > 0 ? text[i - 1] : 0);
    EXPECT_EQ(sum, font.StringWidth(text));
    EXPECT_EQ(font.StringWidth(L""), 0);
}

TEST(SysFont, BoldIsWiderAndSpacingMayBeNegative) {
    SysFont regular("Tahoma", 14, false, false, false);
    SysFont bold("Tahoma", 14, true, false, false);
    EXPECT_GT(bold.StringWidth(L"mmmm"), regular.StringWidth(L"mmmm"));
    regular.mLineSpacingOffset = -3;
    EXPECT_EQ(regular.GetLineSpacing(), regular.GetHeight() - 3);
}

TEST(SysFont, ADuplicateMeasuresTheSameAfterTheOriginalIsGone) {
    auto* font = new SysFont("Tahoma", 11, false, true, false);
    font->mShadow = true;
    font->mColor = Color(10, 20, 30, 40);
    font->mLineSpacingOffset = 2;
    int width = font->StringWidth(L"Duplicate me");
    std::unique_ptr<Font> copy(font->Duplicate());
    // The original goes before the copy is measured, so a copy that still leaned on the original's
    // data would show here.
    delete font;
    auto* sys = static_cast<SysFont*>(copy.get());
    EXPECT_EQ(copy->StringWidth(L"Duplicate me"), width);
    EXPECT_TRUE(sys->mShadow);
    EXPECT_TRUE(sys->mItalic);
    EXPECT_EQ(copy->mColor, Color(10, 20, 30, 40));
    EXPECT_EQ(copy->GetLineSpacingOffset(), 2);
}

// A size of 0 leaves mGdiFont null. The metrics must then answer 0 without going through the face.
TEST(SysFont, UnusableSizesGiveAnEmptyFont) {
    SysFont font("Tahoma", 0, false, false, false);
    EXPECT_EQ(font.mGdiFont, nullptr);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.StringWidth(L"x"), 0);
}

} // namespace
