/*
 * Turns a terrain's heightmap into a static height field, with extra static capsules for its
 * trees, and takes them down again. CreateShape is the centre: it releases what exists, reads the
 * size and scale from the heightmap, attaches the field, links m_HeightmapNode into the
 * heightmap's collider list and then adds the trees. ReleaseShape and the destructor both end in
 * ReleaseTerrainShapes, which undoes the trees and the link. m_InverseSize is stored during the
 * build and read later to turn hit points into texture coordinates.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(TerrainCollider, &TerrainCollider::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
    void OnTerrainChangedMessage(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        static_cast<TerrainCollider*>(receiver)->OnTerrainChanged(data.GetInt());
    }

    uint16_t StaticActorGroup(uint32_t mask)
    {
        // Bit 0 wins over bit 1: mask 3 gives 2, mask 2 gives 1, and a mask with neither bit, such
        // as 4, gives 0.
        return (mask & 1) != 0 ? 2 : (mask & 2) != 0 ? 1 : 0;
    }
} // namespace

void TerrainCollider::RegisterMessages()
{
    // The payload is declared as kInt because the handler reads it with GetInt;
    // TerrainData::UpdateUsers sends its flags with FromInt to match.
    MessageHandler::RegisterMessageHandler(kClassID, kTerrainChanged, &OnTerrainChangedMessage, MessageData::kInt);
}

TerrainCollider::TerrainCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_HeightmapNode(this)
{
}

TerrainCollider::~TerrainCollider()
{
    ReleaseTerrainShapes();
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData.Get();
}

void TerrainCollider::SetTerrainData(TerrainData* terrainData)
{
    // A change to null passes this test too, and while active it reaches CreateShape, which
    // releases the old shapes and stops.
    if (PPtr<TerrainData>(terrainData) == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    if (IsActive())
        CreateShape(nullptr);
}

void TerrainCollider::OnTerrainChanged(int32_t flags)
{
    // The whole value is compared, not a bit: 256 releases the shape, while 257 does nothing.
    if (flags == TerrainChangedFlags::kDataDestroyed)
        ReleaseShape();
}

void TerrainCollider::CreateShape(Rigidbody* ignoredBody)
{
    // Releasing comes before the early returns, so missing data or a refused field leaves no old
    // shape, tree or list link behind.
    ReleaseShape();
    TerrainData* terrainData = m_TerrainData.Get();
    if (terrainData == nullptr)
        return;
    Heightmap& heightmap = terrainData->GetHeightmap();
    PhysicsKit::HeightField* field = heightmap.GetNxHeightField();
    if (field == nullptr)
        return;

    const Vector3f size = heightmap.GetSize();
    m_InverseSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f& scale = heightmap.GetScale();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::HeightField;
    desc.heightField = field;
    // Samples are integers, so one step is scale.y / kMaxHeight high and a sample of kMaxHeight
    // stands scale.y above the terrain's position.
    desc.heightScale = scale.y / static_cast<float>(Heightmap::kMaxHeight);
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    desc.typeFlags = PhysicsKit::MeshShapeFlag::kSmoothSphereCollisions;
    desc.holeMaterial = 1;
    // The mask clears the low seven bits: 0x85 becomes 0x80, and an index from 0 to 0x7F becomes
    // 0.
    desc.materialIndexHighBits = static_cast<PhysicsKit::MaterialIndex>(heightmap.GetPhysicMaterialIndex() & ~0x7F);
    AttachShape(desc, true, ignoredBody);
    if (m_Shape != nullptr)
        heightmap.AddCollider(m_HeightmapNode);
    if (m_CreateTreeColliders && IsApplicationPlaying())
        CreateTreeColliders();
}

void TerrainCollider::CreateTreeColliders()
{
    TerrainData* terrainData = m_TerrainData.Get();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Transform* transform = GetTransform();
    Fenra::GameObject* gameObject = GetGameObject();
    if (terrainData == nullptr || scene == nullptr || transform == nullptr || gameObject == nullptr)
        return;
    uint32_t mask = gameObject->GetSupportedMessages();
    // The mask picks the actor group below, so a zero mask is recalculated first.
    if (mask == 0)
        mask = gameObject->RecalculateSupportedMessages();
    const uint16_t actorGroup = StaticActorGroup(mask);
    const Vector3f position = transform->GetPosition();
    const Vector3f size = terrainData->GetHeightmap().GetSize();
    TreeDatabase& trees = terrainData->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    for (const TreeInstance& tree : trees.GetInstances())
    {
        if (tree.index < 0 || static_cast<size_t>(tree.index) >= prototypes.size())
        {
            FENRA_LOG_AT(LogMode::Error, "Runtime/Graphics/Heightmap", 896, "Prototype for tree missing.", 0);
            continue;
        }
        Fenra::GameObject* prefab = prototypes[static_cast<size_t>(tree.index)].prefab.Get();
        CapsuleCollider* capsule = prefab != nullptr ? prefab->GetComponent<CapsuleCollider>() : nullptr;
        if (capsule == nullptr)
            continue;
        const float w = tree.widthScale;
        const float hs = tree.heightScale;
        const float r = std::fabs(w) * capsule->GetRadius();
        // The height includes both caps, so the straight part is t - 2r. Radius 0.5 and height 2
        // with both scales 2 give r = 1, t = 4 and a straight part of 2. With a height scale of
        // 0.5, t = 1 is below 2r and the part is held at 1e-5, nearly a sphere.
        const float t = std::max(std::fabs(hs * capsule->GetHeight()), 1e-5f);
        PhysicsKit::ShapeDesc desc;
        desc.type = PhysicsKit::ShapeType::Capsule;
        desc.dimensions = Vector3f(std::max(r, 1e-5f), std::max(t - 2.0f * r, 1e-5f), 0.0f);
        desc.material = GetMaterialIndex();
        desc.userData = this;
        // The group follows the prefab's layer, while the material and user data come from this
        // collider.
        desc.group = static_cast<uint16_t>(prefab->GetLayer());
        const Vector3f& center = capsule->GetCenter();
        PhysicsKit::Pose pose;
        // Tree positions are fractions of the terrain's size: 0.6 of 100 units is 60. The
        // capsule's centre keeps the sign of the scales, unlike its radius and height.
        pose.position = Vector3f(position.x + size.x * tree.position.x + w * center.x,
                                 position.y + size.y * tree.position.y + hs * center.y,
                                 position.z + size.z * tree.position.z + w * center.z);
        // A refused description or a full scene skips the tree (the kit has reported it).
        if (!desc.IsValid() || !pose.IsFinite())
            continue;
        PhysicsKit::Actor* actor = scene->CreateStaticActor(desc, pose);
        if (actor == nullptr)
            continue;
        actor->SetActorGroup(actorGroup);
        m_TreeShapes.push_back(actor->GetShape(0));
    }
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    ReleaseTerrainShapes();
}

void TerrainCollider::ReleaseTerrainShapes()
{
    // Each tree has an actor of its own, reached through the stored shape. The list is cleared
    // afterwards so that a second call, such as the destructor's after ReleaseShape, finds nothing
    // to release.
    for (PhysicsKit::Shape* shape : m_TreeShapes)
    {
        PhysicsKit::Actor& actor = shape->GetActor();
        actor.GetScene().ReleaseActor(actor);
    }
    m_TreeShapes.clear();
    m_HeightmapNode.RemoveFromList();
}

void TerrainCollider::TransformChanged(int32_t mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        PlaceStaticActor();
}

void TerrainCollider::PlaceStaticActor()
{
    Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    PhysicsKit::Pose pose;
    pose.position = transform->GetPosition();
    // A position that is not finite leaves the shape at its last pose.
    if (pose.IsFinite())
        m_Shape->SetGlobalPose(pose);
}

bool TerrainCollider::GetTexCoordAtPoint(const Vector3f& point, Vector2f& uv) const
{
    // The terrain's texture spans its size from the transform's position.
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    const Vector3f origin = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    uv = Vector2f((point.x - origin.x) * m_InverseSize.x, (point.z - origin.z) * m_InverseSize.z);
    return true;
}
