#pragma once
// The forward render loop: draws one render-object list of a camera on the forward path. Per object it takes the
// shader's forward subshader (else its vertex-lit one, for the lightmapped or the unlit case), lets the light
// selection split the lights into the main light, per-pixel, per-vertex and harmonics lights, keeps the passes
// that apply, sorts them and draws: base, vertex and always passes through the batch collector, one additive pass
// per pixel light drawn at once. In the opaque list, a queue's additive passes that blend one plus one without
// writing depth draw light by light rather than object by object: their sum does not depend on the order, and
// a light's values then stay set from draw to draw. Every array keeps its storage from run to run. Main thread
// only.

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

    /// The passes of the last run, in drawing order; a run of order-free additive passes draws its records'
    /// lights grouped by light.
    const std::vector<RenderPassRecord>& GetPasses() const { return m_Passes; }

private:
    struct ObjectData
    {
        float inverseScale = 1.0f;
        int lightRecord = -1;
        int subShaderIndex = -1;
    };

    /// One additive draw of a run: a pass record's object under one of its pixel lights.
    struct AdditiveDraw
    {
        const Light* light = nullptr;
        float fade = 1.0f;
        /// Index in m_Passes.
        uint32_t record = 0;
        /// Place in the run's own order, which breaks ties.
        uint32_t sequence = 0;
    };

    void Prepare(const RenderObjectList& objects);
    void Draw(RenderLoop& loop, const RenderObjectList& objects, bool opaque);
    /// Whether the record's additive pass may draw in any order with other such passes of its queue.
    bool IsOrderFreeAdditive(const RenderObjectEntry& object, const RenderPassRecord& record) const;
    /// Draws the additive records [begin, end) light by light; every record in it is order-free.
    void DrawAdditiveRunByLight(const RenderObjectList& objects, size_t begin, size_t end);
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
    std::vector<AdditiveDraw> m_AdditiveDraws;
};
