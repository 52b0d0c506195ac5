#pragma once
// The scene's list of active lights: each with the bounds it can reach, and the brightest directional light,
// the main light. Lights enter it while they are enabled and active and leave it when they stop; a freed entry
// is reused by the next light, so indices held by lights stay valid. Main thread only.

#include "Runtime/Geometry/AABB.h"

#include <vector>

class Light;

class LightManager
{
public:
    struct Entry
    {
        AABB bounds;
        /// Null while the entry is free.
        Light* light = nullptr;
    };

    /// Stores the light in the first free entry (else a new one), computes its bounds and considers it as the
    /// main light. Returns its index.
    int AddLight(Light& light);
    /// Frees the entry; the main light is chosen again when it was this one.
    void RemoveLight(Light& light, int index);
    /// Recomputes the entry's bounds (the light moved or changed its range).
    void UpdateLight(Light& light, int index);

    /// Takes the light as the main light when it is brighter than the current one; when it is the main light and
    /// became dimmer, chooses again among all.
    void ConsiderMainLight(Light& light);
    void RecomputeMainLight();

    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightBrightness() const { return m_MainLightBrightness; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

    /// What a light's entry covers: everything for a directional light, else a cube of its range around it.
    static AABB ComputeBounds(const Light& light);
    /// What the main-light choice weighs: the directional light's luminance times intensity, times 16 with
    /// shadows; 0 for other lights, lights marked not important and baked-only ones.
    static float MainLightBrightness(const Light& light);

private:
    std::vector<Entry> m_Entries;
    Light* m_MainLight = nullptr;
    float m_MainLightBrightness = 0.0f;
};

/// The list of the running scene.
LightManager& GetLightManager();
