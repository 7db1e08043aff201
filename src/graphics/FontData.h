#pragma once
// One loaded font descriptor: its layers with their per-character data (glyph
// rectangles, offsets, widths, kerning, draw orders), the character map and the
// default point size. Shared by reference count between an ImageFont and its copies.

#include "graphics/Color.h"
#include "graphics/DescParser.h"
#include "graphics/Rect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Image;
class VeltoAppBase;
class FontData;

class CharData {
public:
    CharData() = default;
    CharData(const CharData& other);
    CharData& operator=(const CharData& other);

    // The kerning after this character when `next` follows it (0 when none is set).
    int GetKerning(wchar_t next) const {
        if (!mKerningBlocks || static_cast<std::uint32_t>(next) > 0xFFFF)
            return 0;
        const auto& block = (*mKerningBlocks)[static_cast<std::size_t>(next) >> 8];
        return block ? (*block)[static_cast<std::size_t>(next) & 0xFF] : 0;
    }
    // Keeps the low 8 bits, read back as a signed byte. `next` above U+FFFF is ignored.
    void SetKerning(wchar_t next, int amount);

    Rect mImageRect;
    Point mOffset;
    // Made on the first pair; most characters have none.
    using KerningBlock = std::array<std::int8_t, 256>;
    std::unique_ptr<std::array<std::unique_ptr<KerningBlock>, 256>> mKerningBlocks;
    int mWidth = 0;
    int mOrder = 0;
};

class FontLayer {
public:
    using CharBlock = std::array<CharData, 256>;

    explicit FontLayer(FontData* owner) : mFontData(owner) {}
    FontLayer(const FontLayer& other);

    // Null when the character has no data here; characters above U+FFFF never have any.
    const CharData* GetCharData(wchar_t c) const {
        if (static_cast<std::uint32_t>(c) > 0xFFFF)
            return nullptr;
        const auto& block = mCharDataBlocks[static_cast<std::size_t>(c) >> 8];
        return block ? &(*block)[static_cast<std::size_t>(c) & 0xFF] : nullptr;
    }
    CharData* GetCharData(wchar_t c) {
        return const_cast<CharData*>(static_cast<const FontLayer*>(this)->GetCharData(c));
    }
    // Makes the block when needed; null above U+FFFF.
    CharData* GetOrCreateCharData(wchar_t c);

    FontData* mFontData;
    std::vector<std::wstring> mRequiredTags;
    std::vector<std::wstring> mExcludedTags;
    std::array<std::unique_ptr<CharBlock>, 256> mCharDataBlocks;
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    Image* mImage = nullptr;
    int mImageWidth = 0;  // of mImage, for the bounds of glyph rectangles
    int mImageHeight = 0;
    int mDrawMode = -1;
    Point mOffset;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;
    int mPointSize = 0;
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

class FontData : public DescParser {
public:
    // Finds or loads a layer image under a registry name from a file path; minSubdivide
    // asks for the image flag IMAGE_FLAG_MIN_SUBDIVIDE (batched fonts). The application
    // installs the asset registry's loader; with none, layers get no image.
    struct LayerImage {
        Image* image = nullptr;
        int width = 0, height = 0;
    };
    using ImageLoader =
        std::function<LayerImage(const std::string& name, const std::string& path, bool minSubdivide)>;
    static void SetImageLoader(ImageLoader loader);

    FontData();
    ~FontData() override;

    void AddRef() { ++mRefCount; }
    void Release();

    // False only when already loaded; the outcome is in mLoaded.
    bool Load(VeltoAppBase* app, const std::string& fileName);
    bool GetLayer(DataElement* nameElement, FontLayer*& layer);
    // Logs the message (with file, line and command) and, with an application, shows it.
    virtual bool Error(const std::string& message);
    bool HandleCommand(ListDataElement& words) override;

    bool mLoaded = false;
    int mRefCount = 0;
    VeltoAppBase* mApp = nullptr;
    bool mBatch = false;
    int mDefaultPointSize = 0;
    std::array<wchar_t, 256> mCharMap{};
    std::list<FontLayer> mLayerList;
    std::map<std::wstring, FontLayer*> mLayerMap;
    std::string mFontDescFileName;
    std::string mErrorPrefix;

private:
    bool Invalid() { return Error("Invalid Paramater Type"); }
    bool GetInt(DataElement* e, int& out);
    bool CmdDefine(ListDataElement& w);
    bool CmdHorzSpanRectList(ListDataElement& w);
    bool CmdSetCharMap(ListDataElement& w);
    bool CmdCreateLayer(ListDataElement& w, bool copy);
    bool CmdTags(ListDataElement& w, bool required);
    bool CmdLayerInt(ListDataElement& w, int FontLayer::*field);
    bool CmdPointRange(ListDataElement& w);
    bool CmdSetImage(ListDataElement& w);
    bool CmdDrawMode(ListDataElement& w);
    bool CmdColor(ListDataElement& w, Color FontLayer::*field);
    bool CmdOffset(ListDataElement& w);
    bool CmdCharInts(ListDataElement& w, int CharData::*field);
    bool CmdImageMap(ListDataElement& w);
    bool CmdCharOffsets(ListDataElement& w);
    bool CmdKerningPairs(ListDataElement& w);
};
