/*
 * Keeps the joint's whole setup in serialized fields and pushes it from there to a kit joint held
 * by the base class. The plain settings share one path: the macro's setter writes the field and
 * calls ApplySettings, which takes no argument and so depends on the fields being up to date.
 * Anchor, axes and the world-space choice shape the joint's frames and have setters of their own,
 * as do the four drive targets. Because the fields hold everything, the kit joint can be dropped
 * and made again without losing a setting.
 */
#pragma once
// The configurable joint hands the kit's six-degree-of-freedom joint to scripts almost field for field: each
// linear and angular motion locked, limited or free, soft limits, six drives towards target positions,
// rotations and velocities, and projection. Its axes may be given in world space. Angles are in degrees.

#include "Runtime/Dynamics/CharacterJoint.h"

// The kit joint pointer is inherited from Joint; this class adds settings only and holds no kit
// object of its own.
class ConfigurableJoint : public Joint
{
    FENRA_OBJECT(ConfigurableJoint, Joint)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the data, so moving, adding or dropping one
        // changes the layout of everything after it.
        Super::Transfer(transfer);
        TransferHeader(transfer, true, true);
        transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis", 0);
        transfer.Transfer(m_XMotion, "m_XMotion", 0);
        transfer.Transfer(m_YMotion, "m_YMotion", 0);
        transfer.Transfer(m_ZMotion, "m_ZMotion", 0);
        transfer.Transfer(m_AngularXMotion, "m_AngularXMotion", 0);
        transfer.Transfer(m_AngularYMotion, "m_AngularYMotion", 0);
        transfer.Transfer(m_AngularZMotion, "m_AngularZMotion", 0);
        transfer.Transfer(m_LinearLimit, "m_LinearLimit", 0);
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit", 0);
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit", 0);
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit", 0);
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit", 0);
        transfer.Transfer(m_TargetPosition, "m_TargetPosition", 0);
        transfer.Transfer(m_TargetVelocity, "m_TargetVelocity", 0);
        transfer.Transfer(m_XDrive, "m_XDrive", 0);
        transfer.Transfer(m_YDrive, "m_YDrive", 0);
        transfer.Transfer(m_ZDrive, "m_ZDrive", 0);
        transfer.Transfer(m_TargetRotation, "m_TargetRotation", 0);
        transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity", 0);
        transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode", 0);
        // The X drive is transferred before the YZ drive although the members are declared the
        // other way round; the order here is the one that counts for stored data.
        transfer.Transfer(m_AngularXDrive, "m_AngularXDrive", 0);
        transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive", 0);
        transfer.Transfer(m_SlerpDrive, "m_SlerpDrive", 0);
        transfer.Transfer(m_ProjectionMode, "m_ProjectionMode", 0);
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance", 0);
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle", 0);
        transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace", 0);
        // The bool before this takes a single byte, so the stream is brought back to its alignment
        // before the tail is transferred.
        transfer.Align();
        TransferTail(transfer);
    }

    void Create() override;
    void SetAnchor(const Vector3f& anchor) override;
    void SetAxis(const Vector3f& axis) override;
    // Hands the frame back through its three reference parameters; being const, it leaves the
    // stored anchor and axes as they are.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;

    // Not one of the macro's setters: an axis belongs to the joint's frames, which FillD6Desc
    // leaves out. Two axes fix a frame only if they are not parallel.
    void SetSecondaryAxis(const Vector3f& axis);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    /// Drops the kit joint and, when active, makes a new one so that its frames follow the setting.
    void SetConfiguredInWorldSpace(bool world);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }

    // Each stores and then applies every setting to a live kit joint that is not broken.
#define FENRA_CONFIGURABLE_SETTING(Type, Name)                                                                         \
    void Set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        m_##Name = value;                                                                                              \
        ApplySettings();                                                                                               \
    }                                                                                                                  \
    const Type& Get##Name() const                                                                                      \
    {                                                                                                                  \
        return m_##Name;                                                                                               \
    }
    // Each line yields a setter and a getter around the member of the same name: XMotion gives
    // SetXMotion and GetXMotion on m_XMotion, so a name without a matching member does not
    // compile. The setters check no range and store what they are given. Each call applies all
    // settings, so changing five of them one by one applies the full set five times.
    FENRA_CONFIGURABLE_SETTING(int32_t, XMotion)
    FENRA_CONFIGURABLE_SETTING(int32_t, YMotion)
    FENRA_CONFIGURABLE_SETTING(int32_t, ZMotion)
    FENRA_CONFIGURABLE_SETTING(int32_t, AngularXMotion)
    FENRA_CONFIGURABLE_SETTING(int32_t, AngularYMotion)
    FENRA_CONFIGURABLE_SETTING(int32_t, AngularZMotion)
    FENRA_CONFIGURABLE_SETTING(SoftJointLimit, LinearLimit)
    FENRA_CONFIGURABLE_SETTING(SoftJointLimit, LowAngularXLimit)
    FENRA_CONFIGURABLE_SETTING(SoftJointLimit, HighAngularXLimit)
    FENRA_CONFIGURABLE_SETTING(SoftJointLimit, AngularYLimit)
    FENRA_CONFIGURABLE_SETTING(SoftJointLimit, AngularZLimit)
    FENRA_CONFIGURABLE_SETTING(JointDrive, XDrive)
    FENRA_CONFIGURABLE_SETTING(JointDrive, YDrive)
    FENRA_CONFIGURABLE_SETTING(JointDrive, ZDrive)
    FENRA_CONFIGURABLE_SETTING(JointDrive, AngularXDrive)
    FENRA_CONFIGURABLE_SETTING(JointDrive, AngularYZDrive)
    FENRA_CONFIGURABLE_SETTING(JointDrive, SlerpDrive)
    FENRA_CONFIGURABLE_SETTING(int32_t, ProjectionMode)
    FENRA_CONFIGURABLE_SETTING(float, ProjectionDistance)
    FENRA_CONFIGURABLE_SETTING(float, ProjectionAngle)
    FENRA_CONFIGURABLE_SETTING(int32_t, RotationDriveMode)
#undef FENRA_CONFIGURABLE_SETTING

    // The drives' targets: stored and handed to a live kit joint as they are.
    void SetTargetPosition(const Vector3f& position);
    // Returns a reference to the field, not a copy: it shows later changes and must not outlive
    // the joint. The same holds for the other reference getters.
    const Vector3f& GetTargetPosition() const
    {
        return m_TargetPosition;
    }
    void SetTargetRotation(const Quaternionf& rotation);
    const Quaternionf& GetTargetRotation() const
    {
        return m_TargetRotation;
    }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetVelocity() const
    {
        return m_TargetVelocity;
    }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const
    {
        return m_TargetAngularVelocity;
    }

    /// Every setting into a kit description (the frames and common part excepted).
    void FillD6Desc(PhysicsKit::SixDofJointDesc& desc) const;
    // Has no parameters, so a new value must be in its field before the call; the macro's setters
    // keep that order.
    void ApplySettings();

private:
    // The cast is unchecked and relies on this class putting only six-degree-of-freedom joints
    // into m_KitJoint. A null pointer stays null through it, so callers can test the result.
    PhysicsKit::SixDofJoint* Kit() const
    {
        return static_cast<PhysicsKit::SixDofJoint*>(m_KitJoint);
    }
    void UpdateFramesOf(int32_t mask);

    // The motions are plain integers here, while kit descriptions take PhysicsKit::JointMotion
    // values. All six start equal, so a new joint treats its axes alike.
    int32_t m_XMotion = 2;
    int32_t m_YMotion = 2;
    int32_t m_ZMotion = 2;
    int32_t m_AngularXMotion = 2;
    int32_t m_AngularYMotion = 2;
    int32_t m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    // Rotation about X has a separate limit for each end of its range, while Y and Z below have
    // one limit each.
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    // One drive serves both the Y and the Z rotation; X has its own.
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    Vector3f m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The identity stands for no turn at all, so the default target asks for no rotation.
    Quaternionf m_TargetRotation = Quaternionf::identity;
    Vector3f m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
};
