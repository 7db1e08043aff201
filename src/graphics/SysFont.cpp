#include "graphics/SysFont.h"

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/font/FontFace.h"
#include "shell/VeltoAppBase.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

void InstallSysFontRendererHooks() {
    GetRendererHooks().releaseFont = [](SysFont* font) { font->ReleaseD3DXFont(); };
}

// A program that makes these lets the renderer release and restore them with its device.
namespace {
const bool gRendererHooksInstalled = (InstallSysFontRendererHooks(), true);
}

// The glyphs, white with the coverage as alpha (premultiplied), tinted when drawn: packed
// into pages so that a string's glyphs go to the device as one batch of one image, in order.
// A transformed draw (or a glyph too large for a page) takes an image of the glyph alone.
class SysFontGlyphs {
public:
    struct Entry {
        Image* page = nullptr;    // the page holding it; null when it has no pixels or no room
        Rect source;              // its cell in the page
        Image* single = nullptr;  // the glyph alone, made when first asked for
        int left = 0, top = 0, advance = 0;
        bool empty = true;
    };
    static constexpr int kPage = 256;

    explicit SysFontGlyphs(std::shared_ptr<fontface::FontFace> face) : mFace(std::move(face)) {}
    ~SysFontGlyphs() {
        for (auto& [c, e] : mGlyphs)
            delete e.single;
        for (Page& p : mPages)
            delete p.image;
    }
    // The entries of a string's characters, in order, under one lock (entries stay where
    // they are while the glyphs live).
    void GetRun(const std::wstring& text, std::vector<const Entry*>& out) {
        out.resize(text.size());
        std::lock_guard<std::mutex> lock(mMutex);
        for (std::size_t i = 0; i < text.size(); ++i)
            out[i] = &GetLocked(static_cast<char32_t>(text[i]));
    }
    // The glyph as an image of its own, for draws whose sampling may reach past its cell.
    Image* Single(char32_t c) {
        std::lock_guard<std::mutex> lock(mMutex);
        Entry& e = mGlyphs[c];
        if (!e.single && !e.empty) {
            const fontface::Glyph& g = mFace->GetGlyph(c);
            std::vector<uint32_t> argb(g.coverage.size());
            for (std::size_t i = 0; i < argb.size(); ++i)
                argb[i] = Coverage(g.coverage[i]);
            e.single = new Image();
            e.single->SetBits(argb.data(), g.width, g.height, true);
        }
        return e.single;
    }

private:
    const Entry& GetLocked(char32_t c) {
        if (c < mLatin.size() && mLatin[c])
            return *mLatin[c];
        const Entry& e = FindLocked(c);
        if (c < mLatin.size())
            mLatin[c] = &e;
        return e;
    }
    const Entry& FindLocked(char32_t c) {
        auto it = mGlyphs.find(c);
        if (it != mGlyphs.end())
            return it->second;
        const fontface::Glyph& g = mFace->GetGlyph(c);
        Entry e;
        e.left = g.left;
        e.top = g.top;
        e.advance = g.advance;
        e.empty = !(g.width > 0 && g.height > 0);
        if (!e.empty)
            Place(g, e);
        return mGlyphs.emplace(c, e).first->second;
    }
    struct Page {
        Image* image = nullptr;
        int x = 1, y = 1, rowHeight = 0;  // the shelf being filled; one clear pixel around every glyph
    };
    static uint32_t Coverage(uint8_t a) { return static_cast<uint32_t>(a) << 24 | 0xFFFFFFu; }
    // Premultiplied white at coverage a, as the image premultiplies it.
    static uint32_t PremultipliedCoverage(uint8_t a) { return static_cast<uint32_t>(a) * 0x01010101u; }
    void Place(const fontface::Glyph& g, Entry& e) {
        if (g.width > kPage - 2 || g.height > kPage - 2)
            return;
        if (mPages.empty() || !Fits(mPages.back(), g))
            NewPage();
        Page& p = mPages.back();
        if (p.x + g.width + 1 > kPage) {
            p.x = 1;
            p.y += p.rowHeight + 1;
            p.rowHeight = 0;
        }
        uint32_t* bits = p.image->GetBits();
        if (!bits)
            return;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                bits[(p.y + y) * kPage + p.x + x] =
                    PremultipliedCoverage(g.coverage[static_cast<std::size_t>(y * g.width + x)]);
        p.image->BitsChanged();
        e.page = p.image;
        e.source = Rect(p.x, p.y, g.width, g.height);
        p.x += g.width + 1;
        p.rowHeight = std::max(p.rowHeight, g.height);
    }
    static bool Fits(const Page& p, const fontface::Glyph& g) {
        if (p.x + g.width + 1 <= kPage)
            return p.y + g.height + 1 <= kPage;
        return p.y + p.rowHeight + 1 + g.height + 1 <= kPage;
    }
    void NewPage() {
        Page p;
        p.image = new Image();
        std::vector<uint32_t> clear(static_cast<std::size_t>(kPage) * kPage, 0u);
        p.image->SetBits(clear.data(), kPage, kPage, true);
        mPages.push_back(p);
    }

    std::shared_ptr<fontface::FontFace> mFace;
    std::mutex mMutex;
    std::unordered_map<char32_t, Entry> mGlyphs;
    // The first 256 characters' entries, found without the map (entries stay where they are).
    std::array<const Entry*, 256> mLatin{};
    std::vector<Page> mPages;
};

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline)
    : mApp(gAppBase), mFace(face), mBold(bold), mItalic(italic), mUnderline(underline) {
    Build(pointSize);
}

SysFont::SysFont(VeltoAppBase* app, const std::string& face, int pointSize) : mApp(app), mFace(face) {
    Build(pointSize);
}

void SysFont::Build(int pointSize) {
    mPointSize = pointSize;
    // A character height of pointSize at 96 pixels per inch, rounded as MulDiv rounds.
    long long pixels = (static_cast<long long>(std::clamp(pointSize, -4096, 4096)) * 96 + 36) / 72;
    if (pixels > 0)
        mGdiFont = std::shared_ptr<fontface::FontFace>(
            fontface::FontFace::Open(mFace, static_cast<int>(pixels), mBold, mItalic).release());
    if (mGdiFont) {
        mAscent = mGdiFont->Ascent();
        mHeight = mGdiFont->Height();
    }
    ImageHost* host = GetImageHost();
    mRenderer = host ? host->GetImageRenderer() : nullptr;
    if (mRenderer)
        mRenderer->AddSysFont(this);
}

SysFont::SysFont(const SysFont& other)
    : Font(other), mGdiFont(other.mGdiFont), mD3DXFont(other.mD3DXFont), mApp(other.mApp), mShadow(other.mShadow),
      mFace(other.mFace), mBold(other.mBold), mItalic(other.mItalic), mUnderline(other.mUnderline),
      mPointSize(other.mPointSize), mRenderer(other.mRenderer) {
    if (mRenderer)
        mRenderer->AddSysFont(this);
}

SysFont::~SysFont() {
    ReleaseD3DXFont();
    if (mRenderer)
        mRenderer->RemoveSysFont(this);
}

Font* SysFont::Duplicate() { return new SysFont(*this); }

void SysFont::CreateD3DXFont() {
    if (!mD3DXFont && mGdiFont)
        mD3DXFont = std::make_shared<SysFontGlyphs>(mGdiFont);
}

void SysFont::ReleaseD3DXFont() { mD3DXFont.reset(); }

int SysFont::StringWidth(const std::wstring& text) {
    return mGdiFont ? mGdiFont->MeasureString(text) : 0;
}

int SysFont::CharWidthKern(wchar_t c, wchar_t previous) {
    if (!mGdiFont)
        return 0;
    const int advance = mGdiFont->Advance(static_cast<char32_t>(c));
    return previous == 0 ? advance
                         : advance + mGdiFont->Kerning(static_cast<char32_t>(previous), static_cast<char32_t>(c));
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const FRect&) {
    if (!g || text.empty())
        return;
    CreateD3DXFont();
    std::shared_ptr<SysFontGlyphs> glyphs = mD3DXFont;
    if (!glyphs)
        return;
    GraphicsState saved;
    saved.CopyFrom(*g);
    g->SetColorizeImages(true);
    // Untransformed glyphs from the pages are exactly the glyphs alone: the cells map texel to pixel.
    // Batched here, they are drawn in order: the batch is sent whenever the image changes.
    const bool pages = !g->mDrawState.mHasTransform;
    const bool ownBatch = pages && !g->mBatching;
    if (ownBatch)
        g->SetBatching(true, 0);
    Image* lastImage = nullptr;
    // The text's top row is one pixel below the baseline minus the ascent, so the
    // glyphs stand on the row below y.
    int baseline = y + 1;
    // The kerning of the string once, for both passes.
    thread_local std::vector<int> kerning;
    thread_local std::vector<const SysFontGlyphs::Entry*> entries;
    mGdiFont->Kernings(text, kerning);
    glyphs->GetRun(text, entries);
    // Glyphs in a row from one image go to the graphics as one run.
    thread_local std::vector<ImageCell> cells;
    auto pass = [&](int dx, int dy, const Color& c) {
        g->SetColor(c);
        Image* runImage = nullptr;
        auto drawRun = [&] {
            if (!cells.empty())
                g->DrawImageCells(runImage, cells.data(), cells.size());
            cells.clear();
        };
        int pen = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t ch = static_cast<char32_t>(text[i]);
            pen += kerning[i];
            const SysFontGlyphs::Entry& e = *entries[i];
            if (!e.empty) {
                int gx = pen + e.left + dx, gy = baseline - e.top + dy;
                Image* image = pages && e.page ? e.page : glyphs->Single(ch);
                if (image) {
                    if (image != runImage) {
                        drawRun();
                        if (ownBatch && lastImage && lastImage != image)
                            g->FlushBatch();
                        runImage = image;
                    }
                    lastImage = image;
                    cells.push_back(ImageCell{gx, gy, image == e.page ? e.source
                                                                      : Rect(0, 0, image->mWidth, image->mHeight)});
                }
            }
            pen += e.advance;
        }
        drawRun();
    };
    // Taken before the shadow pass: the colour may be the graphics' own, which that pass changes.
    const Color textColor = MultiplyColors(color, mColor);
    if (mShadow)
        pass(1, 1, Color(0, 0, 0, 255));
    pass(0, 0, textColor);
    g->RestoreState(saved);
}
