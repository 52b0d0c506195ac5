#pragma once
// The base of every collider kind. A kind only describes its own kit shape; the base decides where it lives: on
// the body of the nearest active rigid body found on the collider's game object or its ancestors (placed by a
// local pose relative to the body), or on a static actor of its own at the transform's world pose. It follows the
// enabled flag, activation, layer, message mask, transform moves, re-parenting and scale, and the material and
// trigger settings. Scale never enters a pose: it reaches the kit only through the kind's dimensions.
//
// Errors come from "Runtime/Dynamics/Collider" and leave the collider without a shape. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class Rigidbody;
class Transform;

class Collider : public Fenra::Component
{
    FENRA_OBJECT(Collider, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The change-mask bit collider code passes when the shape's placement inside its object changed.
    static constexpr int32_t kPlacementChanged = static_cast<int32_t>(0x80000000u);

    Collider(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}
    ~Collider() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    void OnSupportedMessagesChanged(uint32_t mask) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material", 0x800);
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    }

    /// The handlers of the collider classes (the post-init callback).
    static void RegisterMessages();

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    /// Centre and extent; without a shape a point at the transform's position.
    virtual void GetBounds(Vector3f& center, Vector3f& extent) const;
    /// Builds the kind's descriptor and calls AttachShape; releases an existing shape first.
    virtual void CreateShape(Rigidbody* ignoredBody) = 0;
    virtual void ApplyScale() = 0;
    virtual void ReleaseShape();
    virtual void RebuildShape();
    virtual bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const;
    virtual void TransformChanged(int32_t mask);
    virtual void PlaceStaticActor();
    /// The texture coordinate of a hit at `point` for colliders whose texture spans their shape without a mesh
    /// (the terrain); false for the others, whose coordinates come from their mesh's triangles.
    virtual bool GetTexCoordAtPoint(const Vector3f& point, Vector2f& uv) const
    {
        (void)point;
        (void)uv;
        return false;
    }

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    Rigidbody* GetAttachedRigidbody() const;
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetMaterial(PhysicMaterial* material);
    PhysicMaterial* GetMaterial() const;
    PhysicsKit::MaterialIndex GetMaterialIndex() const;
    Vector3f ClosestPointOnBounds(const Vector3f& p, float* squaredDistance = nullptr) const;
    /// This collider's shape alone against a world ray; false without a shape.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    Rigidbody* FindAttachedBody(Rigidbody* ignoredBody) const;
    void CreateShapeIfNeeded();
    void UpdateBodyMass();
    void RecreateIgnoringBody(Rigidbody* body);
    void OnLayersChanged();

protected:
    /// The local bounds of this collider's game object, which a kind added at run time fits itself to; false
    /// without a game object or bounds.
    bool GetObjectLocalBounds(AABB& bounds) const;
    Transform* GetTransform() const;
    /// Places, validates and creates the shape; false (after the error) when it could not.
    bool AttachShape(PhysicsKit::ShapeDesc& desc, bool applyMaterial, Rigidbody* ignoredBody);
    bool ComputeLocalPoseWithCenter(const Transform& own, const Transform& body, const Vector3f& center,
                                    Matrix4x4f& pose) const;
    void PlaceStaticActorWithCenter(const Vector3f& center);
    /// The common rule and the continuation the primitive kinds share.
    void PrimitiveTransformChanged(int32_t mask);

    PhysicsKit::Shape* m_Shape = nullptr;

private:
    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

/// Pose of a matrix without scale; false (after "Invalid parameter because it was infinity or nan.") when not
/// finite.
bool PoseFromMatrix(const Matrix4x4f& matrix, PhysicsKit::Pose& pose, const char* file, int32_t line);
