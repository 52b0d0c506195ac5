// The delayed-call manager: scheduling, the passes and cancellation.

#include "Runtime/Misc/DelayedCallManager.h"

#include <vector>

FENRA_IMPLEMENT_CLASS(DelayedCallManager)

namespace
{
    // A cleanup function is never called with null user data; a call without user data has nothing
    // to release.
    void RunCleanup(const DelayedCallManager::DelayedCall& call)
    {
        if (call.cleanup != nullptr && call.userData != nullptr)
            call.cleanup(call.userData);
    }
} // namespace

// m_Calls is declared before m_Next, so its end iterator exists by the time m_Next is set to it.
// End stands for no running pass.
DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Next(m_Calls.end())
{
}

DelayedCallManager::~DelayedCallManager()
{
    for (const DelayedCall& call : m_Calls)
        RunCleanup(call);
}

void DelayedCallManager::CallDelayed(DelayedCallFunction callback, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, DelayedCallCleanupFunction cleanup, int32_t mode)
{
    DelayedCall call;
    // A delay of exactly 0 is moved one second back, ahead of everything that is merely due now.
    const double offset = delay == 0.0f ? -1.0 : static_cast<double>(delay);
    // The sum is made in double and narrowed once: at clock time 5, a delay of 0 gives 4 and a
    // delay of 0.5 gives 5.5.
    call.time = static_cast<float>(GetDelayedCallClockTime() + offset);
    // Scheduled in frame 10, the gate is 11, so passes of frame 10 skip the call. Without the
    // flag, -1 lies below every frame count from 0 up and blocks nothing.
    call.frameGate = (mode & DelayedCallMode::kNotThisFrame) != 0 ? GetDelayedCallClockFrame() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeating = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.stamp = m_PassCounter;
    // A multiset inserts an equal key after the ones already there.
    m_Calls.insert(call);
}

void DelayedCallManager::Update(int32_t mask)
{
    const float time = static_cast<float>(GetDelayedCallClockTime());
    const int32_t frame = GetDelayedCallClockFrame();
    // Raised before the loop so that calls scheduled by this pass's callbacks carry its number and
    // are skipped. If the counter goes from 6 to 7, such a call is stamped 7 and can first run in
    // pass 8.
    ++m_PassCounter;

    Container::iterator position = m_Calls.begin();
    // The set is sorted by time, so the first call later than now ends the pass. A call due
    // exactly now still runs.
    while (position != m_Calls.end() && !(position->time > time))
    {
        // Kept in a member and not in a local, because a callback or cleanup may erase this very
        // record; Remove then moves m_Next on. The loop must therefore read m_Next again after
        // running either.
        m_Next = std::next(position);
        const DelayedCall& call = *position;
        if ((call.mode & mask) == 0 || call.stamp == m_PassCounter || frame < call.frameGate)
        {
            position = m_Next;
            continue;
        }

        Object* object = call.object;
        if (object == nullptr)
        {
            RemoveWithCleanup(position);
            position = m_Next;
            continue;
        }

        if (call.repeating)
        {
            // The copy at the new time goes in before the callback runs, so the callback can find and cancel it.
            DelayedCall copy = call;
            // Counted from the time the call was due and not from now, so late passes add no
            // drift: due at 2 with a rate of 0.5, it is next due at 2.5 even if it runs at 2.1.
            copy.time = call.time + call.repeatRate;
            if ((call.mode & DelayedCallMode::kNotThisFrame) != 0)
                copy.frameGate = frame + 1;
            m_Calls.insert(copy);
            Remove(position);
            // No cleanup follows, since the re-armed record still uses the same user data. The
            // arguments come from the local copy because the callback may cancel that record.
            copy.callback(object, copy.userData);
        }
        else
        {
            // Copied because Remove destroys the record that call refers to. Being gone from the
            // set, the call can't be found or cancelled by its own callback, and its cleanup runs
            // once, after the callback.
            const DelayedCall once = call;
            Remove(position);
            once.callback(object, once.userData);
            RunCleanup(once);
        }
        position = m_Next;
    }
    m_Next = m_Calls.end();
}

// A one-shot call that is running right now is not found, as it has already left the set; a
// repeating one is found through its re-armed record.
bool DelayedCallManager::HasPendingCall(PPtr<Object> object, DelayedCallFunction callback,
                                        DelayedCallMatchFunction match, void* matchData) const
{
    for (const DelayedCall& call : m_Calls)
    {
        if (call.object == object && call.callback == callback && (match == nullptr || match(call.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::CancelAllCallsOfObject(PPtr<Object> object)
{
    CancelWhere([&](const DelayedCall& call) { return call.object == object; });
}

void DelayedCallManager::CancelCallsWithCallback(PPtr<Object> object, DelayedCallFunction callbackA,
                                                 DelayedCallFunction callbackB)
{
    CancelWhere([&](const DelayedCall& call)
                { return call.object == object && (call.callback == callbackA || call.callback == callbackB); });
}

// The match function runs while the set is being walked, so it must not cancel calls itself. It
// gets the call's user data first and the caller's data second.
void DelayedCallManager::CancelCallsMatching(PPtr<Object> object, DelayedCallFunction callback,
                                             DelayedCallMatchFunction match, void* matchData)
{
    CancelWhere(
        [&](const DelayedCall& call)
        {
            return call.object == object && call.callback == callback &&
                   (match == nullptr || match(call.userData, matchData));
        });
}

template <class Predicate> void DelayedCallManager::CancelWhere(Predicate predicate)
{
    // Every match leaves the set before the first cleanup runs: a cleanup may schedule or cancel calls itself.
    std::vector<DelayedCall> removed;
    for (Container::iterator position = m_Calls.begin(); position != m_Calls.end();)
    {
        // Steps on before the erase, which invalidates only the iterator of the erased record.
        Container::iterator current = position++;
        if (!predicate(*current))
            continue;
        removed.push_back(*current);
        Remove(current);
    }
    for (const DelayedCall& call : removed)
        RunCleanup(call);
}

// Every erase goes through here, because erasing the record m_Next points to would leave the
// running pass with an invalid iterator. Outside a pass m_Next is end and matches no record.
void DelayedCallManager::Remove(Container::iterator position)
{
    if (position == m_Next)
        ++m_Next;
    m_Calls.erase(position);
}

void DelayedCallManager::RemoveWithCleanup(Container::iterator position)
{
    // The cleanup needs the user data after the record is gone, hence the copy.
    const DelayedCall removed = *position;
    Remove(position);
    RunCleanup(removed);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGameManager(ManagerSlot::kDelayedCallManager));
}

// Without a manager neither the callback nor the cleanup will run for this request.
void ScheduleDelayedCall(DelayedCallFunction callback, PPtr<Object> object, float delay, void* userData,
                         float repeatRate, DelayedCallCleanupFunction cleanup, int32_t mode)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager != nullptr)
        manager->CallDelayed(callback, object, delay, userData, repeatRate, cleanup, mode);
}
