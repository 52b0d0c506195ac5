// Bindings of FenraEngine.Component and FenraEngine.GameObject (scripting-api/core/Components.cs): the game
// object of a component, activity, finding and adding components, creating game objects and the messages to
// scripts.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"
#include <string>
#include <vector>

namespace
{
    // The game object behind a component handle: a dead handle raises the null-reference exception, a
    // component without game object the engine's exception. Null in both cases (the binding returns at once).
    Fenra::GameObject* ResolveComponentOwner(MonoObject* self)
    {
        // The handle is resolved as the base class Component, so one helper serves scripts holding
        // any kind of component.
        Fenra::Component* component = ManagedWrapperToObjectOfClass<Fenra::Component>(self);
        if (component == nullptr)
        {
            // The explicit return after the raise keeps the member call below from running on a
            // null component if control comes back here.
            RaiseNullReferenceException(self);
            return nullptr;
        }
        Fenra::GameObject* gameObject = component->GetGameObject();
        // This is a different failure from a dead handle: the component exists but has no owner.
        // The null pointer is still returned after the raise, so callers need a single null check
        // to cover both cases.
        if (gameObject == nullptr)
            RaiseFenraException("The component is not attached to any game object!");
        return gameObject;
    }

    // Counterpart of ResolveComponentOwner for handles that are game objects themselves. There is
    // no owner to look up, so a dead handle is the one failure, and callers must treat null as
    // "exception already raised" and do no further work.
    Fenra::GameObject* ResolveGameObject(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ManagedWrapperToObjectOfClass<Fenra::GameObject>(self);
        if (gameObject == nullptr)
            RaiseNullReferenceException(self);
        return gameObject;
    }

    // The first component of the game object of the class or a derived one, wrapped; null when none.
    MonoObject* FirstComponentOfClass(Fenra::GameObject& gameObject, int32_t classID)
    {
        // The lookup result goes straight into the wrapper call, so a game object without such a
        // component needs no branch here.
        return ObjectToManagedWrapper(gameObject.FindComponentByClassID(classID));
    }

    // The class ID is a template argument because an internal call is a plain function pointer
    // with no room for extra data. Each ID gives its own function, so Component_GetShortcut<4> and
    // Component_GetShortcut<54> can be registered under different property names while sharing
    // this body.
    template <int32_t ClassID> MonoObject* Component_GetShortcut(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        // Null has two meanings for the script side: with an exception raised the handle was
        // unusable, without one the game object has no component of the class.
        return gameObject != nullptr ? FirstComponentOfClass(*gameObject, ClassID) : nullptr;
    }

    // Same scheme as Component_GetShortcut, but the handle is the game object itself, so the error
    // for an unattached component cannot occur here.
    template <int32_t ClassID> MonoObject* GameObject_GetShortcut(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? FirstComponentOfClass(*gameObject, ClassID) : nullptr;
    }

    // Shared by both tag getters. The game object stores a tag number, and the text is looked up
    // on each call, so the string handed to the script is made anew from the tag table's name.
    MonoString* TagName(Fenra::GameObject& gameObject)
    {
        const std::string& name = TagToString(gameObject.GetTag());
        // An empty name marks a number that the tag table has no name for. It is reported as an
        // error instead of reaching the script as an empty string.
        if (name.empty())
        {
            RaiseFenraException("GameObject has undefined tag!");
            return nullptr;
        }
        return MonoStringNewFromStd(name);
    }

    // Shared by both tag setters. The name is turned into its number first, and a name without a
    // number leaves the old tag in place.
    void SetTagByName(Fenra::GameObject& gameObject, MonoString* name)
    {
        const int32_t tag = ScriptingStringToTag(name);
        // The test has to come before the cast: as an unsigned number -1 would become 4294967295
        // and be stored as if it were a tag.
        if (tag != -1)
            gameObject.SetTag(static_cast<uint32_t>(tag));
    }

    // Shared by both active setters. Any nonzero value counts as true, since a ScriptingBool is
    // compared with 0 and not with 1.
    void SetActive(Fenra::GameObject& gameObject, ScriptingBool active)
    {
        if (active != 0)
            gameObject.Activate();
        else
            gameObject.Deactivate(DeactivateMode::Normal);
    }

    // [SECTION] FenraEngine.Component

    MonoString* Component_get_tag(MonoObject* self)
    {
        // Going through the owner means that a component has no tag of its own: it reports the tag
        // of its game object.
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        return gameObject != nullptr ? TagName(*gameObject) : nullptr;
    }

    // Changes the tag of the whole game object, so every other component on it reports the new tag
    // as well. The handle is resolved before the name, the reverse of the order in CompareTag.
    void Component_set_tag(MonoObject* self, MonoString* name)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SetTagByName(*gameObject, name);
    }

    // The tag name is checked first, so an undefined one raises whatever the component.
    ScriptingBool Component_CompareTag(MonoObject* self, MonoString* name)
    {
        const int32_t tag = ScriptingStringToTag(name);
        // Returning here leaves the component handle unresolved, so an unknown tag together with a
        // dead component raises no null-reference exception from this function.
        if (tag == -1)
            return 0;
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        // Numbers are compared, not text, so the name is looked up once and the game object's own
        // tag name is never needed.
        return gameObject != nullptr && gameObject->GetTag() == tag ? 1 : 0;
    }

    // Searches the owner's components, so the result can include the component that asked. It
    // differs from the variant below only in the last argument, and a change to one usually
    // belongs in the other.
    MonoArray* Component_GetComponents(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        return gameObject != nullptr ? ScriptingGetComponentsOfType(*gameObject, type, false) : nullptr;
    }

    // Passes true where Component_GetComponents passes false; the search itself is left to the
    // same helper.
    MonoArray* Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveComponentOwner(self);
        return gameObject != nullptr ? ScriptingGetComponentsOfType(*gameObject, type, true) : nullptr;
    }

    // Resolves the component by hand instead of calling ResolveComponentOwner, because that helper
    // raises an exception for a component without a game object. Here a missing owner is an
    // ordinary answer and goes to the wrapper call as it is.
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

    // Asks the component itself and not its game object, so no owner is required and an unattached
    // component does not raise the engine's exception here.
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

    // Not the mirror of the getter: the component is only the way to its game object, and the
    // whole game object is switched on or off. An unattached component therefore raises an
    // exception here, although reading the property does not.
    void Component_set_active(MonoObject* self, ScriptingBool active)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SetActive(*gameObject, active);
    }

    // The type object is passed on unchecked, so how a null or unsuitable type is treated is
    // decided in ScriptingGetComponentOfType, which GameObject_GetComponent uses too.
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

    // The unnamed last parameter must stay, because the managed caller passes it and the native
    // signature has to agree with the managed declaration.
    void Component_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            SendMessageUpwardsToScriptsManaged(*gameObject, name, value);
    }

    // The three message bindings differ only in the helper they call. The value is handed on as a
    // managed object without being unpacked, so it may be of any managed type.
    void Component_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int32_t)
    {
        if (Fenra::GameObject* gameObject = ResolveComponentOwner(self))
            BroadcastMessageToScriptsManaged(*gameObject, name, value);
    }

    // [SECTION] FenraEngine.GameObject

    void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
    {
        // Self is the managed object whose construction is under way, so the new engine object is
        // tied to it and no second wrapper is made. CreateGameObjectFromScript returns a
        // reference, which is why there is no null check.
        ConnectManagedWrapper(self, &CreateGameObjectFromScript(name));
    }

    // A static call, so there is no self to connect: the managed object is obtained from the
    // finished engine object, the opposite direction to Internal_CreateGameObject. The type number
    // is passed on without a range check.
    MonoObject* GameObject_CreatePrimitive(int32_t type)
    {
        return ObjectToManagedWrapper(CreatePrimitive(type));
    }

    MonoObject* GameObject_Find(MonoString* name)
    {
        // The converted name is a temporary that lives until the end of this statement, long
        // enough for the search. The pointer from c_str() must not be kept beyond it.
        Transform* found = FindRootTransformByPath(MonoStringToStd(name).c_str());
        // The search yields a transform while the script expects a game object, hence the extra
        // step. Finding nothing is a normal result and gives null without an exception.
        return found != nullptr ? ObjectToManagedWrapper(found->GetGameObject()) : nullptr;
    }

    // Null can mean an unknown tag name or no game object carrying the tag. The -1 test keeps the
    // unknown name from being searched for as tag 4294967295.
    MonoObject* GameObject_FindGameObjectWithTag(MonoString* name)
    {
        const int32_t tag = ScriptingStringToTag(name);
        return tag != -1 ? ObjectToManagedWrapper(FindGameObjectWithTag(static_cast<uint32_t>(tag))) : nullptr;
    }

    MonoArray* GameObject_FindGameObjectsWithTag(MonoString* name)
    {
        const int32_t tag = ScriptingStringToTag(name);
        MonoManager* manager = GetMonoManagerPtr();
        // The array needs the managed class of its elements, which the script manager supplies
        // from the class ID. Without a manager or that class no array can be made.
        MonoClass* gameObjectClass =
            manager != nullptr ? manager->ClassIDToScriptClass(Fenra::GameObject::kClassID) : nullptr;
        // An unknown tag gives null, while a known tag that nobody carries passes this test and
        // gives an array of length 0.
        if (tag == -1 || gameObjectClass == nullptr)
            return nullptr;
        // The matches are gathered in a native vector first because a managed array has a fixed
        // length: three matches mean an array of three, filled at indices 0 to 2 in the order
        // found.
        std::vector<Fenra::GameObject*> found;
        FindGameObjectsWithTag(static_cast<uint32_t>(tag), found);
        MonoArray* result = CreateScriptingArray(gameObjectClass, found.size());
        // References are stored through mono_array_setref and not by plain assignment, so that the
        // garbage collector learns of each store.
        for (size_t i = 0; i < found.size(); ++i)
            mono_array_setref(result, i, ObjectToManagedWrapper(found[i]));
        return result;
    }

    // The null test comes first and short-circuits, so a dead handle gives 0 after its exception
    // and GetIsStatic is never called on null.
    ScriptingBool GameObject_get_isStatic(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr && gameObject->GetIsStatic() ? 1 : 0;
    }

    void GameObject_set_isStatic(MonoObject* self, ScriptingBool value)
    {
        // Comparing with 0 turns any nonzero value into a proper true before it reaches the
        // engine.
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            gameObject->SetIsStatic(value != 0);
    }

    int32_t GameObject_get_layer(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        // The fallback 0 is also a legal layer, so the raised exception, not the value, is what
        // tells a dead handle from an object on layer 0.
        return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
    }

    // The game object refuses a layer outside 0 to 31 with its error; a negative number arrives as a large one.
    void GameObject_set_layer(MonoObject* self, int32_t layer)
    {
        // For example, -1 becomes 4294967295, which the upper limit alone rejects, so no separate
        // test for negative numbers is needed here.
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            gameObject->SetLayer(static_cast<uint32_t>(layer));
    }

    MonoString* GameObject_get_tag(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? TagName(*gameObject) : nullptr;
    }

    void GameObject_set_tag(MonoObject* self, MonoString* name)
    {
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            SetTagByName(*gameObject, name);
    }

    // Follows Component_CompareTag: the name is resolved first, and an unknown one answers 0
    // before the handle is looked at.
    ScriptingBool GameObject_CompareTag(MonoObject* self, MonoString* name)
    {
        const int32_t tag = ScriptingStringToTag(name);
        if (tag == -1)
            return 0;
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr && gameObject->GetTag() == tag ? 1 : 0;
    }

    MonoArray* GameObject_GetComponents(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? ScriptingGetComponentsOfType(*gameObject, type, false) : nullptr;
    }

    // Shares its helper with GameObject_GetComponents; the flag true is the whole difference.
    MonoArray* GameObject_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? ScriptingGetComponentsOfType(*gameObject, type, true) : nullptr;
    }

    // Kept so that scripts calling it still find a binding. It plays nothing: a live handle logs
    // an error, a dead one raises the usual exception and logs nothing. The animation argument is
    // unnamed because it is not looked at.
    void GameObject_PlayAnimation(MonoObject* self, MonoObject*)
    {
        if (ResolveGameObject(self) != nullptr)
            FENRA_ERROR("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
    }

    // Like PlayAnimation, it only logs an error and leaves the game object as it was.
    void GameObject_StopAnimation(MonoObject* self)
    {
        if (ResolveGameObject(self) != nullptr)
            FENRA_ERROR("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
    }

    ScriptingBool GameObject_get_active(MonoObject* self)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr && gameObject->IsActive() ? 1 : 0;
    }

    // Uses the same SetActive helper as the component's setter, so both properties have the same
    // effect on the game object.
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

    // Looks the component up by a script class name instead of a type object; the name is passed
    // on as the managed string.
    MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? GetComponentByScriptClassName(*gameObject, name) : nullptr;
    }

    // The type-based way to add a component. The value returned is whatever
    // AddComponentFromScriptType hands back, so a caller on the script side should be ready for
    // null.
    MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
    {
        Fenra::GameObject* gameObject = ResolveGameObject(self);
        return gameObject != nullptr ? AddComponentFromScriptType(*gameObject, type) : nullptr;
    }

    // The name-based way to add a component, kept apart from the type-based one because the two
    // rely on different helpers to find the class.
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

    // Needs two live handles, the clip and the game object. The clip is checked first, so when
    // both are dead the exception is about the clip.
    void GameObject_SampleAnimation(MonoObject* self, MonoObject* animation, float time)
    {
        auto* clip = ManagedWrapperToObjectOfClass<AnimationClip>(animation);
        if (clip == nullptr)
        {
            // The exception is raised for the animation argument and not for self, so that it
            // concerns the handle that failed.
            RaiseNullReferenceException(animation);
            return;
        }
        // Time is passed on as given; the wrap mode comes from the clip itself, so the script has
        // no say in it through this call.
        if (Fenra::GameObject* gameObject = ResolveGameObject(self))
            SampleAnimation(*gameObject, *clip, time, clip->GetWrapMode());
    }
} // namespace

namespace
{
    // Registers one property on both classes, so the two getters cannot drift apart.
    // RegisterShortcut<4>("transform") binds FenraEngine.Component::get_transform to
    // Component_GetShortcut<4> and FenraEngine.GameObject::get_transform to
    // GameObject_GetShortcut<4>.
    template <int32_t ClassID> void RegisterShortcut(const char* property)
    {
        const std::string getter = std::string("::get_") + property;
        // The joined name is a temporary that is destroyed when the statement ends, so its pointer
        // is valid only during the Register call.
        InternalCalls::Register(("FenraEngine.Component" + getter).c_str(), Component_GetShortcut<ClassID>);
        InternalCalls::Register(("FenraEngine.GameObject" + getter).c_str(), GameObject_GetShortcut<ClassID>);
    }
} // namespace

// Ties each managed method name to its native function. The names carry no parameter types, so a
// changed signature has to be matched by hand in the managed declaration; a mismatch would surface
// only when a script makes the call.
void RegisterComponentsBindings()
{
    InternalCalls::Register("FenraEngine.GameObject::SampleAnimation", GameObject_SampleAnimation);
    InternalCalls::Register("FenraEngine.Component::get_tag", Component_get_tag);
    InternalCalls::Register("FenraEngine.Component::set_tag", Component_set_tag);
    InternalCalls::Register("FenraEngine.Component::CompareTag", Component_CompareTag);
    InternalCalls::Register("FenraEngine.Component::GetComponents", Component_GetComponents);
    InternalCalls::Register("FenraEngine.Component::GetComponentsWithCorrectReturnType",
                            Component_GetComponentsWithCorrectReturnType);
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
    InternalCalls::Register("FenraEngine.GameObject::CreatePrimitive", GameObject_CreatePrimitive);
    InternalCalls::Register("FenraEngine.GameObject::Find", GameObject_Find);
    InternalCalls::Register("FenraEngine.GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag);
    InternalCalls::Register("FenraEngine.GameObject::FindGameObjectsWithTag", GameObject_FindGameObjectsWithTag);
    InternalCalls::Register("FenraEngine.GameObject::get_isStatic", GameObject_get_isStatic);
    InternalCalls::Register("FenraEngine.GameObject::set_isStatic", GameObject_set_isStatic);
    InternalCalls::Register("FenraEngine.GameObject::get_layer", GameObject_get_layer);
    InternalCalls::Register("FenraEngine.GameObject::set_layer", GameObject_set_layer);
    InternalCalls::Register("FenraEngine.GameObject::get_tag", GameObject_get_tag);
    InternalCalls::Register("FenraEngine.GameObject::set_tag", GameObject_set_tag);
    InternalCalls::Register("FenraEngine.GameObject::CompareTag", GameObject_CompareTag);
    InternalCalls::Register("FenraEngine.GameObject::GetComponents", GameObject_GetComponents);
    InternalCalls::Register("FenraEngine.GameObject::GetComponentsWithCorrectReturnType",
                            GameObject_GetComponentsWithCorrectReturnType);
    InternalCalls::Register("FenraEngine.GameObject::PlayAnimation", GameObject_PlayAnimation);
    InternalCalls::Register("FenraEngine.GameObject::StopAnimation", GameObject_StopAnimation);

    // Shortcut properties: the first component of the class (class IDs of the engine's class table).
    RegisterShortcut<4>("transform");
    RegisterShortcut<54>("rigidbody");
    RegisterShortcut<20>("camera");
    RegisterShortcut<108>("light");
    RegisterShortcut<111>("animation");
    RegisterShortcut<75>("constantForce");
    RegisterShortcut<25>("renderer");
    RegisterShortcut<82>("audio");
    RegisterShortcut<132>("guiText");
    RegisterShortcut<148>("networkView");
    RegisterShortcut<133>("guiElement");
    RegisterShortcut<131>("guiTexture");
    RegisterShortcut<56>("collider");
    RegisterShortcut<59>("hingeJoint");
    RegisterShortcut<88>("particleEmitter");
}
