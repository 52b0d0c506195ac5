/*
 * Checks the box functions against hand-computed values and, for the transforms, against each
 * other on random input. Exact comparisons are used where the numbers are small integers or halves
 * that floats hold exactly, and tolerances where rounding enters. The random test feeds one box
 * through the whole transform family and back. The cases share just the constant unit cube, so
 * they can run in any order.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using MathTest::Near;

namespace
{
    const AABB s_UnitCube(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
}

TEST(AABB, ContainsIncludesTheSurface)
{
    // Spans x 0 to 2, y 1 to 3 and z 1 to 5, so (0, 1, 1) is the lowest corner, while 5.5 on z and
    // 0.9 on y fall outside.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 2));
    struct Case
    {
        Vector3f point;
        bool inside;
    };
    const Case cases[] = {
        {{1, 2, 3}, true},        {{2, 2, 3}, true},     {{0, 1, 1}, true},
        {{2.0001f, 2, 3}, false}, {{1, 2, 5.5f}, false}, {{1, 0.9f, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

TEST(AABB, EncapsulateGrowsOnlyWhenNeeded)
{
    // Spans x 0 to 2, y -1 to 3 and z -3 to 5.
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 4));
    box.Encapsulate(Vector3f(1.5f, 0, -2));
    EXPECT_EQ(box, AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 4))) << "a point inside leaves the box unchanged";

    // These decimals have no exact float form, so the trip through corners and back may change the
    // last bits, hence the tolerance.
    AABB uneven(Vector3f(0.1f, -0.3f, 0.7f), Vector3f(0.3f, 0.7f, 0.9f));
    uneven.Encapsulate(uneven.m_Center);
    EXPECT_TRUE(Near(uneven.m_Center, Vector3f(0.1f, -0.3f, 0.7f), 1e-7f));
    EXPECT_TRUE(Near(uneven.m_Extent, Vector3f(0.3f, 0.7f, 0.9f), 1e-7f));

    // Only the upper x side moves, from 2 to 4; the other five sides must stay.
    box.Encapsulate(Vector3f(4, 1, 1));
    EXPECT_EQ(box.GetMin(), Vector3f(0, -1, -3));
    EXPECT_EQ(box.GetMax(), Vector3f(4, 3, 5));
}

TEST(AABB, MinMaxBoundsStartsEmpty)
{
    MinMaxBounds bounds;
    EXPECT_TRUE(bounds.IsEmpty());
    EXPECT_EQ(bounds.m_Min, Vector3f::infinityVec);
    bounds.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_FALSE(bounds.IsEmpty());
    EXPECT_EQ(bounds.ToAABB(), AABB(Vector3f(1, 2, 3), Vector3f::zero));
    // The added box covers x -2 to 0. Joined with the point at x 1 that gives -2 to 1, so centre
    // -0.5 and half size 1.5.
    bounds.EncapsulateAABB(AABB(Vector3f(-1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(bounds.ToAABB(), AABB(Vector3f(-0.5f, 2, 3), Vector3f(1.5f, 1, 1)));
    bounds.Init();
    EXPECT_TRUE(bounds.IsEmpty());
}

TEST(AABB, TransformedBoxEnclosesTheTurnedBox)
{
    AABB out;
    // An eighth of a turn about y mixes x and z, each becoming 0.5 * 0.7071 * 2 = 0.7071, and
    // leaves y alone.
    TransformAABB(s_UnitCube, Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 4.0f), out);
    EXPECT_FLOAT_EQ(out.m_Extent.x, 0.70710677f);
    EXPECT_FLOAT_EQ(out.m_Extent.y, 0.5f);
    EXPECT_FLOAT_EQ(out.m_Extent.z, 0.70710677f);
    EXPECT_TRUE(Near(out.m_Center, Vector3f(1, 2, 3), 0.0f));
}

TEST(AABB, TransformFamilyAgreesAndInverts)
{
    // The fixed seed makes the generator yield the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937 generator(43);
    for (int n = 0; n < 50; ++n)
    {
        // Abs keeps the half sizes non-negative, as AABB expects.
        const AABB box(MathTest::RandomVector(generator, 5.0f), Abs(MathTest::RandomVector(generator, 3.0f)));
        const Vector3f position = MathTest::RandomVector(generator, 10.0f);
        const Quaternionf rotation = MathTest::RandomRotation(generator);

        AABB turned, byMatrix, byMatrix3, back;
        TransformAABB(box, position, rotation, turned);
        Matrix4x4f m;
        m.SetTR(position, rotation);
        TransformAABBByMatrix(box, m, byMatrix);
        EXPECT_TRUE(Near(byMatrix.m_Center, turned.m_Center, 1e-5f));
        EXPECT_TRUE(Near(byMatrix.m_Extent, turned.m_Extent, 1e-5f));

        Matrix3x3f r;
        QuaternionToMatrix(rotation, r);
        TransformAABBByMatrix3x3(box, r, byMatrix3);
        // A 3x3 matrix carries no translation, so the position is added here before comparing.
        EXPECT_TRUE(Near(byMatrix3.m_Center + position, turned.m_Center, 1e-5f));

        // Turning back brings the centre home; the extent can only grow.
        InverseTransformAABB(turned, position, rotation, back);
        // The centre is mapped as a plain point and so survives the round trip up to rounding.
        // Each pass encloses an already enclosing box, which is why the extent has just a lower
        // bound.
        EXPECT_TRUE(Near(back.m_Center, box.m_Center, 1e-4f));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_GE(back.m_Extent[axis], box.m_Extent[axis] - 1e-4f);

        // Every corner of the box lands inside the transformed box.
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of corner choose the sign on x, y and z, which visits all eight
            // corners.
            const Vector3f sign(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
            const Vector3f moved = m.MultiplyPoint3(box.m_Center + Scale(sign, box.m_Extent));
            // Some corners land exactly on the surface of the result, so rounding alone could put
            // them outside without this margin.
            const AABB slack(turned.m_Center, turned.m_Extent + Vector3f(1e-4f, 1e-4f, 1e-4f));
            EXPECT_TRUE(slack.Contains(moved));
        }
    }
}

TEST(AABB, TransformByMatrixMayWriteOverItsInput)
{
    Matrix4x4f m;
    // The centre goes to (1 * 2 + 1, 1 * 3, 1 * -4) = (3, 3, -4). The negative scale must still
    // give a positive half size of 4.
    m.SetTRS(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 3, -4));
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    TransformAABBByMatrix(box, m, box);
    EXPECT_EQ(box, AABB(Vector3f(3, 3, -4), Vector3f(2, 3, 4)));
}

TEST(AABB, DistanceAndClosestPoint)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    struct Case
    {
        Vector3f point;
        float sqrDistance;
        Vector3f closest;
    };
    // In the last case each axis is clamped: -2 to -1, 4 to 2 and -5 to -3, with overshoots 1, 2
    // and 2.
    const Case cases[] = {
        {{0.5f, -1, 2}, 0, {0.5f, -1, 2}},
        {{1, 2, 3}, 0, {1, 2, 3}},
        {{4, 0, 0}, 9, {1, 0, 0}},
        {{-2, 4, -5}, 1 + 4 + 4, {-1, 2, -3}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SquaredDistancePointToAABB(c.point, box), c.sqrDistance);
        Vector3f closest;
        // Starts at a value no squared distance can have, so a result that was never written shows
        // up.
        float sqrDistance = -1;
        ClosestPointOnAABB(c.point, box, closest, sqrDistance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
    }
}
