#pragma once
// Delayed calls: work bound to an object that must run later, at a given time, once or repeatedly, in the
// passes of the frame it asks for. Script invocations, coroutine steps and the "Awake" and "Start" of script
// behaviours go through it.
//
// Rules:
// - A call is due when its time (on the time manager's clock) is not later than the current time.
// - It runs only in a pass whose mask shares a bit with its mode, never in the pass that scheduled it, and, with
//   DelayedCallMode::kNotThisFrame, never in the frame that scheduled (or re-armed) it.
// - Calls of equal time run in the order they were scheduled.
// - A call whose object is gone is dropped, with its cleanup, the first time it is due in a matching pass.
// - Callbacks may schedule and cancel calls, their own included.
// Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <set>

/// The clock the calls are timed on: the game time in seconds and the frame count, both 0 while no time manager
/// exists (tools, early start-up). Declared here and defined by the time manager, which sits above the services.
double GetDelayedCallClockTime();
int32_t GetDelayedCallClockFrame();

/// The passes of the frame, as mode bits of a call and as the mask of a pass.
namespace DelayedCallMode
{
    /// After each physics step.
    constexpr int32_t kFixedStep = 1;
    /// After the update pass and again after the late-update pass.
    constexpr int32_t kFrame = 2;
    /// After input is read, before the fixed steps.
    constexpr int32_t kFrameStart = 4;
    /// Not a pass: the call may not run in the frame in which it was scheduled.
    constexpr int32_t kNotThisFrame = 8;
    /// Right after a level has been loaded.
    constexpr int32_t kLevelLoaded = 16;
    /// After rendering.
    constexpr int32_t kEndOfFrame = 32;
} // namespace DelayedCallMode

using DelayedCallFunction = void (*)(Object* object, void* userData);
using DelayedCallCleanupFunction = void (*)(void* userData);
/// Answers whether a call's user data matches what the caller looks for.
using DelayedCallMatchFunction = bool (*)(void* callUserData, void* matchData);

namespace DelayedCallDetail
{
    /// Hands out single nodes from one process-wide pool per node type, so scheduling and removal stay off the
    /// general heap once the pool has grown.
    template <class T> class PoolAllocator
    {
    public:
        using value_type = T;

        PoolAllocator() = default;
        template <class U> PoolAllocator(const PoolAllocator<U>&) {}

        T* allocate(size_t count)
        {
            if (count != 1)
                return static_cast<T*>(::operator new(count * sizeof(T)));
            void* element = Pool().Allocate(sizeof(T));
            if (element == nullptr)
                throw std::bad_alloc();
            return static_cast<T*>(element);
        }
        void deallocate(T* element, size_t count)
        {
            if (count != 1)
                ::operator delete(element);
            else
                Pool().Deallocate(element);
        }
        template <class U> bool operator==(const PoolAllocator<U>&) const { return true; }
        template <class U> bool operator!=(const PoolAllocator<U>&) const { return false; }

    private:
        // Made on first use and kept until the process exits.
        static MemoryPool& Pool()
        {
            static MemoryPool* s_Pool = new MemoryPool(false, "mempoolalloc", sizeof(T), 32768);
            return *s_Pool;
        }
    };
} // namespace DelayedCallDetail

class DelayedCallManager : public GlobalGameManager
{
    FENRA_OBJECT(DelayedCallManager, GlobalGameManager)
public:
    struct DelayedCall
    {
        /// Seconds on the time manager's clock.
        float time = 0.0f;
        /// The call may not run before this frame; -1 for no gate.
        int32_t frameGate = -1;
        float repeatRate = 0.0f;
        bool repeating = false;
        void* userData = nullptr;
        DelayedCallFunction callback = nullptr;
        DelayedCallCleanupFunction cleanup = nullptr;
        PPtr<Object> object;
        int32_t mode = 0;
        /// The pass counter when the call was scheduled.
        int32_t stamp = 0;
    };

    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Runs the cleanup of every call still pending.
    ~DelayedCallManager() override;

    /// Schedules a call: due at the current time plus delay (a delay of exactly 0 means one second earlier, so
    /// the call sorts ahead of calls merely due now). A repeat rate of 0 runs it once.
    void CallDelayed(DelayedCallFunction callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                     DelayedCallCleanupFunction cleanup, int32_t mode);

    /// One pass: runs the due calls whose mode shares a bit with mask.
    void Update(int32_t mask);

    bool HasPendingCall(PPtr<Object> object, DelayedCallFunction callback, DelayedCallMatchFunction match,
                        void* matchData) const;
    void CancelAllCallsOfObject(PPtr<Object> object);
    /// Removes the object's calls whose callback is either of the two.
    void CancelCallsWithCallback(PPtr<Object> object, DelayedCallFunction callbackA, DelayedCallFunction callbackB);
    /// Removes the object's calls with the callback that match (all of them without a match function).
    void CancelCallsMatching(PPtr<Object> object, DelayedCallFunction callback, DelayedCallMatchFunction match,
                             void* matchData);

    size_t GetCallCount() const { return m_Calls.size(); }
    /// The calls in the order a pass meets them (tests and diagnostics).
    template <class Visitor> void ForEachCall(Visitor visitor) const
    {
        for (const DelayedCall& call : m_Calls)
            visitor(call);
    }

private:
    struct EarlierTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    using Container = std::multiset<DelayedCall, EarlierTime, DelayedCallDetail::PoolAllocator<DelayedCall>>;

    /// Erases the record, first moving the pass's next record on when it is this one.
    void Remove(Container::iterator position);
    /// Erases the record and then runs its cleanup.
    void RemoveWithCleanup(Container::iterator position);
    template <class Predicate> void CancelWhere(Predicate predicate);

    Container m_Calls;
    /// The record the running pass looks at next; end when no pass runs.
    Container::iterator m_Next;
    int32_t m_PassCounter = 0;
};

/// The manager in its manager-table slot.
DelayedCallManager* GetDelayedCallManagerPtr();
inline DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

/// DelayedCallManager::CallDelayed on the manager of the table; nothing when there is none.
void ScheduleDelayedCall(DelayedCallFunction callback, PPtr<Object> object, float delay, void* userData,
                         float repeatRate, DelayedCallCleanupFunction cleanup, int32_t mode);
