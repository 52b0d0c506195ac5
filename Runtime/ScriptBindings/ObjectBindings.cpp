// Bindings of FenraEngine.Object (scripting-api/core/Object.cs).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // Takes the handles unresolved, so null and destroyed ones reach the comparison as they are
    // instead of raising, which lets scripts compare a dead handle with null.
    ScriptingBool Object_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
    {
        return CompareBaseObjectsNative(lhs, rhs) ? 1 : 0;
    }

    // The instance ID the handle holds, 0 for null: a dead handle still names its object, which is gone.
    int32_t StoredInstanceID(MonoObject* object)
    {
        // Reads the ID straight out of the managed object's memory, so ScriptingObjectLayout must
        // keep matching the field layout of the managed class.
        return object != nullptr ? reinterpret_cast<ScriptingObjectLayout*>(object)->instanceID : 0;
    }

    // Works from the stored ID and never resolves the handle, so neither null nor a destroyed
    // object raises here. Null is passed on as ID 0, and a dead handle passes the ID it still
    // holds.
    void Object_Destroy(MonoObject* object, float delay)
    {
        DestroyObjectFromScripting(StoredInstanceID(object), delay);
    }

    // The same path as Destroy under a second script name; a change to one belongs in the other.
    void Object_DestroyObject(MonoObject* object, float delay)
    {
        DestroyObjectFromScripting(StoredInstanceID(object), delay);
    }

    // A handle that resolves to nothing is skipped silently, unlike the property accessors below,
    // which raise.
    void Object_DontDestroyOnLoad(MonoObject* object)
    {
        if (Object* target = ManagedWrapperToObject(object))
            DontDestroyOnLoadWhilePlaying(target);
    }

    // A null or destroyed object is ignored. Components leave their game object under the component rules and a
    // game object takes its hierarchy with it.
    void Object_DestroyImmediate(MonoObject* object, ScriptingBool /*allowDestroyingAssets*/)
    {
        // The resolved pointer goes on without a test, so DestroyObjectOrComponent has to accept
        // null for the ignoring to hold.
        DestroyObjectOrComponent(ManagedWrapperToObject(object));
    }

    // The managed side has refused a null reference already; a destroyed handle arrives here.
    MonoObject* Object_Internal_CloneSingle(MonoObject* data)
    {
        Object* original = ManagedWrapperToObject(data);
        if (original == nullptr)
        {
            RaiseNullReferenceException(data);
            // The explicit return keeps the dereference below from being reached with a null
            // original, should the raise come back.
            return nullptr;
        }
        return ObjectToManagedWrapper(CloneObject(*original));
    }

    // Position and rotation arrive by address and are dereferenced without a test, so the managed
    // caller has to supply both. As in Internal_CloneSingle, the original is resolved first and a
    // destroyed one raises before anything is created.
    MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                                const Quaternionf* rotation)
    {
        Object* original = ManagedWrapperToObject(data);
        if (original == nullptr)
        {
            RaiseNullReferenceException(data);
            return nullptr;
        }
        return ObjectToManagedWrapper(InstantiateObject(*original, *position, *rotation));
    }

    // The search is limited to scene objects; FindObjectsOfTypeIncludingAssets is the variant that
    // widens it.
    MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
    {
        return FindAllObjectsOfType(type, FindObjectsMode::SceneObjects);
    }

    // Gives the same result as FindObjectsOfType, since both pass the same mode.
    MonoArray* Object_FindSceneObjectsOfType(MonoReflectionType* type)
    {
        return FindAllObjectsOfType(type, FindObjectsMode::SceneObjects);
    }

    // Differs from the two searches above only in the mode, which lets assets into the result as
    // well.
    MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
    {
        return FindAllObjectsOfType(type, FindObjectsMode::IncludingAssets);
    }

    // Raises for a null or destroyed object, where ToString answers with text instead.
    MonoString* Object_get_name(MonoObject* self)
    {
        Object* object = ManagedWrapperToObject(self);
        if (object == nullptr)
        {
            RaiseNullReferenceException(self);
            return nullptr;
        }
        return MonoStringNew(object->GetName());
    }

    void Object_set_name(MonoObject* self, MonoString* name)
    {
        Object* object = ManagedWrapperToObject(self);
        if (object == nullptr)
        {
            RaiseNullReferenceException(self);
            return;
        }
        // The converted name is a temporary that lives only until this statement ends, so SetName
        // must copy the characters and not keep the pointer.
        object->SetName(MonoStringToStd(name).c_str());
    }

    int32_t Object_get_hideFlags(MonoObject* self)
    {
        Object* object = ManagedWrapperToObject(self);
        if (object == nullptr)
        {
            RaiseNullReferenceException(self);
            // Only a filler after the raise; it is the same value as an object with no flags set.
            return 0;
        }
        return static_cast<int32_t>(object->GetHideFlags());
    }

    void Object_set_hideFlags(MonoObject* self, int32_t flags)
    {
        Object* object = ManagedWrapperToObject(self);
        if (object == nullptr)
        {
            RaiseNullReferenceException(self);
            return;
        }
        // The script's integer is cast to the native enum with no masking, so bits outside the
        // named flags are passed along too.
        object->SetHideFlags(static_cast<HideFlags>(flags));
    }

    // Never raises for a missing object: a null or destroyed one prints as "null", so logging a
    // dead handle stays harmless.
    MonoString* Object_ToString(MonoObject* self)
    {
        Object* object = ManagedWrapperToObject(self);
        if (object == nullptr)
            return MonoStringNew("null");
        // A script component names its script's full class name; every other object its engine class.
        const std::string typeName = object->IsMonoBehaviour()
                                         ? static_cast<MonoBehaviour*>(object)->GetScriptFullClassName()
                                         : "FenraEngine." + object->GetClassName();
        // An object named Walker whose engine class name is Transform prints as "Walker
        // (FenraEngine.Transform)". The type name is held in a local so that its c_str() stays
        // valid during the formatting.
        return MonoStringNewFromStd(FormatString("%s (%s)", object->GetName(), typeName.c_str()));
    }
} // namespace

// Ties each managed method name to its function above. The names must match the managed
// declarations letter for letter, including the INTERNAL_CALL_ prefix on the instantiate entry,
// whose position and rotation are passed by address.
void RegisterObjectBindings()
{
    InternalCalls::Register("FenraEngine.Object::CompareBaseObjects", Object_CompareBaseObjects);
    InternalCalls::Register("FenraEngine.Object::Destroy", Object_Destroy);
    InternalCalls::Register("FenraEngine.Object::DestroyObject", Object_DestroyObject);
    InternalCalls::Register("FenraEngine.Object::DestroyImmediate", Object_DestroyImmediate);
    InternalCalls::Register("FenraEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad);
    InternalCalls::Register("FenraEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle);
    InternalCalls::Register("FenraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                            Object_INTERNAL_CALL_Internal_InstantiateSingle);
    InternalCalls::Register("FenraEngine.Object::FindObjectsOfType", Object_FindObjectsOfType);
    InternalCalls::Register("FenraEngine.Object::FindSceneObjectsOfType", Object_FindSceneObjectsOfType);
    InternalCalls::Register("FenraEngine.Object::FindObjectsOfTypeIncludingAssets",
                            Object_FindObjectsOfTypeIncludingAssets);
    InternalCalls::Register("FenraEngine.Object::get_name", Object_get_name);
    InternalCalls::Register("FenraEngine.Object::set_name", Object_set_name);
    InternalCalls::Register("FenraEngine.Object::get_hideFlags", Object_get_hideFlags);
    InternalCalls::Register("FenraEngine.Object::set_hideFlags", Object_set_hideFlags);
    InternalCalls::Register("FenraEngine.Object::ToString", Object_ToString);
}
