/*
 * Ties a native operation's lifetime to a managed object through the object's native pointer slot.
 * Creation moves the caller's reference into the slot, lookup only borrows the pointer, and
 * release empties the slot and passes the reference to ManagedReleaseQueue.
 */
#include "Runtime/Scripting/AsyncOperationHandle.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"

namespace
{
    void*& OperationSlot(MonoObject* handle)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr;
    }

    void ReleaseOperation(void* operation)
    {
        static_cast<AsyncOperation*>(operation)->Release();
    }
} // namespace

MonoObject* CreateAsyncOperationHandle(MonoClass* klass, AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    MonoObject* handle = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (handle == nullptr)
    {
        // The caller has already given up its reference, so without this a failed creation would
        // leak it.
        operation->Release();
        return nullptr;
    }
    OperationSlot(handle) = operation;
    return handle;
}

AsyncOperation* AsyncOperationOfHandle(MonoObject* handle)
{
    return handle != nullptr ? static_cast<AsyncOperation*>(OperationSlot(handle)) : nullptr;
}

void ReleaseAsyncOperationHandle(MonoObject* handle)
{
    AsyncOperation* operation = AsyncOperationOfHandle(handle);
    if (operation == nullptr)
        return;
    // Emptied first, so a second release of the same handle finds null and returns.
    OperationSlot(handle) = nullptr;
    ManagedReleaseQueue::Release(&ReleaseOperation, operation);
}
