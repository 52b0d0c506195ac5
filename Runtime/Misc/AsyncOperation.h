#pragma once
// AsyncOperation: work that finishes later (a level or asset load, an unload of unused assets), as scripts see it:
// they poll its progress or yield it from a coroutine. It is reference counted: its creator holds the first
// reference, a script's handle and a waiting coroutine one each; the last Release deletes it. References may be
// dropped on any thread; completion and the coroutine callback belong to the main thread.

#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class Object;

class AsyncOperation
{
public:
    /// How a waiting coroutine is resumed: continuation(owner, coroutine), then release(coroutine).
    using CoroutineContinuation = void (*)(Object* owner, void* coroutine);
    using CoroutineRelease = void (*)(void* coroutine);

    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // The virtual operations, in their fixed order.
    virtual ~AsyncOperation();
    virtual bool IsDone() = 0;
    /// 0 to 1.
    virtual float GetProgress() = 0;
    /// The loader's queue takes the highest priority first.
    virtual int32_t GetPriority() { return m_Priority; }
    virtual void SetPriority(int32_t priority) { m_Priority = priority; }
    virtual bool HasCoroutineCallback() const { return m_Continuation != nullptr; }
    /// Replaces the waiting coroutine's callback; a null continuation clears it without calling anything.
    virtual void SetCoroutineCallback(CoroutineContinuation continuation, Object* owner, void* coroutine,
                                      CoroutineRelease release);

    /// For an operation that will never complete: gives the waiting coroutine back (its release runs) without
    /// resuming it, and clears the callback.
    void CleanupCoroutine();

    void Retain();
    /// Deletes the operation when this was the last reference.
    void Release();
    int32_t GetReferenceCount();

protected:
    AsyncOperation() = default;
    /// Completion, on the main thread: resumes the waiting coroutine once. The callback is cleared before it
    /// runs, so the coroutine may wait on another operation from inside it. An owner destroyed in the meantime is
    /// not resumed; its coroutine is still released.
    void InvokeCoroutine();

private:
    Mutex m_ReferenceMutex;
    int32_t m_ReferenceCount = 1;
    int32_t m_Priority = 0;
    CoroutineContinuation m_Continuation = nullptr;
    CoroutineRelease m_Release = nullptr;
    Object* m_Owner = nullptr;
    /// The owner's instance ID, so completion can tell whether the owner still exists.
    int32_t m_OwnerInstanceID = 0;
    void* m_Coroutine = nullptr;
};
