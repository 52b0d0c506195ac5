/*
 * Drives a six-degree-of-freedom kit joint with its linear motion locked and its twist and two
 * swings held by soft limits. Creation fills a description from the fields, starting from the live
 * joint's own description when there is one. The setters store a value and then rewrite just the
 * part of the description that depends on it. The target rotation relies on the frame rotation
 * that the world frame calculation leaves behind, so the frame has to be computed first.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <utility>

FENRA_IMPLEMENT_CLASS(CharacterJoint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

PhysicsKit::SoftLimitDesc KitSoftLimit(const SoftJointLimit& limit, bool angular)
{
    return {angular ? JointRadians(limit.limit) : limit.limit, limit.bounciness, limit.spring, limit.damper};
}

// Orders the two limits for the kit. Whole limits are swapped, so spring, damper and bounciness
// stay with their angle: low 30 and high -10 become -10 and 30, while the fields keep what was
// set.
PhysicsKit::SoftLimitPairDesc KitTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high)
{
    PhysicsKit::SoftLimitPairDesc pair{KitSoftLimit(low, true), KitSoftLimit(high, true)};
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

PhysicsKit::SixDofDriveDesc KitDrive(uint32_t type, const JointDrive& drive)
{
    return {type, drive.positionSpring, drive.positionDamper, drive.maximumForce};
}

// The default twist range runs from -20 to 70 degrees. The second swing starts at 0 and is still
// created as limited, not locked.
void CharacterJoint::Reset()
{
    Joint::Reset();
    m_LowTwistLimit = {-20.0f, 0.0f, 0.0f, 0.0f};
    m_HighTwistLimit = {70.0f, 0.0f, 0.0f, 0.0f};
    m_Swing1Limit = {40.0f, 0.0f, 0.0f, 0.0f};
    m_Swing2Limit = {0.0f, 0.0f, 0.0f, 0.0f};
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
}

// Twist angles carry a sign, while a swing is a half-angle and cannot be negative: a swing of -10
// becomes 0. The order of low and high is left to the conversion for the kit.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

// Although const, this also stores the joint frame's rotation, which the target rotation uses
// later.
void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // A squared length under 1e-5, so an axis shorter than about 0.003, has no usable direction
    // and gives way to x.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SwingAxis;
    OrthoNormalize(&axis, &normal);
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* own = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    const Quaternionf bodyRotation = own != nullptr ? own->GetRotation() : Quaternionf::identity;
    // The anchor goes through the full transform, scale included, while the axes below are only
    // rotated and keep their unit length. Without a transform the local values serve as world
    // values.
    anchor = own != nullptr ? own->TransformPoint(m_Anchor) : m_Anchor;
    axis = RotateVectorByQuat(bodyRotation, axis);
    normal = RotateVectorByQuat(bodyRotation, normal);
    // The rotation that carries the world axis onto x and the swing axis onto y, relative to the body.
    const Vector3f third = Cross(axis, normal);
    const Matrix3x3f rows(axis.x, axis.y, axis.z, normal.x, normal.y, normal.z, third.x, third.y, third.z);
    m_JointFrameRotation = MatrixToQuaternion(rows) * Inverse(bodyRotation);
}

void CharacterJoint::WriteTwistLimits(PhysicsKit::SixDofJointDesc& desc) const
{
    desc.twistLimit = KitTwistLimits(m_LowTwistLimit, m_HighTwistLimit);
}

void CharacterJoint::WriteDrives(PhysicsKit::SixDofJointDesc& desc) const
{
    // Swing, twist and slerp get the same drive, so the settings hold whichever of them the
    // joint's flags select.
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = KitDrive(m_RotationDriveType, m_RotationDrive);
}

void CharacterJoint::Create()
{
    PhysicsKit::SixDofJointDesc desc;
    // Starting from the live joint keeps the settings that the lines below do not write.
    if (IsSimulating())
        Kit()->SaveToDesc(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::JointMotion::Locked;
    WriteTwistLimits(desc);
    desc.swing1Limit = KitSoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = KitSoftLimit(m_Swing2Limit, true);
    desc.twistMotion = desc.swing1Motion = desc.swing2Motion = PhysicsKit::JointMotion::Limited;
    desc.flags = PhysicsKit::SixDofJointFlag::kSlerpDrive;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    WriteDrives(desc);
    // When the description cannot be filled, nothing is created and the drive target stays as it
    // was.
    if (!FillJointDesc(desc))
        return;
    LoadOrCreate<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(desc, &PhysicsKit::Scene::CreateSixDofJoint);
    // Every creation restarts the drive's target from the body's pose.
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* own = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (own != nullptr)
        SetTargetRotation(own->GetRotation());
}

void CharacterJoint::UpdateFramesOf(int32_t mask)
{
    // The axes and anchor are stored by the setters before this check, so a change made while
    // inactive is not lost.
    if (!IsActive())
        return;
    UpdateKit([this, mask](PhysicsKit::SixDofJointDesc& desc) { SetupFrames(desc, mask); });
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    Joint::SetAnchor(anchor);
    UpdateFramesOf(kAnchors);
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    Joint::SetAxis(axis);
    UpdateFramesOf(kAxes);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    UpdateFramesOf(kAxes);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    // Rewrites both twist limits, since one new value can change their order: a low of 80 against
    // a high of 70 swaps the pair.
    UpdateKit([this](PhysicsKit::SixDofJointDesc& desc) { WriteTwistLimits(desc); });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    UpdateKit([this](PhysicsKit::SixDofJointDesc& desc) { WriteTwistLimits(desc); });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    UpdateKit([this](PhysicsKit::SixDofJointDesc& desc) { desc.swing1Limit = KitSoftLimit(m_Swing1Limit, true); });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    UpdateKit([this](PhysicsKit::SixDofJointDesc& desc) { desc.swing2Limit = KitSoftLimit(m_Swing2Limit, true); });
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    UpdateKit([this](PhysicsKit::SixDofJointDesc& desc) { WriteDrives(desc); });
}

// Goes straight to the kit joint without a description; without a joint the stored value waits for
// the next creation.
void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (Kit() != nullptr)
        Kit()->SetDriveAngularVelocity(velocity);
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Unlike the other setters, nothing is stored without a kit joint.
    if (Kit() == nullptr)
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    const Quaternionf& frame = m_JointFrameRotation;
    // The inverse of the target is re-expressed in the joint's axes by wrapping it in the frame
    // and its inverse. An identity target therefore gives an identity drive for any frame.
    Kit()->SetDriveOrientation(frame * Inverse(m_TargetRotation) * Inverse(frame));
}
