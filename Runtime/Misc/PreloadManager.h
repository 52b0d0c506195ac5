#pragma once
// PreloadManager: the background loader. Operations wait in a queue; the one loading thread takes the queued
// operation of highest priority (the earliest among equals) and performs it; an operation that must touch the
// scene then waits, blocked, until the main thread has run its main-thread part (a strict rendezvous: the two
// parts never overlap). Completed operations are finished on the main thread: a waiting coroutine is resumed and
// the queue's reference released. The main thread steps the loader once per frame, and every main-thread wait
// here keeps stepping it, since the loading thread's reads need the main thread to integrate them.

#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeupEvent.h"

#include <atomic>
#include <vector>

class PreloadManager
{
public:
    PreloadManager();
    /// Stops the thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    /// Takes a reference of its own for the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    /// Once per frame: one step, or every queued operation when one of them must complete in this frame.
    void UpdatePreloading();
    /// Starts the thread when there is work (when the system refuses the thread, every queued operation ends
    /// failed, see PreloadManagerOperation::GetStatus, instead of waiting for a thread that never comes),
    /// integrates thread-loaded objects for the frame's budget, runs a
    /// waiting main-thread part and finishes completed operations.
    void UpdateStep();
    /// Returns when nothing is performed, current or queued.
    void WaitForAllOperations();
    bool IsLoadingOrQueued();
    /// The operations waiting to be performed, in the order they were queued (the queue keeps its references).
    std::vector<PreloadManagerOperation*> GetQueuedOperations();
    /// Returns holding the step mutex: no operation is performed until UnlockStep.
    void LockStep();
    void UnlockStep();

    /// 0 low, 1 below normal, 2 normal, 4 high; other values run at the minimum.
    int32_t GetThreadPriority() const { return static_cast<int32_t>(m_Thread.GetPriority()); }
    void SetThreadPriority(int32_t priority) { m_Thread.SetPriority(static_cast<ThreadPriority>(priority)); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    /// Asks the thread to end, serving it until it has; queued operations are released without running (their
    /// coroutines are not resumed, they never report done).
    void Stop();

    /// Seconds of integration per frame at a thread priority: 0 -> 2 ms, 1 -> 4 ms, 2 -> 10 ms, 4 -> 50 ms, any
    /// other value 4 ms.
    static float GetIntegrationTimeLimit(int32_t priority);

private:
    static void* ThreadEntry(void* self);
    void Run();
    void ProcessCompletedOperations();
    void FailQueuedOperations();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    // The polls of both threads keep their periods, but each side signals the other when it has changed what
    // the other polls for: new work or a quit request for the loading thread; a hand-over, a finished operation,
    // an integration request or the thread's end for the main thread.
    WakeupEvent m_LoaderWakeup;
    WakeupEvent m_MainWakeup;
    Mutex m_QueueMutex;
    Mutex m_StepMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Completed;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_WaitingForIntegration{nullptr};
    std::atomic<bool> m_QuitRequested{false};
    /// Set by the loading thread as its last step: from then on it needs no serving, only joining.
    std::atomic<bool> m_RunFinished{false};
    bool m_Stopping = false;
    void* m_ManagedDomain = nullptr;
};

/// The one loader, created on first use.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
/// Stops the thread when a loader exists (the application quits).
void StopPreloadManager();
void DeletePreloadManager();
