/*
 * Measures time as the distance from the first reading of a replaceable clock, and sends sleeps
 * through the same clock so that both change together.
 */
#include "Runtime/Utilities/TimeSinceStartup.h"

#include "Runtime/Threads/Thread.h"

#include <ctime>

namespace
{
    uint64_t SystemNowNanoseconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    }

    const MonotonicClock s_SystemClock = {SystemNowNanoseconds, Thread::Sleep};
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
    // The pointer is kept, not the struct, so an installed clock must outlive its use.
    s_Clock = clock != nullptr ? clock : &s_SystemClock;
    // Two clocks need not share an origin, so the old start is dropped.
    s_Started = false;
}
