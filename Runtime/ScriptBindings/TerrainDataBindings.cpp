// Bindings of FenraEngine.TerrainData and FenraEngine.TerrainCollider (scripting-api/terrain/): the terrain asset's
// heightmap as scripts see it, and the collider's terrain data. Height blocks are managed float[height, width]
// arrays, element [row, column] for sample (x + column, y + row); the engine refuses a block outside the grid,
// and so do the bindings, with the scripts' exception.

#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cstdint>
#include <vector>

namespace
{
    constexpr const char* kOutOfBoundsHeights = "Trying to access out-of-bounds terrain height information.";

    TerrainData* ResolveTerrainData(MonoObject* self)
    {
        TerrainData* data = ManagedWrapperToObjectOfClass<TerrainData>(self);
        if (data == nullptr)
            RaiseNullReferenceException(self);
        return data;
    }

    Heightmap* ResolveHeightmap(MonoObject* self)
    {
        TerrainData* data = ResolveTerrainData(self);
        return data != nullptr ? &data->GetHeightmap() : nullptr;
    }

    void TerrainData_Internal_Create(MonoObject* mono)
    {
        auto* data = static_cast<TerrainData*>(Object::CreateByClassID(TerrainData::kClassID));
        if (data == nullptr)
            return;
        data->Reset();
        data->GetHeightmap().SetResolution(0);
        ConnectManagedWrapper(mono, data);
        data->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    int32_t TerrainData_get_heightmapWidth(MonoObject* self)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        return heightmap != nullptr ? heightmap->GetWidth() : 0;
    }

    int32_t TerrainData_get_heightmapHeight(MonoObject* self)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        return heightmap != nullptr ? heightmap->GetHeight() : 0;
    }

    void TerrainData_set_heightmapResolution(MonoObject* self, int32_t resolution)
    {
        if (Heightmap* heightmap = ResolveHeightmap(self))
            heightmap->SetResolution(resolution);
    }

    void TerrainData_INTERNAL_get_size(MonoObject* self, Vector3f* value)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        *value = heightmap != nullptr ? heightmap->GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
    }

    void TerrainData_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
    {
        if (Heightmap* heightmap = ResolveHeightmap(self))
            heightmap->SetSize(*value);
    }

    void TerrainData_INTERNAL_get_heightmapScale(MonoObject* self, Vector3f* value)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        *value = heightmap != nullptr ? heightmap->GetScale() : Vector3f(0.0f, 0.0f, 0.0f);
    }

    int32_t TerrainData_GetAdjustedSize(int32_t size)
    {
        return Heightmap::GetAdjustedSize(size);
    }

    float TerrainData_GetHeight(MonoObject* self, int32_t x, int32_t y)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        return heightmap != nullptr ? heightmap->GetHeight(x, y) : 0.0f;
    }

    float TerrainData_GetInterpolatedHeight(MonoObject* self, float x, float y)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        return heightmap != nullptr ? heightmap->GetInterpolatedHeight(x, y) : 0.0f;
    }

    void TerrainData_INTERNAL_CALL_GetInterpolatedNormal(MonoObject* self, float x, float y, Vector3f* value)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        *value = heightmap != nullptr ? heightmap->GetInterpolatedNormal(x, y) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    float TerrainData_GetSteepness(MonoObject* self, float x, float y)
    {
        const Heightmap* heightmap = ResolveHeightmap(self);
        return heightmap != nullptr ? heightmap->GetSteepness(x, y) : 0.0f;
    }

    MonoArray* TerrainData_GetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
    {
        if (xBase < 0 || yBase < 0)
        {
            RaiseFenraException("%s", kOutOfBoundsHeights);
            return nullptr;
        }
        const Heightmap* heightmap = ResolveHeightmap(self);
        if (heightmap == nullptr)
            return nullptr;
        if (!heightmap->IsInside(xBase, yBase, width, height))
        {
            RaiseFenraException("%s", kOutOfBoundsHeights);
            return nullptr;
        }
        MonoArray* array = CreateManagedArray2D(size_t(height), size_t(width), mono_get_single_class());
        if (array != nullptr && width > 0 && height > 0)
            heightmap->GetHeights(xBase, yBase, width, height,
                                  reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
        return array;
    }

    void SetHeightsFromArray(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                             MonoArray* heights, bool delayLOD)
    {
        Heightmap* heightmap = ResolveHeightmap(self);
        if (heightmap == nullptr)
            return;
        if (heights == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        // The block must fit the grid and the array must hold it.
        const bool fits = heightmap->IsInside(xBase, yBase, width, height) &&
                          GetManagedArrayLength(heights) >= size_t(width) * size_t(height);
        if (!fits)
        {
            RaiseFenraException("X or Y base out of bounds. Setting up to %lldx%lld while map size is %dx%d",
                                static_cast<long long>(xBase) + width, static_cast<long long>(yBase) + height,
                                heightmap->GetWidth(), heightmap->GetHeight());
            return;
        }
        const float* values = width > 0 && height > 0
                                  ? reinterpret_cast<const float*>(mono_array_addr_with_size(heights, sizeof(float), 0))
                                  : nullptr;
        const std::vector<float> copy(values, values != nullptr ? values + size_t(width) * height : values);
        heightmap->SetHeights(xBase, yBase, width, height, copy.data(), delayLOD);
    }

    void TerrainData_Internal_SetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                         MonoArray* heights)
    {
        SetHeightsFromArray(self, xBase, yBase, width, height, heights, false);
    }

    void TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width,
                                                 int32_t height, MonoArray* heights)
    {
        SetHeightsFromArray(self, xBase, yBase, width, height, heights, true);
    }

    MonoArray* TerrainData_ComputeDelayedLod(MonoObject* self)
    {
        Heightmap* heightmap = ResolveHeightmap(self);
        if (heightmap == nullptr)
            return nullptr;
        std::vector<int32_t> updated;
        heightmap->UpdateDelayedPatchErrors(updated);
        return CreateScriptingArrayCopy(updated.data(), updated.size(), mono_get_int32_class());
    }

    TerrainCollider* ResolveTerrainCollider(MonoObject* self)
    {
        TerrainCollider* collider = ManagedWrapperToObjectOfClass<TerrainCollider>(self);
        if (collider == nullptr)
            RaiseNullReferenceException(self);
        return collider;
    }

    MonoObject* TerrainCollider_get_terrainData(MonoObject* self)
    {
        const TerrainCollider* collider = ResolveTerrainCollider(self);
        return collider != nullptr ? ObjectToManagedWrapper(collider->GetTerrainData()) : nullptr;
    }

    void TerrainCollider_set_terrainData(MonoObject* self, MonoObject* data)
    {
        if (TerrainCollider* collider = ResolveTerrainCollider(self))
            collider->SetTerrainData(ManagedWrapperToObjectOfClass<TerrainData>(data));
    }
} // namespace

void RegisterTerrainDataBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.TerrainData::Internal_Create", TerrainData_Internal_Create);
    Register("FenraEngine.TerrainData::get_heightmapWidth", TerrainData_get_heightmapWidth);
    Register("FenraEngine.TerrainData::get_heightmapHeight", TerrainData_get_heightmapHeight);
    Register("FenraEngine.TerrainData::get_heightmapResolution", TerrainData_get_heightmapWidth);
    Register("FenraEngine.TerrainData::set_heightmapResolution", TerrainData_set_heightmapResolution);
    Register("FenraEngine.TerrainData::INTERNAL_get_size", TerrainData_INTERNAL_get_size);
    Register("FenraEngine.TerrainData::INTERNAL_set_size", TerrainData_INTERNAL_set_size);
    Register("FenraEngine.TerrainData::INTERNAL_get_heightmapScale", TerrainData_INTERNAL_get_heightmapScale);
    Register("FenraEngine.TerrainData::GetAdjustedSize", TerrainData_GetAdjustedSize);
    Register("FenraEngine.TerrainData::GetHeight", TerrainData_GetHeight);
    Register("FenraEngine.TerrainData::GetInterpolatedHeight", TerrainData_GetInterpolatedHeight);
    Register("FenraEngine.TerrainData::INTERNAL_CALL_GetInterpolatedNormal",
             TerrainData_INTERNAL_CALL_GetInterpolatedNormal);
    Register("FenraEngine.TerrainData::GetSteepness", TerrainData_GetSteepness);
    Register("FenraEngine.TerrainData::GetHeights", TerrainData_GetHeights);
    Register("FenraEngine.TerrainData::Internal_SetHeights", TerrainData_Internal_SetHeights);
    Register("FenraEngine.TerrainData::Internal_SetHeightsDelayLOD", TerrainData_Internal_SetHeightsDelayLOD);
    Register("FenraEngine.TerrainData::ComputeDelayedLod", TerrainData_ComputeDelayedLod);
    Register("FenraEngine.TerrainCollider::get_terrainData", TerrainCollider_get_terrainData);
    Register("FenraEngine.TerrainCollider::set_terrainData", TerrainCollider_set_terrainData);
}
