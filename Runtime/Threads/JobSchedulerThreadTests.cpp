// The group wait under load: every job of a group runs exactly once and everything it wrote is visible once the
// wait returns. This file also builds, with the threads' and the log's sources only, into the ThreadSanitizer
// executable of the sanitize tree (tests/CMakeLists.txt), so it includes nothing else of the engine.

#include "Runtime/Threads/JobScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
    // Plain, unsynchronised fields: a job that ran twice shows in the count, and a wait that returned before a
    // job's writes were published is a race the sanitizer reports.
    struct CountingJob
    {
        uint32_t input = 0;
        uint32_t runs = 0;
        uint32_t written = 0;

        static uint32_t Run(void* userData)
        {
            CountingJob* job = static_cast<CountingJob*>(userData);
            ++job->runs;
            job->written = job->input * 3u + 1u;
            return job->input ^ 0x5A5A5A5Au;
        }
    };

    struct Batch
    {
        std::vector<CountingJob> jobs;
        std::vector<uint32_t> results;

        explicit Batch(size_t count) : jobs(count), results(count, 0) {}

        void Reset(uint32_t round)
        {
            for (size_t i = 0; i < jobs.size(); ++i)
                jobs[i] = CountingJob{static_cast<uint32_t>(i) + round * 1000u, 0, 0};
            std::fill(results.begin(), results.end(), 0u);
        }

        bool Submit(JobScheduler& scheduler, int32_t group)
        {
            bool all = true;
            for (size_t i = 0; i < jobs.size(); ++i)
                all = scheduler.SubmitJob(group, CountingJob::Run, &jobs[i], &results[i]) && all;
            return all;
        }

        void ExpectEachRanOnce(const char* which) const
        {
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                ASSERT_EQ(jobs[i].runs, 1u) << which << " job " << i << " should run exactly once";
                ASSERT_EQ(jobs[i].written, jobs[i].input * 3u + 1u) << which << " job " << i << "'s write is missing";
                ASSERT_EQ(results[i], jobs[i].input ^ 0x5A5A5A5Au) << which << " job " << i << "'s result is missing";
            }
        }
    };
} // namespace

// Two groups in flight at once, waited for in the opposite order, many rounds: the bursts wake and idle the workers
// over and over, and the first rounds grow the queue while workers pop from it.
TEST(JobSchedulerThreads, GroupWaitSeesEveryJobOfItsGroupRunOnceAcrossRounds)
{
    JobScheduler scheduler(4);
    ASSERT_EQ(scheduler.GetWorkerCount(), 4);
    Batch first(300);
    Batch second(40);
    for (uint32_t round = 0; round < 60; ++round)
    {
        first.Reset(round);
        second.Reset(round + 7);
        const int32_t a = scheduler.BeginGroup();
        const int32_t b = scheduler.BeginGroup();
        ASSERT_TRUE(a >= 0 && b >= 0 && a != b);
        ASSERT_TRUE(first.Submit(scheduler, a));
        ASSERT_TRUE(second.Submit(scheduler, b));
        scheduler.WaitForGroup(b);
        second.ExpectEachRanOnce("second");
        scheduler.WaitForGroup(a);
        first.ExpectEachRanOnce("first");
    }
}

// A scheduler made and destroyed with jobs still queued: the destructor finishes them before the workers stop.
TEST(JobSchedulerThreads, ShutdownRunsEveryQueuedJobBeforeTheWorkersStop)
{
    Batch batch(200);
    batch.Reset(1);
    {
        JobScheduler scheduler(3);
        const int32_t group = scheduler.BeginGroup();
        ASSERT_TRUE(batch.Submit(scheduler, group));
    }
    batch.ExpectEachRanOnce("queued");
}
