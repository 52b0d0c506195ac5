#pragma once
// The box collider kind: a centre inside the object and its own dimensions, which the lossy scale folds
// into the kit shape's dimensions.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Quaternion.h"

class BoxCollider : public Collider
{
    FENRA_OBJECT(BoxCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode) {}

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// Refits to the object's local bounds; without a renderer or mesh the reset values.
    void ResetFromContext() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.SetVersion(2);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Center, "m_Center");
    }

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const override
    {
        return ComputeLocalPoseWithCenter(own, body, m_Center, pose);
    }
    void TransformChanged(int32_t mask) override { PrimitiveTransformChanged(mask); }
    void PlaceStaticActor() override { PlaceStaticActorWithCenter(m_Center); }

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    /// Half extents from the size and the lossy scale; no lower bound.
    Vector3f GetKitHalfExtents() const;

private:
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};
