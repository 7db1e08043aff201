#include "graphics/SysFont.h"

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/font/FontFace.h"
#include "shell/VeltoAppBase.h"

#include <algorithm>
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

// One image per glyph, white with the coverage as alpha, tinted when drawn.
class SysFontGlyphs {
public:
    struct Entry {
        Image* image = nullptr;
        int left = 0, top = 0;
    };
    explicit SysFontGlyphs(std::shared_ptr<fontface::FontFace> face) : mFace(std::move(face)) {}
    ~SysFontGlyphs() {
        for (auto& [c, e] : mGlyphs)
            delete e.image;
    }
    const Entry& Get(char32_t c) {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mGlyphs.find(c);
        if (it != mGlyphs.end())
            return it->second;
        const fontface::Glyph& g = mFace->GetGlyph(c);
        Entry e;
        e.left = g.left;
        e.top = g.top;
        if (g.width > 0 && g.height > 0) {
            std::vector<uint32_t> argb(g.coverage.size());
            for (std::size_t i = 0; i < argb.size(); ++i)
                argb[i] = static_cast<uint32_t>(g.coverage[i]) << 24 | 0xFFFFFFu;
            e.image = new Image();
            e.image->SetBits(argb.data(), g.width, g.height, true);
        }
        return mGlyphs.emplace(c, e).first->second;
    }

private:
    std::shared_ptr<fontface::FontFace> mFace;
    std::mutex mMutex;
    std::unordered_map<char32_t, Entry> mGlyphs;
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
    // The text's top row is one pixel below the baseline minus the ascent, so the
    // glyphs stand on the row below y.
    int baseline = y + 1;
    auto pass = [&](int dx, int dy, const Color& c) {
        g->SetColor(c);
        int pen = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t ch = static_cast<char32_t>(text[i]);
            if (i > 0)
                pen += mGdiFont->Kerning(static_cast<char32_t>(text[i - 1]), ch);
            const SysFontGlyphs::Entry& e = glyphs->Get(ch);
            if (e.image)
                g->DrawImage(e.image, pen + e.left + dx, baseline - e.top + dy);
            pen += mGdiFont->Advance(ch);
        }
    };
    if (mShadow)
        pass(1, 1, Color(0, 0, 0, 255));
    pass(0, 0, MultiplyColors(color, mColor));
    g->RestoreState(saved);
}
