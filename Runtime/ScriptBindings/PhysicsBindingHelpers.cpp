/*
 * Turns the engine's raycast hits into the records scripts read, and normalises directions.
 * CreateHitArray makes the managed array, fetches the wrapper of each collider and lets WriteHit
 * fill the element: the value fields are copied as one block, the collider reference is stored
 * separately. The block copy needs both records to agree up to the collider, which the static
 * assertions guard.
 */
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstddef>
#include <cstring>

namespace
{
    // The value fields of both records lie before the collider, in the same places.
    constexpr size_t kValueBytes = offsetof(RaycastHit, collider);
    static_assert(kValueBytes == offsetof(MonoLayouts::ScriptingRaycastHit, collider));
    static_assert(offsetof(RaycastHit, faceID) == offsetof(MonoLayouts::ScriptingRaycastHit, faceID));
    static_assert(offsetof(RaycastHit, barycentricCoordinate) == offsetof(MonoLayouts::ScriptingRaycastHit, u));
} // namespace

bool PhysicsBindings::UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is refused too. On false, unit is left
    // untouched.
    if (!(length > kMinimumDirectionLength))
        return false;
    unit = direction / length;
    return true;
}

void PhysicsBindings::ClearCollider(MonoLayouts::ScriptingRaycastHit& record)
{
    mono_gc_wbarrier_generic_store(&record.collider, nullptr);
}

void PhysicsBindings::WriteHit(MonoLayouts::ScriptingRaycastHit& record, const RaycastHit& hit)
{
    WriteHit(record, hit, ObjectToManagedWrapper(hit.collider));
}

void PhysicsBindings::WriteHit(MonoLayouts::ScriptingRaycastHit& record, const RaycastHit& hit, MonoObject* collider)
{
    std::memcpy(&record, &hit, kValueBytes);
    // The garbage collector must learn of a reference stored in managed memory, so this cannot be
    // part of the memcpy.
    mono_gc_wbarrier_generic_store(&record.collider, collider);
}

MonoArray* PhysicsBindings::CreateHitArray(const RaycastHit* hits, size_t count)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* hitClass = manager != nullptr ? manager->GetCommonClasses().raycastHit : nullptr;
    // Without a manager or the hit class, the caller gets null and not an empty array.
    if (hitClass == nullptr)
        return nullptr;
    MonoArray* array = CreateScriptingArray(hitClass, count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // The wrapper may allocate, so each element's address is taken again after it is made.
        MonoObject* collider = ObjectToManagedWrapper(hits[i].collider);
        auto* element = reinterpret_cast<MonoLayouts::ScriptingRaycastHit*>(
            mono_array_addr_with_size(array, sizeof(MonoLayouts::ScriptingRaycastHit), i));
        WriteHit(*element, hits[i], collider);
    }
    return array;
}
