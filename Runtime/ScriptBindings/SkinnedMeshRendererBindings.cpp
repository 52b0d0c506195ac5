// Bindings of FenraEngine.SkinnedMeshRenderer (scripting-api/rendering/SkinnedMeshRenderer.cs): the mesh, the
// bones, the quality, offscreen updates and the local bounds.

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <vector>

namespace
{
    // Also passed as a template argument to PropertyAccessors in the registration, so its
    // signature has to suit those templates as well as the functions here.
    SkinnedMeshRenderer* Resolve(MonoObject* self)
    {
        SkinnedMeshRenderer* renderer = ManagedWrapperToObjectOfClass<SkinnedMeshRenderer>(self);
        if (renderer == nullptr)
            RaiseNullReferenceException(self);
        return renderer;
    }

    MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
    {
        SkinnedMeshRenderer* renderer = Resolve(self);
        // The stored mesh reference is resolved at each read before wrapping.
        return renderer != nullptr ? ObjectToManagedWrapper(renderer->GetMesh().Get()) : nullptr;
    }

    // A null or destroyed mesh leaves the renderer without one.
    void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
    {
        if (SkinnedMeshRenderer* renderer = Resolve(self))
            renderer->SetMesh(ManagedWrapperToObjectOfClass<Mesh>(mesh));
    }

    // One element per stored bone: null where the reference no longer resolves.
    MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
    {
        // Runs first, so a bad handle raises even when no transform class can be found; both
        // failures then share the null return.
        SkinnedMeshRenderer* renderer = Resolve(self);
        MonoManager* monoManager = GetMonoManagerPtr();
        MonoClass* transformClass =
            monoManager != nullptr ? monoManager->ClassIDToScriptClass(Transform::kClassID) : nullptr;
        if (renderer == nullptr || transformClass == nullptr)
            return nullptr;
        const std::vector<PPtr<Transform>>& bones = renderer->GetBones();
        // Sized by the stored list, so element i of the result stands for bone i, gaps included.
        MonoArray* result = CreateScriptingArray(transformClass, bones.size());
        // mono_array_setref stores through the garbage collector's write barrier, which object
        // references in a managed array need.
        for (size_t i = 0; i < bones.size(); ++i)
            mono_array_setref(result, i, ObjectToManagedWrapper(bones[i].Get()));
        return result;
    }

    // Elements are stored by the instance ID their wrappers hold, unresolved: a destroyed transform keeps its old
    // ID (and reads back as null). A null array clears the bones.
    void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
    {
        // A null array counts as length zero, so the loop below does not touch it and an empty
        // list reaches SetBones.
        std::vector<PPtr<Transform>> list(GetManagedArrayLengthOrZero(bones));
        for (size_t i = 0; i < list.size(); ++i)
        {
            MonoObject* element = mono_array_get(bones, MonoObject*, i);
            // A null element becomes instance ID 0 and keeps its place: wrappers with IDs 12,
            // none, 40 give the references 12, 0, 40, so later bones do not shift.
            list[i] = PPtr<Transform>::FromInstanceID(
                element != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(element) : 0);
        }
        // The list is built before the handle is checked; with a bad handle it is simply dropped
        // after the raise.
        if (SkinnedMeshRenderer* renderer = Resolve(self))
            renderer->SetBones(list);
    }

    // Writes the result through the caller's pointer. With a bad handle the bounds are left as the
    // caller had them.
    void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* bounds)
    {
        if (SkinnedMeshRenderer* renderer = Resolve(self))
            renderer->GetLocalAABB(*bounds);
    }

    // Takes the bounds in the same pointer form as the getter; the box is read once the renderer
    // has been found.
    void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* bounds)
    {
        if (SkinnedMeshRenderer* renderer = Resolve(self))
            renderer->SetLocalAABB(*bounds);
    }
} // namespace

void RegisterSkinnedMeshRendererBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.SkinnedMeshRenderer::get_sharedMesh", SkinnedMeshRenderer_get_sharedMesh);
    Register("FenraEngine.SkinnedMeshRenderer::set_sharedMesh", SkinnedMeshRenderer_set_sharedMesh);
    Register("FenraEngine.SkinnedMeshRenderer::get_bones", SkinnedMeshRenderer_get_bones);
    Register("FenraEngine.SkinnedMeshRenderer::set_bones", SkinnedMeshRenderer_set_bones);
    // Quality and offscreen updating need no conversion, so their accessors are generated from
    // Resolve and a member function pointer instead of being written out above.
    Register("FenraEngine.SkinnedMeshRenderer::get_quality",
             PropertyAccessors::Get<Resolve, &SkinnedMeshRenderer::GetQuality>);
    Register("FenraEngine.SkinnedMeshRenderer::set_quality",
             PropertyAccessors::Set<Resolve, &SkinnedMeshRenderer::SetQuality>);
    Register("FenraEngine.SkinnedMeshRenderer::get_updateWhenOffscreen",
             PropertyAccessors::Get<Resolve, &SkinnedMeshRenderer::GetUpdateWhenOffscreen>);
    Register("FenraEngine.SkinnedMeshRenderer::set_updateWhenOffscreen",
             PropertyAccessors::Set<Resolve, &SkinnedMeshRenderer::SetUpdateWhenOffscreen>);
    Register("FenraEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds", SkinnedMeshRenderer_INTERNAL_get_localBounds);
    Register("FenraEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds", SkinnedMeshRenderer_INTERNAL_set_localBounds);
}
