// Bindings of FenraEngine.Resources (scripting-api/core/Resources.cs).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AsyncOperationHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    /// The class of a type argument, or null with the null-reference exception pending.
    MonoClass* RequiredClass(MonoReflectionType* type)
    {
        // Callers must return as soon as this gives null, because the exception is already pending
        // by then.
        MonoClass* klass = ManagedTypeToClass(type);
        if (klass == nullptr)
            RaiseNullReferenceException();
        return klass;
    }

    // The type is resolved before the path is converted, so a null type raises and no load is
    // started.
    MonoObject* Resources_Load(MonoString* path, MonoReflectionType* type)
    {
        MonoClass* klass = RequiredClass(type);
        if (klass == nullptr)
            return nullptr;
        // The wanted class goes down to LoadResource as a match object, so the choice by type is
        // made during the load and not on its result.
        return ObjectToManagedWrapper(LoadResource(MonoStringToStd(path), ManagedClassMatch(klass)));
    }

    // Follows the same order as Resources_Load. A null array here means the type failed to
    // resolve.
    MonoArray* Resources_LoadAll(MonoString* path, MonoReflectionType* type)
    {
        MonoClass* klass = RequiredClass(type);
        if (klass == nullptr)
            return nullptr;
        return ObjectsToManagedArray(LoadAllResources(MonoStringToStd(path), ManagedClassMatch(klass)));
    }

    MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
    {
        // The type is handed on unresolved, without RequiredClass, so the handling of a null one
        // is left to FindAllObjectsOfType.
        return FindAllObjectsOfType(type, FindObjectsMode::All);
    }

    // The built-in list is keyed by native class: a script type stands for the script components that run it.
    MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
    {
        // Uses ManagedTypeToClass directly, so a null type gives null here without the exception
        // that Load and LoadAll raise.
        MonoClass* klass = ManagedTypeToClass(type);
        if (klass == nullptr)
            return nullptr;
        // mono_class_get_name gives the name without its namespace, which is the form looked up
        // here: FenraEngine.Texture2D is searched as "Texture2D". A class outside the engine skips
        // the name lookup and takes the one MonoBehaviour ID.
        const int32_t classID =
            IsEngineClass(klass) ? Object::CStringToClassID(mono_class_get_name(klass)) : MonoBehaviour::kClassID;
        Object* resource = GetBuiltinResourceManager().GetResource(classID, MonoStringToStd(path));
        // Different script classes share the MonoBehaviour ID, so the resource found may run
        // another script than the one asked for. The subclass test below rejects that case; the
        // requested class itself passes it.
        MonoObject* wrapper = ObjectToManagedWrapper(resource);
        // Derivation only: an interface the wrapper's class implements does not count here.
        if (wrapper == nullptr || !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, false))
            return nullptr;
        return wrapper;
    }

    // There are no asset paths in the player.
    MonoObject* Resources_LoadAssetAtPath(MonoString*, MonoReflectionType*)
    {
        // Both arguments are ignored, so a null type raises nothing here either.
        return nullptr;
    }

    MonoObject* Resources_UnloadUnusedAssets()
    {
        // Without a manager the handle class is null, yet the unload is still queued, since
        // QueueUnloadUnusedAssets is called in both cases.
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr;
        return CreateAsyncOperationHandle(klass, QueueUnloadUnusedAssets());
    }
} // namespace

void RegisterResourcesBindings()
{
    // The strings hold namespace, class and method but no parameter types, so a native function
    // whose parameters drift from the managed declaration is not caught by its name.
    InternalCalls::Register("FenraEngine.Resources::Load", Resources_Load);
    InternalCalls::Register("FenraEngine.Resources::LoadAll", Resources_LoadAll);
    InternalCalls::Register("FenraEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll);
    InternalCalls::Register("FenraEngine.Resources::GetBuiltinResource", Resources_GetBuiltinResource);
    InternalCalls::Register("FenraEngine.Resources::LoadAssetAtPath", Resources_LoadAssetAtPath);
    InternalCalls::Register("FenraEngine.Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets);
}
