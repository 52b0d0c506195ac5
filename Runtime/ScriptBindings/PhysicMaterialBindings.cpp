// Bindings of FenraEngine.PhysicMaterial (scripting-api/physics/PhysicMaterial.cs): creating a material from a
// script, and its friction, bounce and combine settings.

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>

namespace
{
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
        auto* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(PhysicMaterial::kClassID));
        if (material == nullptr)
            return;
        material->Reset();
        material->AfterLoad(AfterLoadMode::Default);
        material->SetName(name != nullptr ? MonoStringToStd(name).c_str() : "");
        ConnectManagedWrapper(self, material);
    }

    template <class V, V (PhysicMaterial::*Getter)() const> V GetValue(MonoObject* self)
    {
        PhysicMaterial* material = Resolve(self);
        return material != nullptr ? (material->*Getter)() : V();
    }

    template <class V, void (PhysicMaterial::*Setter)(V)> void SetValue(MonoObject* self, V value)
    {
        if (PhysicMaterial* material = Resolve(self))
            (material->*Setter)(value);
    }

    void PhysicMaterial_INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
    {
        if (PhysicMaterial* material = Resolve(self))
            *value = material->GetFrictionDirection2();
    }

    void PhysicMaterial_INTERNAL_set_frictionDirection2(MonoObject* self, const Vector3f* value)
    {
        if (PhysicMaterial* material = Resolve(self))
            material->SetFrictionDirection2(*value);
    }
} // namespace

void PhysicsBindings::RegisterPhysicMaterialBindings()
{
    using InternalCalls::Register;
    using P = PhysicMaterial;
    Register("FenraEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
             PhysicMaterial_Internal_CreateDynamicsMaterial);
    Register("FenraEngine.PhysicMaterial::get_dynamicFriction", GetValue<float, &P::GetDynamicFriction>);
    Register("FenraEngine.PhysicMaterial::set_dynamicFriction", SetValue<float, &P::SetDynamicFriction>);
    Register("FenraEngine.PhysicMaterial::get_staticFriction", GetValue<float, &P::GetStaticFriction>);
    Register("FenraEngine.PhysicMaterial::set_staticFriction", SetValue<float, &P::SetStaticFriction>);
    Register("FenraEngine.PhysicMaterial::get_bounciness", GetValue<float, &P::GetBounciness>);
    Register("FenraEngine.PhysicMaterial::set_bounciness", SetValue<float, &P::SetBounciness>);
    Register("FenraEngine.PhysicMaterial::get_dynamicFriction2", GetValue<float, &P::GetDynamicFriction2>);
    Register("FenraEngine.PhysicMaterial::set_dynamicFriction2", SetValue<float, &P::SetDynamicFriction2>);
    Register("FenraEngine.PhysicMaterial::get_staticFriction2", GetValue<float, &P::GetStaticFriction2>);
    Register("FenraEngine.PhysicMaterial::set_staticFriction2", SetValue<float, &P::SetStaticFriction2>);
    Register("FenraEngine.PhysicMaterial::INTERNAL_get_frictionDirection2",
             PhysicMaterial_INTERNAL_get_frictionDirection2);
    Register("FenraEngine.PhysicMaterial::INTERNAL_set_frictionDirection2",
             PhysicMaterial_INTERNAL_set_frictionDirection2);
    Register("FenraEngine.PhysicMaterial::get_frictionCombine", GetValue<int32_t, &P::GetFrictionCombine>);
    Register("FenraEngine.PhysicMaterial::set_frictionCombine", SetValue<int32_t, &P::SetFrictionCombine>);
    Register("FenraEngine.PhysicMaterial::get_bounceCombine", GetValue<int32_t, &P::GetBounceCombine>);
    Register("FenraEngine.PhysicMaterial::set_bounceCombine", SetValue<int32_t, &P::SetBounceCombine>);
}
