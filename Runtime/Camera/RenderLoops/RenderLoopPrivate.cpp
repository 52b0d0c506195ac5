/*
 * Turns a camera's visible slots into sorted draws. RunRenderLoop copies what the loops need of
 * each renderer into one entry per material, splits the entries by queue into the loop's two
 * lists, then runs the path's loop on the opaque list, draws the skybox and runs the transparent
 * list. BeginQueueRange has to come before each list, because it places the cursor that
 * RenderRenderablesUpTo moves through the render manager's custom objects. The sorting half orders
 * pass records, which refer to entries by index, so a record means something only together with
 * the list it was made from. RenderSceneWithReplacement is a separate path that uses neither the
 * loop's lists nor its cursor.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

namespace
{
    // An empty material slot yields the missing material, so the renderer still gets an entry for
    // it and the callers can dereference the result.
    Material* ResolveMaterial(const BaseRenderer& renderer, int index)
    {
        Material* material = renderer.GetMaterial(index);
        return material != nullptr ? material : GetMissingMaterial();
    }

    /// The keys both orders share after their first ones: static batch, material, pass, then `distance`'s
    /// direction for the opaque order only.
    int CompareCommonKeys(const RenderObjectEntry& a, const RenderObjectEntry& b, const RenderPassRecord& pa,
                          const RenderPassRecord& pb)
    {
        // In the opaque order every first pass of a queue precedes all its additional passes,
        // whatever their materials. In the transparent order this decides only between objects at
        // equal distance.
        if (pa.IsFirst() != pb.IsFirst())
            return pa.IsFirst() ? -1 : 1;
        if (a.staticBatchIndex != b.staticBatchIndex)
            return a.staticBatchIndex < b.staticBatchIndex ? -1 : 1;
        // The material slot counts only outside static batches. Inside one it is passed over, so
        // two parts of batch 3 that use the same material from slots 0 and 1 stay neighbours.
        if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex ? -1 : 1;
        // The instance ID has no meaning as an order; it only brings the draws of one material
        // together.
        const int32_t idA = a.material->GetInstanceID();
        const int32_t idB = b.material->GetInstanceID();
        if (idA != idB)
            return idA < idB ? -1 : 1;
        if (pa.PassIndex() != pb.PassIndex())
            return pa.PassIndex() < pb.PassIndex() ? -1 : 1;
        // Zero leaves the decision to the caller, which goes on to distance or object index.
        return 0;
    }

    // One renderer and material pair that found a subshader in the replacement; pairs without one
    // never become an entry.
    struct ReplacementEntry
    {
        // View-space z of the bounds' centre: the larger value is the nearer object, so -2 lies in
        // front of -10.
        float viewZ;
        int subShaderIndex;
        Material* material;
        SceneSlot* slot;
        // Needed again at draw time, for both the custom properties and the subset that belong to
        // this material slot.
        int materialIndex;
    };

    /// The replacement subshader for a material: 0 without a tag; else the first one carrying the material's
    /// value of the tag, -1 when the material has no such value or the replacement no such subshader.
    int ReplacementSubShader(const Material& material, const Tintforge::IntShader& replacement, int tagId)
    {
        if (tagId < 0)
            return 0;
        const Shader* shader = material.GetShader();
        const Tintforge::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        // A material without a parsed shader counts as one without the tag, and its pair is
        // skipped.
        const int value = parsed != nullptr ? parsed->GetTag(tagId, true) : -1;
        if (value < 0)
            return -1;
        // The lowest index wins when several subshaders carry the same value, so their order in
        // the replacement shader matters.
        for (int i = 0; i < replacement.GetSubShaderCount(); ++i)
        {
            const Tintforge::ShaderTagMap& tags = replacement.GetSubShader(i).GetTags();
            const auto found = tags.find(tagId);
            if (found != tags.end() && found->second == value)
                return i;
        }
        return -1;
    }
} // namespace

// [SECTION] Sorting

namespace
{
    /// The order of both lists: true when pass `pa` draws before `pb`.
    struct PassOrder
    {
        // Held by reference and indexed by each record's objectIndex: the list must outlive the
        // comparison and must not change during it.
        const RenderObjectList& objects;
        bool opaque;

        bool operator()(const RenderPassRecord& pa, const RenderPassRecord& pb) const
        {
            const RenderObjectEntry& a = objects[static_cast<size_t>(pa.objectIndex)];
            const RenderObjectEntry& b = objects[static_cast<size_t>(pb.objectIndex)];
            if (a.queue != b.queue)
                return a.queue < b.queue;
            // Transparent objects blend over what lies behind them: farthest first, whatever the material.
            if (!opaque && a.distance != b.distance)
                return a.distance < b.distance;
            if (const int common = CompareCommonKeys(a, b, pa, pb); common != 0)
                return common < 0;
            // Opaque objects nearest first, so the depth test rejects what they hide.
            if (opaque && a.distance != b.distance)
                return a.distance > b.distance;
            // Objects equal in every key keep the order of the list. Without this, std::sort,
            // which is not stable, could swap them from one frame to the next.
            return pa.objectIndex < pb.objectIndex;
        }
    };
} // namespace

void SortRenderPasses(const RenderObjectList& objects, std::vector<RenderPassRecord>& passes, bool opaque)
{
    std::sort(passes.begin(), passes.end(), PassOrder{objects, opaque});
}

void RenderPassSorter::Sort(const RenderObjectList& objects, std::vector<RenderPassRecord>& passes, bool opaque)
{
    // Opaque and transparent each have their own slot; with a shared one, each list would
    // overwrite the other's order and neither could be reused.
    LastOrder& last = m_Last[opaque ? 0 : 1];
    const PassOrder order{objects, opaque};
    // The equality test must come first: it ensures that the indices in the kept order are those
    // of the current passes and so fit the current list. Equal records do not mean equal keys,
    // since distance, queue and material live in the objects; is_sorted therefore compares the
    // kept order against today's values.
    if (passes == last.unsorted && std::is_sorted(last.sorted.begin(), last.sorted.end(), order))
    {
        passes = last.sorted;
        return;
    }
    // Saved before the sort, which works in place: the next call compares its own unsorted input
    // with this copy.
    last.unsorted = passes;
    std::sort(passes.begin(), passes.end(), order);
    last.sorted = passes;
}

// [SECTION] The per-camera loop

RenderLoop::RenderLoop(Camera& owner)
    : camera(&owner), forward(std::make_unique<ForwardRenderLoop>()), vertexLit(std::make_unique<VertexLitRenderLoop>())
{
}

// Defined here, where both loop classes are complete; the unique_ptr members could not delete the
// types that the header only declares.
RenderLoop::~RenderLoop() = default;

void RenderLoop::BeginQueueRange(int32_t start, int32_t end)
{
    queueRangeStart = start;
    queueRangeEnd = end;
    m_NextRenderable = 0;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        const std::vector<RenderManager::CustomRenderObject>& objects = manager->GetCustomRenderObjects();
        // Relies on the custom objects being in ascending queue order. For the range starting at
        // 2501, an object of queue 2450 is stepped over and one of queue 2501 is the first to be
        // called.
        while (m_NextRenderable < objects.size() && objects[m_NextRenderable].queue < start)
            ++m_NextRenderable;
    }
}

void RenderLoop::CleanupAfterRendering()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (int i = 0; i < temporaryTextureCount; ++i)
    {
        if (pool != nullptr)
            pool->ReleaseTempBuffer(temporaryTextures[i]);
        temporaryTextures[i] = nullptr;
    }
    // With the count back at zero, the next frame fills the array from its start, and a second
    // call gives no texture back twice.
    temporaryTextureCount = 0;
    Tintforge::ReleaseGrabTextures();
}

void RenderLoop::RenderRenderablesUpTo(int32_t queue)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // A renderable may register or leave while it draws: the list is read afresh for every entry.
    while (m_NextRenderable < manager->GetCustomRenderObjects().size())
    {
        // Copied, not referenced: the call below may change the vector and leave a reference
        // dangling.
        const RenderManager::CustomRenderObject entry = manager->GetCustomRenderObjects()[m_NextRenderable];
        // The cursor stays on this entry, so a later call with a higher queue picks it up.
        if (entry.queue > queue)
            break;
        // Skipped and null entries are passed too, so the walk moves on even when nothing is
        // drawn.
        ++m_NextRenderable;
        if (!skipRenderables && entry.object != nullptr)
            entry.object->RenderRenderable();
    }
}

void RenderLoop::RenderRemainingRenderables()
{
    // The range's end is exclusive: the opaque list's 2501 gives queues up to 2500, the
    // transparent list's 5000 gives queues up to 4999.
    RenderRenderablesUpTo(queueRangeEnd - 1);
}

// A mask of pass options, with zero for none.
int GetQualityRenderOptions()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return 0;
    return quality->GetCurrent().softVegetation ? Tintforge::PassOption::SoftVegetation : 0;
}

// The slot must have an owner, as the world bounds are read from it unchecked.
LitObject MakeLitObject(const SceneSlot& slot, int layer, bool lightmapped)
{
    LitObject object;
    object.worldBounds = slot.owner->m_WorldAABB;
    // The slot keeps the local bounds its matrix draws with.
    object.localBounds = slot.bounds;
    object.worldMatrix = slot.worldMatrix;
    object.inverseScale = slot.inverseScale;
    // The mask keeps the shift below 32, where it is defined: layer 8 gives 256, and 33 wraps to
    // layer 1.
    object.layerMask = 1u << (static_cast<uint32_t>(layer) & 31u);
    object.lightmapped = lightmapped;
    return object;
}

// The caller owns the loop and hands it back through DeleteRenderLoop.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

// [SECTION] Dispatch

namespace
{
    // The slot at position k has its renderer fetched at step k - D and its material lists at k -
    // D/2, then is used at step k. The second fetch reads the renderer itself, so it must not come
    // as early as the first.
    constexpr size_t kMaterialPrefetchDistance = kRendererPrefetchDistance / 2;
} // namespace

void RunRenderLoop(Camera& camera, RenderLoop& loop, RenderingPath path, const std::vector<SceneSlot*>& visible,
                   bool skipRenderables)
{
    loop.camera = &camera;
    loop.viewMatrix = camera.GetWorldToCameraMatrix();
    loop.cameraPosition = camera.GetPosition();
    loop.orthographic = camera.GetOrthographic();
    loop.skipRenderables = skipRenderables;
    // Clearing keeps the capacity. The entries hold raw pointers to slots, renderers and
    // materials, and are rebuilt from the visible list on every run.
    loop.opaque.clear();
    loop.transparent.clear();

    // Neighbours mostly share a material: its queue and shader are asked once for a row of them. Nothing in this
    // loop changes a material.
    const Material* lastMaterial = nullptr;
    int lastQueue = 0;
    Shader* lastShader = nullptr;
    for (size_t n = 0; n < visible.size(); ++n)
    {
        if (n + kRendererPrefetchDistance < visible.size() && visible[n + kRendererPrefetchDistance] != nullptr)
            PrefetchSlotRenderer(*visible[n + kRendererPrefetchDistance]);
        // Halfway there the renderer has arrived, and tells where its material lists are.
        if (n + kMaterialPrefetchDistance < visible.size())
        {
            const SceneSlot* ahead = visible[n + kMaterialPrefetchDistance];
            if (ahead != nullptr && ahead->owner != nullptr && ahead->owner->m_Renderer != nullptr)
                ahead->owner->m_Renderer->PrefetchMaterialLists();
        }
        SceneSlot* slot = visible[n];
        if (slot == nullptr || slot->owner == nullptr || slot->owner->m_Renderer == nullptr)
            continue;
        BaseRenderer& renderer = *slot->owner->m_Renderer;
        // The slot's bounds are local: their centre goes through the world matrix.
        const Vector3f center = slot->worldMatrix.MultiplyPoint3(slot->bounds.m_Center);
        const float viewZ = loop.viewMatrix.MultiplyPoint3(center).z;
        // Both forms grow towards the camera, so one comparison serves either projection. In
        // perspective, a centre 3 units away gives -9 and one 5 units away gives -25; the opaque
        // order takes -9 first, the transparent order -25.
        const float distance = loop.orthographic ? viewZ : -SqrMagnitude(center - loop.cameraPosition);
        RenderObjectEntry common;
        common.staticBatchIndex = renderer.GetStaticBatchIndex();
        common.distance = distance;
        common.viewDepth = -viewZ;
        common.slot = slot;
        common.renderer = &renderer;
        common.meshRenderer = renderer.GetRendererType() == RendererType::Mesh;
        // The renderer type is the only check behind this downcast; every other kind keeps a null
        // mesh.
        if (common.meshRenderer)
            common.mesh = static_cast<MeshRenderer&>(renderer).GetMeshForRendering();
        common.lightmapTilingOffset = renderer.GetLightmapTilingOffset();
        common.lightmapIndex = static_cast<int16_t>(renderer.GetLightmapIndex());
        // The scene node keeps the game object's layer up to date, and lies in the renderer's lines already.
        common.layer = static_cast<uint8_t>(slot->owner->m_Layer & 31);
        common.customProperties = renderer.HasCustomProperties();
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i)
        {
            Material* material = ResolveMaterial(renderer, i);
            // The queue is read from the material only when it differs from the one before, across
            // renderers as well as within one.
            if (material != lastMaterial)
            {
                lastMaterial = material;
                lastQueue = material->GetRenderQueue();
                lastShader = material->GetShader();
            }
            // Made where it is kept rather than built aside and copied in: the entry is large.
            RenderObjectEntry& entry =
                (lastQueue <= kLastOpaqueRenderQueue ? loop.opaque : loop.transparent).emplace_back(common);
            entry.material = material;
            entry.queue = lastQueue;
            entry.subsetIndex = static_cast<uint16_t>(renderer.GetSubsetIndex(i));
            entry.materialIndex = i;
            entry.shader = lastShader;
        }
    }

    loop.BeginQueueRange(0, kLastOpaqueRenderQueue + 1);
    switch (path)
    {
        case RenderingPath::Forward:
            loop.forward->Run(loop, loop.opaque, true);
            break;
        case RenderingPath::Deferred:
            FENRA_ERROR("Pre-pass rendering loop should never happen on this platform!");
            break;
        default:
            loop.vertexLit->Run(loop, loop.opaque, true);
            break;
    }
    // Drawn before the transparent list, whose objects blend over what is already in the target.
    camera.RenderSkybox();
    loop.BeginQueueRange(kLastOpaqueRenderQueue + 1, kRenderQueueRangeEnd);
    if (path == RenderingPath::Forward || path == RenderingPath::Deferred)
        loop.forward->Run(loop, loop.transparent, false);
    else
        loop.vertexLit->Run(loop, loop.transparent, false);
    // What follows a camera's loop (image filters, the GUI, the platform) may issue API calls of its own.
    GetGfxDevice().ReleaseApiBindings();
}

// [SECTION] Replacement shaders

void RenderSceneWithReplacement(const std::vector<SceneSlot*>& visible, Shader* replacementShader,
                                const std::string& replacementTag)
{
    const Tintforge::IntShader* replacement =
        replacementShader != nullptr ? replacementShader->GetParsedShader() : nullptr;
    if (replacement == nullptr)
        return;
    // Minus one stands for no tag, and ReplacementSubShader then picks subshader 0 for every
    // material.
    const int tagId = replacementTag.empty() ? -1 : Tintforge::ShaderTags::GetTagId(replacementTag);
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    const Matrix4x4f view = camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f();

    // Kept from call to call, like the loops' lists.
    static std::vector<ReplacementEntry> s_Entries;
    // The list is static and shared by all calls, so a call must finish before another begins.
    s_Entries.clear();
    for (SceneSlot* slot : visible)
    {
        if (slot == nullptr || slot->owner == nullptr || slot->owner->m_Renderer == nullptr)
            continue;
        const BaseRenderer& renderer = *slot->owner->m_Renderer;
        const float viewZ = view.MultiplyPoint3(slot->worldMatrix.MultiplyPoint3(slot->bounds.m_Center)).z;
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            Material* material = ResolveMaterial(renderer, i);
            const int subShader = ReplacementSubShader(*material, *replacement, tagId);
            if (subShader >= 0)
                s_Entries.push_back({viewZ, subShader, material, slot, i});
        }
    }
    std::sort(s_Entries.begin(), s_Entries.end(),
              [](const ReplacementEntry& a, const ReplacementEntry& b)
              {
                  // Grouping by subshader comes before distance, so nearest first holds only
                  // within one subshader.
                  if (a.subShaderIndex != b.subShaderIndex)
                      return a.subShaderIndex < b.subShaderIndex;
                  return a.viewZ > b.viewZ;
              });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    for (const ReplacementEntry& entry : s_Entries)
    {
        BaseRenderer& renderer = *entry.slot->owner->m_Renderer;
        // Written anew for each entry, so no entry draws with the value an earlier one left.
        device.GetBuiltinParamValues().SetVector(BuiltinVector::Scale, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        renderer.ApplyCustomProperties(entry.materialIndex);
        const int passCount = replacement->GetSubShader(entry.subShaderIndex).GetPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            // The pass comes from the replacement shader, while the material is still the
            // renderer's own. A null result means this pass is not drawn; the remaining passes
            // still get their turn.
            const ChannelAssigns* channels =
                entry.material->SetPassWithShader(pass, replacementShader, entry.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetupObjectTransform(entry.slot->worldMatrix, entry.slot->transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}
