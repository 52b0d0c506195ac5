#pragma once
// The character controller: a collider that scripts move as an upright capsule, which the kit's controller slides
// along obstacles, up steps no higher than the step offset and slopes no steeper than the slope limit. After a
// move the transform goes where the capsule ended, "OnControllerColliderHit" reaches the object once for every
// shape touched, and the collision flags say whether the capsule touched something at its sides (1), above (2)
// or below (4). It never attaches to a rigid body: its kit controller has a kinematic body of its own, whose
// capsule shape is this collider's shape, so contacts, triggers and rays see it as a collider.
//
// The controller list keeps every controller that has a kit controller, in creation order; once a frame the kit
// controllers' positions are written back to their transforms.
//
// Errors come from "Runtime/Dynamics/CharacterController". Main thread only.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class CharacterController;

/// One shape a move touched, kept until the move's messages are out.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

/// Makes what "OnControllerColliderHit" carries for a record (the script side's hit object); installed by the
/// script bindings. Without one the message carries null.
using ControllerHitToMessage = void* (*)(CharacterController& controller, const ControllerHitRecord& record);

class CharacterController : public Collider
{
    FENRA_OBJECT(CharacterController, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);
    /// The base's destructor would release the shape as a body's: the kit controller goes here first.
    ~CharacterController() override { ReleaseShape(); }

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// FitToBounds.
    void ResetFromContext() override { FitToBounds(); }

    // The three Collider fields are not stored: the controller has no material, trigger or enabled entry.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Fenra::Component::Transfer(transfer);
        transfer.Align();
        transfer.SetVersion(2);
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
        transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
        transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
        transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance", 0);
        transfer.Transfer(m_Center, "m_Center", 0);
    }

    // [SECTION] Collider slots

    /// Always a new kit controller at the transformed centre; nothing (after one error naming the object) when
    /// the kit refuses the description.
    void CreateShape(Rigidbody* ignoredBody) override;
    void ReleaseShape() override;
    void ApplyScale() override;
    void TransformChanged(int32_t mask) override;

    // [SECTION] Moving

    /// The collision flags of the move; 0 and nothing changed without a kit controller.
    uint32_t Move(const Vector3f& motion);
    /// Walks at the speed's x and z for one frame under gravity; whether grounded afterwards.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & PhysicsKit::ControllerFlag::kBelow) != 0; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    /// Once a frame: every listed controller's transform to its kit position, this class's transform handler off
    /// meanwhile.
    static void SyncTransformsFromControllers();
    /// The controllers with a kit controller, in creation order.
    static List<CharacterController>& GetControllerList();
    static void SetHitToMessage(ControllerHitToMessage convert);
    /// The kit's hit callback: records a shape hit when the moving controller's object handles the message.
    static void RecordHit(const PhysicsKit::ControllerShapeHit& hit);

    // [SECTION] Settings

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSlopeLimit(float degrees);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetStepOffset(float offset);
    float GetStepOffset() const { return m_StepOffset; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    /// Radius and height from the object's local bounds' far corner; 0.5 and 2 without bounds.
    void FitToBounds();

    /// Radius times the larger of the X and Z scales, at least 1e-5.
    float GetKitRadius() const;
    /// Between the caps' centres, from the Y scale, at least 1e-5.
    float GetKitHeight() const;
    /// Cosine of the limit; 0 when the cosine is negative.
    float GetKitSlopeLimit() const;
    PhysicsKit::Controller* GetKitController() const { return m_Controller; }
    /// The manager released the kit controller: no controller, no shape, off the list.
    void ForgetKitController();

private:
    /// The world point of the centre.
    Vector3f GetWorldCenter() const;
    /// The transform's position that puts the centre on the world point.
    Vector3f PositionForCenterAt(const Vector3f& point) const;

    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_SkinWidth = 0.08f;
    float m_MinMoveDistance = 0.0f;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);

    PhysicsKit::Controller* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_SimpleMoveVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t m_CollisionFlags = 0;
    bool m_CreationSuppressed = false;
    ListNode<CharacterController> m_ListNode;
};
