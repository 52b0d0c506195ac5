#pragma once
// Thread: the engine's worker threads (loading, job workers, stream feeders, cache scans) over POSIX threads.
//
// The Thread object is not locked: Run, SetPriority and WaitForExit belong to the owning thread. The worker only
// clears the running flag when its entry function returns and reads the quit flag, which entry functions that loop
// poll (IsQuitRequested) to return early.

#include "Runtime/Threads/CurrentThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

/// Scheduling priority of a thread. Other values are accepted and run at the policy's minimum.
enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    Thread();
    /// Logs when the thread is still running or was never joined, then asks it to quit and waits for it: the worker
    /// writes into this object when it ends, so the object must outlive it.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts entry(userData) on a new thread; stackSize 0 takes the system's default. The processor index is kept
    /// but not acted on. Answers false, logged, when the system refuses to create the thread: it is then not
    /// running and the caller decides how to go on.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int32_t processor = -1);

    /// Joins the thread, first asking it to quit when requestQuit is true. Does nothing for a thread never started.
    void WaitForExit(bool requestQuit);

    /// Stored in every case; applied now when the thread runs, else when Run starts it.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }

    static void Sleep(double seconds);
    /// How Sleep splits a duration: whole seconds of the single-precision value, and the rest in whole
    /// microseconds expressed as nanoseconds. Negative or not-a-number durations give zero.
    static timespec SleepDuration(double seconds);

    /// The scheduling priority a thread runs at, given its policy's minimum and maximum and the priority it had
    /// when it was created.
    static int ScheduledPriority(ThreadPriority priority, int minimum, int maximum, int defaultPriority);

    static ThreadID GetCurrentThreadID() { return CurrentThread::GetID(); }
    static bool EqualsCurrentThreadID(ThreadID id) { return CurrentThread::EqualsID(id); }

private:
    static void* RunThreadWrapper(void* thread);
    void ApplyPriority(ThreadPriority priority);

    pthread_t m_Thread{};
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int32_t m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryFunction = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    ThreadPriority m_Priority = ThreadPriority::Normal;
};
