#pragma once
// The mesh collider kind: the shape of a mesh, as its triangles or (convex) as the hull of its vertices. The
// kit needs the mesh cooked: an unscaled object shares the mesh's own cooked kit mesh with every other unscaled
// collider of that mesh; a scaled or mirrored object, or a mesh whose geometry changed after its shared kit
// meshes were cooked, gets a private one cooked with the scale in its vertices, which the collider releases
// with its shape. While it holds a kit mesh the collider is in the mesh's user list, so that a mesh going away
// takes the collider's shape first ("OnDidModifyMeshDelete").

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

class MeshCollider : public Collider
{
    FENRA_OBJECT(MeshCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode), m_MeshNode(this) {}
    /// The base's destructor cannot reach this kind's release: the private kit mesh and the user link go here.
    ~MeshCollider() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// Takes the mesh filter's mesh when none is set.
    void ResetFromContext() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

    /// The "OnDidModifyMeshDelete" handler (the class's post-init callback).
    static void RegisterMessages();

    void CreateShape(Rigidbody* ignoredBody) override;
    /// A new scale needs its own cooking: the shape is made again.
    void ApplyScale() override { CreateShape(nullptr); }
    void ReleaseShape() override;
    /// Onto another actor with the same kit mesh: nothing is cooked again.
    void RebuildShape() override;
    void TransformChanged(int32_t mask) override { PrimitiveTransformChanged(mask); }

    /// Nothing when it is the mesh the shape was built from. Otherwise stores it and, while the collider is
    /// enabled and its object active, builds the shape from it.
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const { return m_Mesh.Get(); }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    /// The shape's kit mesh is the mesh's shared one.
    bool UsesSharedKitMesh() const { return m_Shape != nullptr && m_Shared; }

private:
    /// Attaches a shape made from the kit mesh; a private kit mesh is released when that fails.
    bool AttachMeshShape(PhysicsKit::CollisionMesh& kitMesh, Rigidbody* ignoredBody);
    /// The kind's own release, also from the destructor.
    void ReleaseMeshShape();

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    bool m_Shared = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_BuiltFromMesh = 0;
    Mesh::UserNode m_MeshNode;
};
