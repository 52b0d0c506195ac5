// Bindings of FenraEngine.AsyncOperation and FenraEngine.AssetBundleCreateRequest
// (scripting-api/core/AsyncOperation.cs).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AsyncOperationHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    /// The operation, or null with the null-reference exception pending once the handle let go of it.
    AsyncOperation* LiveOperationOf(MonoObject* self)
    {
        // A handle can outlive its link to the operation, so the pointer is fetched anew on each
        // call and not kept between calls.
        AsyncOperation* operation = AsyncOperationOfHandle(self);
        if (operation == nullptr)
            RaiseNullReferenceException(self);
        return operation;
    }

    // The finalizer's call; it runs on the runtime's finalizer thread.
    void AsyncOperation_InternalDestroy(MonoObject* self)
    {
        // The handle is released directly, without the raising lookup above, so finalizing one
        // that has already let go of its operation leaves no exception pending from this binding.
        ReleaseAsyncOperationHandle(self);
    }

    ScriptingBool AsyncOperation_get_isDone(MonoObject* self)
    {
        // Once the operation is gone this answers 0, the same value as for one still running; the
        // pending exception is what tells the two apart.
        AsyncOperation* operation = LiveOperationOf(self);
        return operation != nullptr && operation->IsDone() ? 1 : 0;
    }

    float AsyncOperation_get_progress(MonoObject* self)
    {
        AsyncOperation* operation = LiveOperationOf(self);
        // The 0 returned for a missing operation is just a filler to go with the pending
        // exception.
        return operation != nullptr ? operation->GetProgress() : 0.0f;
    }

    int32_t AsyncOperation_get_priority(MonoObject* self)
    {
        AsyncOperation* operation = LiveOperationOf(self);
        return operation != nullptr ? operation->GetPriority() : 0;
    }

    void AsyncOperation_set_priority(MonoObject* self, int32_t priority)
    {
        // Without an operation the new priority is dropped and the exception is left pending.
        if (AsyncOperation* operation = LiveOperationOf(self))
            operation->SetPriority(priority);
    }

    // Only the engine makes these handles, always over an AssetBundleCreateRequest.
    MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
    {
        // The static_cast checks nothing at run time, so it relies on this call being bound to
        // create-request handles alone. The lookup skips LiveOperationOf, so a released handle
        // yields null without an exception.
        auto* request = static_cast<AssetBundleCreateRequest*>(AsyncOperationOfHandle(self));
        // An instance ID of 0 means there is no bundle to hand out, and the script sees null. The
        // pointer test must come first, since the second half reads through it.
        if (request == nullptr || request->GetResult() == 0)
            return nullptr;
        // The request holds an instance ID and not a pointer, so the bundle is looked up again on
        // every access.
        return ObjectToManagedWrapper(FindOrLoadObjectByInstanceID(request->GetResult()));
    }
} // namespace

void RegisterAsyncOperationBindings()
{
    // The property accessors are bound under their get_ and set_ names, which is what the C#
    // compiler calls them.
    InternalCalls::Register("FenraEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy);
    InternalCalls::Register("FenraEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone);
    InternalCalls::Register("FenraEngine.AsyncOperation::get_progress", AsyncOperation_get_progress);
    InternalCalls::Register("FenraEngine.AsyncOperation::get_priority", AsyncOperation_get_priority);
    InternalCalls::Register("FenraEngine.AsyncOperation::set_priority", AsyncOperation_set_priority);

    // This getter belongs to another managed class, so it is registered under that class's name,
    // although its handle is read by the same lookup as the calls above.
    InternalCalls::Register("FenraEngine.AssetBundleCreateRequest::get_assetBundle",
                            AssetBundleCreateRequest_get_assetBundle);
}
