// Bindings of FenraEngine.GeometryUtility (scripting-api/rendering/GeometryUtility.cs): the frustum planes of a
// matrix and the test of a box against planes. The plane arrays come from scripts: a null array raises the
// null-reference exception and one too short for the six planes the index exception, before anything is written.

#include "Runtime/Camera/Culler.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <algorithm>

namespace
{
    /// The box test reads at most this many planes, whatever the array holds.
    constexpr size_t kMaxTestedPlanes = 32;

    static_assert(sizeof(Plane) == 16, "a managed plane is its normal and distance, four floats");

    void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToClip)
    {
        if (planes == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        const size_t length = GetManagedArrayLength(planes);
        if (length < static_cast<size_t>(FrustumPlane::kCount))
        {
            RaiseIndexOutOfRangeException("The plane array holds %zu planes; a frustum has %d", length,
                                          FrustumPlane::kCount);
            return;
        }
        ExtractFrustumPlanes(*worldToClip, mono_array_addr(planes, Plane, 0));
    }

    // Inside or crossing every plane is true; no planes at all is true too.
    ScriptingBool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
    {
        if (planes == nullptr)
        {
            RaiseNullReferenceException();
            return 0;
        }
        const size_t count = std::min(GetManagedArrayLength(planes), kMaxTestedPlanes);
        const Plane* first = count > 0 ? mono_array_addr(planes, Plane, 0) : nullptr;
        return IntersectAABBPlanes(first, static_cast<int>(count), *bounds) ? 1 : 0;
    }
} // namespace

void RegisterGeometryUtilityBindings()
{
    InternalCalls::Register("FenraEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                            GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes);
    InternalCalls::Register("FenraEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                            GeometryUtility_INTERNAL_CALL_TestPlanesAABB);
}
