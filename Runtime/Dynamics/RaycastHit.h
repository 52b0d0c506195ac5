#pragma once
// The hit record of every ray, cast and sweep query. Scripts get a managed record of the same layout (48 bytes on
// a 64-bit target): the value fields are copied as they are and the collider becomes its managed reference, so the
// layout is fixed.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

class Collider;

struct RaycastHit
{
    /// World position of the hit.
    Vector3f point;
    /// World normal at the hit.
    Vector3f normal;
    /// The triangle hit, for mesh shapes.
    uint32_t faceID;
    /// From the ray's origin, or the cast's start.
    float distance;
    /// (u, v) of the point in the triangle hit: the weights of its second and third corner; (0, 0) for casts.
    Vector2f barycentricCoordinate;
    Collider* collider;
};

static_assert(offsetof(RaycastHit, point) == 0);
static_assert(offsetof(RaycastHit, normal) == 12);
static_assert(offsetof(RaycastHit, faceID) == 24);
static_assert(offsetof(RaycastHit, distance) == 28);
static_assert(offsetof(RaycastHit, barycentricCoordinate) == 32);
static_assert(offsetof(RaycastHit, collider) == 40);
static_assert(sizeof(RaycastHit) == 40 + sizeof(void*));
