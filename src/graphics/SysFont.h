#pragma once
// A system font by face name and point size, over the platform font faces (fontconfig
// and FreeType) in place of GDI and the device font: metrics and widths come from the
// face, without the device; glyphs are drawn as premultiplied coverage images through
// the Graphics' draw mode, translation, colour and clip.
//
// Both constructors size at 96 pixels per inch: there is no screen setting to follow here.
// Underline is remembered but not drawn, as the device font never drew it. Fonts register
// with the renderer of the image host (the application's) for device loss.

#include "graphics/Font.h"

#include <memory>
#include <string>

namespace fontface {
class FontFace;
}
class D3DInterface;
class VeltoAppBase;
class SysFontGlyphs;

class SysFont : public Font {
public:
    SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
    SysFont(VeltoAppBase* app, const std::string& face, int pointSize);
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::wstring& text) override;
    // The advance of c and the face's kerning after previous: what the text is measured
    // and drawn with, so that wrapping sums the widths a line is drawn at.
    int CharWidthKern(wchar_t c, wchar_t previous) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const FRect& clip) override;
    Font* Duplicate() override;

    void CreateD3DXFont();
    void ReleaseD3DXFont();

    std::shared_ptr<fontface::FontFace> mGdiFont;  // metrics and glyph shapes; null when no face was found
    std::shared_ptr<SysFontGlyphs> mD3DXFont;      // the glyph images; made on first draw
    VeltoAppBase* mApp = nullptr;
    bool mShadow = false;
    std::string mFace;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    int mPointSize = 0;

private:
    void Build(int pointSize);
    D3DInterface* mRenderer = nullptr;
};

// Gives the renderer the release of the fonts' glyph images at device loss (start-up).
void InstallSysFontRendererHooks();
