// Bindings of FenraEngine.Projector (scripting-api/rendering/Projector.cs): plain reads and stores of the
// projector's fields, without clamping.

#include "Runtime/Camera/Projector.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>

namespace
{
    // Turns the managed wrapper into the engine object for every accessor below. When there is
    // none it raises the null-reference exception for the wrapper and still returns null, so
    // control comes back to the caller, which must test the pointer before using it.
    Projector* Resolve(MonoObject* self)
    {
        Projector* projector = ManagedWrapperToObjectOfClass<Projector>(self);
        // The raise does not replace the return: the null has to travel on so that the accessor
        // can leave without touching a projector.
        if (projector == nullptr)
            RaiseNullReferenceException(self);
        return projector;
    }

    float Projector_get_nearClipPlane(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        // The zero is only a filler for the return value, since Resolve has already raised the
        // exception by then. The other getters do the same with their own type's zero.
        return projector != nullptr ? projector->GetNearClipPlane() : 0.0f;
    }

    void Projector_set_nearClipPlane(MonoObject* self, float value)
    {
        // The declaration in the condition limits the pointer to the branch where it is not null;
        // otherwise the store is skipped and the exception raised by Resolve is the only effect.
        // All the setters here have this shape.
        if (Projector* projector = Resolve(self))
            projector->SetNearClipPlane(value);
    }

    float Projector_get_farClipPlane(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        return projector != nullptr ? projector->GetFarClipPlane() : 0.0f;
    }

    void Projector_set_farClipPlane(MonoObject* self, float value)
    {
        if (Projector* projector = Resolve(self))
            projector->SetFarClipPlane(value);
    }

    float Projector_get_fieldOfView(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        return projector != nullptr ? projector->GetFieldOfView() : 0.0f;
    }

    void Projector_set_fieldOfView(MonoObject* self, float value)
    {
        if (Projector* projector = Resolve(self))
            projector->SetFieldOfView(value);
    }

    float Projector_get_aspectRatio(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        return projector != nullptr ? projector->GetAspectRatio() : 0.0f;
    }

    void Projector_set_aspectRatio(MonoObject* self, float value)
    {
        if (Projector* projector = Resolve(self))
            projector->SetAspectRatio(value);
    }

    float Projector_get_orthographicSize(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        return projector != nullptr ? projector->GetOrthographicSize() : 0.0f;
    }

    void Projector_set_orthographicSize(MonoObject* self, float value)
    {
        if (Projector* projector = Resolve(self))
            projector->SetOrthographicSize(value);
    }

    ScriptingBool Projector_get_orthographic(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        // The && binds tighter than the ?:, so this reads as (resolved and orthographic) ? 1 : 0,
        // and GetOrthographic is not called on a null projector.
        return projector != nullptr && projector->GetOrthographic() ? 1 : 0;
    }

    void Projector_set_orthographic(MonoObject* self, ScriptingBool orthographic)
    {
        // Any non-zero value counts as true, so the engine receives a proper bool and not the raw
        // managed value.
        if (Projector* projector = Resolve(self))
            projector->SetOrthographic(orthographic != 0);
    }

    int32_t Projector_get_ignoreLayers(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        // The engine holds the layers as an unsigned 32-bit value while the managed side uses a
        // signed int. The cast keeps the bits: 0xFFFFFFFF is read by the script as -1, and
        // 0x80000000 as -2147483648.
        return projector != nullptr ? static_cast<int32_t>(projector->GetIgnoreLayers()) : 0;
    }

    void Projector_set_ignoreLayers(MonoObject* self, int32_t layers)
    {
        // The reverse cast restores the same bits, so a script's -1 is stored as 0xFFFFFFFF and a
        // value read from the getter can be written back unchanged.
        if (Projector* projector = Resolve(self))
            projector->SetIgnoreLayers(static_cast<uint32_t>(layers));
    }

    MonoObject* Projector_get_material(MonoObject* self)
    {
        Projector* projector = Resolve(self);
        // The script receives the managed wrapper of the material the projector refers to, not a
        // new material.
        return projector != nullptr ? ObjectToManagedWrapper(projector->GetMaterial()) : nullptr;
    }

    // Stored by reference, never copied; the queue the projector draws at changes only when it is enabled again.
    void Projector_set_material(MonoObject* self, MonoObject* material)
    {
        // The material is looked up directly and not through Resolve, which serves only projectors
        // and raises on null. A material that does not resolve is therefore passed on as null,
        // with no exception raised here.
        if (Projector* projector = Resolve(self))
            projector->SetMaterial(ManagedWrapperToObjectOfClass<Material>(material));
    }
} // namespace

void RegisterProjectorBindings()
{
    using InternalCalls::Register;
    // Getters and setters are registered in pairs under the get_ and set_ names that C# gives
    // property accessors.
    Register("FenraEngine.Projector::get_nearClipPlane", Projector_get_nearClipPlane);
    Register("FenraEngine.Projector::set_nearClipPlane", Projector_set_nearClipPlane);
    Register("FenraEngine.Projector::get_farClipPlane", Projector_get_farClipPlane);
    Register("FenraEngine.Projector::set_farClipPlane", Projector_set_farClipPlane);
    Register("FenraEngine.Projector::get_fieldOfView", Projector_get_fieldOfView);
    Register("FenraEngine.Projector::set_fieldOfView", Projector_set_fieldOfView);
    Register("FenraEngine.Projector::get_aspectRatio", Projector_get_aspectRatio);
    Register("FenraEngine.Projector::set_aspectRatio", Projector_set_aspectRatio);
    Register("FenraEngine.Projector::get_orthographicSize", Projector_get_orthographicSize);
    Register("FenraEngine.Projector::set_orthographicSize", Projector_set_orthographicSize);
    Register("FenraEngine.Projector::get_orthographic", Projector_get_orthographic);
    Register("FenraEngine.Projector::set_orthographic", Projector_set_orthographic);
    Register("FenraEngine.Projector::get_ignoreLayers", Projector_get_ignoreLayers);
    Register("FenraEngine.Projector::set_ignoreLayers", Projector_set_ignoreLayers);
    Register("FenraEngine.Projector::get_material", Projector_get_material);
    Register("FenraEngine.Projector::set_material", Projector_set_material);
}
