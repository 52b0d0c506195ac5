#pragma once
// The base of the joint components: ties the rigid body of its game object to a connected body, or to the world
// without one, through a joint of the physics kit. It keeps what every kind shares (connected body, anchor,
// axis, break force and torque), turns anchor and axis into the kit's per-body frames and owns the kit joint's
// lifetime; each kind writes its own settings into its kind of description.
//
// The kit joint exists only while the component is active, its game object has a Rigidbody and the kit
// accepted the description; without one every setter only stores and the queries answer 0. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <limits>

class Joint : public Fenra::Component
{
    FENRA_OBJECT(Joint, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// Mask bits of SetupFrames.
    static constexpr int32_t kAxes = 1;
    static constexpr int32_t kAnchors = 2;

    Joint(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}
    ~Joint() override;

    void AfterLoad(AfterLoadMode mode) override;
    /// A connection to the own body is cleared.
    void CheckConsistency() override;
    void Reset() override;
    /// The anchor on top of the object's local bounds.
    void ResetFromContext() override;
    void Deactivate(DeactivateMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    void SetConnectedBody(Rigidbody* body);
    Rigidbody* GetConnectedBody() const;
    virtual void SetAnchor(const Vector3f& anchor);
    const Vector3f& GetAnchor() const { return m_Anchor; }
    virtual void SetAxis(const Vector3f& axis);
    const Vector3f& GetAxis() const { return m_Axis; }
    void SetBreakForce(float force);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakTorque(float torque);
    float GetBreakTorque() const { return m_BreakTorque; }

    /// World anchor, axis and a normal orthogonal to the axis.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    PhysicsKit::Joint* GetKitJoint() const { return m_KitJoint; }
    /// The kit broke the joint and releases it itself.
    void ForgetBrokenKitJoint() { m_KitJoint = nullptr; }
    /// Builds or updates the kit joint from every setting.
    virtual void Create() = 0;

protected:
    template <class TransferFunction> void TransferHeader(TransferFunction& transfer, bool anchor, bool axis)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
        if (anchor)
            transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
        if (axis)
            transfer.Transfer(m_Axis, "m_Axis", 0x800);
    }
    template <class TransferFunction> void TransferTail(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce", 0);
        transfer.Transfer(m_BreakTorque, "m_BreakTorque", 0);
    }

    /// The common part of a description: break limits, user data, bodies (releasing a kit joint whose bodies
    /// changed) and, for a new kit joint, the frames. False when the game object has no body to join.
    bool FillJointDesc(PhysicsKit::JointDesc& desc);
    void SetupFrames(PhysicsKit::JointDesc& desc, int32_t mask) const;
    /// A live kit joint's frames rewritten (kAxes or kAnchors) through its kind's description.
    template <class Desc, class KitJoint> void UpdateFrames(int32_t mask)
    {
        if (m_KitJoint == nullptr || !IsActive())
            return;
        KitJoint& joint = static_cast<KitJoint&>(*m_KitJoint);
        Desc desc;
        joint.SaveToDesc(desc);
        SetupFrames(desc, mask);
        joint.LoadFromDesc(desc);
    }
    /// The description loaded into the live kit joint, else a new kit joint made from it (none when refused).
    template <class Desc, class KitJoint, class CreateFunction>
    void LoadOrCreate(const Desc& desc, CreateFunction create)
    {
        if (m_KitJoint != nullptr)
        {
            static_cast<KitJoint*>(m_KitJoint)->LoadFromDesc(desc);
            return;
        }
        PhysicsKit::Scene* scene = KitScene();
        m_KitJoint = scene != nullptr ? (scene->*create)(desc) : nullptr;
    }
    static PhysicsKit::Scene* KitScene();
    void ReleaseKitJoint();
    bool IsSimulating() const
    {
        return m_KitJoint != nullptr && m_KitJoint->GetState() == PhysicsKit::JointState::Simulating;
    }
    /// The largest finite float for +infinity: the kit's never-breaking limit.
    static float KitLimit(float limit)
    {
        return limit == std::numeric_limits<float>::infinity() ? PhysicsKit::kUnbreakable : limit;
    }

    PhysicsKit::Joint* m_KitJoint = nullptr;
    PPtr<Rigidbody> m_ConnectedBody;
    Vector3f m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    bool m_FramesInitialized = false;
};

/// Degrees to the kit's radians and back.
inline float JointRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPI;
}
inline float JointDegrees(float radians)
{
    return radians * 0.5f / kPI * 360.0f;
}
