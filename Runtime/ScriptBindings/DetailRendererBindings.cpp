// Bindings of FenraEngine.DetailRenderer (scripting-api/terrain/DetailRenderer.cs): a handle that owns one native
// detail renderer in m_Ptr from its constructor until Dispose. The handle is no engine object: the pointer is read
// straight from the managed object. A member called on an emptied handle, or Render given no camera, raises the
// null-reference exception and does nothing.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
    // Returns the slot by reference, so one helper serves reading in RendererOf, filling in the
    // constructor call and emptying in Dispose. It dereferences self without a test, so callers
    // must have ruled out a null handle object first.
    void*& RendererSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    /// The handle's renderer; an empty handle raises and gives null.
    DetailRenderer* RendererOf(MonoObject* self)
    {
        // A null self is treated like an emptied handle. The test has to come before RendererSlot,
        // which would read through the null pointer. The slot is a plain void*, so the cast relies
        // on the constructor call having stored a DetailRenderer* there.
        DetailRenderer* renderer = self != nullptr ? static_cast<DetailRenderer*>(RendererSlot(self)) : nullptr;
        // Null is still returned after the raise, so callers have to test the result and leave
        // without touching the renderer.
        if (renderer == nullptr)
            RaiseNullReferenceException();
        return renderer;
    }

    // Runs for the managed constructor and fills the slot that the other members read. The
    // position arrives as a pointer to the script's vector. Unlike those members, this one raises
    // nothing on a null argument: it returns and leaves the slot as it was.
    void DetailRenderer_INTERNAL_CALL_DetailRenderer(MonoObject* self, MonoObject* terrainData,
                                                     const Vector3f* position, int32_t lightmapIndex)
    {
        // Both pointers are dereferenced below, self through RendererSlot and position as the
        // constructor argument.
        if (self == nullptr || position == nullptr)
            return;
        TerrainData* data = ManagedWrapperToObjectOfClass<TerrainData>(terrainData);
        // From here the managed handle owns the renderer. No other reference to it is kept here,
        // so it lives until Dispose deletes it.
        RendererSlot(self) = new DetailRenderer(data, *position, lightmapIndex);
    }

    // A second Dispose on the same handle finds the slot empty, so it raises the null-reference
    // exception instead of deleting twice.
    void DetailRenderer_Dispose(MonoObject* self)
    {
        DetailRenderer* renderer = RendererOf(self);
        if (renderer == nullptr)
            return;
        // The slot is emptied before the delete, so the handle does not hold a pointer to a
        // destroyed renderer, not even while the destructor runs. Later calls then see an empty
        // handle.
        RendererSlot(self) = nullptr;
        delete renderer;
    }

    // The handle is checked before the camera, so an emptied handle given a null camera raises
    // once, for the handle.
    void DetailRenderer_Render(MonoObject* self, MonoObject* camera, float viewDistance, int32_t layer, float density)
    {
        DetailRenderer* renderer = RendererOf(self);
        if (renderer == nullptr)
            return;
        Camera* native = ManagedWrapperToObjectOfClass<Camera>(camera);
        // Render takes the camera by reference, so a null has to be stopped here, before the
        // dereference.
        if (native == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        renderer->Render(*native, viewDistance, layer, density);
    }

    void DetailRenderer_ReloadAllDetails(MonoObject* self)
    {
        if (DetailRenderer* renderer = RendererOf(self))
            renderer->ReloadAllDetails();
    }

    void DetailRenderer_ReloadDirtyDetails(MonoObject* self)
    {
        if (DetailRenderer* renderer = RendererOf(self))
            renderer->ReloadDirtyDetails();
    }

    // The 0 for an empty handle is just a return value to accompany the raised exception. It is no
    // sign of failure by itself.
    int32_t DetailRenderer_get_lightmapIndex(MonoObject* self)
    {
        const DetailRenderer* renderer = RendererOf(self);
        return renderer != nullptr ? renderer->GetLightmapIndex() : 0;
    }

    void DetailRenderer_set_lightmapIndex(MonoObject* self, int32_t index)
    {
        if (DetailRenderer* renderer = RendererOf(self))
            renderer->SetLightmapIndex(index);
    }

    // A count of 0 can also come from a live renderer, so the exception alone tells an empty
    // handle apart.
    int32_t DetailRenderer_get_renderersQueued(MonoObject* self)
    {
        const DetailRenderer* renderer = RendererOf(self);
        return renderer != nullptr ? renderer->GetQueuedRendererCount() : 0;
    }

    int32_t DetailRenderer_get_meshesBuilt(MonoObject* self)
    {
        const DetailRenderer* renderer = RendererOf(self);
        return renderer != nullptr ? renderer->GetMeshesBuilt() : 0;
    }
} // namespace

// Each name is the managed type and method joined by "::", the form in which Mono looks up an
// internal call. It has to match the C# declaration exactly, and the function's parameters have to
// match the managed signature, with self first for instance methods.
void RegisterDetailRendererBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.DetailRenderer::INTERNAL_CALL_DetailRenderer", DetailRenderer_INTERNAL_CALL_DetailRenderer);
    Register("FenraEngine.DetailRenderer::Dispose", DetailRenderer_Dispose);
    Register("FenraEngine.DetailRenderer::Render", DetailRenderer_Render);
    Register("FenraEngine.DetailRenderer::ReloadAllDetails", DetailRenderer_ReloadAllDetails);
    Register("FenraEngine.DetailRenderer::ReloadDirtyDetails", DetailRenderer_ReloadDirtyDetails);
    // Properties are bound through the accessor names get_ and set_ that C# gives them.
    Register("FenraEngine.DetailRenderer::get_lightmapIndex", DetailRenderer_get_lightmapIndex);
    Register("FenraEngine.DetailRenderer::set_lightmapIndex", DetailRenderer_set_lightmapIndex);
    Register("FenraEngine.DetailRenderer::get_renderersQueued", DetailRenderer_get_renderersQueued);
    Register("FenraEngine.DetailRenderer::get_meshesBuilt", DetailRenderer_get_meshesBuilt);
}
