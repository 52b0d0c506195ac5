#pragma once
// Coroutine: the native record of one running coroutine, a script method's enumerator that the engine steps one
// MoveNext at a time. The value a step yields decides when the next step runs: the next frame (null and anything
// unknown), after some seconds of game time (WaitForSeconds), in the next fixed step (WaitForFixedUpdate), at the
// end of the frame (WaitForEndOfFrame), when another coroutine has finished (its FenraEngine.Coroutine), or when a
// download or a background operation is done. Every resumption is a delayed call bound to the owning script
// component, or a callback of the awaited download or operation.
//
// Lifetime: the record is reference counted. The call that starts it holds one reference while it runs, every
// pending resumption one, and a step in progress one; the coroutine is over when the last goes. A record handed to
// a script (held by a managed FenraEngine.Coroutine) outlives that until the handle's finalizer lets go of it.
// Main thread only; the finalizer's release arrives through ManagedReleaseQueue.

#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;

class Coroutine
{
public:
    /// Takes the enumerator (held by a pinned handle) with its MoveNext and get_Current; one reference, owned by
    /// the behaviour and entered in its list.
    Coroutine(MonoObject* enumerator, MonoMethod* startingMethod, MonoMethod* moveNext, MonoMethod* current,
              MonoBehaviour& owner);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    /// One MoveNext, then schedules the resumption the yielded value asks for.
    static void Step(Coroutine* coroutine);
    /// The delayed call that resumes a coroutine; `object` must be its owner.
    static void ContinueCallback(Object* object, void* coroutine);
    /// Drops one reference; at the last the coroutine is over (the record goes unless a script holds it).
    static void Release(Coroutine* coroutine);
    static void ReleaseCallback(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }
    /// The managed handle lets go of the record.
    static void ReleaseFromScript(Coroutine* coroutine);
    /// Whether the coroutine was started from a method of that name.
    static bool MatchesMethodName(Coroutine* coroutine, const char* name);
    /// Delayed-call match function of MatchesMethodName (the match data is the name).
    static bool MatchesMethodNameCallback(void* coroutine, void* name);

    void AddReference() { ++m_ReferenceCount; }
    int32_t GetReferenceCount() const { return m_ReferenceCount; }
    MonoBehaviour* GetOwner() const { return m_Owner; }
    /// Only for the owner, when it stops its coroutines.
    void DetachFromOwner();
    bool IsDone() const { return m_IsDone; }
    bool IsHeldByScript() const { return m_HeldByScript; }
    void SetHeldByScript() { m_HeldByScript = true; }
    Coroutine* GetWaiter() const { return m_Waiter; }
    Coroutine* GetWaitingOn() const { return m_WaitingOn; }
    /// The owner stops this coroutine that waits for another: both links go and the waiting reference is dropped.
    void StopWaitingOnCoroutine();
    /// The owner stops this coroutine that waits for an operation: the operation's callback goes and the waiting
    /// reference is dropped. False when the operation is not (or no longer) holding a callback of this coroutine.
    bool StopWaitingOnOperation();
    MonoMethod* GetStartingMethod() const { return m_StartingMethod; }
    ListNode<Coroutine>& GetListNode() { return m_ListNode; }

    /// Records alive now (tests and diagnostics).
    static size_t GetLiveCount();

    /// How a coroutine waits for a yielded download, installed by the web-request layer: wait(download, owner,
    /// coroutine) must call ContinueCallback(owner, coroutine) once the download is done, then Release(coroutine),
    /// polling through delayed calls of `poll` on the owner (whose cleanup must release the coroutine when the
    /// call is cancelled). Until it is installed a yielded download resumes the coroutine in the next frame.
    using DownloadWait = void (*)(void* download, MonoBehaviour& owner, Coroutine* coroutine);
    static void SetDownloadWait(DownloadWait wait, void (*poll)(Object* object, void* userData));
    static void (*GetDownloadPoll())(Object* object, void* userData);

private:
    // Schedules the resumption for the yielded value; every resumption holds a reference of its own.
    void WaitFor(MonoObject* yielded);
    void ResumeThroughDelayedCall(float delay, int32_t mode);
    void WaitForCoroutine(Coroutine* other);
    void WaitForOperation(AsyncOperation* operation);
    void Finish();

    uint32_t m_EnumeratorHandle = 0;
    MonoObject* m_Enumerator = nullptr;
    MonoMethod* m_StartingMethod = nullptr;
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    int32_t m_ReferenceCount = 1;
    bool m_HeldByScript = false;
    bool m_IsDone = false;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingOn = nullptr;
    AsyncOperation* m_Operation = nullptr;
    ListNode<Coroutine> m_ListNode;
};
