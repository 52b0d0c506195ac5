// Bindings of FenraEngine.AssetBundle (scripting-api/core/AssetBundle.cs).

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AsyncOperationHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <vector>

namespace
{
    /// The bundle, or null with the null-reference exception pending for a null or destroyed one.
    AssetBundle* ResolveBundle(MonoObject* self)
    {
        // The wrapper becomes a native object first and is then narrowed to a bundle; whichever
        // step comes up empty, the one null check below catches it.
        AssetBundle* bundle = CastToAssetBundle(ManagedWrapperToObject(self));
        if (bundle == nullptr)
            RaiseNullReferenceException(self);
        // Raising only marks the exception as pending, so control comes back here and the null is
        // returned. Callers must test for it and leave without touching the bundle.
        return bundle;
    }

    /// The class of a type argument, or null with the null-reference exception pending.
    MonoClass* RequiredClass(MonoReflectionType* type)
    {
        // Turns the managed type object into the runtime class that the load calls filter by;
        // callers stop on null just as they do for a missing bundle.
        MonoClass* klass = ManagedTypeToClass(type);
        if (klass == nullptr)
            RaiseNullReferenceException();
        return klass;
    }

    // Taking a pointer to member lets one null check on the manager serve whichever cached class
    // the caller names. Without a manager the answer is null, and no exception is raised.
    MonoClass* CommonClass(MonoClass* CommonMonoClasses::*member)
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
    }

    // A null array simply gives a null request; unlike the instance calls below, nothing is
    // raised.
    MonoObject* AssetBundle_CreateFromMemory(MonoArray* binary)
    {
        if (binary == nullptr)
            return nullptr;
        // For an empty array the address of element 0 is never taken, so the request gets a null
        // pointer with length 0. Otherwise the pointer leads straight into the managed array's
        // storage, with an element size of 1 byte.
        const size_t length = mono_array_length(binary);
        const auto* bytes =
            length > 0 ? reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(binary, 1, 0)) : nullptr;
        // The request is allocated here and passed on to the managed handle; this binding keeps no
        // pointer to it and never deletes it.
        auto* request = new AssetBundleCreateRequest(bytes, length);
        return CreateAsyncOperationHandle(CommonClass(&CommonMonoClasses::assetBundleCreateRequest), request);
    }

    MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
    {
        AssetBundle* bundle = ResolveBundle(self);
        return bundle != nullptr ? ObjectToManagedWrapper(bundle->GetMainAsset()) : nullptr;
    }

    // The conditional applies to the whole && expression, so a missing bundle answers 0 with the
    // exception pending and the name is never converted.
    ScriptingBool AssetBundle_Contains(MonoObject* self, MonoString* name)
    {
        AssetBundle* bundle = ResolveBundle(self);
        return bundle != nullptr && bundle->Contains(MonoStringToStd(name)) ? 1 : 0;
    }

    MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
    {
        // The type is checked before the bundle. When both are missing, the exception raised is
        // therefore the one for the type, and the bundle is not looked up.
        MonoClass* klass = RequiredClass(type);
        if (klass == nullptr)
            return nullptr;
        AssetBundle* bundle = ResolveBundle(self);
        if (bundle == nullptr)
            return nullptr;
        return ObjectToManagedWrapper(bundle->LoadAssetByName(MonoStringToStd(name), ManagedClassMatch(klass)));
    }

    MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
    {
        MonoClass* klass = RequiredClass(type);
        if (klass == nullptr)
            return nullptr;
        AssetBundle* bundle = ResolveBundle(self);
        if (bundle == nullptr)
            return nullptr;
        // The bundle fills this local list with native pointers, which are then wrapped into a
        // managed array. The list is dropped on return, and the objects it points to are not
        // deleted here.
        std::vector<Object*> found;
        bundle->LoadAllAssetsOfType(ManagedClassMatch(klass), found);
        return ObjectsToManagedArray(found);
    }

    MonoObject* AssetBundle_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
    {
        AssetBundle* bundle = ResolveBundle(self);
        if (bundle == nullptr)
            return nullptr;
        // The native operation is started with the name alone. The type takes no part in it and is
        // not checked here, unlike in the two blocking loads; it is just stored on the request
        // below.
        MonoObject* request = CreateAsyncOperationHandle(CommonClass(&CommonMonoClasses::assetBundleRequest),
                                                         LoadAssetBundleAssetAsync(*bundle, MonoStringToStd(name)));
        if (request == nullptr)
            return nullptr;
        // The managed side loads through these when the asset is asked for.
        auto* fields = reinterpret_cast<MonoLayouts::ScriptingAssetBundleRequest*>(request);
        // References stored into a managed object from native code go through the write barrier,
        // because a plain assignment could hide them from a generational collector. The stored
        // bundle wrapper, name and type then stay reachable for as long as the request does.
        mono_gc_wbarrier_set_field(request, &fields->assetBundle, self);
        mono_gc_wbarrier_set_field(request, &fields->path, reinterpret_cast<MonoObject*>(name));
        mono_gc_wbarrier_set_field(request, &fields->type, reinterpret_cast<MonoObject*>(type));
        return request;
    }

    void AssetBundle_Unload(MonoObject* self, ScriptingBool unloadAllLoadedObjects)
    {
        // The managed flag is an integer type, so it is compared with 0 to give a real bool.
        if (AssetBundle* bundle = ResolveBundle(self))
            UnloadAssetBundle(*bundle, unloadAllLoadedObjects != 0);
    }
} // namespace

void RegisterAssetBundleBindings()
{
    // Each string has to match the managed class and method it serves, and the function's
    // parameters must match that method's, with the instance first for non-static ones.
    InternalCalls::Register("FenraEngine.AssetBundle::CreateFromMemory", AssetBundle_CreateFromMemory);
    InternalCalls::Register("FenraEngine.AssetBundle::get_mainAsset", AssetBundle_get_mainAsset);
    InternalCalls::Register("FenraEngine.AssetBundle::Contains", AssetBundle_Contains);
    InternalCalls::Register("FenraEngine.AssetBundle::Load", AssetBundle_Load);
    InternalCalls::Register("FenraEngine.AssetBundle::LoadAll", AssetBundle_LoadAll);
    InternalCalls::Register("FenraEngine.AssetBundle::LoadAsync", AssetBundle_LoadAsync);
    InternalCalls::Register("FenraEngine.AssetBundle::Unload", AssetBundle_Unload);
}
