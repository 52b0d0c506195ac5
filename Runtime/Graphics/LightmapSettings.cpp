/*
 * Keeps the lightmap list and its parallel table of texture IDs in step. Loading, setting and
 * appending each end in RebuildTextureTable, which resolves the references afresh. GetLightmapData
 * reads only that table, so it returns the IDs found at the last rebuild.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

FENRA_IMPLEMENT_CLASS(LightmapSettings)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
    TextureID TextureIDOf(const PPtr<Texture2D>& reference)
    {
        const Texture2D* texture = reference.Get();
        return texture != nullptr ? texture->GetTextureID() : 0;
    }
} // namespace

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetGameManager(ManagerSlot::kLightmapSettings));
}

void LightmapSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Transfer fills m_Lightmaps without touching the table, so a loaded list gets its table here.
    RebuildTextureTable();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureTable();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int present = static_cast<int>(m_Lightmaps.size());
    const int appended = static_cast<int>(lightmaps.size());
    int copied = appended;
    // 250 present and 10 appended make 260, over 254, so 254 - 250 = 4 are copied.
    if (present + appended > kMaxLightmaps)
    {
        // A list already at the limit (a second additive load) copies nothing, never a negative count.
        copied = std::max(0, kMaxLightmaps - present);
        FENRA_ERROR(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                 "get proper lightmaps.",
                                 appended, kMaxLightmaps, copied));
    }
    // In that case the list still becomes 260 long: entries 250 to 253 are copied and 254 to 259
    // stay default.
    m_Lightmaps.resize(static_cast<size_t>(present + appended));
    std::copy(lightmaps.begin(), lightmaps.begin() + copied, m_Lightmaps.begin() + present);
    RebuildTextureTable();
}

void LightmapSettings::RebuildTextureTable()
{
    // One row per list entry, unresolved ones included, so the same index fits both.
    m_TextureTable.clear();
    m_TextureTable.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_TextureTable.push_back({TextureIDOf(data.m_Lightmap), TextureIDOf(data.m_IndirectLightmap)});
}

LightmapTextureIDs LightmapSettings::GetLightmapData(int index) const
{
    // A negative index or one at or past the entry count yields zero IDs, so callers may pass a
    // renderer's index unchecked.
    if (index < 0 || static_cast<size_t>(index) >= m_TextureTable.size())
        return LightmapTextureIDs();
    return m_TextureTable[static_cast<size_t>(index)];
}
