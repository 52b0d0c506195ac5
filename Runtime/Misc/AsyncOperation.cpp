/*
 * Counts references to an operation and resumes the coroutine waiting on it once per registration.
 * Completion and cleanup both copy the callback into locals, clear the members and only then make
 * their calls, holding a reference of their own meanwhile. The mutex guards the count alone, not
 * the callback fields.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::SetCoroutineCallback(CoroutineContinuation continuation, Object* owner, void* coroutine,
                                          CoroutineRelease release)
{
    m_Continuation = continuation;
    // Without a continuation the other fields are emptied too, so testing m_Continuation is enough
    // to know whether anything is held.
    m_Owner = continuation != nullptr ? owner : nullptr;
    m_OwnerInstanceID = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    m_Coroutine = continuation != nullptr ? coroutine : nullptr;
    m_Release = continuation != nullptr ? release : nullptr;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_Continuation == nullptr)
        return;
    // The coroutine may let go of this operation while it runs; the caller's reference must outlive the call.
    Retain();
    const CoroutineContinuation continuation = m_Continuation;
    const CoroutineRelease release = m_Release;
    Object* owner = m_Owner;
    // A null owner does not count as gone, so a coroutine registered without one is still resumed.
    const bool ownerGone = owner != nullptr && InstanceIDToObject(m_OwnerInstanceID) != owner;
    void* coroutine = m_Coroutine;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (!ownerGone)
        continuation(owner, coroutine);
    if (release != nullptr)
        release(coroutine);
    Release();
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_Continuation == nullptr)
        return;
    // The release may let go of this operation as well.
    Retain();
    const CoroutineRelease release = m_Release;
    void* coroutine = m_Coroutine;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (release != nullptr)
        release(coroutine);
    Release();
}

void AsyncOperation::Retain()
{
    MutexAutoLock lock(m_ReferenceMutex);
    ++m_ReferenceCount;
}

void AsyncOperation::Release()
{
    bool last = false;
    {
        MutexAutoLock lock(m_ReferenceMutex);
        last = --m_ReferenceCount == 0;
    }
    // The delete waits until the lock has been dropped, because the mutex is a member of the
    // object being destroyed.
    if (last)
        delete this;
}

int32_t AsyncOperation::GetReferenceCount()
{
    MutexAutoLock lock(m_ReferenceMutex);
    return m_ReferenceCount;
}
