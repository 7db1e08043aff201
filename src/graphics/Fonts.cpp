/*
 * Builds Font objects from font and alias elements as the parser meets them, and keeps them in a
 * global map by name. Constructing the loader runs the whole parse, and one handler either counts
 * the elements or makes the fonts. Order in the description matters: an alias copies whatever
 * stands under its source name at that moment, so the source must come first.
 */
#include "graphics/Fonts.h"

#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "resources/MissRecord.h"

#include <cmath>
#include <vector>

namespace {
// Fonts replaced under their name: a caller may still hold one, so they live until DeleteAll.
std::vector<Font*> gReplacedFonts;

// Null is stored too: an alias of an unknown font enters its own name with null, and a font that
// stood there moves to the replaced list.
void Store(const std::wstring& key, Font* font) {
    Font*& entry = gFontMap()[key];
    if (entry)
        gReplacedFonts.push_back(entry);
    entry = font;
}
} // namespace

Font* LookUpFont(const std::wstring& name) {
    // try_emplace adds only an absent name, so a miss is noted on the first lookup; later ones
    // find the null entry and note nothing.
    auto [it, added] = gFontMap().try_emplace(name, nullptr);
    if (added && miss_record::IsOn())
        miss_record::Note(miss_record::kFont, name);
    return it->second;
}

Font* FindFont(const std::wstring& name) {
    auto it = gFontMap().find(name);
    if (it != gFontMap().end())
        return it->second;
    if (miss_record::IsOn())
        miss_record::Note(miss_record::kFont, name);
    return nullptr;
}

Fonts::Fonts(bool countOnly, std::function<void()> advanceProgress)
    : mCountOnly(countOnly), mAdvanceProgress(std::move(advanceProgress)) {
    Load("fonts.xml");
}

void Fonts::DeleteAll() {
    // Each entry can be deleted by itself because aliases and the default entry hold their own
    // Duplicate, not a shared pointer.
    for (auto& [name, font] : gFontMap())
        delete font;
    gFontMap().clear();
    for (Font* font : gReplacedFonts)
        delete font;
    gReplacedFonts.clear();
}

void Fonts::HandleElementStart(const std::wstring& name) {
    if (name != L"font" && name != L"alias")
        return;
    if (mCountOnly) {
        ++mCount;
        return;
    }
    if (name == L"alias") {
        Font* source = LookUpFont(GetAttribute(L"font"));
        Store(GetAttribute(L"name"), source ? source->Duplicate() : nullptr);
        AdvanceProgress();
        return;
    }
    const std::wstring& key = GetAttribute(L"name");
    const std::wstring& path = GetAttribute(L"path");
    Font* font = nullptr;
    if (!path.empty()) {
        double scale = HasAttribute(L"scale") ? GetAttributeFloat(L"scale") : 1.0;
        // NaN would pass both comparisons, so isfinite has to refuse it.
        if (!std::isfinite(scale) || scale <= 0 || scale > kMaxScale) {
            Log(L"fonts.xml: font \"" + key + L"\" has an unusable scale " + GetAttribute(L"scale") +
                L"; it is not made");
            AdvanceProgress();
            return;
        }
        bool batch = HasAttribute(L"batch") ? GetAttributeBool(L"batch") : true;
        font = new ImageFont("fonts/" + NarrowString(path), batch, scale);
    } else {
        int size = GetAttributeInt(L"size");
        if (size <= 0 || size > kMaxPointSize) {
            Log(L"fonts.xml: font \"" + key + L"\" has an unusable size " + GetAttribute(L"size") +
                L"; it is not made");
            AdvanceProgress();
            return;
        }
        auto* sys = new SysFont(NarrowString(GetAttribute(L"face")), size, GetAttributeBool(L"bold"),
                                GetAttributeBool(L"italics"), GetAttributeBool(L"underline"));
        sys->mShadow = GetAttributeBool(L"shadow");
        font = sys;
    }
    Store(key, font);
    if (HasAttribute(L"line-spacing-offset"))
        font->mLineSpacingOffset = GetAttributeInt(L"line-spacing-offset");
    font->mColor = Color(GetAttributeIntOrDefault(L"red", 255), GetAttributeIntOrDefault(L"green", 255),
                         GetAttributeIntOrDefault(L"blue", 255), GetAttributeIntOrDefault(L"alpha", 255));
    // operator[] enters the empty name as null when it is absent, so the first font made fills it.
    // This stands after the colour and spacing assignments because Duplicate works on the font as
    // it is then.
    if (!gFontMap()[L""])
        gFontMap()[L""] = font->Duplicate();
    AdvanceProgress();
}

// One step per font and alias element, refused ones included: the counting pass counted them.
void Fonts::AdvanceProgress() {
    if (mAdvanceProgress)
        mAdvanceProgress();
}
