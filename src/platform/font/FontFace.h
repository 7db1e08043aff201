#pragma once
// A system font face at one pixel size, in place of GDI fonts and the D3DX font:
// faces are found by family name through fontconfig (whose substitution turns names
// such as "Tahoma" or "Arial Unicode MS" into an installed face) and read with FreeType.
//
// Honours: family, bold, italic, the em height in pixels; ascent and line height from
// the face's Windows metrics (as GDI reports them) or its ascender/descender; hinted
// whole-pixel advances; pair kerning from the face's kerning table; 8-bit coverage
// glyphs. Leaves out: underline and strike-out (no drawing of lines), complex shaping,
// bidirectional text, synthetic bold or italic when the face has no such style.
// Safe to use from several threads: each face keeps its own FreeType library and locks it.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace fontface {

struct Glyph {
    int advance = 0;             // whole pixels
    int left = 0, top = 0;       // of the bitmap, from the pen on the baseline (top: pixels above it)
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage;  // width * height, rows from the top
};

class FontFace {
public:
    // The file fontconfig picks for the family and style; empty when none.
    static std::string FindFontFile(const std::string& family, bool bold, bool italic);

    // Null when no face can be found or read. pixelHeight is the em height (at least 1).
    static std::unique_ptr<FontFace> Open(const std::string& family, int pixelHeight, bool bold, bool italic);
    static std::unique_ptr<FontFace> OpenFile(const std::string& path, int faceIndex, int pixelHeight);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int PixelHeight() const { return mPixelHeight; }
    int Ascent() const { return mAscent; }   // pixels from the top of a line to the baseline
    int Height() const { return mHeight; }   // ascent plus descent
    const std::string& File() const { return mFile; }

    int Advance(char32_t c);
    int Kerning(char32_t left, char32_t right);
    // The kerning before each character of text (0 before the first), under one lock: what
    // Kerning gives for each neighbouring pair.
    void Kernings(const std::wstring& text, std::vector<int>& out);
    // Sum of the advances and of the kerning between neighbours.
    int MeasureString(const std::wstring& text);
    // The glyph of c (cached); a character the face lacks gives its missing-glyph box.
    const Glyph& GetGlyph(char32_t c);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    const Glyph& GlyphLocked(char32_t c);
    int KerningLocked(char32_t left, char32_t right);

    std::unique_ptr<Impl> mImpl;
    std::mutex mMutex;
    std::unordered_map<char32_t, Glyph> mGlyphs;
    // Kerning of each pair asked for so far (the face keeps one size): text asks for the same
    // few pairs over and over.
    std::unordered_map<uint64_t, int> mKerning;
    // The pairs looked up last, one per slot of a hash of the pair: most lookups end here.
    struct RecentPair {
        uint64_t pair = 0;
        int kerning = 0;
        bool known = false;
    };
    std::array<RecentPair, 512> mRecentPairs{};
    std::string mFile;
    int mPixelHeight = 0, mAscent = 0, mHeight = 0;
};

} // namespace fontface
