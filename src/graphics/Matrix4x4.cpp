/*
 * Builds 4x4 transforms step by step, combines and inverts them, and applies them to points and
 * vectors. A new matrix has undefined contents, so SetIdentity or a full copy has to come before
 * the first building step. Translate, Scale and the rotations each fill a temporary matrix and
 * pass it to PreMultiply, which stores the product back. Products and inverses are worked out in
 * locals first, so source and destination may be the same matrix.
 */
#include "graphics/Matrix4x4.h"

#include <cmath>
#include <cstring>

void Matrix4x4::SetIdentity()
{
    for (int i = 0; i < 16; ++i)
        mData[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

Matrix4x4& Matrix4x4::LoadIdentity()
{
    SetIdentity();
    return *this;
}

void Matrix4x4::CopyFrom(const Matrix4x4& other)
{
    std::memcpy(mData, other.mData, sizeof(mData));
}

void MultiplyMatrices(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out)
{
    // PreMultiply passes the same matrix as `b` and `out`; writing straight into `out` would
    // overwrite elements that later rows still need.
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r.At(row, c) = a.At(row, 0) * b.At(0, c) + a.At(row, 1) * b.At(1, c) + a.At(row, 2) * b.At(2, c) +
                           a.At(row, 3) * b.At(3, c);
    out.CopyFrom(r);
}

Matrix4x4 TransposeMatrix(const Matrix4x4& m)
{
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.At(c, r) = m.At(r, c);
    return t;
}

namespace {
// The order matters: on an identity, Translate(10, 0, 0) and then Scale(2, 2, 2) take x = 1 to (1
// + 10) * 2 = 22; multiplying on the right would give 12.
void PreMultiply(Matrix4x4& m, const Matrix4x4& left)
{
    MultiplyMatrices(left, m, m);
}
} // namespace

void Matrix4x4::Translate(float dx, float dy, float dz)
{
    Matrix4x4 t;
    t.SetIdentity();
    t[3] = dx;
    t[7] = dy;
    t[11] = dz;
    PreMultiply(*this, t);
}

void Matrix4x4::Scale(float sx, float sy, float sz)
{
    Matrix4x4 s;
    s.SetIdentity();
    s[0] = sx;
    s[5] = sy;
    s[10] = sz;
    PreMultiply(*this, s);
}

// Removes rounding noise from sines and cosines: the float cosine of a quarter turn is about -4e-8
// and becomes exactly 0. NaN fails each comparison and comes back unchanged.
float SnapUnitValue(float v)
{
    const float eps = 1e-05f;
    // Keeps the sign of a zero, whereas a tiny negative value becomes +0 below.
    if (v == 0.0f)
        return v;
    if (std::fabs(v) < eps)
        return 0.0f;
    if (std::fabs(v - 1.0f) < eps)
        return 1.0f;
    if (std::fabs(v + 1.0f) < eps)
        return -1.0f;
    return v;
}

// Takes radians. A quarter turn gives s = 1 and c = 0, so the point (1, 0) goes to (0, -1).
void Matrix4x4::RotateZ(float angle)
{
    float s = SnapUnitValue(std::sin(angle)), c = SnapUnitValue(std::cos(angle));
    Matrix4x4 r;
    r.SetIdentity();
    r[0] = c;
    r[1] = s;
    r[4] = -s;
    r[5] = c;
    PreMultiply(*this, r);
}

void Matrix4x4::Rotate(float angle, float x, float y, float z)
{
    float lengthSq = x * x + y * y + z * z;
    // Written as !(> 0) so that a NaN length is refused too; an axis so long that its squares
    // overflow to infinity also leaves the matrix alone.
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq))
        return; // no axis, no rotation (normalising it would fill the matrix with NaN)
    if (lengthSq != 1.0f) {
        float inv = 1.0f / std::sqrt(lengthSq);
        x *= inv;
        y *= inv;
        z *= inv;
    }
    float s = SnapUnitValue(std::sin(angle)), c = SnapUnitValue(std::cos(angle)), t = 1.0f - c;
    Matrix4x4 r;
    r.SetIdentity();
    // For the axis (0, 0, 1) these terms reduce to RotateZ: r[0] = c, r[1] = s, r[4] = -s, and
    // r[10] = t + c, which the snap brings back to exactly 1.
    r[0] = t * x * x + c;
    r[1] = t * x * y + s * z;
    r[2] = SnapUnitValue(t * x * z - s * y);
    r[4] = t * x * y - s * z;
    r[5] = t * y * y + c;
    r[6] = SnapUnitValue(t * y * z + s * x);
    r[8] = SnapUnitValue(t * x * z + s * y);
    r[9] = SnapUnitValue(t * y * z - s * x);
    r[10] = SnapUnitValue(t * z * z + c);
    PreMultiply(*this, r);
}

void Matrix4x4::RotateDegrees(float degrees, float x, float y, float z)
{
    // Computed in double and narrowed once: 180 degrees gives the float nearest to pi, whose sine
    // Rotate then snaps to 0.
    Rotate(static_cast<float>(static_cast<double>(degrees) * 3.1415927410125732 / 180.0), x, y, z);
}

void Matrix4x4::Inverse(Matrix4x4& out) const
{
    const float* m = mData;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row times the first column of the adjugate gives the determinant. For a uniform
    // scale of 2 that is 2 * 4 = 8, and the first element of the result is 4 / 8 = 0.5.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f)
        return;
    for (int i = 0; i < 16; ++i)
        out.mData[i] = inv[i] / det;
}

// Takes w as 1 and ignores the bottom row, so there is no perspective divide.
void Matrix4x4::TransformPoint(float x, float y, float z, float& outX, float& outY, float& outZ) const
{
    const float* m = mData;
    float rx = m[0] * x + m[1] * y + m[2] * z + m[3];
    float ry = m[4] * x + m[5] * y + m[6] * z + m[7];
    float rz = m[8] * x + m[9] * y + m[10] * z + m[11];
    outX = rx;
    outY = ry;
    outZ = rz;
}

// With w = 1 the translation is added; w = 0 leaves it out, as a direction needs.
void Matrix4x4::TransformVector4(float x, float y, float z, float w, float out[4]) const
{
    const float* m = mData;
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + m[4 * i + 3] * w;
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}

bool Matrix4x4::Equals(const Matrix4x4& other) const
{
    // NaN elements with the same bits count as equal, which a float comparison would deny.
    return std::memcmp(mData, other.mData, sizeof(mData)) == 0;
}

void NormalizeVector3(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
