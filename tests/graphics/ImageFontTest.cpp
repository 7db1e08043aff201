/*
 * Checks how an image font turns a text descriptor into widths, ascent, line spacing and glyph
 * positions, mostly without a renderer or any image. A test composes descriptor commands, the
 * fixture writes them to a temporary file and builds a font from it, and the test then queries
 * that font. Passing a null Graphics to DrawStringEx runs the layout and reports rectangles and
 * width without drawing. String widths follow a new size or tag at once, while ascent and line
 * spacing keep their old values until Prepare. The final test instead loads a real font file
 * through the static image loader, which it must remove again.
 */
#include "graphics/Image.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImageFont.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A descriptor whose layers have no image: enough for metrics, widths and layout.
class ImageFontMetrics : public testing::Test {
protected:
    // Each call overwrites the same font.txt. The fixture owns the font, and since the vector
    // holds pointers, the returned one stays valid when more fonts are added, until fonts is
    // cleared.
    ImageFont* Make(const std::string& descriptor, double scale = 1.0) {
        WriteFileBytes(dir.File("font.txt"), descriptor);
        fonts.push_back(std::make_unique<ImageFont>(dir.File("font.txt"), false, scale));
        return fonts.back().get();
    }
    TempFolder dir;
    std::vector<std::unique_ptr<ImageFont>> fonts;
};

// The shared base for most tests, to which they append commands. Between A and V the spacing of 1
// and the kerning of -3 add up to -2, which is the -2 in the expected widths.
const char* const kBase =
    "SetDefaultPointSize 12;\n"
    "CreateLayer Main;\n"
    "LayerSetAscent Main 9;\n"
    "LayerSetCharWidths Main ('A' 'V' 'W') (8 7 10);\n"
    "LayerSetSpacing Main 1;\n"
    "LayerSetKerningPairs Main ('AV') (-3);\n";

TEST_F(ImageFontMetrics, WidthsAddSpacingAndKerningBetweenCharacters) {
    ImageFont* f = Make(kBase);
    EXPECT_EQ(f->StringWidth(L"A"), 8);
    EXPECT_EQ(f->StringWidth(L"AV"), 8 + 7 - 2);
    EXPECT_EQ(f->StringWidth(L"VA"), 7 + 8 + 1);
    // The character measured comes first and the one before it second: V after A is 7 + 1 - 3 = 5.
    EXPECT_EQ(f->CharWidthKern(L'V', L'A'), 7 - 2);
    EXPECT_EQ(f->CharWidth(L'V'), 7);
    EXPECT_EQ(f->StringWidth(L""), 0);
    // A character without data adds neither width nor spacing, unlike the one in the next check.
    EXPECT_EQ(f->StringWidth(L"A\x4E00"), 8);  // no block of data for U+4E00
    EXPECT_EQ(f->StringWidth(L"A?"), 9);       // '?' shares A's block: zero width, but spacing
    int drawn = -1;
    std::vector<Rect> rects;
    f->DrawStringEx(nullptr, 5, 20, L"AVWA", gColorWhite, FRect(), &rects, &drawn);
    EXPECT_EQ(drawn, f->StringWidth(L"AVWA"));
    EXPECT_EQ(rects.size(), 4u);
    // V starts at the pen's 5, plus 8 for A, less 2 for spacing and kerning, so at 11. The y
    // passed in is the baseline, so the glyph's top is the ascent of 9 above it.
    EXPECT_EQ(rects[1].mX, 5 + 8 - 2);
    EXPECT_EQ(rects[0].mY, 20 - 9);
    EXPECT_EQ(f->GetAscent(), 9);
}

TEST_F(ImageFontMetrics, PointRangesPickTheLayers) {
    ImageFont* f = Make(std::string(kBase) +
                        "CreateLayer Big; LayerSetCharWidths Big ('A') (30); LayerPointRange Big 10 20;\n"
                        "CreateLayer Any; LayerSetCharWidths Any ('A') (1); LayerPointRange Any 15 -1;\n");
    // The width of a character is the largest among the active layers, so 30 shows that Big is
    // active. Both ends of its range, 10 and 20, count as inside. Main sets no point size of its
    // own, so its 8 does not grow even at size 400.
    struct Case {
        int size, width;
    } cases[] = {{9, 8}, {10, 30}, {20, 30}, {21, 8}, {400, 8}};
    for (const Case& c : cases) {
        f->SetPointSize(c.size);
        EXPECT_EQ(f->StringWidth(L"A"), c.width) << c.size;
    }
    // Any is just 1 wide and never shows in the widths above, so its presence is checked by
    // counting layers. An upper limit of -1 does not shut it out at 16.
    f->SetPointSize(16);
    f->Prepare();
    EXPECT_EQ(f->mActiveLayerList.size(), 3u);
}

// Tags match whatever their case, and adding a present tag or removing an absent one returns
// false. Bold's 20 would win over Main's 8 even with both active, so the layer count is what
// proves that Main was excluded.
TEST_F(ImageFontMetrics, TagsSwitchLayers) {
    ImageFont* f = Make(std::string(kBase) +
                        "CreateLayer Bold; LayerSetCharWidths Bold ('A') (20); LayerRequireTags Bold ('bold');\n"
                        "LayerExcludeTags Main ('Bold');\n");
    EXPECT_EQ(f->StringWidth(L"A"), 8);
    EXPECT_TRUE(f->AddTag(L"Bold"));
    EXPECT_FALSE(f->AddTag(L"BOLD"));
    EXPECT_TRUE(f->HasTag(L"bold"));
    EXPECT_EQ(f->StringWidth(L"A"), 20);
    f->Prepare();
    EXPECT_EQ(f->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(f->RemoveTag(L"bOLD"));
    EXPECT_FALSE(f->RemoveTag(L"bold"));
    EXPECT_EQ(f->StringWidth(L"A"), 8);
}

TEST_F(ImageFontMetrics, MetricsFollowTheLayersOnlyAfterPrepare) {
    ImageFont* f = Make(std::string(kBase) +
                        "LayerSetPointSize Main 12; LayerSetLineSpacingOffset Main 2; LayerSetAscentPadding Main 1;\n");
    EXPECT_EQ(f->GetAscent(), 9);
    EXPECT_EQ(f->GetLineSpacingOffset(), 2);
    f->SetPointSize(24);
    EXPECT_EQ(f->GetAscent(), 9);  // not rebuilt yet
    f->Prepare();
    // The layer was made for size 12, so at 24 everything doubles: the ascent goes from 9 to 18,
    // the line spacing offset from 2 to 4, and the -2 between A and V becomes -4.
    EXPECT_EQ(f->GetAscent(), 18);
    EXPECT_EQ(f->GetLineSpacingOffset(), 4);
    EXPECT_EQ(f->StringWidth(L"AV"), 16 + 14 - 4);
    // A value set by hand survives SetScale, but the next Prepare computes it from the layers
    // again: 2 * 24 / 12 = 4.
    f->mLineSpacingOffset = 7;  // as fonts.xml may set it
    f->SetScale(1.0);
    EXPECT_EQ(f->GetLineSpacingOffset(), 7);
    f->Prepare();
    EXPECT_EQ(f->GetLineSpacingOffset(), 4);
}

// A copy takes a reference to the same parsed descriptor instead of loading its own, but has its
// own point size. Destroying either font must drop one reference and leave the data alive for the
// other.
TEST_F(ImageFontMetrics, CopiesShareTheDescriptorAndKeepTheirOwnState) {
    ImageFont* f = Make(kBase);
    std::unique_ptr<Font> copy(f->Duplicate());
    auto* c = static_cast<ImageFont*>(copy.get());
    EXPECT_EQ(c->mFontData, f->mFontData);
    EXPECT_EQ(f->mFontData->mRefCount, 2);
    c->SetPointSize(30);
    EXPECT_EQ(f->GetPointSize(), 12);
    // This destroys the font f points to, so from here on just the copy may be used.
    fonts.clear();  // the original goes; the copy still measures
    EXPECT_EQ(c->StringWidth(L"AV"), 13);
    EXPECT_EQ(c->mFontData->mRefCount, 1);
}

// One bad command fails the whole descriptor, even after a valid one, and a missing file measures
// nothing either. The width starts at -1 to show that DrawStringEx writes its result in this case
// too.
TEST_F(ImageFontMetrics, FailedDescriptorsMeasureAndDrawNothing) {
    ImageFont* f = Make("CreateLayer Main; Bogus;");
    EXPECT_FALSE(f->mFontData->mLoaded);
    EXPECT_EQ(f->StringWidth(L"AV"), 0);
    int width = -1;
    f->DrawStringEx(nullptr, 0, 0, L"AV", gColorWhite, FRect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(f->GetHeight(), 0);
    ImageFont missing(dir.File("none.txt"), true, 1.0);
    EXPECT_EQ(missing.StringWidth(L"A"), 0);
}

TEST_F(ImageFontMetrics, DefinesAndCharactersPastTheTables) {
    ImageFont* f = Make(std::string(kBase) + "Define Title 'Big Letters'; Define Sizes (1, (2, 3));\n");
    // Names are found in any case. The value comes back as text with its quotes, brackets and
    // commas, and an unknown name gives an empty string.
    EXPECT_EQ(f->GetDefine(L"title"), L"'Big Letters'");
    EXPECT_EQ(f->GetDefine(L"SIZES"), L"(1, (2, 3))");
    EXPECT_EQ(f->GetDefine(L"none"), L"");
    // Where wchar_t has 16 bits the cast cuts this to 0xF600. In both forms the character adds no
    // width and no spacing, leaving the 8 of A.
    EXPECT_EQ(f->StringWidth(std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"A"), 8);
}

TEST_F(ImageFontMetrics, HugeSpacingAndKerningDoNotOverflow) {
    ImageFont* f = Make(std::string(kBase) + "LayerSetSpacing Main 2147483640;\nLayerSetKerningPairs Main ('AV') (16);\n");
    // The new pair replaces the kerning of -3, and 2147483640 + 16 already exceeds the largest
    // 32-bit int before V's own 7 is added.
    EXPECT_EQ(f->CharWidthKern(L'V', L'A'), 1 << 30);  // held at the largest width
    int width = 0;
    f->DrawStringEx(nullptr, 0, 0, L"AV", gColorWhite, FRect(), nullptr, &width);
    EXPECT_GT(width, 0);
    // Positions and the pen are held within 2^30 whatever the offsets add up to.
    ImageFont* g = Make(std::string(kBase) + "LayerSetSpacing Main 2147483640;\n"
                                                "LayerSetOffset Main (2147483000 -2147483000);\n");
    std::vector<Rect> rects;
    g->DrawStringEx(nullptr, -5, 7, L"AVW", gColorWhite, FRect(), &rects, &width);
    ASSERT_EQ(rects.size(), 3u);
    for (const Rect& r : rects) {
        // The first glyph would start at -5 + 2147483000 and its top at 7 - 9 - 2147483000. Both
        // fit an int but lie beyond 2^30, so the offset alone is enough to reach the limit.
        EXPECT_EQ(r.mX, 1 << 30);
        EXPECT_EQ(r.mY, -(1 << 30));
    }
    EXPECT_EQ(width, 1 << 30);  // the pen held at 2^30, less -5, held again
}

TEST_F(ImageFontMetrics, GlyphsPastThePoolAreNeitherRecordedNorCounted) {
    ImageFont* f = Make(std::string(kBase) + "CreateLayerFrom Second Main;\n");
    std::wstring text(ImageFont::kMaxGlyphRecords, L'W');  // two layers: twice as many glyphs
    std::vector<Rect> rects;
    int width = 0;
    f->DrawStringEx(nullptr, 0, 0, text, gColorWhite, FRect(), &rects, &width);
    EXPECT_EQ(rects.size(), static_cast<std::size_t>(ImageFont::kMaxGlyphRecords));
    // Each W takes one record per layer, so the pool is full after half the text. Every W counted
    // adds 10 plus a spacing of 1, the last one too because more text follows it.
    EXPECT_EQ(width, ImageFont::kMaxGlyphRecords / 2 * 11);
}

// The image font the game ships (made by tools/fontgen) loads against its own glyph image.
TEST(ShippedImageFont, HudLoadsWithItsGlyphImage) {
    Image glyphs;
    std::vector<std::string> paths;
    // The PNG is decoded just for its size, and the layer gets a pointer to an empty Image, so no
    // renderer is needed. An unreadable file yields an empty result.
    FontData::SetImageLoader([&](const std::string&, const std::string& path, bool) {
        paths.push_back(path);
        std::unique_ptr<ImageData> data(ReadPNGImage(path));
        return data ? FontData::LayerImage{&glyphs, data->GetWidth(), data->GetHeight()} : FontData::LayerImage{};
    });
    ImageFont hud(std::string(TOLVANE_SOURCE_DIR) + "/data/fonts/hud.txt", true, 1.0);
    // The loader refers to locals of this test, so it is removed before the first assertion that
    // could return early.
    FontData::SetImageLoader(nullptr);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0], std::string(TOLVANE_SOURCE_DIR) + "/data/fonts/hud.png");
    ASSERT_TRUE(hud.mFontData->mLoaded);
    EXPECT_GT(hud.GetAscent(), 0);
    EXPECT_GE(hud.GetHeight(), hud.GetAscent());
    // This covers the printable ASCII characters except the space.
    for (wchar_t c = L'!'; c <= L'~'; ++c)
        EXPECT_GT(hud.CharWidth(c), 0) << static_cast<char>(c);
    EXPECT_GT(hud.StringWidth(L"Score: 100"), hud.StringWidth(L"Score"));
}

} // namespace
