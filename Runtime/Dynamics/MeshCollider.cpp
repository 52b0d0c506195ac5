/*
 * Builds, moves and releases the physics shape of a mesh. CreateShape picks a shared or a private
 * kit mesh, links the collider into the mesh's user list and hands over to AttachMeshShape;
 * ReleaseMeshShape undoes both. m_Shared records who owns the current kit mesh and must keep
 * matching the shape, as releases go by it. m_BuiltFromMesh holds the instance id of the mesh last
 * built from, which lets SetSharedMesh skip an unchanged mesh.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/MeshCollisionCooking.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MeshCollider, &MeshCollider::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
    // Type 1, also assumed without a transform, has none of these bits and leads to the shared kit
    // mesh, unless the mesh is stale.
    constexpr int32_t kScaledOrMirrored = 2 | 4 | 8;

    void OnMeshDeleted(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<MeshCollider*>(receiver)->ReleaseShape();
    }
} // namespace

void MeshCollider::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kDidDelete, &OnMeshDeleted, 0);
}

MeshCollider::~MeshCollider()
{
    ReleaseMeshShape();
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::ResetFromContext()
{
    Fenra::GameObject* gameObject = GetGameObject();
    MeshFilter* filter = gameObject != nullptr ? gameObject->GetComponent<MeshFilter>() : nullptr;
    if (filter == nullptr || m_Mesh.Get() != nullptr)
        return;
    Mesh* mesh = filter->GetSharedMesh();
    // m_Mesh is null at this point, so this stops only a filter without a mesh.
    if (mesh == m_Mesh.Get())
        return;
    m_Mesh = mesh;
    if (IsActive() && GetEnabled())
        CreateShape(nullptr);
}

void MeshCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr && (m_Shape->GetType() == PhysicsKit::ShapeType::Convex) != m_Convex)
    {
        // The stored value differs from the shape's: store the opposite first so that the setter acts.
        const bool convex = m_Convex;
        m_Convex = !convex;
        SetConvex(convex);
    }
    if (m_Shape != nullptr && ((m_Shape->GetTypeFlags() & PhysicsKit::MeshShapeFlag::kSmoothSphereCollisions) != 0) !=
                                  m_SmoothSphereCollisions)
    {
        const bool smooth = m_SmoothSphereCollisions;
        m_SmoothSphereCollisions = !smooth;
        SetSmoothSphereCollisions(smooth);
    }
    // With the id unchanged since the last build this returns at once, so a reload with the same
    // mesh keeps the shape.
    SetSharedMesh(m_Mesh.Get());
    Super::AfterLoad(mode);
}

// [SECTION] The shape

void MeshCollider::CreateShape(Rigidbody* ignoredBody)
{
    // Released before m_Shared is set anew below: the release reads it to tell whether the old kit
    // mesh is the collider's own.
    if (m_Shape != nullptr)
        ReleaseShape();
    Mesh* mesh = m_Mesh.Get();
    if (mesh == nullptr)
    {
        m_BuiltFromMesh = 0;
        return;
    }
    // Noted before the geometry checks, so setting the same unusable mesh again does not retry the
    // build.
    m_BuiltFromMesh = mesh->GetInstanceID();
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetCollisionVertexCount() == 0)
        return;
    Transform* transform = GetTransform();
    Matrix4x4f scale;
    scale.SetIdentity();
    const int32_t type = transform != nullptr ? transform->GetWorldScaleMatrix(scale) : 1;
    PhysicsKit::CollisionMesh* kitMesh = nullptr;
    if ((type & kScaledOrMirrored) != 0 || mesh->IsCollisionStale())
    {
        m_Shared = false;
        kitMesh = CreatePhysicsMesh(*mesh, m_Convex, scale, type);
    }
    else
    {
        m_Shared = true;
        kitMesh = m_Convex ? GetSharedConvexMesh(*mesh) : GetSharedTriangleMesh(*mesh);
    }
    if (kitMesh == nullptr)
        return;
    mesh->AddUser(m_MeshNode);
    AttachMeshShape(*kitMesh, ignoredBody);
}

bool MeshCollider::AttachMeshShape(PhysicsKit::CollisionMesh& kitMesh, Rigidbody* ignoredBody)
{
    // Without a shape m_Convex decides, which is why RebuildShape sets it for the length of its
    // call.
    const bool convex = m_Shape == nullptr ? m_Convex : m_Shape->GetType() == PhysicsKit::ShapeType::Convex;
    PhysicsKit::ShapeDesc desc;
    desc.type = convex ? PhysicsKit::ShapeType::Convex : PhysicsKit::ShapeType::TriangleMesh;
    desc.mesh = &kitMesh;
    desc.typeFlags = m_SmoothSphereCollisions ? PhysicsKit::MeshShapeFlag::kSmoothSphereCollisions : 0;
    if (AttachShape(desc, true, ignoredBody))
        return true;
    // A shared kit mesh stays, as other colliders may be using it.
    if (!m_Shared)
        ReleasePhysicsMesh(&kitMesh, convex);
    m_MeshNode.RemoveFromList();
    return false;
}

void MeshCollider::ReleaseMeshShape()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // Both are read while the shape still exists; a private kit mesh is released only after the
    // shape that uses it.
    PhysicsKit::CollisionMesh* kitMesh = m_Shape->GetMesh();
    const bool convex = m_Shape->GetType() == PhysicsKit::ShapeType::Convex;
    Collider::ReleaseShape();
    if (!m_Shared)
        ReleasePhysicsMesh(kitMesh, convex);
}

void MeshCollider::ReleaseShape()
{
    ReleaseMeshShape();
}

void MeshCollider::RebuildShape()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::CollisionMesh* kitMesh = m_Shape->GetMesh();
    const bool convex = m_Shape->GetType() == PhysicsKit::ShapeType::Convex;
    // The base's release, not this class's: it leaves the kit mesh and the user link in place for
    // the new shape.
    Collider::ReleaseShape();
    if (kitMesh == nullptr)
        return;
    // The released shape's kind decides the new one's, as the kit mesh is of that kind.
    const bool stored = m_Convex;
    m_Convex = convex;
    AttachMeshShape(*kitMesh, nullptr);
    m_Convex = stored;
}

// [SECTION] Settings

void MeshCollider::SetSharedMesh(Mesh* mesh)
{
    const int32_t id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (id == m_BuiltFromMesh)
        return;
    m_Mesh = mesh;
    // A disabled collider only keeps the mesh; enabling it builds the shape.
    if (IsActive() && GetEnabled())
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Stored first, as CreateShape reads it to choose the kit mesh; without a shape it waits for
    // the next build.
    m_Convex = convex;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}
