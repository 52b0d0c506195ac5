#pragma once
// A ray-cast wheel on a rigid body: a kit wheel shape with a radius, a suspension travel and spring, a wheel mass
// and two tire friction curves, along the wheel and across it. Scripts drive it with motor torque, brake torque
// and steer angle and read back its contact and rotation speed; all of that lives in the kit shape only, so a
// value set while there is no shape is lost. Only the Y scale counts. Without a body it makes no shape.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

/// A tire's force for a slip: rising to the extremum, then falling to the asymptote, times the stiffness.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    /// What Reset and FitToBounds give both curves.
    static WheelFrictionCurve ResetValues() { return {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f}; }
    bool operator==(const WheelFrictionCurve&) const = default;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
        transfer.Transfer(extremumValue, "extremumValue", 0x800);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
    }
};

/// The ground contact of a wheel; the managed WheelHit has the same fields in this order.
struct WheelHit
{
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forwardDir = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f sidewaysDir = Vector3f(0.0f, 0.0f, 0.0f);
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
    FENRA_OBJECT(WheelCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode) {}

    /// The collider's material, trigger and enabled flags are not part of a wheel's form: a loaded wheel is
    /// enabled, no trigger and without material.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Fenra::Component::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center", 0);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
        transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
        transfer.Transfer(m_Mass, "m_Mass", 0x800);
        transfer.Transfer(m_ForwardFriction, "m_ForwardFriction", 0);
        transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction", 0);
    }

    /// "OnTransformChanged" for this class too (the class's post-init callback).
    static void RegisterMessages();

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// FitToBounds.
    void ResetFromContext() override;
    /// To the object's local bounds (centre, radius the extent's y, travel a tenth of it), else centre 0,
    /// radius 1, travel 0.1; both curves to their reset values.
    void FitToBounds();

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const override;
    void PlaceStaticActor() override;
    /// Places the shape with the centre and applies a scale change; no re-parenting check, no mass update.
    void TransformChanged(int32_t mask) override;

    // Settings: each stores its value and, while a shape exists, passes it to the kit and wakes the body.
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    /// Stored at least 1e-5.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }

    /// |Y scale x value|, at least 1e-5.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;

    // Driving and reading: the kit shape's only; without one, setting does nothing and reading gives 0.
    // A non-finite value is refused with an error.
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    /// Degrees.
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    bool IsGrounded() const;
    /// Revolutions per minute.
    float GetRpm() const;
    /// False, leaving the record as it is, without a shape or a contact.
    bool GetGroundHit(WheelHit& hit) const;

    PhysicsKit::WheelShape* GetWheelShape() const { return PhysicsKit::AsWheel(m_Shape); }
    static constexpr float kMinimumValue = 1e-5f;

private:
    void WakeBody();
    /// False (after the error) for a value that is not finite.
    bool AcceptDrive(float value) const;

    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    JointSpring m_SuspensionSpring = {1.0f, 0.0f, 0.0f};
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;
};
