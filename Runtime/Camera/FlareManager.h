#pragma once
// FlareManager: the process-wide list of lens flares (from LensFlare components and lights with a flare) and, for
// every camera with a FlareLayer, one brightness per flare that fades in while the flare is on screen and
// unobstructed and out otherwise. The camera's render calls RenderFlares after its scene. Handles are entry
// indices; entries are never removed, only freed and reused. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class Camera;
class Flare;
class Material;
class Shader;

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    /// World position, or for a directional flare the direction its light points to.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<Flare> flare;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    /// The first free entry, else a new one; its brightness is 0 for every camera.
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers);
    /// The entry is freed; its values stay until it is handed out again.
    void RemoveFlare(int handle);

    /// Every brightness of the camera starts (again) at 0.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    /// Fades the current camera's brightnesses by `step` (3 x the frame time; 3 outside play).
    void Update(Camera& camera, float step);
    /// Fades and draws the current camera's flares with the flare material.
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    /// The camera's brightnesses, or null when it has no flare layer registered.
    const std::vector<float>* GetBrightnesses(const Camera& camera) const;

    /// How many times RenderFlares set up the flare pass in its last call (flares sharing a texture share one).
    int GetLastPassSetups() const { return m_LastPassSetups; }
    /// How many flares RenderFlares drew in its last call.
    int GetLastFlaresDrawn() const { return m_LastFlaresDrawn; }

    /// Where the flare shader comes from; null restores the built-in "Internal-Flare.shader". The flare material
    /// is made again on the next use.
    using ShaderLookup = Shader* (*)();
    static void SetShaderLookup(ShaderLookup lookup);
    static Material* GetFlareMaterial();

private:
    std::vector<FlareEntry> m_Entries;
    std::map<int32_t, std::vector<float>> m_Brightnesses;
    int m_LastPassSetups = 0;
    int m_LastFlaresDrawn = 0;
};

/// The manager, made on first use; never destroyed.
FlareManager& GetFlareManager();
