#pragma once
// SkinnedMeshRenderer: draws a mesh deformed by bone transforms. Bone i pairs with the mesh's bind pose i; the
// animation system moves the bones as ordinary transforms.
//
// The renderer keeps its own dynamic vertex buffer and an undeformed copy of the mesh's vertices in the same
// interleaved layout, and UpdateAllSkinnedMeshes rebuilds the deformed vertices once a frame for every renderer
// in the skinning list, one job each on the scheduler's workers. A renderer is in that list while it is enabled,
// active and at least one of visible, updated offscreen or with dirty bounds holds.
//
// A missing mesh, a mesh without skin, no resolvable bone, a bone and bind-pose count mismatch, a bone index at or
// past the bone count, or a failed mapping reset the local bounds to a zero box and skip the renderer's skinning.
// Main thread only, except DeformSkinnedMesh on the jobs' own records.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Deformation/SkinMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Transform;
class VBO;

class SkinnedMeshRenderer : public Renderer
{
    FENRA_OBJECT(SkinnedMeshRenderer, Renderer)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Quality, "m_Quality", 0x800);
        transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_Bones, "m_Bones");
        transfer.Transfer(m_AABB, "m_AABB");
        transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    }

    void Reset() override;
    void AfterLoad(AfterLoadMode mode) override;
    void Deactivate(DeactivateMode mode) override;

    // [SECTION] Renderer

    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    /// Dirty bounds are brought up to date by skinning the positions first.
    void GetWorldAABB(AABB& bounds) override;
    void GetLocalAABB(AABB& bounds) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;

    // [SECTION] Mesh, bones and settings

    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    /// Stored as given; 0 follows the quality level's "blendWeights".
    void SetQuality(int quality) { m_Quality = quality; }
    int GetQuality() const { return m_Quality; }
    /// Bones per vertex: m_Quality, or the current quality level's for 0.
    int GetEffectiveQuality() const;
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    /// Stores the bounds and clears their dirty flag.
    void SetLocalAABB(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }
    bool IsInSkinList() const { return m_SkinListNode.IsInList(); }
    uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }
    bool IsSkinStale() const { return m_SkinStale; }
    VBO* GetVBO() const { return m_VBO; }
    /// Replaces the renderer's buffer (deleting the old one through the device); the renderer owns the new one.
    void SetVBO(VBO* vbo);

    // [SECTION] Skinning

    void UpdateSkinnedListMembership(bool active);
    /// Main thread: fills a job for the requested channels; false (bounds a zero box) when nothing can be skinned.
    bool PrepareSkin(uint32_t requestedChannels, SkinMeshInfo& job);
    /// Main thread, after the job ran: unmaps and takes the job's bounds into local space.
    void FinishSkin(SkinMeshInfo& job);
    void SkinImmediately(uint32_t channels);

    static void RegisterMessages();

private:
    static void OnBecameVisible(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnBecameInvisible(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMeshDelete(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMesh(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    /// The mesh's bone indices against the bone count, checked once per mesh, mesh change or bone list.
    bool BoneIndicesFitBones();
    uint32_t GetBoundsChannels() const;

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_AABB;
    int m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_MeshChanged = false;
    bool m_SkinStale = false;
    /// The bone-index check must run again (mesh or bones changed); its last answer.
    bool m_BoneIndicesUnchecked = true;
    bool m_BoneIndicesValid = false;
    VBO* m_VBO = nullptr;
    std::vector<uint8_t> m_SourceVertices;
    int m_SourceStride = 0;
    uint32_t m_ChannelsInVBO = 0;
    uint32_t m_MissingChannels = 0;
    Mesh::UserNode m_MeshNode;
    ListNode<SkinnedMeshRenderer> m_SkinListNode;
};

class JobScheduler;

/// The per-frame pass: every renderer of the skinning list prepared, deformed through the job scheduler (on the
/// calling thread without one), then finished in list order.
void UpdateAllSkinnedMeshes();
/// The same pass through a given scheduler; null deforms every job on the calling thread.
void UpdateAllSkinnedMeshes(JobScheduler* scheduler);
/// How many renderers the skinning list holds.
int GetSkinnedMeshListSize();
