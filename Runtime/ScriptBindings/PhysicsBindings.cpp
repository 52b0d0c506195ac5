// Bindings of FenraEngine.Physics (scripting-api/physics/Physics.cs): the world's settings, ray and capsule
// casts, overlaps and checks, and the switching off of collisions. Registering them also registers the bindings of
// the other physics classes.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>
#include <vector>

using MonoLayouts::ScriptingRaycastHit;
using PhysicsBindings::UnitDirection;

namespace
{
    // Key handed to ClassIDToScriptClass to find the managed class whose arrays OverlapSphere
    // returns.
    constexpr int32_t kColliderClassID = 56;

    // Reinterprets the signed mask from C# as the unsigned one the manager takes, keeping the bit
    // pattern. A script's -1 becomes 0xFFFFFFFF, which has every layer bit set, and -5 becomes
    // 0xFFFFFFFB, which has every bit but bit 2.
    uint32_t Mask(int32_t layerMask)
    {
        return static_cast<uint32_t>(layerMask);
    }

    // [SECTION] Settings

    void Physics_INTERNAL_get_gravity(Vector3f* value)
    {
        // The vector comes back through the pointer, not as a return value. With no manager the
        // caller's value is left as it was.
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            *value = manager->GetGravity();
    }

    void Physics_INTERNAL_set_gravity(const Vector3f* value)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->SetGravity(*value);
    }

    int32_t Physics_get_solverIterationCount()
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Without a manager the count reads as 0, and the setter below drops its value, so neither
        // call raises.
        return manager != nullptr ? manager->GetSolverIterationCount() : 0;
    }

    void Physics_set_solverIterationCount(int32_t count)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->SetSolverIterationCount(count);
    }

    // No manager is asked here: the property reads as 0 whatever a script has assigned, because
    // the setter below discards its argument.
    float Physics_get_penetrationPenaltyForce()
    {
        return 0.0f;
    }

    void Physics_set_penetrationPenaltyForce(float) {}

    // [SECTION] Ray casts

    ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction,
                                                         ScriptingRaycastHit* hit, float distance, int32_t layerMask)
    {
        // Done before anything can fail, so both early returns leave a record without a collider.
        // A script that reuses one record for many casts would otherwise still see the collider of
        // an earlier hit after a miss.
        PhysicsBindings::ClearCollider(*hit);
        Vector3f unit;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // The manager is tested first, so a missing one skips the direction work. A direction such
        // as (0, 0, 0) is too short to give a unit vector and counts as a miss, not as an error.
        if (manager == nullptr || !UnitDirection(*direction, unit))
            return 0;
        // The cast fills a native record on the stack. The script's record is touched again only
        // after a hit, when WriteHit turns the engine collider into its managed wrapper.
        RaycastHit found;
        // The ray gets the unit vector while the distance goes on unscaled, so the length of the
        // script's direction does not stretch the cast. A direction of (0, 0, 2) with distance 10
        // is cast along (0, 0, 1) for 10 units, not 20.
        if (!manager->Raycast(Ray(*origin, unit), distance, found, Mask(layerMask)))
            return 0;
        PhysicsBindings::WriteHit(*hit, found);
        return 1;
    }

    // The yes-or-no form of the cast: with no record passed in, there is nothing to clear
    // beforehand and no hit to convert afterwards.
    ScriptingBool Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction,
                                                             float distance, int32_t layerMask)
    {
        Vector3f unit;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager == nullptr || !UnitDirection(*direction, unit))
            return 0;
        return manager->RaycastTest(Ray(*origin, unit), distance, Mask(layerMask)) ? 1 : 0;
    }

    MonoArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                                int32_t layerMask)
    {
        Vector3f unit;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // A missing manager or a direction that is too short gives the script an empty array and
        // not null, so it can loop over the result without testing it.
        if (manager == nullptr || !UnitDirection(*direction, unit))
            return PhysicsBindings::CreateHitArray(nullptr, 0);
        // Uses the vector overload of CreateHitArray, which passes on data and size. The hits stay
        // alive until the managed array is built, even when RaycastAll returns them by value,
        // since a temporary lives to the end of the full expression.
        return PhysicsBindings::CreateHitArray(manager->RaycastAll(Ray(*origin, unit), distance, Mask(layerMask)));
    }

    // [SECTION] Capsule casts

    ScriptingBool Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2,
                                                             float radius, const Vector3f* direction,
                                                             ScriptingRaycastHit* hit, float distance,
                                                             int32_t layerMask)
    {
        // Follows the same order as the single ray cast: clear the collider, check manager and
        // direction, cast into a native record, and write to the script's record only on a hit.
        PhysicsBindings::ClearCollider(*hit);
        Vector3f unit;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager == nullptr || !UnitDirection(*direction, unit))
            return 0;
        RaycastHit found;
        // Only the direction is normalized. Both points, the radius and the distance reach the
        // manager as the script gave them.
        if (!manager->CapsuleCast(*point1, *point2, radius, unit, distance, found, Mask(layerMask)))
            return 0;
        PhysicsBindings::WriteHit(*hit, found);
        return 1;
    }

    MonoArray* Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                                    const Vector3f* direction, float distance, int32_t layerMask)
    {
        Vector3f unit;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Answers the same failures as RaycastAll, and in the same way, with an empty array.
        if (manager == nullptr || !UnitDirection(*direction, unit))
            return PhysicsBindings::CreateHitArray(nullptr, 0);
        return PhysicsBindings::CreateHitArray(
            manager->CapsuleCastAll(*point1, *point2, radius, unit, distance, Mask(layerMask)));
    }

    // [SECTION] Overlaps and checks

    ScriptingBool Physics_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int32_t layerMask)
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // The && binds tighter than the ?:, so the whole test picks 1 or 0, and a missing manager
        // short-circuits to 0 before the position is read.
        return manager != nullptr && manager->CheckSphere(*position, radius, Mask(layerMask)) ? 1 : 0;
    }

    ScriptingBool Physics_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius,
                                                     int32_t layerMask)
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr && manager->CheckCapsule(*start, *end, radius, Mask(layerMask)) ? 1 : 0;
    }

    // Has two different answers when it cannot search. Without the managed collider class no array
    // can be typed, so the result is null; with the class but without a physics manager it is an
    // empty array.
    MonoArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int32_t layerMask)
    {
        MonoManager* mono = GetMonoManagerPtr();
        // Looked up before the physics manager because both later paths, the empty array and the
        // filled one, need the element class.
        MonoClass* colliderClass = mono != nullptr ? mono->ClassIDToScriptClass(kColliderClassID) : nullptr;
        if (colliderClass == nullptr)
            return nullptr;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager == nullptr)
            return CreateScriptingArray(colliderClass, 0);
        const std::vector<Collider*>& found = manager->OverlapSphere(*position, radius, Mask(layerMask));
        MonoArray* array = CreateScriptingArray(colliderClass, found.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            // Made before the element's address is taken: making a wrapper may allocate.
            MonoObject* wrapper = ObjectToManagedWrapper(found[i]);
            // Stores through the macro that applies the collector's write barrier, since the array
            // lives on the managed heap. A plain assignment could hide the reference from a
            // generational collection. Wrapper i belongs to found[i], so the manager's order is
            // kept.
            mono_array_setref(array, i, wrapper);
        }
        return array;
    }

    // [SECTION] Collision filtering

    void Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, ScriptingBool ignore)
    {
        // Each argument is converted and checked before the next, so when both are null or
        // destroyed the first one is reported. The checks also precede the manager lookup, so a
        // bad argument raises even when there is no physics world.
        Collider* first = ManagedWrapperToObjectOfClass<Collider>(collider1);
        if (first == nullptr)
            return RaiseNullReferenceException(collider1);
        Collider* second = ManagedWrapperToObjectOfClass<Collider>(collider2);
        if (second == nullptr)
            return RaiseNullReferenceException(collider2);
        // Reached only with two live colliders, which is why they can be dereferenced into
        // references here. A nonzero ignore switches the pair's collisions off and zero switches
        // them on again.
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->IgnoreCollision(*first, *second, ignore != 0);
    }

    void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, ScriptingBool ignore)
    {
        // Without a manager the request is dropped, and GetIgnoreLayerCollision then answers 0 for
        // the pair.
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->IgnoreLayerCollision(layer1, layer2, ignore != 0);
    }

    ScriptingBool Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
    }
} // namespace

// Ties each managed extern method to its native function by name. The string must match the C#
// namespace, class and method exactly, and the native parameters must match the managed signature,
// because neither is checked against the C# source when this is compiled.
void RegisterPhysicsBindings()
{
    using PropertyAccessors::GetGlobal;
    using PropertyAccessors::SetGlobal;
    using M = PhysicsManager;
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_get_gravity", Physics_INTERNAL_get_gravity);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_set_gravity", Physics_INTERNAL_set_gravity);
    // The float settings from here to maxAngularVelocity need no functions of their own: the
    // templates are instantiated with the function that finds the manager and the member to call
    // on it. Gravity has handwritten functions because its vector travels by pointer.
    InternalCalls::Register("FenraEngine.Physics::get_minPenetrationForPenalty",
                            GetGlobal<GetPhysicsManagerPtr, &M::GetMinPenetrationForPenalty>);
    InternalCalls::Register("FenraEngine.Physics::set_minPenetrationForPenalty",
                            SetGlobal<GetPhysicsManagerPtr, &M::SetMinPenetrationForPenalty>);
    InternalCalls::Register("FenraEngine.Physics::get_bounceThreshold",
                            GetGlobal<GetPhysicsManagerPtr, &M::GetBounceThreshold>);
    InternalCalls::Register("FenraEngine.Physics::set_bounceThreshold",
                            SetGlobal<GetPhysicsManagerPtr, &M::SetBounceThreshold>);
    InternalCalls::Register("FenraEngine.Physics::get_sleepVelocity",
                            GetGlobal<GetPhysicsManagerPtr, &M::GetSleepVelocity>);
    InternalCalls::Register("FenraEngine.Physics::set_sleepVelocity",
                            SetGlobal<GetPhysicsManagerPtr, &M::SetSleepVelocity>);
    InternalCalls::Register("FenraEngine.Physics::get_sleepAngularVelocity",
                            GetGlobal<GetPhysicsManagerPtr, &M::GetSleepAngularVelocity>);
    InternalCalls::Register("FenraEngine.Physics::set_sleepAngularVelocity",
                            SetGlobal<GetPhysicsManagerPtr, &M::SetSleepAngularVelocity>);
    InternalCalls::Register("FenraEngine.Physics::get_maxAngularVelocity",
                            GetGlobal<GetPhysicsManagerPtr, &M::GetMaxAngularVelocity>);
    InternalCalls::Register("FenraEngine.Physics::set_maxAngularVelocity",
                            SetGlobal<GetPhysicsManagerPtr, &M::SetMaxAngularVelocity>);
    InternalCalls::Register("FenraEngine.Physics::get_solverIterationCount", Physics_get_solverIterationCount);
    InternalCalls::Register("FenraEngine.Physics::set_solverIterationCount", Physics_set_solverIterationCount);
    InternalCalls::Register("FenraEngine.Physics::get_penetrationPenaltyForce", Physics_get_penetrationPenaltyForce);
    InternalCalls::Register("FenraEngine.Physics::set_penetrationPenaltyForce", Physics_set_penetrationPenaltyForce);
    // The functions named INTERNAL_CALL take their vectors by pointer, so the managed declarations
    // behind them have to pass those arguments by reference.
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                            Physics_INTERNAL_CALL_Internal_Raycast);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
                            Physics_INTERNAL_CALL_Internal_RaycastTest);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_RaycastAll", Physics_INTERNAL_CALL_RaycastAll);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
                            Physics_INTERNAL_CALL_Internal_CapsuleCast);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_CapsuleCastAll", Physics_INTERNAL_CALL_CapsuleCastAll);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_CheckSphere", Physics_INTERNAL_CALL_CheckSphere);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_CheckCapsule", Physics_INTERNAL_CALL_CheckCapsule);
    InternalCalls::Register("FenraEngine.Physics::INTERNAL_CALL_OverlapSphere", Physics_INTERNAL_CALL_OverlapSphere);
    InternalCalls::Register("FenraEngine.Physics::IgnoreCollision", Physics_IgnoreCollision);
    InternalCalls::Register("FenraEngine.Physics::IgnoreLayerCollision", Physics_IgnoreLayerCollision);
    InternalCalls::Register("FenraEngine.Physics::GetIgnoreLayerCollision", Physics_GetIgnoreLayerCollision);

    PhysicsBindings::RegisterRigidbodyBindings();
    PhysicsBindings::RegisterColliderBindings();
    PhysicsBindings::RegisterPhysicMaterialBindings();
    // Does more than bind names: it also installs the functions that build the managed objects for
    // collision and controller hit messages, so leaving it out would affect those messages as well
    // as the texture coordinate call.
    PhysicsBindings::RegisterPhysicsRecordsBindings();
}
