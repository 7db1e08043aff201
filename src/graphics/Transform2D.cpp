/*
 * Holds a transform as two scale factors while they suffice and moves to a full matrix at the
 * first operation they cannot express. mDirty means the matrix lags behind the factors; once
 * mComplex is set, operations go straight to the matrix until Reset.
 */
#include "graphics/Transform2D.h"

Transform2D::Transform2D()
{
    mMatrix.SetIdentity();
    Reset();
}

void Transform2D::Reset()
{
    mScaleX = 1.0f;
    mScaleY = 1.0f;
    mHasScale = false;
    mComplex = false;
    mDirty = true;
    if (mAlwaysComplex)
        MakeComplex();
}

void Transform2D::Scale(float sx, float sy)
{
    float productX = sx * mScaleX;
    // A mirror stays simple only when the product is exactly -1: sx -1 on scale 1 does, but on
    // scale 2 it gives -2 and needs the matrix.
    if (!mComplex && (productX >= 0.0f || productX == -1.0f) && sy >= 0.0f) {
        mScaleX = productX;
        mScaleY = sy * mScaleY;
        mHasScale = true;
        mDirty = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy, 1.0f);
}

void Transform2D::Translate(float x, float y, float z)
{
    MakeComplex();
    mMatrix.Translate(x, y, z);
}

void Transform2D::RotateDegrees(float degrees, float x, float y, float z)
{
    MakeComplex();
    mMatrix.RotateDegrees(degrees, x, y, z);
}

void Transform2D::MakeComplex()
{
    if (mComplex)
        return;
    mComplex = true;
    // Writes the pending scale into the matrix before the caller multiplies onto it.
    UpdateMatrix();
}

Matrix4x4& Transform2D::SetAlwaysComplex()
{
    mAlwaysComplex = true;
    MakeComplex();
    return mMatrix;
}

void Transform2D::UpdateMatrix()
{
    if (!mDirty)
        return;
    mDirty = false;
    mMatrix.SetIdentity();
    if (mHasScale) {
        mMatrix[0] = mScaleX;
        mMatrix[5] = mScaleY;
    }
}

const Matrix4x4& Transform2D::GetMatrix()
{
    UpdateMatrix();
    return mMatrix;
}
