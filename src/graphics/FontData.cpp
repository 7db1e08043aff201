/*
 * Turns a font descriptor into a list of layers, each with its own metrics, image and
 * per-character data. Load passes the file to the inherited parser, and every split command
 * arrives in HandleCommand, which checks its parameter count against a table and switches to a
 * handler. Handlers find their layer by upper-cased name through GetLayer, convert the parameters
 * and report trouble through Error or Invalid. Order matters in a descriptor: a layer must be
 * created before it is named, its image set before its image map, and a character's data made
 * before its kerning.
 */
#include "graphics/FontData.h"

#include "base/Log.h"
#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards gImageLoader, which SetImageLoader may replace while another thread is loading a
// descriptor.
std::mutex gLoaderMutex;
FontData::ImageLoader gImageLoader;

// Character tables are 256 blocks of 256 entries, so this is the last code with a slot. The limit
// matters where wchar_t is 32 bits wide.
constexpr wchar_t kMaxChar = 0xFFFF;

// Going through an unsigned type turns a negative wchar_t into a large number, so it is refused
// instead of becoming an index.
bool InRange(wchar_t c) { return static_cast<std::uint32_t>(c) <= kMaxChar; }

// Null and lists both give null, so a caller needs one test for a missing word and a wrong kind.
// The cast relies on mIsList telling the element's real type.
SingleDataElement* Word(DataElement* e) { return e && !e->mIsList ? static_cast<SingleDataElement*>(e) : nullptr; }

// The message as the error box shows it: at most 255 bytes of it.
std::string Shorten(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

// Writes one byte per character, with '?' for codes above 255, so Shorten can cut the result
// anywhere without splitting a character.
std::string ToNarrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s += static_cast<std::uint32_t>(c) < 256 ? static_cast<char>(c) : '?';
    return s;
}

} // namespace

CharData::CharData(const CharData& other) { *this = other; }

// The kerning table is owned through unique_ptr, so each block is cloned. A layer made by
// CreateLayerFrom can then change its kerning without touching the source layer. Without the self
// test, the reset below would destroy the table about to be read.
CharData& CharData::operator=(const CharData& other) {
    if (this == &other)
        return *this;
    mImageRect = other.mImageRect;
    mOffset = other.mOffset;
    mWidth = other.mWidth;
    mOrder = other.mOrder;
    mKerningBlocks.reset();
    if (other.mKerningBlocks) {
        mKerningBlocks = std::make_unique<std::array<std::unique_ptr<KerningBlock>, 256>>();
        for (std::size_t i = 0; i < 256; ++i)
            if ((*other.mKerningBlocks)[i])
                (*mKerningBlocks)[i] = std::make_unique<KerningBlock>(*(*other.mKerningBlocks)[i]);
    }
    return *this;
}

// A two-level table: the high byte of next picks a block and the low byte an entry, so 0x0141 is
// entry 0x41 of block 1. Blocks are made on first use, which keeps characters without kerning
// small. Only the low 8 bits of amount are kept, as a signed value: -3 is stored as 0xFD and reads
// back as -3, so amounts must lie in -128 to 127.
void CharData::SetKerning(wchar_t next, int amount) {
    if (!InRange(next))
        return;
    if (!mKerningBlocks)
        mKerningBlocks = std::make_unique<std::array<std::unique_ptr<KerningBlock>, 256>>();
    auto& block = (*mKerningBlocks)[static_cast<std::size_t>(next) >> 8];
    // The empty braces zero the new block, so characters without a pair of their own kern by 0.
    if (!block)
        block = std::make_unique<KerningBlock>(KerningBlock{});
    (*block)[static_cast<std::size_t>(next) & 0xFF] = static_cast<std::int8_t>(static_cast<std::uint8_t>(amount & 0xFF));
}

// Written out because the character blocks are held by unique_ptr and need cloning. A field added
// to FontLayer must be added to this list too, or copied layers will silently get its default.
FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult), mColorAdd(other.mColorAdd), mImage(other.mImage),
      mImageWidth(other.mImageWidth), mImageHeight(other.mImageHeight), mDrawMode(other.mDrawMode),
      mOffset(other.mOffset), mSpacing(other.mSpacing), mMinPointSize(other.mMinPointSize),
      mMaxPointSize(other.mMaxPointSize), mPointSize(other.mPointSize), mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding), mHeight(other.mHeight), mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder) {
    for (std::size_t i = 0; i < 256; ++i)
        if (other.mCharDataBlocks[i])
            mCharDataBlocks[i] = std::make_unique<CharBlock>(*other.mCharDataBlocks[i]);
}

// Returns null for codes above 0xFFFF, which the handlers pass over without an error. Otherwise
// the block of 256 characters sharing the high byte is created if needed, and the result points
// into it; the layer keeps ownership.
CharData* FontLayer::GetOrCreateCharData(wchar_t c) {
    if (!InRange(c))
        return nullptr;
    auto& block = mCharDataBlocks[static_cast<std::size_t>(c) >> 8];
    if (!block)
        block = std::make_unique<CharBlock>();
    return &(*block)[static_cast<std::size_t>(c) & 0xFF];
}

// The loader is shared by all FontData objects and is read at each LayerSetImage, so it has to be
// set before descriptors are loaded. Layers that already have an image keep it.
void FontData::SetImageLoader(ImageLoader loader) {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    gImageLoader = std::move(loader);
}

// Starts as the identity map, so SetCharMap needs to name only the characters that differ.
FontData::FontData() {
    for (std::size_t i = 0; i < mCharMap.size(); ++i)
        mCharMap[i] = static_cast<wchar_t>(i);
}

FontData::~FontData() = default;

// Dropping the last reference deletes the object, so it must live on the heap and the caller must
// not use it afterwards.
void FontData::Release() {
    if (--mRefCount <= 0)
        delete this;
}

// The result says whether a load was attempted, not whether it worked: it is false only if a
// descriptor is already loaded. Success is in mLoaded, which stays false after a failure, so Load
// can be called again.
bool FontData::Load(VeltoAppBase* app, const std::string& fileName) {
    if (mLoaded)
        return false;
    mApp = app;
    mCurrentCommand.clear();
    mErrorPrefix = "Font Descriptor Error in " + fileName + "\r\n";
    // Must be set before parsing starts, because CmdSetImage resolves image paths against this
    // file's directory.
    mFontDescFileName = fileName;
    mLoaded = LoadDescriptor(fileName);
    // Logs the failure text recorded by the parser itself; failures found by the handlers have
    // already been logged by Error.
    if (!mLoaded && HasFailed())
        Log(L"Font descriptor " + WidenString(fileName) + L" failed on line " +
            std::to_wstring(GetCurrentLine()) + L": " + GetErrorText());
    return true;
}

// Sets layer to null on every failure. A list in place of a name fails without a message here,
// while an unknown name reports "Undefined Layer"; the handlers answer both with Invalid().
bool FontData::GetLayer(DataElement* nameElement, FontLayer*& layer) {
    layer = nullptr;
    SingleDataElement* w = Word(nameElement);
    if (!w)
        return false;
    auto it = mLayerMap.find(MakeUpper(w->mString));
    if (it == mLayerMap.end()) {
        Error("Undefined Layer");
        return false;
    }
    layer = it->second;
    return true;
}

// Always returns false, so a handler can report and fail in one return statement. The line number
// and command text are added only while a command is current. Without an application object the
// message goes to the log alone.
bool FontData::Error(const std::string& message) {
    std::string text = mErrorPrefix + Shorten(message);
    if (!mCurrentCommand.empty())
        text += " on Line " + std::to_string(GetCurrentLine()) + ":\r\n\r\n" + Shorten(ToNarrow(mCurrentCommand));
    Log(WidenString(text));
    if (mApp)
        mApp->ShowErrorMessage(text);
    return false;
}

// Parses the word exactly as written, with no define lookup, so single integer parameters have to
// be literal numbers. Lists and null fail.
bool FontData::GetInt(DataElement* e, int& out) {
    SingleDataElement* w = Word(e);
    return w && ParseInt(w->mString, &out);
}

bool FontData::HandleCommand(ListDataElement& words) {
    struct Command {
        const char* name;
        std::size_t params;
    };
    // The position of an entry is its case number in the switch below, so append new commands at
    // the end or renumber the cases. The count leaves out the command name itself.
    static const Command kCommands[] = {
        {"Define", 2},           {"CreateHorzSpanRectList", 3}, {"SetDefaultPointSize", 1},
        {"SetCharMap", 2},       {"CreateLayer", 1},            {"CreateLayerFrom", 2},
        {"LayerRequireTags", 2}, {"LayerExcludeTags", 2},       {"LayerPointRange", 3},
        {"LayerSetPointSize", 2}, {"LayerSetImage", 2},         {"LayerSetDrawMode", 2},
        {"LayerSetColorMult", 2}, {"LayerSetColorAdd", 2},      {"LayerSetAscent", 2},
        {"LayerSetAscentPadding", 2}, {"LayerSetLineSpacingOffset", 2}, {"LayerSetOffset", 2},
        {"LayerSetCharWidths", 3}, {"LayerSetSpacing", 2},      {"LayerSetImageMap", 3},
        {"LayerSetCharOffsets", 3}, {"LayerSetKerningPairs", 3}, {"LayerSetBaseOrder", 2},
        {"LayerSetCharOrders", 3}};
    // An empty command, or one starting with a list, ends up with an empty name and matches
    // nothing. It is therefore rejected before the subtraction below, which would wrap around on
    // an empty list.
    SingleDataElement* nameWord = Word(words.mElementVector.empty() ? nullptr : words.mElementVector[0]);
    std::wstring name = nameWord ? MakeUpper(nameWord->mString) : L"";
    int index = -1;
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (name == MakeUpper(WidenString(kCommands[i].name))) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0)
        return Error("Unknown Command");
    // The count must match exactly, which lets the handlers index their parameters without
    // checking the size. LayerSetCharWidths, for example, has 3 parameters and so arrives as 4
    // elements.
    if (words.mElementVector.size() - 1 != kCommands[index].params)
        return Error("Invalid Number of Parameters");
    switch (index) {
    case 0: return CmdDefine(words);
    case 1: return CmdHorzSpanRectList(words);
    case 2: {
        int size = 0;
        if (!GetInt(words.mElementVector[1], size))
            return Invalid();
        mDefaultPointSize = size;
        return true;
    }
    case 3: return CmdSetCharMap(words);
    case 4: return CmdCreateLayer(words, false);
    case 5: return CmdCreateLayer(words, true);
    case 6: return CmdTags(words, true);
    case 7: return CmdTags(words, false);
    case 8: return CmdPointRange(words);
    case 9: return CmdLayerInt(words, &FontLayer::mPointSize);
    case 10: return CmdSetImage(words);
    case 11: return CmdDrawMode(words);
    case 12: return CmdColor(words, &FontLayer::mColorMult);
    case 13: return CmdColor(words, &FontLayer::mColorAdd);
    case 14: return CmdLayerInt(words, &FontLayer::mAscent);
    case 15: return CmdLayerInt(words, &FontLayer::mAscentPadding);
    case 16: return CmdLayerInt(words, &FontLayer::mLineSpacingOffset);
    case 17: return CmdOffset(words);
    case 18: return CmdCharInts(words, &CharData::mWidth);
    case 19: return CmdLayerInt(words, &FontLayer::mSpacing);
    case 20: return CmdImageMap(words);
    case 21: return CmdCharOffsets(words);
    case 22: return CmdKerningPairs(words);
    case 23: return CmdLayerInt(words, &FontLayer::mBaseOrder);
    case 24: return CmdCharInts(words, &CharData::mOrder);
    default: return Error("Unknown Command");
    }
}

// Values are resolved when defined, not when used. After "Define A 5; Define B A;" B holds its own
// copy of 5, and redefining A later does not change it.
bool FontData::CmdDefine(ListDataElement& w) {
    SingleDataElement* name = Word(w.mElementVector[1]);
    if (!name || IsImmediateValue(name->mString))
        return Invalid();
    std::wstring key = MakeUpper(name->mString);
    auto old = mDefineMap.find(key);
    // The old value is gone before the new one is resolved, so a list that fails to resolve leaves
    // the name undefined.
    if (old != mDefineMap.end()) {
        delete old->second;
        mDefineMap.erase(old);
    }
    DataElement* value = w.mElementVector[2];
    DataElement* stored = nullptr;
    if (value->mIsList) {
        auto* list = new ListDataElement();
        // The map owns only what is stored in it, so a list that fails has to be freed here.
        if (!Dereference(static_cast<ListDataElement*>(value), list)) {
            delete list;
            return false;  // the parser's error text says why
        }
        stored = list;
    } else if (DataElement* def = FindDefine(static_cast<SingleDataElement*>(value)->mString)) {
        stored = def->Duplicate();
    } else {
        stored = value->Duplicate();
    }
    mDefineMap[key] = stored;
    return true;
}

// Cuts a strip into side-by-side rectangles and stores them as a define, ready for
// LayerSetImageMap. Each starts where the previous one ended and takes y and height from the given
// rectangle, whose own width is not used. With (10, 0, 99, 20) and widths (5, 7) the result is
// (10, 0, 5, 20) and (15, 0, 7, 20).
bool FontData::CmdHorzSpanRectList(ListDataElement& w) {
    SingleDataElement* name = Word(w.mElementVector[1]);
    std::vector<int> rect, widths;
    if (!name || !DataToIntVector(w.mElementVector[2], rect) || rect.size() != 4 ||
        !DataToIntVector(w.mElementVector[3], widths))
        return Invalid();
    auto* list = new ListDataElement();
    // The running position is kept in 64 bits so that adding up widths cannot overflow an int.
    long long x = rect[0];
    for (int width : widths) {
        auto* r = new ListDataElement();
        for (long long v : {x, static_cast<long long>(rect[1]), static_cast<long long>(width),
                            static_cast<long long>(rect[3])})
            r->mElementVector.push_back(new SingleDataElement(std::to_wstring(static_cast<int>(v))));
        list->mElementVector.push_back(r);
        x += width;
    }
    // SetDefine takes ownership of the list and replaces any define of the same name.
    SetDefine(name->mString, list);
    return true;
}

bool FontData::CmdSetCharMap(ListDataElement& w) {
    std::vector<std::wstring> from, to;
    if (!DataToStringVector(w.mElementVector[1], from) || !DataToStringVector(w.mElementVector[2], to))
        return Invalid();
    if (from.size() != to.size())
        return Error("List Size Mismatch");
    // An entry that is not exactly one character is skipped and the rest still take effect; the
    // command then ends in Invalid(). The other handlers for character lists work the same way.
    bool skipped = false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i].size() != 1 || to[i].size() != 1) {
            skipped = true;
            continue;
        }
        // Both codes are cut to their low byte, keeping the index inside the table. Mapping a to A
        // sets entry 97 to 65.
        mCharMap[static_cast<std::size_t>(from[i][0]) & 0xFF] = static_cast<wchar_t>(static_cast<std::uint32_t>(to[i][0]) & 0xFF);
    }
    return skipped ? Invalid() : true;
}

bool FontData::CmdCreateLayer(ListDataElement& w, bool copy) {
    SingleDataElement* name = Word(w.mElementVector[1]);
    if (!name)
        return Invalid();
    FontLayer* source = nullptr;
    if (copy && !GetLayer(w.mElementVector[2], source))
        return Invalid();
    // The map stores pointers into mLayerList, so that container must never move its elements as
    // it grows.
    if (copy)
        mLayerList.push_back(FontLayer(*source));
    else
        mLayerList.push_back(FontLayer(this));
    std::wstring key = MakeUpper(name->mString);
    // The name goes on meaning the first layer, and the new one stays in the list without a name.
    // The error is reported, but the command still counts as handled.
    if (mLayerMap.count(key)) {
        Error("Layer Already Exists");
        return true;
    }
    mLayerMap[key] = &mLayerList.back();
    return true;
}

// Tags are appended, so repeated commands for one layer add up. They are stored in upper case, and
// whatever is compared with them must be too.
bool FontData::CmdTags(ListDataElement& w, bool required) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> tags;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToStringVector(w.mElementVector[2], tags))
        return Invalid();
    for (const std::wstring& t : tags)
        (required ? layer->mRequiredTags : layer->mExcludedTags).push_back(MakeUpper(t));
    return true;
}

// Serves every command that sets one integer of a layer; HandleCommand chooses the field through
// the member pointer. No range is checked, so negative values are stored as given.
bool FontData::CmdLayerInt(ListDataElement& w, int FontLayer::*field) {
    FontLayer* layer = nullptr;
    int v = 0;
    if (!GetLayer(w.mElementVector[1], layer) || !GetInt(w.mElementVector[2], v))
        return Invalid();
    layer->*field = v;
    return true;
}

// Both bounds are converted before either is stored, so a bad second number leaves the old range
// whole.
bool FontData::CmdPointRange(ListDataElement& w) {
    FontLayer* layer = nullptr;
    int lo = 0, hi = 0;
    if (!GetLayer(w.mElementVector[1], layer) || !GetInt(w.mElementVector[2], lo) ||
        !GetInt(w.mElementVector[3], hi))
        return Invalid();
    layer->mMinPointSize = lo;
    layer->mMaxPointSize = hi;
    return true;
}

// Succeeds even when no image could be loaded. The layer is then left without one, and a later
// LayerSetImageMap reports it.
bool FontData::CmdSetImage(ListDataElement& w) {
    FontLayer* layer = nullptr;
    std::wstring file;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToString(w.mElementVector[2], file))
        return Invalid();
    std::string path = ResolveRelativePath(NarrowString(file), GetFileDirectory(mFontDescFileName));
    ImageLoader loader;
    {
        // Only the copy is made under the lock. The loader runs after it is released, so a slow
        // load blocks nobody and a loader may itself call SetImageLoader.
        std::lock_guard<std::mutex> lock(gLoaderMutex);
        loader = gImageLoader;
    }
    // Registered under the resolved path: two descriptors naming "glyphs.png" in
    // different folders must not share one image.
    LayerImage image = loader ? loader(path, path, mBatch) : LayerImage{};
    layer->mImage = image.image;
    // The size drops to zero along with the image, so dimensions of an earlier image are never
    // left behind.
    layer->mImageWidth = image.image ? image.width : 0;
    layer->mImageHeight = image.image ? image.height : 0;
    return true;
}

bool FontData::CmdDrawMode(ListDataElement& w) {
    FontLayer* layer = nullptr;
    int mode = 0;
    // Only DRAWMODE_NORMAL and DRAWMODE_ADDITIVE are accepted for layers.
    if (!GetLayer(w.mElementVector[1], layer) || !GetInt(w.mElementVector[2], mode) || (mode != 0 && mode != 1))
        return Invalid();
    layer->mDrawMode = mode;
    return true;
}

bool FontData::CmdColor(ListDataElement& w, Color FontLayer::*field) {
    FontLayer* layer = nullptr;
    std::vector<double> c;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToDoubleVector(w.mElementVector[2], c) || c.size() != 4)
        return Invalid();
    // Scales 1.0 to 255 and truncates, so 0.5 gives 127. The clamp keeps huge numbers within int
    // for the cast; it does not limit a channel to 255, so 2.0 passes 510 on to Color.
    auto channel = [](double v) { return static_cast<int>(std::clamp(v * 255, -1e6, 1e6)); };
    layer->*field = Color(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
    return true;
}

bool FontData::CmdOffset(ListDataElement& w) {
    FontLayer* layer = nullptr;
    std::vector<int> v;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToIntVector(w.mElementVector[2], v) || v.size() != 2)
        return Invalid();
    layer->mOffset = Point(v[0], v[1]);
    return true;
}

// Sets one integer field for many characters from two parallel lists: characters (A, B) with
// values (10, 12) give A 10 and B 12. Characters without data get it here.
bool FontData::CmdCharInts(ListDataElement& w, int CharData::*field) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    std::vector<int> values;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToStringVector(w.mElementVector[2], chars) ||
        !DataToIntVector(w.mElementVector[3], values))
        return Invalid();
    if (chars.size() != values.size())
        return Error("List Size Mismatch");
    bool skipped = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].size() != 1) {
            skipped = true;
            continue;
        }
        if (CharData* cd = layer->GetOrCreateCharData(chars[i][0]))
            cd->*field = values[i];
    }
    return skipped ? Invalid() : true;
}

bool FontData::CmdImageMap(ListDataElement& w) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    ListDataElement rects;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToStringVector(w.mElementVector[2], chars) ||
        !DataToList(w.mElementVector[3], &rects))
        return Invalid();
    if (chars.size() != rects.mElementVector.size())
        return Error("List Size Mismatch");
    // The rectangles are checked against the image size, so LayerSetImage has to come first.
    if (!layer->mImage)
        return Error("Layer image not set");
    bool skipped = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> r;
        if (chars[i].size() != 1 || !DataToIntVector(rects.mElementVector[i], r) || r.size() != 4) {
            skipped = true;
            continue;
        }
        // Widened so that x + width cannot overflow before the comparison. A rectangle may touch
        // the edge: in an image 64 wide, x 48 with width 16 passes and width 17 does not.
        long long x = r[0], y = r[1], width = r[2], height = r[3];
        // Unlike a malformed entry, this stops the command at once: characters already handled
        // keep their rectangles, and the layer height is not recomputed.
        if (x < 0 || y < 0 || x + width > layer->mImageWidth || y + height > layer->mImageHeight)
            return Error("Image rectangle out of bounds");
        if (CharData* cd = layer->GetOrCreateCharData(chars[i][0]))
            cd->mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }
    // The height covers all characters of the layer, not just those in this command. It is the
    // lowest bottom edge, so a rectangle 20 high with a vertical offset of 3 counts as 23, and it
    // never falls below 0.
    long long height = 0;
    for (const auto& block : layer->mCharDataBlocks)
        if (block)
            for (const CharData& cd : *block)
                height = std::max(height, static_cast<long long>(cd.mImageRect.mHeight) + cd.mOffset.mY);
    // The cap keeps the 64-bit result within int.
    layer->mHeight = static_cast<int>(std::min<long long>(height, 1 << 30));
    return skipped ? Invalid() : true;
}

// Offsets count towards the layer height only when CmdImageMap runs afterwards, since the height
// is computed there and not here.
bool FontData::CmdCharOffsets(ListDataElement& w) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    ListDataElement offsets;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToStringVector(w.mElementVector[2], chars) ||
        !DataToList(w.mElementVector[3], &offsets))
        return Invalid();
    if (chars.size() != offsets.mElementVector.size())
        return Error("List Size Mismatch");
    bool skipped = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> v;
        if (chars[i].size() != 1 || !DataToIntVector(offsets.mElementVector[i], v) || v.size() != 2) {
            skipped = true;
            continue;
        }
        if (CharData* cd = layer->GetOrCreateCharData(chars[i][0]))
            cd->mOffset = Point(v[0], v[1]);
    }
    return skipped ? Invalid() : true;
}

// Each pair is a two-character string, and its amount is stored with the first character under the
// second: AV with -2 puts -2 in A's table at V. The first character needs data already, for
// example from LayerSetCharWidths or LayerSetImageMap.
bool FontData::CmdKerningPairs(ListDataElement& w) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> pairs;
    std::vector<int> amounts;
    if (!GetLayer(w.mElementVector[1], layer) || !DataToStringVector(w.mElementVector[2], pairs) ||
        !DataToIntVector(w.mElementVector[3], amounts))
        return Invalid();
    if (pairs.size() != amounts.size())
        return Error("List Size Mismatch");
    bool skipped = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].size() != 2) {
            skipped = true;
            continue;
        }
        // A pair whose first character has no data is skipped; the others still count.
        if (CharData* first = layer->GetCharData(pairs[i][0]))
            first->SetKerning(pairs[i][1], amounts[i]);
    }
    return skipped ? Invalid() : true;
}
