/*
 * Runs schedulers with zero to three workers and checks results, group reuse, log entries and
 * shutdown. Jobs report through memory owned by the test, which WaitForGroup makes readable again,
 * and a log recorder catches what the scheduler and its threads complain about. Blocker and
 * OrderedJob pin the only worker so that the waiting thread must do the work; FailingCreate and
 * its fixture make chosen thread starts fail. Schedulers often sit in an inner scope so that their
 * destructor is covered by the log check that follows.
 */
#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Threads/ThreadInternal.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
    uint32_t Square(void* userData)
    {
        const uint32_t value = *static_cast<const uint32_t*>(userData);
        return value * value;
    }

    // Compares file and line exactly, so the constants in JobScheduler.cpp and the numbers passed
    // here must change together.
    void ExpectEntry(const RecordedLogEntry& entry, const char* message, int32_t line)
    {
        EXPECT_EQ(entry.message, message);
        EXPECT_EQ(entry.file, "Runtime/Threads/JobScheduler");
        EXPECT_EQ(entry.line, line);
        EXPECT_EQ(entry.mode, LogMode::Error);
    }

    // Thread creation that fails on the calls whose bit is set in s_FailMask (bit 0: the first call).
    struct FailingCreate
    {
        inline static std::atomic<uint32_t> s_Calls{0};
        inline static uint32_t s_FailMask = 0;

        // Has the signature of pthread_create and, like it, returns the error code. With mask
        // 0b010, call 0 starts a thread, call 1 returns EAGAIN and call 2 starts a thread again.
        static int Create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
        {
            const uint32_t call = s_Calls.fetch_add(1);
            // Shifting a 32-bit value by 32 or more is undefined, so calls past the mask's last
            // bit go through to the real function.
            if (call < 32 && (s_FailMask & (1u << call)) != 0)
                return EAGAIN;
            return pthread_create(thread, attributes, start, argument);
        }
    };

    class JobSchedulerStartFailure : public ::testing::Test
    {
    protected:
        // Must come before the scheduler is constructed, since the constructor starts the threads.
        // The counter is static and outlives a test, so it is reset here to make bit 0 mean this
        // test's first call.
        void Fail(uint32_t mask)
        {
            FailingCreate::s_Calls = 0;
            FailingCreate::s_FailMask = mask;
            // Starts from the real calls so that only thread creation is replaced.
            m_Calls = ThreadInternal::PosixCalls();
            m_Calls.create = FailingCreate::Create;
            ThreadInternal::SetSystemCalls(&m_Calls);
        }
        // Withdraws the pointer to m_Calls before the fixture that owns it is destroyed.
        void TearDown() override { ThreadInternal::SetSystemCalls(nullptr); }

        ThreadInternal::SystemCalls m_Calls{};
        ScopedLogRecorder m_Log;
    };

    // A job that holds its worker until released, so the queue fills up behind it.
    struct Blocker
    {
        // Set by the job once it runs; a test waits for it to know that the worker is taken and
        // the record has left the queue.
        std::atomic<bool> started{false};
        std::atomic<bool> released{false};

        static uint32_t Run(void* userData)
        {
            Blocker* self = static_cast<Blocker*>(userData);
            self->started.store(true);
            while (!self->released.load())
                Thread::Sleep(0.0005);
            return 99;
        }
    };

    // Notes the order and the thread of each run. The vector has no lock, so these jobs must all
    // run on one thread.
    struct OrderedJob
    {
        uint32_t index;
        std::vector<uint32_t>* order; // appended to only by the thread that waits, see below
        ThreadID* ranOn;
        Blocker* releaseWhenDone;

        static uint32_t Run(void* userData)
        {
            OrderedJob* self = static_cast<OrderedJob*>(userData);
            self->order->push_back(self->index);
            *self->ranOn = CurrentThread::GetID();
            if (self->releaseWhenDone != nullptr)
                self->releaseWhenDone->released.store(true);
            // The offset tells a stored result from the initial 0, even for job 0.
            return self->index + 1000;
        }
    };
} // namespace

TEST(JobScheduler, GlobalSchedulerHasOneWorkerPerProcessorBeyondTheFirstAndFourGroups)
{
    EXPECT_EQ(GetJobScheduler(), nullptr);
    CreateJobScheduler();
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->GetWorkerCount(), std::max(GetProcessorCount() - 1, 0));
    EXPECT_EQ(scheduler->GetGroupCount(), 4);
    // Compares two yes-or-no answers, so it holds on a single processor too, where both are false.
    EXPECT_EQ(scheduler->GetQueue() != nullptr, scheduler->GetWorkerCount() > 0);
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}

TEST(JobScheduler, EveryJobRunsAndItsResultArrivesBeforeTheGroupIsDone)
{
    for (int32_t workers : {0, 1, 3})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        ScopedLogRecorder log;
        {
            // This scope ends before the log is checked, so anything logged while stopping and
            // joining the workers is caught as well.
            JobScheduler scheduler(workers);
            ASSERT_EQ(scheduler.GetWorkerCount(), workers);
            for (int round = 0; round < 3; ++round)
            {
                // Sized up front, because the jobs keep pointers to the elements and a
                // reallocation would leave those dangling.
                std::vector<uint32_t> inputs(100);
                std::vector<uint32_t> results(100, 0);
                const int32_t group = scheduler.BeginGroup();
                ASSERT_EQ(group, 0) << "a waited group is free again and comes first";
                for (uint32_t i = 0; i < 100; ++i)
                {
                    // Shifting by the round gives each round different answers: job 99 yields 9801
                    // in round 0 and 10201 in round 2.
                    inputs[i] = i + round;
                    ASSERT_TRUE(scheduler.SubmitJobOrRun(group, Square, &inputs[i], &results[i]));
                }
                scheduler.WaitForGroup(group);
                for (uint32_t i = 0; i < 100; ++i)
                    ASSERT_EQ(results[i], (i + round) * (i + round)) << "job " << i << " of round " << round;
            }
        }
        EXPECT_TRUE(log.Entries().empty()) << "workers stop and are joined without complaint";
    }
}

TEST(JobScheduler, WaitingThreadRunsTheQueuedJobsItselfWhileTheQueueGrows)
{
    JobScheduler scheduler(1);
    ASSERT_EQ(scheduler.GetWorkerCount(), 1);
    const int32_t group = scheduler.BeginGroup();

    Blocker blocker;
    uint32_t blockerResult = 0;
    ASSERT_TRUE(scheduler.SubmitJob(group, Blocker::Run, &blocker, &blockerResult));
    // Without this wait the waiting thread could pop the blocker itself in WaitForGroup and sleep
    // in it forever, as the job that releases it would still be queued.
    while (!blocker.started.load())
        Thread::Sleep(0.0005);

    // The only worker is held, so these forty stay queued and only the waiting thread can run them.
    std::vector<uint32_t> order;
    std::vector<OrderedJob> jobs(40);
    std::vector<ThreadID> ranOn(40);
    std::vector<uint32_t> results(40, 0);
    for (uint32_t i = 0; i < 40; ++i)
    {
        // Only the last job releases the blocker. Jobs leave the queue in order, so the worker
        // stays held until the other 39 have run, and nothing is left for it to take afterwards.
        jobs[i] = {i, &order, &ranOn[i], i == 39 ? &blocker : nullptr};
        ASSERT_TRUE(scheduler.SubmitJob(group, OrderedJob::Run, &jobs[i], &results[i]));
    }
    ASSERT_NE(scheduler.GetQueue(), nullptr);
    // A growable queue starts with 33 slots, too few for forty records, so it has grown to 66. The
    // blocker is not in the count, having been popped already.
    EXPECT_EQ(scheduler.GetQueue()->GetSlotCount(), 66);
    EXPECT_EQ(scheduler.GetQueue()->Count(), 40);

    scheduler.WaitForGroup(group);
    std::vector<uint32_t> expectedOrder(40);
    for (uint32_t i = 0; i < 40; ++i)
        expectedOrder[i] = i;
    EXPECT_EQ(order, expectedOrder) << "the waiting thread took the jobs in submission order";
    for (uint32_t i = 0; i < 40; ++i)
    {
        EXPECT_TRUE(CurrentThread::EqualsID(ranOn[i])) << "job " << i << " ran on the waiting thread";
        EXPECT_EQ(results[i], i + 1000);
    }
    // The queue is empty before the blocker's worker has necessarily returned; only the spin on
    // doneCount makes this result certain to be there.
    EXPECT_EQ(blockerResult, 99u) << "the wait also covered the job still running on the worker";
}

TEST(JobScheduler, FifthGroupAndInvalidGroupIndexesAreLoggedAndRefused)
{
    for (int32_t workers : {0, 2})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobScheduler scheduler(workers);
        ScopedLogRecorder log;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(scheduler.BeginGroup(), i);
        EXPECT_TRUE(log.Entries().empty());

        EXPECT_EQ(scheduler.BeginGroup(), -1);
        std::vector<RecordedLogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        ExpectEntry(entries[0], "JobScheduler: too many job groups", 205);

        log.Clear();
        uint32_t input = 3;
        uint32_t result = 0;
        // The nearest values outside 0 to 3. IsValidGroup compares as unsigned, where -1 becomes
        // 4294967295, so one comparison rejects both.
        for (int32_t bad : {-1, 4})
        {
            // SubmitJob rather than SubmitJobOrRun, which without workers would run the job
            // whatever the index.
            EXPECT_FALSE(scheduler.SubmitJob(bad, Square, &input, &result));
            scheduler.WaitForGroup(bad);
        }
        entries = log.Entries();
        // Two bad indexes with two calls each, logged alternately by submit and wait.
        ASSERT_EQ(entries.size(), 4u);
        ExpectEntry(entries[0], "Invalid job group ID", 166);
        ExpectEntry(entries[1], "Invalid job group ID", 213);
        ExpectEntry(entries[2], "Invalid job group ID", 166);
        ExpectEntry(entries[3], "Invalid job group ID", 213);
        EXPECT_EQ(result, 0u) << "a job into an invalid group never runs";

        // These groups hold no jobs, so both counts are 0 and each wait returns without spinning.
        for (int32_t i = 0; i < 4; ++i)
            scheduler.WaitForGroup(i);
        EXPECT_EQ(scheduler.BeginGroup(), 0) << "waiting frees the groups";
        scheduler.WaitForGroup(0);
    }
}

TEST(JobScheduler, JobWithoutAFunctionIsRefusedAndStopsNoWorker)
{
    for (int32_t workers : {0, 2})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobScheduler scheduler(workers);
        const int32_t group = scheduler.BeginGroup();
        EXPECT_FALSE(scheduler.SubmitJob(group, nullptr, nullptr, nullptr));
        EXPECT_FALSE(scheduler.SubmitJobOrRun(group, nullptr, nullptr, nullptr));
        // Returns only because the refused jobs were never counted; a count left raised would keep
        // it spinning when there are workers.
        scheduler.WaitForGroup(group);
        // Without workers GetQueue returns null.
        if (workers > 0)
        {
            EXPECT_EQ(scheduler.GetQueue()->Count(), 0) << "nothing was queued";
        }
    }
    // Reaching here means the schedulers above shut down: a stray stop record would have left one worker
    // unjoinable or the queue undrained.
}

TEST_F(JobSchedulerStartFailure, WithNoWorkerStartedJobsRunInlineOnTheCallingThread)
{
    // Every bit is set, so all three starts fail.
    Fail(~0u);
    JobScheduler scheduler(3);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    EXPECT_EQ(scheduler.GetQueue(), nullptr);
    EXPECT_EQ(m_Log.Entries().size(), 3u) << "each failed start is logged by the thread";

    const int32_t group = scheduler.BeginGroup();
    ThreadID ranOn{};
    std::vector<uint32_t> order;
    OrderedJob job{5, &order, &ranOn, nullptr};
    uint32_t result = 0;
    ASSERT_TRUE(scheduler.SubmitJobOrRun(group, OrderedJob::Run, &job, &result));
    // Read before WaitForGroup on purpose: an inline job has stored its result, 5 + 1000, by the
    // time the call returns.
    EXPECT_EQ(result, 1005u) << "the job ran before SubmitJobOrRun returned";
    EXPECT_TRUE(CurrentThread::EqualsID(ranOn));
    scheduler.WaitForGroup(group);
}

TEST_F(JobSchedulerStartFailure, WorkersThatStartedCarryTheJobsAndShutDown)
{
    // Bit 1 alone fails the second start. The third thread then takes the array slot the second
    // left unused, and shutdown sends two stop records, not three.
    Fail(0b010);
    {
        JobScheduler scheduler(3);
        EXPECT_EQ(scheduler.GetWorkerCount(), 2) << "the second of three failed to start";
        std::vector<uint32_t> inputs(50);
        std::vector<uint32_t> results(50, 0);
        const int32_t group = scheduler.BeginGroup();
        for (uint32_t i = 0; i < 50; ++i)
        {
            inputs[i] = i;
            ASSERT_TRUE(scheduler.SubmitJobOrRun(group, Square, &inputs[i], &results[i]));
        }
        scheduler.WaitForGroup(group);
        for (uint32_t i = 0; i < 50; ++i)
            EXPECT_EQ(results[i], i * i);
    }
    // One logged creation failure and nothing else: the destructor found every stop record taken.
    EXPECT_EQ(m_Log.Entries().size(), 1u);
}
