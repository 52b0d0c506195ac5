/*
 * Draws a list of render objects in three steps that share the member arrays: choosing subshader,
 * lights and passes for each object, sorting the pass records, then walking them and setting
 * device state. A record finds its object by index, so the list and m_Objects must stay in step
 * throughout. While drawing, a pass whose state equals the previous one's can go straight into the
 * pending batch; the batch is flushed when the state differs, when renderables come in between and
 * before material overrides are applied.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"

#include <cmath>
#include <cstring>

namespace LightMode = Tintforge::LightMode;

namespace
{
    constexpr float kBatchEpsilon = 0.000001f;

    /// Whether the lightmap settings hold a lightmap for the index: an index past the loaded lightmaps draws
    /// the object unlit by lightmaps, whatever the renderer says.
    bool HasLightmap(const LightmapSettings* settings, int lightmapIndex)
    {
        // Missing settings and an entry without a texture both count as no lightmap, which sends
        // the object to the plain vertex subshader and passes.
        return settings != nullptr && settings->GetLightmapData(lightmapIndex).lightmap != 0;
    }
} // namespace

bool PassMatchesVertexLit(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps)
{
    // A pass is out when it requires an option bit that the quality level lacks: required 6 with 2
    // enabled leaves 4, which is not zero.
    if ((passOptions & ~qualityOptions) != 0 || lightMode > LightMode::VertexLMRGBM)
        return false;
    switch (lightMode)
    {
        case LightMode::Always:
            return true;
        case LightMode::Vertex:
            return !lightmapped;
        // The two lightmap modes exclude each other, so a lightmapped object draws with the passes
        // of one encoding and not both.
        case LightMode::VertexLM:
            return lightmapped && !rgbmLightmaps;
        case LightMode::VertexLMRGBM:
            return lightmapped && rgbmLightmaps;
        default:
            return false;
    }
}

bool CanBatchVertexLit(const VertexLitDrawState& a, const VertexLitDrawState& b)
{
    if (&a == &b)
        return true;
    if (a.transformType != b.transformType || a.material != b.material || a.shader != b.shader)
        return false;
    // A state that was never filled has null lights, so the first pass of a run matches nothing
    // and starts a batch.
    if (a.lights == nullptr || b.lights == nullptr || a.lightCount != b.lightCount)
        return false;
    // Compared entry by entry, because each object has its own range of the light list and equal
    // lights sit at different addresses. Order counts too: lights A, B and B, A do not match.
    for (int i = 0; i < a.lightCount; ++i)
        if (a.lights[i] != b.lights[i])
            return false;
    if (a.subShaderIndex != b.subShaderIndex || a.passIndex != b.passIndex)
        return false;
    if (std::fabs(a.inverseScale - b.inverseScale) > kBatchEpsilon || a.lightmapIndex != b.lightmapIndex)
        return false;
    return std::memcmp(&a.lightmapTilingOffset, &b.lightmapTilingOffset, sizeof(Vector4f)) == 0;
}

VertexLitRenderLoop::VertexLitRenderLoop()
{
    m_Objects.reserve(256);
    m_Batch.Reserve(128);
}

std::vector<const Light*> VertexLitRenderLoop::GetObjectLights(int objectIndex) const
{
    std::vector<const Light*> lights;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= m_Objects.size())
        return lights;
    const VertexLitLightRecord& record = m_Objects[static_cast<size_t>(objectIndex)].lights;
    for (int i = 0; i < record.count; ++i)
        lights.push_back(m_LightList[static_cast<size_t>(record.first + i)]);
    return lights;
}

void VertexLitRenderLoop::Run(RenderLoop& loop, RenderObjectList& objects, bool opaque)
{
    Prepare(objects);
    m_Sorter.Sort(objects, m_Passes, opaque);
    Draw(loop, objects);
}

void VertexLitRenderLoop::Prepare(const RenderObjectList& objects)
{
    m_Objects.clear();
    m_Passes.clear();
    m_LightList.clear();

    GetGfxDevice().ResetCachedPassState();
    const int qualityOptions = GetQualityRenderOptions();
    const bool rgbmLightmaps = gGraphicsCaps.maxTextureUnits >= 3 && gGraphicsCaps.hasRGBMLightmaps;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const LightManager& lights = GetLightManager();

    for (size_t n = 0; n < objects.size(); ++n)
    {
        const RenderObjectEntry& object = objects[n];
        const bool lightmapped = HasLightmap(lightmaps, object.lightmapIndex);
        // Added before the object can be skipped, so index n means the same object here and in the
        // list. A skipped object keeps the defaults, and no pass record refers to it.
        m_Objects.emplace_back();
        ObjectData& data = m_Objects.back();

        const Tintforge::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        const int subShader = parsed != nullptr
                                  ? parsed->GetBestSubShader(lightmapped ? Tintforge::LightingPath::VertexLightmapped
                                                                         : Tintforge::LightingPath::Vertex)
                                  : -1;
        if (subShader < 0)
            continue;
        data.subShaderIndex = subShader;
        data.inverseScale = object.slot->inverseScale;
        VertexLitLightSelection(lights, MakeLitObject(*object.slot, object.layer, lightmapped), m_Selected, m_Gathered);
        // Kept as an offset because the light list may move in memory while later objects append
        // to it; Draw forms pointers once it is complete. With two lights for the first object and
        // three for the second, the ranges are first 0, count 2 and first 2, count 3.
        data.lights.first = static_cast<int>(m_LightList.size());
        data.lights.count = static_cast<int>(m_Selected.size());
        m_LightList.insert(m_LightList.end(), m_Selected.begin(), m_Selected.end());

        const Tintforge::SubShader& passes = parsed->GetSubShader(subShader);
        auto matches = [&](int i)
        {
            const Tintforge::Pass& pass = *passes.GetPass(i);
            return PassMatchesVertexLit(qualityOptions, pass.GetRequiredOptions(), pass.GetLightMode(), lightmapped,
                                        rgbmLightmaps);
        };
        // Counted ahead because the first record already has to say whether more passes follow.
        // Two matches settle that, so the count stops there.
        int matchCount = 0;
        for (int i = 0; i < passes.GetPassCount() && matchCount < 2; ++i)
            matchCount += matches(i) ? 1 : 0;
        const bool multiPass = matchCount == 2;
        bool first = true;
        for (int i = 0; i < passes.GetPassCount(); ++i)
        {
            if (!matches(i))
                continue;
            m_Passes.push_back(
                RenderPassRecord::Make(static_cast<int>(n), i, passes.GetPass(i)->GetLightMode(), first, multiPass));
            first = false;
        }
    }
}

void VertexLitRenderLoop::Draw(RenderLoop& loop, const RenderObjectList& objects)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    device.SetViewMatrix(loop.viewMatrix);
    SetCombinerReuseAllowed(true);
    VertexLitDrawState previous;
    const ChannelAssigns* previousChannels = nullptr;
    int32_t currentQueue = loop.queueRangeStart;
    // How many passes have joined since the last split. Of three equal ones the first has 0 and
    // sets everything up; the next two have 1 and 2 and only go into the batch.
    int joined = 0;
    const Matrix4x4f identity;

    for (const RenderPassRecord& record : m_Passes)
    {
        const RenderObjectEntry& object = objects[static_cast<size_t>(record.objectIndex)];
        const ObjectData& data = m_Objects[static_cast<size_t>(record.objectIndex)];
        SceneSlot& slot = *object.slot;
        BaseRenderer& renderer = *object.renderer;

        // Renderables of queues up to this one go between the objects, so the pending batch has to
        // be drawn before them to keep the queue order.
        if (object.queue > currentQueue)
        {
            m_Batch.Flush();
            // A renderable draws with state of its own.
            SetCombinerReuseAllowed(false);
            loop.RenderRenderablesUpTo(object.queue);
            SetCombinerReuseAllowed(true);
            currentQueue = object.queue;
            joined = 0;
        }

        VertexLitDrawState state;
        state.transformType = slot.transformType;
        state.inverseScale = data.inverseScale;
        state.material = object.material;
        state.shader = object.shader;
        state.subShaderIndex = data.subShaderIndex;
        state.passIndex = record.PassIndex();
        state.lights = m_LightList.data() + data.lights.first;
        state.lightCount = data.lights.count;
        state.lightmapIndex = object.lightmapIndex;
        // A static batch's combined mesh carries final lightmap coordinates.
        state.lightmapTilingOffset =
            object.staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : object.lightmapTilingOffset;
        if (state.lightmapIndex != previous.lightmapIndex)
            device.ResetCachedPassState();

        // An object with several passes starts a new batch for each of them unless it belongs to a
        // static batch; other passes split only where the state differs.
        if ((object.staticBatchIndex == 0 && record.IsMulti()) || !CanBatchVertexLit(state, previous))
        {
            m_Batch.Flush();
            previous = state;
            joined = 0;
        }
        else
            ++joined;

        device.SetWorldMatrix(identity);
        if (settings != nullptr)
            settings->SetupAmbient();
        device.GetBuiltinParamValues().SetVector(BuiltinVector::Scale, Vector4f(0.0f, 0.0f, 0.0f, data.inverseScale));

        bool customProperties = false;
        if (object.customProperties)
        {
            // The overrides go into the shared material's values: what the batch holds is drawn first.
            m_Batch.Flush();
            customProperties = renderer.ApplyCustomProperties(object.materialIndex);
        }
        if (customProperties)
        {
            // With the material cleared the next pass can't compare equal, so it sets the pass
            // again instead of drawing with this object's overrides.
            previous.material = nullptr;
            joined = 0;
        }
        else if (joined > 0 && previousChannels != nullptr)
        {
            // Everything the pass needs is set already.
            m_Batch.Add(object, previousChannels);
            continue;
        }

        SetupLightmaps(lightmaps, state.lightmapIndex, state.lightmapTilingOffset, true);
        SetupVertexLightsForPass(data.lights.count, m_LightList.data() + data.lights.first);
        // Null means there is nothing to draw with. The object is left out, and an equal one after
        // it tries to set the pass again.
        previousChannels = object.material->SetPassWithShader(record.PassIndex(), object.shader, data.subShaderIndex);
        if (previousChannels != nullptr)
            m_Batch.Add(object, previousChannels);
    }

    // The last batch is still pending when the loop ends, and it must be drawn before the
    // renderables that follow.
    m_Batch.Flush();
    SetCombinerReuseAllowed(false);
    device.SetViewMatrix(loop.viewMatrix);
    loop.RenderRemainingRenderables();
}
