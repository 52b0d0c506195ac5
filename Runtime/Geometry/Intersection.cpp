/*
 * Answers whether boxes meet spheres, other boxes, sets of planes or rays. The plane tests all
 * rest on IsBehindPlane and differ in how they choose the planes: by count, a fixed six, or a bit
 * mask. The ray test narrows one interval along the ray axis by axis. Nothing is stored between
 * calls.
 */
#include "Runtime/Geometry/Intersection.h"

#include <cmath>

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SquaredDistancePointToAABB(sphere.m_Center, box) < Sqr(sphere.m_Radius);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Written as a negated less-than so that equality, and a NaN in either box, count as no
        // intersection.
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

namespace
{
    bool IsBehindPlane(const AABB& box, const Plane& plane)
    {
        const Vector3f& e = box.m_Extent;
        // How far the box reaches from its centre along the plane normal. A centre 1 behind the
        // plane with a reach of 0.5 gives -0.5, wholly behind; a sum of 0 still touches and is
        // kept.
        const float projectedHalfSize = std::fabs(plane.a) * e.x + std::fabs(plane.b) * e.y + std::fabs(plane.c) * e.z;
        return plane.GetDistanceToPoint(box.m_Center) + projectedHalfSize < 0.0f;
    }
} // namespace

bool AABBIntersectsPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool AABBIntersectsFrustum(const AABB& box, const Plane* planes)
{
    return AABBIntersectsPlanes(box, planes, 6);
}

bool IntersectAABBPlaneBits(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops once no set bits remain, so planes past the highest set bit are never read.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) != 0 && IsBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so counts from 32 up take the full mask
    // directly.
    uint32_t mask;
    if (count == 6)
        mask = 63;
    else if (count <= 0)
        mask = 0;
    else if (count >= 32)
        mask = 0xFFFFFFFFu;
    else
        mask = (1u << count) - 1u;
    return IntersectAABBPlaneBits(box, planes, mask);
}

// Distances are in multiples of m_Direction, which need not be unit length. enter and exit are
// written only on a hit.
bool IntersectRayAABBEnterExit(const Ray& ray, const AABB& box, float* enter, float* exit)
{
    float tEnter = -Vector3f::infinity;
    float tExit = Vector3f::infinity;
    const Vector3f toCenter = box.m_Center - ray.m_Origin;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A zero direction component gives infinite slab distances: the axis stays unbounded while the origin
        // lies strictly inside its slab.
        const float inverse = 1.0f / ray.m_Direction[axis];
        const float t1 = inverse * (toCenter[axis] + box.m_Extent[axis]);
        const float t2 = inverse * (toCenter[axis] - box.m_Extent[axis]);
        const float nearT = t1 < t2 ? t1 : t2;
        const float farT = t1 < t2 ? t2 : t1;
        // The ray is inside the box only while inside all three slabs, so the latest entry and
        // earliest exit count.
        if (nearT > tEnter)
            tEnter = nearT;
        if (farT < tExit)
            tExit = farT;
        if (tEnter > tExit || tExit < 0.0f)
            return false;
    }
    *enter = tEnter;
    *exit = tExit;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter)
{
    float exit;
    return IntersectRayAABBEnterExit(ray, box, enter, &exit);
}
