// Bindings of FenraEngine.Skybox (scripting-api/rendering/Skybox.cs): the camera's own skybox material.

#include "Runtime/Camera/Skybox.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

namespace
{
    // Both accessors below go through this lookup and test its result, because they keep running
    // after the raise.
    Skybox* Resolve(MonoObject* self)
    {
        Skybox* skybox = ManagedWrapperToObjectOfClass<Skybox>(self);
        if (skybox == nullptr)
            RaiseNullReferenceException(self);
        return skybox;
    }

    MonoObject* Skybox_get_material(MonoObject* self)
    {
        Skybox* skybox = Resolve(self);
        // The null branch answers a failed lookup, for which the exception has already been
        // raised.
        return skybox != nullptr ? ObjectToManagedWrapper(skybox->GetMaterial()) : nullptr;
    }

    // A null or destroyed material leaves the skybox without one.
    void Skybox_set_material(MonoObject* self, MonoObject* material)
    {
        if (Skybox* skybox = Resolve(self))
            skybox->SetMaterial(ManagedWrapperToObjectOfClass<Material>(material));
    }
} // namespace

// The get_ and set_ prefixes are the names the C# compiler gives property accessors, so both
// strings belong to the one managed property, material.
void RegisterSkyboxBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Skybox::get_material", Skybox_get_material);
    Register("FenraEngine.Skybox::set_material", Skybox_set_material);
}
