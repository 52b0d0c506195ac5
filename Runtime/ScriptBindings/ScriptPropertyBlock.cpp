/*
 * Counts references to a native property block under its own mutex and frees it at zero.
 */
#include "Runtime/ScriptBindings/ScriptPropertyBlock.h"

#include "Runtime/Scripting/MonoLayouts.h"

void ScriptPropertyBlock::Retain()
{
    std::lock_guard<std::mutex> guard(lock);
    ++references;
}

void ScriptPropertyBlock::Release()
{
    // Carries the result out of the guarded scope: deleting inside it would destroy a locked
    // mutex.
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        last = --references == 0;
    }
    if (last)
        delete this;
}

ScriptPropertyBlock* ScriptPropertyBlockOfHandle(MonoObject* handle)
{
    if (handle == nullptr)
        return nullptr;
    return static_cast<ScriptPropertyBlock*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr);
}
