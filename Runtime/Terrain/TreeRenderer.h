#pragma once
// TreeRenderer: the trees of one terrain for one camera at a time. It keeps copies of the terrain's trees in
// cells (TreeCells.h) and, every frame, skips cells and trees beyond the tree distance or outside the view,
// draws whole far cells as one cached billboard mesh each (quads back to front for the camera's side of the
// cell), draws the nearest trees as meshes bent by the wind and flattened towards a billboard across the
// cross-fade, and the remaining visible trees as one billboard batch rebuilt every frame. Billboards take their
// picture from the imposter atlas (TreeImposter.h). Everything is queued on the camera as one-frame renderers;
// up to four tree lights are published as global shader values. Without a kind that has materials the renderer
// is inert. Not an engine object: the managed FenraEngine.TreeRenderer owns it. Main thread only.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeCells.h"

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;
class TreeImposter;
class Plane;

class TreeRenderer
{
public:
    static constexpr size_t kLeafLimit = 500;
    /// Quads per mesh of the far batch: four vertices each stay within 16-bit indices.
    static constexpr size_t kMaxTreesPerBatchMesh = 16383;
    static constexpr int32_t kMaxLights = 4;

    TreeRenderer(TreeDatabase* database, const Vector3f& position, int32_t lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    /// Queues the frame's trees for the camera. A, B, C: billboard distance, tree distance, cross-fade length;
    /// maxMeshTrees compares unsigned (a negative one is no limit). Null or destroyed lights are skipped.
    void Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance, float treeDistance,
                float crossFadeLength, int32_t maxMeshTrees, int32_t layer);
    /// Render's culling on its own: the distances as Render takes them, then the cells walked for the camera. Far
    /// cells keep (or build) their billboard meshes; the trees of the near cells fill the mesh and far lists,
    /// unsorted and without the mesh-tree limit applied. Nothing is queued.
    void Cull(Camera& camera, float billboardDistance, float treeDistance, float crossFadeLength);
    /// A tree just appended to the database; a full leaf rebuilds every cell.
    void InjectTree(const TreeInstance& tree);
    void ReloadTrees();
    /// The trees were already removed from the database: the cells are rebuilt, whatever was removed.
    void RemoveTrees() { ReloadTrees(); }
    /// Trees cast no shadows of their own in this player.
    void RenderShadowCasters() {}
    /// Destroys everything the renderer made.
    void Cleanup();
    void InvalidateImposters();

    int32_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int32_t index) { m_LightmapIndex = index; }

    // [SECTION] What a frame left, for tests and probes

    bool IsInert() const { return m_Database == nullptr; }
    TreeCell* GetRoot() const { return m_Root.get(); }
    TreeImposter* GetImposter() const { return m_Imposter.get(); }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const std::vector<TreeInstance>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<TreeInstance>& GetFarTrees() const { return m_FarTrees; }
    const std::vector<TreeCell*>& GetUsedCells() const { return m_UsedCells; }
    const std::vector<Mesh*>& GetFarBillboardMeshes() const { return m_FarBillboardMeshes; }
    float GetTreeDistanceSqr() const { return m_TreeDistanceSqr; }
    float GetBillboardDistanceSqr() const { return m_BillboardDistanceSqr; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    float GetMeshDistanceSqr() const { return m_MeshDistanceSqr; }
    /// How many lights the last Render was given, null and destroyed entries included.
    size_t GetLightCount() const { return m_LightCount; }
    const TreePlacement& GetPlacement() const { return m_Placement; }
    const MaterialPropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }

    /// Builds a billboard mesh of the trees (four vertices each; with indices, sub-mesh 0 as quads in order).
    void BuildBillboardMesh(Mesh& mesh, const TreeInstance* trees, size_t count, bool withIndices) const;
    /// The overrides of one mesh tree's sub-mesh: seven entries that fill the 192-byte block.
    void FillMeshTreeProperties(MaterialPropertyBlock& block, const TreePrototypeRenderData& record, size_t subMesh,
                                const TreeInstance& tree, const Vector3f& cameraForward, float squash,
                                const Vector4f& wind, const Matrix4x4f& bend) const;

private:
    void RebuildCells();
    void Collect(TreeCell* cell, const Plane* planes, const Vector3f& cameraPosition);
    void UseBillboardMesh(TreeCell& cell);
    void OrderQuads(TreeCell& cell, int32_t direction);
    void DrawBillboardMesh(Mesh& mesh, Camera& camera);
    void DrawFarTrees(Camera& camera);
    void DrawMeshTree(const TreeInstance& tree, Camera& camera, const Vector3f& cameraForward);
    void SetLights(const std::vector<Light*>& lights);

    TreeDatabase* m_Database = nullptr;
    MaterialPropertyBlock m_BillboardProperties;
    Material* m_BillboardMaterial = nullptr;
    TreePlacement m_Placement;
    std::unique_ptr<TreeCell> m_Root;
    float m_TreeDistanceSqr = 0.0f;
    float m_BillboardDistanceSqr = 0.0f;
    float m_CrossFadeLength = 0.0f;
    float m_MeshDistanceSqr = 0.0f;
    float m_BillboardDistance = 0.0f;
    int32_t m_LightmapIndex = -1;
    int32_t m_Layer = 0;
    size_t m_LightCount = 0;
    std::vector<Mesh*> m_FarBillboardMeshes;
    std::vector<TreeInstance> m_MeshTrees;
    std::vector<TreeInstance> m_FarTrees;
    std::vector<TreeCell*> m_UsedCells;
    std::unique_ptr<TreeImposter> m_Imposter;
};
