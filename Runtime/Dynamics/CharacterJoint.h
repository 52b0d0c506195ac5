#pragma once
// The character joint is a ball and socket for limbs: the linear motions locked, a twist range about the axis
// and a swing range about the swing axis and about the third axis, plus a rotation drive towards a target
// rotation and angular velocity for scripts. Angles are in degrees. Also the soft limit and drive records the
// configurable joint shares.

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

/// A limit (degrees, or a distance for a linear limit) that may bounce and, with a spring, give.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
    }
};

/// Drive modes: which of the drive's targets it pulls towards.
enum class JointDriveMode : int32_t
{
    None = 0,
    Position = 1,
    Velocity = 2,
    PositionAndVelocity = 3,
};

struct JointDrive
{
    /// A JointDriveMode value.
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = PhysicsKit::kUnbreakable;

    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
    }
};

/// The kit's forms of the records: limits in radians (a linear limit as it is), drives of the type given.
PhysicsKit::SoftLimitDesc KitSoftLimit(const SoftJointLimit& limit, bool angular);
/// The twist pair, its ends exchanged as whole records when low is above high.
PhysicsKit::SoftLimitPairDesc KitTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high);
PhysicsKit::SixDofDriveDesc KitDrive(uint32_t type, const JointDrive& drive);

class CharacterJoint : public Joint
{
    FENRA_OBJECT(CharacterJoint, Joint)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    void Reset() override;
    /// Twist limits within [-180, 180], swing limits within [0, 180].
    void CheckConsistency() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHeader(transfer, true, true);
        transfer.Transfer(m_SwingAxis, "m_SwingAxis", 0);
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit", 0);
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit", 0);
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit", 0);
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit", 0);
        TransferTail(transfer);
    }

    void Create() override;
    void SetAnchor(const Vector3f& anchor) override;
    void SetAxis(const Vector3f& axis) override;
    /// Also refreshes the joint frame's rotation against the body.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;

    void SetSwingAxis(const Vector3f& axis);
    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    /// Only with a kit joint: stored normalized and handed to the kit in the joint's frame.
    void SetTargetRotation(const Quaternionf& rotation);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetRotationDrive(const JointDrive& drive);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }

private:
    PhysicsKit::SixDofJoint* Kit() const { return static_cast<PhysicsKit::SixDofJoint*>(m_KitJoint); }
    /// The live kit joint's description with its angular motions limited, changed by the function and loaded.
    template <class Change> void UpdateKit(Change change)
    {
        if (Kit() == nullptr)
            return;
        PhysicsKit::SixDofJointDesc desc;
        Kit()->SaveToDesc(desc);
        desc.twistMotion = desc.swing1Motion = desc.swing2Motion = PhysicsKit::JointMotion::Limited;
        change(desc);
        Kit()->LoadFromDesc(desc);
    }
    void WriteTwistLimits(PhysicsKit::SixDofJointDesc& desc) const;
    void WriteDrives(PhysicsKit::SixDofJointDesc& desc) const;
    void UpdateFramesOf(int32_t mask);

    /// The kit's drive type for all three angular drives; nothing changes it.
    uint8_t m_RotationDriveType = 0;
    Quaternionf m_TargetRotation = Quaternionf::identity;
    Vector3f m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    /// From joint frame to body, from the last world-frame computation.
    mutable Quaternionf m_JointFrameRotation = Quaternionf::identity;
    Vector3f m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};
