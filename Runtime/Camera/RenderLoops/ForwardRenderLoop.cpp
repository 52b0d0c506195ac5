/*
 * Draws a list of render objects on the forward path in three steps that must run in order:
 * preparation picks a subshader, a light record and the matching passes per object, the sorter
 * orders the resulting pass records, and the draw walk submits them. The steps talk through member
 * arrays: a pass record names its object by list index, and the object's data names its light
 * record by index, so the object list must keep its order until drawing ends. Free functions
 * decide which passes apply and which neighbouring states may share a batch. Compatible records
 * gather in the batch collector, which has to be flushed before anything is drawn outside it or
 * changes state it depends on.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace LightMode = Tintforge::LightMode;

namespace
{
    // Largest difference at which two fades or inverse scales still count as equal. Inverse scales
    // of 1.0 and 1.0000005 may share a batch, 1.0 and 1.00001 may not.
    constexpr float kBatchEpsilon = 0.000001f;

    struct QualityInputs
    {
        int options = 0;
        int pixelLightCount = 0;
    };

    // Without quality settings the pixel light count stays 0, while the render options are still
    // read.
    QualityInputs CurrentQuality()
    {
        QualityInputs inputs;
        inputs.options = GetQualityRenderOptions();
        if (const QualitySettings* quality = GetQualitySettingsPtr())
            inputs.pixelLightCount = quality->GetCurrent().pixelLightCount;
        return inputs;
    }

    // Null stands for both a missing shader and one without a parsed form, so callers need a
    // single check.
    Tintforge::IntShader* ParsedShader(const Shader* shader)
    {
        return shader != nullptr ? shader->GetParsedShader() : nullptr;
    }

    /// Under directional lights alone, what lights an object does not depend on where it stands.
    bool OnlyDirectionalLights(const LightManager& lights)
    {
        for (const LightManager::Entry& entry : lights.GetEntries())
        {
            // Entries without a light are passed over, and an empty list counts as directional
            // only. One light of another type is enough to turn the reuse of selections off for
            // the whole run.
            if (entry.light != nullptr && entry.light->GetType() != LightType::Directional)
                return false;
        }
        return true;
    }

    /// What else an object's light selection depends on.
    struct SelectionKey
    {
        int layer = -1;
        bool lightmapped = false;
        bool vertexFallback = false;
        bool noPixelLights = false;

        // Every field takes part in the comparison, so a new input that varies per object and
        // affects the selection has to become a field here, or objects would inherit the wrong
        // lights.
        bool operator==(const SelectionKey&) const = default;
    };

    /// The fade of the record's pixel light j: the last one fades, the others shine whole.
    float PixelLightFade(const ForwardLightRecord& lights, int j)
    {
        // With three pixel lights and a last fade of 0.4, the fades are 1, 1 and 0.4. A single
        // pixel light is also the last one and takes the fade.
        return j == lights.pixelLightCount - 1 ? lights.lastPixelLightFade : 1.0f;
    }

    /// One additive draw of the object's pass under a pixel light.
    void DrawUnderPixelLight(const RenderObjectEntry& object, int pass, int subShaderIndex, const Light& light,
                             float fade)
    {
        SetupForwardAddLight(light, fade);
        const ChannelAssigns* channels = object.material->SetPassWithShader(pass, object.shader, subShaderIndex);
        // No channels means the pass was not set, so the object is left out for this light rather
        // than drawn with whatever state came before.
        if (channels == nullptr)
            return;
        SetupObjectTransform(object.slot->worldMatrix, object.slot->transformType);
        object.renderer->Render(object.subsetIndex, *channels);
    }

    bool SameLights(const ForwardLightRecord& a, const ForwardLightRecord& b)
    {
        // Lights are compared in their stored order, so the same lights in another order count as
        // different. The cheap comparisons come first and usually spare the harmonics.
        if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount ||
            a.vertexLightCount != b.vertexLightCount || a.lights != b.lights)
            return false;
        // Bit for bit: batching is only a saving when the uploaded values are exactly equal.
        if (std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0)
            return false;
        return std::fabs(a.lastPixelLightFade - b.lastPixelLightFade) <= kBatchEpsilon &&
               std::fabs(a.lastVertexLightFade - b.lastVertexLightFade) <= kBatchEpsilon;
    }
} // namespace

bool PassMatchesForward(int qualityOptions, int passOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                        bool vertexFallback, bool hasPixelLights)
{
    // A pass is dropped when it requires an option the quality level lacks. If the pass requires
    // binary 01 and the quality offers 10, the masked result is 01 and the pass is out; a pass
    // that requires nothing gets through.
    if ((passOptions & ~qualityOptions) != 0)
        return false;
    // On the vertex fallback the three vertex modes exclude one another: an object that isn't
    // lightmapped takes Vertex, a lightmapped one takes VertexLM or VertexLMRGBM depending on the
    // encoding. The forward modes never match here.
    if (vertexFallback)
    {
        switch (lightMode)
        {
            case LightMode::Always:
                return true;
            case LightMode::Vertex:
                return !lightmapped;
            case LightMode::VertexLM:
                return lightmapped && !rgbmLightmaps;
            case LightMode::VertexLMRGBM:
                return lightmapped && rgbmLightmaps;
            default:
                return false;
        }
    }
    switch (lightMode)
    {
        case LightMode::Always:
        case LightMode::ForwardBase:
            return true;
        // The base pass is kept even without lights, but an additive pass has nothing to add
        // without a pixel light, so it gets no record.
        case LightMode::ForwardAdd:
            return hasPixelLights;
        default:
            return false;
    }
}

// Pointer and integer comparisons run ahead of the costlier look into the light records. The
// result is symmetric but, because of the tolerances, not transitive.
bool CanBatchForward(const ForwardDrawState& a, const ForwardDrawState& b)
{
    if (&a == &b)
        return true;
    if (a.transformType != b.transformType || a.material != b.material || a.shader != b.shader)
        return false;
    // The same record passes at once, and distinct records pass when their contents agree. A state
    // without lights batches with nothing but itself, which is how a default state forces the next
    // object to open a batch.
    if (a.lights == nullptr || b.lights == nullptr || (a.lights != b.lights && !SameLights(*a.lights, *b.lights)))
        return false;
    if (a.subShaderIndex != b.subShaderIndex || a.lightMode != b.lightMode || a.passIndex != b.passIndex)
        return false;
    if (std::fabs(a.inverseScale - b.inverseScale) > kBatchEpsilon || a.lightmapIndex != b.lightmapIndex)
        return false;
    // Compared as raw bytes, so even 0.0 and -0.0 in the tiling or offset keep two objects apart.
    return std::memcmp(&a.lightmapTilingOffset, &b.lightmapTilingOffset, sizeof(Vector4f)) == 0;
}

ForwardRenderLoop::ForwardRenderLoop()
{
    m_Batch.Reserve(128);
}

// Null channels are handed back unchanged and nothing is added. The caller stores the result, so a
// pass that failed to set leaves no channels for later objects to join with.
const ChannelAssigns* ForwardRenderLoop::AddToBatch(const ChannelAssigns* channels, const RenderObjectEntry& object)
{
    if (channels != nullptr)
        m_Batch.Add(object, channels);
    return channels;
}

// Hands out the next slot and grows the array only when all slots are taken: with 3 in use of 3, a
// fourth is appended and the count becomes 4. Growth can move the records, so a reference obtained
// earlier must not be used after this call. A reused slot still holds values from an earlier run.
ForwardLightRecord& ForwardRenderLoop::NextLightRecord()
{
    if (static_cast<size_t>(m_LightRecordCount) == m_LightRecords.size())
        m_LightRecords.emplace_back();
    return m_LightRecords[static_cast<size_t>(m_LightRecordCount++)];
}

void ForwardRenderLoop::Run(RenderLoop& loop, RenderObjectList& objects, bool opaque)
{
    Prepare(objects);
    m_Sorter.Sort(objects, m_Passes, opaque);
    Draw(loop, objects, opaque);
}

void ForwardRenderLoop::Prepare(const RenderObjectList& objects)
{
    // Only the count of light records is reset; clearing that array would destroy the records and
    // the storage they own.
    m_Objects.clear();
    m_Passes.clear();
    m_LightRecordCount = 0;

    const QualityInputs quality = CurrentQuality();
    const bool rgbmLightmaps = gGraphicsCaps.maxTextureUnits >= 3 && gGraphicsCaps.hasRGBMLightmaps;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const LightManager& lights = GetLightManager();
    // Under directional lights alone, an object's selection holds for every next one with the same key.
    const bool positionFree = OnlyDirectionalLights(lights);
    // Belongs to the newest light record and means nothing until one exists, hence the count check
    // where it is compared.
    SelectionKey lastKey;

    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderObjectEntry& object = objects[k];
        const bool lightmapped = object.IsLightmapped();
        // Each object gets an entry, even one that is skipped below, so that index k means the
        // same object in both lists. A skipped object keeps its light record at -1, which is
        // harmless because it has no pass record to lead there.
        m_Objects.emplace_back();
        ObjectData& data = m_Objects.back();

        const Tintforge::IntShader* parsed = ParsedShader(object.shader);
        if (parsed == nullptr)
            continue;
        int subShader = parsed->GetBestSubShader(Tintforge::LightingPath::Forward);
        bool vertexFallback = false;
        bool noPixelLights = false;
        // The selection is told when the chosen subshader has no additive pass, since pixel lights
        // beyond the base pass could not be drawn with it.
        if (subShader >= 0)
            noPixelLights = !parsed->GetSubShader(subShader).HasForwardAdd();
        else
        {
            // Reached only when the shader has no usable forward subshader. The vertex path
            // searched depends on whether the object is lightmapped, and an object that finds none
            // here either is not drawn by this loop.
            subShader = parsed->GetBestSubShader(lightmapped ? Tintforge::LightingPath::VertexLightmapped
                                                             : Tintforge::LightingPath::Vertex);
            vertexFallback = true;
        }
        if (subShader < 0)
            continue;

        data.subShaderIndex = subShader;
        // This is the index the next new record will get. It is right as it stands if a record is
        // added below and is lowered by one if the previous record is shared.
        data.lightRecord = m_LightRecordCount;
        data.inverseScale = object.slot->inverseScale;

        const SelectionKey key{object.layer, lightmapped, vertexFallback, noPixelLights};
        // Only the newest record is considered, so objects with alternating keys A, B, A select
        // three times, unless the merge below finds neighbouring results equal.
        if (positionFree && m_LightRecordCount > 0 && key == lastKey)
            data.lightRecord = m_LightRecordCount - 1;
        else
        {
            ForwardSelectionOptions options;
            options.vertexFallback = vertexFallback;
            options.pixelLightCount = quality.pixelLightCount;
            options.noPixelLights = noPixelLights;
            options.ambient = ambient;
            ForwardLightRecord& record = NextLightRecord();
            ForwardLightSelection(lights, MakeLitObject(*object.slot, object.layer, lightmapped), options, record,
                                  m_Gathered);
            // Neighbours lit alike share one record: comparing the two here, while both are fresh, spares the draw
            // loop comparing their lights to learn that they batch.
            if (m_LightRecordCount >= 2 &&
                SameLights(record, m_LightRecords[static_cast<size_t>(m_LightRecordCount - 2)]))
            {
                // Gives the slot back, so the next selection overwrites it. With records 0 to 4 in
                // use and 4 equal to 3, the count drops from 5 to 4 and the object points at 3.
                --m_LightRecordCount;
                data.lightRecord = m_LightRecordCount - 1;
            }
            // Set after a merge as well: the surviving record holds the same lights, so it is just
            // as valid for this key.
            lastKey = key;
        }
        const bool hasPixelLights = m_LightRecords[static_cast<size_t>(data.lightRecord)].pixelLightCount != 0;

        const Tintforge::SubShader& passes = parsed->GetSubShader(subShader);
        // The first scan stops at two matches, because each record must know whether its object is
        // multi-pass before the first record is made. With a base pass at 0, an additive pass at 1
        // and one pixel light, the matches are 0 and 1 and both records are multi-pass; with no
        // pixel light only 0 matches and the object is single-pass.
        int matches[2] = {-1, -1};
        int matchCount = 0;
        for (int i = 0; i < passes.GetPassCount() && matchCount < 2; ++i)
        {
            const Tintforge::Pass& pass = *passes.GetPass(i);
            if (PassMatchesForward(quality.options, pass.GetRequiredOptions(), pass.GetLightMode(), lightmapped,
                                   rgbmLightmaps, vertexFallback, hasPixelLights))
                matches[matchCount++] = i;
        }
        // Two matches are enough to know the object draws in several passes; every match is recorded.
        const bool multiPass = matchCount == 2;
        bool first = true;
        // Starts at the first match, since the passes before it were already rejected. With no
        // match the index is -1 and the loop does not run.
        for (int i = matches[0]; i >= 0 && i < passes.GetPassCount(); ++i)
        {
            const Tintforge::Pass& pass = *passes.GetPass(i);
            if (!PassMatchesForward(quality.options, pass.GetRequiredOptions(), pass.GetLightMode(), lightmapped,
                                    rgbmLightmaps, vertexFallback, hasPixelLights))
                continue;
            m_Passes.push_back(RenderPassRecord::Make(static_cast<int>(k), i, pass.GetLightMode(), first, multiPass));
            first = false;
        }
    }
}

bool ForwardRenderLoop::IsOrderFreeAdditive(const RenderObjectEntry& object, const RenderPassRecord& record) const
{
    // Property overrides live in the shared material from one object's draw to the next, so such an object keeps
    // its place.
    if (record.LightMode() != LightMode::ForwardAdd || object.customProperties)
        return false;
    const ObjectData& data = m_Objects[static_cast<size_t>(record.objectIndex)];
    const Tintforge::IntShader* parsed = ParsedShader(object.shader);
    if (parsed == nullptr || data.subShaderIndex < 0)
        return false;
    // The pass is looked up through the subshader chosen during preparation, because pass indices
    // mean something only within that subshader.
    const Tintforge::Pass* pass = parsed->GetSubShader(data.subShaderIndex).GetPass(record.PassIndex());
    if (pass == nullptr || pass->GetKind() != Tintforge::PassKind::Normal)
        return false;
    // What each draw adds sums to the same in any order (saturating on a fixed-point target, up to rounding on a
    // floating-point one), as long as no draw changes the depth that the others test against.
    const Tintforge::ShaderState& state = pass->GetState();
    // A missing blend or depth state counts as order-dependent, which merely sends the record down
    // the ordinary per-object path.
    if (state.blendState == nullptr || state.depthState == nullptr || state.depthState->sourceState.depthWrite != 0)
        return false;
    const GfxBlendState& blend = state.blendState->sourceState;
    // Both colour and alpha must add one to one. A source factor such as source alpha is also
    // refused, although the sum itself would not depend on order.
    return blend.srcBlend == BlendMode::One && blend.dstBlend == BlendMode::One &&
           blend.srcBlendAlpha == BlendMode::One && blend.dstBlendAlpha == BlendMode::One;
}

// Expands each record into one draw per pixel light, then sorts. If A and B are both lit by L1 and
// L2 with equal fades, the list A-L1, A-L2, B-L1, B-L2 becomes A-L1, B-L1, A-L2, B-L2, or the same
// with the L2 group first. These draws bypass the batch, so it must be empty on entry.
void ForwardRenderLoop::DrawAdditiveRunByLight(const RenderObjectList& objects, size_t begin, size_t end)
{
    m_AdditiveDraws.clear();
    for (size_t r = begin; r < end; ++r)
    {
        const RenderPassRecord& record = m_Passes[r];
        const ObjectData& data = m_Objects[static_cast<size_t>(record.objectIndex)];
        const ForwardLightRecord& lights = m_LightRecords[static_cast<size_t>(data.lightRecord)];
        for (int j = 0; j < lights.pixelLightCount; ++j)
        {
            AdditiveDraw draw;
            draw.light = lights.lights[static_cast<size_t>(j)];
            draw.fade = PixelLightFade(lights, j);
            draw.record = static_cast<uint32_t>(r);
            draw.sequence = static_cast<uint32_t>(m_AdditiveDraws.size());
            m_AdditiveDraws.push_back(draw);
        }
    }
    // Grouped by light and fade, which is what a light's values depend on; within a group in the list's order.
    std::sort(m_AdditiveDraws.begin(), m_AdditiveDraws.end(),
              [](const AdditiveDraw& a, const AdditiveDraw& b)
              {
                  // std::less gives a total order for pointers to unrelated objects, which the
                  // plain operator does not promise. The order of the groups follows addresses and
                  // carries no meaning.
                  if (a.light != b.light)
                      return std::less<const Light*>()(a.light, b.light);
                  // Comparing the bits gives a strict order for any float value, as std::sort
                  // requires, and groups only fades that are exactly equal.
                  const uint32_t fadeA = std::bit_cast<uint32_t>(a.fade);
                  const uint32_t fadeB = std::bit_cast<uint32_t>(b.fade);
                  if (fadeA != fadeB)
                      return fadeA < fadeB;
                  // std::sort is not stable, so the sequence number is what keeps the list's order
                  // within a group.
                  return a.sequence < b.sequence;
              });

    // Set again before each draw, as before each record: a renderer's own draw may leave another ambient.
    const RenderSettings* settings = GetRenderSettingsPtr();
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    for (const AdditiveDraw& draw : m_AdditiveDraws)
    {
        const RenderPassRecord& record = m_Passes[draw.record];
        const RenderObjectEntry& object = objects[static_cast<size_t>(record.objectIndex)];
        const ObjectData& data = m_Objects[static_cast<size_t>(record.objectIndex)];
        if (settings != nullptr)
            settings->SetupAmbient();
        // The inverse scale belongs to the object, and neighbours in the sorted list are usually
        // different objects, so it is set per draw.
        builtins.SetVector(BuiltinVector::Scale, Vector4f(0.0f, 0.0f, 0.0f, data.inverseScale));
        DrawUnderPixelLight(object, record.PassIndex(), data.subShaderIndex, *draw.light, draw.fade);
    }
}

void ForwardRenderLoop::Draw(RenderLoop& loop, const RenderObjectList& objects, bool opaque)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    SetNoShadowKeywords();
    device.SetViewMatrix(loop.viewMatrix);
    // A default state has no lights and therefore matches nothing, so the first record opens a
    // batch.
    ForwardDrawState previous;
    // The channels of the pass the open batch was set up with: an object joining it needs none of the set-up again
    // (the same material, pass, lights, lightmap and scale), only its place in the batch.
    const ChannelAssigns* batchChannels = nullptr;
    int32_t currentQueue = loop.queueRangeStart;
    const Matrix4x4f identity;

    for (size_t r = 0; r < m_Passes.size(); ++r)
    {
        const RenderPassRecord& record = m_Passes[r];
        const RenderObjectEntry& object = objects[static_cast<size_t>(record.objectIndex)];
        const ObjectData& data = m_Objects[static_cast<size_t>(record.objectIndex)];
        const ForwardLightRecord& lights = m_LightRecords[static_cast<size_t>(data.lightRecord)];
        SceneSlot& slot = *object.slot;
        BaseRenderer& renderer = *object.renderer;

        // Relies on the records being sorted by ascending queue. Objects already collected belong
        // to earlier queues and must reach the device before the renderables do. For queues 2000,
        // 2000, 2450 and a range that starts at 2000, this runs once, before the third object.
        if (object.queue > currentQueue)
        {
            m_Batch.Flush();
            loop.RenderRenderablesUpTo(object.queue);
            currentQueue = object.queue;
            // What the renderables drew may have changed any state: the next object sets its own up again.
            previous = ForwardDrawState();
        }

        ForwardDrawState state;
        state.transformType = slot.transformType;
        state.inverseScale = data.inverseScale;
        state.material = object.material;
        state.shader = object.shader;
        state.subShaderIndex = data.subShaderIndex;
        state.lightMode = record.LightMode();
        state.passIndex = record.PassIndex();
        state.lights = &lights;
        state.lightmapIndex = object.lightmapIndex;
        // A static batch's combined mesh carries final lightmap coordinates.
        state.lightmapTilingOffset =
            object.staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : object.lightmapTilingOffset;
        // A multi-pass object joins a batch only if it is part of a static batch. Additive records
        // open a new one each time because they draw at once, and the flush puts everything
        // collected so far ahead of them.
        const bool newBatch = (object.staticBatchIndex == 0 && record.IsMulti()) ||
                              state.lightMode == LightMode::ForwardAdd || !CanBatchForward(state, previous);
        if (newBatch)
        {
            m_Batch.Flush();
            // Replaced only when a batch opens, so later objects are compared with the batch's
            // first state. Comparing with the latest neighbour instead would let small scale
            // differences add up along a long batch.
            previous = state;
            batchChannels = nullptr;
        }
        const bool customProperties = object.customProperties;
        // The shortcut needs valid channels: if the pass could not be set for the object that
        // opened the batch, the next matching object goes through the full set-up again.
        if (!newBatch && !customProperties && batchChannels != nullptr)
        {
            m_Batch.Add(object, batchChannels);
            continue;
        }

        // The opaque list draws all of a queue's first passes before its additive ones, so a run of order-free
        // additive records sees the depth its objects' first passes left.
        if (opaque && IsOrderFreeAdditive(object, record))
        {
            // The run ends at the first record of another queue or one that is not order-free, so
            // no queue change or property override can fall inside it. The batch was already
            // flushed, since an additive record opens a new one.
            size_t end = r + 1;
            while (end < m_Passes.size())
            {
                const RenderPassRecord& next = m_Passes[end];
                const RenderObjectEntry& nextObject = objects[static_cast<size_t>(next.objectIndex)];
                if (nextObject.queue != object.queue || !IsOrderFreeAdditive(nextObject, next))
                    break;
                ++end;
            }
            // A lone record gains nothing from grouping and takes the ordinary additive case
            // below.
            if (end - r >= 2)
            {
                DrawAdditiveRunByLight(objects, r, end);
                // The loop's own increment then moves on to the end of the run: for a run of 4, 5
                // and 6 the end is 7, r becomes 6 and the next record is 7.
                r = end - 1;
                continue;
            }
        }

        if (settings != nullptr)
            settings->SetupAmbient();
        device.GetBuiltinParamValues().SetVector(BuiltinVector::Scale, Vector4f(0.0f, 0.0f, 0.0f, data.inverseScale));
        if (customProperties)
        {
            // The overrides go into the shared material's values, which the device reads when it draws: what
            // the batch holds is drawn before they are applied, and nothing joins this object.
            m_Batch.Flush();
            batchChannels = nullptr;
            // Clearing the material makes the next comparison fail, so the next object sets the
            // pass up itself instead of inheriting these overrides. If no overrides were applied,
            // the batch stays open to others.
            if (renderer.ApplyCustomProperties(object.materialIndex))
                previous.material = nullptr;
        }

        Material& material = *object.material;
        Shader* shader = object.shader;
        const int pass = record.PassIndex();
        switch (record.LightMode())
        {
            case LightMode::Always:
            {
                device.DisableLights(0);
                SetupLightmaps(lightmaps, state.lightmapIndex, state.lightmapTilingOffset, false);
                batchChannels = AddToBatch(material.SetPassWithShader(pass, shader, data.subShaderIndex), object);
                break;
            }
            case LightMode::Vertex:
            case LightMode::VertexLM:
            case LightMode::VertexLMRGBM:
            {
                device.SetWorldMatrix(identity);
                SetupLightmaps(lightmaps, state.lightmapIndex, state.lightmapTilingOffset, true);
                // The light array holds the pixel lights first and the vertex lights right after
                // them. With 2 pixel and 3 vertex lights the pointer starts at entry 2 and covers
                // entries 2 to 4.
                SetupVertexLightsForPass(lights.vertexLightCount, lights.lights.data() + lights.pixelLightCount);
                batchChannels = AddToBatch(material.SetPassWithShader(pass, shader, data.subShaderIndex), object);
                break;
            }
            case LightMode::ForwardBase:
            {
                device.SetWorldMatrix(identity);
                SetupForwardBaseLights(lights);
                SetupLightmaps(lightmaps, state.lightmapIndex, state.lightmapTilingOffset, false);
                batchChannels = AddToBatch(material.SetPassWithShader(pass, shader, data.subShaderIndex), object);
                // Resets the shadow keywords after the pass has been set with them, so that the
                // following records do not start with this object's choice.
                SetNoShadowKeywords();
                break;
            }
            case LightMode::ForwardAdd:
            {
                // The object is drawn once per pixel light without entering the batch, and the
                // batch channels stay null, so no later record can join it.
                for (int j = 0; j < lights.pixelLightCount; ++j)
                    DrawUnderPixelLight(object, pass, data.subShaderIndex, *lights.lights[static_cast<size_t>(j)],
                                        PixelLightFade(lights, j));
                break;
            }
            // Not reached with records from the preparation, since PassMatchesForward admits only
            // the modes handled above.
            default:
                break;
        }
    }

    // The last batch is still waiting here. It must be drawn before the remaining renderables,
    // which come after all objects of the list.
    m_Batch.Flush();
    SetNoShadowKeywords();
    loop.RenderRemainingRenderables();
    // Set again because the renderables may have left another view matrix, so whoever draws next
    // starts from the loop's own.
    device.SetViewMatrix(loop.viewMatrix);
}
