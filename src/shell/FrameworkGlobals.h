#pragma once
// The framework globals that belong to one file's code alone (the others are declared
// in their owners' headers); all of them are defined in shell/FrameworkGlobals.cpp,
// which says in what order they are built and why they are reached as they are.

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TextureData.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Image;

// The image font's glyph queue, one list per draw-order bucket; used under gFontDrawLock.
struct GlyphDrawRecord {
    Image* mImage = nullptr;
    int mX = 0, mY = 0;
    Rect mSource;
    int mDrawMode = -1;
    Color mColor;
    GlyphDrawRecord* mNext = nullptr;
};
constexpr int kGlyphDrawRecords = 4096;
constexpr int kGlyphOrderBuckets = 5;
extern std::mutex gFontDrawLock;
extern GlyphDrawRecord gFontDrawRecords[kGlyphDrawRecords];
extern GlyphDrawRecord* gGlyphOrderHeads[kGlyphOrderBuckets];
extern GlyphDrawRecord* gGlyphOrderTails[kGlyphOrderBuckets];

// The textured drawing's grow-only arrays, touched only under the device lock.
std::vector<uint16_t>& gBlitIndices();
std::vector<PlainVertex>& gBlitVertices();
std::vector<TwoTextureVertex>& gBlitVertices2Tex();
std::vector<LitVertex>& gBlitVerticesNormal();
