/*
 * Turns the fields of the hinge and fixed joints into kit joints. Both Create methods start from a
 * live joint's description if there is one, overwrite what they own, let FillJointDesc complete it
 * or refuse, and pass it to LoadOrCreate. The hinge's limit, motor, spring and flag setters store
 * first and touch the kit only if a joint exists; otherwise the value waits for the next Create.
 * Angles are degrees in the fields and radians in the kit.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/Dynamics/PhysicsManager.h"

#include <utility>

FENRA_IMPLEMENT_CLASS(HingeJoint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
FENRA_IMPLEMENT_CLASS(FixedJoint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

namespace
{
    constexpr uint32_t kHingeLimits = PhysicsKit::RevoluteJointFlag::kLimitEnabled;
    constexpr uint32_t kHingeMotor = PhysicsKit::RevoluteJointFlag::kMotorEnabled;
    constexpr uint32_t kHingeSpring = PhysicsKit::RevoluteJointFlag::kSpringEnabled;

} // namespace

PhysicsKit::JointLimitPairDesc HingeJoint::KitLimits() const
{
    PhysicsKit::JointLimitPairDesc pair;
    pair.low = {JointRadians(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness};
    pair.high = {JointRadians(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness};
    // Whole ends are swapped, so bounce and hardness stay with their angle: min 90 and max -45
    // give a low end of -45 with the max bounce. The stored limits keep the caller's order.
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

PhysicsKit::MotorDesc HingeJoint::KitMotor() const
{
    PhysicsKit::MotorDesc motor;
    motor.velTarget = JointRadians(m_Motor.targetVelocity);
    motor.maxForce = m_Motor.force;
    // Only the low byte is the flag: whatever the bytes above hold, it reads as set or clear.
    motor.freeSpin = (m_Motor.freeSpin & 0xFF) != 0;
    return motor;
}

PhysicsKit::SpringDesc HingeJoint::KitSpring() const
{
    return {m_Spring.spring, m_Spring.damper, JointRadians(m_Spring.targetPosition)};
}

void HingeJoint::Create()
{
    PhysicsKit::RevoluteJointDesc desc;
    // Starting from the live joint keeps the description's values that are not overwritten below.
    if (IsSimulating())
        Kit()->SaveToDesc(desc);
    desc.motor = KitMotor();
    desc.limit = KitLimits();
    desc.spring = KitSpring();
    // Assigned outright, so flags saved from the live joint do not survive; the three bools alone
    // decide.
    desc.flags =
        (m_UseMotor ? kHingeMotor : 0u) | (m_UseLimits ? kHingeLimits : 0u) | (m_UseSpring ? kHingeSpring : 0u);
    // On refusal nothing is loaded or created.
    if (!FillJointDesc(desc))
        return;
    LoadOrCreate<PhysicsKit::RevoluteJointDesc, PhysicsKit::RevoluteJoint>(desc,
                                                                           &PhysicsKit::Scene::CreateRevoluteJoint);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    // Stored first, because UpdateFrames is given only a mask and no anchor.
    Joint::SetAnchor(anchor);
    UpdateFrames<PhysicsKit::RevoluteJointDesc, PhysicsKit::RevoluteJoint>(kAnchors);
}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    Joint::SetAxis(axis);
    UpdateFrames<PhysicsKit::RevoluteJointDesc, PhysicsKit::RevoluteJoint>(kAxes);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (Kit() == nullptr)
        return;
    Kit()->SetLimits(KitLimits());
    Kit()->SetMotor(KitMotor());
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    // Copied whole, then the flag is narrowed: 0x101 is stored as 1 and 0x100 as 0.
    m_Motor = motor;
    // The flag is stored as 0 or 1 whatever the caller's upper bytes held.
    m_Motor.freeSpin = (motor.freeSpin & 0xFF) != 0 ? 1 : 0;
    if (Kit() != nullptr)
        Kit()->SetMotor(KitMotor());
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (Kit() != nullptr)
        Kit()->SetSpring(KitSpring());
}

void HingeJoint::SetFlag(uint32_t flag, bool on)
{
    if (Kit() == nullptr)
        return;
    // Changes one bit of the joint's current flags and leaves the others. Without a joint the
    // caller's bool is enough, as Create builds the flags from it.
    const uint32_t flags = Kit()->GetFlags();
    Kit()->SetFlags(on ? flags | flag : flags & ~flag);
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(kHingeLimits, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(kHingeMotor, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(kHingeSpring, use);
}

float HingeJoint::GetAngle() const
{
    // Zero also stands for having no kit joint, so it does not prove that the hinge is at rest.
    return Kit() != nullptr ? JointDegrees(Kit()->GetAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return Kit() != nullptr ? JointDegrees(Kit()->GetVelocity()) : 0.0f;
}

void FixedJoint::Create()
{
    PhysicsKit::SixDofJointDesc desc;
    if (IsSimulating())
        static_cast<PhysicsKit::SixDofJoint*>(m_KitJoint)->SaveToDesc(desc);
    // Set after the saved description is read, so all six motions end up locked whatever it held.
    desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::JointMotion::Locked;
    desc.twistMotion = desc.swing1Motion = desc.swing2Motion = PhysicsKit::JointMotion::Locked;
    if (!FillJointDesc(desc))
        return;
    LoadOrCreate<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(desc, &PhysicsKit::Scene::CreateSixDofJoint);
}

void FixedJoint::SetAnchor(const Vector3f& anchor)
{
    Joint::SetAnchor(anchor);
    UpdateFrames<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(kAnchors);
}

void FixedJoint::SetAxis(const Vector3f& axis)
{
    Joint::SetAxis(axis);
    UpdateFrames<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(kAxes);
}
