#pragma once
// The hinge joint turns its two bodies about one axis, optionally limited to an angle range, pushed by a motor
// or pulled to a target angle by a spring; the fixed joint glues them together. Angles here are in degrees.

#include "Runtime/Dynamics/Joint.h"

/// An angle range and how each end bounces; the hardness values are not serialized.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(minBounce, "minBounce", 0x800);
        transfer.Transfer(maxBounce, "maxBounce", 0x800);
    }
};

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    /// Degrees.
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

struct JointMotor
{
    /// Degrees per second.
    float targetVelocity = 0.0f;
    float force = 0.0f;
    /// A boolean: only byte 0 counts.
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force", 0);
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

class HingeJoint : public Joint
{
    FENRA_OBJECT(HingeJoint, Joint)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHeader(transfer, true, true);
        transfer.Transfer(m_UseSpring, "m_UseSpring", 0);
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring", 0);
        transfer.Transfer(m_UseMotor, "m_UseMotor", 0);
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor", 0);
        transfer.Transfer(m_UseLimits, "m_UseLimits", 0);
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits", 0);
        TransferTail(transfer);
    }

    void Create() override;
    void SetAnchor(const Vector3f& anchor) override;
    void SetAxis(const Vector3f& axis) override;

    void SetLimits(const JointLimits& limits);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetMotor(const JointMotor& motor);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetSpring(const JointSpring& spring);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetUseLimits(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseMotor(bool use);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseSpring(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    /// Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

    /// The kit's forms of the records (radians; the limit ends exchanged when min is above max).
    PhysicsKit::JointLimitPairDesc KitLimits() const;
    PhysicsKit::MotorDesc KitMotor() const;
    PhysicsKit::SpringDesc KitSpring() const;

private:
    PhysicsKit::RevoluteJoint* Kit() const { return static_cast<PhysicsKit::RevoluteJoint*>(m_KitJoint); }
    void SetFlag(uint32_t flag, bool on);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};

class FixedJoint : public Joint
{
    FENRA_OBJECT(FixedJoint, Joint)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHeader(transfer, false, false);
        TransferTail(transfer);
    }

    void Create() override;
    void SetAnchor(const Vector3f& anchor) override;
    void SetAxis(const Vector3f& axis) override;
};
