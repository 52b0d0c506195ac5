#pragma once
// The terrain asset: it owns the heights, the texture layers, the trees and the detail layers of one terrain by
// value, and keeps the game objects that use it, which it tells of every change with "OnTerrainChanged" and
// one of TerrainChangedFlags.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainDatabases.h"

#include <cstdint>
#include <set>

namespace TerrainChangedFlags
{
    constexpr int32_t kHeightsChanged = 1;
    constexpr int32_t kTreesChanged = 2;
    constexpr int32_t kHeightsChangedDelayedLod = 4;
    constexpr int32_t kRefreshAll = 8;
    constexpr int32_t kDetailsChanged = 16;
    constexpr int32_t kDataDestroyed = 256;
} // namespace TerrainChangedFlags

class TerrainData : public NamedObject
{
    FENRA_OBJECT(TerrainData, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TerrainData(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Tells the users the data goes (256) while every part still exists.
    ~TerrainData() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
        transfer.Transfer(m_Heightmap, "m_Heightmap");
    }

    /// Validates the heightmap, then tells the users everything changed and builds the physics height field.
    void AfterLoad(AfterLoadMode mode) override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }

    /// A null game object stands for ID 0.
    void AddUser(Fenra::GameObject* gameObject);
    void RemoveUser(Fenra::GameObject* gameObject);
    bool HasUser(Fenra::GameObject* gameObject) const;
    const std::set<int32_t>& GetUsers() const { return m_Users; }
    /// Sends "OnTerrainChanged" (flags) to every user in ascending ID order; a user that resolves to nothing
    /// is skipped and kept. Handlers may add or remove users meanwhile: the IDs of the call's start are told.
    void UpdateUsers(int32_t flags);

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int32_t> m_Users;
};
