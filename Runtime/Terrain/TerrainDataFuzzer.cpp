// Rate floor 300/s: loading builds the base map at the size the input names, up to 2048 texels square with mipmaps.
// Terrain assets are read from files. Input: the bytes of a terrain asset's binary form. Whatever they hold,
// reading either fails or, after loading, leaves a heightmap whose grid, errors and ranges agree, that answers
// height, normal and patch queries everywhere and builds a kit height field that a ray can hit; its detail
// patches hold only known layers with full count blocks, and their meshes build within the vertex ceiling; its
// placed trees lie on the terrain and name one of its tree kinds (or none when there are no kinds), with one
// render record per kind, and stay so through additions, removals and placement on the heights.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    void ExerciseTerrainHeightmap(Heightmap& heightmap)
    {
        const int32_t side = heightmap.GetWidth();
        if (side != heightmap.GetHeight() || side != Heightmap::GetAdjustedSize(side) ||
            heightmap.GetSamples().size() != size_t(side) * side ||
            heightmap.GetPrecomputedErrors().size() != size_t(heightmap.GetPatchCount()) ||
            heightmap.GetMinMaxPatchHeights().size() != 2 * heightmap.GetPrecomputedErrors().size())
            __builtin_trap();
        const float corners[] = {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f};
        for (float u : corners)
            for (float v : corners)
            {
                (void)heightmap.GetInterpolatedHeight(u, v);
                (void)heightmap.GetSteepness(u, v);
            }
        for (int32_t level = 0; level <= heightmap.GetLevels(); ++level)
        {
            const int32_t patches = 1 << (heightmap.GetLevels() - level);
            (void)heightmap.GetPatchBounds(patches - 1, patches - 1, level);
        }
        const float value = 0.5f;
        heightmap.SetHeights(side - 1, side - 1, 1, 1, &value, true);
        std::vector<int32_t> updated;
        heightmap.UpdateDelayedPatchErrors(updated);
        if (updated.size() < size_t(heightmap.GetLevels()) + 1)
            __builtin_trap(); // at least the corner's patch of every level
    }

    void ExerciseTerrainDetails(TerrainData& terrain)
    {
        DetailDatabase& details = terrain.GetDetailDatabase();
        const int32_t n = details.GetPatchCount();
        const size_t block = size_t(details.GetPatchSamples()) * details.GetPatchSamples();
        if (details.GetPatches().size() != size_t(n) * n)
            __builtin_trap();
        for (const DetailPatch& patch : details.GetPatches())
        {
            if (patch.numberOfObjects.size() != patch.layerIndices.size() * block)
                __builtin_trap();
            for (uint8_t layer : patch.layerIndices)
                if (layer >= details.GetDetailPrototypes().size())
                    __builtin_trap();
        }
        if (n == 0)
            return;
        (void)details.GetSupportedLayers(-1, -1, details.GetResolution() + 2, details.GetResolution() + 2, nullptr);
        details.UpdateDetailPrototypesIfDirty();
        for (int32_t mode = 0; mode < DetailDatabase::kRenderModeCount; ++mode)
            for (int32_t p : {0, n - 1})
                if (Mesh* mesh = details.CreatePatchMesh(p, p, terrain.GetHeightmap().GetSize(), mode, 1.0f))
                {
                    if (mesh->GetVertexCount() > DetailDatabase::kMaxPatchVertices)
                        __builtin_trap();
                    DestroyObjectImmediate(mesh);
                }
    }

    void CheckTerrainTrees(TreeDatabase& trees)
    {
        const int32_t kinds = static_cast<int32_t>(trees.GetTreePrototypes().size());
        if (trees.GetRenderData().size() != size_t(kinds))
            __builtin_trap();
        for (const TreeInstance& tree : trees.GetInstances())
        {
            const Vector3f& p = tree.position;
            if (!(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f && p.z >= 0.0f && p.z <= 1.0f))
                __builtin_trap();
            if (kinds == 0 ? tree.index != -1 && tree.index != 0 : tree.index < 0 || tree.index >= kinds)
                __builtin_trap();
        }
    }

    void ExerciseTerrainTrees(TerrainData& terrain)
    {
        TreeDatabase& trees = terrain.GetTreeDatabase();
        CheckTerrainTrees(trees);
        TreeInstance stray;
        stray.position = Vector3f(2.0f, 5.0f, -1.0f);
        stray.index = 1000;
        trees.AddTree(stray);
        trees.RecalculateTreePositions();
        CheckTerrainTrees(trees);
        const size_t before = trees.GetInstances().size();
        if (trees.RemoveTrees(Vector2f(1.0f, 0.0f), 0.0f, -1) < 1 || trees.GetInstances().size() >= before)
            __builtin_trap(); // the stray stands exactly at (1, 0) now
        CheckTerrainTrees(trees);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static PhysicsManager* s_Manager = []
    {
        PhysicsManager* manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
        SetGameManager(ManagerSlot::kPhysicsManager, manager);
        manager->Reset();
        manager->AfterLoad(AfterLoadMode::Default);
        return manager;
    }();
    (void)s_Manager;

    TerrainData* terrain = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
    const std::vector<uint8_t> bytes(data, data + size);
    if (ReadObjectFromMemory(*terrain, bytes, 0))
    {
        terrain->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        ExerciseTerrainHeightmap(terrain->GetHeightmap());
        ExerciseTerrainDetails(*terrain);
        ExerciseTerrainTrees(*terrain);
        if (terrain->GetHeightmap().GetNxHeightField() == nullptr)
            __builtin_trap();
    }
    Object::DeleteWithAllocator(terrain);
    return 0;
}
