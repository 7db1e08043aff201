/*
 * Finds an installed font through fontconfig, opens it with FreeType at one pixel size, and serves
 * glyphs and kerning from caches filled on demand. Open resolves a family to a file and hands it
 * to OpenFile, which returns a face only once library, face and size are all set up. GetGlyph,
 * Advance, Kerning and Kernings take mMutex and then call the Locked helpers, which touch the
 * FreeType face and the caches. The size is fixed at opening, so cached results do not go stale.
 */
#include "platform/font/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace fontface {
namespace {

std::mutex gConfigMutex;

FcConfig* Config() {
    // Kept for the life of the program: fontconfig's cache of the installed fonts.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

// Converts font units to whole pixels, rounding to nearest: 1854 units at 16 pixels with 2048
// units per em are 14.48 pixels, so 14.
int RoundScaled(long units, int pixels, int unitsPerEm) {
    return static_cast<int>(std::lround(static_cast<double>(units) * pixels / unitsPerEm));
}

} // namespace

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first because FT_Done_FreeType also discards the faces still open in its
    // library. Either pointer is null when opening stopped early.
    ~Impl() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

std::string FontFace::FindFontFile(const std::string& family, bool bold, bool italic) {
    std::lock_guard<std::mutex> lock(gConfigMutex);
    FcConfig* config = Config();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // rules, the second fills in what the pattern still leaves unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        // The path belongs to match, so it is copied into file before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& family, int pixelHeight, bool bold, bool italic) {
    std::string file = FindFontFile(family, bold, italic);
    if (file.empty())
        return nullptr;
    return OpenFile(file, 0, pixelHeight);
}

std::unique_ptr<FontFace> FontFace::OpenFile(const std::string& path, int faceIndex, int pixelHeight) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0)
        return nullptr;
    if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0)
        return nullptr;
    pixelHeight = std::clamp(pixelHeight, 1, 2048);
    if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0)
        return nullptr;
    FT_Face face = impl->face;
    int ascent = 0, descent = 0;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && face->units_per_EM > 0 && (os2->usWinAscent > 0 || os2->usWinDescent > 0)) {
        // The Windows ascent and descent are what GDI reports as a face's text metrics.
        ascent = RoundScaled(os2->usWinAscent, pixelHeight, face->units_per_EM);
        descent = RoundScaled(os2->usWinDescent, pixelHeight, face->units_per_EM);
    } else if (face->size) {
        // These metrics are in 1/64 pixel, and adding 63 rounds up: 784 (12.25 pixels) gives 13.
        // The descender is negative below the baseline, hence the minus sign.
        ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    }
    std::unique_ptr<FontFace> result(new FontFace(std::move(impl)));
    result->mFile = path;
    result->mPixelHeight = pixelHeight;
    result->mAscent = std::max(ascent, 0);
    result->mHeight = std::max(ascent + descent, result->mAscent);
    return result;
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
FontFace::~FontFace() = default;

// The caller must hold mMutex, since each load overwrites the face's one glyph slot. A glyph that
// fails to load is cached too, with zero advance and no bitmap, so it is not tried again.
const Glyph& FontFace::GlyphLocked(char32_t c) {
    auto it = mGlyphs.find(c);
    if (it != mGlyphs.end())
        return it->second;
    Glyph g;
    FT_Face face = mImpl->face;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
        // Rounds 1/64 pixels to nearest: 600 (9.375 pixels) gives 9, 608 (9.5) gives 10.
        g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
                g.width = static_cast<int>(bm.width);
                g.height = static_cast<int>(bm.rows);
                g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
                int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
                for (int y = 0; y < g.height; ++y) {
                    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                    for (int x = 0; x < g.width; ++x)
                        g.coverage[static_cast<std::size_t>(y * g.width + x)] =
                            static_cast<std::uint8_t>(row[x] * 255 / levels);
                }
            }
        }
    }
    // Entries are not erased, and unordered_map keeps references valid as it grows, so the
    // reference GetGlyph returns outlasts its lock.
    return mGlyphs.emplace(c, std::move(g)).first->second;
}

const Glyph& FontFace::GetGlyph(char32_t c) {
    std::lock_guard<std::mutex> lock(mMutex);
    return GlyphLocked(c);
}

int FontFace::Advance(char32_t c) {
    std::lock_guard<std::mutex> lock(mMutex);
    return GlyphLocked(c).advance;
}

constexpr std::size_t kKerningCacheLimit = 1 << 16;

int FontFace::Kerning(char32_t left, char32_t right) {
    std::lock_guard<std::mutex> lock(mMutex);
    return KerningLocked(left, right);
}

void FontFace::Kernings(const std::wstring& text, std::vector<int>& out) {
    out.assign(text.size(), 0);
    std::lock_guard<std::mutex> lock(mMutex);
    if (!FT_HAS_KERNING(mImpl->face))
        return;
    for (std::size_t i = 1; i < text.size(); ++i)
        out[i] = KerningLocked(static_cast<char32_t>(text[i - 1]), static_cast<char32_t>(text[i]));
}

int FontFace::KerningLocked(char32_t left, char32_t right) {
    FT_Face face = mImpl->face;
    if (!FT_HAS_KERNING(face))
        return 0;
    const uint64_t pair = static_cast<uint64_t>(left) << 32 | right;
    // The shift keeps the top 9 bits of the product, an index from 0 to 511, which must match the
    // 512 slots of mRecentPairs.
    RecentPair& recent = mRecentPairs[(pair * 0x9E3779B97F4A7C15ull) >> 55];
    // Without known, an unused slot, whose pair is 0, would pass for the pair of two zero
    // characters.
    if (recent.known && recent.pair == pair)
        return recent.kerning;
    int kerning = 0;
    if (auto known = mKerning.find(pair); known != mKerning.end()) {
        kerning = known->second;
    } else {
        FT_Vector k{};
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                           &k) == 0)
            kerning = static_cast<int>(k.x >> 6);
        // Clearing leaves mRecentPairs alone: its values still hold, as a pair's kerning depends
        // only on the face and its fixed size.
        if (mKerning.size() >= kKerningCacheLimit) // text of very many different pairs: start over
            mKerning.clear();
        mKerning.emplace(pair, kerning);
    }
    recent = RecentPair{pair, kerning, true};
    return kerning;
}

// Takes no lock itself: Advance and Kerning each lock mMutex, which is not recursive.
int FontFace::MeasureString(const std::wstring& text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        width += Advance(c);
        if (i > 0)
            width += Kerning(static_cast<char32_t>(text[i - 1]), c);
    }
    return width;
}

} // namespace fontface
