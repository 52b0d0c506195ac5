#pragma once
// The player's fixed virtual clock: the engine's real-time clock stands still except where the shell moves it,
// exactly one frame period before each frame, and where the engine sleeps, which moves it by the sleep without
// waiting. Runs on it repeat exactly and take no longer than their work. Main thread only.

#include <cstdint>

class FixedFrameClock
{
public:
    /// Installs the clock as the engine's real-time clock, at time 0.
    explicit FixedFrameClock(double framePeriod);
    /// Gives the engine its system clock back.
    ~FixedFrameClock();
    FixedFrameClock(const FixedFrameClock&) = delete;
    FixedFrameClock& operator=(const FixedFrameClock&) = delete;

    /// One frame period passes.
    void AdvanceFrame();
    double GetFramePeriod() const { return m_FramePeriod; }
    /// Seconds since the clock was installed.
    double GetNow() const;

private:
    double m_FramePeriod;
};
