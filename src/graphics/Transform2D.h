#pragma once
// A 2D transform that keeps a plain scale in two numbers until something needs the full matrix.

#include "graphics/Matrix4x4.h"

class Transform2D {
public:
    Matrix4x4 mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mAlwaysComplex = false;
    bool mHasScale = false;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;

    Transform2D();

    void Reset();
    // A horizontal mirror stays simple; a vertical one needs the matrix.
    void Scale(float sx, float sy);
    void Translate(float x, float y, float z);
    void RotateDegrees(float degrees, float x, float y, float z);
    void MakeComplex();
    // Returns the matrix for direct changes of its elements.
    Matrix4x4& SetAlwaysComplex();
    void UpdateMatrix();
    const Matrix4x4& GetMatrix();
};
