/*
 * Jobs travel as records through one queue shared by all groups. SubmitJob counts a job in its
 * group and pushes the record; ProcessOneJob, on a worker or on the waiting thread, pops it, calls
 * the function, stores the result and raises the group's doneCount. WaitForGroup compares the two
 * counts and then frees the group, so the calls go begin, submit, wait. Without workers there is
 * no queue, and jobs run inside SubmitJobOrRun.
 */
#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    const char* const kSourcePath = "Runtime/Threads/JobScheduler";

    // Where each message is reported from; tools that read the log key on these.
    constexpr int32_t kLineSubmitInvalidGroup = 166;
    constexpr int32_t kLineTooManyGroups = 205;
    constexpr int32_t kLineWaitInvalidGroup = 213;

    JobScheduler* s_Scheduler = nullptr;
} // namespace

JobScheduler::JobScheduler(int32_t workerCount)
{
    if (workerCount <= 0)
        return;

    m_Queue = std::make_unique<JobQueue>(static_cast<int32_t>(sizeof(JobRecord)), 0);
    m_Workers = std::make_unique<Thread[]>(workerCount);
    // Only workers that really started count: each takes one stop record at shutdown, and a stop record that no
    // worker takes would keep the queue from ever draining.
    for (int32_t i = 0; i < workerCount; ++i)
    {
        // A failed start leaves the index where it is, so started threads stay packed at the
        // front: if the second of three fails, slots 0 and 1 run and the destructor joins just
        // those.
        if (m_Workers[m_WorkerCount].Run(WorkerLoop, this, 0, -1))
            ++m_WorkerCount;
    }
    if (m_WorkerCount == 0)
    {
        m_Workers.reset();
        m_Queue.reset();
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount <= 0)
        return;

    const JobRecord stop = {nullptr, nullptr, nullptr, nullptr};
    // Stop records queue up behind the jobs already submitted, and a worker leaves its loop after
    // taking one, so one per worker stops them all.
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Queue->Push(&stop, true);
    while (m_Queue->Count() > 0)
        Thread::Sleep(0.001);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    m_Workers.reset();
    m_Queue.reset();
}

int32_t JobScheduler::BeginGroup()
{
    for (int32_t i = 0; i < kGroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        // Testing and claiming are separate steps, which holds only while a single thread begins
        // groups.
        if (!group.free.load(std::memory_order_acquire))
            continue;
        group.jobCount = 0;
        group.doneCount.store(0, std::memory_order_relaxed);
        group.free.store(false, std::memory_order_release);
        return i;
    }
    FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineTooManyGroups, "JobScheduler: too many job groups", 0);
    return -1;
}

bool JobScheduler::SubmitJob(int32_t groupIndex, JobFunction function, void* userData, uint32_t* result)
{
    if (!IsValidGroup(groupIndex))
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineSubmitInvalidGroup, "Invalid job group ID", 0);
        return false;
    }
    // A record without a function is how workers are told to stop; a caller's null job must not become one.
    if (function == nullptr || m_Queue == nullptr)
        return false;

    JobGroup& group = m_Groups[groupIndex];
    {
        // Counted before the push, because a worker may finish the job before Push returns and
        // doneCount must not run ahead of jobCount.
        SpinningMutexAutoLock lock(group.mutex);
        ++group.jobCount;
    }
    const JobRecord record = {function, userData, result, &group};
    if (m_Queue->Push(&record, false))
        return true;

    MutexAutoLock lock(group.mutex);
    // Taken back, or WaitForGroup would spin forever on a job that never runs.
    --group.jobCount;
    return false;
}

bool JobScheduler::SubmitJobOrRun(int32_t group, JobFunction function, void* userData, uint32_t* result)
{
    // The inline path below neither checks the group index nor counts the job; both counts stay 0.
    if (m_WorkerCount > 0)
        return SubmitJob(group, function, userData, result);
    if (function == nullptr)
        return false;
    const uint32_t value = function(userData);
    if (result != nullptr)
        *result = value;
    return true;
}

void JobScheduler::WaitForGroup(int32_t groupIndex)
{
    if (!IsValidGroup(groupIndex))
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineWaitInvalidGroup, "Invalid job group ID", 0);
        return;
    }

    JobGroup& group = m_Groups[groupIndex];
    if (m_WorkerCount > 0)
    {
        // Takes jobs of any group, not just this one, until the queue is empty.
        while (ProcessOneJob(false))
        {
        }
        // The queue is drained, so this lasts only as long as the jobs still running on workers.
        const int32_t jobCount = group.jobCount;
        while (group.doneCount.load(std::memory_order_acquire) != jobCount)
            SpinPause();
    }
    group.free.store(true, std::memory_order_release);
}

bool JobScheduler::ProcessOneJob(bool blocking)
{
    JobRecord record;
    if (!m_Queue->Pop(&record, blocking))
        return false;
    if (record.function == nullptr)
        return false;

    const uint32_t value = record.function(record.userData);
    if (record.result != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *record.result = value;
    }
    SpinningMutexAutoLock lock(record.group->mutex);
    // Raised last: the release pairs with the acquire load in WaitForGroup, so a waiter that sees
    // the full count also sees the results.
    record.group->doneCount.fetch_add(1, std::memory_order_release);
    return true;
}

void* JobScheduler::WorkerLoop(void* scheduler)
{
    JobScheduler* self = static_cast<JobScheduler*>(scheduler);
    while (self->ProcessOneJob(true))
    {
    }
    return nullptr;
}

void CreateJobScheduler()
{
    if (s_Scheduler != nullptr)
        return;
    s_Scheduler = new JobScheduler(GetProcessorCount() - 1);
}

JobScheduler* GetJobScheduler()
{
    return s_Scheduler;
}

void DestroyJobScheduler()
{
    // The destructor runs with s_Scheduler still set, so jobs finishing during shutdown can still
    // reach the scheduler. Deleting null does nothing, so a second call is harmless.
    delete s_Scheduler;
    s_Scheduler = nullptr;
}
