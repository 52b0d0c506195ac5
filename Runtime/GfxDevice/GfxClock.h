#pragma once
// The clock the device's statistics time draws, clears and batches with: nanoseconds of the monotonic clock.
// A draw reads it twice, so where it is safe it reads the processor's time-stamp counter, scaled to the
// monotonic clock: asking the monotonic clock costs three times as much, and it also waits for every load
// before it to complete, which in a draw is the driver's work.

#include <cstdint>

/// Absolute clock ticks (nanoseconds of the monotonic clock).
int64_t GetGfxClockTicks();

/// Turns time-stamp counter readings into nanoseconds of the monotonic clock, from readings of both taken a
/// while apart: the rate is the ratio of the two clocks' advance between the first reading and the one that
/// completes the calibration, and the converted time goes on from that one.
class CounterTimeScale
{
public:
    /// The shortest stretch the rate is measured over: its error is the reading skew over this.
    static constexpr int64_t kCalibrationNanoseconds = 20'000'000;

    /// One reading of both clocks; true once the scale is calibrated (then the reading changes nothing).
    bool Observe(uint64_t counter, int64_t nanoseconds);
    bool IsCalibrated() const { return m_Calibrated; }
    /// Nanoseconds of the counter reading; only once calibrated.
    int64_t ToNanoseconds(uint64_t counter) const;

private:
    bool m_Started = false;
    bool m_Calibrated = false;
    uint64_t m_FirstCounter = 0;
    int64_t m_FirstNanoseconds = 0;
    uint64_t m_AnchorCounter = 0;
    int64_t m_AnchorNanoseconds = 0;
    double m_NanosecondsPerCount = 0.0;
};
