// Bindings of FenraEngine.Collider and its kinds (scripting-api/physics/Collider.cs): switching colliders on and
// off, triggers, materials (shared, or the collider's own copy), bounds, a ray cast against one collider, each
// kind's dimensions, and moving character controllers.

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using MonoLayouts::ScriptingRaycastHit;
using MonoLayouts::ScriptingWheelHit;

namespace
{
    // The collider of the kind behind the handle; a null, destroyed or other kind raises the null-reference
    // exception and gives null.
    template <class T = Collider> T* Resolve(MonoObject* self)
    {
        // The class test is part of the lookup, so Resolve<MeshCollider> on a box collider's
        // handle ends as null just like a destroyed object. Callers that accept any kind use the
        // default T.
        T* collider = ManagedWrapperToObjectOfClass<T>(self);
        if (collider == nullptr)
            RaiseNullReferenceException(self);
        // Control comes back here after the raise, so null does reach the caller. Each binding
        // therefore tests the result before touching the collider and returns a neutral value
        // alongside the exception.
        return collider;
    }

    // [SECTION] Every kind

    ScriptingBool Collider_get_enabled(MonoObject* self)
    {
        Collider* collider = Resolve(self);
        // The conditional binds looser than &&, so the whole test picks 1 or 0. The null check
        // stands first because GetEnabled must not run on a handle that failed to resolve.
        return collider != nullptr && collider->GetEnabled() ? 1 : 0;
    }

    void Collider_set_enabled(MonoObject* self, ScriptingBool enabled)
    {
        // Any non-zero value counts as true, so a 2 from the managed side enables the collider
        // just as a 1 does. When the handle fails to resolve, nothing is changed.
        if (Collider* collider = Resolve(self))
            collider->SetEnabled(enabled != 0);
    }

    ScriptingBool Collider_get_isTrigger(MonoObject* self)
    {
        Collider* collider = Resolve(self);
        // A 0 can mean either a solid collider or a handle that failed to resolve; only the raised
        // exception tells the two apart.
        return collider != nullptr && collider->GetIsTrigger() ? 1 : 0;
    }

    void Collider_set_isTrigger(MonoObject* self, ScriptingBool trigger)
    {
        if (Collider* collider = Resolve(self))
            collider->SetIsTrigger(trigger != 0);
    }

    MonoObject* Collider_get_attachedRigidbody(MonoObject* self)
    {
        Collider* collider = Resolve(self);
        return collider != nullptr ? ObjectToManagedWrapper(collider->GetAttachedRigidbody()) : nullptr;
    }

    MonoObject* Collider_get_sharedMaterial(MonoObject* self)
    {
        Collider* collider = Resolve(self);
        // Unlike get_material, this read makes no copy and leaves the collider as it was. The
        // script gets the material itself, so a change made through it reaches the other colliders
        // that use the same one.
        return collider != nullptr ? ObjectToManagedWrapper(collider->GetMaterial()) : nullptr;
    }

    // A null or destroyed material clears the reference.
    void Collider_set_sharedMaterial(MonoObject* self, MonoObject* material)
    {
        // Only the collider goes through Resolve. The material uses the plain lookup, which raises
        // nothing, so null is an accepted value here while a null collider is an error.
        if (Collider* collider = Resolve(self))
            collider->SetMaterial(ManagedWrapperToObjectOfClass<PhysicMaterial>(material));
    }

    // The collider's own copy, made on the first read and kept as its material from then on.
    MonoObject* Collider_get_material(MonoObject* self)
    {
        Collider* collider = Resolve(self);
        if (collider == nullptr)
            return nullptr;
        PhysicMaterial* shared = collider->GetMaterial();
        // The collider is passed along with the material because the answer depends on who asks:
        // the same material may be one collider's own copy and merely shared for another.
        PhysicMaterial* own = PhysicMaterial::GetInstanceForCollider(shared, collider);
        // This read can change the collider. With material A assigned, the first read gets a copy
        // B and stores it; the second finds B already in place, gets B back and skips the store.
        // Without the store, the script would edit a copy that the collider does not use.
        if (own != shared)
            collider->SetMaterial(own);
        return ObjectToManagedWrapper(own);
    }

    void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* bounds)
    {
        // Centre and extent are written straight into the caller's struct, so bounds must point to
        // a valid AABB. If the handle does not resolve, the struct keeps what it held.
        if (Collider* collider = Resolve(self))
            collider->GetBounds(bounds->m_Center, bounds->m_Extent);
    }

    Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
    {
        Collider* collider = Resolve(self);
        // The zero vector on failure is only a filler. It is also a possible real answer, so the
        // exception, not the value, marks the failure.
        return collider != nullptr ? collider->ClosestPointOnBounds(*position) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    // The hit names the very handle the call was made on.
    ScriptingBool Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, ScriptingRaycastHit* hit,
                                                          float distance)
    {
        // This comes before the handle is resolved, so that both early ways out, a bad handle and
        // a miss, leave no collider from an earlier cast in the caller's record.
        PhysicsBindings::ClearCollider(*hit);
        Collider* collider = Resolve(self);
        RaycastHit found;
        // The null test must stay ahead of the cast. A miss returns 0 without an exception, and
        // found is read only after Raycast has reported a hit.
        if (collider == nullptr || !collider->Raycast(*ray, distance, found))
            return 0;
        PhysicsBindings::WriteHit(*hit, found, self);
        return 1;
    }

    int32_t CharacterController_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* motion)
    {
        CharacterController* controller = Resolve<CharacterController>(self);
        // The flags cross to the script as a plain 32-bit integer. A failed handle gives 0, the
        // same number as a result with no flag set.
        return controller != nullptr ? static_cast<int32_t>(controller->Move(*motion)) : 0;
    }

    ScriptingBool CharacterController_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f* speed)
    {
        CharacterController* controller = Resolve<CharacterController>(self);
        return controller != nullptr && controller->SimpleMove(*speed) ? 1 : 0;
    }

    // Adapter for the property table: it turns the native flags type into the int32_t that the
    // script receives. It takes a reference, so it can only be called with a controller that has
    // already been resolved.
    int32_t CollisionFlagsOf(CharacterController& controller)
    {
        return static_cast<int32_t>(controller.GetCollisionFlags());
    }

    MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
    {
        MeshCollider* collider = Resolve<MeshCollider>(self);
        return collider != nullptr ? ObjectToManagedWrapper(collider->GetSharedMesh()) : nullptr;
    }

    // A null or destroyed mesh leaves the collider without a shape.
    void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* mesh)
    {
        // As with materials, only the collider's handle can raise here; the mesh goes through the
        // plain lookup, so that null can be assigned.
        if (MeshCollider* collider = Resolve<MeshCollider>(self))
            collider->SetSharedMesh(ManagedWrapperToObjectOfClass<Mesh>(mesh));
    }

    // [SECTION] Wheels

    static_assert(sizeof(WheelFrictionCurve) == 20 && sizeof(JointSpring) == 12);
    // The copy in WheelCollider_GetGroundHit relies on this: the bytes ahead of collider must span
    // the same length in both structs. The check sees only that one offset, so swapping two
    // earlier fields of equal size would still compile; keep their order the same in both.
    static_assert(offsetof(WheelHit, collider) == offsetof(ScriptingWheelHit, collider));

    // The record stays as it was when the wheel is in the air (or has no shape).
    ScriptingBool WheelCollider_GetGroundHit(MonoObject* self, ScriptingWheelHit* record)
    {
        const WheelCollider* wheel = Resolve<WheelCollider>(self);
        WheelHit hit;
        // The order matters: a bad handle has already raised in Resolve, a null record gives a
        // quiet false, and GetGroundHit runs only when there is somewhere to put its result.
        if (wheel == nullptr || record == nullptr || !wheel->GetGroundHit(hit))
            return false;
        // The copy stops just short of collider, because that field differs in kind: the native
        // struct holds a pointer to an engine object, the managed one a reference to a script
        // object.
        std::memcpy(record, &hit, offsetof(ScriptingWheelHit, collider));
        // The record may lie inside an object on the managed heap, so the reference is stored
        // through the write barrier. A plain assignment could hide it from a generational
        // collector, which might then free or move the wrapper without updating this field.
        mono_gc_wbarrier_generic_store(&record->collider, ObjectToManagedWrapper(hit.collider));
        return true;
    }
} // namespace

// Ties each managed method name to its native function. The names are plain strings that must
// match the managed declarations exactly, and a misspelt one still compiles. Registration has to
// happen before a script first calls one of these methods.
void PhysicsBindings::RegisterColliderBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::GetInto;
    using PropertyAccessors::Set;
    using PropertyAccessors::SetFrom;
    // The entries under Collider resolve with the base class, so they serve the handles of all the
    // kinds registered below.
    Register("FenraEngine.Collider::get_enabled", Collider_get_enabled);
    Register("FenraEngine.Collider::set_enabled", Collider_set_enabled);
    Register("FenraEngine.Collider::get_isTrigger", Collider_get_isTrigger);
    Register("FenraEngine.Collider::set_isTrigger", Collider_set_isTrigger);
    Register("FenraEngine.Collider::get_attachedRigidbody", Collider_get_attachedRigidbody);
    Register("FenraEngine.Collider::get_sharedMaterial", Collider_get_sharedMaterial);
    Register("FenraEngine.Collider::set_sharedMaterial", Collider_set_sharedMaterial);
    Register("FenraEngine.Collider::get_material", Collider_get_material);
    // Both setters share one function, since assigning never copies. A material set here stays
    // shared until the script reads material, and that read swaps in the collider's own copy.
    Register("FenraEngine.Collider::set_material", Collider_set_sharedMaterial);
    Register("FenraEngine.Collider::INTERNAL_get_bounds", Collider_INTERNAL_get_bounds);
    Register("FenraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds", Collider_INTERNAL_CALL_ClosestPointOnBounds);
    Register("FenraEngine.Collider::INTERNAL_CALL_Internal_Raycast", Collider_INTERNAL_CALL_Internal_Raycast);

    using B = BoxCollider;
    // The resolver and the accessor are template arguments, so each pairing becomes a plain
    // function of its own, with no stored state, that can be registered by address. GetInto and
    // SetFrom serve the INTERNAL_ names, whose values are structs passed through a pointer; Get
    // and Set serve single values.
    Register("FenraEngine.BoxCollider::INTERNAL_get_center", GetInto<Resolve<B>, &B::GetCenter>);
    Register("FenraEngine.BoxCollider::INTERNAL_set_center", SetFrom<Resolve<B>, &B::SetCenter>);
    Register("FenraEngine.BoxCollider::INTERNAL_get_size", GetInto<Resolve<B>, &B::GetSize>);
    Register("FenraEngine.BoxCollider::INTERNAL_set_size", SetFrom<Resolve<B>, &B::SetSize>);

    using S = SphereCollider;
    Register("FenraEngine.SphereCollider::INTERNAL_get_center", GetInto<Resolve<S>, &S::GetCenter>);
    Register("FenraEngine.SphereCollider::INTERNAL_set_center", SetFrom<Resolve<S>, &S::SetCenter>);
    Register("FenraEngine.SphereCollider::get_radius", Get<Resolve<S>, &S::GetRadius>);
    Register("FenraEngine.SphereCollider::set_radius", Set<Resolve<S>, &S::SetRadius>);

    using C = CapsuleCollider;
    Register("FenraEngine.CapsuleCollider::INTERNAL_get_center", GetInto<Resolve<C>, &C::GetCenter>);
    Register("FenraEngine.CapsuleCollider::INTERNAL_set_center", SetFrom<Resolve<C>, &C::SetCenter>);
    Register("FenraEngine.CapsuleCollider::get_radius", Get<Resolve<C>, &C::GetRadius>);
    Register("FenraEngine.CapsuleCollider::set_radius", Set<Resolve<C>, &C::SetRadius>);
    Register("FenraEngine.CapsuleCollider::get_height", Get<Resolve<C>, &C::GetHeight>);
    Register("FenraEngine.CapsuleCollider::set_height", Set<Resolve<C>, &C::SetHeight>);
    Register("FenraEngine.CapsuleCollider::get_direction", Get<Resolve<C>, &C::GetDirection>);
    Register("FenraEngine.CapsuleCollider::set_direction", Set<Resolve<C>, &C::SetDirection>);

    using K = CharacterController;
    // Move and SimpleMove are written by hand because they take a vector and also return a result,
    // a shape that neither a getter nor a setter has.
    Register("FenraEngine.CharacterController::INTERNAL_CALL_Move", CharacterController_INTERNAL_CALL_Move);
    Register("FenraEngine.CharacterController::INTERNAL_CALL_SimpleMove", CharacterController_INTERNAL_CALL_SimpleMove);
    Register("FenraEngine.CharacterController::get_isGrounded", Get<Resolve<K>, &K::IsGrounded>);
    // A free function takes the place of a member pointer here, because the flags need converting
    // first. Like isGrounded and velocity, this property has no setter registered.
    Register("FenraEngine.CharacterController::get_collisionFlags", Get<Resolve<K>, &CollisionFlagsOf>);
    Register("FenraEngine.CharacterController::INTERNAL_get_velocity", GetInto<Resolve<K>, &K::GetVelocity>);
    Register("FenraEngine.CharacterController::INTERNAL_get_center", GetInto<Resolve<K>, &K::GetCenter>);
    Register("FenraEngine.CharacterController::INTERNAL_set_center", SetFrom<Resolve<K>, &K::SetCenter>);
    Register("FenraEngine.CharacterController::get_radius", Get<Resolve<K>, &K::GetRadius>);
    Register("FenraEngine.CharacterController::set_radius", Set<Resolve<K>, &K::SetRadius>);
    Register("FenraEngine.CharacterController::get_height", Get<Resolve<K>, &K::GetHeight>);
    Register("FenraEngine.CharacterController::set_height", Set<Resolve<K>, &K::SetHeight>);
    Register("FenraEngine.CharacterController::get_slopeLimit", Get<Resolve<K>, &K::GetSlopeLimit>);
    Register("FenraEngine.CharacterController::set_slopeLimit", Set<Resolve<K>, &K::SetSlopeLimit>);
    Register("FenraEngine.CharacterController::get_stepOffset", Get<Resolve<K>, &K::GetStepOffset>);
    Register("FenraEngine.CharacterController::set_stepOffset", Set<Resolve<K>, &K::SetStepOffset>);
    Register("FenraEngine.CharacterController::get_detectCollisions", Get<Resolve<K>, &K::GetDetectCollisions>);
    Register("FenraEngine.CharacterController::set_detectCollisions", Set<Resolve<K>, &K::SetDetectCollisions>);

    using M = MeshCollider;
    Register("FenraEngine.MeshCollider::get_convex", Get<Resolve<M>, &M::GetConvex>);
    Register("FenraEngine.MeshCollider::set_convex", Set<Resolve<M>, &M::SetConvex>);
    Register("FenraEngine.MeshCollider::get_smoothSphereCollisions", Get<Resolve<M>, &M::GetSmoothSphereCollisions>);
    Register("FenraEngine.MeshCollider::set_smoothSphereCollisions", Set<Resolve<M>, &M::SetSmoothSphereCollisions>);
    // The mesh is an object reference, which has to be turned from handle to native object and
    // back, so this pair has its own functions instead of the templates.
    Register("FenraEngine.MeshCollider::get_sharedMesh", MeshCollider_get_sharedMesh);
    Register("FenraEngine.MeshCollider::set_sharedMesh", MeshCollider_set_sharedMesh);

    using R = RaycastCollider;
    Register("FenraEngine.RaycastCollider::INTERNAL_get_center", GetInto<Resolve<R>, &R::GetCenter>);
    Register("FenraEngine.RaycastCollider::INTERNAL_set_center", SetFrom<Resolve<R>, &R::SetCenter>);
    Register("FenraEngine.RaycastCollider::get_length", Get<Resolve<R>, &R::GetLength>);
    Register("FenraEngine.RaycastCollider::set_length", Set<Resolve<R>, &R::SetLength>);

    using W = WheelCollider;
    Register("FenraEngine.WheelCollider::INTERNAL_get_center", GetInto<Resolve<W>, &W::GetCenter>);
    Register("FenraEngine.WheelCollider::INTERNAL_set_center", SetFrom<Resolve<W>, &W::SetCenter>);
    Register("FenraEngine.WheelCollider::get_radius", Get<Resolve<W>, &W::GetRadius>);
    Register("FenraEngine.WheelCollider::set_radius", Set<Resolve<W>, &W::SetRadius>);
    Register("FenraEngine.WheelCollider::get_suspensionDistance", Get<Resolve<W>, &W::GetSuspensionDistance>);
    Register("FenraEngine.WheelCollider::set_suspensionDistance", Set<Resolve<W>, &W::SetSuspensionDistance>);
    // The spring travels as one struct, as do the two friction curves below. To change a single
    // field, a script reads the whole value, edits it and writes it all back.
    Register("FenraEngine.WheelCollider::INTERNAL_get_suspensionSpring", GetInto<Resolve<W>, &W::GetSuspensionSpring>);
    Register("FenraEngine.WheelCollider::INTERNAL_set_suspensionSpring", SetFrom<Resolve<W>, &W::SetSuspensionSpring>);
    Register("FenraEngine.WheelCollider::INTERNAL_get_forwardFriction", GetInto<Resolve<W>, &W::GetForwardFriction>);
    Register("FenraEngine.WheelCollider::INTERNAL_set_forwardFriction", SetFrom<Resolve<W>, &W::SetForwardFriction>);
    Register("FenraEngine.WheelCollider::INTERNAL_get_sidewaysFriction", GetInto<Resolve<W>, &W::GetSidewaysFriction>);
    Register("FenraEngine.WheelCollider::INTERNAL_set_sidewaysFriction", SetFrom<Resolve<W>, &W::SetSidewaysFriction>);
    Register("FenraEngine.WheelCollider::get_mass", Get<Resolve<W>, &W::GetMass>);
    Register("FenraEngine.WheelCollider::set_mass", Set<Resolve<W>, &W::SetMass>);
    Register("FenraEngine.WheelCollider::get_motorTorque", Get<Resolve<W>, &W::GetMotorTorque>);
    Register("FenraEngine.WheelCollider::set_motorTorque", Set<Resolve<W>, &W::SetMotorTorque>);
    Register("FenraEngine.WheelCollider::get_brakeTorque", Get<Resolve<W>, &W::GetBrakeTorque>);
    Register("FenraEngine.WheelCollider::set_brakeTorque", Set<Resolve<W>, &W::SetBrakeTorque>);
    Register("FenraEngine.WheelCollider::get_steerAngle", Get<Resolve<W>, &W::GetSteerAngle>);
    Register("FenraEngine.WheelCollider::set_steerAngle", Set<Resolve<W>, &W::SetSteerAngle>);
    // The grounded state and rpm are results of the simulation, so only getters are registered for
    // them.
    Register("FenraEngine.WheelCollider::get_isGrounded", Get<Resolve<W>, &W::IsGrounded>);
    Register("FenraEngine.WheelCollider::get_rpm", Get<Resolve<W>, &W::GetRpm>);
    Register("FenraEngine.WheelCollider::GetGroundHit", WheelCollider_GetGroundHit);
}
