// Bindings of FenraEngine.TerrainData and FenraEngine.TerrainCollider (scripting-api/terrain/): the terrain asset's
// heightmap as scripts see it, and the collider's terrain data. Height blocks are managed float[height, width]
// arrays, element [row, column] for sample (x + column, y + row); the engine refuses a block outside the grid,
// and so do the bindings, with the scripts' exception.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
    // Shared by both refusals in GetHeights. It is passed as the argument of a %s format, so the
    // text itself is not read as a format string.
    constexpr const char* kOutOfBoundsHeights = "Trying to access out-of-bounds terrain height information.";

    // The heightmap, splat and detail helpers below all go through this one, so a null or
    // destroyed asset raises in one place and comes back as null. The code runs on after a raise,
    // so each caller has to test for null.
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
        // Points into the terrain data rather than at a separate object, so it is meant for the
        // length of a call and must not be freed or kept.
        return data != nullptr ? &data->GetHeightmap() : nullptr;
    }

    // Gives a freshly constructed managed object its native half: create, reset, set the
    // heightmap's resolution, connect the wrapper, then run AfterLoad. If creation fails the
    // managed object stays unconnected.
    void TerrainData_Internal_Create(MonoObject* mono)
    {
        auto* data = static_cast<TerrainData*>(Object::CreateByClassID(TerrainData::kClassID));
        if (data == nullptr)
            return;
        data->Reset();
        // Follows Reset so that this call, not Reset, decides the heightmap's starting resolution.
        data->GetHeightmap().SetResolution(0);
        // Connected before AfterLoad, so the object already has its managed wrapper when that
        // runs.
        ConnectManagedWrapper(mono, data);
        data->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    // Also registered as the getter of heightmapResolution, so a change here shows up under both
    // script properties.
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

    // The structure is returned through a pointer, and it is written on both paths: a failed
    // lookup leaves a zero vector, not whatever the caller's memory held.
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

    // Takes whole sample indexes, whereas the interpolated height, normal and steepness take
    // floating-point positions. Both kinds of coordinate are passed on unconverted.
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

    // Reads a block in this order: refuse a negative base, resolve the asset, check the block
    // against the grid, allocate, fill. Each refusal returns null after raising.
    MonoArray* TerrainData_GetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
    {
        // Tested before the handle, so a negative base gets the bounds exception even when the
        // terrain itself is destroyed.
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
        // Rows come first: a block 3 wide and 2 high becomes float[2, 3], six floats in a row,
        // with sample (x + 2, y + 1) at element [1, 2], the flat position 1 * 3 + 2 = 5.
        MonoArray* array = CreateManagedArray2D(size_t(height), size_t(width), mono_get_single_class());
        // An empty block skips the fill and returns the empty array, because there is no first
        // element whose address could be taken.
        if (array != nullptr && width > 0 && height > 0)
            heightmap->GetHeights(xBase, yBase, width, height,
                                  reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
        return array;
    }

    // Shared by the immediate and the delayed setter. Nothing is written to the heightmap until
    // the handle, the array and the block have each been accepted.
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
        // A longer array is accepted and its tail ignored: a 2 by 2 block needs four floats and
        // reads the first four of a larger array. The total length is compared, not the two
        // dimensions.
        if (!fits)
        {
            // Widened before the addition, so the message shows the true sum even where it passes
            // the 32-bit range: base 2147483647 with width 1 prints 2147483648.
            RaiseFenraException("X or Y base out of bounds. Setting up to %lldx%lld while map size is %dx%d",
                                static_cast<long long>(xBase) + width, static_cast<long long>(yBase) + height,
                                heightmap->GetWidth(), heightmap->GetHeight());
            return;
        }
        const float* values = width > 0 && height > 0
                                  ? reinterpret_cast<const float*>(mono_array_addr_with_size(heights, sizeof(float), 0))
                                  : nullptr;
        // The heights are copied into native memory first, so SetHeights is not handed a pointer
        // into the managed heap. With null values both ends of the range are null and the copy is
        // empty.
        const std::vector<float> copy(values, values != nullptr ? values + size_t(width) * height : values);
        heightmap->SetHeights(xBase, yBase, width, height, copy.data(), delayLOD);
        // The trees stand on the new heights at once, unless the caller postpones the update.
        if (!delayLOD)
            if (TerrainData* data = ResolveTerrainData(self))
                data->GetTreeDatabase().RecalculateTreePositions();
    }

    // Passes false for delayLOD, so the trees are moved to the new heights within this call.
    void TerrainData_Internal_SetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                         MonoArray* heights)
    {
        SetHeightsFromArray(self, xBase, yBase, width, height, heights, false);
    }

    // Passes true, which skips the tree update and tells the heightmap to put off its own
    // follow-up work; ComputeDelayedLod picks up the patch errors later.
    void TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width,
                                                 int32_t height, MonoArray* heights)
    {
        SetHeightsFromArray(self, xBase, yBase, width, height, heights, true);
    }

    // The second half of the delayed path: after a run of SetHeightsDelayLOD calls, one call here
    // updates the patch errors and returns what the heightmap put in the list as an int array,
    // empty if it put in nothing.
    MonoArray* TerrainData_ComputeDelayedLod(MonoObject* self)
    {
        Heightmap* heightmap = ResolveHeightmap(self);
        if (heightmap == nullptr)
            return nullptr;
        std::vector<int32_t> updated;
        heightmap->UpdateDelayedPatchErrors(updated);
        return CreateScriptingArrayCopy(updated.data(), updated.size(), mono_get_int32_class());
    }

    // TerrainCollider is a separate class from TerrainData, so it needs its own lookup; a terrain
    // data handle does not do here.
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

    // The two handles are treated differently: a bad collider raises, while null or destroyed
    // terrain data is passed on as null without an exception.
    void TerrainCollider_set_terrainData(MonoObject* self, MonoObject* data)
    {
        if (TerrainCollider* collider = ResolveTerrainCollider(self))
            collider->SetTerrainData(ManagedWrapperToObjectOfClass<TerrainData>(data));
    }

    // [SECTION] Texture layers

    SplatDatabase* ResolveSplats(MonoObject* self)
    {
        TerrainData* data = ResolveTerrainData(self);
        return data != nullptr ? &data->GetSplatDatabase() : nullptr;
    }

    DetailDatabase* ResolveDetails(MonoObject* self)
    {
        TerrainData* data = ResolveTerrainData(self);
        return data != nullptr ? &data->GetDetailDatabase() : nullptr;
    }

    // The grass settings live in the detail database. Each getter falls back to zero after a
    // failed lookup, and each setter then does nothing.
    float TerrainData_get_wavingGrassStrength(MonoObject* self)
    {
        const DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? details->GetWavingGrassStrength() : 0.0f;
    }
    void TerrainData_set_wavingGrassStrength(MonoObject* self, float value)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->SetWavingGrassStrength(value);
    }
    float TerrainData_get_wavingGrassAmount(MonoObject* self)
    {
        const DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? details->GetWavingGrassAmount() : 0.0f;
    }
    void TerrainData_set_wavingGrassAmount(MonoObject* self, float value)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->SetWavingGrassAmount(value);
    }
    float TerrainData_get_wavingGrassSpeed(MonoObject* self)
    {
        const DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? details->GetWavingGrassSpeed() : 0.0f;
    }
    void TerrainData_set_wavingGrassSpeed(MonoObject* self, float value)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->SetWavingGrassSpeed(value);
    }
    // The fallback is zero in all four channels, alpha included, so the output is defined on both
    // paths.
    void TerrainData_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBAf* value)
    {
        const DetailDatabase* details = ResolveDetails(self);
        *value = details != nullptr ? details->GetWavingGrassTint() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    void TerrainData_INTERNAL_set_wavingGrassTint(MonoObject* self, const ColorRGBAf* value)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->SetWavingGrassTint(*value);
    }
    // Registered for detailWidth and detailHeight too: scripts see a square detail grid, and one
    // number answers three properties.
    int32_t TerrainData_get_detailResolution(MonoObject* self)
    {
        const DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? details->GetResolution() : 0;
    }
    int32_t TerrainData_get_detailResolutionPerPatch(MonoObject* self)
    {
        const DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? details->GetPatchSamples() : 0;
    }
    void TerrainData_SetDetailResolution(MonoObject* self, int32_t resolution, int32_t perPatch)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->SetDetailResolution(resolution, perPatch);
    }
    void TerrainData_ResetDirtyDetails(MonoObject* self)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->ResetDirtyDetails();
    }
    // Works in two passes over the same rectangle: with a null buffer the database reports how
    // many layers there are, then the array is made to that size and a second call fills it. Three
    // layers give an int[3].
    MonoArray* TerrainData_GetSupportedLayers(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        const DetailDatabase* details = ResolveDetails(self);
        if (details == nullptr)
            return nullptr;
        const int32_t count = details->GetSupportedLayers(x, y, width, height, nullptr);
        MonoArray* array = CreateScriptingArray(mono_get_int32_class(), size_t(count));
        // Both calls must be given the same x, y, width and height, because the array was sized by
        // the first one's count. With a count of zero the second is skipped and an empty array
        // returned.
        if (array != nullptr && count > 0)
            details->GetSupportedLayers(
                x, y, width, height, reinterpret_cast<int32_t*>(mono_array_addr_with_size(array, sizeof(int32_t), 0)));
        return array;
    }
    MonoArray* TerrainData_GetDetailLayer(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                          int32_t layer)
    {
        const DetailDatabase* details = ResolveDetails(self);
        if (details == nullptr)
            return nullptr;
        // Must precede the casts below: a width of -1 turned into size_t would ask for an enormous
        // array.
        if (width < 0 || height < 0)
        {
            RaiseFenraException("Invalid detail layer size %dx%d", width, height);
            return nullptr;
        }
        // Element [row, column] again, as for heights: width 4 and height 2 give int[2, 4]. The
        // layer picks what is read and is not a dimension of the result.
        MonoArray* array = CreateManagedArray2D(size_t(height), size_t(width), mono_get_int32_class());
        if (array != nullptr && width > 0 && height > 0)
            details->GetLayer(x, y, width, height, layer,
                              reinterpret_cast<int32_t*>(mono_array_addr_with_size(array, sizeof(int32_t), 0)));
        return array;
    }
    void TerrainData_Internal_SetDetailLayer(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                             int32_t layer, MonoArray* map)
    {
        DetailDatabase* details = ResolveDetails(self);
        if (details == nullptr)
            return;
        if (map == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        // Clamping keeps a negative size from wrapping to a huge count: -1 by 4 gives needed = 0,
        // and the sign test in the next condition then refuses the call.
        const size_t needed = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
        if (width < 0 || height < 0 || GetManagedArrayLength(map) < needed)
        {
            RaiseFenraException("Invalid detail layer size %dx%d", width, height);
            return;
        }
        const int32_t* values = reinterpret_cast<const int32_t*>(mono_array_addr_with_size(map, sizeof(int32_t), 0));
        // Copies exactly width times height values, so extra elements in the map are ignored and
        // the database works on native memory.
        const std::vector<int32_t> copy(values, values + needed);
        details->SetLayer(x, y, width, height, layer, copy.data());
    }

    // Detail prototypes cross as parallel arrays: per prototype the object and the texture, the healthy and the
    // dry colour, six sizes (widths, heights, noise spread, bend factor), the render mode and the mesh flag.
    constexpr size_t kDetailSizeCount = 6;

    int32_t TerrainData_Internal_GetDetailPrototypeCount(MonoObject* self)
    {
        DetailDatabase* details = ResolveDetails(self);
        return details != nullptr ? static_cast<int32_t>(details->GetDetailPrototypes().size()) : 0;
    }

    // Unpacks one prototype into the caller's variables. An index outside the list returns without
    // an exception and without writing any of them, so the caller's starting values stay.
    void TerrainData_Internal_GetDetailPrototype(MonoObject* self, int32_t index, MonoObject** prototype,
                                                 MonoObject** texture, ColorRGBAf* healthyColor, ColorRGBAf* dryColor,
                                                 MonoArray* sizes, int32_t* renderMode, int32_t* usePrototypeMesh)
    {
        DetailDatabase* details = ResolveDetails(self);
        if (details == nullptr || index < 0 || index >= static_cast<int32_t>(details->GetDetailPrototypes().size()))
            return;
        // Tested before the first output is written, so a null or short array fails the call as a
        // whole. More than six elements are accepted and the rest left alone.
        if (GetManagedArrayLengthOrZero(sizes) < kDetailSizeCount)
        {
            RaiseNullReferenceException();
            return;
        }
        const DetailPrototype& p = details->GetDetailPrototypes()[static_cast<size_t>(index)];
        *prototype = ObjectToManagedWrapper(p.prototype.Get());
        *texture = ObjectToManagedWrapper(p.prototypeTexture.Get());
        *healthyColor = p.healthyColor;
        *dryColor = p.dryColor;
        // This order is shared with Internal_SetDetailPrototypes, which reads the same six
        // offsets. Changing it here alone would swap, say, the maximum width and the minimum
        // height.
        const float values[kDetailSizeCount] = {p.minWidth,  p.maxWidth,    p.minHeight,
                                                p.maxHeight, p.noiseSpread, p.bendFactor};
        for (size_t i = 0; i < kDetailSizeCount; ++i)
            mono_array_set(sizes, float, i, values[i]);
        *renderMode = p.renderMode;
        *usePrototypeMesh = p.usePrototypeMesh != 0 ? 1 : 0;
    }

    // The list is built completely in native memory before the database sees any of it, so a
    // refused call changes nothing.
    void TerrainData_Internal_SetDetailPrototypes(MonoObject* self, MonoArray* prototypes, MonoArray* textures,
                                                  MonoArray* colors, MonoArray* sizes, MonoArray* modes)
    {
        DetailDatabase* details = ResolveDetails(self);
        if (details == nullptr)
            return;
        // The prototype array sets the count, and null counts as empty: five null or empty arrays
        // pass the check and hand over an empty list.
        const size_t count = GetManagedArrayLengthOrZero(prototypes);
        // The lengths must match exactly: two prototypes need 2 objects, 2 textures, 4 colours, 12
        // sizes and 4 mode entries. Checking them here is what lets the loop index without further
        // tests.
        if (GetManagedArrayLengthOrZero(textures) != count || GetManagedArrayLengthOrZero(colors) != 2 * count ||
            GetManagedArrayLengthOrZero(sizes) != kDetailSizeCount * count ||
            GetManagedArrayLengthOrZero(modes) != 2 * count)
        {
            RaiseNullReferenceException();
            return;
        }
        // Every field but the lightmap factor, which keeps the native default.
        std::vector<DetailPrototype> layers(count);
        for (size_t i = 0; i < count; ++i)
        {
            DetailPrototype& p = layers[i];
            // Null or destroyed elements become empty references, so a prototype may arrive with
            // an object, a texture or neither.
            p.prototype = PPtr<Fenra::GameObject>(
                ManagedWrapperToObjectOfClass<Fenra::GameObject>(mono_array_get(prototypes, MonoObject*, i)));
            p.prototypeTexture =
                PPtr<Texture2D>(ManagedWrapperToObjectOfClass<Texture2D>(mono_array_get(textures, MonoObject*, i)));
            // Colours are interleaved, healthy then dry: prototype 0 uses entries 0 and 1,
            // prototype 1 uses 2 and 3.
            p.healthyColor = mono_array_get(colors, ColorRGBAf, 2 * i);
            p.dryColor = mono_array_get(colors, ColorRGBAf, 2 * i + 1);
            // Start of this prototype's group of six: prototype 2 begins at 12 and ends with its
            // bend factor at 17.
            const size_t at = kDetailSizeCount * i;
            p.minWidth = mono_array_get(sizes, float, at);
            p.maxWidth = mono_array_get(sizes, float, at + 1);
            p.minHeight = mono_array_get(sizes, float, at + 2);
            p.maxHeight = mono_array_get(sizes, float, at + 3);
            p.noiseSpread = mono_array_get(sizes, float, at + 4);
            p.bendFactor = mono_array_get(sizes, float, at + 5);
            // Modes are interleaved like the colours, render mode then mesh flag; any nonzero flag
            // is stored as 1.
            p.renderMode = mono_array_get(modes, int32_t, 2 * i);
            p.usePrototypeMesh = mono_array_get(modes, int32_t, 2 * i + 1) != 0 ? 1 : 0;
        }
        details->SetDetailPrototypes(layers);
    }

    void TerrainData_RemoveDetailPrototype(MonoObject* self, int32_t index)
    {
        if (DetailDatabase* details = ResolveDetails(self))
            details->RemoveDetailPrototype(index);
    }

    // The detail prototypes' atlas and meshes first, then the trees' render records.
    void TerrainData_RefreshPrototypes(MonoObject* self)
    {
        // One lookup serves both databases, so a bad handle raises once and neither is refreshed.
        if (TerrainData* data = ResolveTerrainData(self))
        {
            data->GetDetailDatabase().RefreshPrototypes();
            data->GetTreeDatabase().RefreshPrototypes();
        }
    }

    // Also answers the splat prototype count: here a layer and a prototype are counted as the same
    // thing.
    int32_t TerrainData_get_alphamapLayers(MonoObject* self)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        return splats != nullptr ? splats->GetLayerCount() : 0;
    }

    // Registered for alphamapWidth and alphamapHeight as well, so scripts see a square alphamap.
    int32_t TerrainData_get_alphamapResolution(MonoObject* self)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        return splats != nullptr ? splats->GetAlphamapResolution() : 0;
    }

    void TerrainData_set_alphamapResolution(MonoObject* self, int32_t resolution)
    {
        if (SplatDatabase* splats = ResolveSplats(self))
            splats->SetAlphamapResolution(resolution);
    }

    int32_t TerrainData_get_baseMapResolution(MonoObject* self)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        return splats != nullptr ? splats->GetBaseMapResolution() : 0;
    }

    void TerrainData_set_baseMapResolution(MonoObject* self, int32_t resolution)
    {
        if (SplatDatabase* splats = ResolveSplats(self))
            splats->SetBaseMapResolution(resolution);
    }

    // The result is float[height, width, layers], so the layer values of one texel lie side by
    // side. A block 4 wide and 2 high with 3 layers holds 24 floats, and element [1, 2, 1] is at
    // (1 * 4 + 2) * 3 + 1 = 19.
    MonoArray* TerrainData_GetAlphamaps(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        if (splats == nullptr)
            return nullptr;
        if (width < 0 || height < 0)
        {
            RaiseFenraException("Invalid alphamap size %dx%d", width, height);
            return nullptr;
        }
        // The fill below is given no layer count, so the array must be sized with the splat
        // database's own; nothing may change the layers between the two calls.
        const int32_t layers = splats->GetLayerCount();
        MonoArray* array = CreateManagedArray3D(size_t(height), size_t(width), size_t(layers), mono_get_single_class());
        if (array != nullptr && width > 0 && height > 0 && layers > 0)
            splats->GetAlphamaps(x, y, width, height,
                                 reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
        return array;
    }

    // The number of layers expected in the map is the terrain's own, not one taken from the
    // array's shape.
    void TerrainData_Internal_SetAlphamaps(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                           MonoArray* map)
    {
        SplatDatabase* splats = ResolveSplats(self);
        if (splats == nullptr)
            return;
        if (map == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        // Negative sizes count as zero here and are refused by the next test. A 2 by 2 block on a
        // terrain with 4 layers needs 16 floats.
        const size_t needed = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * splats->GetLayerCount();
        if (width < 0 || height < 0 || GetManagedArrayLength(map) < needed)
        {
            RaiseFenraException("Invalid alphamap size %dx%d", width, height);
            return;
        }
        // Covers a zero width or height and a terrain without layers; there is no element to point
        // at, so the call ends quietly.
        if (needed == 0)
            return;
        const float* values = reinterpret_cast<const float*>(mono_array_addr_with_size(map, sizeof(float), 0));
        // The copy ends after the needed floats, so a longer map is allowed, and the database is
        // given native memory to read.
        const std::vector<float> copy(values, values + needed);
        splats->SetAlphamaps(x, y, width, height, copy.data());
    }

    void TerrainData_RecalculateBasemapIfDirty(MonoObject* self)
    {
        if (SplatDatabase* splats = ResolveSplats(self))
            splats->RecalculateBasemapIfDirty();
    }

    // ScriptingBool is a number, so it is compared with zero: any nonzero value counts as dirty.
    void TerrainData_SetBasemapDirty(MonoObject* self, ScriptingBool dirty)
    {
        if (SplatDatabase* splats = ResolveSplats(self))
            splats->SetBasemapDirty(dirty != 0);
    }

    int32_t TerrainData_get_alphamapTextureCount(MonoObject* self)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        return splats != nullptr ? splats->GetAlphaTextureCount() : 0;
    }

    MonoObject* TerrainData_GetAlphamapTexture(MonoObject* self, int32_t index)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        return splats != nullptr ? ObjectToManagedWrapper(splats->GetAlphaTexture(index)) : nullptr;
    }

    int32_t TerrainData_Internal_GetSplatPrototypeCount(MonoObject* self)
    {
        return TerrainData_get_alphamapLayers(self);
    }

    // Like the detail version, a bad index returns without raising and leaves the three outputs as
    // they were.
    void TerrainData_Internal_GetSplatPrototype(MonoObject* self, int32_t index, MonoObject** texture,
                                                Vector2f* tileSize, Vector2f* tileOffset)
    {
        const SplatDatabase* splats = ResolveSplats(self);
        if (splats == nullptr || index < 0 || index >= splats->GetLayerCount())
            return;
        const SplatPrototype& splat = splats->GetSplatPrototypes()[index];
        *texture = ObjectToManagedWrapper(splat.texture.Get());
        *tileSize = splat.tileSize;
        *tileOffset = splat.tileOffset;
    }

    // As with the detail prototypes, null arrays count as empty, so three null arrays set an empty
    // list of layers.
    void TerrainData_Internal_SetSplatPrototypes(MonoObject* self, MonoArray* textures, MonoArray* tileSizes,
                                                 MonoArray* tileOffsets)
    {
        SplatDatabase* splats = ResolveSplats(self);
        if (splats == nullptr)
            return;
        const size_t count = GetManagedArrayLengthOrZero(textures);
        if (GetManagedArrayLengthOrZero(tileSizes) != count || GetManagedArrayLengthOrZero(tileOffsets) != count)
        {
            RaiseNullReferenceException();
            return;
        }
        std::vector<SplatPrototype> layers(count);
        for (size_t i = 0; i < count; ++i)
        {
            layers[i].texture =
                PPtr<Texture2D>(ManagedWrapperToObjectOfClass<Texture2D>(mono_array_get(textures, MonoObject*, i)));
            layers[i].tileSize = mono_array_get(tileSizes, Vector2f, i);
            layers[i].tileOffset = mono_array_get(tileOffsets, Vector2f, i);
        }
        splats->SetSplatPrototypes(layers);
        // The splat database pointer is not used to get back to its terrain data, so the handle is
        // resolved again. Users are told after the new layers are in place; told earlier they
        // would refresh from the old ones.
        if (TerrainData* data = ResolveTerrainData(self))
            data->UpdateUsers(TerrainChangedFlags::kRefreshAll);
    }

    // [SECTION] Users

    void TerrainData_AddUser(MonoObject* self, MonoObject* user)
    {
        // A null or destroyed user is passed on as null; the exception is kept for a bad terrain
        // handle.
        if (TerrainData* data = ResolveTerrainData(self))
            data->AddUser(ManagedWrapperToObjectOfClass<Fenra::GameObject>(user));
    }

    void TerrainData_RemoveUser(MonoObject* self, MonoObject* user)
    {
        if (TerrainData* data = ResolveTerrainData(self))
            data->RemoveUser(ManagedWrapperToObjectOfClass<Fenra::GameObject>(user));
    }

    ScriptingBool TerrainData_HasUser(MonoObject* self, MonoObject* user)
    {
        const TerrainData* data = ResolveTerrainData(self);
        // The bool result converts to ScriptingBool as 1 or 0; a failed terrain lookup also reads
        // as 0 after its exception.
        return data != nullptr && data->HasUser(ManagedWrapperToObjectOfClass<Fenra::GameObject>(user));
    }
} // namespace

// Several script properties share one function, so an edit to a shared function reaches each name
// bound to it. The string on the left decides what scripts see, whatever the function is called.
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
    Register("FenraEngine.TerrainData::get_wavingGrassStrength", TerrainData_get_wavingGrassStrength);
    Register("FenraEngine.TerrainData::set_wavingGrassStrength", TerrainData_set_wavingGrassStrength);
    Register("FenraEngine.TerrainData::get_wavingGrassAmount", TerrainData_get_wavingGrassAmount);
    Register("FenraEngine.TerrainData::set_wavingGrassAmount", TerrainData_set_wavingGrassAmount);
    Register("FenraEngine.TerrainData::get_wavingGrassSpeed", TerrainData_get_wavingGrassSpeed);
    Register("FenraEngine.TerrainData::set_wavingGrassSpeed", TerrainData_set_wavingGrassSpeed);
    Register("FenraEngine.TerrainData::INTERNAL_get_wavingGrassTint", TerrainData_INTERNAL_get_wavingGrassTint);
    Register("FenraEngine.TerrainData::INTERNAL_set_wavingGrassTint", TerrainData_INTERNAL_set_wavingGrassTint);
    Register("FenraEngine.TerrainData::get_detailWidth", TerrainData_get_detailResolution);
    Register("FenraEngine.TerrainData::get_detailHeight", TerrainData_get_detailResolution);
    Register("FenraEngine.TerrainData::get_detailResolution", TerrainData_get_detailResolution);
    Register("FenraEngine.TerrainData::get_detailResolutionPerPatch", TerrainData_get_detailResolutionPerPatch);
    Register("FenraEngine.TerrainData::SetDetailResolution", TerrainData_SetDetailResolution);
    Register("FenraEngine.TerrainData::ResetDirtyDetails", TerrainData_ResetDirtyDetails);
    Register("FenraEngine.TerrainData::GetSupportedLayers", TerrainData_GetSupportedLayers);
    Register("FenraEngine.TerrainData::GetDetailLayer", TerrainData_GetDetailLayer);
    Register("FenraEngine.TerrainData::Internal_SetDetailLayer", TerrainData_Internal_SetDetailLayer);
    Register("FenraEngine.TerrainData::Internal_GetDetailPrototypeCount", TerrainData_Internal_GetDetailPrototypeCount);
    Register("FenraEngine.TerrainData::Internal_GetDetailPrototype", TerrainData_Internal_GetDetailPrototype);
    Register("FenraEngine.TerrainData::Internal_SetDetailPrototypes", TerrainData_Internal_SetDetailPrototypes);
    Register("FenraEngine.TerrainData::RemoveDetailPrototype", TerrainData_RemoveDetailPrototype);
    Register("FenraEngine.TerrainData::RefreshPrototypes", TerrainData_RefreshPrototypes);
    Register("FenraEngine.TerrainData::GetHeights", TerrainData_GetHeights);
    Register("FenraEngine.TerrainData::Internal_SetHeights", TerrainData_Internal_SetHeights);
    Register("FenraEngine.TerrainData::Internal_SetHeightsDelayLOD", TerrainData_Internal_SetHeightsDelayLOD);
    Register("FenraEngine.TerrainData::ComputeDelayedLod", TerrainData_ComputeDelayedLod);
    Register("FenraEngine.TerrainData::get_alphamapLayers", TerrainData_get_alphamapLayers);
    Register("FenraEngine.TerrainData::get_alphamapResolution", TerrainData_get_alphamapResolution);
    Register("FenraEngine.TerrainData::set_alphamapResolution", TerrainData_set_alphamapResolution);
    Register("FenraEngine.TerrainData::get_alphamapWidth", TerrainData_get_alphamapResolution);
    Register("FenraEngine.TerrainData::get_alphamapHeight", TerrainData_get_alphamapResolution);
    Register("FenraEngine.TerrainData::get_baseMapResolution", TerrainData_get_baseMapResolution);
    Register("FenraEngine.TerrainData::set_baseMapResolution", TerrainData_set_baseMapResolution);
    Register("FenraEngine.TerrainData::GetAlphamaps", TerrainData_GetAlphamaps);
    Register("FenraEngine.TerrainData::Internal_SetAlphamaps", TerrainData_Internal_SetAlphamaps);
    Register("FenraEngine.TerrainData::RecalculateBasemapIfDirty", TerrainData_RecalculateBasemapIfDirty);
    Register("FenraEngine.TerrainData::SetBasemapDirty", TerrainData_SetBasemapDirty);
    Register("FenraEngine.TerrainData::get_alphamapTextureCount", TerrainData_get_alphamapTextureCount);
    Register("FenraEngine.TerrainData::GetAlphamapTexture", TerrainData_GetAlphamapTexture);
    Register("FenraEngine.TerrainData::Internal_GetSplatPrototypeCount", TerrainData_Internal_GetSplatPrototypeCount);
    Register("FenraEngine.TerrainData::Internal_GetSplatPrototype", TerrainData_Internal_GetSplatPrototype);
    Register("FenraEngine.TerrainData::Internal_SetSplatPrototypes", TerrainData_Internal_SetSplatPrototypes);
    Register("FenraEngine.TerrainData::AddUser", TerrainData_AddUser);
    Register("FenraEngine.TerrainData::RemoveUser", TerrainData_RemoveUser);
    Register("FenraEngine.TerrainData::HasUser", TerrainData_HasUser);
    Register("FenraEngine.TerrainCollider::get_terrainData", TerrainCollider_get_terrainData);
    Register("FenraEngine.TerrainCollider::set_terrainData", TerrainCollider_set_terrainData);
}
