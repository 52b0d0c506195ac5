/*
 * Translates the stored joint settings into a kit joint with three linear and three angular
 * motions. FillD6Desc does the translation for both Create, which loads or makes the kit joint,
 * and ApplySettings, which reloads a live one. The anchor and axis setters refresh just the
 * frames, and the target setters write straight to the kit joint; the stored fields supply the
 * same values whenever a description is filled again.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Runtime/Graphics/Transform.h"

FENRA_IMPLEMENT_CLASS(ConfigurableJoint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace
{
    PhysicsKit::JointMotion KitMotion(int32_t motion)
    {
        // Unknown values reach the kit as they are, which refuses them.
        return static_cast<PhysicsKit::JointMotion>(motion);
    }
} // namespace

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf::identity;
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis too short to give a direction is replaced by x: (0.001, 0, 0) has a squared length
    // of 1e-6, below the threshold.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    // The axis keeps its direction and the normal is made perpendicular to it: axis (1, 0, 0) with
    // secondary axis (1, 1, 0) gives normal (0, 1, 0).
    OrthoNormalize(&axis, &normal);
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* own = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    anchor = own != nullptr ? own->TransformPoint(m_Anchor) : m_Anchor;
    // The world-space setting concerns the axes alone; the anchor is taken as local to the object
    // in both modes.
    if (own != nullptr && !m_ConfiguredInWorldSpace)
    {
        axis = RotateVectorByQuat(own->GetRotation(), axis);
        normal = RotateVectorByQuat(own->GetRotation(), normal);
    }
}

// Overwrites the settings stored here and leaves the rest of the description alone, so callers can
// start from the kit joint's saved state without losing it.
void ConfigurableJoint::FillD6Desc(PhysicsKit::SixDofJointDesc& desc) const
{
    desc.xMotion = KitMotion(m_XMotion);
    desc.yMotion = KitMotion(m_YMotion);
    desc.zMotion = KitMotion(m_ZMotion);
    desc.twistMotion = KitMotion(m_AngularXMotion);
    desc.swing1Motion = KitMotion(m_AngularYMotion);
    desc.swing2Motion = KitMotion(m_AngularZMotion);
    desc.linearLimit = KitSoftLimit(m_LinearLimit, false);
    desc.twistLimit = KitTwistLimits(m_LowAngularXLimit, m_HighAngularXLimit);
    desc.swing1Limit = KitSoftLimit(m_AngularYLimit, true);
    desc.swing2Limit = KitSoftLimit(m_AngularZLimit, true);
    const auto drive = [](const JointDrive& d) { return KitDrive(static_cast<uint32_t>(d.mode), d); };
    desc.xDrive = drive(m_XDrive);
    desc.yDrive = drive(m_YDrive);
    desc.zDrive = drive(m_ZDrive);
    // The Y and Z rotations share one swing drive, while each linear axis has a drive of its own.
    desc.swingDrive = drive(m_AngularYZDrive);
    desc.twistDrive = drive(m_AngularXDrive);
    desc.slerpDrive = drive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = JointRadians(m_ProjectionAngle);
    // Any nonzero mode selects the slerp drive. The flags are replaced as a whole, so flags from a
    // saved description do not survive.
    desc.flags = m_RotationDriveMode != 0 ? PhysicsKit::SixDofJointFlag::kSlerpDrive : 0u;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.drivePosition = m_TargetPosition;
}

void ConfigurableJoint::Create()
{
    PhysicsKit::SixDofJointDesc desc;
    // Starting from the live joint's description keeps the values that the two fill steps do not
    // set.
    if (IsSimulating())
        Kit()->SaveToDesc(desc);
    FillD6Desc(desc);
    if (!FillJointDesc(desc))
        return;
    // A kit joint broken meanwhile is replaced by a new one.
    if (m_KitJoint != nullptr && m_KitJoint->GetState() == PhysicsKit::JointState::Broken)
        ReleaseKitJoint();
    LoadOrCreate<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(desc, &PhysicsKit::Scene::CreateSixDofJoint);
}

void ConfigurableJoint::ApplySettings()
{
    // A broken joint is left alone here; replacing it is up to Create.
    if (Kit() == nullptr || Kit()->GetState() == PhysicsKit::JointState::Broken)
        return;
    PhysicsKit::SixDofJointDesc desc;
    Kit()->SaveToDesc(desc);
    FillD6Desc(desc);
    Kit()->LoadFromDesc(desc);
}

void ConfigurableJoint::UpdateFramesOf(int32_t mask)
{
    UpdateFrames<PhysicsKit::SixDofJointDesc, PhysicsKit::SixDofJoint>(mask);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    Joint::SetAnchor(anchor);
    UpdateFramesOf(kAnchors);
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    Joint::SetAxis(axis);
    UpdateFramesOf(kAxes);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    // The field is stored before the frames are refreshed, because CalculateWorldFrame reads it.
    m_SecondaryAxis = axis;
    UpdateFramesOf(kAxes);
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // The setting changes what the stored axes mean, so the joint is released and built again.
    // While inactive, it stays released.
    ReleaseKitJoint();
    if (IsActive())
        Create();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    if (Kit() != nullptr)
        Kit()->SetDrivePosition(position);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // The rotation is stored and passed on as given, without being normalized.
    m_TargetRotation = rotation;
    if (Kit() != nullptr)
        Kit()->SetDriveOrientation(rotation);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (Kit() != nullptr)
        Kit()->SetDriveLinearVelocity(velocity);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (Kit() != nullptr)
        Kit()->SetDriveAngularVelocity(velocity);
}
