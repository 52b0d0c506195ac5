#pragma once
// The capsule collider kind: a centre inside the object and its own dimensions, which the lossy scale folds
// into the kit shape's dimensions.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Quaternion.h"

class CapsuleCollider : public Collider
{
    FENRA_OBJECT(CapsuleCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode) {}

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// Refits to the object's local bounds; without a renderer or mesh the reset values.
    void ResetFromContext() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Direction, "m_Direction");
        transfer.Transfer(m_Center, "m_Center");
    }

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    void TransformChanged(int32_t mask) override { PrimitiveTransformChanged(mask); }

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetDirection(int32_t direction);
    int32_t GetDirection() const { return m_Direction; }
    /// Radius from the larger of the X and Z scales, at least 1e-5.
    float GetKitRadius() const;
    /// The length between the caps' centres, from the Y scale, at least 1e-5.
    float GetKitHeight() const;
    /// The kit capsule lies along its Y axis: this turns it onto the direction.
    Quaternionf GetAxisRotation() const;
    void GetBounds(Vector3f& center, Vector3f& extent) const override;
    bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const override;
    void PlaceStaticActor() override;

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};
