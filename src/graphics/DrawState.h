#pragma once
// Draw modes, the per-draw state handed to the renderer, and the one vertex record of all drawing.

#include "graphics/Matrix4x4.h"

#include <cstdint>
#include <memory>

class ShaderProgram;

enum DrawMode : int {
    DRAWMODE_NORMAL = 0,         // premultiplied source over
    DRAWMODE_ADDITIVE = 1,
    DRAWMODE_MULTIPLY = 2,
    DRAWMODE_OVERLAY = 3,        // drawn through its blend shader over a copy of the background
    DRAWMODE_SOFTLIGHT = 4,      // likewise
    DRAWMODE_SUBTRACTIVE = 5,    // destination minus source
    DRAWMODE_STRAIGHT_ALPHA = 6, // sources whose pixels are not premultiplied
    DRAWMODE_NONE = 7,           // opaque copy
};

struct DrawState {
    int mDrawMode = DRAWMODE_NORMAL;
    bool mCullClockwise = false;
    ShaderProgram* mShader = nullptr;
    bool mHasTransform = false;
    Matrix4x4 mTransform; // valid only while mHasTransform

    DrawState() { mTransform.SetIdentity(); }
};

// Layout XYZ | DIFFUSE | TEX1, 24 bytes; the colour is Color::ToInt's device form.
struct TexturedVertex {
    float mX, mY, mZ;
    uint32_t mDiffuse;
    float mU, mV;
};
static_assert(sizeof(TexturedVertex) == 24);

constexpr unsigned kTexturedVertexFormat = 0x142;

// Up to 100 vertices in place; beyond that on the heap, the capacity doubling when full.
class InlineVertexList {
public:
    static constexpr int kInPlace = 100;

    void Add(const TexturedVertex& v);
    void Clear() { mCount = 0; }
    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    const TexturedVertex* Data() const { return mHeap ? mHeap.get() : mInPlace; }
    TexturedVertex& operator[](int i) { return (mHeap ? mHeap.get() : mInPlace)[i]; }

private:
    TexturedVertex mInPlace[kInPlace];
    std::unique_ptr<TexturedVertex[]> mHeap;
    int mCount = 0;
    int mCapacity = kInPlace;
};
