// Bindings of FenraEngine.Component and FenraEngine.GameObject (scripting-api/core/Components.cs): the game
// object of a component, activity, finding and adding components, creating game objects and the messages to
// scripts.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // The game object behind a component handle: a dead handle raises the null-reference exception, a
    // component without game object the engine's exception. Null in both cases (the binding returns at once).
    Fenra::GameObject* ResolveComponentOwner(MonoObject* self)
    {
        Fenra::Component* component = ManagedWrapperToObjectOfClass<Fenra::Component>(self);
        if (component == nullptr)
        {
            RaiseNullReferenceException(self);
            return nullptr;
        }
        Fenra::GameObject* gameObject = component->GetGameObject();
        if (gameObject == nullptr)
            RaiseFenraException("The component is not attached to any game object!");
        return gameObject;
    }

    Fenra::GameObject* ResolveGameObject(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ManagedWrapperToObjectOfClass<Fenra::GameObject>(self);
        if (gameObject == nullptr)
            RaiseNullReferenceException(self);
        return gameObject;
    }

    void SetActive(Fenra::GameObject& gameObject, ScriptingBool active)
    {
        if (active != 0)
            gameObject.Activate();
        else
            gameObject.Deactivate(DeactivateMode::Normal);
    }

    // [SECTION] FenraEngine.Component

    MonoObject* Component_get_gameObject(MonoObject* self)
    {
        Fenra::Component* component = ManagedWrapperToObjectOfClass<Fenra::Component>(self);
        if (component == nullptr)
        {
            RaiseNullReferenceException(self);
            return nullptr;
        }
        return ObjectToManagedWrapper(component->GetGameObject());
    }

    ScriptingBool Component_get_active(MonoObject* self)
    {
        Fenra::Component* component = ManagedWrapperToObjectOfClass<Fenra::Component>(self);
        if (component == nullptr)
        {
            RaiseNullReferenceException(self);
            return 0;
        }
        return component->IsActive() ? 1 : 0;
    }

    void Component_set_active(MonoObject* self, ScriptingBool active)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SetActive(*gameObject, active);
    }

    MonoObject* Component_GetComponent(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        return gameObject != nullptr ? ScriptingGetComponentOfType(*gameObject, type) : nullptr;
    }

    // The options are accepted and not used: a message that reaches no script is never reported.
    void Component_SendMessage(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SendMessageToScriptsManaged(*gameObject, name, value);
    }

    void Component_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SendMessageUpwardsToScriptsManaged(*gameObject, name, value);
    }

    void Component_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            BroadcastMessageToScriptsManaged(*gameObject, name, value);
    }

    // [SECTION] FenraEngine.GameObject

    void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
    {
        ConnectManagedWrapper(self, &CreateGameObjectFromScript(name));
    }

    ScriptingBool GameObject_get_active(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr && gameObject->IsActive() ? 1 : 0;
    }

    void GameObject_set_active(MonoObject* self, ScriptingBool active)
    {
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            SetActive(*gameObject, active);
    }

    MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? ScriptingGetComponentOfType(*gameObject, type) : nullptr;
    }

    MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? GetComponentByScriptClassName(*gameObject, name) : nullptr;
    }

    MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? AddComponentFromScriptType(*gameObject, type) : nullptr;
    }

    MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? AddComponentFromScriptName(*gameObject, className) : nullptr;
    }

    void GameObject_SendMessage(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            SendMessageToScriptsManaged(*gameObject, name, value);
    }

    void GameObject_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            SendMessageUpwardsToScriptsManaged(*gameObject, name, value);
    }

    void GameObject_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            BroadcastMessageToScriptsManaged(*gameObject, name, value);
    }
} // namespace

void RegisterComponentsBindings()
{
    InternalCalls::Register("FenraEngine.Component::get_gameObject", Component_get_gameObject);
    InternalCalls::Register("FenraEngine.Component::get_active", Component_get_active);
    InternalCalls::Register("FenraEngine.Component::set_active", Component_set_active);
    InternalCalls::Register("FenraEngine.Component::GetComponent", Component_GetComponent);
    InternalCalls::Register("FenraEngine.Component::SendMessage", Component_SendMessage);
    InternalCalls::Register("FenraEngine.Component::SendMessageUpwards", Component_SendMessageUpwards);
    InternalCalls::Register("FenraEngine.Component::BroadcastMessage", Component_BroadcastMessage);

    InternalCalls::Register("FenraEngine.GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject);
    InternalCalls::Register("FenraEngine.GameObject::get_active", GameObject_get_active);
    InternalCalls::Register("FenraEngine.GameObject::set_active", GameObject_set_active);
    InternalCalls::Register("FenraEngine.GameObject::GetComponent", GameObject_GetComponent);
    InternalCalls::Register("FenraEngine.GameObject::GetComponentByName", GameObject_GetComponentByName);
    InternalCalls::Register("FenraEngine.GameObject::Internal_AddComponentWithType",
                            GameObject_Internal_AddComponentWithType);
    InternalCalls::Register("FenraEngine.GameObject::AddComponent", GameObject_AddComponent);
    InternalCalls::Register("FenraEngine.GameObject::SendMessage", GameObject_SendMessage);
    InternalCalls::Register("FenraEngine.GameObject::SendMessageUpwards", GameObject_SendMessageUpwards);
    InternalCalls::Register("FenraEngine.GameObject::BroadcastMessage", GameObject_BroadcastMessage);
}
