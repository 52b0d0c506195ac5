/*
 * Turns a texture's stored sampling settings into the parameters handed to the device, with the
 * requested anisotropy bounded by two process-wide limits. Apply casts the filter and wrap modes
 * to their enums without a range check of its own, so values from outside have to pass Validate
 * first.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

namespace
{
    // Main thread only, like every texture operation that reads them.
    int s_UserMinAniso = 1;
    int s_UserMaxAniso = 16;
} // namespace

void GLTextureSettings::Validate()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetEffectiveAnisoLevel() const
{
    // A request of 0 and point filtering win over the minimum. With limits 4 and 16, level 0 gives
    // 1, level 2 gives 4 and level 32 gives 16.
    if (m_Aniso == 0 || m_FilterMode == static_cast<int32_t>(TextureFilterMode::Point))
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    return std::min(m_Aniso, s_UserMaxAniso);
}

void GLTextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMap) const
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr || !device->IsValidTextureID(texture))
        return;
    device->SetTextureParams(texture, dimension, static_cast<TextureFilterMode>(m_FilterMode),
                             static_cast<TextureWrapMode>(m_WrapMode), GetEffectiveAnisoLevel(), hasMipMap);
}

void GLTextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum < 1)
        FENRA_ERROR("gUserMinAniso < 1");
    if (maximum > 16)
        FENRA_ERROR("gUserMaxAniso > 16");
}

void GLTextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}
