#pragma once
// The collider kind for terrains: the heightmap of a terrain asset as a height-field shape, unrotated and
// unscaled at the transform's position, and a static capsule for every placed tree whose prototype prefab has a
// capsule collider. While it has a shape the collider is in its heightmap's collider list, so that every change
// of the heights makes its shape again; "OnTerrainChanged" 256 (the data goes) releases it.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Terrain/Heightmap.h"

#include <vector>

class TerrainData;

class TerrainCollider : public Collider
{
    FENRA_OBJECT(TerrainCollider, Collider)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TerrainCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    /// The base's destructor cannot reach this kind's release: the tree actors and the list link go here.
    ~TerrainCollider() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_TerrainData, "m_TerrainData", 0);
        transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders", 0);
    }

    /// The "OnTerrainChanged" handler (the class's post-init callback).
    static void RegisterMessages();

    void CreateShape(Rigidbody* ignoredBody) override;
    /// Scale plays no part in the terrain's shape.
    void ApplyScale() override {}
    void ReleaseShape() override;
    void TransformChanged(int32_t mask) override;
    /// Identity rotation at the transform's world position.
    void PlaceStaticActor() override;
    /// The hit's offset from the transform's position times the inverse size, in x and z.
    bool GetTexCoordAtPoint(const Vector3f& point, Vector2f& uv) const override;

    /// Nothing for the current data; otherwise stores it and, while active, makes the shape from it.
    void SetTerrainData(TerrainData* terrainData);
    TerrainData* GetTerrainData() const;
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void OnTerrainChanged(int32_t flags);
    /// (1 / size.x, 1 / size.y, 1 / size.z) of the terrain when the shape was made: a hit's texture coordinate
    /// is its offset from the transform's position times this, in x and z.
    const Vector3f& GetInverseSize() const { return m_InverseSize; }
    const std::vector<PhysicsKit::Shape*>& GetTreeShapes() const { return m_TreeShapes; }
    /// A static capsule for each placed tree with a capsule on its prototype's prefab.
    void CreateTreeColliders();

private:
    void ReleaseTerrainShapes();

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders = true;
    Heightmap::ColliderNode m_HeightmapNode;
    std::vector<PhysicsKit::Shape*> m_TreeShapes;
    Vector3f m_InverseSize = Vector3f(1.0f, 1.0f, 1.0f);
};
