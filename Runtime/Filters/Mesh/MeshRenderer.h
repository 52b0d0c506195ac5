#pragma once
// MeshRenderer: draws the mesh of its game object's mesh filter with the renderer's materials, one sub-mesh per
// material.
//
// Under a non-uniform scale it draws a private copy of the mesh scaled on the CPU (the scene slot's matrix then
// carries no scale), so normals and tangents stay right; the copy is rebuilt only when the scale changes by more
// than 0.00001 in some element or the mesh changes, and dropped when the scale becomes uniform. Static-batch
// members never get a copy.
//
// A deleted mesh is noticed through "OnDidModifyMeshDelete" and never touched afterwards. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct BatchEntry;

class MeshRenderer : public Renderer
{
    FENRA_OBJECT(MeshRenderer, Renderer)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Destroys the scaled copy and leaves the mesh's user list.
    ~MeshRenderer() override;

    /// Renderer's after-load, then the mesh reference is resolved again.
    void AfterLoad(AfterLoadMode mode) override;

    // [SECTION] BaseRenderer

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    /// Lays the property block over the material at index before its passes; false without a block or when
    /// that material does not load.
    bool ApplyCustomProperties(int materialIndex) override;
    /// A zero box without a mesh; the mesh's bounds, or for a static-batch member its sub-meshes' bounds.
    void GetLocalAABB(AABB& bounds) override;
    /// The combined mesh's instance ID for a static-batch member, else 0.
    int GetStaticBatchIndex() const override;
    /// True once the renderer has a property block.
    bool HasCustomProperties() const override { return m_PropertyBlock != nullptr; }

    // [SECTION] The mesh

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    /// Resolves the reference; a different mesh moves the user link and dirties the scaled copy.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    /// The mesh to draw: the scaled copy under a non-uniform scale, else the shared mesh; null without one.
    Mesh* GetMeshForRendering();
    /// The scaled copy's mesh, or null while none exists.
    Mesh* GetScaledMesh() const { return m_ScaledCopy != nullptr ? m_ScaledCopy->mesh : nullptr; }

    /// The renderer's property overrides, made on first use.
    MaterialPropertyBlock& GetPropertyBlock();

    /// Draws a run of the batch collector's entries, merging what can be merged (see BatchRendering.h).
    static void RenderMultiple(const BatchEntry* entries, size_t count, const ChannelAssigns& channels);

    /// The handlers of class 23 and the mesh filter's link to mesh renderers (once).
    static void RegisterMessages();

private:
    struct ScaledCopy
    {
        Matrix4x4f scale;
        Mesh* mesh = nullptr;
    };

    static void OnTransformChangedMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMeshBounds(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMeshDelete(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMesh(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    void DestroyScaledCopy();

    Mesh::UserNode m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<ScaledCopy> m_ScaledCopy;
    std::unique_ptr<MaterialPropertyBlock> m_PropertyBlock;
    bool m_ScaledCopyDirty = true;
    bool m_MeshChanged = false;
};

/// The sub-mesh at index, or the last one when index is past it; null for a mesh without sub-meshes.
const SubMesh* GetSubMeshClamped(const Mesh& mesh, uint32_t index);
/// The longest a dynamic run may grow: per mesh, vertices times wanted channels; per run, indices and vertices.
constexpr int kDynamicBatchMaxVertexChannels = 900;
constexpr int kDynamicBatchMaxIndices = 32000;
constexpr int kDynamicBatchMaxVertices = 65535;

/// Index count minus 2 for strips, divided by 3 for lists.
inline uint32_t TriangleCountFromIndices(uint32_t indexCount, bool isStrip)
{
    if (isStrip)
        return indexCount >= 2 ? indexCount - 2 : 0;
    return indexCount / 3;
}
