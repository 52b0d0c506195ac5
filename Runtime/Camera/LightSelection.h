#pragma once
// Light selection: which lights light one drawn object. The lights of the scene's list that can reach the object
// are ranked by importance; the forward loop splits them into the main light, per-pixel lights (an additive pass
// each), up to four per-vertex lights and the rest folded into a spherical-harmonics ambient, blending the light
// at the pixel/vertex boundary between the two; the vertex-lit loop keeps the most important ones up to the
// device's light count. The device set-up functions load a selection into the built-in shader values.
// Buffers keep their storage from one object to the next. Main thread only.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

class Light;
class LightManager;

/// What selection reads of one drawn object.
struct LitObject
{
    /// The bounds it draws with, in world space.
    AABB worldBounds;
    AABB localBounds;
    Matrix4x4f worldMatrix;
    /// 1 over the transform's uniform scale.
    float inverseScale = 1.0f;
    /// 1 shifted by the renderer's layer.
    uint32_t layerMask = 1;
    bool lightmapped = false;
};

struct GatheredLight
{
    Light* light = nullptr;
    float importance = 0.0f;
};

constexpr int kMaxForwardVertexLights = 4;
constexpr int kSphericalHarmonicsCoefficients = 9;

/// The forward loop's lights of one object.
struct ForwardLightRecord
{
    /// Nine coefficients, each red, green, blue.
    float sh[kSphericalHarmonicsCoefficients][3] = {};
    Light* mainLight = nullptr;
    int pixelLightCount = 0;
    int vertexLightCount = 0;
    /// The fade of the last pixel light, 1 when none.
    float lastPixelLightFade = 1.0f;
    /// The fade of the last vertex light, 1 when none.
    float lastVertexLightFade = 1.0f;
    /// The pixel lights in order, then the vertex lights.
    std::vector<Light*> lights;
};

/// The lights that reach the object, most important first, into `out` (cleared first).
int GatherLights(const LightManager& list, const LitObject& object, std::vector<GatheredLight>& out);
/// The fade of the gathered light at `index` between its neighbours; false at either end or when they differ by
/// a render-mode bias.
bool ComputeFade(const std::vector<GatheredLight>& gathered, int index, float& out);

struct ForwardSelectionOptions
{
    /// The subshader has only a vertex-lit fallback: the lights become vertex lights up to the device's count.
    bool vertexFallback = false;
    int pixelLightCount = 0;
    /// The subshader has no FORWARDADD passes.
    bool noPixelLights = false;
    ColorRGBAf ambient;
};

void ForwardLightSelection(const LightManager& list, const LitObject& object, const ForwardSelectionOptions& options,
                           ForwardLightRecord& record, std::vector<GatheredLight>& scratch);
/// The first lights up to the device's light count.
void VertexLitLightSelection(const LightManager& list, const LitObject& object, std::vector<Light*>& lights,
                             std::vector<GatheredLight>& scratch);
/// Adds the light to the harmonics as seen from the object's centre.
void AddLightToSH(const LitObject& object, const Light& light, float sh[kSphericalHarmonicsCoefficients][3],
                  float weight);

/// The record's harmonics, vertex lights and main light into the device's built-in values.
void SetupForwardBaseLights(const ForwardLightRecord& record);
/// One additive pass's light, its colour times the fade.
void SetupForwardAddLight(const Light& light, float fade);
/// The first lights, up to the device's count, as fixed-function lights; the rest off.
void SetupVertexLightsForPass(int count, Light* const* lights);
