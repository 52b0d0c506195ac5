// Bindings of FenraEngine.TerrainRenderer (scripting-api/terrain/TerrainRenderer.cs): a handle that owns one native
// terrain renderer in m_Ptr from its constructor until Dispose. The handles are no engine objects: the pointer is
// read straight from the managed object, and neighbours travel as their handles. A member called on an emptied
// handle, or a render step given no camera, raises the null-reference exception and does nothing.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
    // Returns a reference into the managed object, so the same helper reads the pointer and
    // replaces it. The cast trusts that the object's class is laid out as ManagedHandleObject, and
    // self is dereferenced without a test, so callers must rule out null first.
    void*& RendererSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    /// The handle's renderer, or null (never for a live handle); an empty handle raises.
    TerrainRenderer* RendererOf(MonoObject* self)
    {
        // The null test on self has to come before the slot is read. The slot is an untyped
        // pointer, so this cast holds only because the constructor binding below stores a
        // TerrainRenderer there.
        TerrainRenderer* renderer = self != nullptr ? static_cast<TerrainRenderer*>(RendererSlot(self)) : nullptr;
        // After raising, control still runs on to the return below, so a caller has to test the
        // result before using it.
        if (renderer == nullptr)
            RaiseNullReferenceException();
        return renderer;
    }

    /// A neighbour handle: null or emptied counts as none.
    TerrainRenderer* NeighborOf(MonoObject* handle)
    {
        // Reads the slot directly instead of going through RendererOf, which would raise for a
        // side that simply has no neighbour.
        return handle != nullptr ? static_cast<TerrainRenderer*>(RendererSlot(handle)) : nullptr;
    }

    // A camera, unlike the terrain handle, is an engine object, so it is resolved through its
    // wrapper with a class check rather than by reading a slot. A null result means the exception
    // has already been raised and the caller only has to skip its work.
    Camera* CameraOf(MonoObject* camera)
    {
        Camera* native = ManagedWrapperToObjectOfClass<Camera>(camera);
        if (native == nullptr)
            RaiseNullReferenceException();
        return native;
    }

    // Creates the native renderer and hands its ownership to the handle. The slot is written
    // without looking at its former value, so this belongs to construction and runs once per
    // handle. The unnamed integer is accepted to match the managed signature and is not used.
    void TerrainRenderer_INTERNAL_CALL_TerrainRenderer(MonoObject* self, int32_t, MonoObject* terrainData,
                                                       const Vector3f* position, int32_t lightmapIndex)
    {
        if (self == nullptr || position == nullptr)
            return;
        // No null test follows: terrain data that does not resolve reaches the renderer's
        // constructor as null, and no exception is raised for it.
        TerrainData* data = ManagedWrapperToObjectOfClass<TerrainData>(terrainData);
        RendererSlot(self) = new TerrainRenderer(data, *position, lightmapIndex);
    }

    // Ends the ownership begun by the constructor binding. A second Dispose finds the slot empty,
    // so it raises instead of deleting twice.
    void TerrainRenderer_Dispose(MonoObject* self)
    {
        TerrainRenderer* renderer = RendererOf(self);
        if (renderer == nullptr)
            return;
        // The slot is emptied before the delete, so the handle never holds a pointer to a
        // destroyed renderer and later calls take the raising path in RendererOf.
        RendererSlot(self) = nullptr;
        delete renderer;
    }

    void TerrainRenderer_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right,
                                      MonoObject* bottom)
    {
        // Only self can raise here. The four sides are passed in the fixed order left, top, right,
        // bottom, and each one may be null on its own.
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->SetNeighbors(NeighborOf(left), NeighborOf(top), NeighborOf(right), NeighborOf(bottom));
    }

    void TerrainRenderer_Internal_RenderStep1(MonoObject* self, MonoObject* camera, int32_t maxLodLevel,
                                              float pixelError, float basemapDistance, int32_t)
    {
        // The handle is resolved before the camera, and an empty one returns at once, so a call
        // with both missing raises a single exception.
        TerrainRenderer* renderer = RendererOf(self);
        if (renderer == nullptr)
            return;
        if (Camera* native = CameraOf(camera))
            renderer->RenderStep1(*native, maxLodLevel, pixelError, basemapDistance);
    }

    void TerrainRenderer_RenderStep2(MonoObject* self)
    {
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->RenderStep2();
    }

    void TerrainRenderer_RenderStep3(MonoObject* self, MonoObject* camera, int32_t layer, ScriptingBool castShadows)
    {
        TerrainRenderer* renderer = RendererOf(self);
        if (renderer == nullptr)
            return;
        // The managed boolean arrives as an integer type, and comparing it with zero turns any
        // nonzero value into true.
        if (Camera* native = CameraOf(camera))
            renderer->RenderStep3(*native, layer, castShadows != 0);
    }

    void TerrainRenderer_ReloadAll(MonoObject* self)
    {
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->ReloadAll();
    }

    void TerrainRenderer_ReloadBounds(MonoObject* self)
    {
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->ReloadBounds();
    }

    void TerrainRenderer_ReloadPrecomputedError(MonoObject* self)
    {
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->ReloadPrecomputedError();
    }

    MonoObject* TerrainRenderer_get_terrainData(MonoObject* self)
    {
        const TerrainRenderer* renderer = RendererOf(self);
        // The native data is turned back into its managed wrapper. Null is returned after the
        // exception for an empty handle.
        return renderer != nullptr ? ObjectToManagedWrapper(renderer->GetTerrainData()) : nullptr;
    }

    void TerrainRenderer_set_terrainData(MonoObject* self, MonoObject* terrainData)
    {
        // An argument that resolves to null is passed on as null without an exception; only an
        // empty handle raises.
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->SetTerrainData(ManagedWrapperToObjectOfClass<TerrainData>(terrainData));
    }

    int32_t TerrainRenderer_get_lightmapIndex(MonoObject* self)
    {
        const TerrainRenderer* renderer = RendererOf(self);
        // The fallback is -1 rather than 0, so it cannot be mistaken for the index 0. The count
        // getters below fall back to 0.
        return renderer != nullptr ? renderer->GetLightmapIndex() : -1;
    }

    void TerrainRenderer_set_lightmapIndex(MonoObject* self, int32_t index)
    {
        if (TerrainRenderer* renderer = RendererOf(self))
            renderer->SetLightmapIndex(index);
    }

    // Lightmaps are laid out by the content tools; the run-time renderer has nothing to do with the size.
    void TerrainRenderer_SetLightmapSize(MonoObject* self, int32_t)
    {
        // Called only for its side effect: an emptied handle raises here as it does in the other
        // members, and the returned pointer is dropped.
        RendererOf(self);
    }

    int32_t TerrainRenderer_get_drawnPatchCount(MonoObject* self)
    {
        const TerrainRenderer* renderer = RendererOf(self);
        // The size is narrowed to the 32-bit integer that the managed property returns.
        return renderer != nullptr ? static_cast<int32_t>(renderer->GetDrawnPatches().size()) : 0;
    }

    int32_t TerrainRenderer_get_nearPatchCount(MonoObject* self)
    {
        const TerrainRenderer* renderer = RendererOf(self);
        return renderer != nullptr ? renderer->GetNearPatchCount() : 0;
    }

    int32_t TerrainRenderer_get_meshesCreated(MonoObject* self)
    {
        const TerrainRenderer* renderer = RendererOf(self);
        return renderer != nullptr ? renderer->GetMeshesCreated() : 0;
    }
} // namespace

// The functions above have internal linkage, so scripts reach them only through the names bound
// here. Each string must match the managed namespace, class and method exactly. It carries no
// parameter types, so a changed signature has to be kept in step with the C# declaration by hand.
void RegisterTerrainRendererBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.TerrainRenderer::INTERNAL_CALL_TerrainRenderer",
             TerrainRenderer_INTERNAL_CALL_TerrainRenderer);
    Register("FenraEngine.TerrainRenderer::Dispose", TerrainRenderer_Dispose);
    Register("FenraEngine.TerrainRenderer::SetNeighbors", TerrainRenderer_SetNeighbors);
    Register("FenraEngine.TerrainRenderer::Internal_RenderStep1", TerrainRenderer_Internal_RenderStep1);
    Register("FenraEngine.TerrainRenderer::RenderStep2", TerrainRenderer_RenderStep2);
    Register("FenraEngine.TerrainRenderer::RenderStep3", TerrainRenderer_RenderStep3);
    Register("FenraEngine.TerrainRenderer::ReloadAll", TerrainRenderer_ReloadAll);
    Register("FenraEngine.TerrainRenderer::ReloadBounds", TerrainRenderer_ReloadBounds);
    Register("FenraEngine.TerrainRenderer::ReloadPrecomputedError", TerrainRenderer_ReloadPrecomputedError);
    Register("FenraEngine.TerrainRenderer::get_terrainData", TerrainRenderer_get_terrainData);
    Register("FenraEngine.TerrainRenderer::set_terrainData", TerrainRenderer_set_terrainData);
    Register("FenraEngine.TerrainRenderer::get_lightmapIndex", TerrainRenderer_get_lightmapIndex);
    Register("FenraEngine.TerrainRenderer::set_lightmapIndex", TerrainRenderer_set_lightmapIndex);
    // Registered although it changes nothing, because Mono throws when a script calls an internal
    // method that has no native function bound to it.
    Register("FenraEngine.TerrainRenderer::SetLightmapSize", TerrainRenderer_SetLightmapSize);
    Register("FenraEngine.TerrainRenderer::get_drawnPatchCount", TerrainRenderer_get_drawnPatchCount);
    Register("FenraEngine.TerrainRenderer::get_nearPatchCount", TerrainRenderer_get_nearPatchCount);
    Register("FenraEngine.TerrainRenderer::get_meshesCreated", TerrainRenderer_get_meshesCreated);
}
