/*
 * Keeps one nanosecond count behind a table of two functions, so engine sleeps and AdvanceFrame
 * move the same time, from the constructor's reset until the destructor takes the table away.
 */
#include "PlatformDependent/Linux/FixedFrameClock.h"

#include "Runtime/Utilities/TimeSinceStartup.h"

#include <cmath>

namespace
{
    // Whole nanoseconds, so the clock never drifts however many frames pass.
    uint64_t s_Now = 0;

    uint64_t Now()
    {
        return s_Now;
    }

    void Sleep(double seconds)
    {
        // Zero, negative and NaN waits change nothing, so a sleep cannot turn time back.
        if (seconds > 0.0)
            s_Now += static_cast<uint64_t>(std::llround(seconds * 1e9));
    }

    const MonotonicClock kClock = {&Now, &Sleep};
} // namespace

FixedFrameClock::FixedFrameClock(double framePeriod) : m_FramePeriod(framePeriod)
{
    s_Now = 0;
    SetMonotonicClock(&kClock);
}

FixedFrameClock::~FixedFrameClock()
{
    SetMonotonicClock(nullptr);
}

void FixedFrameClock::AdvanceFrame()
{
    Sleep(m_FramePeriod);
}

double FixedFrameClock::GetNow() const
{
    return static_cast<double>(s_Now) * 1e-9;
}
