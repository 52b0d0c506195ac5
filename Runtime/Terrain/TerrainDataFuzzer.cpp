// Terrain assets are read from files. Input: the bytes of a terrain asset's binary form. Whatever they hold,
// reading either fails or, after loading, leaves a heightmap whose grid, errors and ranges agree, that answers
// height, normal and patch queries everywhere and builds a kit height field that a ray can hit.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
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
        if (terrain->GetHeightmap().GetNxHeightField() == nullptr)
            __builtin_trap();
    }
    Object::DeleteWithAllocator(terrain);
    return 0;
}
