#pragma once
// The one matrix type: 16 floats, row-major, for column vectors (x' = m0 x + m1 y + m2 z + m3).
// The device takes row vectors, so the renderer hands it the transpose.

class Matrix4x4 {
public:
    float mData[16]; // left uninitialised by the constructor, as callers fill it

    Matrix4x4() {}

    float& operator[](int i) { return mData[i]; }
    float operator[](int i) const { return mData[i]; }
    float& At(int row, int column) { return mData[4 * row + column]; }
    float At(int row, int column) const { return mData[4 * row + column]; }

    void SetIdentity();
    Matrix4x4& LoadIdentity();
    void CopyFrom(const Matrix4x4& other);

    // Each building step multiplies on the left: it applies after the existing transform.
    void Translate(float dx, float dy, float dz);
    void Scale(float sx, float sy, float sz);
    void RotateZ(float angle);
    // A zero axis leaves the matrix unchanged.
    void Rotate(float angle, float x, float y, float z);
    void RotateDegrees(float degrees, float x, float y, float z);

    // Leaves `out` untouched when the determinant is exactly 0.
    void Inverse(Matrix4x4& out) const;
    void TransformPoint(float x, float y, float z, float& outX, float& outY, float& outZ) const;
    void TransformVector4(float x, float y, float z, float w, float out[4]) const;

    // Compares the bytes of the elements (-0 differs from +0).
    bool Equals(const Matrix4x4& other) const;
    bool NotEquals(const Matrix4x4& other) const { return !Equals(other); }
};

void MultiplyMatrices(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
Matrix4x4 TransposeMatrix(const Matrix4x4& m);
float SnapUnitValue(float v);
void NormalizeVector3(float v[3]);
