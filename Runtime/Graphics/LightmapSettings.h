#pragma once
// LightmapSettings: the level manager (slot 20) that lists the level's lightmaps. A renderer names one entry by
// its lightmap index. Beside the stored list the manager keeps a table of the lightmaps' device texture IDs,
// rebuilt whenever the list changes, so the render loops bind a renderer's lightmaps without resolving references
// per object. At most 254 lightmaps (indices 0 to 253). Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <vector>

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

/// The device textures of one lightmap entry; 0 where the reference does not resolve.
struct LightmapTextureIDs
{
    TextureID lightmap = 0;
    TextureID indirectLightmap = 0;
};

class LightmapSettings : public LevelGameManager
{
    FENRA_OBJECT(LightmapSettings, LevelGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kMaxLightmaps = 254;

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
        transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
        transfer.Align();
    }

    void AfterLoad(AfterLoadMode mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    /// An additive load's lightmaps: the list grows by all of them, but only those that fit under the limit are
    /// copied (the rest stay empty, and objects using them are drawn unlightmapped).
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    void RebuildTextureTable();
    /// The table entry for an index below the entry count, else none.
    LightmapTextureIDs GetLightmapData(int index) const;

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

private:
    std::vector<LightmapTextureIDs> m_TextureTable;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1;
    bool m_UseDualLightmapsInForward = false;
};

/// The current level's lightmap settings, or null.
LightmapSettings* GetLightmapSettingsPtr();
