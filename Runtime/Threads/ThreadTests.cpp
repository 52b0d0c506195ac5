/*
 * Checks Thread's sleep splitting, priority mapping, start, join, quit request and destruction.
 * The ThreadTest cases install a table of fake system calls whose answers are steered through
 * static fields, so scheduling, creation and join failures can be produced without privileges. The
 * ThreadLifecycle and ThreadIdentity cases install no table and run real workers. Log entries are
 * recorded throughout, since many cases are decided by exactly which entries appear, or by none
 * appearing.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadInternal.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
    // Waits (without a time limit of its own; ctest has one) until the condition holds.
    template <typename Condition> void WaitUntil(Condition condition)
    {
        while (!condition())
            Thread::Sleep(0.001);
    }

    // Worker body that keeps a thread running for as long as a test needs it. The user data must
    // be the Thread itself, and the loop ends only after a quit request, such as the one made by
    // WaitForExit(true).
    void* LoopUntilQuitRequested(void* userData)
    {
        Thread* thread = static_cast<Thread*>(userData);
        while (!thread->IsQuitRequested())
            Thread::Sleep(0.001);
        return nullptr;
    }

    // A policy that needs privileges on a real system: minimum 15, maximum 47, threads created at 31.
    struct FakeScheduling
    {
        static constexpr int kPolicy = SCHED_RR;
        static constexpr int kMinimum = 15;
        static constexpr int kMaximum = 47;
        static constexpr int kCreationPriority = 31;

        // Guards the recorded priorities and the query count, which the fake scheduling calls
        // update and tests read through a copy.
        inline static std::mutex s_Mutex;
        // Doubles as the fake's current state: the last entry is what GetSchedParam reports as the
        // thread's priority.
        inline static std::vector<int> s_PrioritiesSet;
        inline static int s_GetCalls = 0;
        inline static int s_GetError = 0;
        inline static int s_SetError = 0;
        inline static int s_CreateError = 0;
        inline static int s_JoinError = 0;
        // When false, Join only pretends, and the test itself must join the thread through
        // s_LastJoined.
        inline static bool s_JoinForReal = true;
        // Answer as the system does for a thread that has already ended: only the calling thread is known.
        inline static bool s_OnlyCallerKnown = false;
        inline static pthread_t s_LastJoined{};

        // The fields are static and outlive a test, so they are put back before each test, and
        // before each case in tests that loop. s_LastJoined is left as it is.
        static void Reset()
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            s_PrioritiesSet.clear();
            s_GetCalls = 0;
            s_GetError = s_SetError = s_CreateError = s_JoinError = 0;
            s_JoinForReal = true;
            s_OnlyCallerKnown = false;
        }

        static int Create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
        {
            // Returning before pthread_create means that no thread exists and the start function
            // is not run.
            if (s_CreateError != 0)
                return s_CreateError;
            return pthread_create(thread, attributes, start, argument);
        }
        static int Join(pthread_t thread, void** result)
        {
            // Recorded even when the real join is skipped, because the test then needs the handle
            // to finish the worker.
            s_LastJoined = thread;
            if (s_JoinForReal)
                pthread_join(thread, result);
            // The outcome of the real join is not passed on; the caller sees just the configured
            // error.
            return s_JoinError;
        }
        static int GetSchedParam(pthread_t thread, int* policy, sched_param* parameters)
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            // Counted before the error checks, so a count of zero proves that no query was made,
            // not even a failing one.
            ++s_GetCalls;
            if (s_GetError != 0)
                return s_GetError;
            // Asked about another thread, the fake answers ESRCH even if that thread is still
            // alive, which imitates one that ended early without depending on timing.
            if (s_OnlyCallerKnown && !pthread_equal(thread, pthread_self()))
                return ESRCH;
            *policy = kPolicy;
            // With nothing set yet this gives 31; after 23 and then 47 were set it gives 47.
            parameters->sched_priority = s_PrioritiesSet.empty() ? kCreationPriority : s_PrioritiesSet.back();
            return 0;
        }
        static int SetSchedParam(pthread_t, int policy, const sched_param* parameters)
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            EXPECT_EQ(policy, kPolicy) << "the thread's own policy is kept";
            // A refused change is not recorded, so the list holds only priorities that took
            // effect.
            if (s_SetError != 0)
                return s_SetError;
            s_PrioritiesSet.push_back(parameters->sched_priority);
            return 0;
        }
        // Both limits answer -1 for a policy other than kPolicy, as the system does for one it
        // doesn't know.
        static int Min(int policy) { return policy == kPolicy ? kMinimum : -1; }
        static int Max(int policy) { return policy == kPolicy ? kMaximum : -1; }

        static std::vector<int> PrioritiesSet()
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            return s_PrioritiesSet;
        }
    };

    // Initialised by position: the entries must stay in the order in which SystemCalls declares
    // its members.
    const ThreadInternal::SystemCalls kFakeCalls = {
        FakeScheduling::Create,        FakeScheduling::Join, FakeScheduling::GetSchedParam,
        FakeScheduling::SetSchedParam, FakeScheduling::Min,  FakeScheduling::Max,
    };

    // Fixture that runs a test against the fake calls and records its log. The recorder is a
    // member, so it is built before SetUp and outlives TearDown, covering the whole test.
    class ThreadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            FakeScheduling::Reset();
            ThreadInternal::SetSystemCalls(&kFakeCalls);
        }
        void TearDown() override { ThreadInternal::SetSystemCalls(nullptr); }

        ScopedLogRecorder m_Log;
    };

    // The fatal size check leaves this helper before entries[0] could be read from an empty list.
    // It doesn't end the calling test, which carries on with its next statement.
    void ExpectOneEntry(const std::vector<RecordedLogEntry>& entries, const std::string& message, int32_t errorNumber,
                        int32_t line)
    {
        ASSERT_EQ(entries.size(), 1u) << "expected only: " << message;
        EXPECT_EQ(entries[0].message, message);
        EXPECT_EQ(entries[0].errorNumber, errorNumber);
        EXPECT_EQ(entries[0].file, "Runtime/Threads/Thread");
        EXPECT_EQ(entries[0].line, line);
        EXPECT_EQ(entries[0].mode, LogMode::Error);
    }
} // namespace

TEST(ThreadSleep, SplitsIntoWholeSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        time_t expectedSeconds;
        long expectedNanoseconds;
    };
    // 1.5 becomes 1 second and 500000 microseconds, given as 500000000 nanoseconds. 0.0000004 is
    // under half a microsecond and gives no wait. Negative and NaN durations also give none, and
    // 1e300 is held at the largest 32-bit signed second count.
    const Case cases[] = {
        {0.2, 0, 200000000},
        {1.5, 1, 500000000},
        {3.25, 3, 250000000},
        {0.001, 0, 1000000},
        {0.0000004, 0, 0},
        // Single precision rounds this up to 1: the wait is one whole second, never a negative remainder.
        {0.99999999, 1, 0},
        {0.0, 0, 0},
        {-2.5, 0, 0},
        {std::nan(""), 0, 0},
        {1e300, 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        const timespec duration = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(duration.tv_sec, c.expectedSeconds) << "seconds for " << c.seconds;
        EXPECT_EQ(duration.tv_nsec, c.expectedNanoseconds) << "nanoseconds for " << c.seconds;
    }
}

TEST(ThreadPriorityMapping, MapsOntoThePolicyRange)
{
    struct Case
    {
        ThreadPriority priority;
        int expected;
    };
    // With the range 15 to 47 and a creation priority of 31, BelowNormal lies halfway between
    // minimum and creation priority: 15 + (31 - 15) / 2 = 23. The cast values 3 and -7 are
    // expected to fall back to the minimum.
    const Case cases[] = {
        {ThreadPriority::Low, 15},    {ThreadPriority::BelowNormal, 23},
        {ThreadPriority::Normal, 31}, {static_cast<ThreadPriority>(3), 15},
        {ThreadPriority::High, 47},   {static_cast<ThreadPriority>(-7), 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thread::ScheduledPriority(c.priority, 15, 47, 31), c.expected)
            << "priority " << static_cast<int>(c.priority);
    // The halfway point rounds towards the minimum.
    EXPECT_EQ(Thread::ScheduledPriority(ThreadPriority::BelowNormal, 0, 10, 5), 2);
}

TEST_F(ThreadTest, PriorityChosenBeforeRunIsAppliedWhenTheThreadStarts)
{
    struct Case
    {
        ThreadPriority priority;
        std::vector<int> expectedCalls;
    };
    const Case cases[] = {
        {ThreadPriority::Low, {15}},
        {ThreadPriority::BelowNormal, {23}},
        // Normal keeps the creation priority and makes no scheduling call at all.
        {ThreadPriority::Normal, {}},
        {static_cast<ThreadPriority>(3), {15}},
        {ThreadPriority::High, {47}},
    };
    for (const Case& c : cases)
    {
        // Without this, the priority set by the previous case would still be listed and would also
        // be read back as the new thread's starting priority.
        FakeScheduling::Reset();
        Thread thread;
        thread.SetPriority(c.priority);
        ASSERT_TRUE(thread.Run(LoopUntilQuitRequested, &thread));
        // Checked right after Run returns, with no waiting, so Run has to apply the priority
        // before it returns.
        EXPECT_EQ(FakeScheduling::PrioritiesSet(), c.expectedCalls) << "priority " << static_cast<int>(c.priority);
        EXPECT_EQ(thread.GetPriority(), c.priority);
        thread.WaitForExit(true);
    }
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(ThreadTest, SetPriorityOnARunningThreadAppliesOnlyChanges)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(LoopUntilQuitRequested, &thread));
    ASSERT_TRUE(thread.IsRunning());

    thread.SetPriority(ThreadPriority::BelowNormal);
    thread.SetPriority(ThreadPriority::BelowNormal);
    thread.SetPriority(ThreadPriority::High);
    thread.SetPriority(ThreadPriority::Normal);
    // Four calls leave three entries: 23 is halfway from 15 to 31, 47 is the maximum, and 31 is
    // the priority read back when the thread was created.
    EXPECT_EQ(FakeScheduling::PrioritiesSet(), (std::vector<int>{23, 47, 31}))
        << "a repeated value makes no call; Normal returns to the creation priority";

    thread.WaitForExit(true);
    // The worker has been joined by now, so a scheduling call would name a thread that no longer
    // exists.
    thread.SetPriority(ThreadPriority::Low);
    EXPECT_EQ(FakeScheduling::PrioritiesSet().size(), 3u) << "a stopped thread is only given the stored value";
    EXPECT_EQ(thread.GetPriority(), ThreadPriority::Low);
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(ThreadTest, ThreadThatEndedBeforeItsPriorityIsReadLogsNothing)
{
    // Set before Run, so the test thread's query about the worker is answered with ESRCH although
    // the worker is still looping. That makes the early end repeatable.
    FakeScheduling::s_OnlyCallerKnown = true;
    Thread thread;
    thread.SetPriority(ThreadPriority::BelowNormal);
    ASSERT_TRUE(thread.Run(LoopUntilQuitRequested, &thread));
    thread.WaitForExit(true);
    EXPECT_TRUE(m_Log.Entries().empty()) << "an ended thread is no scheduling failure";
    EXPECT_TRUE(FakeScheduling::PrioritiesSet().empty()) << "nothing is left to schedule";
    EXPECT_EQ(thread.GetPriority(), ThreadPriority::BelowNormal);
}

TEST_F(ThreadTest, SchedulingFailuresAreLoggedAndTheThreadRunsOn)
{
    struct Case
    {
        const char* name;
        // Decides when the error is armed: before Run to hit the read-back after creation, or
        // after Run to hit SetPriority on the live thread.
        bool changeWhileRunning;
        int getError;
        int setError;
        const char* expectedMessage;
        int32_t expectedLine;
    };
    const Case cases[] = {
        {"read-back after creation", false, EPERM, 0, "pthread_getschedparam(m_Thread, &outputPolicy, &param)", 347},
        {"read before a change", true, EPERM, 0, "pthread_getschedparam(m_Thread, &policy, &param)", 75},
        {"the change itself", true, 0, EPERM, "pthread_setschedparam(m_Thread, policy, &param)", 108},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScheduling::Reset();
        m_Log.Clear();
        Thread thread;
        if (!c.changeWhileRunning)
            FakeScheduling::s_GetError = c.getError;
        ASSERT_TRUE(thread.Run(LoopUntilQuitRequested, &thread));
        if (c.changeWhileRunning)
        {
            // Armed only now, so that Run's own query succeeds and leaves no entry of its own.
            FakeScheduling::s_GetError = c.getError;
            FakeScheduling::s_SetError = c.setError;
            thread.SetPriority(ThreadPriority::High);
        }
        // A failed query stops the change before it is attempted, so its error is the one expected
        // whenever it is set; otherwise the error comes from the change.
        ExpectOneEntry(m_Log.Entries(), c.expectedMessage, c.getError != 0 ? c.getError : c.setError, c.expectedLine);
        if (c.getError != 0)
        {
            EXPECT_TRUE(FakeScheduling::PrioritiesSet().empty()) << "nothing is set without the thread's policy";
        }
        EXPECT_TRUE(thread.IsRunning());
        thread.WaitForExit(true);
    }
}

TEST_F(ThreadTest, FailedCreationIsReportedAndLeavesTheThreadNotRunning)
{
    std::atomic<int> calls{0};
    // Counts its runs, so that a failed start can be told from a successful one after the join.
    auto entry = [](void* userData) -> void*
    {
        ++*static_cast<std::atomic<int>*>(userData);
        return nullptr;
    };

    FakeScheduling::s_CreateError = EAGAIN;
    Thread thread;
    EXPECT_FALSE(thread.Run(entry, &calls));
    EXPECT_FALSE(thread.IsRunning());
    ExpectOneEntry(m_Log.Entries(), "pthread_create(&m_Thread, &attr, RunThreadWrapper, this)", EAGAIN, 340);
    EXPECT_EQ(FakeScheduling::s_GetCalls, 0) << "no thread, so nothing to read back";

    m_Log.Clear();
    thread.WaitForExit(true);
    EXPECT_TRUE(m_Log.Entries().empty()) << "waiting on a thread that never started is quiet";

    // The same Thread object is used again, which shows that a failed start leaves nothing behind
    // that blocks a later Run.
    FakeScheduling::s_CreateError = 0;
    ASSERT_TRUE(thread.Run(entry, &calls));
    // No quit is requested, because the entry returns by itself; the join makes the count final
    // before it is read.
    thread.WaitForExit(false);
    EXPECT_EQ(calls.load(), 1) << "only the thread that was created ran";
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(ThreadTest, JoinFailureAndAThreadStillRunningAreLogged)
{
    std::atomic<bool> release{false};
    // Holds the worker inside its entry until the test releases it, so the running flag is certain
    // to be set when WaitForExit looks.
    auto entry = [](void* userData) -> void*
    {
        WaitUntil([userData] { return static_cast<std::atomic<bool>*>(userData)->load(); });
        return nullptr;
    };
    Thread thread;
    ASSERT_TRUE(thread.Run(entry, &release));

    // The join returns at once with an error while the worker is still waiting. WaitForExit
    // therefore logs twice: first the failed join, whose text carries EINVAL as 22, then the flag
    // that is still set.
    FakeScheduling::s_JoinForReal = false;
    FakeScheduling::s_JoinError = EINVAL;
    thread.WaitForExit(false);

    const std::vector<RecordedLogEntry> entries = m_Log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Error joining threads: 22");
    EXPECT_EQ(entries[0].errorNumber, EINVAL);
    EXPECT_EQ(entries[0].line, 367);
    EXPECT_EQ(entries[1].message, "Thread shouldn't be running anymore");
    EXPECT_EQ(entries[1].line, 373);
    EXPECT_FALSE(thread.IsRunning()) << "the flag is cleared regardless";

    // The release must come before the join, which would otherwise wait forever. The real join
    // then ends the worker before the locals it uses go out of scope.
    release = true;
    pthread_join(FakeScheduling::s_LastJoined, nullptr);
}

TEST(ThreadLifecycle, RunsJoinsAndRunsAgain)
{
    ScopedLogRecorder log;
    // Plain ints are enough here: the test reads them only after the running flag reads false or
    // the thread has been joined.
    struct Work
    {
        int runs = 0;
        int written = 0;
    } work;
    auto entry = [](void* userData) -> void*
    {
        Work* w = static_cast<Work*>(userData);
        ++w->runs;
        w->written = 42;
        return nullptr;
    };

    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), ThreadPriority::Normal);
    // Waiting before the first Run must return quietly; the empty log at the end covers this call
    // too.
    thread.WaitForExit(false);

    ASSERT_TRUE(thread.Run(entry, &work));
    // The worker clears the flag itself; everything it wrote is visible once it reads false.
    WaitUntil([&] { return !thread.IsRunning(); });
    EXPECT_EQ(work.written, 42);
    // The worker has finished, but it still has to be joined before the next Run.
    thread.WaitForExit(false);

    ASSERT_TRUE(thread.Run(entry, &work));
    thread.WaitForExit(false);
    EXPECT_EQ(work.runs, 2);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(log.Entries().empty()) << "a thread that ran to its end and was joined logs nothing";
}

TEST(ThreadLifecycle, QuitRequestReachesTheWorkerAndRunClearsIt)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(LoopUntilQuitRequested, &thread));
    EXPECT_FALSE(thread.IsQuitRequested());
    thread.WaitForExit(true);
    // The request outlives the wait and stays readable until the next Run clears it.
    EXPECT_TRUE(thread.IsQuitRequested());
    EXPECT_FALSE(thread.IsRunning());

    // Starts true, so the false expected at the end must have been stored by the second worker.
    std::atomic<bool> sawQuit{true};
    struct Context
    {
        Thread* thread;
        std::atomic<bool>* sawQuit;
    } context{&thread, &sawQuit};
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Context* c = static_cast<Context*>(userData);
            c->sawQuit->store(c->thread->IsQuitRequested());
            return nullptr;
        },
        &context));
    thread.WaitForExit(false);
    EXPECT_FALSE(sawQuit.load()) << "a new run starts without the old quit request";
}

TEST(ThreadLifecycle, GivenStackSizeIsUsed)
{
    constexpr size_t kStackSize = 4 * 1024 * 1024;
    size_t stackSize = 0;
    Thread thread;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            pthread_attr_t attributes;
            // On success the attributes own resources and must be destroyed. On failure stackSize
            // stays 0 and the expectation below fails.
            if (pthread_getattr_np(pthread_self(), &attributes) == 0)
            {
                pthread_attr_getstacksize(&attributes, static_cast<size_t*>(userData));
                pthread_attr_destroy(&attributes);
            }
            return nullptr;
        },
        &stackSize, kStackSize));
    thread.WaitForExit(false);
    // The requested 4 MiB is a lower bound; a larger stack also passes.
    EXPECT_GE(stackSize, kStackSize);
}

TEST(ThreadLifecycle, DestroyingAnUnjoinedThreadLogsAndWaitsForIt)
{
    ScopedLogRecorder log;
    std::atomic<bool> finished{false};
    struct Context
    {
        Thread* thread;
        std::atomic<bool>* finished;
    };
    {
        // Declared first: the worker reads it until the Thread's destructor has waited for it.
        Context context{nullptr, &finished};
        Thread thread;
        // Filled in before Run, because the worker may read it as soon as it starts.
        context.thread = &thread;
        ASSERT_TRUE(thread.Run(
            [](void* userData) -> void*
            {
                Context* c = static_cast<Context*>(userData);
                // The test never requests the quit itself, so this loop ends only if the Thread's
                // destructor does so, and the scope can't be left before that.
                LoopUntilQuitRequested(c->thread);
                c->finished->store(true);
                return nullptr;
            },
            &context));
    }
    EXPECT_TRUE(finished.load()) << "the worker ended before its Thread went away";
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "***Thread was not cleaned up!***");
    EXPECT_EQ(entries[0].file, "Runtime/Threads/Thread");
    EXPECT_EQ(entries[0].line, 312);

    // A worker that ended on its own but was never joined counts as not cleaned up as well.
    log.Clear();
    {
        Thread thread;
        ASSERT_TRUE(thread.Run([](void*) -> void* { return nullptr; }, nullptr));
        // Makes sure that the worker has cleared its flag before the destructor runs, so the entry
        // expected below is due to the missing join alone.
        WaitUntil([&] { return !thread.IsRunning(); });
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].line, 312);
}

TEST(ThreadIdentity, ComparesAgainstTheCallingThread)
{
    const ThreadID mainID = Thread::GetCurrentThreadID();
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(mainID));

    // Both IDs start as the main thread's and both flags start opposite to what is expected, so a
    // worker that wrote nothing would fail the checks.
    struct Seen
    {
        ThreadID mainID;
        ThreadID workerID;
        bool mainIsCurrent = true;
        bool workerIsCurrent = false;
    } seen{mainID, mainID};
    Thread thread;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Seen* s = static_cast<Seen*>(userData);
            s->workerID = Thread::GetCurrentThreadID();
            s->mainIsCurrent = Thread::EqualsCurrentThreadID(s->mainID);
            s->workerIsCurrent = Thread::EqualsCurrentThreadID(s->workerID);
            return nullptr;
        },
        &seen));
    thread.WaitForExit(false);
    EXPECT_FALSE(seen.mainIsCurrent);
    EXPECT_TRUE(seen.workerIsCurrent);
    EXPECT_FALSE(Thread::EqualsCurrentThreadID(seen.workerID));
}
