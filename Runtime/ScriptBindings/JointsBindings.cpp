// Bindings of FenraEngine.Joint and its kinds (scripting-api/physics/Joints.cs): the connected body, anchor,
// axis and break limits of every joint, the hinge's limits, motor, spring, their switches and its angle, and the
// spring joint's spring, damper and distances, the character joint's limits and drive, and the configurable joint's
// motions, limits, drives, targets and options.

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>

namespace
{
    /// The managed JointMotor: its free-spin flag is the byte at 8; the byte after it and the padding carry
    /// nothing.
    struct ManagedJointMotor
    {
        // The getter fills this struct by position, so the field order here must stay in step with
        // its initialiser.
        float targetVelocity;
        float force;
        uint8_t freeSpin;
        // Explicit padding, 4 + 4 + 1 + 3 = 12 bytes; the getter's trailing empty braces zero
        // these three bytes, so no leftover memory reaches the managed copy.
        uint8_t unused[3];
    };
    // These records cross between managed and native code through pointers, so a size change has
    // to stop the build instead of shifting memory at run time. The asserts see only the total
    // size: swapping two fields of equal size would still pass and would mix up their values.
    static_assert(sizeof(ManagedJointMotor) == 12);
    static_assert(sizeof(JointLimits) == 24);
    static_assert(sizeof(JointSpring) == 12);
    static_assert(sizeof(SoftJointLimit) == 16);
    static_assert(sizeof(JointDrive) == 16);

    // The joint of the kind behind the handle; a null, destroyed or other kind raises the null-reference
    // exception and gives null.
    template <class T = Joint> T* Resolve(MonoObject* self)
    {
        // The class asked for is the template argument, with Joint as the default for the members
        // that all kinds share. Bindings of one kind must name it, as in Resolve<HingeJoint>, or
        // they would get a plain Joint pointer without that kind's methods.
        T* joint = ManagedWrapperToObjectOfClass<T>(self);
        if (joint == nullptr)
            RaiseNullReferenceException(self);
        // The function still returns after raising, so each caller has to test the result before
        // using it.
        return joint;
    }

    // Reads the body through the joint and hands scripts its managed wrapper. The null answered
    // for an unresolved joint comes with an exception already raised, which sets it apart from an
    // ordinary result.
    MonoObject* Joint_get_connectedBody(MonoObject* self)
    {
        Joint* joint = Resolve(self);
        return joint != nullptr ? ObjectToManagedWrapper(joint->GetConnectedBody()) : nullptr;
    }

    // A null or destroyed body joins the joint to the world.
    void Joint_set_connectedBody(MonoObject* self, MonoObject* body)
    {
        // Only the joint goes through Resolve and can raise here. The body is converted directly,
        // so one that does not resolve reaches SetConnectedBody as null without an exception. The
        // joint is resolved first, and the body is not looked at when that fails.
        if (Joint* joint = Resolve(self))
            joint->SetConnectedBody(ManagedWrapperToObjectOfClass<Rigidbody>(body));
    }

    // Copies the hinge's motor field by field into the caller's record, because the free-spin flag
    // is a single byte on the managed side and a wider integer on the native one. When the hinge
    // does not resolve, the record is left untouched.
    void HingeJoint_INTERNAL_get_motor(MonoObject* self, ManagedJointMotor* value)
    {
        HingeJoint* hinge = Resolve<HingeJoint>(self);
        if (hinge == nullptr)
            return;
        // Only the low byte of the native flag counts, and the result is normalised to 0 or 1. A
        // native value of 0x101 has low byte 1 and gives 1, while 0x100 has low byte 0 and gives
        // 0.
        const JointMotor& motor = hinge->GetMotor();
        *value = {motor.targetVelocity, motor.force, static_cast<uint8_t>((motor.freeSpin & 0xFF) != 0 ? 1 : 0), {}};
    }

    // The reverse of the getter: the three values are passed on as one whole motor, so a script
    // that wants to change a single field has to send the other two along with it.
    void HingeJoint_INTERNAL_set_motor(MonoObject* self, ManagedJointMotor* value)
    {
        // Any nonzero flag byte is stored as 1, so a managed 255 reads back as 1. The padding
        // bytes are not read.
        if (HingeJoint* hinge = Resolve<HingeJoint>(self))
            hinge->SetMotor({value->targetVelocity, value->force, value->freeSpin != 0 ? 1 : 0});
    }
} // namespace

// Ties each managed method name to its native function. The names are plain strings that the
// compiler cannot check against the managed declarations, so renaming a method on either side
// means changing the other as well. The resolver given to an accessor decides which joint kind is
// accepted.
void RegisterJointsBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::GetInto;
    using PropertyAccessors::Set;
    using PropertyAccessors::SetFrom;
    using H = HingeJoint;
    using S = SpringJoint;
    using C = CharacterJoint;
    using D = ConfigurableJoint;

    Register("FenraEngine.Joint::get_connectedBody", Joint_get_connectedBody);
    Register("FenraEngine.Joint::set_connectedBody", Joint_set_connectedBody);
    // Entries with the INTERNAL_ prefix use GetInto and SetFrom, as the hand-written motor pair
    // does with its record pointer; the plain get_ and set_ entries use Get and Set. A new
    // property has to follow the form its managed declaration has.
    Register("FenraEngine.Joint::INTERNAL_get_anchor", GetInto<Resolve<Joint>, &Joint::GetAnchor>);
    Register("FenraEngine.Joint::INTERNAL_set_anchor", SetFrom<Resolve<Joint>, &Joint::SetAnchor>);
    Register("FenraEngine.Joint::INTERNAL_get_axis", GetInto<Resolve<Joint>, &Joint::GetAxis>);
    Register("FenraEngine.Joint::INTERNAL_set_axis", SetFrom<Resolve<Joint>, &Joint::SetAxis>);
    Register("FenraEngine.Joint::get_breakForce", Get<Resolve<Joint>, &Joint::GetBreakForce>);
    Register("FenraEngine.Joint::set_breakForce", Set<Resolve<Joint>, &Joint::SetBreakForce>);
    Register("FenraEngine.Joint::get_breakTorque", Get<Resolve<Joint>, &Joint::GetBreakTorque>);
    Register("FenraEngine.Joint::set_breakTorque", Set<Resolve<Joint>, &Joint::SetBreakTorque>);

    // The motor alone among the hinge's records has hand-written functions, since its flag needs
    // converting between the two layouts. The generic accessors are given nothing that would do
    // so.
    Register("FenraEngine.HingeJoint::INTERNAL_get_motor", HingeJoint_INTERNAL_get_motor);
    Register("FenraEngine.HingeJoint::INTERNAL_set_motor", HingeJoint_INTERNAL_set_motor);
    // Limits and spring take the generic route with no conversion step named here, which is why
    // the native record sizes are asserted above.
    Register("FenraEngine.HingeJoint::INTERNAL_get_limits", GetInto<Resolve<H>, &H::GetLimits>);
    Register("FenraEngine.HingeJoint::INTERNAL_set_limits", SetFrom<Resolve<H>, &H::SetLimits>);
    Register("FenraEngine.HingeJoint::INTERNAL_get_spring", GetInto<Resolve<H>, &H::GetSpring>);
    Register("FenraEngine.HingeJoint::INTERNAL_set_spring", SetFrom<Resolve<H>, &H::SetSpring>);
    Register("FenraEngine.HingeJoint::get_useMotor", Get<Resolve<H>, &H::GetUseMotor>);
    Register("FenraEngine.HingeJoint::set_useMotor", Set<Resolve<H>, &H::SetUseMotor>);
    Register("FenraEngine.HingeJoint::get_useLimits", Get<Resolve<H>, &H::GetUseLimits>);
    Register("FenraEngine.HingeJoint::set_useLimits", Set<Resolve<H>, &H::SetUseLimits>);
    Register("FenraEngine.HingeJoint::get_useSpring", Get<Resolve<H>, &H::GetUseSpring>);
    Register("FenraEngine.HingeJoint::set_useSpring", Set<Resolve<H>, &H::SetUseSpring>);
    // Angle and velocity are registered with getters only, so scripts are given no native setter
    // for them.
    Register("FenraEngine.HingeJoint::get_angle", Get<Resolve<H>, &H::GetAngle>);
    Register("FenraEngine.HingeJoint::get_velocity", Get<Resolve<H>, &H::GetVelocity>);

    // The spring of a SpringJoint goes through the scalar accessors, unlike the hinge property of
    // the same name, which is a record and has INTERNAL_ entries.
    Register("FenraEngine.SpringJoint::get_spring", Get<Resolve<S>, &S::GetSpring>);
    Register("FenraEngine.SpringJoint::set_spring", Set<Resolve<S>, &S::SetSpring>);
    Register("FenraEngine.SpringJoint::get_damper", Get<Resolve<S>, &S::GetDamper>);
    Register("FenraEngine.SpringJoint::set_damper", Set<Resolve<S>, &S::SetDamper>);
    Register("FenraEngine.SpringJoint::get_minDistance", Get<Resolve<S>, &S::GetMinDistance>);
    Register("FenraEngine.SpringJoint::set_minDistance", Set<Resolve<S>, &S::SetMinDistance>);
    Register("FenraEngine.SpringJoint::get_maxDistance", Get<Resolve<S>, &S::GetMaxDistance>);
    Register("FenraEngine.SpringJoint::set_maxDistance", Set<Resolve<S>, &S::SetMaxDistance>);

    // Each character joint property goes through the record accessors. Resolve<C> makes a handle
    // to another joint kind raise before a CharacterJoint method is reached.
    Register("FenraEngine.CharacterJoint::INTERNAL_get_swingAxis", GetInto<Resolve<C>, &C::GetSwingAxis>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_swingAxis", SetFrom<Resolve<C>, &C::SetSwingAxis>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_lowTwistLimit", GetInto<Resolve<C>, &C::GetLowTwistLimit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_lowTwistLimit", SetFrom<Resolve<C>, &C::SetLowTwistLimit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_highTwistLimit", GetInto<Resolve<C>, &C::GetHighTwistLimit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_highTwistLimit", SetFrom<Resolve<C>, &C::SetHighTwistLimit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_swing1Limit", GetInto<Resolve<C>, &C::GetSwing1Limit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_swing1Limit", SetFrom<Resolve<C>, &C::SetSwing1Limit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_swing2Limit", GetInto<Resolve<C>, &C::GetSwing2Limit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_swing2Limit", SetFrom<Resolve<C>, &C::SetSwing2Limit>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_targetRotation", GetInto<Resolve<C>, &C::GetTargetRotation>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_targetRotation", SetFrom<Resolve<C>, &C::SetTargetRotation>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_targetAngularVelocity",
             GetInto<Resolve<C>, &C::GetTargetAngularVelocity>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_targetAngularVelocity",
             SetFrom<Resolve<C>, &C::SetTargetAngularVelocity>);
    Register("FenraEngine.CharacterJoint::INTERNAL_get_rotationDrive", GetInto<Resolve<C>, &C::GetRotationDrive>);
    Register("FenraEngine.CharacterJoint::INTERNAL_set_rotationDrive", SetFrom<Resolve<C>, &C::SetRotationDrive>);

// Registers a getter and setter pair for one scalar. The preprocessor can't change the case of a
// letter, so both spellings are passed: "xMotion" is joined to the literal to give
// "FenraEngine.ConfigurableJoint::get_xMotion", and XMotion is pasted to give &D::GetXMotion.
#define FENRA_CONFIGURABLE_SCALAR(member, Name)                                                                        \
    Register("FenraEngine.ConfigurableJoint::get_" member, Get<Resolve<D>, &D::Get##Name>);                            \
    Register("FenraEngine.ConfigurableJoint::set_" member, Set<Resolve<D>, &D::Set##Name>);
// The same pairing for records: "xDrive" and XDrive give INTERNAL_get_xDrive with &D::GetXDrive,
// and the matching setter.
#define FENRA_CONFIGURABLE_RECORD(member, Name)                                                                        \
    Register("FenraEngine.ConfigurableJoint::INTERNAL_get_" member, GetInto<Resolve<D>, &D::Get##Name>);               \
    Register("FenraEngine.ConfigurableJoint::INTERNAL_set_" member, SetFrom<Resolve<D>, &D::Set##Name>);
    // The uses carry no semicolon because each expansion is two complete statements. For the same
    // reason, a use placed under an unbraced if would guard only the getter's registration. The
    // two spellings on a line must name the same property, as nothing compares them.
    FENRA_CONFIGURABLE_SCALAR("xMotion", XMotion)
    FENRA_CONFIGURABLE_SCALAR("yMotion", YMotion)
    FENRA_CONFIGURABLE_SCALAR("zMotion", ZMotion)
    FENRA_CONFIGURABLE_SCALAR("angularXMotion", AngularXMotion)
    FENRA_CONFIGURABLE_SCALAR("angularYMotion", AngularYMotion)
    FENRA_CONFIGURABLE_SCALAR("angularZMotion", AngularZMotion)
    FENRA_CONFIGURABLE_SCALAR("rotationDriveMode", RotationDriveMode)
    FENRA_CONFIGURABLE_SCALAR("projectionMode", ProjectionMode)
    FENRA_CONFIGURABLE_SCALAR("projectionDistance", ProjectionDistance)
    FENRA_CONFIGURABLE_SCALAR("projectionAngle", ProjectionAngle)
    FENRA_CONFIGURABLE_SCALAR("configuredInWorldSpace", ConfiguredInWorldSpace)
    FENRA_CONFIGURABLE_RECORD("secondaryAxis", SecondaryAxis)
    FENRA_CONFIGURABLE_RECORD("linearLimit", LinearLimit)
    FENRA_CONFIGURABLE_RECORD("lowAngularXLimit", LowAngularXLimit)
    FENRA_CONFIGURABLE_RECORD("highAngularXLimit", HighAngularXLimit)
    FENRA_CONFIGURABLE_RECORD("angularYLimit", AngularYLimit)
    FENRA_CONFIGURABLE_RECORD("angularZLimit", AngularZLimit)
    FENRA_CONFIGURABLE_RECORD("targetPosition", TargetPosition)
    FENRA_CONFIGURABLE_RECORD("targetRotation", TargetRotation)
    FENRA_CONFIGURABLE_RECORD("targetVelocity", TargetVelocity)
    FENRA_CONFIGURABLE_RECORD("targetAngularVelocity", TargetAngularVelocity)
    FENRA_CONFIGURABLE_RECORD("xDrive", XDrive)
    FENRA_CONFIGURABLE_RECORD("yDrive", YDrive)
    FENRA_CONFIGURABLE_RECORD("zDrive", ZDrive)
    FENRA_CONFIGURABLE_RECORD("angularXDrive", AngularXDrive)
    FENRA_CONFIGURABLE_RECORD("angularYZDrive", AngularYZDrive)
    FENRA_CONFIGURABLE_RECORD("slerpDrive", SlerpDrive)
#undef FENRA_CONFIGURABLE_SCALAR
#undef FENRA_CONFIGURABLE_RECORD
}
