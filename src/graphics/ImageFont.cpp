/*
 * Measures and draws text with fonts made of glyph images. A font holds counted, shared font data
 * and a list of active layers: the data's layers that fit its point size and tags, with glyph
 * cells scaled as needed. Changing size, scale or tags only marks that list stale, and Prepare
 * rebuilds it before measuring or drawing. DrawStringEx lays text out into global records linked
 * into order buckets, then draws bucket by bucket. Those records are shared between fonts, so the
 * whole call runs under one lock.
 */
#include "graphics/ImageFont.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/D3DInterface.h"
#include "shell/FrameworkGlobals.h"
#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int kBuckets = kGlyphOrderBuckets;

// Makes a deep copy for a layer that owns its strip. The pixels are copied through the bits of
// both images, and the caller owns the result.
Image* CopyImage(Image* source) {
    auto* copy = new Image();
    int w = source->GetWidth(), h = source->GetHeight();
    copy->Create(w, h);
    if (w > 0 && h > 0) {
        const uint32_t* from = source->GetBits();
        uint32_t* to = copy->GetBits();
        if (from && to)
            std::memcpy(to, from, sizeof(uint32_t) * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        copy->BitsChanged();
    }
    return copy;
}

} // namespace

// An owned strip is copied, because each layer deletes what it owns and a shared strip would be
// deleted twice. An image that belongs to the font layer is shared by pointer.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mOwnsImage(other.mOwnsImage), mDivisor(other.mDivisor),
      mMultiplier(other.mMultiplier) {
    mScaledImage = other.mOwnsImage && other.mScaledImage ? CopyImage(other.mScaledImage) : other.mScaledImage;
    for (std::size_t i = 0; i < 256; ++i)
        if (other.mScaledCharImageRects[i])
            mScaledCharImageRects[i] = std::make_unique<RectBlock>(*other.mScaledCharImageRects[i]);
}

ActiveFontLayer::~ActiveFontLayer() {
    if (mOwnsImage)
        delete mScaledImage;
}

// Cells sit in 256 blocks of 256, so character 0x0416 is entry 0x16 of block 4. Values above
// 0xFFFF, possible where wchar_t has 32 bits, would index past the table.
const Rect* ActiveFontLayer::GetCell(wchar_t c) const {
    if (static_cast<std::uint32_t>(c) > 0xFFFF)
        return nullptr;
    const auto& block = mScaledCharImageRects[static_cast<std::size_t>(c) >> 8];
    return block ? &(*block)[static_cast<std::size_t>(c) & 0xFF] : nullptr;
}

ImageFont::ImageFont(const std::string& descriptorFile, bool batch, double scale) {
    mScale = scale;
    mBatch = batch;
    mFontData = new FontData();
    mFontData->AddRef();
    mFontData->mBatch = batch;
    mFontData->Load(gAppBase, descriptorFile);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

// The copy shares the font data, which keeps the layer pointers in the copied list valid. A stale
// list isn't copied; the copy builds its own in Prepare.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale) {
    mFontData->AddRef();
    if (mActiveListValid)
        for (const ActiveFontLayer& layer : other.mActiveLayerList)
            mActiveLayerList.emplace_back(layer);
}

ImageFont::~ImageFont() {
    // The active layers point into the font data, so they go before the reference that keeps it
    // alive.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }

void ImageFont::SetPointSize(int size) {
    mPointSize = size;
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveListValid = false;
}

bool ImageFont::HasTag(const std::wstring& tag) {
    std::wstring up = MakeUpper(tag);
    return std::find(mTagVector.begin(), mTagVector.end(), up) != mTagVector.end();
}

bool ImageFont::AddTag(const std::wstring& tag) {
    if (HasTag(tag))
        return false;
    mTagVector.push_back(MakeUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::wstring& tag) {
    auto it = std::find(mTagVector.begin(), mTagVector.end(), MakeUpper(tag));
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

std::wstring ImageFont::GetDefine(const std::wstring& name) {
    DataElement* e = mFontData->FindDefine(name);
    return e ? DataElementToString(e) : std::wstring();
}

void ImageFont::Prepare() {
    if (!mActiveListValid) {
        BuildActiveLayers();
        mActiveListValid = true;
    }
}

wchar_t ImageFont::MapChar(wchar_t c) const {
    if (static_cast<std::uint32_t>(c) < 256)
        return mFontData->mCharMap[static_cast<std::size_t>(c)];
    return c;
}

// Picks the fitting layers and derives the font's metrics from them. The active layers point into
// the font data's list, so its layers must stay in place while they exist.
void ImageFont::BuildActiveLayers() {
    if (!mFontData->mLoaded)
        return;
    mActiveLayerList.clear();
    mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
    bool first = true;
    for (FontLayer& layer : mFontData->mLayerList) {
        // A maximum of -1 means no upper limit: with minimum 10 and maximum -1, size 9 is skipped
        // and 10 or 40 is taken.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize))
            continue;
        bool tagsFit = true;
        for (const std::wstring& t : layer.mRequiredTags)
            tagsFit = tagsFit && std::find(mTagVector.begin(), mTagVector.end(), t) != mTagVector.end();
        for (const std::wstring& t : mTagVector)
            tagsFit = tagsFit && std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), t) ==
                                     layer.mExcludedTags.end();
        if (!tagsFit)
            continue;
        mActiveLayerList.emplace_back();
        ActiveFontLayer& active = mActiveLayerList.back();
        active.mBaseFontLayer = &layer;
        // At the layer's own size the cells are used as they are and the image is borrowed, so
        // ownership isn't taken. A layer point size of 0 matches any size, and only mScale affects
        // it.
        if (mScale == 1.0 && (layer.mPointSize == 0 || layer.mPointSize == mPointSize)) {
            active.mScaledImage = layer.mImage;
            for (std::size_t b = 0; b < 256; ++b) {
                if (!layer.mCharDataBlocks[b])
                    continue;
                active.mScaledCharImageRects[b] = std::make_unique<ActiveFontLayer::RectBlock>();
                for (std::size_t i = 0; i < 256; ++i)
                    (*active.mScaledCharImageRects[b])[i] = (*layer.mCharDataBlocks[b])[i].mImageRect;
            }
        } else {
            if (layer.mPointSize != 0) {
                // The ratio of these two is the layer's scale. A layer made at 20 and used at
                // point size 10 with mScale 1.5 gives 15 / 20 = 0.75.
                active.mDivisor = layer.mPointSize;
                active.mMultiplier = mPointSize * mScale;
            } else {
                active.mMultiplier = mScale;
            }
            BuildStrip(active, layer);
        }
        int ascent = active.Scale(layer.mAscent), height = active.Scale(layer.mHeight);
        int padding = active.Scale(layer.mAscentPadding), spacing = active.Scale(layer.mLineSpacingOffset);
        mAscent = std::max(mAscent, ascent);
        mHeight = std::max(mHeight, height);
        // The first layer sets these two outright, since starting from 0 would distort them:
        // paddings 3 and 5 must give 3, and spacings -2 and -4 must give -2, where 0 would win
        // both times.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// Draws the layer's glyphs, scaled, side by side into one image, so text drawing needs no
// stretching. The first pass fixes the cells and the total size, the second draws.
void ImageFont::BuildStrip(ActiveFontLayer& active, const FontLayer& layer) {
    long long width = 0, height = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        if (!layer.mCharDataBlocks[b])
            continue;
        active.mScaledCharImageRects[b] = std::make_unique<ActiveFontLayer::RectBlock>();
        for (std::size_t i = 0; i < 256; ++i) {
            const Rect& r = (*layer.mCharDataBlocks[b])[i].mImageRect;
            // Cells are placed at the running width, so widths 8, 5 and 9 start at 0, 8 and 13.
            // The cap on the position keeps the cast to int in range; a strip that wide is refused
            // below.
            int w = std::max(active.Scale(r.mWidth), 0), h = std::max(active.Scale(r.mHeight), 0);
            (*active.mScaledCharImageRects[b])[i] = Rect(static_cast<int>(std::min<long long>(width, 1 << 30)), 0, w, h);
            width += w;
            height = std::max<long long>(height, h);
        }
    }
    // A strip past any sane size (a hostile scale) gets no image: its glyphs only advance.
    if (width <= 0 || height <= 0 || width > (1 << 16) || height > (1 << 12) || width * height > (1 << 22))
        return;
    auto* strip = new Image();
    strip->Create(static_cast<int>(width), static_cast<int>(height));
    active.mScaledImage = strip;
    active.mOwnsImage = true;
    if (!layer.mImage)
        return;
    auto drawAll = [&](Graphics& g, int offsetX, int offsetY, auto&& beforeGlyph) {
        for (std::size_t b = 0; b < 256; ++b) {
            if (!layer.mCharDataBlocks[b])
                continue;
            for (std::size_t i = 0; i < 256; ++i) {
                const Rect& src = (*layer.mCharDataBlocks[b])[i].mImageRect;
                const Rect& cell = (*active.mScaledCharImageRects[b])[i];
                if (cell.mWidth <= 0 || cell.mHeight <= 0 || src.mWidth <= 0 || src.mHeight <= 0)
                    continue;
                beforeGlyph(cell);
                g.DrawImageStretched(layer.mImage,
                                     Rect(cell.mX - offsetX, cell.mY - offsetY, cell.mWidth, cell.mHeight), src);
            }
        }
    };
    if (width <= gMaxTextureWidth && height <= gMaxTextureHeight) {
        Graphics g(strip);
        drawAll(g, 0, 0, [](const Rect&) {});
        g.FlushBatch();
        return;
    }
    // The strip is too big to be a render target: draw through a window of texture size
    // and copy each filled window into the strip's pixels.
    int winW = static_cast<int>(std::min<long long>(width, gMaxTextureWidth));
    int winH = static_cast<int>(std::min<long long>(height, gMaxTextureHeight));
    Image scratch;
    scratch.Create(winW, winH);
    int winX = 0, winY = 0;
    // Copies the window into the strip at winX, winY. The last window can reach past the strip's
    // right edge, so the columns are cut: a strip 5000 wide with a window 2048 wide at 4096 copies
    // 904.
    auto copyWindow = [&] {
        const uint32_t* from = scratch.GetBits();
        uint32_t* to = strip->GetBits();
        if (!from || !to)
            return;
        int cols = std::min(winW, static_cast<int>(width) - winX);
        for (int y = 0; y < winH && winY + y < height; ++y)
            std::memcpy(to + static_cast<std::size_t>(winY + y) * static_cast<std::size_t>(width) + winX,
                        from + static_cast<std::size_t>(y) * static_cast<std::size_t>(winW),
                        sizeof(uint32_t) * static_cast<std::size_t>(std::max(cols, 0)));
    };
    {
        Graphics g(&scratch);
        int offX = 0, offY = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            if (!layer.mCharDataBlocks[b])
                continue;
            for (std::size_t i = 0; i < 256; ++i) {
                const Rect& src = (*layer.mCharDataBlocks[b])[i].mImageRect;
                const Rect& cell = (*active.mScaledCharImageRects[b])[i];
                if (cell.mWidth <= 0 || cell.mHeight <= 0 || src.mWidth <= 0 || src.mHeight <= 0)
                    continue;
                bool inside = cell.mX >= winX && cell.mY >= winY && cell.mX + cell.mWidth <= winX + winW &&
                              cell.mY + cell.mHeight <= winY + winH;
                // The glyph doesn't fit, so the window moves to start at its left edge. Queued
                // draws have to reach scratch before its pixels are read, and clearing it keeps
                // old glyphs out of the next copy. Columns left blank at the end of one window are
                // overwritten by the next, which begins at the glyph that didn't fit.
                if (!inside) {
                    g.FlushBatch();
                    copyWindow();
                    scratch.Clear();
                    winX = cell.mX;
                    winY = cell.mY;
                    offX = winX;
                    offY = winY;
                }
                g.DrawImageStretched(layer.mImage, Rect(cell.mX - offX, cell.mY - offY, cell.mWidth, cell.mHeight),
                                     src);
            }
        }
        g.FlushBatch();
    }
    copyWindow();
    strip->BitsChanged();
}

int ImageFont::CharWidth(wchar_t c) { return CharWidthKern(c, 0); }

// Gives the widest advance of the character in any layer, never below 0. Kerning with the previous
// character is counted in this character's width, so StringWidth can add up the results. Unscaled,
// width 10, spacing 1 and kerning -2 give 9.
int ImageFont::CharWidthKern(wchar_t c, wchar_t previous) {
    Prepare();
    c = MapChar(c);
    if (previous != 0)
        previous = MapChar(previous);
    int result = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const CharData* cd = layer.GetCharData(c);
        if (!cd)
            continue;
        double k = 0;  // descriptor values are arbitrary ints: their sum may not fit one
        if (previous != 0)
            if (const CharData* prev = layer.GetCharData(previous))
                k = static_cast<double>(layer.mSpacing) + prev->GetKerning(c);
        result = std::max(result, ActiveFontLayer::Saturate(static_cast<double>(active.Scale(cd->mWidth)) +
                                                            active.Scale(k)));
    }
    return result;
}

int ImageFont::StringWidth(const std::wstring& text) {
    long long width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += CharWidthKern(text[i], i > 0 ? text[i - 1] : 0);
    return ActiveFontLayer::Saturate(static_cast<double>(width));
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                           const FRect& clip) {
    DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

// y is the baseline: with ascent 12 and no offsets, a glyph at y 50 starts at 38. The optional
// outputs are filled even when g is null, which makes the call a plain layout. The lock isn't
// recursive, so nothing called from here may come back into this function.
void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                             const FRect&, std::vector<Rect>* charRects, int* width) {
    std::lock_guard<std::mutex> lock(gFontDrawLock);
    for (int b = 0; b < kBuckets; ++b)
        gGlyphOrderHeads[b] = gGlyphOrderTails[b] = nullptr;
    if (charRects)
        charRects->clear();
    if (!mFontData->mLoaded) {
        if (width)
            *width = 0;
        return;
    }
    Prepare();

    Color base = MultiplyColors(color, mColor);
    // Each layer's colour and scale, once per string (the lock keeps the list to this call).
    struct LayerDraw {
        Color color;
        bool unscaled;
    };
    static std::vector<LayerDraw> layerDraws;
    layerDraws.clear();
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& L = *active.mBaseFontLayer;
        // Scales a channel by the layer's multiplier out of 255, then adds the layer's offset:
        // multiplier 128, channel 200 and offset 10 give 100 + 10 = 110. The product is 64-bit so
        // that a large multiplier can't overflow it.
        auto mix = [](int mult, int channel, int add) {
            return std::clamp(static_cast<int>(static_cast<long long>(mult) * channel / 255 + add), 0, 255);
        };
        layerDraws.push_back({Color(mix(L.mColorMult.mRed, base.mRed, L.mColorAdd.mRed),
                                    mix(L.mColorMult.mGreen, base.mGreen, L.mColorAdd.mGreen),
                                    mix(L.mColorMult.mBlue, base.mBlue, L.mColorAdd.mBlue),
                                    mix(L.mColorMult.mAlpha, base.mAlpha, L.mColorAdd.mAlpha)),
                              active.Unscaled()});
    }

    // The order lists are built here and published when the string is laid out.
    GlyphDrawRecord* heads[kBuckets] = {};
    GlyphDrawRecord* tails[kBuckets] = {};
    int used = 0;
    bool full = false;
    int pen = x;
    // n holds the mapped character after c, so each one is mapped once. It is 0 at the end of the
    // text, which turns kerning off for the last glyph.
    wchar_t n = text.empty() ? 0 : MapChar(text[0]);
    for (std::size_t i = 0; i < text.size() && !full; ++i) {
        wchar_t c = n;
        n = i + 1 < text.size() ? MapChar(text[i + 1]) : 0;
        // The layers share one pen position and the farthest advance wins. Starting from pen means
        // that negative kerning can never move it to the left.
        int next = pen;
        std::size_t layerIndex = 0;
        for (const ActiveFontLayer& active : mActiveLayerList) {
            const FontLayer& L = *active.mBaseFontLayer;
            const LayerDraw& layer = layerDraws[layerIndex++];
            const Color& layerColor = layer.color;
            const CharData* cd = L.GetCharData(c);
            const Rect* cell = active.GetCell(c);
            if (!cd || !cell)
                continue;
            // Held in range: descriptor values are arbitrary ints. Unscaled, every value is a whole
            // number and the sums are exact in 64 bits; scaled, they are worked out in doubles.
            int glyphX, glyphY, glyphNext;
            if (layer.unscaled) {
                const long long kerning = n != 0 ? static_cast<long long>(L.mSpacing) + cd->GetKerning(n) : 0;
                glyphX = ActiveFontLayer::SaturateWhole(static_cast<long long>(pen) + L.mOffset.mX + cd->mOffset.mX);
                glyphY = ActiveFontLayer::SaturateWhole(static_cast<long long>(y) + L.mOffset.mY + cd->mOffset.mY -
                                                        L.mAscent);
                glyphNext = ActiveFontLayer::SaturateWhole(static_cast<long long>(pen) + cd->mWidth + kerning);
            } else {
                // Each term is truncated on its own. At factor 0.5, width 15 advances 7 and
                // spacing 1 with kerning -4 gives -1, so a pen at 100 moves to 106.
                double f = active.mMultiplier / active.mDivisor;
                double left = pen + std::trunc((static_cast<double>(L.mOffset.mX) + cd->mOffset.mX) * f);
                double top = y - std::trunc((static_cast<double>(L.mAscent) - L.mOffset.mY - cd->mOffset.mY) * f);
                double advance = std::trunc(cd->mWidth * f);
                double extra =
                    n != 0 ? std::trunc((static_cast<double>(L.mSpacing) + cd->GetKerning(n)) * f) : 0;
                glyphX = ActiveFontLayer::Saturate(left);
                glyphY = ActiveFontLayer::Saturate(top);
                glyphNext = ActiveFontLayer::Saturate(static_cast<double>(pen) + advance + extra);
            }
            // Shifts the order by 2 so that -2 lands in bucket 0, and clamps what lies outside:
            // order -1 on base 0 goes to bucket 1, order -5 to bucket 0.
            int bucket = static_cast<int>(std::clamp(static_cast<long long>(cd->mOrder) + L.mBaseOrder + 2, 0LL,
                                                     static_cast<long long>(kBuckets - 1)));
            // When the record array is full the rest of the string is dropped, and the width
            // reported covers only what was laid out.
            if (used >= kMaxGlyphRecords) {
                full = true;
                break;
            }
            GlyphDrawRecord& r = gFontDrawRecords[used++];
            r.mImage = active.mScaledImage;
            r.mX = glyphX;
            r.mY = glyphY;
            r.mSource = *cell;
            r.mDrawMode = L.mDrawMode;
            r.mColor = layerColor;
            r.mNext = nullptr;
            // Appending at the tail keeps the glyphs of one bucket in text order, and in layer
            // order within a character.
            if (tails[bucket])
                tails[bucket]->mNext = &r;
            else
                heads[bucket] = &r;
            tails[bucket] = &r;
            if (charRects)
                charRects->push_back(Rect(r.mX, r.mY, cell->mWidth, cell->mHeight));
            next = std::max(next, glyphNext);
        }
        pen = next;
    }
    for (int b = 0; b < kBuckets; ++b) {
        gGlyphOrderHeads[b] = heads[b];
        gGlyphOrderTails[b] = tails[b];
    }
    if (width)
        *width = ActiveFontLayer::Saturate(static_cast<double>(pen) - x);
    if (!g)
        return;

    GraphicsState saved;
    saved.CopyFrom(*g);
    g->SetColorizeImages(true);
    if (mBatch)
        g->SetBatching(true, 0);
    // Read before the first run, because drawRun changes the mode and a layer mode of -1 stands
    // for the one the caller had.
    int mode = g->GetDrawMode();
    // Glyphs in a row of one image, mode and colour go to the graphics as one run.
    static ImageCell cells[kMaxGlyphRecords];
    std::size_t count = 0;
    const GlyphDrawRecord* first = nullptr;
    // Draws the collected cells with the state of the run's first glyph. A record enters a run at
    // most once, so the count can't pass the size of the array.
    auto drawRun = [&] {
        if (count == 0)
            return;
        g->SetDrawMode(first->mDrawMode == -1 ? mode : first->mDrawMode);
        g->SetColor(first->mColor);
        g->DrawImageCells(first->mImage, cells, count);
        count = 0;
    };
    for (int b = 0; b < kBuckets; ++b) {
        for (GlyphDrawRecord* r = gGlyphOrderHeads[b]; r; r = r->mNext) {
            if (!r->mImage)
                continue;
            if (count > 0 && (r->mImage != first->mImage || r->mDrawMode != first->mDrawMode ||
                              !(r->mColor == first->mColor)))
                drawRun();
            if (count == 0)
                first = r;
            cells[count++] = ImageCell{r->mX, r->mY, r->mSource};
        }
        // A run ends with its bucket, so higher buckets are drawn after lower ones and land on
        // top.
        drawRun();
        if (mBatch)
            g->SetBatching(true, 1);
    }
    g->RestoreState(saved);
}
