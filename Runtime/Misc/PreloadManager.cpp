/*
 * Performs queued operations one at a time on a loading thread, while the main thread integrates
 * what was read and finishes what was completed. Under m_QueueMutex an operation moves from
 * m_Queue to m_Current and then to m_Completed; m_StepMutex is held from Perform until it is filed
 * as completed. The hand-over travels through m_WaitingForIntegration and is answered through
 * m_IntegrationSemaphore. The thread is started by the first UpdateStep that finds work, so
 * queueing alone performs nothing until the main thread steps.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    PreloadManager* s_PreloadManager = nullptr;

    constexpr size_t kLoadingThreadStackSize = 512 * 1024;
    constexpr double kIdleSleep = 0.1;
    constexpr double kLockStepSleep = 0.004;
    constexpr double kStopSleep = 0.01;
    // LoadingWaitSleep's period, as a wait the loading thread can end early.
    constexpr double kLoadingWait = 0.02;
    const char* const kThreadFailedMessage = "The background loading thread could not be started";
} // namespace

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

// Creates nothing: the result is null until GetPreloadManager has been called, and again after
// deletion.
PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void DeletePreloadManager()
{
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}

PreloadManager::PreloadManager()
{
    m_Thread.SetPriority(ThreadPriority::Normal);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

float PreloadManager::GetIntegrationTimeLimit(int32_t priority)
{
    switch (priority)
    {
        case static_cast<int32_t>(ThreadPriority::Low):
            return 0.002f;
        case static_cast<int32_t>(ThreadPriority::BelowNormal):
            return 0.004f;
        case static_cast<int32_t>(ThreadPriority::Normal):
            return 0.010f;
        case static_cast<int32_t>(ThreadPriority::High):
            return 0.050f;
        default:
            return 0.004f;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        MutexAutoLock lock(m_QueueMutex);
        // The queue's reference is taken before the loading thread can see the operation;
        // ProcessCompletedOperations or Stop gives it back.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    // Signalled after the lock is released, so the woken thread does not run straight into a held
    // mutex. It cuts short the idle wait of up to 0.1 seconds.
    m_LoaderWakeup.Signal();
}

// [SECTION] Loading thread

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    LoadingServices& services = GetLoadingServices();
    services.attachThread(m_ManagedDomain);
    m_ManagedDomain = nullptr;

    while (!m_QuitRequested.load(std::memory_order_acquire))
    {
        // Locked by hand, since the empty case must unlock before it sleeps; holding the mutex
        // through the wait would block AddToQueue.
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            m_QueueMutex.Unlock();
            m_LoaderWakeup.WaitFor(kIdleSleep);
            continue;
        }
        // The first of the highest priority: equals run in arrival order.
        size_t chosen = 0;
        for (size_t i = 1; i < m_Queue.size(); ++i)
        {
            // The strict comparison keeps the earliest among equals: priorities 0, 2, 2 choose
            // index 1.
            if (m_Queue[i]->GetPriority() > m_Queue[chosen]->GetPriority())
                chosen = i;
        }
        PreloadManagerOperation* operation = m_Queue[chosen];
        m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(chosen));
        // Set under the same lock as the removal, so IsLoadingOrQueued cannot catch the operation
        // in neither place.
        m_Current = operation;
        m_QueueMutex.Unlock();

        // Taken only after the queue mutex is free, so a main thread that holds the loader back
        // with LockStep can still queue operations.
        m_StepMutex.Lock();
        operation->Perform();
        if (operation->NeedsIntegration())
        {
            // The release store makes Perform's results visible to the exchange in UpdateStep.
            // This thread then blocks, still holding the step mutex, until the main thread's part
            // has run.
            m_WaitingForIntegration.store(operation, std::memory_order_release);
            m_MainWakeup.Signal();
            m_IntegrationSemaphore.WaitForSignal();
        }
        {
            MutexAutoLock lock(m_QueueMutex);
            m_Completed.push_back(operation);
            m_Current = nullptr;
        }
        m_StepMutex.Unlock();
        m_MainWakeup.Signal();
    }

    services.detachThread();
    m_RunFinished.store(true, std::memory_order_release);
    m_MainWakeup.Signal();
}

// [SECTION] Main thread

void PreloadManager::UpdateStep()
{
    // Stop also calls UpdateStep, and m_Stopping keeps those calls from starting a new thread for
    // operations still queued.
    if (!m_Thread.IsRunning() && !m_Stopping)
    {
        bool hasWork = false;
        {
            MutexAutoLock lock(m_QueueMutex);
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            // A thread that ended is joined before the next one starts.
            m_Thread.WaitForExit(false);
            // Both flags may still be raised from an earlier Stop. Left so, the new thread would
            // leave its loop at once and a later Stop would not serve it.
            m_QuitRequested.store(false, std::memory_order_release);
            m_RunFinished.store(false, std::memory_order_release);
            // Read here on the main thread; Run attaches the loading thread with it and then
            // clears it.
            m_ManagedDomain = GetLoadingServices().getCurrentDomain();
            // The loading thread always starts below normal, whatever was asked before it ran.
            m_Thread.SetPriority(ThreadPriority::BelowNormal);
            if (PersistentManager* manager = GetPersistentManagerPtr())
                manager->SetIntegrationRequestWakeup(&m_MainWakeup);
            if (!m_Thread.Run(&ThreadEntry, this, kLoadingThreadStackSize))
            {
                m_ManagedDomain = nullptr;
                // Without this the queue would never empty, and WaitForAllOperations would loop
                // for ever.
                FailQueuedOperations();
            }
        }
    }

    GetLoadingServices().uploadPreparedTextures();
    // Runs even when no hand-over is pending, because Perform may itself be waiting for its
    // objects to be integrated. The time limit bounds the work per step: at priority 1 it is 4 ms.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateThreadedObjects(GetIntegrationTimeLimit(GetThreadPriority()));

    // The exchange takes the pointer and clears it in one step, so a hand-over is served once. The
    // semaphore is signalled only after the main-thread part has returned, which keeps the two
    // halves from overlapping.
    if (PreloadManagerOperation* waiting = m_WaitingForIntegration.exchange(nullptr, std::memory_order_acq_rel))
    {
        waiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }

    ProcessCompletedOperations();
}

void PreloadManager::FailQueuedOperations()
{
    std::vector<PreloadManagerOperation*> failed;
    {
        MutexAutoLock lock(m_QueueMutex);
        // Swapping empties the queue under the lock and lets the logging and failing below run
        // without it.
        failed.swap(m_Queue);
    }
    FENRA_ERROR(FormatString("The background loading thread could not be started; %d queued operations were not "
                             "performed",
                             static_cast<int>(failed.size())));
    for (PreloadManagerOperation* operation : failed)
        operation->FailUnperformed(kThreadFailedMessage);
    // They finish like any completed operation, in queue order: coroutines resume, the queue's references go.
    MutexAutoLock lock(m_QueueMutex);
    // The queue's references move along with the pointers; the UpdateStep that called this
    // releases them before it returns.
    m_Completed.insert(m_Completed.end(), failed.begin(), failed.end());
}

void PreloadManager::ProcessCompletedOperations()
{
    std::vector<PreloadManagerOperation*> completed;
    {
        MutexAutoLock lock(m_QueueMutex);
        // The list is taken out first so that coroutines resume without the queue mutex held and
        // may queue further operations themselves.
        completed.swap(m_Completed);
    }
    for (PreloadManagerOperation* operation : completed)
    {
        operation->ResumeWaitingCoroutine();
        // Released after the resume, since this may be the last reference.
        operation->Release();
    }
}

void PreloadManager::UpdatePreloading()
{
    bool completeAll = false;
    {
        MutexAutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            completeAll = completeAll || operation->MustCompleteNextFrame();
        // The operation being performed has already left m_Queue, so its wish to complete must be
        // asked for separately.
        if (m_Current != nullptr)
            completeAll = completeAll || m_Current->MustCompleteNextFrame();
    }
    if (completeAll)
        WaitForAllOperations();
    else
        UpdateStep();
}

bool PreloadManager::IsLoadingOrQueued()
{
    // The step mutex counts as loading even when m_Current is null, so waiting for all operations
    // between LockStep and UnlockStep would not end.
    if (m_StepMutex.IsLocked())
        return true;
    MutexAutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

std::vector<PreloadManagerOperation*> PreloadManager::GetQueuedOperations()
{
    MutexAutoLock lock(m_QueueMutex);
    return m_Queue;
}

void PreloadManager::WaitForAllOperations()
{
    while (IsLoadingOrQueued())
    {
        UpdateStep();
        PersistentManager* manager = GetPersistentManagerPtr();
        // Sleeps only when no objects await integration; otherwise the next step follows at once.
        // The loading thread can end the sleep early.
        if (manager == nullptr || !manager->HasThreadedObjects())
            m_MainWakeup.WaitFor(kLoadingWait);
    }
}

void PreloadManager::LockStep()
{
    // A blocking lock would deadlock: the loading thread holds this mutex while it waits for the
    // main thread to integrate, so each failed try is followed by a step.
    while (!m_StepMutex.TryLock())
    {
        UpdateStep();
        m_MainWakeup.WaitFor(kLockStepSleep);
    }
}

void PreloadManager::UnlockStep()
{
    m_StepMutex.Unlock();
}

void PreloadManager::Stop()
{
    m_Stopping = true;
    // The loading thread tests this only between operations, so the one in progress is completed
    // and the rest stay queued.
    m_QuitRequested.store(true, std::memory_order_release);
    m_LoaderWakeup.Signal();
    // A thread waiting for a hand-over or for integration is served until it sees the request.
    while (m_Thread.IsRunning() && !m_RunFinished.load(std::memory_order_acquire))
    {
        UpdateStep();
        m_MainWakeup.WaitFor(kStopSleep);
    }
    m_Thread.WaitForExit(false);
    // The wakeup event is a member of this object, so the persistent manager must drop its pointer
    // before the object can be destroyed.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->SetIntegrationRequestWakeup(nullptr);
    // Operations that did complete still get their coroutines resumed, before the unperformed ones
    // are cleaned up.
    ProcessCompletedOperations();
    {
        MutexAutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
        {
            operation->CleanupCoroutine();
            operation->Release();
        }
        m_Queue.clear();
        m_Completed.clear();
    }
    m_ManagedDomain = nullptr;
    // Cleared so that the manager can be used again: a later UpdateStep with queued work starts a
    // new thread.
    m_Stopping = false;
}
