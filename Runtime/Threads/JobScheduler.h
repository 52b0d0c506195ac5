#pragma once
// JobScheduler: short independent jobs on worker threads, gathered in groups that the main thread waits for.
//
// One thread (the main thread) begins groups, submits into them and waits for them; a group must be waited for
// before it can be begun again. While waiting, that thread runs queued jobs itself and then spins until the
// workers have finished the rest of its group: it never sleeps. With no workers (one processor, or no worker
// thread could be started) SubmitJobOrRun runs each job at once on the calling thread.

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

using JobFunction = uint32_t (*)(void* userData);

class JobScheduler
{
public:
    static constexpr int32_t kGroupCount = 4;

    /// Starts up to workerCount workers; 0 or less gives a scheduler that runs every job inline.
    explicit JobScheduler(int32_t workerCount);
    /// Stops and joins the workers once they have finished every queued job.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    /// The first free group, now busy with no jobs; -1, logged, when all are busy.
    int32_t BeginGroup();
    /// Queues a job into a begun group. result, when not null, receives the job's return value before the group
    /// counts the job as done. False when the group index is invalid (logged), the function is null, or the
    /// queue could not take the job; the job is then not counted and never runs.
    bool SubmitJob(int32_t group, JobFunction function, void* userData, uint32_t* result);
    /// SubmitJob with workers; without, runs the job now and answers true.
    bool SubmitJobOrRun(int32_t group, JobFunction function, void* userData, uint32_t* result);
    /// Helps with queued jobs, waits until every job of the group is done, then frees the group.
    void WaitForGroup(int32_t group);

    int32_t GetWorkerCount() const { return m_WorkerCount; }
    int32_t GetGroupCount() const { return kGroupCount; }
    /// Null when there are no workers.
    JobQueue* GetQueue() const { return m_Queue.get(); }

private:
    struct alignas(64) JobGroup
    {
        Mutex mutex;
        int32_t jobCount = 0;
        std::atomic<int32_t> doneCount{0};
        std::atomic<bool> free{true};
    };

    struct JobRecord
    {
        JobFunction function; // null: the worker that takes it stops
        void* userData;
        uint32_t* result;
        JobGroup* group;
    };

    static void* WorkerLoop(void* scheduler);
    /// Runs one queued job. Blocking (workers): waits for one, false on a stop record. Non-blocking: false when
    /// the queue is empty.
    bool ProcessOneJob(bool blocking);
    bool IsValidGroup(int32_t group) const { return static_cast<uint32_t>(group) < kGroupCount; }

    std::unique_ptr<JobQueue> m_Queue;
    JobGroup m_Groups[kGroupCount];
    int32_t m_WorkerCount = 0;
    std::unique_ptr<Thread[]> m_Workers;
};

/// Made by the engine's graphics set-up with one worker per processor beyond the first.
void CreateJobScheduler();
/// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();
