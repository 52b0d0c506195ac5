#pragma once
// Fenra::Scene: the culling registry of one loaded level (manager slot 17). Every renderer that is active and
// enabled is registered in it by its scene node: in the dynamic list, or in the static list when it is one of the
// level's precomputed-visibility objects. The scene keeps each node's world bounds and layer up to date, so that
// a camera's culler can walk the lists and find what it sees.
//
// Visible renderers carry a SceneSlot that the culler makes; the scene reaches the slots through the operations
// the culler installs (SetSceneSlotServices). Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <vector>

class Renderer;

/// What the scene asks of the culler's slots. Without them (no culler yet) a slot is only forgotten.
struct SceneSlotServices
{
    /// Gives a slot back to its pool; `removing` is set when the renderer leaves the scene.
    void (*release)(SceneSlot* slot, bool removing) = nullptr;
    /// The slot refreshes its matrix and bounds when next seen.
    void (*markTransformDirty)(SceneSlot* slot) = nullptr;
};
void SetSceneSlotServices(const SceneSlotServices& services);

namespace Fenra
{
    class Scene : public LevelGameManager
    {
        FENRA_OBJECT(Scene, LevelGameManager)
        FENRA_DECLARE_OBJECT_SERIALIZE()
    public:
        Scene(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode) {}
        /// Unlinks every node still registered.
        ~Scene() override;

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            Super::Transfer(transfer);
            transfer.Transfer(m_PVSData, "m_PVSData");
            transfer.Align();
            transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
        }

        // [SECTION] Registration (the renderers call these)

        /// World bounds and layer from the renderer, no slot; appended to the dynamic list.
        void AddRenderer(SceneNode& node);
        /// A slot is destroyed without the invisible notification; the node leaves its list and, when it is a
        /// static one, its visibility-table entry.
        void RemoveRenderer(SceneNode& node);
        /// Recomputes the world bounds; an existing slot must refresh its matrix and bounds.
        void UpdateRendererBounds(SceneNode& node);
        void UpdateRendererLayer(SceneNode& node);
        /// Clears the node's slot and gives it back; unless `removing`, the renderer becomes invisible.
        void DestroySlot(SceneNode& node, bool removing);

        // [SECTION] What culling reads

        SceneNodeList& GetDynamicRenderers() { return m_DynamicRenderers; }
        SceneNodeList& GetStaticRenderers() { return m_StaticRenderers; }
        const std::vector<uint8_t>& GetPVSData() const { return m_PVSData; }
        const std::vector<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
        /// The node of each entry of the objects array (null where the renderer is missing or not registered).
        std::vector<SceneNode*>& GetPVSObjectsTable() { return m_PVSObjectsTable; }
        /// Registered renderers, both lists.
        size_t GetRendererCount() const { return m_DynamicRenderers.size() + m_StaticRenderers.size(); }

    private:
        std::vector<uint8_t> m_PVSData;
        std::vector<PPtr<Renderer>> m_PVSObjectsArray;
        std::vector<SceneNode*> m_PVSObjectsTable;
        SceneNodeList m_DynamicRenderers;
        SceneNodeList m_StaticRenderers;
    };
} // namespace Fenra

/// The scene of the current level, or null.
Fenra::Scene* GetScenePtr();
