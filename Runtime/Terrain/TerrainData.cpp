#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <vector>

FENRA_IMPLEMENT_CLASS(TerrainData)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

namespace
{
    int32_t UserID(const Fenra::GameObject* gameObject)
    {
        return gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    }
} // namespace

TerrainData::TerrainData(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    UpdateUsers(TerrainChangedFlags::kDataDestroyed);
    m_Users.clear();
}

void TerrainData::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_Heightmap.ValidateAfterRead();
    m_DetailDatabase.ValidateAfterRead();
    m_DetailDatabase.SetDirty();
    // A terrain made at run time has no layers to weigh yet; a loaded one gets any alpha texture it lacks.
    if ((static_cast<int32_t>(mode) & 4) == 0)
        m_SplatDatabase.CreateMissingAlphaTextures();
    m_SplatDatabase.RecalculateBasemapIfDirty();
    // Trees read from a file are held to the kinds and the terrain like trees set at run time.
    m_TreeDatabase.ValidateTrees();
    m_TreeDatabase.RefreshPrototypes();
    UpdateUsers(TerrainChangedFlags::kRefreshAll);
    m_Heightmap.SetupPhysics();
}

void TerrainData::AddUser(Fenra::GameObject* gameObject)
{
    m_Users.insert(UserID(gameObject));
}

void TerrainData::RemoveUser(Fenra::GameObject* gameObject)
{
    m_Users.erase(UserID(gameObject));
}

bool TerrainData::HasUser(Fenra::GameObject* gameObject) const
{
    return m_Users.count(UserID(gameObject)) != 0;
}

void TerrainData::UpdateUsers(int32_t flags)
{
    const std::vector<int32_t> users(m_Users.begin(), m_Users.end());
    for (int32_t id : users)
    {
        Fenra::GameObject* gameObject = PPtr<Fenra::GameObject>::FromInstanceID(id).Get();
        if (gameObject != nullptr)
            gameObject->SendMessage(kTerrainChanged, MessageData::FromInt(flags));
    }
}
