// Bindings of FenraEngine.Coroutine (scripting-api/core/YieldInstructions.cs).

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoLayouts.h"

namespace
{
    void ReleaseCoroutineRecord(void* record)
    {
        Coroutine::ReleaseFromScript(static_cast<Coroutine*>(record));
    }

    // Called by the handle's finalizer, on the runtime's finalizer thread: the record is let go on the main thread.
    void Coroutine_ReleaseCoroutine(MonoObject* self)
    {
        if (self == nullptr)
            return;
        auto* handle = reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self);
        void* record = handle->nativePtr;
        handle->nativePtr = nullptr;
        if (record != nullptr)
            ManagedReleaseQueue::Release(&ReleaseCoroutineRecord, record);
    }
} // namespace

void RegisterYieldInstructionsBindings()
{
    InternalCalls::Register("FenraEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine);
}
