/*
 * Checks the storage order, the setters, inversion and the rotation builders of the 3x3 matrix.
 * Near has no 3x3 overload, so matrices are widened to 4x4 before they are compared; the added row
 * and column match on both sides and cannot hide a difference. A tolerance of 0 is used where both
 * sides must come out identical, and a small one where rounding enters.
 */
#include "Runtime/Math/MathTestSupport.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

using MathTest::Near;

TEST(Matrix3x3, RowOrderConstructorStoresColumns)
{
    const Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.Get(0, 1), 2.0f);
    EXPECT_EQ(m.Get(1, 0), 4.0f);
    EXPECT_EQ(m[1], 4.0f) << "column-major: index 1 is row 1, column 0";
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 4, 7));

    Matrix4x4f big;
    for (int i = 0; i < 16; ++i)
        big[i] = float(i);
    // Element (2, 1) has index 6 in the 4x4 but index 5 in the 3x3, so copying the first nine
    // floats would fail here.
    const Matrix3x3f upperLeft(big);
    EXPECT_EQ(upperLeft.Get(2, 1), big.Get(2, 1));
    const Matrix4x4f embedded(upperLeft);
    EXPECT_EQ(embedded.Get(2, 1), big.Get(2, 1));
    EXPECT_EQ(embedded.Get(3, 3), 1.0f);
    EXPECT_EQ(embedded.Get(0, 3), 0.0f);
}

TEST(Matrix3x3, AxisAngleTurnsCounterClockwise)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f::zAxis, kHalfPI);
    EXPECT_TRUE(Near(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
    m.SetAxisAngle(Vector3f::yAxis, kHalfPI);
    EXPECT_TRUE(Near(m.MultiplyVector3(Vector3f::zAxis), Vector3f::xAxis, 1e-6f));
}

TEST(Matrix3x3, BasisScaleAndTranspose)
{
    Matrix3x3f basis;
    basis.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.GetColumn(1), Vector3f(4, 5, 6));
    Matrix3x3f rows;
    rows.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    basis.Transpose();
    EXPECT_TRUE(Near(Matrix4x4f(basis), Matrix4x4f(rows), 0.0f));

    Matrix3x3f scaled;
    scaled.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(scaled.MultiplyVector3(Vector3f::one), Vector3f(2, 3, 4));
    Matrix3x3f columns = rows;
    columns.Scale(Vector3f(2, 3, 4));
    // Scaling the columns equals multiplying by the diagonal matrix on the right; on the left it
    // would scale the rows. The small whole numbers make both sides exact.
    EXPECT_TRUE(Near(Matrix4x4f(columns), Matrix4x4f(rows * scaled), 0.0f));
    Matrix3x3f product = rows;
    product *= scaled;
    EXPECT_TRUE(Near(Matrix4x4f(product), Matrix4x4f(columns), 0.0f));
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    // The determinant is 2 * 12 - 1 * (0 - 1) = 25, so an inverse exists.
    Matrix3x3f m(2, 1, 0, 0, 3, 1, 1, 0, 4);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(Near(Matrix4x4f(m * inverse), Matrix4x4f::identity, 1e-6f));

    Matrix3x3f inverseTranspose = m;
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    inverse.Transpose();
    EXPECT_TRUE(Near(Matrix4x4f(inverseTranspose), Matrix4x4f(inverse), 0.0f));
}

TEST(Matrix3x3, SingularInverseIsAllZeros)
{
    Matrix3x3f m;
    // One zero on the diagonal makes the determinant 0, yet all nine elements must be cleared,
    // including those that were 1 and 2.
    m.SetScale(Vector3f(1, 0, 2));
    EXPECT_FALSE(m.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], 0.0f);
}

TEST(Matrix3x3, MatrixToEulerReportsThePoles)
{
    struct Case
    {
        Vector3f euler;
        bool regular;
    };
    // sin(1.5) is about 0.9975, just inside the 0.999 limit, so the last case must still count as
    // regular. At the poles only z is checked, since y then holds a mix of both angles.
    const Case cases[] = {
        {{0.3f, 0.5f, 0.7f}, true},
        {{kHalfPI, 0.2f, 0.3f}, false},
        {{-kHalfPI, 0.2f, 0.3f}, false},
        {{1.5f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(EulerToQuaternion(c.euler), m);
        Vector3f euler;
        EXPECT_EQ(MatrixToEuler(m, euler), c.regular) << "x = " << c.euler.x;
        if (!c.regular)
        {
            EXPECT_EQ(euler.z, 0.0f);
        }
    }
}

TEST(Matrix3x3, LookRotationBuildsAnOrthonormalBasis)
{
    Matrix3x3f m;
    // The lengths 3 and 2 must drop out. Right is up x forward, (0, 1, 0) x (0, 0, -1) = (-1, 0,
    // 0).
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, -3), Vector3f(0, 2, 0), &m));
    EXPECT_TRUE(Near(m.GetColumn(0), Vector3f(-1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(m.GetColumn(1), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Near(m.GetColumn(2), Vector3f(0, 0, -1), 1e-6f));

    // The first forward is shorter than kEpsilon, 1e-5; in the second call up is parallel to
    // forward, so their cross product is zero.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 5e-6f), Vector3f::yAxis, &m));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::yAxis, Vector3f(0, 7, 0), &m));
}

TEST(Matrix3x3, FromToRotationMatrixOfOppositeVectorsIsAHalfTurn)
{
    // The second case has almost no y and z, which takes the other perpendicular axis.
    const Vector3f froms[] = {Vector3f::zAxis, Vector3f::xAxis, Normalize(Vector3f(1, 2, 3))};
    for (const Vector3f& from : froms)
    {
        Matrix3x3f m;
        FromToRotationMatrix(from, -from, m);
        EXPECT_TRUE(Near(m.MultiplyVector3(from), -from, 1e-6f));
        Matrix3x3f transposed = m;
        transposed.Transpose();
        EXPECT_TRUE(Near(Matrix4x4f(m * transposed), Matrix4x4f::identity, 1e-6f)) << "orthogonal";
        // The triple product of the columns is the determinant. A mirror would pass the
        // orthogonality check above but give -1 here.
        EXPECT_NEAR(Dot(Cross(m.GetColumn(0), m.GetColumn(1)), m.GetColumn(2)), 1.0f, 1e-6f) << "no mirror";
    }
}
