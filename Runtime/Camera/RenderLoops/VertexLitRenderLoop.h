#pragma once
// The vertex-lit render loop: draws one render-object list of a camera on the vertex-lit path, which is also
// where cameras go when the device cannot run programs. Every object draws with its shader's vertex-lit
// subshader (the lightmapped one when its lightmap exists), lit by its most important lights up to the device's
// fixed-function light count, and every pass goes through the batch collector. An object whose draw state equals
// the previous one's only joins the batch: no pass, light or lightmap is set again for it. Every array keeps its
// storage from run to run. Main thread only.

#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/RenderLoops/BatchRendering.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <vector>

class Light;

/// Whether a pass takes part in the vertex-lit loop for an object. `qualityOptions` are the render options the
/// quality level enables, `passOptions` those the pass requires.
bool PassMatchesVertexLit(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps);

/// The lights one object is lit by: `count` entries of the loop's light list from `first` on.
struct VertexLitLightRecord
{
    int first = 0;
    int count = 0;
};

/// What consecutive passes compare to decide whether they draw in one batch.
struct VertexLitDrawState
{
    int transformType = -1;
    float inverseScale = 1.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    /// Points into `lightList`; null before the first state.
    const Light* const* lights = nullptr;
    int lightCount = 0;
    int lightmapIndex = -1;
    Vector4f lightmapTilingOffset;
};

/// True when passes of the two states may share a batch.
bool CanBatchVertexLit(const VertexLitDrawState& a, const VertexLitDrawState& b);

class VertexLitRenderLoop
{
public:
    VertexLitRenderLoop();

    /// Prepares, sorts and draws the list; `opaque` chooses the sort order.
    void Run(RenderLoop& loop, RenderObjectList& objects, bool opaque);

    /// The passes of the last run, in drawing order.
    const std::vector<RenderPassRecord>& GetPasses() const { return m_Passes; }
    /// The lights the last run chose for the object at the index of its list.
    std::vector<const Light*> GetObjectLights(int objectIndex) const;

private:
    struct ObjectData
    {
        float inverseScale = 1.0f;
        VertexLitLightRecord lights;
        int subShaderIndex = -1;
    };

    void Prepare(const RenderObjectList& objects);
    void Draw(RenderLoop& loop, const RenderObjectList& objects);

    std::vector<ObjectData> m_Objects;
    std::vector<Light*> m_LightList;
    std::vector<Light*> m_Selected;
    std::vector<GatheredLight> m_Gathered;
    std::vector<RenderPassRecord> m_Passes;
    RenderPassSorter m_Sorter;
    BatchCollector m_Batch;
};
