#pragma once
// Intersection tests between boxes, spheres, planes and rays.
//
// Boundaries never count: touching boxes do not intersect and a sphere touching a box does not hit it. The plane
// tests are conservative: a box is rejected only when it lies entirely behind one plane, so boxes near the
// corners of a frustum may pass.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"

#include <cstdint>

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBAABB(const AABB& a, const AABB& b);

/// False as soon as one of the count planes has the whole box behind it.
bool AABBIntersectsPlanes(const AABB& box, const Plane* planes, int count);
/// AABBIntersectsPlanes against the six planes of a view frustum.
bool AABBIntersectsFrustum(const AABB& box, const Plane* planes);
/// As AABBIntersectsPlanes, testing plane i only when bit i of mask is set.
bool IntersectAABBPlaneBits(const AABB& box, const Plane* planes, uint32_t mask);
/// IntersectAABBPlaneBits with the first count planes (at most 32); true for no planes.
bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box);

/// The distances along the ray where it enters and leaves the box. The entry is negative when the ray starts
/// inside. False when the ray misses or the box lies behind the origin.
bool IntersectRayAABBEnterExit(const Ray& ray, const AABB& box, float* enter, float* exit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter);
