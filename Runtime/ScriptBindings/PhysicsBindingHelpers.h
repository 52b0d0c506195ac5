#pragma once
// What the physics bindings share: handing engine hits to managed records and arrays without ever putting a
// native pointer into a managed slot (the value fields are copied, the collider's managed wrapper is stored
// through the collector's write barrier), and the registration of the physics classes' bindings.

#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/MonoLayouts.h"

#include <vector>

typedef struct _MonoArray MonoArray;
typedef struct _MonoObject MonoObject;

namespace PhysicsBindings
{
    /// Directions not longer than this make a cast answer nothing.
    constexpr float kMinimumDirectionLength = 0.00001f;

    /// Whether the direction is long enough to cast along; if so, `unit` is it divided by its length.
    bool UnitDirection(const Vector3f& direction, Vector3f& unit);

    /// Clears the record's collider (through the barrier; the record may live on the managed heap).
    void ClearCollider(MonoLayouts::ScriptingRaycastHit& record);
    /// The hit into the record, its collider as `collider` (the engine collider's wrapper unless given).
    void WriteHit(MonoLayouts::ScriptingRaycastHit& record, const RaycastHit& hit);
    void WriteHit(MonoLayouts::ScriptingRaycastHit& record, const RaycastHit& hit, MonoObject* collider);

    /// A new managed RaycastHit array of the hits, in order; an empty array for none.
    MonoArray* CreateHitArray(const RaycastHit* hits, size_t count);
    inline MonoArray* CreateHitArray(const std::vector<RaycastHit>& hits)
    {
        return CreateHitArray(hits.data(), hits.size());
    }

    void RegisterRigidbodyBindings();
    void RegisterColliderBindings();
    void RegisterPhysicMaterialBindings();
    void RegisterPhysicsRecordsBindings();
} // namespace PhysicsBindings
