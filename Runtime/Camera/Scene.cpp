#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/BaseRenderer.h"

namespace
{
    SceneSlotServices s_Slots;
} // namespace

void SetSceneSlotServices(const SceneSlotServices& services)
{
    s_Slots = services;
}

Fenra::Scene* GetScenePtr()
{
    return static_cast<Fenra::Scene*>(GetGameManager(ManagerSlot::kScene));
}

namespace Fenra
{
    FENRA_IMPLEMENT_CLASS(Scene)
    // Its transfer is with the renderer (Runtime/Filters/Renderer.cpp): the stored visibility set holds renderers.

    Scene::~Scene()
    {
        for (SceneNodeList* list : {&m_DynamicRenderers, &m_StaticRenderers})
            for (ListNode<SceneNode>& link : *list)
                link.GetData()->m_Slot = nullptr;
        // The lists' own destructors unlink the nodes, so the renderers see themselves unregistered.
    }

    void Scene::AddRenderer(SceneNode& node)
    {
        node.m_Renderer->GetWorldAABB(node.m_WorldAABB);
        node.m_Slot = nullptr;
        node.m_Layer = node.m_Renderer->GetLayer();
        m_DynamicRenderers.push_back(node.m_Link);
    }

    void Scene::RemoveRenderer(SceneNode& node)
    {
        if (node.m_Slot != nullptr)
            DestroySlot(node, true);
        node.m_Link.RemoveFromList();
        if (node.m_PVSIndex != -1)
        {
            if (static_cast<size_t>(node.m_PVSIndex) < m_PVSObjectsTable.size())
                m_PVSObjectsTable[static_cast<size_t>(node.m_PVSIndex)] = nullptr;
            node.m_PVSIndex = -1;
        }
    }

    void Scene::UpdateRendererBounds(SceneNode& node)
    {
        node.m_Renderer->GetWorldAABB(node.m_WorldAABB);
        if (node.m_Slot != nullptr && s_Slots.markTransformDirty != nullptr)
            s_Slots.markTransformDirty(node.m_Slot);
    }

    void Scene::UpdateRendererLayer(SceneNode& node)
    {
        node.m_Layer = node.m_Renderer->GetLayer();
    }

    void Scene::DestroySlot(SceneNode& node, bool removing)
    {
        SceneSlot* slot = node.m_Slot;
        if (slot == nullptr)
            return;
        node.m_Slot = nullptr;
        if (s_Slots.release != nullptr)
            s_Slots.release(slot, removing);
        if (!removing)
            node.m_Renderer->RendererBecameInvisible();
    }
} // namespace Fenra
