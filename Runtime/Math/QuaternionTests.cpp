/*
 * Checks the quaternion functions against results reached another way: axis-angle matrices,
 * quaternions known in closed form, nested rotations, or a trip through the opposite conversion.
 * Tests that draw random rotations seed their own std::mt19937 with a fixed number, so they share
 * no state and their order does not matter. Conversions that may return either of the two
 * quaternions of a rotation are compared through SameRotation; where the sign belongs to the
 * expected result, Near is used directly.
 */
#include "Runtime/Math/MathTestSupport.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <random>

using MathTest::Near;

namespace
{
    Matrix3x3f AxisRotation(const Vector3f& axis, float angle)
    {
        Matrix3x3f m;
        m.SetAxisAngle(axis, angle);
        return m;
    }

    Matrix3x3f RotationMatrix(const Quaternionf& q)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        return m;
    }

    ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
    {
        // q and -q are the same rotation.
        if (Near(a, b, tolerance) || Near(a, -b, tolerance))
            return ::testing::AssertionSuccess();
        // Both signs missed, so the plain comparison with b is run again for the failure it
        // reports.
        return Near(a, b, tolerance);
    }

    ::testing::AssertionResult NearMatrix(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
    {
        // Both sides go through the same widening to 4x4, so the elements it adds are equal and
        // only the 3x3 part can differ.
        return Near(Matrix4x4f(a), Matrix4x4f(b), tolerance);
    }
} // namespace

TEST(Quaternion, ProductIsHamiltonAndAppliesTheRightOperandFirst)
{
    // Components are in x, y, z, w order. The products below involve only zeros and ones, so there
    // is no rounding and no tolerance is needed.
    const Quaternionf i(1, 0, 0, 0);
    const Quaternionf j(0, 1, 0, 0);
    EXPECT_EQ(i * j, Quaternionf(0, 0, 1, 0)) << "i * j = k";
    EXPECT_EQ(j * i, Quaternionf(0, 0, -1, 0)) << "j * i = -k";

    std::mt19937 generator(7);
    for (int n = 0; n < 100; ++n)
    {
        const Quaternionf q1 = MathTest::RandomRotation(generator);
        const Quaternionf q2 = MathTest::RandomRotation(generator);
        const Vector3f v = MathTest::RandomVector(generator, 10.0f);
        // Rotations rarely commute, so a product with its operands swapped would fail on almost
        // any pair drawn here.
        EXPECT_TRUE(Near(RotateVectorByQuat(q1 * q2, v), RotateVectorByQuat(q1, RotateVectorByQuat(q2, v)), 1e-4f));
    }
}

TEST(Quaternion, ConjugateUndoesAUnitRotation)
{
    std::mt19937 generator(11);
    for (int n = 0; n < 50; ++n)
    {
        const Quaternionf q = MathTest::RandomRotation(generator);
        EXPECT_TRUE(Near(q * Conjugate(q), Quaternionf::identity, 1e-6f));
        // The conjugate is the inverse only at unit length, which the drawn rotations have.
        // Dividing by a squared length that is slightly off 1 would change the last bits and could
        // break this equality.
        EXPECT_EQ(Inverse(q), Conjugate(q));
    }
}

TEST(Quaternion, EulerAnglesStandForRyRxRz)
{
    // Angles are in radians. The third case puts x at the pole: building the rotation is still
    // well defined there, although reading the angles back is not unique.
    const Vector3f cases[] = {{0.3f, 0.5f, 0.7f}, {-1.2f, 2.0f, 0.1f}, {kHalfPI, 0.2f, 0.3f}, {3.0f, -2.5f, 1.5f}};
    for (const Vector3f& e : cases)
    {
        // With column vectors the rightmost factor acts first, so a vector turns about z, then x,
        // then y.
        const Matrix3x3f expected = AxisRotation(Vector3f::yAxis, e.y) * AxisRotation(Vector3f::xAxis, e.x) *
                                    AxisRotation(Vector3f::zAxis, e.z);
        EXPECT_TRUE(NearMatrix(RotationMatrix(EulerToQuaternion(e)), expected, 1e-5f))
            << "euler (" << e.x << ", " << e.y << ", " << e.z << ")";
    }
}

TEST(Quaternion, EulerRoundTripGivesPositiveAngles)
{
    struct Case
    {
        Vector3f euler;
        Vector3f expected;
    };
    // Negative angles come back raised by a full turn: -0.3 is expected as 2 pi - 0.3, about
    // 5.983. Zero has to stay zero and not become 2 pi.
    const Case cases[] = {
        {{0.3f, 0.5f, 0.7f}, {0.3f, 0.5f, 0.7f}},
        {{-0.3f, 0.0f, 0.0f}, {kTwoPI - 0.3f, 0.0f, 0.0f}},
        {{0.0f, -1.0f, 0.0f}, {0.0f, kTwoPI - 1.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        // At the pole z folds into y: y holds 0.2 - 0.3.
        {{kHalfPI, 0.2f, 0.3f}, {kHalfPI, kTwoPI - 0.1f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // This compares the angles themselves, so another triple that stands for the same rotation
        // would fail.
        EXPECT_TRUE(Near(QuaternionToEuler(EulerToQuaternion(c.euler)), c.expected, 2e-5f))
            << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
    }
}

TEST(Quaternion, EulerOfAnyRotationRebuildsThatRotation)
{
    std::mt19937 generator(3);
    for (int n = 0; n < 200; ++n)
    {
        const Quaternionf q = MathTest::RandomRotation(generator);
        // For Ry * Rx * Rz, element (1, 2) is minus the sine of x, so its size tells how near the
        // draw is to a pole; 0.999 is reached at about 87.4 degrees.
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        // Within 0.999 of a pole x is taken as exactly +-pi/2, so only the regular range rebuilds exactly.
        if (std::fabs(m.Get(1, 2)) >= 0.999f)
            continue;
        const Vector3f euler = QuaternionToEuler(q);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The bounds are 0 and 2 pi, both lowered by 0.0001 (6.2831853 - 0.0001 = 6.2830853):
            // an angle a hair under zero may stay there instead of jumping by a full turn.
            EXPECT_GE(euler[axis], -0.0001f);
            EXPECT_LE(euler[axis], 6.2830853f);
        }
        // Raising one angle by 2 pi adds pi to its half angle and so negates the quaternion; the
        // rebuilt one may therefore be -q.
        EXPECT_TRUE(SameRotation(EulerToQuaternion(euler), q, 2e-3f));
    }
}

TEST(Quaternion, MatrixToQuaternionCoversEveryBranch)
{
    const float s = 0.57735026f; // 1/sqrt(3)
    struct Case
    {
        const char* branch;
        Matrix3x3f m;
        Quaternionf expected;
    };
    // A rotation matrix has the trace 1 + 2 cos(angle). The half turns give -1, and the 120 degree
    // turn gives 0, right on the boundary, where either side must yield the same answer: w =
    // cos(60 degrees) = 0.5 and x = y = z = 0.57735 * sin(60 degrees) = 0.5.
    const Case cases[] = {
        {"positive trace", Matrix3x3f(), Quaternionf::identity},
        {"half turn about x (i = 0)", AxisRotation(Vector3f::xAxis, kPI), Quaternionf(1, 0, 0, 0)},
        {"half turn about y (i = 1)", AxisRotation(Vector3f::yAxis, kPI), Quaternionf(0, 1, 0, 0)},
        {"half turn about z (i = 2)", AxisRotation(Vector3f::zAxis, kPI), Quaternionf(0, 0, 1, 0)},
        {"zero trace", AxisRotation(Vector3f(s, s, s), kTwoPI / 3.0f), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(MatrixToQuaternion(c.m), c.expected, 1e-6f)) << c.branch;
}

TEST(Quaternion, MatrixConversionsRoundTrip)
{
    std::mt19937 generator(5);
    for (int n = 0; n < 200; ++n)
    {
        const Quaternionf q = MathTest::RandomRotation(generator);
        EXPECT_TRUE(SameRotation(MatrixToQuaternion(RotationMatrix(q)), q, 1e-5f));
        Matrix4x4f m;
        // The translation must not leak into the quaternion, and the unit scale keeps the upper
        // 3x3 part a pure rotation.
        m.SetTRS(Vector3f(1, 2, 3), q, Vector3f::one);
        EXPECT_TRUE(SameRotation(Matrix4x4ToQuaternion(m), q, 1e-5f));
    }
}

TEST(Quaternion, NormalizeSafeFallsBackToIdentity)
{
    struct Case
    {
        Quaternionf q;
        Quaternionf expected;
    };
    // Lengths of 0 and 1e-6 are too short to give a direction. The last case has length 5, so 3
    // and 4 become 0.6 and 0.8.
    const Case cases[] = {
        {{0, 0, 0, 0}, Quaternionf::identity},
        {{1e-6f, 0, 0, 0}, Quaternionf::identity},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(NormalizeSafe(c.q), c.expected, 1e-7f));
}

TEST(Quaternion, LerpAndSlerpTakeTheShorterArc)
{
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::yAxis, 0.8f);
    // Blending q and -q halfway without a sign change would give 0.5q - 0.5q, the zero quaternion,
    // which has no direction to normalise.
    EXPECT_TRUE(Near(Lerp(q, -q, 0.5f), q, 1e-6f));
    // After the sign change the cosine is 1, so Slerp takes the linear branch and returns the first one.
    EXPECT_TRUE(Near(Slerp(q, -q, 0.3f), q, 1e-6f));

    const Quaternionf a = AxisAngleToQuaternion(Vector3f::zAxis, 0.2f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::zAxis, 2.2f);
    EXPECT_TRUE(Near(Slerp(a, b, 0.0f), a, 1e-6f));
    EXPECT_TRUE(Near(Slerp(a, b, 1.0f), b, 1e-6f));
    // A quarter of the way from 0.2 to 2.2 is 0.2 + 0.25 * 2 = 0.7. A normalised linear blend
    // would land at about 0.667, so this also proves that the spherical branch ran.
    EXPECT_TRUE(Near(Slerp(a, b, 0.25f), AxisAngleToQuaternion(Vector3f::zAxis, 0.7f), 1e-6f));
    // Going the long way round by angle is the short way for quaternions of opposite sign.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.25f), AxisAngleToQuaternion(Vector3f::zAxis, 0.7f), 1e-6f));
    // Close rotations interpolate linearly and stay unit length.
    const Quaternionf near = Slerp(a, AxisAngleToQuaternion(Vector3f::zAxis, 0.3f), 0.5f);
    EXPECT_TRUE(Near(near, AxisAngleToQuaternion(Vector3f::zAxis, 0.25f), 1e-5f));
    // The unnormalised midpoint would have length cos(0.025), about 0.9997, and fail here.
    EXPECT_NEAR(Magnitude(near), 1.0f, 1e-6f);
}

TEST(Quaternion, AxisAngleMatchesTheAxisAngleMatrix)
{
    // An axis-angle quaternion has unit length only if its axis does, hence the Normalize.
    const Vector3f axis = Normalize(Vector3f(1, -2, 0.5f));
    EXPECT_TRUE(NearMatrix(RotationMatrix(AxisAngleToQuaternion(axis, 1.3f)), AxisRotation(axis, 1.3f), 1e-6f));
}

TEST(Quaternion, FromToRotationTurnsFromOntoTo)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // Three cases point in opposite directions, where the cross product is zero and an axis has to
    // be found another way. The last has a cosine of about 0.999998, just low enough not to count
    // as parallel.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},   {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 2}, {0, 0, -5}},
        {{0, 1, 1}, {0, -1, -1}}, {{1, 2, 3}, {-3, 1, 2}}, {{1, 0, 0}, {1, 2e-3f, 0}},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        // A rotation keeps length, so both vectors are normalised before they are compared.
        EXPECT_TRUE(Near(RotateVectorByQuat(q, Normalize(c.from)), Normalize(c.to), 1e-5f))
            << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z << ")";
    }
}

TEST(Quaternion, FromToRotationOfDegenerateOrParallelVectorsIsIdentity)
{
    EXPECT_EQ(FromToRotation(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity);
    EXPECT_EQ(FromToRotation(Vector3f::xAxis, Vector3f(5e-6f, 0, 0)), Quaternionf::identity);
    EXPECT_TRUE(Near(FromToRotation(Vector3f::xAxis, Vector3f(3, 0, 0)), Quaternionf::identity, 1e-7f));
    // A cosine above 0.999999 counts as parallel.
    EXPECT_EQ(FromToRotation(Vector3f::xAxis, Vector3f(1, 1e-4f, 0)), Quaternionf::identity);
}

TEST(Quaternion, LookRotationLooksAlongForward)
{
    // Starts with values that are no rotation, so a call that returned true without writing q
    // would be noticed.
    Quaternionf q(9, 9, 9, 9);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::yAxis, &q));
    EXPECT_TRUE(Near(q, Quaternionf::identity, 1e-6f));

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(2, 0, 0), Vector3f(0, 1, 0.3f), &q));
    EXPECT_TRUE(Near(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis, 1e-6f));
    // Up is straightened to be perpendicular to forward.
    EXPECT_TRUE(Near(RotateVectorByQuat(q, Vector3f::yAxis), Normalize(Vector3f(0, 1, 0.3f)), 1e-6f));
}

TEST(Quaternion, LookRotationFailsOnDegenerateInputAndKeepsTheOutput)
{
    const Quaternionf untouched(1, 2, 3, 4);
    // The cases are no forward, forward parallel to up, and no up. In each, the cross product of
    // up and forward is zero, so no sideways axis can be formed.
    const struct
    {
        Vector3f forward;
        Vector3f up;
    } cases[] = {
        {Vector3f::zero, Vector3f::yAxis}, {Vector3f(0, 3, 0), Vector3f::yAxis}, {Vector3f::zAxis, Vector3f::zero}};
    for (const auto& c : cases)
    {
        Quaternionf q = untouched;
        EXPECT_FALSE(LookRotationToQuaternion(c.forward, c.up, &q));
        EXPECT_EQ(q, untouched);
    }
}
