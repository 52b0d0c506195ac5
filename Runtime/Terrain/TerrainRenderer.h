#pragma once
// TerrainRenderer: draws the height field of one terrain tile for one camera. The heightmap is cut into patches
// of 16 x 16 quads in a quad tree of levels (0 the finest, `levels` the root over the whole tile). Each frame a
// screen-space error test picks the patches to draw (RenderStep1), drawn neighbours are made to differ by at
// most one level, across tile borders too (RenderStep2), and the chosen patches are drawn as one-frame renderers
// with index lists that stitch each border to a coarser neighbour (RenderStep3). Near patches draw with the
// splat passes, far ones with the base map. The three steps run for every visible tile in turn, each step for
// all tiles before the next.
//
// A patch keeps its mesh while it stays drawn and changes its indices only when its edge mask changes. One
// renderer per terrain and camera, owned by the managed terrain component. Main thread only, inside a cull.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainPatchMesh.h"

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class Material;
class Mesh;
class TerrainData;

class TerrainRenderer
{
public:
    enum PatchState : int8_t
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2,
    };

    struct Patch
    {
        Mesh* mesh = nullptr;
        int32_t edgeMask = -1;
        /// +infinity: the heights changed and the error was not measured again; the patch always splits.
        float error = 1.0f;
        int8_t state = kHidden;
        int8_t previousState = kHidden;
        bool near = false;
        int32_t x = 0, y = 0, level = 0;
        AABB bounds;
    };

    TerrainRenderer(TerrainData* terrainData, const Vector3f& position, int32_t lightmapIndex);
    /// Destroys every patch mesh and the materials.
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    /// The renderers of the adjoining tiles (smaller x, larger z, larger x, smaller z), each null for none.
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    void RenderStep1(const Camera& camera, int32_t maxLodLevel, float pixelError, float basemapDistance);
    void RenderStep2();
    void RenderStep3(Camera& camera, int32_t layer, bool castShadows);

    /// Drops every mesh, reads the heightmap's levels and the terrain data again and rebuilds the patch array.
    void ReloadAll();
    void ReloadBounds();
    void ReloadPrecomputedError();

    TerrainData* GetTerrainData() const;
    /// Takes effect at ReloadAll.
    void SetTerrainData(TerrainData* terrainData);
    int32_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int32_t index) { m_LightmapIndex = index; }

    // [SECTION] Inspection (tests, probes)

    int32_t GetLevels() const { return m_Levels; }
    const std::vector<Patch>& GetPatches() const { return m_Patches; }
    /// -1 when the patch does not exist.
    int32_t PatchIndex(int32_t x, int32_t y, int32_t level) const;
    float GetErrorFactor() const { return m_ErrorFactor; }
    /// The patches the last RenderStep3 drew, in drawing order.
    const std::vector<int32_t>& GetDrawnPatches() const { return m_DrawnPatches; }
    /// Of those, the ones drawn with the splat passes (the others showed the base map).
    int32_t GetNearPatchCount() const { return m_NearPatchCount; }
    /// Patch meshes made since construction.
    int32_t GetMeshesCreated() const { return m_MeshesCreated; }
    /// The patch's edge mask as RenderStep3 computes it.
    int32_t ComputeEdgeMask(int32_t index) const;

private:
    struct PatchRef
    {
        TerrainRenderer* renderer;
        int32_t index;
    };
    PatchRef GetPatch(int32_t x, int32_t y, int32_t level);
    PatchRef GetNeighbor(int32_t index, int direction);
    int32_t ParentIndex(int32_t index) const;
    int32_t ChildIndex(int32_t index, int child) const;

    void BuildPatches();
    void Cleanup();
    void Select(int32_t index);
    void HideDescendants(int32_t index);
    void MarkDrawn(int32_t index);
    void ConstrainNeighbors(int32_t index);
    void ApplyConstraintTo(int32_t index);
    void ForceSplit(int32_t index);
    void RenderPass(int32_t index);
    void ReleaseSubtree(int32_t index);
    void ReleaseChildren(int32_t index);
    void CreatePatchMesh(Patch& patch, int32_t edgeMask);
    void DestroyPatchMesh(Patch& patch);
    void DrawPatch(const Patch& patch);
    HeightmapNeighbors CollectNeighbors() const;

    TerrainRenderer* m_Left = nullptr;
    TerrainRenderer* m_Top = nullptr;
    TerrainRenderer* m_Right = nullptr;
    TerrainRenderer* m_Bottom = nullptr;
    std::vector<Patch> m_Patches;
    std::vector<int32_t> m_LevelOffsets;
    int32_t m_Levels = 0;
    std::unique_ptr<SplatMaterialSet> m_SplatMaterials;
    Vector3f m_Position;
    PPtr<TerrainData> m_TerrainData;
    // The terrain data the patches and materials were built from (set_terrainData waits for ReloadAll).
    PPtr<TerrainData> m_BuiltTerrainData;
    int32_t m_LightmapIndex = -1;

    // Per camera, written by the steps.
    Vector3f m_CameraPosition;
    int32_t m_MaxLodLevel = 0;
    float m_ErrorFactor = 0.0f;
    float m_BasemapDistanceSqr = 0.0f;
    int32_t m_Layer = 0;
    bool m_CastShadows = true;
    bool m_Selected = false;
    Camera* m_Camera = nullptr;
    Material* m_BasemapMaterial = nullptr;
    const std::vector<Material*>* m_SplatMaterialList = nullptr;
    int m_SplatMaterialCount = 0;

    std::vector<int32_t> m_DrawnPatches;
    int32_t m_MeshesCreated = 0;
    int32_t m_NearPatchCount = 0;
};
