// Bindings of FenraEngine.PhysicMaterial (scripting-api/physics/PhysicMaterial.cs): creating a material from a
// script, and its friction, bounce and combine settings.

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>

namespace
{
    // The null test behind the property accessors registered below. Creation does not use it,
    // because a new handle has no material behind it yet.
    PhysicMaterial* Resolve(MonoObject* self)
    {
        PhysicMaterial* material = ManagedWrapperToObjectOfClass<PhysicMaterial>(self);
        if (material == nullptr)
            RaiseNullReferenceException(self);
        return material;
    }

    // A new material with the start values, named (a null name gives ""), behind this handle.
    void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
    {
        // The cast is unchecked and relies on the class ID producing a PhysicMaterial.
        auto* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(PhysicMaterial::kClassID));
        // When no object could be made, the function leaves without raising and without connecting
        // the handle.
        if (material == nullptr)
            return;
        // The start values are set before AfterLoad, so that AfterLoad works on a material whose
        // fields are already filled.
        material->Reset();
        material->AfterLoad(AfterLoadMode::Default);
        // The converted string is a temporary that lives until the end of this statement, so the
        // pointer from c_str() is valid during the SetName call and not after it.
        material->SetName(name != nullptr ? MonoStringToStd(name).c_str() : "");
        // Connecting comes last, so the handle is tied to the material only once it has its values
        // and its name.
        ConnectManagedWrapper(self, material);
    }

} // namespace

void PhysicsBindings::RegisterPhysicMaterialBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::GetInto;
    using PropertyAccessors::Set;
    using PropertyAccessors::SetFrom;
    using P = PhysicMaterial;
    // The one binding written by hand, since it makes the object; the others read or write a
    // material that already exists.
    Register("FenraEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
             PhysicMaterial_Internal_CreateDynamicsMaterial);
    Register("FenraEngine.PhysicMaterial::get_dynamicFriction", Get<Resolve, &P::GetDynamicFriction>);
    Register("FenraEngine.PhysicMaterial::set_dynamicFriction", Set<Resolve, &P::SetDynamicFriction>);
    Register("FenraEngine.PhysicMaterial::get_staticFriction", Get<Resolve, &P::GetStaticFriction>);
    Register("FenraEngine.PhysicMaterial::set_staticFriction", Set<Resolve, &P::SetStaticFriction>);
    Register("FenraEngine.PhysicMaterial::get_bounciness", Get<Resolve, &P::GetBounciness>);
    Register("FenraEngine.PhysicMaterial::set_bounciness", Set<Resolve, &P::SetBounciness>);
    Register("FenraEngine.PhysicMaterial::get_dynamicFriction2", Get<Resolve, &P::GetDynamicFriction2>);
    Register("FenraEngine.PhysicMaterial::set_dynamicFriction2", Set<Resolve, &P::SetDynamicFriction2>);
    Register("FenraEngine.PhysicMaterial::get_staticFriction2", Get<Resolve, &P::GetStaticFriction2>);
    Register("FenraEngine.PhysicMaterial::set_staticFriction2", Set<Resolve, &P::SetStaticFriction2>);
    // The direction goes through GetInto and SetFrom under INTERNAL_ names, while the friction,
    // bounce and combine settings use Get and Set.
    Register("FenraEngine.PhysicMaterial::INTERNAL_get_frictionDirection2",
             GetInto<Resolve, &P::GetFrictionDirection2>);
    Register("FenraEngine.PhysicMaterial::INTERNAL_set_frictionDirection2",
             SetFrom<Resolve, &P::SetFrictionDirection2>);
    Register("FenraEngine.PhysicMaterial::get_frictionCombine", Get<Resolve, &P::GetFrictionCombine>);
    Register("FenraEngine.PhysicMaterial::set_frictionCombine", Set<Resolve, &P::SetFrictionCombine>);
    Register("FenraEngine.PhysicMaterial::get_bounceCombine", Get<Resolve, &P::GetBounceCombine>);
    Register("FenraEngine.PhysicMaterial::set_bounceCombine", Set<Resolve, &P::SetBounceCombine>);
}
