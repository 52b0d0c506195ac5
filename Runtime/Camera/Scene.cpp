/*
 * Keeps registered renderers in a dynamic and a static list and maintains the cached bounds, layer
 * and slot of their nodes. Nodes enter through the dynamic list. After a load has decoded
 * visibility data, the next rebuild moves the nodes named by the objects array to the static list,
 * and dropping the data moves them back. Slots belong to the culler and are released or marked
 * dirty through the installed callbacks, which may be null.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Utilities/Log.h"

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
        DropVisibility();
        for (SceneNodeList* list : {&m_DynamicRenderers, &m_StaticRenderers})
            for (ListNode<SceneNode>& link : *list)
                link.GetData()->m_Slot = nullptr;
        // The lists' own destructors unlink the nodes, so the renderers see themselves unregistered.
    }

    // The node starts out as dynamic. One registered after the static list was rebuilt stays there
    // even if the objects array names it, until another decode marks the list dirty.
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
            // The entry is nulled, not erased, because its position is the object index used by
            // the visibility data: erasing entry 3 would turn 4 into 3.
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
        // Cleared before the callbacks, so a handler that removes the renderer in turn finds no
        // slot and does not release it twice.
        node.m_Slot = nullptr;
        if (s_Slots.release != nullptr)
            s_Slots.release(slot, removing);
        if (!removing)
            node.m_Renderer->RendererBecameInvisible();
    }

    void Scene::AfterLoad(AfterLoadMode mode)
    {
        Super::AfterLoad(mode);
        DropVisibility();
        if (m_PVSData.empty())
            return;
        // Decoded into a separate object, so a failed decode leaves m_PVS null and the renderers
        // in the dynamic list.
        auto data = std::make_unique<PVSData>();
        std::string error;
        if (data->Decode(m_PVSData.data(), m_PVSData.size(), error))
        {
            m_PVS = std::move(data);
            m_StaticListDirty = true;
        }
        else if (!error.empty())
            FENRA_ERROR_OBJECT("The level's visibility data is damaged (" + error +
                                   "); its renderers are culled by their bounds alone.",
                               GetInstanceID());
    }

    void Scene::SetPVSData(std::vector<uint8_t> data, std::vector<PPtr<Renderer>> objects)
    {
        m_PVSData = std::move(data);
        m_PVSObjectsArray = std::move(objects);
    }

    void Scene::DropVisibility()
    {
        m_PVS.reset();
        m_StaticListDirty = false;
        // Starts from the front each time, because the loop unlinks the very node an iterator
        // would stand on.
        while (!m_StaticRenderers.empty())
        {
            SceneNode& node = *m_StaticRenderers.begin()->GetData();
            node.m_PVSIndex = -1;
            node.m_Link.RemoveFromList();
            m_DynamicRenderers.push_back(node.m_Link);
        }
        m_PVSObjectsTable.clear();
    }

    void Scene::RebuildStaticListIfDirty(SceneNode* (*resolve)(int32_t instanceID))
    {
        if (!m_StaticListDirty)
            return;
        m_StaticListDirty = false;
        m_PVSObjectsTable.assign(m_PVSObjectsArray.size(), nullptr);
        for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i)
        {
            SceneNode* node = resolve(m_PVSObjectsArray[i].GetInstanceID());
            // The index test also skips a repeated reference: with objects A, B, A the first A
            // takes index 0 and entry 2 stays null.
            if (node == nullptr || !node->IsInScene() || node->m_PVSIndex != -1)
                continue;
            node->m_Link.RemoveFromList();
            m_StaticRenderers.push_back(node->m_Link);
            node->m_PVSIndex = static_cast<int32_t>(i);
            m_PVSObjectsTable[i] = node;
        }
    }
} // namespace Fenra
