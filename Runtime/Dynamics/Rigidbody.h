#pragma once
// A rigid body makes its game object a dynamic body: it owns one kit body, to which the colliders of its game
// object (and of descendants without a body of their own) attach their shapes. It keeps the serialized settings
// and pushes them to the body, parks the body in the parked scene while the game object is inactive (keeping its
// velocities), follows transform changes made by scripts or animation, and is written back by the fixed step.
//
// Without a kit body every operation does nothing and every getter answers zero. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <memory>
#include <vector>

class Collider;
class Transform;
struct InterpolationNode;

class Rigidbody : public Fenra::Component
{
    FENRA_OBJECT(Rigidbody, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    enum Interpolation : uint8_t
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    static constexpr int32_t kFreezeRotation = 112;

    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Rigidbody() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void OnSupportedMessagesChanged(uint32_t mask) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    /// Registers the "OnTransformChanged" handler (the class's post-init callback).
    static void RegisterMessages();

    // [SECTION] The kit body

    /// Ensures the body exists in the main scene (active) or in the parked scene.
    void CreateOrMoveActor(bool active);
    /// Releases the body and its shapes; with reattach the active, enabled colliders find a new place.
    void ReleaseActor(bool reattach);
    PhysicsKit::Actor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_Actor != nullptr && m_InMainScene; }
    void UpdateMassDistribution();
    void SetPoseFromTransform();
    void TransformChanged(int32_t mask);
    void UpdateInterpolationNode();
    /// The fixed step does not write a transform-driven body back.
    bool IsTransformDriven() const { return m_TransformDriven; }
    ListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }

    // [SECTION] Settings

    void SetMass(float mass);
    float GetMass() const;
    void SetDensity(float density);
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    void SetInterpolation(int32_t interpolation);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;
    void SetUseConeFriction(bool use);
    bool GetUseConeFriction() const;

    // [SECTION] State

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& inertia);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // [SECTION] Forces (nothing on a kinematic body)

    void AddForce(const Vector3f& force, int32_t mode);
    void AddRelativeForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddRelativeTorque(const Vector3f& torque, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);
    /// The first hit of the body's shapes swept along the direction (every layer); false without a kit body.
    bool SweepTest(const Vector3f& direction, float maxDistance, RaycastHit& hit);
    /// Up to 128 hits, in the manager's sweep vector; empty without a kit body.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float maxDistance);
    /// The point of the shapes' world bounds nearest to p (the first nearest), or the world centre of mass.
    Vector3f ClosestPointOnBounds(const Vector3f& p, float* squaredDistance = nullptr) const;

    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode.get(); }

private:
    Transform* GetTransform() const;
    void ApplyTeleport(const PhysicsKit::Pose& pose, bool moveActor);
    void LeaveDepthBucket() { m_DepthNode.RemoveFromList(); }

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = kNoInterpolation;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;

    PhysicsKit::Actor* m_Actor = nullptr;
    bool m_InMainScene = false;
    bool m_AutomaticMassDistribution = true;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_TransformDriven = false;
    ListNode<Rigidbody> m_DepthNode;
    std::unique_ptr<InterpolationNode> m_InterpolationNode;
};

/// One per interpolating body in the main scene, in the manager's interpolation list.
struct InterpolationNode
{
    explicit InterpolationNode(Rigidbody* owner) : node(owner), body(owner) {}
    ListNode<Rigidbody> node;
    Vector3f savedPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf savedRotation = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    Rigidbody* body;
    /// Set from creation or a teleport until the next fixed step.
    bool skip = true;
};

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
