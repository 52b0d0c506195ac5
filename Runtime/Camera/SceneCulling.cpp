#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Geometry/Intersection.h"

#include <vector>

namespace
{
    void ReleaseSlot(SceneSlot* slot, bool removing)
    {
        if (removing)
        {
            slot->flags |= SceneSlotFlags::kBeingRemoved;
            // Mid-frame: the cameras that saw it this frame must not draw from the freed slot.
            ForgetSlotInAllCullers(*slot);
        }
        FreeSceneSlot(slot);
    }

    void MarkSlotDirty(SceneSlot* slot)
    {
        slot->flags |= SceneSlotFlags::kDirtyAll;
    }

    SceneSlot* UpdateSlot(SceneNode& node, int32_t frame)
    {
        if (SceneSlot* slot = node.m_Slot)
        {
            slot->frame = static_cast<uint16_t>(frame);
            const uint16_t dirty = slot->flags & SceneSlotFlags::kDirtyAll;
            if (dirty != 0)
            {
                node.m_Renderer->UpdateTransformInfo(*slot, dirty);
                slot->flags &= static_cast<uint16_t>(~SceneSlotFlags::kDirtyAll);
            }
            return slot;
        }
        SceneSlot* slot = AllocateSceneSlot();
        if (slot == nullptr)
            return nullptr;
        slot->frame = static_cast<uint16_t>(frame);
        slot->owner = &node;
        slot->rendererObject = dynamic_cast<const void*>(node.m_Renderer);
        node.m_Slot = slot;
        node.m_Renderer->UpdateTransformInfo(*slot, SceneSlotFlags::kDirtyAll);
        node.m_Renderer->RendererBecameVisible();
        return slot;
    }

    /// The visibility data and the camera's cell of one cull; no data or cell -1 leave culling to the bounds.
    struct VisibilityCell
    {
        const PVSData* data = nullptr;
        int cell = -1;

        bool BoxVisible(const AABB& bounds) const
        {
            if (data == nullptr || cell == -1)
                return true;
            return data->IsBoxVisible(cell, bounds.m_Center - bounds.m_Extent, bounds.m_Center + bounds.m_Extent);
        }
    };

    void TestRenderer(SceneNode& node, CullingParameters& parameters, Culler& culler, const VisibilityCell& visibility)
    {
        const int layer = node.m_Layer;
        if ((parameters.cullingMask & (1u << layer)) == 0)
            return;
        parameters.planes[FrustumPlane::kFar].d = parameters.farDistances[layer];
        if (!AABBIntersectsFrustum(node.m_WorldAABB, parameters.planes) || !visibility.BoxVisible(node.m_WorldAABB))
            return;
        // "OnBecameVisible" may remove the renderer from the scene, which takes its slot again.
        SceneSlot* slot = UpdateSlot(node, parameters.frame);
        if (slot != nullptr && node.m_Slot == slot)
            culler.AddVisible(*slot, slot->wantsWillRender != 0);
    }

    void VisitList(SceneNodeList& list, CullingParameters& parameters, SceneNodeVisitor visitor, void* context)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            SceneNode& node = *it->GetData();
            ++it;
            const int layer = node.m_Layer;
            if ((parameters.cullingMask & (1u << layer)) == 0)
                continue;
            parameters.planes[FrustumPlane::kFar].d = parameters.farDistances[layer];
            if (AABBIntersectsFrustum(node.m_WorldAABB, parameters.planes))
                visitor(context, node, parameters.planes, parameters.frame, false);
        }
    }

    /// One-frame renderers carry their filled slot inside them: the visitor hears them as intermediate.
    void VisitIntermediateRenderers(const IntermediateRendererQueue& queue, CullingParameters& parameters,
                                    SceneNodeVisitor visitor, void* context)
    {
        for (IntermediateRenderer* renderer : queue.GetRenderers())
        {
            SceneNode& node = renderer->GetSceneNode();
            const int layer = node.m_Layer;
            if ((parameters.cullingMask & (1u << layer)) == 0)
                continue;
            parameters.planes[FrustumPlane::kFar].d = parameters.farDistances[layer];
            if (AABBIntersectsFrustum(node.m_WorldAABB, parameters.planes))
                visitor(context, node, parameters.planes, parameters.frame, true);
        }
    }

    void TestList(SceneNodeList& list, CullingParameters& parameters, Culler& culler, const VisibilityCell& visibility)
    {
        // A handler may unlink the node being tested: step on before handing it over.
        for (auto it = list.begin(); it != list.end();)
        {
            SceneNode& node = *it->GetData();
            ++it;
            TestRenderer(node, parameters, culler, visibility);
        }
    }

    /// The static renderers the camera's cell sees, by their index in the objects table; the cell's own set
    /// replaces the box test.
    void TestVisibleStatics(Fenra::Scene& scene, CullingParameters& parameters, Culler& culler,
                            const VisibilityCell& visibility)
    {
        // Kept from cull to cull, so a cull allocates nothing once it has grown.
        static std::vector<uint32_t> s_Visible;
        visibility.data->GetVisibleObjects(visibility.cell, s_Visible);
        const VisibilityCell noBoxTest;
        for (const uint32_t id : s_Visible)
        {
            // A handler may change the table: read it afresh for every entry.
            const std::vector<SceneNode*>& table = scene.GetPVSObjectsTable();
            if (id < table.size() && table[id] != nullptr)
                TestRenderer(*table[id], parameters, culler, noBoxTest);
        }
    }

    SceneNode* ResolveStaticRenderer(int32_t instanceID)
    {
        auto* renderer = dynamic_cast<BaseRenderer*>(InstanceIDToObject(instanceID));
        return renderer != nullptr ? &renderer->GetSceneNode() : nullptr;
    }

    void CullAnimations(Fenra::Scene& scene, CullingParameters& parameters, const VisibilityCell& visibility)
    {
        // Setting one visible may add or remove others: walk by index and read the size at every step.
        std::vector<Fenra::Scene::CulledAnimation>& animations = scene.GetBoundsCulledAnimations();
        for (size_t i = 0; i < animations.size(); ++i)
        {
            if (animations[i].visibleThisFrame)
                continue;
            BoundsCulledAnimation& animation = *animations[i].animation;
            const int layer = animation.GetCullingLayer();
            if (layer < 0 || layer >= kCullingLayerCount || (parameters.cullingMask & (1u << layer)) == 0)
                continue;
            parameters.planes[FrustumPlane::kFar].d = parameters.farDistances[layer];
            if (!AABBIntersectsFrustum(animation.GetCullingBounds(), parameters.planes) ||
                !visibility.BoxVisible(animation.GetCullingBounds()))
                continue;
            animations[i].visibleThisFrame = true;
            animation.SetVisibleByCulling(true);
        }
    }

    /// A one-frame renderer passes the same tests as any other, but its slot lives inside it, filled when it was
    /// made: it goes to the visible list as it is.
    void TestIntermediateRenderers(const IntermediateRendererQueue& queue, CullingParameters& parameters,
                                   Culler& culler)
    {
        for (IntermediateRenderer* renderer : queue.GetRenderers())
        {
            SceneNode& node = renderer->GetSceneNode();
            const int layer = node.m_Layer;
            if ((parameters.cullingMask & (1u << layer)) == 0)
                continue;
            parameters.planes[FrustumPlane::kFar].d = parameters.farDistances[layer];
            if (node.m_Slot != nullptr && AABBIntersectsFrustum(node.m_WorldAABB, parameters.planes))
                culler.AddVisible(*node.m_Slot, false);
        }
    }

    void CullScene(CullingParameters& parameters, Culler& culler)
    {
        const float farDistance = parameters.planes[FrustumPlane::kFar].d;
        if (Fenra::Scene* scene = GetScenePtr())
        {
            scene->RebuildStaticListIfDirty(&ResolveStaticRenderer);
            VisibilityCell visibility;
            visibility.data = scene->GetPVS();
            if (parameters.usePVS && visibility.data != nullptr)
                visibility.cell = visibility.data->GetCellIndex(parameters.position);
            CullAnimations(*scene, parameters, visibility);
            // Outside every cell (or without visibility data) every static renderer is frustum-culled like a
            // dynamic one.
            if (visibility.data != nullptr && visibility.cell != -1)
                TestVisibleStatics(*scene, parameters, culler, visibility);
            else
                TestList(scene->GetStaticRenderers(), parameters, culler, visibility);
            TestList(scene->GetDynamicRenderers(), parameters, culler, visibility);
        }
        // One-frame renderers are culled also before any level is loaded.
        TestIntermediateRenderers(GetSceneIntermediateRenderers(), parameters, culler);
        if (parameters.cameraIntermediates != nullptr)
            TestIntermediateRenderers(*parameters.cameraIntermediates, parameters, culler);
        parameters.planes[FrustumPlane::kFar].d = farDistance;
    }

    void SendWillRenderObject(SceneSlot& slot)
    {
        if (slot.owner == nullptr)
            return;
        if (auto* component = dynamic_cast<Fenra::Component*>(slot.owner->m_Renderer))
            component->SendMessage(kOnWillRenderObject);
    }

    /// The nodes and slots of the last release walk, in the order it met them. That walk is the frame's first
    /// touch of every renderer, and following the list links alone it waits for each node in turn; from the last
    /// walk's order it can ask for the nodes a few steps ahead. Nothing here is ever read through: an entry that
    /// has gone stale (its renderer left or was destroyed) only costs a wasted prefetch.
    struct WalkedNode
    {
        const SceneNode* node;
        const SceneSlot* slot;
    };

    // A step of the walk is short and a node's fetch long, so the nodes are asked for well ahead.
    constexpr size_t kWalkPrefetchDistance = 24;

    /// Kept from walk to walk, so a walk allocates nothing once it has grown.
    std::vector<WalkedNode>& LastReleaseWalk()
    {
        static std::vector<WalkedNode> s_Walk;
        return s_Walk;
    }

    void PrefetchWalkedNode(const WalkedNode& walked)
    {
        // A node spans two cache lines at most; its slot's stamp and flags lie in the slot's second line.
        const char* node = reinterpret_cast<const char*>(walked.node);
        __builtin_prefetch(node);
        __builtin_prefetch(node + sizeof(SceneNode) - 1);
        if (walked.slot != nullptr)
            __builtin_prefetch(&walked.slot->flags);
    }

    template <class Predicate> void DestroySlots(Fenra::Scene& scene, Predicate&& shouldGo)
    {
        // Indexed afresh at every step: a handler may walk again and resize it.
        std::vector<WalkedNode>& lastWalk = LastReleaseWalk();
        size_t step = 0;
        for (SceneNodeList* list : {&scene.GetStaticRenderers(), &scene.GetDynamicRenderers()})
        {
            for (auto it = list->begin(); it != list->end(); ++step)
            {
                if (step + kWalkPrefetchDistance < lastWalk.size())
                    PrefetchWalkedNode(lastWalk[step + kWalkPrefetchDistance]);
                SceneNode& node = *it->GetData();
                ++it;
                const WalkedNode walked{&node, node.m_Slot};
                if (step < lastWalk.size())
                    lastWalk[step] = walked;
                else
                    lastWalk.push_back(walked);
                if (node.m_Slot != nullptr && shouldGo(*node.m_Slot))
                    scene.DestroySlot(node, false);
            }
        }
        lastWalk.resize(step);
    }
} // namespace

void CullSceneWithVisitor(CullingParameters& parameters, SceneNodeVisitor visitor, void* context)
{
    if (visitor == nullptr)
        return;
    const float farDistance = parameters.planes[FrustumPlane::kFar].d;
    if (Fenra::Scene* scene = GetScenePtr())
    {
        scene->RebuildStaticListIfDirty(&ResolveStaticRenderer);
        VisitList(scene->GetStaticRenderers(), parameters, visitor, context);
        VisitList(scene->GetDynamicRenderers(), parameters, visitor, context);
    }
    VisitIntermediateRenderers(GetSceneIntermediateRenderers(), parameters, visitor, context);
    if (parameters.cameraIntermediates != nullptr)
        VisitIntermediateRenderers(*parameters.cameraIntermediates, parameters, visitor, context);
    parameters.planes[FrustumPlane::kFar].d = farDistance;
}

SceneSlot* UpdateSceneSlot(SceneNode& node, int32_t frame)
{
    return UpdateSlot(node, frame);
}

void InstallSceneCulling()
{
    SceneSlotServices slots;
    slots.release = &ReleaseSlot;
    slots.markTransformDirty = &MarkSlotDirty;
    SetSceneSlotServices(slots);

    CullingSceneFunctions culling;
    culling.cullScene = &CullScene;
    culling.sendWillRenderObject = &SendWillRenderObject;
    culling.releaseAllSlots = &ReleaseAllSlots;
    SetCullingSceneFunctions(culling);
}

void ReleaseInvisibleSlots(int32_t frame)
{
    Fenra::Scene* scene = GetScenePtr();
    if (scene == nullptr)
        return;
    DestroySlots(*scene, [frame](const SceneSlot& slot) { return slot.frame != static_cast<uint16_t>(frame); });
    std::vector<Fenra::Scene::CulledAnimation>& animations = scene->GetBoundsCulledAnimations();
    for (size_t i = 0; i < animations.size(); ++i)
    {
        if (!animations[i].visibleThisFrame)
            animations[i].animation->SetVisibleByCulling(false);
        // The handler may have changed the list.
        if (i < animations.size())
            animations[i].visibleThisFrame = false;
    }
}

namespace Fenra
{
    void Scene::AddBoundsCulledAnimation(BoundsCulledAnimation& animation)
    {
        RemoveBoundsCulledAnimation(animation);
        m_BoundsCulledAnimations.push_back(CulledAnimation{&animation, false});
    }

    void Scene::RemoveBoundsCulledAnimation(BoundsCulledAnimation& animation)
    {
        std::erase_if(m_BoundsCulledAnimations,
                      [&animation](const CulledAnimation& entry) { return entry.animation == &animation; });
    }
} // namespace Fenra

void ReleaseAllSlots()
{
    if (Fenra::Scene* scene = GetScenePtr())
        DestroySlots(*scene, [](const SceneSlot&) { return true; });
}
