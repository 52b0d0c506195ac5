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
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class Renderer;

/// An animation culled by its bounds: the scene makes it visible in a frame in which some camera sees its box,
/// and not visible at the start of the next frame in which none did.
class BoundsCulledAnimation
{
public:
    virtual ~BoundsCulledAnimation() = default;
    /// World bounds.
    virtual AABB GetCullingBounds() = 0;
    /// Its game object's layer, 0..31.
    virtual int GetCullingLayer() const = 0;
    virtual void SetVisibleByCulling(bool visible) = 0;
};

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

        /// Decodes the stored visibility data; a damaged stream is logged and the level is culled by bounds only.
        void AfterLoad(AfterLoadMode mode) override;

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

        /// Appended with its visible-this-frame flag cleared; an animation already listed stays once.
        void AddBoundsCulledAnimation(BoundsCulledAnimation& animation);
        /// Out of the list (the animation is destroyed or culls otherwise now).
        void RemoveBoundsCulledAnimation(BoundsCulledAnimation& animation);

        // [SECTION] What culling reads

        SceneNodeList& GetDynamicRenderers() { return m_DynamicRenderers; }
        SceneNodeList& GetStaticRenderers() { return m_StaticRenderers; }
        const std::vector<uint8_t>& GetPVSData() const { return m_PVSData; }
        const std::vector<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
        /// The node of each entry of the objects array (null where the renderer is missing or not registered).
        std::vector<SceneNode*>& GetPVSObjectsTable() { return m_PVSObjectsTable; }
        /// Registered renderers, both lists.
        size_t GetRendererCount() const { return m_DynamicRenderers.size() + m_StaticRenderers.size(); }
        struct CulledAnimation
        {
            BoundsCulledAnimation* animation;
            bool visibleThisFrame;
        };
        std::vector<CulledAnimation>& GetBoundsCulledAnimations() { return m_BoundsCulledAnimations; }

        // [SECTION] Precomputed visibility

        /// The stored stream and the static renderers its object indices name, as a level build gives them; the
        /// next after-load step decodes them.
        void SetPVSData(std::vector<uint8_t> data, std::vector<PPtr<Renderer>> objects);
        /// The decoded data; null without visibility data.
        const PVSData* GetPVS() const { return m_PVS.get(); }
        /// Moves the renderers of the objects array that are registered to the static list, once after each
        /// decode; `resolve` gives a reference's node, null when it names no registered renderer.
        void RebuildStaticListIfDirty(SceneNode* (*resolve)(int32_t instanceID));

    private:
        void DropVisibility();

        std::vector<uint8_t> m_PVSData;
        std::vector<PPtr<Renderer>> m_PVSObjectsArray;
        std::vector<SceneNode*> m_PVSObjectsTable;
        SceneNodeList m_DynamicRenderers;
        SceneNodeList m_StaticRenderers;
        std::vector<CulledAnimation> m_BoundsCulledAnimations;
        std::unique_ptr<PVSData> m_PVS;
        bool m_StaticListDirty = false;
    };
} // namespace Fenra

/// The scene of the current level, or null.
Fenra::Scene* GetScenePtr();
