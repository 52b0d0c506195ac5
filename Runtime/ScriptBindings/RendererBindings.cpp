// Bindings of FenraEngine.Renderer (scripting-api/rendering/Renderer.cs): switching drawing on and off, the
// material slots with the renderer's own copies, lightmap placement, static-batch data, bounds and matrices, and
// drawing at once with the pass a script set up.

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Filters/Mesh/LocalBounds.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptPassState.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
    /// The renderer behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Renderer* Resolve(MonoObject* self)
    {
        // The exception does not end the call by itself: null is returned after it is raised, so
        // the bindings below test the result and fall back to a neutral value or do nothing.
        Renderer* renderer = ManagedWrapperToObjectOfClass<Renderer>(self);
        if (renderer == nullptr)
            RaiseNullReferenceException(self);
        return renderer;
    }

    /// A reference made from the handle's instance ID, without resolving it: a destroyed material keeps its ID.
    PPtr<Material> MaterialReferenceOf(MonoObject* material)
    {
        // The ID is read straight out of the managed object's memory, so ScriptingObjectLayout has
        // to match the managed class. The type is not checked here; the handle is taken to be a
        // material. A null handle gives ID 0.
        return PPtr<Material>::FromInstanceID(
            material != nullptr ? reinterpret_cast<ScriptingObjectLayout*>(material)->instanceID : 0);
    }

    // The managed class for materials, needed to give new arrays their element type. Null while
    // there is no Mono manager.
    MonoClass* MaterialClass()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->ClassIDToScriptClass(Material::kClassID) : nullptr;
    }

    /// A new array of the slots: the renderer's own copies, or the slots as stored.
    MonoArray* MaterialArray(Renderer& renderer, bool instantiate)
    {
        // The class is looked up before any slot is read, so when no array can be made, no
        // material copies are made either.
        MonoClass* materialClass = MaterialClass();
        if (materialClass == nullptr)
            return nullptr;
        // The count sizes the array and bounds the loop. A renderer with no slots gives an array
        // of length 0, not null.
        const int count = renderer.GetMaterialCount();
        MonoArray* result = CreateScriptingArray(materialClass, static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // Asking for the renderer's own copies can change the renderer, which is why it is
            // taken by non-const reference. The stored reference is resolved with Get and yields
            // the material shared with other users.
            Material* material = instantiate ? renderer.GetInstantiatedMaterial(i) : renderer.GetMaterial(i).Get();
            // References go into a managed array through mono_array_setref so that the garbage
            // collector is told of the store; a plain memory write would bypass its write barrier.
            mono_array_setref(result, i, ObjectToManagedWrapper(material));
        }
        return result;
    }

    // [SECTION] Drawing on and off, shadows, visibility

    ScriptingBool Renderer_get_enabled(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // A failed handle reads as disabled, after Resolve has raised. The other yes-or-no getters
        // here follow the same form.
        return renderer != nullptr && renderer->GetEnabled() ? 1 : 0;
    }

    void Renderer_set_enabled(MonoObject* self, ScriptingBool enabled)
    {
        if (Renderer* renderer = Resolve(self))
            renderer->SetEnabled(enabled != 0);
    }

    ScriptingBool Renderer_get_castShadows(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr && renderer->GetCastShadows() ? 1 : 0;
    }

    void Renderer_set_castShadows(MonoObject* self, ScriptingBool cast)
    {
        if (Renderer* renderer = Resolve(self))
            renderer->SetCastShadows(cast != 0);
    }

    ScriptingBool Renderer_get_receiveShadows(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr && renderer->GetReceiveShadows() ? 1 : 0;
    }

    void Renderer_set_receiveShadows(MonoObject* self, ScriptingBool receive)
    {
        if (Renderer* renderer = Resolve(self))
            renderer->SetReceiveShadows(receive != 0);
    }

    // Read-only for scripts: visibility is asked of the renderer, and no setter is registered for
    // it.
    ScriptingBool Renderer_get_isVisible(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr && renderer->IsVisible() ? 1 : 0;
    }

    // [SECTION] Materials

    MonoObject* Renderer_get_material(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // Gives the renderer's own copy of slot 0, so a script's changes stay with this renderer.
        // Scripts that want the stored material use sharedMaterial instead.
        return renderer != nullptr ? ObjectToManagedWrapper(renderer->GetInstantiatedMaterial(0)) : nullptr;
    }

    MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // An empty list has no slot 0 to read, so it answers null before GetMaterial is reached.
        if (renderer == nullptr || renderer->GetMaterialCount() == 0)
            return nullptr;
        return ObjectToManagedWrapper(renderer->GetMaterial(0).Get());
    }

    // No copy: slot 0 takes the material, the list growing to one slot when it is empty.
    void Renderer_set_sharedMaterial(MonoObject* self, MonoObject* material)
    {
        Renderer* renderer = Resolve(self);
        if (renderer == nullptr)
            return;
        // Grows an empty list and keeps any other as it is: 0 slots become 1, while 3 stay 3 with
        // slots 1 and 2 untouched. This has to come before the store, which needs slot 0 to exist.
        renderer->SetMaterialCount(std::max(1, renderer->GetMaterialCount()));
        // The reference is built from the ID, so a destroyed material's ID is still stored. This
        // differs from the array setter, which resolves its elements first.
        renderer->SetMaterial(MaterialReferenceOf(material), 0);
    }

    // Passes true to get the renderer's own copies; the sharedMaterials getter passes false and
    // differs in nothing else.
    MonoArray* Renderer_get_materials(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr ? MaterialArray(*renderer, true) : nullptr;
    }

    MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr ? MaterialArray(*renderer, false) : nullptr;
    }

    // The list takes the array's length; a null or destroyed element leaves its slot empty.
    void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials)
    {
        // The array is tested before the renderer, so if both are null the script sees the message
        // about the array.
        if (materials == nullptr)
        {
            RaiseNullReferenceExceptionFormat("material array is null");
            return;
        }
        Renderer* renderer = Resolve(self);
        if (renderer == nullptr)
            return;
        const size_t count = GetManagedArrayLength(materials);
        // Resizing first gives every index in the loop a slot. The list can shrink as well as
        // grow: with 3 slots and an array of 1, one slot remains, and an empty array leaves none.
        renderer->SetMaterialCount(static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
        {
            // Resolving the element turns a null or destroyed handle into a null pointer without
            // raising, so one bad element does not stop the rest from being assigned.
            Material* material = ManagedWrapperToObjectOfClass<Material>(mono_array_get(materials, MonoObject*, i));
            renderer->SetMaterial(PPtr<Material>(material), static_cast<int>(i));
        }
    }

    // A negative slot names no slot: it is refused before anything changes.
    void Renderer_SetSubsetIndex(MonoObject* self, int32_t index, int32_t subset)
    {
        Renderer* renderer = Resolve(self);
        if (renderer == nullptr)
            return;
        // The largest int32 is refused too, because index + 1 below would overflow a signed
        // integer.
        if (index < 0 || index == std::numeric_limits<int32_t>::max())
        {
            RaiseIndexOutOfRangeException("Material index %d is out of range", index);
            return;
        }
        // Grows the list just far enough and does not shrink it: with 2 slots, index 4 gives 5
        // slots, while index 0 leaves 2.
        renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), index + 1));
        // Runs after the list has its final length and before the new value is written, so the
        // script's subset is the last one stored for this slot.
        renderer->FixSubsetIndices();
        renderer->SetSubsetIndex(index, subset);
    }

    // [SECTION] Lightmaps and static batching

    int32_t Renderer_get_lightmapIndex(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // A failed handle answers -1 and not 0, since 0 could be taken for a real index.
        return renderer != nullptr ? renderer->GetLightmapIndex() : -1;
    }

    void Renderer_set_lightmapIndex(MonoObject* self, int32_t index)
    {
        if (Renderer* renderer = Resolve(self))
            renderer->SetLightmapIndex(index);
    }

    void Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
    {
        // When the handle fails, the output is left as the caller had it; this binding does not
        // clear it.
        if (Renderer* renderer = Resolve(self))
            *value = renderer->GetLightmapTilingOffset();
    }

    void Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value)
    {
        if (Renderer* renderer = Resolve(self))
            renderer->SetLightmapTilingOffset(*value);
    }

    int32_t Renderer_get_staticBatchIndex(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // The fallback 0 is the same value that isPartOfStaticBatch takes to mean no batch.
        return renderer != nullptr ? renderer->GetStaticBatchIndex() : 0;
    }

    ScriptingBool Renderer_get_isPartOfStaticBatch(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        // Membership is not stored separately: it is derived from the batch index, and any index
        // other than 0 counts as being in a batch.
        return renderer != nullptr && renderer->GetStaticBatchIndex() != 0 ? 1 : 0;
    }

    MonoObject* Renderer_get_staticBatchRootTransform(MonoObject* self)
    {
        Renderer* renderer = Resolve(self);
        return renderer != nullptr ? ObjectToManagedWrapper(renderer->GetStaticBatchRoot().Get()) : nullptr;
    }

    void Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* root)
    {
        // A null or destroyed root is passed on as null and raises nothing; only the renderer's
        // own handle has to be valid.
        if (Renderer* renderer = Resolve(self))
            renderer->SetStaticBatchRoot(ManagedWrapperToObjectOfClass<Transform>(root));
    }

    // [SECTION] Placement

    AABB Renderer_get_bounds(MonoObject* self)
    {
        // This zero box is the answer when the handle fails or the renderer has no game object.
        AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Renderer* renderer = Resolve(self);
        // The bounds are computed for the whole game object and not asked of the renderer, so a
        // renderer without one has nothing to measure.
        Fenra::GameObject* gameObject = renderer != nullptr ? renderer->GetGameObject() : nullptr;
        // The box is set back to zero on failure so that anything the call may have written into
        // it is not returned as a result.
        if (gameObject != nullptr && !GetWorldBoundsOfGameObject(*gameObject, bounds))
            bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return bounds;
    }

    void Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* matrix)
    {
        // As with the lightmap offset, a failed handle leaves the caller's matrix untouched.
        if (Renderer* renderer = Resolve(self))
            *matrix = renderer->GetLocalToWorldMatrix();
    }

    void Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* matrix)
    {
        if (Renderer* renderer = Resolve(self))
            *matrix = renderer->GetWorldToLocalMatrix();
    }

    // [SECTION] Drawing now

    // The device's view and world matrices are put back afterwards, so a script drawing inside a camera's render
    // leaves that render as it found it.
    void Renderer_Render(MonoObject* self, int32_t materialIndex)
    {
        // The pass is tested before the handle: without a pass, the call logs an error and
        // returns, and a null renderer raises nothing.
        if (ScriptPassState::GetShader() == nullptr)
        {
            FENRA_ERROR("Render requires material.SetPass before!");
            return;
        }
        Renderer* renderer = Resolve(self);
        if (renderer == nullptr)
            return;
        GfxDevice& device = GetGfxDevice();
        // The matrices are copied by value. Keeping the returned pointers would not do, because
        // the set-up below changes the device's state and the pointers could then show the new
        // values.
        const Matrix4x4f view = *device.GetViewMatrix();
        const Matrix4x4f world = *device.GetWorldMatrix();
        // The object transform has to be on the device before the draw, or the renderer would be
        // drawn with whatever world matrix was set last.
        SetupObjectTransformFromTransform(renderer->GetTransformForRendering());
        // The script's material index is translated to the renderer's subset, and the vertex
        // channels come from the pass the script set earlier, so both sides must still belong
        // together when this is called.
        renderer->Render(renderer->GetSubsetIndex(materialIndex), ScriptPassState::GetChannels());
        // Without these two calls, later drawing in the same camera render could use this
        // renderer's placement.
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
} // namespace

// Binds the managed names to the functions above. A name must match its managed declaration
// exactly, and so must the parameter and return types.
void RegisterRendererBindings()
{
    InternalCalls::Register("FenraEngine.Renderer::get_enabled", Renderer_get_enabled);
    InternalCalls::Register("FenraEngine.Renderer::set_enabled", Renderer_set_enabled);
    InternalCalls::Register("FenraEngine.Renderer::get_castShadows", Renderer_get_castShadows);
    InternalCalls::Register("FenraEngine.Renderer::set_castShadows", Renderer_set_castShadows);
    InternalCalls::Register("FenraEngine.Renderer::get_receiveShadows", Renderer_get_receiveShadows);
    InternalCalls::Register("FenraEngine.Renderer::set_receiveShadows", Renderer_set_receiveShadows);
    InternalCalls::Register("FenraEngine.Renderer::get_isVisible", Renderer_get_isVisible);
    InternalCalls::Register("FenraEngine.Renderer::get_material", Renderer_get_material);
    // Assigning material uses the same function as sharedMaterial: no copy is made on assignment.
    // The two properties differ on reading, where the material getter gives the renderer's own
    // copy.
    InternalCalls::Register("FenraEngine.Renderer::set_material", Renderer_set_sharedMaterial);
    InternalCalls::Register("FenraEngine.Renderer::get_sharedMaterial", Renderer_get_sharedMaterial);
    InternalCalls::Register("FenraEngine.Renderer::set_sharedMaterial", Renderer_set_sharedMaterial);
    InternalCalls::Register("FenraEngine.Renderer::get_materials", Renderer_get_materials);
    // The same holds for the arrays: one setter serves both names, and the getters differ.
    InternalCalls::Register("FenraEngine.Renderer::set_materials", Renderer_set_sharedMaterials);
    InternalCalls::Register("FenraEngine.Renderer::get_sharedMaterials", Renderer_get_sharedMaterials);
    InternalCalls::Register("FenraEngine.Renderer::set_sharedMaterials", Renderer_set_sharedMaterials);
    InternalCalls::Register("FenraEngine.Renderer::SetSubsetIndex", Renderer_SetSubsetIndex);
    InternalCalls::Register("FenraEngine.Renderer::get_lightmapIndex", Renderer_get_lightmapIndex);
    InternalCalls::Register("FenraEngine.Renderer::set_lightmapIndex", Renderer_set_lightmapIndex);
    InternalCalls::Register("FenraEngine.Renderer::INTERNAL_get_lightmapTilingOffset",
                            Renderer_INTERNAL_get_lightmapTilingOffset);
    InternalCalls::Register("FenraEngine.Renderer::INTERNAL_set_lightmapTilingOffset",
                            Renderer_INTERNAL_set_lightmapTilingOffset);
    InternalCalls::Register("FenraEngine.Renderer::get_staticBatchIndex", Renderer_get_staticBatchIndex);
    InternalCalls::Register("FenraEngine.Renderer::get_isPartOfStaticBatch", Renderer_get_isPartOfStaticBatch);
    InternalCalls::Register("FenraEngine.Renderer::get_staticBatchRootTransform",
                            Renderer_get_staticBatchRootTransform);
    InternalCalls::Register("FenraEngine.Renderer::set_staticBatchRootTransform",
                            Renderer_set_staticBatchRootTransform);
    // The box is returned by value, unlike the matrices and the lightmap offset, which go through
    // pointers, so the managed struct has to have the same layout as AABB.
    InternalCalls::Register("FenraEngine.Renderer::get_bounds", Renderer_get_bounds);
    InternalCalls::Register("FenraEngine.Renderer::INTERNAL_get_localToWorldMatrix",
                            Renderer_INTERNAL_get_localToWorldMatrix);
    InternalCalls::Register("FenraEngine.Renderer::INTERNAL_get_worldToLocalMatrix",
                            Renderer_INTERNAL_get_worldToLocalMatrix);
    InternalCalls::Register("FenraEngine.Renderer::Render", Renderer_Render);
}
