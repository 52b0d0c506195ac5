// Bindings of FenraEngine.AssetBundleCreateRequest (scripting-api/core/AsyncOperation.cs).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Scripting/AsyncOperationHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Only the engine makes these handles, always over an AssetBundleCreateRequest.
    MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
    {
        // The cast is unchecked and relies on the rule above about who makes these handles.
        auto* request = static_cast<AssetBundleCreateRequest*>(AsyncOperationOfHandle(self));
        // Result 0 stands for no bundle, so the script gets null instead of a lookup with ID 0.
        if (request == nullptr || request->GetResult() == 0)
            return nullptr;
        return ObjectToManagedWrapper(FindOrLoadObjectByInstanceID(request->GetResult()));
    }
} // namespace

void RegisterAssetBundleCreateRequestBindings()
{
    // The runtime finds the function by this string, so it has to match the namespace, class and
    // method name of the managed declaration exactly.
    InternalCalls::Register("FenraEngine.AssetBundleCreateRequest::get_assetBundle",
                            AssetBundleCreateRequest_get_assetBundle);
}
