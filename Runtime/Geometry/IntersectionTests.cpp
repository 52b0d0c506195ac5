/*
 * Checks the intersection functions with tables of named cases whose results can be worked out by
 * hand. The plane tests share one constant box-shaped set of six planes, and its order matters
 * because counts and mask bits select planes by index. Many cases sit exactly on a boundary to pin
 * down whether touching counts. The ray cases also check that the short form agrees with the full
 * one.
 */
#include "Runtime/Geometry/Intersection.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // A frustum-like box of planes around x, y in [-1, 1], z in [1, 10], normals pointing inwards,
    // in the order left, right, bottom, top, near, far.
    const Plane s_Frustum[6] = {
        {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, -1}, {0, 0, -1, 10},
    };
} // namespace

TEST(Intersection, PlaneSidesCountTheSurfaceAsFront)
{
    // The plane y = 2: a point at y 2 has distance 0 and counts as in front, and one at y 7 has
    // distance 7 - 2 = 5.
    const Plane plane(Vector3f(0, 1, 0), -2);
    EXPECT_TRUE(plane.GetSide(Vector3f(5, 2, 5)));
    EXPECT_TRUE(plane.GetSide(Vector3f(0, 3, 0)));
    EXPECT_FALSE(plane.GetSide(Vector3f(0, 1.999f, 0)));
    EXPECT_EQ(plane.GetDistanceToPoint(Vector3f(0, 7, 0)), 5.0f);
}

TEST(Intersection, BoxesThatTouchDoNotIntersect)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        AABB b;
        bool intersects;
    };
    // Two boxes of half size 1 need centres less than 2 apart on all three axes. Sharing a face
    // gives exactly 2 on x, which is already too far.
    const Case cases[] = {
        {"overlapping", {{1.5f, 0, 0}, {1, 1, 1}}, true},           {"sharing a face", {{2, 0, 0}, {1, 1, 1}}, false},
        {"sharing an edge", {{2, 2, 0}, {1, 1, 1}}, false},         {"apart on z only", {{0, 0, 3}, {1, 1, 1}}, false},
        {"inside", {{0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(a, c.b), c.intersects) << c.name;
        // The arguments are swapped as well, since the answer must not depend on their order.
        EXPECT_EQ(IntersectAABBAABB(c.b, a), c.intersects) << c.name;
    }
}

TEST(Intersection, SphereTouchingABoxDoesNotHitIt)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Sphere sphere;
        bool hits;
    };
    // The sphere at (3, 0, 0) is 2 from the face, so radius 2 only touches. The one at (2, 2, 0)
    // has squared distance 1 + 1 = 2 to the edge: 1.5 squared is 2.25 and hits, 1.4 squared is
    // 1.96 and misses.
    const Case cases[] = {
        {{{3, 0, 0}, 2}, false},   {{{3, 0, 0}, 2.01f}, true}, {{{0, 0, 0}, 0.1f}, true},
        {{{2, 2, 0}, 1.5f}, true}, {{{2, 2, 0}, 1.4f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectAABBSphere(box, c.sphere), c.hits) << "radius " << c.sphere.m_Radius;
}

TEST(Intersection, FrustumRejectsOnlyBoxesWhollyBehindAPlane)
{
    struct Case
    {
        const char* name;
        AABB box;
        bool visible;
    };
    // For the near plane, a centre at z 0 has distance -1, and adding the reach of 0.5 leaves
    // -0.5, so the box is rejected. At z 0.5 the sum is exactly 0 and the box stays.
    const Case cases[] = {
        {"inside", {{0, 0, 5}, {0.5f, 0.5f, 0.5f}}, true},
        {"straddling the left plane", {{-1, 0, 5}, {0.5f, 0.5f, 0.5f}}, true},
        {"fully behind the near plane", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, false},
        {"touching the near plane from behind", {{0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}}, true},
        {"beyond the far plane", {{0, 0, 12}, {1, 1, 1}}, false},
        // Outside two planes near a corner but behind neither: the test is conservative and keeps it.
        {"near a corner", {{1.6f, 1.6f, 5}, {0.7f, 0.7f, 0.7f}}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AABBIntersectsFrustum(c.box, s_Frustum), c.visible) << c.name;
        // Both entry points must agree, as a count of 6 selects the same planes as the frustum
        // call.
        EXPECT_EQ(IntersectAABBPlanes(s_Frustum, 6, c.box), c.visible) << c.name;
    }
}

TEST(Intersection, PlaneCountAndMaskChooseThePlanesTested)
{
    // Spans z -0.5 to 0.5, so of the six planes only the near one, at index 4, rejects it. Each
    // result below therefore tells whether that plane was tested.
    const AABB behindNear(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(IntersectAABBPlanes(s_Frustum, 6, behindNear));
    EXPECT_TRUE(IntersectAABBPlanes(s_Frustum, 3, behindNear)) << "the near plane is the fifth";
    EXPECT_TRUE(IntersectAABBPlanes(s_Frustum, 0, behindNear));
    EXPECT_FALSE(IntersectAABBPlanes(s_Frustum, 5, behindNear));

    // 0x2F sets bits 0 to 3 and 5, and 0x10 sets bit 4 alone.
    EXPECT_TRUE(IntersectAABBPlaneBits(behindNear, s_Frustum, 0x2F)) << "bit 4 clear skips the near plane";
    EXPECT_FALSE(IntersectAABBPlaneBits(behindNear, s_Frustum, 0x10));
    EXPECT_TRUE(AABBIntersectsPlanes(behindNear, s_Frustum, 4));

    // 40 planes of which only the last rejects: counts from 32 up test the first 32.
    std::vector<Plane> many(40, Plane(0, 0, 0, 1));
    // With a zero normal the distance is just the constant, so this plane rejects any box wherever
    // it lies, and the planes with +1 accept any.
    many[39] = Plane(0, 0, 0, -1);
    EXPECT_TRUE(IntersectAABBPlanes(many.data(), 40, behindNear));
    // Index 31 is the last one a 32-bit mask can reach.
    many[31] = Plane(0, 0, 0, -1);
    EXPECT_FALSE(IntersectAABBPlanes(many.data(), 40, behindNear));
}

TEST(Intersection, RayAgainstBox)
{
    const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Ray ray;
        bool hits;
        float enter, exit;
    };
    // The box covers z 4 to 6. Doubling the direction halves both distances, and starting at the
    // centre puts the entry at -1. On the diagonal, x is inside from 2 to 4 and z from 1 to 3,
    // which leaves 2 to 3.
    const Case cases[] = {
        {"head on", {{0, 0, 0}, {0, 0, 1}}, true, 4, 6},
        {"scaled direction", {{0, 0, 0}, {0, 0, 2}}, true, 2, 3},
        {"from inside", {{0, 0, 5}, {0, 0, 1}}, true, -1, 1},
        {"pointing away", {{0, 0, 0}, {0, 0, -1}}, false, 0, 0},
        {"passing beside", {{3, 0, 0}, {0, 0, 1}}, false, 0, 0},
        {"diagonal", {{-3, 0, 3}, {1, 0, 1}}, true, 2, 3},
        {"box behind the origin", {{0, 0, 10}, {0, 0, 1}}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        float enter = 99, exit = 99;
        // Stops the test on a wrong answer, because the distances mean something only after a hit.
        ASSERT_EQ(IntersectRayAABBEnterExit(c.ray, box, &enter, &exit), c.hits) << c.name;
        if (c.hits)
        {
            EXPECT_FLOAT_EQ(enter, c.enter) << c.name;
            EXPECT_FLOAT_EQ(exit, c.exit) << c.name;
            float onlyEnter = 99;
            EXPECT_TRUE(IntersectRayAABB(c.ray, box, &onlyEnter));
            EXPECT_EQ(onlyEnter, enter);
        }
    }
}
