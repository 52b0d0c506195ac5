#include "Runtime/Threads/Thread.h"

#include "Runtime/Threads/ThreadInternal.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cerrno>
#include <cmath>

namespace
{
    const char* const kSourcePath = "Runtime/Threads/Thread";

    // Where each message is reported from; tools that read the log key on these.
    constexpr int32_t kLineSetPriorityGetParam = 75;
    constexpr int32_t kLineSetPrioritySetParam = 108;
    constexpr int32_t kLineNotCleanedUp = 312;
    constexpr int32_t kLineCreate = 340;
    constexpr int32_t kLineRunGetParam = 347;
    constexpr int32_t kLineJoin = 367;
    constexpr int32_t kLineStillRunning = 373;

    const ThreadInternal::SystemCalls s_PosixCalls = {
        pthread_create,        pthread_join,           pthread_getschedparam,
        pthread_setschedparam, sched_get_priority_min, sched_get_priority_max,
    };
    std::atomic<const ThreadInternal::SystemCalls*> s_Calls{&s_PosixCalls};

    const ThreadInternal::SystemCalls& Calls()
    {
        return *s_Calls.load(std::memory_order_acquire);
    }

    void LogThreadError(const std::string& message, int32_t errorNumber, int32_t line)
    {
        LogEntryToConsole(message.c_str(), errorNumber, kSourcePath, line, LogMode::Error);
    }
} // namespace

const ThreadInternal::SystemCalls& ThreadInternal::PosixCalls()
{
    return s_PosixCalls;
}

void ThreadInternal::SetSystemCalls(const SystemCalls* calls)
{
    s_Calls.store(calls != nullptr ? calls : &s_PosixCalls, std::memory_order_release);
}

Thread::Thread() = default;

Thread::~Thread()
{
    if (!m_HasThread && !IsRunning())
        return;

    FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineNotCleanedUp, "***Thread was not cleaned up!***", 0);
    // The worker still writes its running flag into this object when its entry function returns; letting the
    // object go first would have it write into freed memory. Ask it to stop and wait for it.
    if (m_HasThread)
    {
        m_QuitRequested.store(true, std::memory_order_release);
        Calls().join(m_Thread, nullptr);
        m_HasThread = false;
    }
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int32_t processor)
{
    m_UserData = userData;
    m_EntryFunction = entry;
    m_QuitRequested.store(false, std::memory_order_release);
    m_Running.store(true, std::memory_order_release);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    const int created = Calls().create(&m_Thread, &attributes, RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);

    if (created != 0)
    {
        // Carrying on would leave callers waiting for work that never starts.
        m_Running.store(false, std::memory_order_release);
        m_HasThread = false;
        m_Thread = pthread_t{};
        LogThreadError("pthread_create(&m_Thread, &attr, RunThreadWrapper, this)", created, kLineCreate);
        return false;
    }
    m_HasThread = true;

    int policy = 0;
    sched_param parameters{};
    int readBack = Calls().getSchedParam(m_Thread, &policy, &parameters);
    // A short entry function may already have ended: the system then no longer knows the thread, which ran at
    // the priority it inherited from this one.
    if (readBack == ESRCH)
        readBack = Calls().getSchedParam(pthread_self(), &policy, &parameters);
    if (readBack != 0)
        LogThreadError("pthread_getschedparam(m_Thread, &outputPolicy, &param)", readBack, kLineRunGetParam);
    m_DefaultPriority = parameters.sched_priority;
    m_Processor = processor;

    // A priority chosen before the thread existed is applied now; the new thread runs at its default.
    if (m_Priority != ThreadPriority::Normal)
        ApplyPriority(m_Priority);
    return true;
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    void* result = thread->m_EntryFunction(thread->m_UserData);
    // Whoever sees running false must also see everything the entry function wrote.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    thread->m_Running.store(false, std::memory_order_seq_cst);
    return result;
}

void Thread::WaitForExit(bool requestQuit)
{
    if (IsRunning() && requestQuit)
        m_QuitRequested.store(true, std::memory_order_release);

    if (m_HasThread)
    {
        const int joined = Calls().join(m_Thread, nullptr);
        if (joined != 0)
            LogThreadError(FormatString("Error joining threads: %d", joined), joined, kLineJoin);
        m_HasThread = false;
        m_Thread = pthread_t{};
    }

    if (IsRunning())
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineStillRunning, "Thread shouldn't be running anymore", 0);
    m_Running.store(false, std::memory_order_release);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (IsRunning() && m_HasThread && priority != m_Priority)
        ApplyPriority(priority);
    m_Priority = priority;
}

void Thread::ApplyPriority(ThreadPriority priority)
{
    int policy = 0;
    sched_param parameters{};
    const int read = Calls().getSchedParam(m_Thread, &policy, &parameters);
    // A thread that has already ended has nothing left to schedule.
    if (read == ESRCH)
        return;
    if (read != 0)
    {
        // Without the thread's policy any value set now would switch it to another policy.
        LogThreadError("pthread_getschedparam(m_Thread, &policy, &param)", read, kLineSetPriorityGetParam);
        return;
    }

    const int minimum = Calls().priorityMin(policy);
    const int maximum = Calls().priorityMax(policy);
    parameters.sched_priority = ScheduledPriority(priority, minimum, maximum, m_DefaultPriority);

    const int written = Calls().setSchedParam(m_Thread, policy, &parameters);
    if (written != 0 && written != ESRCH)
        LogThreadError("pthread_setschedparam(m_Thread, policy, &param)", written, kLineSetPrioritySetParam);
}

int Thread::ScheduledPriority(ThreadPriority priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case ThreadPriority::BelowNormal:
            return minimum + (defaultPriority - minimum) / 2;
        case ThreadPriority::Normal:
            return defaultPriority;
        case ThreadPriority::High:
            return maximum;
        default:
            return minimum;
    }
}

timespec Thread::SleepDuration(double seconds)
{
    // Longer waits than this are nonsense for an engine; capping keeps the conversions defined.
    constexpr double kLongestSleep = 2147483647.0;
    if (!(seconds > 0.0))
        return timespec{0, 0};
    if (seconds > kLongestSleep)
        seconds = kLongestSleep;

    const double whole = std::floor(static_cast<double>(static_cast<float>(seconds)));
    const long long microseconds = static_cast<long long>((seconds - whole) * 1000000.0);
    // Single precision may land on either side of the true value (0.9999999 becomes 1): carry or borrow whole
    // seconds so the nanoseconds stay within one second.
    long long totalNanoseconds = static_cast<long long>(whole) * 1000000000LL + microseconds * 1000LL;
    if (totalNanoseconds < 0)
        totalNanoseconds = 0;
    timespec duration;
    duration.tv_sec = static_cast<time_t>(totalNanoseconds / 1000000000LL);
    duration.tv_nsec = static_cast<long>(totalNanoseconds % 1000000000LL);
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec remaining = SleepDuration(seconds);
    // A signal cuts the sleep short; finish the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
