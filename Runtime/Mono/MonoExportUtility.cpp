#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <vector>

namespace
{
    // Objects with this hide flag are left out of every find but the one that asks for all.
    constexpr HideFlags kHiddenFromFinds = 4;

    bool IsSceneObject(Object* object)
    {
        if (object->IsPersistent())
            return false;
        if (object->GetDynamicClassID() == Fenra::GameObject::kClassID)
            return static_cast<Fenra::GameObject*>(object)->IsActive();
        if (Object::IsKindOf(object, Fenra::Component::kClassID))
            return static_cast<Fenra::Component*>(object)->IsActive();
        return true;
    }
}

MonoClass* ManagedTypeToClass(MonoReflectionType* type)
{
    return type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

bool CompareBaseObjectsNative(MonoObject* lhs, MonoObject* rhs)
{
    const bool lhsDead = ManagedWrapperToObject(lhs) == nullptr;
    const bool rhsDead = ManagedWrapperToObject(rhs) == nullptr;
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    return reinterpret_cast<ScriptingObjectLayout*>(lhs)->instanceID ==
           reinterpret_cast<ScriptingObjectLayout*>(rhs)->instanceID;
}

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
    Object::FindAllDerivedObjects(classID, &instanceIDs);
    std::sort(instanceIDs.begin(), instanceIDs.end());

    std::vector<MonoObject*> found;
    found.reserve(instanceIDs.size());
    for (int32_t instanceID : instanceIDs)
    {
        Object* object = FindOrLoadObjectByInstanceID(instanceID);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kHiddenFromFinds) != 0)
        {
            if (mode != FindObjectsMode::All)
                continue;
        }
        else if (mode == FindObjectsMode::SceneObjects && !IsSceneObject(object))
            continue;

        MonoObject* wrapper = ObjectToManagedWrapper(object);
        if (wrapper == nullptr)
            continue;
        // A script component's handle is its script instance: it counts when its class is the one asked for.
        if (object->GetDynamicClassID() == NativeClassTables::kMonoBehaviourClassID &&
            !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, true))
            continue;
        found.push_back(wrapper);
    }

    MonoArray* result = CreateScriptingArray(klass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(result, i, found[i]);
    return result;
}
