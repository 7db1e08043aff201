#pragma once
// The records of queued image draws, sent to an image's batched blits in one call.

#include "graphics/Color.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"

struct BatchedBlt {
    bool mSimple = true;   // no matrix
    float mX = 0, mY = 0;
    FRect mSrcRect;
    Color mColor;
    Matrix4x4 mMatrix;     // only when not simple
};

struct BatchedMaskedBlt {
    float mX = 0, mY = 0;
    FRect mSrcRect;
    FRect mMaskRect;
    Color mColor;
};
