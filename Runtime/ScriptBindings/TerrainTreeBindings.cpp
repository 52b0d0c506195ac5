// Bindings of the tree half of FenraEngine.TerrainData (scripting-api/terrain/TerrainDataTrees.cs) and of
// FenraEngine.TreeRenderer (scripting-api/terrain/TreeRenderer.cs). Placed trees cross as raw 36-byte records
// (FenraEngine.TreeInstance lays them out as TreeInstance does), kinds field by field. A null or destroyed terrain
// data, or a null array, raises the null-reference exception. The renderer handle owns one native renderer in
// m_Ptr from its constructor until Cleanup; a member called on an emptied handle raises the null-reference
// exception and does nothing.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    // Shared entry of the terrain data bindings, also used when a tree renderer is constructed.
    // The result points at the database reached through the terrain data, so the caller does not
    // own it and must not delete it. Null means the exception has been raised and the caller
    // should return its neutral value.
    TreeDatabase* ResolveTrees(MonoObject* self)
    {
        TerrainData* data = ManagedWrapperToObjectOfClass<TerrainData>(self);
        if (data == nullptr)
        {
            RaiseNullReferenceException(self);
            return nullptr;
        }
        return &data->GetTreeDatabase();
    }

    // Hands the script a copy of the placed trees. Editing the returned array changes nothing in
    // the terrain until the array is assigned back through set_treeInstances.
    MonoArray* TerrainData_get_treeInstances(MonoObject* self)
    {
        TreeDatabase* trees = ResolveTrees(self);
        if (trees == nullptr)
            return nullptr;
        // The record class is looked up in the assembly image that holds the class of self. This
        // must stay after ResolveTrees, since mono_object_get_class needs a real object.
        MonoClass* instanceClass =
            mono_class_from_name(mono_class_get_image(mono_object_get_class(self)), "FenraEngine", "TreeInstance");
        const std::vector<TreeInstance>& instances = trees->GetInstances();
        return CreateScriptingArrayCopy(instances.data(), instances.size(), instanceClass);
    }

    // Replaces the whole list of placed trees by writing into the database's own vector. A null
    // array raises and leaves the stored trees as they were, while an empty array is valid and
    // removes them all.
    void TerrainData_set_treeInstances(MonoObject* self, MonoArray* instances)
    {
        TreeDatabase* trees = ResolveTrees(self);
        if (trees == nullptr)
            return;
        if (instances == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        const size_t count = GetManagedArrayLength(instances);
        std::vector<TreeInstance>& stored = trees->GetInstances();
        // Sizes the list to the incoming array, so the block copy below has room for each record
        // and no old tree remains beyond the new end.
        stored.resize(count);
        // With no elements there is no first record to take an address of, and an empty vector may
        // give a null data pointer, which memcpy must not receive. Otherwise the records are
        // copied as one block: 100 trees are 100 * 36 = 3600 bytes.
        if (count > 0)
            std::memcpy(stored.data(), mono_array_addr_with_size(instances, sizeof(TreeInstance), 0),
                        count * sizeof(TreeInstance));
        // Takes no argument and so works from the list just written. It has to follow the copy,
        // and it runs for an empty list as well.
        trees->SetTreeInstances();
    }

    int32_t TerrainData_Internal_GetTreePrototypeCount(MonoObject* self)
    {
        TreeDatabase* trees = ResolveTrees(self);
        return trees != nullptr ? static_cast<int32_t>(trees->GetTreePrototypes().size()) : 0;
    }

    void TerrainData_Internal_GetTreePrototype(MonoObject* self, int32_t index, MonoObject** prefab, float* bendFactor)
    {
        *prefab = nullptr;
        *bendFactor = 0.0f;
        // Both outputs were cleared above, so each early return leaves the script with null and 0
        // instead of stale values. An index out of range ends here without an exception: with 3
        // kinds, index 3 fails because 3 >= 3. Negative values are rejected before the cast to an
        // unsigned type.
        TreeDatabase* trees = ResolveTrees(self);
        if (trees == nullptr || index < 0 || static_cast<size_t>(index) >= trees->GetTreePrototypes().size())
            return;
        const TreePrototype& kind = trees->GetTreePrototypes()[static_cast<size_t>(index)];
        *prefab = ObjectToManagedWrapper(kind.prefab.Get());
        *bendFactor = kind.bendFactor;
    }

    // Kinds arrive as two parallel arrays, where element i of both describes kind i. The new list
    // is complete before the database sees it, so a rejected call leaves the old kinds in place.
    void TerrainData_Internal_SetTreePrototypes(MonoObject* self, MonoArray* prefabs, MonoArray* bendFactors)
    {
        TreeDatabase* trees = ResolveTrees(self);
        if (trees == nullptr)
            return;
        const size_t count = GetManagedArrayLengthOrZero(prefabs);
        // A null array counts as length 0, so comparing lengths alone would let two null arrays
        // through; hence the separate null tests. Unequal lengths raise the same null-reference
        // exception: 4 prefabs with 3 bend factors change nothing.
        if (prefabs == nullptr || bendFactors == nullptr || GetManagedArrayLengthOrZero(bendFactors) != count)
        {
            RaiseNullReferenceException();
            return;
        }
        std::vector<TreePrototype> kinds(count);
        for (size_t i = 0; i < count; ++i)
        {
            // A prefab that does not resolve still takes up its element, so the kinds after it
            // keep the index they had in the script's arrays.
            kinds[i].prefab = PPtr<Fenra::GameObject>(
                ManagedWrapperToObjectOfClass<Fenra::GameObject>(mono_array_get(prefabs, MonoObject*, i)));
            // One loop bound serves both arrays only because their lengths were compared above.
            kinds[i].bendFactor = mono_array_get(bendFactors, float, i);
        }
        trees->SetTreePrototypes(kinds);
    }

    void TerrainData_RemoveTreePrototype(MonoObject* self, int32_t index)
    {
        if (TreeDatabase* trees = ResolveTrees(self))
            trees->RemoveTreePrototype(index);
    }

    void TerrainData_RecalculateTreePositions(MonoObject* self)
    {
        if (TreeDatabase* trees = ResolveTrees(self))
            trees->RecalculateTreePositions();
    }

    ScriptingBool TerrainData_HasTreeInstances(MonoObject* self)
    {
        TreeDatabase* trees = ResolveTrees(self);
        // The null test comes first, so missing terrain data yields false after its exception and
        // the list is not touched.
        return trees != nullptr && !trees->GetInstances().empty();
    }

    void TerrainData_AddTree(MonoObject* self, const TreeInstance* tree)
    {
        TreeDatabase* trees = ResolveTrees(self);
        // Only missing terrain data raises; a null record is skipped silently.
        if (trees != nullptr && tree != nullptr)
            trees->AddTree(*tree);
    }

    // Removes trees from the terrain's database around a two-dimensional position and returns the
    // number that the database reports. Missing terrain data or a null position gives 0, and only
    // the former raises.
    int32_t TerrainData_INTERNAL_CALL_RemoveTrees(MonoObject* terrainData, const Vector2f* position, float radius,
                                                  int32_t prototypeIndex)
    {
        TreeDatabase* trees = ResolveTrees(terrainData);
        if (trees == nullptr || position == nullptr)
            return 0;
        return trees->RemoveTrees(*position, radius, prototypeIndex);
    }

    // [SECTION] FenraEngine.TreeRenderer

    constexpr size_t kMaxPassedLights = 16;

    /// FenraEngine.RenderArguments (scripting-api/terrain/TreeRenderer.cs), field for field.
    struct ScriptingTreeRenderArguments
    {
        // Two managed references come first, then five four-byte values. The struct is read in
        // place through a pointer from the script, so changing the order or width of a field on
        // one side only would make the fields after it read the wrong bytes.
        MonoObject* camera;
        MonoArray* lights;
        float billboardDistance;
        float treeDistance;
        float crossFadeLength;
        int32_t maxMeshTrees;
        int32_t layer;
    };

    // Gives read and write access to the handle's native pointer. It does not test self, so
    // TreeRendererOf and the constructor binding check for null before calling it.
    void*& TreeRendererSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    TreeRenderer* TreeRendererOf(MonoObject* self)
    {
        // The cast relies on the slot having been filled by the tree renderer's constructor
        // binding, as the pointer itself carries no type.
        TreeRenderer* renderer = self != nullptr ? static_cast<TreeRenderer*>(TreeRendererSlot(self)) : nullptr;
        if (renderer == nullptr)
            RaiseNullReferenceException();
        return renderer;
    }

    // Creates the native renderer over the terrain's tree database and gives it to the handle.
    // Unlike the terrain renderer's constructor, it insists on terrain data: without it
    // ResolveTrees raises and the slot stays as it was. A null self or position returns without an
    // exception.
    void TreeRenderer_INTERNAL_CALL_TreeRenderer(MonoObject* self, MonoObject* terrainData, const Vector3f* position,
                                                 int32_t lightmapIndex)
    {
        TreeDatabase* trees = ResolveTrees(terrainData);
        if (self == nullptr || trees == nullptr || position == nullptr)
            return;
        TreeRendererSlot(self) = new TreeRenderer(trees, *position, lightmapIndex);
    }

    void TreeRenderer_Cleanup(MonoObject* self)
    {
        TreeRenderer* renderer = TreeRendererOf(self);
        if (renderer == nullptr)
            return;
        // Emptying the slot first means that the handle already counts as released while the
        // renderer is taken down. Cleanup needs a living object, so it has to come before the
        // delete.
        TreeRendererSlot(self) = nullptr;
        renderer->Cleanup();
        delete renderer;
    }

    // Unpacks the script's arguments into native objects and draws. Each way out before the final
    // call leaves the renderer untouched: an empty handle or a missing camera raises, while null
    // arguments return silently.
    void TreeRenderer_Render(MonoObject* self, const ScriptingTreeRenderArguments* arguments)
    {
        TreeRenderer* renderer = TreeRendererOf(self);
        if (renderer == nullptr || arguments == nullptr)
            return;
        std::vector<Light*> lights;
        // A null array counts as zero lights, so the loop never reads from it. Longer arrays are
        // cut to their first elements: of 20 lights, elements 0 to 15 are passed on and the last 4
        // are ignored.
        const size_t count = std::min(GetManagedArrayLengthOrZero(arguments->lights), kMaxPassedLights);
        // An element that does not resolve is pushed as null rather than skipped, so positions in
        // the list match those in the script's array.
        for (size_t i = 0; i < count; ++i)
            lights.push_back(ManagedWrapperToObjectOfClass<Light>(mono_array_get(arguments->lights, MonoObject*, i)));
        Camera* camera = ManagedWrapperToObjectOfClass<Camera>(arguments->camera);
        // Render takes the camera by reference, so a null one has to be turned away before the
        // pointer is dereferenced.
        if (camera == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        renderer->Render(*camera, lights, arguments->billboardDistance, arguments->treeDistance,
                         arguments->crossFadeLength, arguments->maxMeshTrees, arguments->layer);
    }

    void TreeRenderer_RenderShadowCasters(MonoObject* self, MonoObject* light, MonoObject* camera, float, int32_t,
                                          int32_t)
    {
        TreeRenderer* renderer = TreeRendererOf(self);
        if (renderer == nullptr)
            return;
        // Light and camera are only checked for existence and not handed on, since
        // RenderShadowCasters takes no arguments and works from the renderer's own state. The
        // unnamed parameters are likewise unused.
        if (ManagedWrapperToObjectOfClass<Light>(light) == nullptr ||
            ManagedWrapperToObjectOfClass<Camera>(camera) == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        renderer->RenderShadowCasters();
    }

    void TreeRenderer_InjectTree(MonoObject* self, const TreeInstance* tree)
    {
        TreeRenderer* renderer = TreeRendererOf(self);
        // A null record is skipped without an exception; only an empty handle raises.
        if (renderer != nullptr && tree != nullptr)
            renderer->InjectTree(*tree);
    }

    // Position, radius and kind are accepted for the managed signature but not used, and the
    // renderer is only told that trees were removed. Taking trees out of the database by radius
    // goes through the TerrainData binding of the same name.
    void TreeRenderer_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector3f*, float, int32_t)
    {
        if (TreeRenderer* renderer = TreeRendererOf(self))
            renderer->RemoveTrees();
    }

    void TreeRenderer_ReloadTrees(MonoObject* self)
    {
        if (TreeRenderer* renderer = TreeRendererOf(self))
            renderer->ReloadTrees();
    }

    void TreeRenderer_InvalidateImposters(MonoObject* self)
    {
        if (TreeRenderer* renderer = TreeRendererOf(self))
            renderer->InvalidateImposters();
    }

    int32_t TreeRenderer_get_lightmapIndex(MonoObject* self)
    {
        const TreeRenderer* renderer = TreeRendererOf(self);
        // As with the terrain renderer, -1 is returned after the exception, which keeps the result
        // distinct from index 0.
        return renderer != nullptr ? renderer->GetLightmapIndex() : -1;
    }

    void TreeRenderer_set_lightmapIndex(MonoObject* self, int32_t index)
    {
        if (TreeRenderer* renderer = TreeRendererOf(self))
            renderer->SetLightmapIndex(index);
    }

    int32_t TreeRenderer_get_meshTreeCount(MonoObject* self)
    {
        const TreeRenderer* renderer = TreeRendererOf(self);
        return renderer != nullptr ? static_cast<int32_t>(renderer->GetMeshTrees().size()) : 0;
    }

    // Adds up two sources: the renderer's far trees and the trees held by each cell in use. With
    // 40 far trees and two used cells of 10 and 5 trees, the result is 40 + 10 + 5 = 55.
    int32_t TreeRenderer_get_billboardTreeCount(MonoObject* self)
    {
        const TreeRenderer* renderer = TreeRendererOf(self);
        if (renderer == nullptr)
            return 0;
        size_t count = renderer->GetFarTrees().size();
        for (const TreeCell* cell : renderer->GetUsedCells())
            count += cell->trees.size();
        return static_cast<int32_t>(count);
    }
} // namespace

// Binds the functions of both managed classes in one pass. As the strings hold no parameter types,
// a native signature and its C# declaration must be changed together.
void RegisterTerrainTreeBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.TerrainData::get_treeInstances", TerrainData_get_treeInstances);
    Register("FenraEngine.TerrainData::set_treeInstances", TerrainData_set_treeInstances);
    Register("FenraEngine.TerrainData::Internal_GetTreePrototypeCount", TerrainData_Internal_GetTreePrototypeCount);
    Register("FenraEngine.TerrainData::Internal_GetTreePrototype", TerrainData_Internal_GetTreePrototype);
    Register("FenraEngine.TerrainData::Internal_SetTreePrototypes", TerrainData_Internal_SetTreePrototypes);
    Register("FenraEngine.TerrainData::RemoveTreePrototype", TerrainData_RemoveTreePrototype);
    Register("FenraEngine.TerrainData::RecalculateTreePositions", TerrainData_RecalculateTreePositions);
    Register("FenraEngine.TerrainData::HasTreeInstances", TerrainData_HasTreeInstances);
    Register("FenraEngine.TerrainData::AddTree", TerrainData_AddTree);
    Register("FenraEngine.TerrainData::INTERNAL_CALL_RemoveTrees", TerrainData_INTERNAL_CALL_RemoveTrees);
    Register("FenraEngine.TreeRenderer::INTERNAL_CALL_TreeRenderer", TreeRenderer_INTERNAL_CALL_TreeRenderer);
    Register("FenraEngine.TreeRenderer::Cleanup", TreeRenderer_Cleanup);
    Register("FenraEngine.TreeRenderer::Render", TreeRenderer_Render);
    Register("FenraEngine.TreeRenderer::RenderShadowCasters", TreeRenderer_RenderShadowCasters);
    Register("FenraEngine.TreeRenderer::InjectTree", TreeRenderer_InjectTree);
    // Shares its method name with a TerrainData entry above; the class part of the string keeps
    // the two apart, so each must name its own function.
    Register("FenraEngine.TreeRenderer::INTERNAL_CALL_RemoveTrees", TreeRenderer_INTERNAL_CALL_RemoveTrees);
    Register("FenraEngine.TreeRenderer::ReloadTrees", TreeRenderer_ReloadTrees);
    Register("FenraEngine.TreeRenderer::InvalidateImposters", TreeRenderer_InvalidateImposters);
    Register("FenraEngine.TreeRenderer::get_lightmapIndex", TreeRenderer_get_lightmapIndex);
    Register("FenraEngine.TreeRenderer::set_lightmapIndex", TreeRenderer_set_lightmapIndex);
    Register("FenraEngine.TreeRenderer::get_meshTreeCount", TreeRenderer_get_meshTreeCount);
    Register("FenraEngine.TreeRenderer::get_billboardTreeCount", TreeRenderer_get_billboardTreeCount);
}
