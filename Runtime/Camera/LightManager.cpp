/*
 * Stores lights in slots and keeps the brightest directional light up to date as lights come,
 * change and go. AddLight fills a slot and offers the light to ConsiderMainLight; RemoveLight and
 * UpdateLight touch a slot only if it still holds that light. ConsiderMainLight and
 * RecomputeMainLight call each other: one weighs a single light, the other clears the choice and
 * offers the stored lights again.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/Light.h"

namespace
{
    constexpr float kDirectionalExtent = 1000000.0f;
    constexpr float kShadowedBrightnessBoost = 16.0f;

    float Luminance(const ColorRGBAf& color)
    {
        return 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
    }
} // namespace

AABB LightManager::ComputeBounds(const Light& light)
{
    if (light.GetType() == LightType::Directional)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(kDirectionalExtent, kDirectionalExtent, kDirectionalExtent));
    const float range = light.GetRange();
    return AABB(light.GetWorldPosition(), Vector3f(range, range, range));
}

float LightManager::MainLightBrightness(const Light& light)
{
    if (light.GetType() != LightType::Directional || light.GetRenderMode() == LightRenderMode::NotImportant ||
        light.GetEffectiveLightmapping() == 2)
        return 0.0f;
    const float brightness = Luminance(light.GetColor()) * light.GetIntensity();
    // White at intensity 0.5 with shadows weighs 0.5 * 16 = 8, ahead of white at intensity 4
    // without.
    return light.GetShadows() != 0 ? brightness * kShadowedBrightnessBoost : brightness;
}

int LightManager::AddLight(Light& light)
{
    int index = 0;
    while (index < static_cast<int>(m_Entries.size()) && m_Entries[index].light != nullptr)
        ++index;
    if (index == static_cast<int>(m_Entries.size()))
        m_Entries.emplace_back();
    m_Entries[index].light = &light;
    m_Entries[index].bounds = ComputeBounds(light);
    ConsiderMainLight(light);
    return index;
}

void LightManager::RemoveLight(Light& light, int index)
{
    if (index >= 0 && index < static_cast<int>(m_Entries.size()) && m_Entries[index].light == &light)
        m_Entries[index].light = nullptr;
    // The slot is already empty here, so the new choice cannot fall on the light that leaves.
    if (m_MainLight == &light)
        RecomputeMainLight();
}

void LightManager::UpdateLight(Light& light, int index)
{
    if (index >= 0 && index < static_cast<int>(m_Entries.size()) && m_Entries[index].light == &light)
        m_Entries[index].bounds = ComputeBounds(light);
}

void LightManager::ConsiderMainLight(Light& light)
{
    const float brightness = MainLightBrightness(light);
    // A dimmed main light may now rank below another. RecomputeMainLight clears m_MainLight first,
    // so its calls do not come back into this branch.
    if (m_MainLight == &light && brightness < m_MainLightBrightness)
    {
        RecomputeMainLight();
        return;
    }
    // On a tie the light chosen earlier keeps its place.
    if ((m_MainLight == nullptr || brightness > m_MainLightBrightness) && brightness > 0.0f)
    {
        m_MainLight = &light;
        m_MainLightBrightness = brightness;
    }
}

void LightManager::RecomputeMainLight()
{
    m_MainLight = nullptr;
    m_MainLightBrightness = 0.0f;
    for (const Entry& entry : m_Entries)
    {
        if (entry.light != nullptr)
            ConsiderMainLight(*entry.light);
    }
}

LightManager& GetLightManager()
{
    static LightManager s_Manager;
    return s_Manager;
}
