/*
 * Checks the matrix conventions, builders, inverses and point transforms in three ways: against
 * numbers worked out by hand, against products of simpler matrices, and by comparing one routine
 * with another. The random tests seed their generators with constants, so one build sees the same
 * samples on each run.
 */
#include "Runtime/Math/MathTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <random>

using MathTest::Near;

namespace
{
    // Scales stay at or above 0.2, so their product is at least about 0.008 and the matrix can be
    // inverted. C++ leaves the order of argument evaluation open, so which draw goes to which part
    // may differ between compilers.
    Matrix4x4f RandomTRS(std::mt19937& generator)
    {
        std::uniform_real_distribution<float> scale(0.2f, 3.0f);
        Matrix4x4f m;
        m.SetTRS(MathTest::RandomVector(generator, 10.0f), MathTest::RandomRotation(generator),
                 Vector3f(scale(generator), scale(generator), scale(generator)));
        return m;
    }

    // Fills the bottom row as well, so these matrices are not affine in general and suit only the
    // general inverse.
    Matrix4x4f RandomGeneral(std::mt19937& generator)
    {
        std::uniform_real_distribution<float> element(-4.0f, 4.0f);
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m[i] = element(generator);
        return m;
    }

    bool AllZero(const Matrix4x4f& m)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (m[i] != 0.0f)
                return false;
        }
        return true;
    }
} // namespace

TEST(Matrix4x4, IsColumnMajorAndAProductAppliesTheRightOperandFirst)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(&m.Get(2, 3), &m[14]) << "element (row r, column c) is at r + 4c";

    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 0, 0));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    // Scale first, then translate.
    EXPECT_TRUE(Near((translate * scale).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(12, 2, 2), 0.0f));
    EXPECT_TRUE(Near((scale * translate).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(22, 2, 2), 0.0f));

    Matrix4x4f accumulated = translate;
    accumulated *= scale;
    EXPECT_EQ(accumulated[0], 2.0f);
    // The translation stays at 10 because the scale was multiplied on the right; the other order
    // would give 20.
    EXPECT_EQ(accumulated[12], 10.0f);
}

TEST(Matrix4x4, SetPerspectiveFollowsTheFieldOfView)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // Half of 60 degrees is 30, whose cotangent is 1.7320508; dividing by the aspect 1.5 gives
    // 1.1547005 for x.
    EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 0), 1.1547005f, 1e-6f);
    EXPECT_NEAR(m.Get(2, 2), (0.3f + 1000.0f) / (0.3f - 1000.0f), 1e-7f);
    EXPECT_NEAR(m.Get(2, 3), 2.0f * 0.3f * 1000.0f / (0.3f - 1000.0f), 1e-6f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    // These are the elements other than 0, 5, 10, 11 and 14. Index 15 belongs here because w must
    // come from z alone.
    const int zeros[] = {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15};
    for (int index : zeros)
        EXPECT_EQ(m[index], 0.0f) << "element " << index;

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(2.0f, 1.0f, 10.0f);
    EXPECT_EQ(cotan.Get(0, 0), 2.0f);
    EXPECT_EQ(cotan.Get(1, 1), 2.0f);
}

TEST(Matrix4x4, SetOrthoMapsTheBoxOntoTheUnitCube)
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 6.0f, 1.0f, 3.0f, 0.5f, 10.5f);
    // Opposite corners of the box, with negative z because the view looks down -z. For x the
    // factor is 2 / 8 and the offset -4 / 8, so -2 gives -0.5 - 0.5 = -1 and 6 gives 1.5 - 0.5 =
    // 1.
    EXPECT_TRUE(Near(m.MultiplyPoint3(Vector3f(-2, 1, -0.5f)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(Near(m.MultiplyPoint3(Vector3f(6, 3, -10.5f)), Vector3f(1, 1, 1), 1e-6f));
    EXPECT_EQ(m.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, TrsBuildersEqualTheProductOfTheirParts)
{
    std::mt19937 generator(21);
    for (int n = 0; n < 50; ++n)
    {
        const Vector3f t = MathTest::RandomVector(generator, 5.0f);
        const Quaternionf q = MathTest::RandomRotation(generator);
        // The negative component makes the matrix a mirroring one, and the unequal values expose a
        // scale applied to rows instead of columns.
        const Vector3f s(0.5f, 2.0f, -1.5f);
        Matrix4x4f translate, rotate, scale;
        translate.SetTranslate(t);
        QuaternionToMatrix(q, rotate);
        scale.SetScale(s);

        Matrix4x4f tr, trs, trInverse;
        tr.SetTR(t, q);
        trs.SetTRS(t, q, s);
        trInverse.SetTRInverse(t, q);
        EXPECT_TRUE(Near(tr, translate * rotate, 1e-6f));
        EXPECT_TRUE(Near(trs, translate * rotate * scale, 1e-5f));
        EXPECT_TRUE((trInverse * tr).IsIdentity(1e-5f));

        Matrix4x4f translated = trs;
        // trs already rotates and scales, so the comparison fails if Translate merely adds s to
        // the position.
        translated.Translate(s);
        Matrix4x4f sTranslate;
        sTranslate.SetTranslate(s);
        EXPECT_TRUE(Near(translated, trs * sTranslate, 1e-5f));

        Matrix4x4f scaled = trs;
        scaled.Scale(t);
        Matrix4x4f tScale;
        tScale.SetScale(t);
        EXPECT_TRUE(Near(scaled, trs * tScale, 1e-5f));
    }
}

TEST(Matrix4x4, TransposeAndBasisTransposed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    Matrix4x4f t = m;
    t.Transpose();
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(t.Get(row, column), m.Get(column, row));
    }

    Matrix4x4f basis;
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // Row 0 holds x, so (0, 1) is x.y = 2; storing the vectors as columns would put 4 here.
    EXPECT_EQ(basis.Get(0, 1), 2.0f);
    EXPECT_EQ(basis.Get(1, 0), 4.0f);
    EXPECT_EQ(basis.Get(2, 2), 9.0f);
    EXPECT_EQ(basis.Get(3, 3), 1.0f);
    EXPECT_EQ(basis.Get(0, 3), 0.0f);
}

TEST(Matrix4x4, IsIdentityAndCompareApproximatelyAreStrict)
{
    Matrix4x4f m;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    // 1.5 and 0.5 are exact in binary, so the difference really equals the tolerance in the strict
    // case below.
    m[5] = 1.0f + 0.5f;
    EXPECT_TRUE(m.IsIdentity(0.6f));
    EXPECT_FALSE(m.IsIdentity(0.5f)) << "a difference equal to the tolerance is not within it";
    m = Matrix4x4f::identity;
    m[7] = 0.25f;
    EXPECT_FALSE(m.IsIdentity(0.25f));
    EXPECT_TRUE(CompareApproximately(m, Matrix4x4f::identity, 0.26f));
    EXPECT_FALSE(CompareApproximately(m, Matrix4x4f::identity, 0.25f));
}

TEST(Matrix4x4, FullInverseUndoesTheMatrix)
{
    std::mt19937 generator(13);
    for (int n = 0; n < 200; ++n)
    {
        const Matrix4x4f m = RandomGeneral(generator);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(m, inverse));
        // Random matrices can be badly conditioned; the tolerance scales with the inverse's size.
        float largest = 1.0f;
        // The search starts from 1, so the tolerance is never below 2e-5; an inverse whose largest
        // element is 50 is allowed 1e-3.
        for (int i = 0; i < 16; ++i)
            largest = std::fmax(largest, std::fabs(inverse[i]));
        EXPECT_TRUE(Near(m * inverse, Matrix4x4f::identity, 2e-5f * largest)) << "sample " << n;
    }
}

TEST(Matrix4x4, FullInverseMayWriteOverItsInput)
{
    std::mt19937 generator(17);
    const Matrix4x4f m = RandomTRS(generator);
    Matrix4x4f separate;
    ASSERT_TRUE(InvertMatrix4x4_Full(m, separate));
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(InvertMatrix4x4_Full(inPlace, inPlace));
    // Both calls do the same arithmetic on a local copy and store to out last, so the results must
    // match exactly.
    EXPECT_TRUE(Near(inPlace, separate, 0.0f));
}

TEST(Matrix4x4, AffineInverseAgreesWithTheFullInverse)
{
    std::mt19937 generator(19);
    for (int n = 0; n < 100; ++n)
    {
        const Matrix4x4f m = RandomTRS(generator);
        Matrix4x4f affine, full;
        ASSERT_TRUE(InvertAffineMatrix4x4(m, affine));
        ASSERT_TRUE(InvertMatrix4x4_Full(m, full));
        EXPECT_TRUE(Near(affine, full, 1e-4f));
        EXPECT_TRUE((m * affine).IsIdentity(1e-4f));

        Matrix4x4f inPlace = m;
        ASSERT_TRUE(InvertAffineMatrix4x4(inPlace, inPlace));
        EXPECT_TRUE(Near(inPlace, affine, 0.0f));
    }
}

TEST(Matrix4x4, SingularMatricesInvertToZeroAndFalse)
{
    Matrix4x4f flatY;
    // A zero y scale clears column 1 whatever the rotation, so elimination finds no pivot there.
    flatY.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::xAxis, 0.5f), Vector3f(1, 0, 1));
    Matrix4x4f zero;
    zero.SetZero();
    Matrix4x4f repeatedRow;
    repeatedRow.SetIdentity();
    // Together with the next line this turns row 1 into (1, 0, 0, 0), equal to row 0, and
    // elimination cancels it exactly to zero.
    repeatedRow.Get(1, 0) = 1.0f;
    repeatedRow.Get(1, 1) = 0.0f;

    const struct
    {
        const char* name;
        Matrix4x4f m;
    } cases[] = {{"zero scale axis", flatY}, {"all zero", zero}, {"two equal rows", repeatedRow}};
    for (const auto& c : cases)
    {
        Matrix4x4f out;
        EXPECT_FALSE(InvertMatrix4x4_Full(c.m, out)) << c.name;
        EXPECT_TRUE(AllZero(out)) << c.name;
        // Without this reset, the zeros left by the general inverse would let the affine check
        // pass even if out were untouched.
        out.SetIdentity();
        EXPECT_FALSE(InvertAffineMatrix4x4(c.m, out)) << c.name;
        EXPECT_TRUE(AllZero(out)) << c.name;
    }
}

TEST(Matrix4x4, PointTransforms)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI), Vector3f(2, 2, 2));
    const Vector3f points[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    Vector3f moved[3];
    TransformPoints3x4(m, points, moved, 3);
    // (1, 0, 0) doubles to (2, 0, 0), turns a quarter circle to (0, 2, 0) and moves to (1, 4, 3).
    EXPECT_TRUE(Near(moved[0], Vector3f(1, 4, 3), 1e-6f));
    EXPECT_TRUE(Near(moved[1], Vector3f(-1, 2, 3), 1e-6f));
    Vector3f turned[3] = {points[0], points[1], points[2]};
    // Passing turned as both arrays checks in-place use; the result carries no translation.
    TransformPoints3x3(m, turned, turned, 3);
    EXPECT_TRUE(Near(turned[2], Vector3f(-2, 2, 2), 1e-6f));

    Vector4f v = m.MultiplyVector4(Vector4f(1, 0, 0, 1));
    EXPECT_TRUE(Near(Vector3f(v.x, v.y, v.z), Vector3f(1, 4, 3), 1e-6f));
    EXPECT_EQ(v.w, 1.0f);
}

TEST(Matrix4x4, PerspectiveMultiplyPoint3DividesByW)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Vector3f out(7, 7, 7);
    ASSERT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(1, 1, -2), out));
    // The cotangent of 45 degrees is 1 and z = -2 gives w = 2, so x and y are halved from 1 to
    // 0.5.
    EXPECT_TRUE(Near(out, Vector3f(0.5f, 0.5f, projection.MultiplyPoint3(Vector3f(1, 1, -2)).z / 2.0f), 1e-6f));

    // A point in the eye plane has w = 0.
    out = Vector3f(7, 7, 7);
    EXPECT_FALSE(projection.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), out));
    EXPECT_EQ(out, Vector3f::zero);
}
