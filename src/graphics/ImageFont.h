#pragma once
// A font whose glyphs are rectangles of images, described by a font descriptor
// (FontData). It picks the layers that fit its point size and tags, prepares an image
// of glyphs for each at the right scale, measures with widths, spacing and kerning,
// and draws the glyphs of all active layers by draw order.

#include "graphics/Font.h"
#include "graphics/FontData.h"

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

class Image;

class ActiveFontLayer {
public:
    using RectBlock = std::array<Rect, 256>;

    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    ~ActiveFontLayer();

    const Rect* GetCell(wchar_t c) const;

    FontLayer* mBaseFontLayer = nullptr;
    Image* mScaledImage = nullptr;
    bool mOwnsImage = false;
    std::array<std::unique_ptr<RectBlock>, 256> mScaledCharImageRects;
    // The scale rule: a value v of the layer is used as trunc(v * mMultiplier / mDivisor).
    double mDivisor = 1;
    double mMultiplier = 1;
    int Scale(double v) const { return Saturate(v * mMultiplier / mDivisor); }
    // Truncated toward zero and held within +-2^30, so that hostile sizes cannot overflow.
    static int Saturate(double v) {
        if (!(v == v))
            return 0;
        return static_cast<int>(v < -1073741824.0 ? -1073741824.0 : v > 1073741824.0 ? 1073741824.0 : v);
    }
    // The same for a whole number.
    static int SaturateWhole(long long v) { return static_cast<int>(std::clamp(v, -1073741824LL, 1073741824LL)); }
    bool Unscaled() const { return mMultiplier / mDivisor == 1.0; }
};

class ImageFont : public Font {
public:
    static constexpr int kMaxGlyphRecords = 4096;

    ImageFont(const std::string& descriptorFile, bool batch, double scale);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::wstring& text) override;
    int CharWidth(wchar_t c) override;
    int CharWidthKern(wchar_t c, wchar_t previous) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const FRect& clip) override;
    Font* Duplicate() override;

    virtual void BuildActiveLayers();
    // charRects gets one rectangle per glyph drawn; width the advance of the whole text.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                              const FRect& clip, std::vector<Rect>* charRects, int* width);
    virtual void SetPointSize(int size);
    virtual int GetPointSize() { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::wstring& tag);
    virtual bool RemoveTag(const std::wstring& tag);
    virtual bool HasTag(const std::wstring& tag);
    virtual std::wstring GetDefine(const std::wstring& name);
    virtual void Prepare();

    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::wstring> mTagVector;
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;

private:
    wchar_t MapChar(wchar_t c) const;
    void BuildStrip(ActiveFontLayer& active, const FontLayer& layer);
};
