/*
 * Answers what managed code asks about engine objects: which objects of a type exist, which
 * components a game object has, and how to add, create or destroy them. A component request
 * resolves its type to a MonoClass, and IsEngineClass then picks one of two paths: engine classes
 * go by name to a native class ID, script classes are matched against the instances of script
 * components. Results go back as managed wrappers or arrays of them. Callers have to expect null,
 * which stands for failures and for finding nothing. The engine path needs a MonoManager with a
 * loaded engine image.
 */
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <vector>

namespace
{
    // Objects with this hide flag are left out of every find but the one that asks for all.
    constexpr HideFlags kHiddenFromFinds = 4;

    // Persistent objects are assets and fall out first; game objects and components count only
    // while active. Any other object has no active state to ask for and counts as it is.
    bool IsSceneObject(Object* object)
    {
        if (object->IsPersistent())
            return false;
        // One exact class ID is enough for game objects, while components need the derived-class
        // test below because concrete components have class IDs of their own.
        if (object->GetDynamicClassID() == Fenra::GameObject::kClassID)
            return static_cast<Fenra::GameObject*>(object)->IsActive();
        if (Object::IsKindOf(object, Fenra::Component::kClassID))
            return static_cast<Fenra::Component*>(object)->IsActive();
        return true;
    }
} // namespace

MonoClass* ManagedTypeToClass(MonoReflectionType* type)
{
    return type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

// Whether a side is dead is settled before any ID is compared. A destroyed object against null
// gives true, a destroyed one against a live one gives false, and two destroyed objects with the
// IDs 12 and 15 are equal although their IDs differ.
bool CompareBaseObjectsNative(MonoObject* lhs, MonoObject* rhs)
{
    const bool lhsDead = ManagedWrapperToObject(lhs) == nullptr;
    const bool rhsDead = ManagedWrapperToObject(rhs) == nullptr;
    // Past this point both pointers are known to be non-null, which the reads of instanceID depend
    // on.
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    return reinterpret_cast<ScriptingObjectLayout*>(lhs)->instanceID ==
           reinterpret_cast<ScriptingObjectLayout*>(rhs)->instanceID;
}

// The native class ID yields the candidates, and the loop then filters them by hide flag, mode and
// script class.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode)
{
    MonoClass* klass = ManagedTypeToClass(type);
    if (klass == nullptr)
    {
        FENRA_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int32_t classID = ClassIDForScriptClass(klass);
    if (classID == -1)
    {
        FENRA_ERROR(std::string("FindAllObjectsOfType: The type has to be derived from FenraEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }

    std::vector<int32_t> instanceIDs;
    // IDs are collected before anything is resolved, so the loop walks a fixed list even if
    // resolving an ID loads an object.
    Object::FindAllDerivedObjects(classID, &instanceIDs);
    std::sort(instanceIDs.begin(), instanceIDs.end());

    std::vector<MonoObject*> found;
    found.reserve(instanceIDs.size());
    for (int32_t instanceID : instanceIDs)
    {
        Object* object = FindOrLoadObjectByInstanceID(instanceID);
        if (object == nullptr)
            continue;
        // Only the bit with value 4 matters: flags of 5 give 5 & 4 = 4 and the object is hidden,
        // flags of 3 give 0 and it is not. A hidden object never reaches the scene test, since it
        // is either dropped here or wanted by mode All.
        if ((object->GetHideFlags() & kHiddenFromFinds) != 0)
        {
            if (mode != FindObjectsMode::All)
                continue;
        }
        else if (mode == FindObjectsMode::SceneObjects && !IsSceneObject(object))
            continue;

        // An object without a managed counterpart is dropped, so the resulting array has no null
        // gaps.
        MonoObject* wrapper = ObjectToManagedWrapper(object);
        if (wrapper == nullptr)
            continue;
        // A script component's handle is its script instance: it counts when its class is the one asked for.
        if (object->GetDynamicClassID() == NativeClassTables::kMonoBehaviourClassID &&
            !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, true))
            continue;
        found.push_back(wrapper);
    }

    // Sized from the filtered list, not from the candidate IDs. Elements are stored with
    // mono_array_setref because a reference written into a managed array has to pass the
    // collector's write barrier.
    MonoArray* result = CreateScriptingArray(klass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(result, i, found[i]);
    return result;
}

// [SECTION] Components and game objects from scripts

namespace
{
    // Failures to add a component are reported from where scripts ask for them.
    const char* const kGameObjectExportSource = "Runtime/Export/GameObjectExport";

    // Unlike a bare mono_class_is_subclass_of call, this takes null on either side and answers
    // false, which matters because a common class that was not found is a null slot. The last
    // argument, true, makes interfaces count as bases.
    bool DerivesFrom(MonoClass* klass, MonoClass* base)
    {
        return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, true));
    }

    // The instance of the component at the index when it is a script component whose instance's class derives
    // from the class; null otherwise.
    MonoObject* ScriptInstanceAt(Fenra::GameObject& gameObject, int index, MonoClass* klass)
    {
        // The class ID test is what makes the static cast below valid.
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index), MonoBehaviour::kClassID))
            return nullptr;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(index));
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        // A behaviour whose script is missing has no instance and so matches no class, not even
        // MonoBehaviour itself.
        if (instance == nullptr || behaviour->GetClass() == nullptr ||
            !DerivesFrom(mono_object_get_class(instance), klass))
            return nullptr;
        return instance;
    }

    // The first script component of the game object whose instance's class derives from the class.
    MonoObject* FirstScriptInstanceOf(Fenra::GameObject& gameObject, MonoClass* klass)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (MonoObject* instance = ScriptInstanceAt(gameObject, i, klass))
                return instance;
        }
        return nullptr;
    }

    // Destruction reports from where scripts ask for it.
    const char* const kScriptingUtilitySource = "Runtime/Scripting/ScriptingUtility";

    // Touches this one game object only; callers go through the children themselves. The component
    // count is read again on each pass, so the loop stays in range should disabling a behaviour
    // change the list.
    void DisableBehaviours(Fenra::GameObject& gameObject)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), Behaviour::kClassID))
                continue;
            if (Behaviour* behaviour = static_cast<Behaviour*>(gameObject.GetComponentAtIndex(i)))
                behaviour->SetEnabled(false);
        }
    }

    // Common end of the add functions: a component becomes its wrapper, a null component becomes a
    // log entry tied to the game object and a null result. The entry has mode Log, so a refusal is
    // not reported as an error.
    MonoObject* WrapAddedComponent(Fenra::GameObject& gameObject, Fenra::Component* component, const std::string& error)
    {
        if (component == nullptr)
        {
            FENRA_LOG_AT(LogMode::Log, kGameObjectExportSource, __LINE__, error, gameObject.GetInstanceID());
            return nullptr;
        }
        return ObjectToManagedWrapper(component);
    }
} // namespace

// Without a manager or a loaded engine image the answer is false, and callers take the script
// path. MonoBehaviour itself also gives false, since DerivesFrom accepts the class itself; asking
// for that type therefore searches the script instances.
bool IsEngineClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr || manager->GetEngineImage() == nullptr)
        return false;
    return mono_class_get_image(klass) == manager->GetEngineImage() &&
           !DerivesFrom(klass, manager->GetCommonClasses().monoBehaviour);
}

MonoObject* ScriptingGetComponentOfType(Fenra::GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ManagedTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    if (IsEngineClass(klass))
    {
        // The managed and the native class are tied together by bare name, without the namespace.
        // A managed engine class with no native class of that name gives -1 and hence null.
        const int32_t classID = Object::CStringToClassID(mono_class_get_name(klass));
        return classID != -1 ? ObjectToManagedWrapper(gameObject.FindComponentByClassID(classID)) : nullptr;
    }
    return FirstScriptInstanceOf(gameObject, klass);
}

// Both branches collect into a vector first, because a managed array cannot grow once it is made.
MonoArray* ScriptingGetComponentsOfType(Fenra::GameObject& gameObject, MonoReflectionType* type, bool typedResult)
{
    MonoClass* klass = ManagedTypeToClass(type);
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    std::vector<MonoObject*> found;
    if (IsEngineClass(klass))
    {
        const int32_t classID = Object::CStringToClassID(mono_class_get_name(klass));
        // An unknown class ID ends the loop before its first pass, so an engine type without a
        // native class gives an empty array and not null.
        for (int i = 0; classID != -1 && i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                continue;
            if (MonoObject* wrapper = ObjectToManagedWrapper(gameObject.GetComponentAtIndex(i)))
                found.push_back(wrapper);
        }
    }
    else
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (MonoObject* instance = ScriptInstanceAt(gameObject, i, klass))
                found.push_back(instance);
        }
    }
    // The elements are the same either way; only the array's element type differs. The untyped
    // form depends on the cached Component class and gives null when that slot is empty.
    MonoClass* elementClass = typedResult ? klass : manager->GetCommonClasses().component;
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* result = CreateScriptingArray(elementClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(result, i, found[i]);
    return result;
}

// DestroyObjectDelayed does the destroying on each path that finds an object; what is added here
// is the disabling in advance. With a delay of 2 nothing is disabled and the object runs on until
// its time; with 0 or a negative delay its behaviours are switched off before this call returns.
void DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!IsApplicationPlaying())
    {
        FENRA_LOG_AT(LogMode::Error, kScriptingUtilitySource, __LINE__,
                     "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                     "really want to destroy something in edit mode. Since this will destroy objects permanently.",
                     0);
        return;
    }
    Object* object = instanceID != 0 ? FindOrLoadObjectByInstanceID(instanceID) : nullptr;
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        // Nothing runs between the call and the destruction, so no behaviour of the object updates again.
        if (object->IsDerivedFrom<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (Fenra::GameObject* gameObject = DynamicCastToGameObject(object))
        {
            DisableBehaviours(*gameObject);
            // One level down only: the behaviours of grandchildren are not disabled here.
            if (Transform* transform = gameObject->GetComponent<Transform>())
            {
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    Transform* child = transform->GetChild(i);
                    if (child != nullptr && child->GetGameObject() != nullptr)
                        DisableBehaviours(*child->GetGameObject());
                }
            }
        }
    }
    DestroyObjectDelayed(object, delay);
}

// A name that belongs to a native component class is settled on the engine path alone. The search
// ends there even if the game object has no such component, and a script class of the same name is
// not tried.
MonoObject* GetComponentByScriptClassName(Fenra::GameObject& gameObject, MonoString* name)
{
    const std::string className = MonoStringToStd(name);
    const int32_t classID = Object::StringToClassID(className);
    if (Object::IsDerivedFromClassID(classID, Fenra::Component::kClassID))
        return ObjectToManagedWrapper(gameObject.FindComponentByClassID(classID));
    MonoScript* script = FindMonoScriptByClassName(className);
    // A script asset can exist while its class does not, for instance when its assembly was not
    // loaded.
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    return FirstScriptInstanceOf(gameObject, script->GetClass());
}

// An engine class is added under its own native class ID. A script class is added as a
// MonoBehaviour that carries the script asset, which is why the asset has to be found or made
// first.
MonoObject* AddComponentFromScriptType(Fenra::GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ManagedTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    std::string error;
    if (IsEngineClass(klass))
    {
        const int32_t classID = Object::CStringToClassID(mono_class_get_name(klass));
        if (classID == -1)
            return WrapAddedComponent(
                gameObject, nullptr,
                FormatString("Can't add component because class '%s' doesn't exist!", mono_class_get_name(klass)));
        // WrapAddedComponent takes the text by reference, so it sees what AddComponent writes into
        // error no matter in which order the arguments are evaluated. Passing a copy would lose
        // that.
        return WrapAddedComponent(gameObject, AddComponent(gameObject, classID, nullptr, &error), error);
    }
    MonoScript* script = FindMonoScriptForClass(klass);
    if (script == nullptr)
        script = CreateMonoScriptForClass(klass);
    if (script == nullptr)
        return WrapAddedComponent(gameObject, nullptr, error);
    return WrapAddedComponent(gameObject, AddComponent(gameObject, MonoBehaviour::kClassID, script, &error), error);
}

MonoObject* AddComponentFromScriptName(Fenra::GameObject& gameObject, MonoString* name)
{
    std::string error;
    Fenra::Component* component = AddComponentByName(gameObject, MonoStringToStd(name).c_str(), &error);
    return WrapAddedComponent(gameObject, component, error);
}

Fenra::GameObject& CreateGameObjectFromScript(MonoString* name)
{
    // Only a null name gets the default; an empty string is kept as an empty name.
    const std::string gameObjectName = name != nullptr ? MonoStringToStd(name) : std::string("New Game Object");
    return CreateGameObject(gameObjectName, {"Transform"});
}

// [SECTION] Scriptable objects

namespace
{
    /// The script if it can run as a scriptable object; else null, with the reason logged for the name.
    MonoScript* UsableScriptableObjectScript(MonoScript* script, const char* name, bool acceptEditorScripts)
    {
        if (script == nullptr)
        {
            FENRA_ERROR(
                FormatString("Instance of %s couldn't be created because there is no script with that name.", name));
            return nullptr;
        }
        // Lookups by type accept editor scriptable objects as well, lookups by name do not. The
        // class is tested after the status, so a script with the right status but no loaded class
        // gets the message about compiling.
        const ScriptClassStatus::Value status = script->GetStatus();
        if (status != ScriptClassStatus::ScriptableObject &&
            !(acceptEditorScripts && status == ScriptClassStatus::EditorScriptableObject))
        {
            FENRA_ERROR(FormatString(
                "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                name));
            return nullptr;
        }
        if (script->GetClass() == nullptr)
        {
            FENRA_ERROR(FormatString(
                "Instance of %s couldn't be created. All script needs to successfully compile first!", name));
            return nullptr;
        }
        return script;
    }

    /// A new script component without game object running the script, awake and enabled. With an existing instance
    /// (one a script made) that instance is linked to it instead of a new one. The managed instance, or null.
    MonoObject* CreateScriptableObject(MonoScript& script, MonoObject* existing)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::CreateByClassID(MonoBehaviour::kClassID));
        if (behaviour == nullptr)
            return nullptr;
        // The script has to be linked first, so that Reset and AfterLoad work on a behaviour that
        // already has its instance.
        behaviour->SetScript(&script, existing);
        behaviour->Reset();
        behaviour->AfterLoad(AfterLoadMode::CreatedOrCopied);
        return behaviour->GetInstance();
    }
} // namespace

MonoScript* FindScriptForScriptableObject(MonoClass* klass)
{
    if (klass == nullptr)
    {
        FENRA_ERROR("Instance couldn't be created because type was null.");
        return nullptr;
    }
    return UsableScriptableObjectScript(FindMonoScriptForClass(klass), mono_class_get_name(klass), true);
}

// A null type passes through as a null class and is reported by FindScriptForScriptableObject.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    MonoScript* script = FindScriptForScriptableObject(ManagedTypeToClass(type));
    return script != nullptr ? CreateScriptableObject(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObjectFromName(MonoString* className)
{
    const std::string name = MonoStringToStd(className);
    MonoScript* script = UsableScriptableObjectScript(FindMonoScriptByClassName(name), name.c_str(), false);
    return script != nullptr ? CreateScriptableObject(*script, nullptr) : nullptr;
}

void CheckScriptableObjectConstruction(MonoObject* instance)
{
    if (instance == nullptr)
        return;
    // The engine links the instances it makes before their constructors run.
    if (reinterpret_cast<const ScriptingObjectLayout*>(instance)->instanceID != 0)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    // For a class Settings in the namespace Game the message starts with "Game.Settings must be"
    // and ends with "new Settings."; with an empty namespace the dot is left out.
    const char* space = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    FENRA_WARNING(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead "
                               "of new %s.",
                               space, space[0] != '\0' ? "." : "", name, name));
    // The instance is handed in as the existing one, so the object the script already holds is the
    // one linked to the native side. If no usable script is found, the reason is logged and the
    // instance stays unlinked.
    if (MonoScript* script = FindScriptForScriptableObject(klass))
        CreateScriptableObject(*script, instance);
}

// [SECTION] Asset lookups

std::function<bool(Object& object)> ManagedClassMatch(MonoClass* klass)
{
    // The class pointer is captured as it is, so the returned function may be used only while the
    // assembly holding the class stays loaded.
    return [klass](Object& object)
    {
        MonoObject* wrapper = ObjectToManagedWrapper(&object);
        return wrapper != nullptr && mono_object_isinst(wrapper, klass) != nullptr;
    };
}

// Keeps one slot per input object: an object without a wrapper leaves null at its index, whereas
// the finds above drop it.
MonoArray* ObjectsToManagedArray(const std::vector<Object*>& objects)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().object == nullptr)
        return nullptr;
    MonoArray* result = CreateScriptingArray(manager->GetCommonClasses().object, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(result, i, ObjectToManagedWrapper(objects[i]));
    return result;
}
