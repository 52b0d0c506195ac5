#pragma once
// Renderer: the component base of everything a camera draws from the scene. It holds what every renderer shares
// (materials, lightmap index and tiling, shadow flags, static-batch data) and keeps the renderer registered in the
// culling scene exactly while it should be drawn: enabled, visible and on an active game object.
//
// Rules:
// - Leaving the scene is immediate (disable, hide, deactivate); joining is deferred: the renderer enters the
//   update list and UpdateAllDirtyRenderers registers it with fresh world bounds.
// - While registered, a transform or layer change updates the scene at once; while not, it only sets a dirty
//   flag that the next registration pays.
// - A static-batch member (non-empty m_SubsetIndices) is drawn through its batch's root transform, or the shared
//   hidden identity transform when it has none.
// Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Animation;
class Transform;

class Renderer : public Fenra::Component, public BaseRenderer
{
    FENRA_OBJECT(Renderer, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type);
    /// Leaves the update list and the scene.
    ~Renderer() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_CastShadows, "m_CastShadows");
        transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
        transfer.Transfer(m_LightmapIndex, "m_LightmapIndex");
        transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset");
        transfer.Transfer(m_Materials, "m_Materials");
        transfer.Transfer(m_SubsetIndices, "m_SubsetIndices");
        transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot");
    }

    /// Unless read from a file, re-evaluates visibility; then queues itself when the game object is active.
    void AfterLoad(AfterLoadMode mode) override;
    void CheckConsistency() override { FixSubsetIndices(); }
    /// A new renderer has one empty material slot.
    void ResetFromContext() override;
    void Deactivate(DeactivateMode mode) override;
    void OnSupportedMessagesChanged(uint32_t mask) override;

    // [SECTION] BaseRenderer

    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override;
    void GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const override;
    void GetVisibleWorldMatrix(Matrix4x4f& world) const override;
    /// The local bounds through the rendering transform's full world matrix.
    void GetWorldAABB(AABB& bounds) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int GetSubsetIndex(int materialIndex) const override;
    void PrefetchMaterialLists() const override
    {
        if (!m_Materials.empty())
            __builtin_prefetch(m_Materials.data());
        if (!m_SubsetIndices.empty())
            __builtin_prefetch(m_SubsetIndices.data());
    }

    // [SECTION] Scene membership

    bool ShouldBeInScene() const { return m_Enabled && m_Visible && IsActive(); }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisibleFlag() const { return m_Visible; }
    /// The switch renderers turn off while they have nothing to draw.
    void SetVisible(bool visible);
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }
    void SetInUpdateList(bool inList);
    /// Registers, refreshes or removes the renderer as ShouldBeInScene says; clears both dirty flags.
    virtual void UpdateRenderer();
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsLayerDirty() const { return m_LayerDirty; }
    void TransformChanged();
    void LayersChanged();
    /// Takes every renderer off the update list (the most recently queued first) and updates it. Renderers queued
    /// during the pass are left for the next one.
    static void UpdateAllDirtyRenderers();
    /// Empties the update list (program exit).
    static void ClearUpdateList();

    // [SECTION] Materials and static batching

    void SetMaterial(PPtr<Material> material, int index) { m_Materials[static_cast<size_t>(index)] = material; }
    /// The renderer's own copy of the material at index (made on first use, then reused), stored at index, the
    /// list grown to reach it. Past the list the material system decides what the copy is made of.
    Material* GetInstantiatedMaterial(int index);
    /// New entries are empty; nothing happens when the count is unchanged.
    void SetMaterialCount(int count);
    const std::vector<PPtr<Material>>& GetMaterials() const { return m_Materials; }
    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndex(int materialIndex, int subMesh);
    /// A non-empty subset list follows the material count; added entries i draw sub-mesh i.
    void FixSubsetIndices();
    void SetStaticBatchRoot(Transform* root);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset) { m_LightmapTilingOffset = tilingOffset; }
    /// The game object's transform, or for a static-batch member its root (else the shared identity transform).
    Transform& GetTransformForRendering() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;

    /// The animation that culls by this renderer; null unless the animation system sets it.
    Animation* GetCullingAnimation() const { return m_CullingAnimation; }
    /// Claimed by an animation component that animates only while one of its renderers is seen; told when this
    /// renderer comes into view or leaves it.
    void SetCullingAnimation(Animation* animation) { m_CullingAnimation = animation; }
    /// Tells a culling animation that one of its renderers came into view or left it. A hook because animation
    /// sits above the renderers; the animation system installs it when it claims a renderer.
    using CullingAnimationListener = void (*)(Animation& animation);
    static void SetCullingAnimationListener(CullingAnimationListener listener);

    /// The shared identity transform of static batching, made when graphics start and destroyed at shutdown.
    static void CreateStaticBatchIdentityTransform();
    static void DestroyStaticBatchIdentityTransform();
    /// Registers the class's "OnTransformChanged" and "OnLayersChanged" handlers (once).
    static void RegisterMessages();

protected:
    static void OnTransformChangedMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data);

private:
    ListNode<Renderer> m_UpdateListNode;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    Animation* m_CullingAnimation = nullptr;
    bool m_TransformDirty = false;
    bool m_LayerDirty = false;
    bool m_Enabled = true;
    bool m_Visible = true;
};
