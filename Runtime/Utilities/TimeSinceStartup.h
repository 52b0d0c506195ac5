#pragma once
// The engine's real-time clock: seconds since start-up from the system's monotonic clock, and the sleep the
// frame pacer uses. Tests install their own clock and drive time themselves.

#include <cstdint>

/// Seconds since the first call (after start-up or after a clock change).
double GetTimeSinceStartup();

/// Blocks the calling thread for about this many seconds; nothing for 0 or less.
void SleepForSeconds(double seconds);

struct MonotonicClock
{
    /// Ticks in nanoseconds from an arbitrary origin; never decreases.
    uint64_t (*nowNanoseconds)();
    void (*sleepSeconds)(double seconds);
};

/// Replaces the clock (nullptr: back to CLOCK_MONOTONIC and Thread::Sleep). The next GetTimeSinceStartup records
/// its start again.
void SetMonotonicClock(const MonotonicClock* clock);
