#pragma once
// The forward render loop: draws one render-object list of a camera on the forward path. Per object it takes the
// shader's forward subshader (else its vertex-lit one, for the lightmapped or the unlit case), lets the light
// selection split the lights into the main light, per-pixel, per-vertex and harmonics lights, keeps the passes
// that apply, sorts them and draws: base, vertex and always passes through the batch collector, one additive pass
// per pixel light drawn at once. Every array keeps its storage from run to run. Main thread only.

#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/RenderLoops/BatchRendering.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <vector>

/// Whether a pass takes part in the forward loop for an object. `qualityOptions` are the render options the
/// quality level enables, `passOptions` those the pass requires.
bool PassMatchesForward(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                        bool vertexFallback, bool hasPixelLights);

/// What consecutive passes compare to decide whether they draw in one batch.
struct ForwardDrawState
{
    int transformType = -1;
    float inverseScale = 1.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int lightMode = 10;
    int passIndex = -1;
    const ForwardLightRecord* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapTilingOffset;
};

/// True when passes of the two states may share a batch.
bool CanBatchForward(const ForwardDrawState& a, const ForwardDrawState& b);

class ForwardRenderLoop
{
public:
    ForwardRenderLoop();

    /// Prepares, sorts and draws the list; `opaque` chooses the sort order.
    void Run(RenderLoop& loop, RenderObjectList& objects, bool opaque);

    /// The passes of the last run, in drawing order.
    const std::vector<RenderPassRecord>& GetPasses() const { return m_Passes; }

private:
    struct ObjectData
    {
        float inverseScale = 1.0f;
        int lightRecord = -1;
        int subShaderIndex = -1;
    };

    void Prepare(const RenderObjectList& objects);
    void Draw(RenderLoop& loop, const RenderObjectList& objects);
    ForwardLightRecord& NextLightRecord();
    /// Adds the object to the batch under the pass's channels when the pass was set; returns the channels.
    const ChannelAssigns* AddToBatch(const ChannelAssigns* channels, const RenderObjectEntry& object);

    std::vector<ObjectData> m_Objects;
    // Reused from run to run: the first m_LightRecordCount are this run's, the others keep their storage.
    std::vector<ForwardLightRecord> m_LightRecords;
    int m_LightRecordCount = 0;
    std::vector<GatheredLight> m_Gathered;
    std::vector<RenderPassRecord> m_Passes;
    RenderPassSorter m_Sorter;
    BatchCollector m_Batch;
};
