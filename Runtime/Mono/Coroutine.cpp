/*
 * Runs script enumerators step by step and keeps each native record alive while something still
 * has to resume it. Step calls MoveNext and get_Current, and WaitFor chooses a route by the
 * yielded object's class: a delayed call, another coroutine, a download or an operation. A pending
 * route holds its own reference and leads back to Step, mostly through ContinueCallback, after
 * which that reference is released. When the count reaches zero, Finish undoes the links to
 * waiters, owner and operation and frees the enumerator. The live count and the download functions
 * are shared by all records.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Utilities/Log.h"

#include <cstring>

namespace
{
    size_t s_LiveCount = 0;
    Coroutine::DownloadWait s_DownloadWait = nullptr;
    void (*s_DownloadPoll)(Object*, void*) = nullptr;

    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    bool IsOfClass(MonoClass* klass, MonoClass* expected)
    {
        // A class that was not found is null here and matches nothing, so its yields fall through
        // to the later cases.
        return expected != nullptr && (klass == expected || mono_class_is_subclass_of(klass, expected, false));
    }

    void* NativePointerOf(MonoObject* handle)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr;
    }

    // WaitForSeconds keeps its seconds in its first field.
    float SecondsOf(MonoObject* waitForSeconds, MonoClass* klass)
    {
        void* iterator = nullptr;
        // Callers pass the WaitForSeconds class itself, not the object's own class: the iteration
        // lists only fields declared by the given class, so a derived class would give a different
        // first field.
        MonoClassField* field = mono_class_get_fields(klass, &iterator);
        if (field == nullptr)
            return 0.0f;
        float seconds = 0.0f;
        // Mono's field offset counts from the start of the object, header included, so it is added
        // to the object's address directly.
        std::memcpy(&seconds, reinterpret_cast<const char*>(waitForSeconds) + mono_field_get_offset(field),
                    sizeof(seconds));
        return seconds;
    }

    int32_t InstanceIDOf(const MonoBehaviour* owner)
    {
        return owner != nullptr ? owner->GetInstanceID() : 0;
    }
} // namespace

Coroutine::Coroutine(MonoObject* enumerator, MonoMethod* startingMethod, MonoMethod* moveNext, MonoMethod* current,
                     MonoBehaviour& owner)
    : m_Enumerator(enumerator), m_StartingMethod(startingMethod), m_MoveNext(moveNext), m_Current(current),
      m_Owner(&owner), m_ListNode(this)
{
    // Pinned: the record holds the enumerator's address.
    m_EnumeratorHandle = mono_gchandle_new(enumerator, 1);
    // The owner's list takes the node but no reference; the initial count of 1 belongs to the code
    // that created the record.
    owner.GetCoroutines().push_back(m_ListNode);
    ++s_LiveCount;
}

Coroutine::~Coroutine()
{
    // Finish sets the handle to zero after freeing it, so it is not freed twice here.
    if (m_EnumeratorHandle != 0)
        mono_gchandle_free(m_EnumeratorHandle);
    --s_LiveCount;
}

size_t Coroutine::GetLiveCount()
{
    return s_LiveCount;
}

void Coroutine::SetDownloadWait(DownloadWait wait, void (*poll)(Object* object, void* userData))
{
    // Passing a null wait turns the download route off again, and WaitFor then resumes in the next
    // frame.
    s_DownloadWait = wait;
    s_DownloadPoll = poll;
}

void (*Coroutine::GetDownloadPoll())(Object* object, void* userData)
{
    return s_DownloadPoll;
}

// [SECTION] Stepping

void Coroutine::Step(Coroutine* coroutine)
{
    // MoveNext runs script code that may stop this very coroutine and drop the other references.
    // This one keeps the record valid until the result has been read.
    coroutine->AddReference();
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(coroutine->m_MoveNext, coroutine->m_Enumerator, nullptr, &exception);
    const bool keepRunning =
        exception == nullptr && result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    // Logged while the record is certainly there; a throwing step schedules nothing, so the coroutine ends with
    // its last reference.
    if (exception != nullptr)
        LogManagedException(exception, InstanceIDOf(coroutine->m_Owner), "");

    // Read before Release, which may delete the record. A first step goes from 1 to 2 and reads 2
    // here, so the record lives on. Reading 1 means Step held the last reference, and the record
    // must not be touched afterwards.
    const int32_t referencesBefore = coroutine->m_ReferenceCount;
    Release(coroutine);
    if (referencesBefore == 1 || exception != nullptr)
        return;

    if (!keepRunning)
    {
        // A waiter is stepped only on this normal end; after a stop or an exception Finish
        // releases it without a step. Both links are cleared first, so the waiter can wait for
        // something else during its step, and its waiting reference is dropped last.
        if (Coroutine* waiter = coroutine->m_Waiter)
        {
            waiter->m_WaitingOn = nullptr;
            coroutine->m_Waiter = nullptr;
            if (waiter->m_Owner != nullptr)
                Step(waiter);
            Release(waiter);
        }
        return;
    }
    // MoveNext may have led to DetachFromOwner. Resumptions are bound to the owner, so without one
    // nothing is scheduled.
    if (coroutine->m_Owner == nullptr)
        return;

    MonoObject* yielded = mono_runtime_invoke(coroutine->m_Current, coroutine->m_Enumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, InstanceIDOf(coroutine->m_Owner), "");
        return;
    }
    coroutine->WaitFor(yielded);
}

void Coroutine::WaitFor(MonoObject* yielded)
{
    const CommonMonoClasses* common = Common();
    MonoClass* klass = yielded != nullptr ? mono_object_get_class(yielded) : nullptr;
    // A plain "yield return null" comes through here and resumes in the next frame.
    if (klass == nullptr || common == nullptr)
    {
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
        return;
    }

    // WaitForSeconds(2) gives a delay of 2. With 0 seconds kNotThisFrame still moves the step to a
    // later frame. In the cases below, a handle whose native pointer is null falls through to the
    // final next-frame resumption.
    if (IsOfClass(klass, common->waitForSeconds))
        ResumeThroughDelayedCall(SecondsOf(yielded, common->waitForSeconds),
                                 DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
    else if (IsOfClass(klass, common->waitForFixedUpdate))
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kFixedStep);
    else if (IsOfClass(klass, common->waitForEndOfFrame))
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kEndOfFrame);
    else if (IsOfClass(klass, common->coroutine) && NativePointerOf(yielded) != nullptr)
        WaitForCoroutine(static_cast<Coroutine*>(NativePointerOf(yielded)));
    else if (IsOfClass(klass, common->www) && NativePointerOf(yielded) != nullptr && s_DownloadWait != nullptr)
    {
        // Taken before the call, so the wait function may continue and release the coroutine at
        // once without ending the record too early.
        AddReference();
        s_DownloadWait(NativePointerOf(yielded), *m_Owner, this);
    }
    else if (IsOfClass(klass, common->asyncOperation) && NativePointerOf(yielded) != nullptr)
        WaitForOperation(static_cast<AsyncOperation*>(NativePointerOf(yielded)));
    else
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
}

void Coroutine::ResumeThroughDelayedCall(float delay, int32_t mode)
{
    // Without the manager nothing could ever resume the coroutine: it ends with its last reference.
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return;
    // This reference belongs to the delayed call, which gives it back through ReleaseCallback.
    AddReference();
    manager->CallDelayed(&ContinueCallback, PPtr<Object>(m_Owner), delay, this, 0.0f, &ReleaseCallback, mode);
}

void Coroutine::WaitForCoroutine(Coroutine* other)
{
    // A finished record can still be met here because a script handle keeps it. The coroutine then
    // continues immediately, inside the current call, with a reference held around the nested
    // step.
    if (other->m_IsDone)
    {
        AddReference();
        ContinueCallback(m_Owner, this);
        Release(this);
        return;
    }
    // There is room for one waiter. The second gets no resumption, so it ends when the references
    // it already has are gone.
    if (other->m_Waiter != nullptr)
    {
        FENRA_LOG_ENTRY(LogMode::Log,
                        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                        "wait for another coroutine!",
                        InstanceIDOf(m_Owner));
        return;
    }
    // The reference stands for the wait. m_Waiter and m_WaitingOn are set as a pair and must be
    // cleared as a pair, or one record would keep a pointer to a deleted one.
    AddReference();
    other->m_Waiter = this;
    m_WaitingOn = other;
}

void Coroutine::WaitForOperation(AsyncOperation* operation)
{
    if (operation->IsDone())
    {
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
        return;
    }
    // An operation holds one coroutine callback. Unlike a second waiter on a coroutine, a second
    // one here is logged and still resumes in the next frame.
    if (operation->HasCoroutineCallback())
    {
        FENRA_ERROR_OBJECT("This asynchronous operation is already being yielded from another coroutine. An "
                           "asynchronous operation can only be yielded once.",
                           InstanceIDOf(m_Owner));
        ResumeThroughDelayedCall(0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
        return;
    }
    AddReference();
    operation->SetCoroutineCallback(&ContinueCallback, m_Owner, this, &ReleaseCallback);
    // The operation is retained once however often it is yielded. Yielding A and then B releases A
    // and retains B; yielding A again changes nothing here.
    if (m_Operation != operation)
    {
        // The previous operation has resumed this coroutine already; only its reference is left to give back.
        if (m_Operation != nullptr)
            m_Operation->Release();
        operation->Retain();
        m_Operation = operation;
    }
}

void Coroutine::ContinueCallback(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // After DetachFromOwner the owner is null, so a late resumption is refused. No reference is
    // dropped here, as that is left to whoever scheduled the call.
    if (object == nullptr || object != static_cast<Object*>(coroutine->m_Owner))
    {
        FENRA_ERROR("Coroutine continue failure");
        return;
    }
    Step(coroutine);
}

// [SECTION] Ending

void Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->m_ReferenceCount > 0)
        return;
    coroutine->Finish();
}

void Coroutine::Finish()
{
    // Set first, so that a coroutine which later yields this record through its script handle
    // continues at once.
    m_IsDone = true;
    // A waiter still present was not resumed by Step. Dropping its reference can finish it in
    // turn: if C waits for B and B for A, stopping A can end all three. The links are cleared
    // first so that the nested Finish finds none back to this record.
    if (Coroutine* waiter = m_Waiter)
    {
        m_Waiter = nullptr;
        waiter->m_WaitingOn = nullptr;
        Release(waiter);
    }
    // Takes this record out of the coroutine it was waiting for, which would otherwise step it
    // after its end.
    if (m_WaitingOn != nullptr)
    {
        m_WaitingOn->m_Waiter = nullptr;
        m_WaitingOn = nullptr;
    }
    m_ListNode.RemoveFromList();
    if (AsyncOperation* operation = m_Operation)
    {
        m_Operation = nullptr;
        // The callback set by WaitForOperation carries this record's address, so it has to go
        // before the record does. The Release then balances the Retain made there.
        if (operation->HasCoroutineCallback())
            operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // Freed here and not left to the destructor, so a script that keeps the finished coroutine
    // does not keep its enumerator alive.
    if (m_EnumeratorHandle != 0)
    {
        mono_gchandle_free(m_EnumeratorHandle);
        m_EnumeratorHandle = 0;
        m_Enumerator = nullptr;
    }
    // A held record stays until ReleaseFromScript deletes it.
    if (!m_HeldByScript)
        delete this;
}

void Coroutine::ReleaseFromScript(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->m_HeldByScript)
        return;
    // With a count of 1 or more only the flag is cleared, and Finish deletes the record later. At
    // 0 Finish has already run and left the record for the delete below.
    if (coroutine->m_ReferenceCount > 0)
    {
        // Still running: the record goes with its last reference.
        coroutine->m_HeldByScript = false;
        return;
    }
    if (coroutine->m_ListNode.IsInList())
        FENRA_ERROR("coroutine->m_Node.is_attached()");
    delete coroutine;
}

void Coroutine::DetachFromOwner()
{
    // References are not touched: pending resumptions still hold theirs, and the owner has to
    // cancel them for the coroutine to end.
    m_ListNode.RemoveFromList();
    m_Owner = nullptr;
}

void Coroutine::StopWaitingOnCoroutine()
{
    if (m_WaitingOn == nullptr)
        return;
    // Both links go before Release, which may delete this record, so no member may be used after
    // it.
    m_WaitingOn->m_Waiter = nullptr;
    m_WaitingOn = nullptr;
    Release(this);
}

bool Coroutine::StopWaitingOnOperation()
{
    // A non-null m_Operation does not prove a wait, since it stays set after the operation has
    // resumed the coroutine. The callback tells whether one is pending.
    if (m_Operation == nullptr || !m_Operation->HasCoroutineCallback())
        return false;
    m_Operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    Release(this);
    return true;
}

bool Coroutine::MatchesMethodName(Coroutine* coroutine, const char* name)
{
    // The comparison is exact and case-sensitive and looks at the name alone, so overloads of one
    // method all match.
    return coroutine->m_StartingMethod != nullptr && name != nullptr &&
           std::strcmp(mono_method_get_name(coroutine->m_StartingMethod), name) == 0;
}

bool Coroutine::MatchesMethodNameCallback(void* coroutine, void* name)
{
    return MatchesMethodName(static_cast<Coroutine*>(coroutine), static_cast<const char*>(name));
}
