// Bindings of FenraEngine.Bounds (scripting-api/math/Bounds.cs). The managed box, ray and point are the engine's
// AABB, Ray and Vector3f byte for byte.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

static_assert(sizeof(AABB) == 24 && sizeof(Ray) == 24 && sizeof(Vector3f) == 12, "managed mirrors");

namespace
{
    // A miss leaves the distance 0 rather than whatever the caller's variable held.
    ScriptingBool Bounds_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
    {
        *distance = 0.0f;
        return IntersectRayAABB(*ray, *bounds, distance) ? 1 : 0;
    }

    float Bounds_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
    {
        return SquaredDistancePointToAABB(*point, *bounds);
    }

    ScriptingBool Bounds_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
    {
        return bounds->Contains(*point) ? 1 : 0;
    }
} // namespace

void RegisterBoundsBindings()
{
    InternalCalls::Register("FenraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
                            Bounds_INTERNAL_CALL_Internal_IntersectRay);
    InternalCalls::Register("FenraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
                            Bounds_INTERNAL_CALL_Internal_SqrDistance);
    InternalCalls::Register("FenraEngine.Bounds::INTERNAL_CALL_Internal_Contains",
                            Bounds_INTERNAL_CALL_Internal_Contains);
}
