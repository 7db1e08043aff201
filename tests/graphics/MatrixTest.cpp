/*
 * Tests the 4x4 matrix steps and the 2D transform that holds one. The matrix cases start from
 * Identity(), apply steps that change the matrix in place, and then compare elements, whole
 * matrices or a transformed point. The transform cases watch when mComplex turns on and what Reset
 * leaves behind.
 */
#include "graphics/Matrix4x4.h"
#include "graphics/Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Matrix4x4 Identity()
{
    Matrix4x4 m;
    m.SetIdentity();
    return m;
}

TEST(Matrix4x4, RotateZSnapsQuarterTurns)
{
    Matrix4x4 m = Identity();
    m.RotateZ(float(M_PI / 2));
    // The cosine of float(M_PI / 2) is about -4.4e-8, not 0, so the exact comparisons below hold
    // only because the results are snapped.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    Matrix4x4 r = Identity();
    r.Rotate(float(M_PI / 2), 0, 0, 1);
    EXPECT_TRUE(r.Equals(m));
    Matrix4x4 d = Identity();
    d.RotateDegrees(90, 0, 0, 2); // normalised axis
    EXPECT_TRUE(d.Equals(m));
}

TEST(Matrix4x4, StepsApplyAfterTheExistingTransform)
{
    Matrix4x4 a = Identity();
    // The point at x = 1 moves to 11 and is then scaled to 22; in the other order it is scaled to
    // 2 first and ends at 12.
    a.Translate(10, 0, 0);
    a.Scale(2, 2, 1);
    float x, y, z;
    a.TransformPoint(1, 0, 0, x, y, z);
    EXPECT_EQ(x, 22);
    Matrix4x4 b = Identity();
    b.Scale(2, 2, 1);
    b.Translate(10, 0, 0);
    b.TransformPoint(1, 0, 0, x, y, z);
    EXPECT_EQ(x, 12);
    float v[4];
    b.TransformVector4(1, 0, 0, 0, v);
    EXPECT_EQ(v[0], 2); // a vector ignores the translation
}

TEST(Matrix4x4, RotationAboutAZeroAxisIsNoRotation)
{
    Matrix4x4 m = Identity();
    m.Translate(3, 4, 0);
    Matrix4x4 before = m;
    m.Rotate(1.0f, 0, 0, 0);
    EXPECT_TRUE(m.Equals(before));
    m.RotateDegrees(45, 0, 0, 0);
    EXPECT_TRUE(m.Equals(before));
}

TEST(Matrix4x4, InverseAndSingularMatrices)
{
    Matrix4x4 m = Identity();
    m.RotateZ(0.3f);
    m.Translate(5, -2, 1);
    m.Scale(2, 3, 4);
    Matrix4x4 inv = Identity(), product;
    m.Inverse(inv);
    MultiplyMatrices(m, inv, product);
    // Elements 0, 5, 10 and 15 form the diagonal, which is what i % 5 == 0 picks out.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
    Matrix4x4 singular = Identity();
    singular.Scale(1, 0, 1);
    // A zero scale in y has no inverse, so the call must leave the output as it was; starting from
    // m makes an unwanted write visible.
    Matrix4x4 out = m;
    singular.Inverse(out);
    EXPECT_TRUE(out.Equals(m));
}

TEST(Matrix4x4, EqualsComparesBits)
{
    Matrix4x4 a = Identity(), b = Identity();
    // As floats, -0 equals 0 and a NaN differs from itself, so both results here would be reversed
    // by an ordinary comparison.
    b[3] = -0.0f;
    EXPECT_TRUE(a.NotEquals(b));
    a[3] = std::nanf("");
    b[3] = a[3];
    EXPECT_TRUE(a.Equals(b));
}

TEST(Matrix4x4, SnapUnitValue)
{
    // A value 5e-6 away from 1 snaps and one 2e-5 away does not, so the tolerance lies between the
    // two.
    EXPECT_EQ(SnapUnitValue(0.999995f), 1.0f);
    EXPECT_EQ(SnapUnitValue(0.99998f), 0.99998f);
    EXPECT_EQ(SnapUnitValue(-0.999995f), -1.0f);
    EXPECT_EQ(SnapUnitValue(5e-6f), 0.0f);
    EXPECT_EQ(SnapUnitValue(0.5f), 0.5f);
}

TEST(Transform2D, MirrorsAndScalesStaySimpleUntilTheyCannot)
{
    Transform2D t;
    t.Scale(-1, 1);
    EXPECT_FALSE(t.mComplex);
    EXPECT_EQ(t.mScaleX, -1);
    t.Scale(-1, 1);
    EXPECT_FALSE(t.mComplex);
    EXPECT_EQ(t.mScaleX, 1);
    t.Scale(2, 3);
    EXPECT_EQ(t.GetMatrix()[0], 2);
    EXPECT_EQ(t.GetMatrix()[5], 3);
    // A mirror in y needs the matrix, and the scale gathered so far goes into it: 3 * -1 = -3.
    t.Scale(1, -1);
    EXPECT_TRUE(t.mComplex);
    EXPECT_EQ(t.GetMatrix()[5], -3);
    t.Reset();
    EXPECT_FALSE(t.mComplex);
    EXPECT_FALSE(t.mHasScale);
    EXPECT_TRUE(t.GetMatrix().Equals(Identity()));
}

TEST(Transform2D, AlwaysComplexResetsToIdentityMatrix)
{
    Transform2D t;
    // The returned reference is the transform's own matrix, so the write below changes what Reset
    // has to clear, while mComplex must survive.
    Matrix4x4& m = t.SetAlwaysComplex();
    m[1] = 0.5f; // a shear term written directly
    t.Translate(4, 0, 0);
    t.Reset();
    EXPECT_TRUE(t.mComplex);
    EXPECT_TRUE(t.GetMatrix().Equals(Identity()));
    t.RotateDegrees(90, 0, 0, 1);
    EXPECT_EQ(t.GetMatrix()[4], -1);
}

} // namespace
