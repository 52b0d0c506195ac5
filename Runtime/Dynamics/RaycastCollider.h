#pragma once
// The ray collider kind: one downward segment from its centre, as long as its length (scaled by the object's Y
// scale), which the kit holds as a capsule of vanishing radius marked as a swept shape. It never adds mass to its
// body and never moves to another body on re-parenting: it follows its transform only.

#include "Runtime/Dynamics/Collider.h"

class RaycastCollider : public Collider
{
    FENRA_OBJECT(RaycastCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode) {}

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// Without the object's local bounds: length 1, centre 0.
    void ResetFromContext() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center", 0x800);
        transfer.Transfer(m_Length, "m_Length", 0x800);
    }

    /// "OnTransformChanged" for this class too (the class's post-init callback).
    static void RegisterMessages();

    void CreateShape(Rigidbody* ignoredBody) override;
    /// Only the kit height: the radius a shape was made with stays.
    void ApplyScale() override;
    bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const override;
    void PlaceStaticActor() override;
    /// Places the shape (no re-parenting check, no mass update), then the scale.
    void TransformChanged(int32_t mask) override;

    /// The kit height changes; the shape stays where it is until the next transform change.
    void SetLength(float length);
    float GetLength() const { return m_Length; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    /// |Y scale x length|, at least 1e-5.
    float GetScaledLength() const;
    /// The segment's centre and rotation (the kit capsule's axis along the object's local -Y).
    bool GetSegmentPose(PhysicsKit::Pose& pose) const;

    static constexpr float kTriggerRadius = 0.05f;
    static constexpr float kRayRadius = 1e-5f;

private:
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Length = 1.0f;
};
