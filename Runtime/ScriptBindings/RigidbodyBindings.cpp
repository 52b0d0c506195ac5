// Bindings of FenraEngine.Rigidbody (scripting-api/physics/Rigidbody.cs): pose and velocities, mass properties,
// damping, sleeping, flags, forces and torques, and the sweeps of the body's shapes.

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>

using MonoLayouts::ScriptingRaycastHit;

namespace
{
    // The body behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Rigidbody* Resolve(MonoObject* self)
    {
        // The lookup is by class as well: the handle has to stand for a Rigidbody for a body to
        // come back. Callers test the result and leave at once, since the exception is raised
        // before this returns.
        Rigidbody* body = ManagedWrapperToObjectOfClass<Rigidbody>(self);
        if (body == nullptr)
            RaiseNullReferenceException(self);
        return body;
    }

    // [SECTION] Properties (those that are one getter and one setter of the component are PropertyAccessors)

    // Settings the kit body holds alone: zero, and nothing set, without one.
    PhysicsKit::Actor* ActorOf(MonoObject* self)
    {
        // Null has two causes that callers cannot tell apart: the handle did not resolve, and the
        // exception is raised, or the body exists but has no actor, and nothing is raised.
        Rigidbody* body = Resolve(self);
        return body != nullptr ? body->GetActor() : nullptr;
    }

    // Reads straight from the actor, so a zero may mean that the body has no actor rather than a
    // stored count of zero.
    int32_t Rigidbody_get_solverIterationCount(MonoObject* self)
    {
        PhysicsKit::Actor* actor = ActorOf(self);
        return actor != nullptr ? actor->GetSolverIterationCount() : 0;
    }

    void Rigidbody_set_solverIterationCount(MonoObject* self, int32_t count)
    {
        // Without an actor the count is dropped. Nothing here keeps it for an actor made later, so
        // a script that sets it too early has to set it again.
        if (PhysicsKit::Actor* actor = ActorOf(self))
            actor->SetSolverIterationCount(count);
    }

    // This is the linear threshold; the angular one has its own pair of accessors below, and
    // setting one here does not touch the other.
    float Rigidbody_get_sleepVelocity(MonoObject* self)
    {
        PhysicsKit::Actor* actor = ActorOf(self);
        return actor != nullptr ? actor->GetSleepLinearVelocity() : 0.0f;
    }

    void Rigidbody_set_sleepVelocity(MonoObject* self, float value)
    {
        // The value goes to the actor as given, with no range test in this layer.
        if (PhysicsKit::Actor* actor = ActorOf(self))
            actor->SetSleepLinearVelocity(value);
    }

    float Rigidbody_get_sleepAngularVelocity(MonoObject* self)
    {
        // Goes through ActorOf like the linear threshold, so a body without an actor reads as 0.0f
        // with no exception.
        PhysicsKit::Actor* actor = ActorOf(self);
        return actor != nullptr ? actor->GetSleepAngularVelocity() : 0.0f;
    }

    void Rigidbody_set_sleepAngularVelocity(MonoObject* self, float value)
    {
        // The condition both resolves the handle and tests for an actor, so a dead handle raises
        // here while a body without an actor just skips the write.
        if (PhysicsKit::Actor* actor = ActorOf(self))
            actor->SetSleepAngularVelocity(value);
    }

    // A result of 0.0f is ambiguous: it is also what a body without an actor gives, and then it
    // does not mean that rotation is blocked.
    float Rigidbody_get_maxAngularVelocity(MonoObject* self)
    {
        PhysicsKit::Actor* actor = ActorOf(self);
        return actor != nullptr ? actor->GetMaxAngularVelocity() : 0.0f;
    }

    void Rigidbody_set_maxAngularVelocity(MonoObject* self, float value)
    {
        // The limit lives in the actor alone, so it is lost on a body that has none at the time of
        // the call.
        if (PhysicsKit::Actor* actor = ActorOf(self))
            actor->SetMaxAngularVelocity(value);
    }

    // [SECTION] Methods

    using ForceCall = void (Rigidbody::*)(const Vector3f&, int32_t);
    // The member function is a template argument, so each instantiation is an ordinary function
    // with its own address that can be registered by itself. AddForce, AddRelativeForce, AddTorque
    // and AddRelativeTorque share this one body, which works because they have the same parameter
    // list.
    template <ForceCall Call> void Force(MonoObject* self, const Vector3f* vector, int32_t mode)
    {
        // The handle is resolved before the vector is read, so a dead body raises and the vector
        // is left alone. The mode is passed on as a plain integer without a range test.
        if (Rigidbody* body = Resolve(self))
            (body->*Call)(*vector, mode);
    }

    // Takes a second vector, so it does not fit the ForceCall signature and needs a function of
    // its own.
    void Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position,
                                                    int32_t mode)
    {
        // Force and position have the same type, so swapping them would still compile; the force
        // comes first on both sides.
        if (Rigidbody* body = Resolve(self))
            body->AddForceAtPosition(*force, *position, mode);
    }

    // The strength is a scalar here and the position is the centre, since the push has no single
    // direction to pass in.
    void Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f* position,
                                                   float radius, float upwardsModifier, int32_t mode)
    {
        // Three floats travel in this call, and a change of their order would compile silently.
        // Keep force, radius and upwardsModifier in step with the component's parameters.
        if (Rigidbody* body = Resolve(self))
            body->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
    }

    // The zero vector is only a filler returned beside the raised exception; it is not a point on
    // the bounds.
    Vector3f Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
    {
        Rigidbody* body = Resolve(self);
        return body != nullptr ? body->ClosestPointOnBounds(*position) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    Vector3f Rigidbody_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f* worldPoint)
    {
        // Resolves the body and then its actor in two steps, with the same outcome as ActorOf: a
        // dead handle raises, while a body without an actor gives a zero velocity and no
        // exception.
        Rigidbody* body = Resolve(self);
        PhysicsKit::Actor* actor = body != nullptr ? body->GetActor() : nullptr;
        return actor != nullptr ? actor->GetPointVelocity(*worldPoint) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    // Turns a point given relative to the body into a world point and then asks the actor the same
    // question as GetPointVelocity.
    Vector3f Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f* relativePoint)
    {
        Rigidbody* body = Resolve(self);
        // ActorOf would not be enough here, because the body itself is still needed below for its
        // position and rotation.
        PhysicsKit::Actor* actor = body != nullptr ? body->GetActor() : nullptr;
        if (actor == nullptr)
            return Vector3f(0.0f, 0.0f, 0.0f);
        // Rotate first, then move; scale takes no part. For a body at (10, 0, 0) turned 180
        // degrees about Y, the relative point (1, 0, 0) becomes (-1, 0, 0) and then the world
        // point (9, 0, 0). The offset counts from the body's position, not from its centre of
        // mass.
        const Vector3f worldPoint = body->GetPosition() + RotateVectorByQuat(body->GetRotation(), *relativePoint);
        return actor->GetPointVelocity(worldPoint);
    }

    // Kept apart from the position setter, which is registered below with SetPosition: the two
    // reach different methods of the component and are not interchangeable.
    void Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* position)
    {
        if (Rigidbody* body = Resolve(self))
            body->MovePosition(*position);
    }

    // The rotation counterpart of MovePosition, likewise separate from the setter that calls
    // SetRotation. The quaternion is passed on as it comes, without being normalised here.
    void Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* rotation)
    {
        if (Rigidbody* body = Resolve(self))
            body->MoveRotation(*rotation);
    }

    void Rigidbody_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
    {
        // Goes to the component and not to the actor, so a body without an actor is not filtered
        // out in this layer.
        if (Rigidbody* body = Resolve(self))
            body->SetDensity(density);
    }

    void Rigidbody_INTERNAL_CALL_Sleep(MonoObject* self)
    {
        // The request is made through the component, so what happens without an actor is decided
        // there and not here.
        if (Rigidbody* body = Resolve(self))
            body->Sleep();
    }

    // Mirrors Sleep and returns nothing, so a script that needs the outcome has to ask IsSleeping.
    void Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self)
    {
        if (Rigidbody* body = Resolve(self))
            body->WakeUp();
    }

    ScriptingBool Rigidbody_INTERNAL_CALL_IsSleeping(MonoObject* self)
    {
        Rigidbody* body = Resolve(self);
        // The && binds tighter than the ?:, so this reads as (body is there and sleeps) ? 1 : 0. A
        // dead handle gives 0 beside its exception, which does not mean that the body is awake.
        return body != nullptr && body->IsSleeping() ? 1 : 0;
    }

    // [SECTION] Sweeps: the direction is tested before the body is resolved

    ScriptingBool Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f* direction,
                                                    ScriptingRaycastHit* hit, float distance)
    {
        // Runs before the first early return, so a caller that reuses one hit record does not find
        // the collider of an earlier sweep in it when this one finds nothing.
        PhysicsBindings::ClearCollider(*hit);
        Vector3f unit;
        // A rejected direction counts as a miss. As the body is not resolved yet, a dead handle
        // raises nothing in that case.
        if (!PhysicsBindings::UnitDirection(*direction, unit))
            return 0;
        Rigidbody* body = Resolve(self);
        RaycastHit found;
        // The 0 returned here covers both a dead handle, with its exception raised, and a sweep
        // that met nothing. The null test must stay first, as the || is what keeps SweepTest from
        // being called on null.
        if (body == nullptr || !body->SweepTest(unit, distance, found))
            return 0;
        // The native hit is translated into the script layout only after a success, so a miss
        // leaves the record as ClearCollider left it.
        PhysicsBindings::WriteHit(*hit, found);
        return 1;
    }

    // Three results are possible: an empty array for a rejected direction, null beside the
    // exception for a dead handle, and otherwise the hits of the sweep.
    MonoArray* Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f* direction, float distance)
    {
        Vector3f unit;
        // The array made here has length zero rather than being null, so script code can loop over
        // it without a test.
        if (!PhysicsBindings::UnitDirection(*direction, unit))
            return PhysicsBindings::CreateHitArray(nullptr, 0);
        Rigidbody* body = Resolve(self);
        if (body == nullptr)
            return nullptr;
        return PhysicsBindings::CreateHitArray(body->SweepTestAll(unit, distance));
    }

    // The constant force behind the handle; a null or destroyed one raises the null-reference exception.
    ConstantForce* ResolveConstantForce(MonoObject* self)
    {
        // A separate resolver is needed because the accessor templates take the resolver as a
        // template argument, and Resolve accepts only a Rigidbody.
        ConstantForce* push = ManagedWrapperToObjectOfClass<ConstantForce>(self);
        if (push == nullptr)
            RaiseNullReferenceException(self);
        return push;
    }
} // namespace

void PhysicsBindings::RegisterRigidbodyBindings()
{
    using PropertyAccessors::Get;
    using PropertyAccessors::GetInto;
    using PropertyAccessors::Set;
    using PropertyAccessors::SetFrom;
    using R = Rigidbody;
    using InternalCalls::Register;
    // Vectors and rotations are registered under INTERNAL_ names with GetInto and SetFrom, single
    // values under plain names with Get and Set. The name and the accessor kind have to change
    // together.
    Register("FenraEngine.Rigidbody::INTERNAL_get_position", GetInto<Resolve, &R::GetPosition>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_position", SetFrom<Resolve, &R::SetPosition>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_rotation", GetInto<Resolve, &R::GetRotation>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_rotation", SetFrom<Resolve, &R::SetRotation>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_velocity", GetInto<Resolve, &R::GetVelocity>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_velocity", SetFrom<Resolve, &R::SetVelocity>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_angularVelocity", GetInto<Resolve, &R::GetAngularVelocity>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_angularVelocity", SetFrom<Resolve, &R::SetAngularVelocity>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_centerOfMass", GetInto<Resolve, &R::GetCenterOfMass>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_centerOfMass", SetFrom<Resolve, &R::SetCenterOfMass>);
    // Has a getter only, unlike centerOfMass above it, so scripts can read the world position but
    // not assign it.
    Register("FenraEngine.Rigidbody::INTERNAL_get_worldCenterOfMass", GetInto<Resolve, &R::GetWorldCenterOfMass>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_inertiaTensor", GetInto<Resolve, &R::GetInertiaTensor>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_inertiaTensor", SetFrom<Resolve, &R::SetInertiaTensor>);
    Register("FenraEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation",
             GetInto<Resolve, &R::GetInertiaTensorRotation>);
    Register("FenraEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation",
             SetFrom<Resolve, &R::SetInertiaTensorRotation>);
    // From here on the properties are single values. Resolve is built into the accessors as well,
    // so these raise for a dead handle like the functions written out above.
    Register("FenraEngine.Rigidbody::get_mass", Get<Resolve, &R::GetMass>);
    Register("FenraEngine.Rigidbody::set_mass", Set<Resolve, &R::SetMass>);
    Register("FenraEngine.Rigidbody::get_drag", Get<Resolve, &R::GetDrag>);
    Register("FenraEngine.Rigidbody::set_drag", Set<Resolve, &R::SetDrag>);
    Register("FenraEngine.Rigidbody::get_angularDrag", Get<Resolve, &R::GetAngularDrag>);
    Register("FenraEngine.Rigidbody::set_angularDrag", Set<Resolve, &R::SetAngularDrag>);
    Register("FenraEngine.Rigidbody::get_useGravity", Get<Resolve, &R::GetUseGravity>);
    Register("FenraEngine.Rigidbody::set_useGravity", Set<Resolve, &R::SetUseGravity>);
    Register("FenraEngine.Rigidbody::get_isKinematic", Get<Resolve, &R::GetIsKinematic>);
    Register("FenraEngine.Rigidbody::set_isKinematic", Set<Resolve, &R::SetIsKinematic>);
    // This flag and the constraints below are registered as separate properties; any link between
    // them is kept by the component, not by these bindings.
    Register("FenraEngine.Rigidbody::get_freezeRotation", Get<Resolve, &R::GetFreezeRotation>);
    Register("FenraEngine.Rigidbody::set_freezeRotation", Set<Resolve, &R::SetFreezeRotation>);
    Register("FenraEngine.Rigidbody::get_constraints", Get<Resolve, &R::GetConstraints>);
    Register("FenraEngine.Rigidbody::set_constraints", Set<Resolve, &R::SetConstraints>);
    Register("FenraEngine.Rigidbody::get_collisionDetectionMode", Get<Resolve, &R::GetCollisionDetectionMode>);
    Register("FenraEngine.Rigidbody::set_collisionDetectionMode", Set<Resolve, &R::SetCollisionDetectionMode>);
    Register("FenraEngine.Rigidbody::get_interpolation", Get<Resolve, &R::GetInterpolation>);
    Register("FenraEngine.Rigidbody::set_interpolation", Set<Resolve, &R::SetInterpolation>);
    Register("FenraEngine.Rigidbody::get_detectCollisions", Get<Resolve, &R::GetDetectCollisions>);
    Register("FenraEngine.Rigidbody::set_detectCollisions", Set<Resolve, &R::SetDetectCollisions>);
    Register("FenraEngine.Rigidbody::get_useConeFriction", Get<Resolve, &R::GetUseConeFriction>);
    Register("FenraEngine.Rigidbody::set_useConeFriction", Set<Resolve, &R::SetUseConeFriction>);
    // These four pairs are written out by hand because they go to the actor, while the accessor
    // templates call a member of the component.
    Register("FenraEngine.Rigidbody::get_solverIterationCount", Rigidbody_get_solverIterationCount);
    Register("FenraEngine.Rigidbody::set_solverIterationCount", Rigidbody_set_solverIterationCount);
    Register("FenraEngine.Rigidbody::get_sleepVelocity", Rigidbody_get_sleepVelocity);
    Register("FenraEngine.Rigidbody::set_sleepVelocity", Rigidbody_set_sleepVelocity);
    Register("FenraEngine.Rigidbody::get_sleepAngularVelocity", Rigidbody_get_sleepAngularVelocity);
    Register("FenraEngine.Rigidbody::set_sleepAngularVelocity", Rigidbody_set_sleepAngularVelocity);
    Register("FenraEngine.Rigidbody::get_maxAngularVelocity", Rigidbody_get_maxAngularVelocity);
    Register("FenraEngine.Rigidbody::set_maxAngularVelocity", Rigidbody_set_maxAngularVelocity);
    // The template argument must match ForceCall exactly, so changing the parameters of one of
    // these four methods breaks the build here instead of failing at run time.
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddForce", Force<&R::AddForce>);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce", Force<&R::AddRelativeForce>);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddTorque", Force<&R::AddTorque>);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque", Force<&R::AddRelativeTorque>);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition", Rigidbody_INTERNAL_CALL_AddForceAtPosition);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce", Rigidbody_INTERNAL_CALL_AddExplosionForce);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds", Rigidbody_INTERNAL_CALL_ClosestPointOnBounds);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity", Rigidbody_INTERNAL_CALL_GetPointVelocity);
    // Takes a point relative to the body, while the entry before it takes a world point. Both
    // functions have the same signature, so exchanging them would compile and give wrong
    // velocities.
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity",
             Rigidbody_INTERNAL_CALL_GetRelativePointVelocity);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_MovePosition", Rigidbody_INTERNAL_CALL_MovePosition);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_MoveRotation", Rigidbody_INTERNAL_CALL_MoveRotation);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_SetDensity", Rigidbody_INTERNAL_CALL_SetDensity);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_Sleep", Rigidbody_INTERNAL_CALL_Sleep);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_WakeUp", Rigidbody_INTERNAL_CALL_WakeUp);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_IsSleeping", Rigidbody_INTERNAL_CALL_IsSleeping);
    // The single sweep reports through its hit parameter and a flag, the other through a returned
    // array, so their managed declarations differ in shape.
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_SweepTest", Rigidbody_INTERNAL_CALL_SweepTest);
    Register("FenraEngine.Rigidbody::INTERNAL_CALL_SweepTestAll", Rigidbody_INTERNAL_CALL_SweepTestAll);

    using F = ConstantForce;
    // The ConstantForce entries are part of this function too, so calling it once covers both
    // components. They must use ResolveConstantForce, since the handle stands for another class.
    Register("FenraEngine.ConstantForce::INTERNAL_get_force", GetInto<ResolveConstantForce, &F::GetForce>);
    Register("FenraEngine.ConstantForce::INTERNAL_set_force", SetFrom<ResolveConstantForce, &F::SetForce>);
    Register("FenraEngine.ConstantForce::INTERNAL_get_relativeForce",
             GetInto<ResolveConstantForce, &F::GetRelativeForce>);
    Register("FenraEngine.ConstantForce::INTERNAL_set_relativeForce",
             SetFrom<ResolveConstantForce, &F::SetRelativeForce>);
    Register("FenraEngine.ConstantForce::INTERNAL_get_torque", GetInto<ResolveConstantForce, &F::GetTorque>);
    Register("FenraEngine.ConstantForce::INTERNAL_set_torque", SetFrom<ResolveConstantForce, &F::SetTorque>);
    // The relative and the world variants have parallel names and accessors, so check that the
    // string and the member pointer agree when one of them is edited.
    Register("FenraEngine.ConstantForce::INTERNAL_get_relativeTorque",
             GetInto<ResolveConstantForce, &F::GetRelativeTorque>);
    Register("FenraEngine.ConstantForce::INTERNAL_set_relativeTorque",
             SetFrom<ResolveConstantForce, &F::SetRelativeTorque>);
}
