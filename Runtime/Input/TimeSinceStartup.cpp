/*
 * Reports seconds since the first query and sleeps, both through one replaceable clock. The first
 * GetTimeSinceStartup call fixes the zero point and so returns 0; installing a clock drops that
 * point, so the next query starts from 0 again.
 */
#include "Runtime/Input/TimeSinceStartup.h"

#include <cerrno>
#include <ctime>

namespace
{
    uint64_t SystemNowNanoseconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    }

    void SystemSleepSeconds(double seconds)
    {
        // Written as a negation so that NaN returns here too.
        if (!(seconds > 0.0))
            return;
        const double wholeSeconds = static_cast<double>(static_cast<int64_t>(seconds));
        timespec remaining;
        remaining.tv_sec = static_cast<time_t>(wholeSeconds);
        remaining.tv_nsec = static_cast<long>((seconds - wholeSeconds) * 1e9);
        // An interrupted nanosleep stores the unslept time in remaining, so the loop resumes
        // instead of starting over.
        while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
        {
        }
    }

    const MonotonicClock s_SystemClock = {SystemNowNanoseconds, SystemSleepSeconds};
    const MonotonicClock* s_Clock = &s_SystemClock;
    bool s_Started = false;
    uint64_t s_StartNanoseconds = 0;
} // namespace

double GetTimeSinceStartup()
{
    const uint64_t now = s_Clock->nowNanoseconds();
    if (!s_Started)
    {
        s_Started = true;
        s_StartNanoseconds = now;
    }
    return static_cast<double>(now - s_StartNanoseconds) * 1e-9;
}

void SleepForSeconds(double seconds)
{
    s_Clock->sleepSeconds(seconds);
}

void SetMonotonicClock(const MonotonicClock* clock)
{
    s_Clock = clock != nullptr ? clock : &s_SystemClock;
    s_Started = false;
}
