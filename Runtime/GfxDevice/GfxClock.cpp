#include "Runtime/GfxDevice/GfxClock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <time.h>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

bool CounterTimeScale::Observe(uint64_t counter, int64_t nanoseconds)
{
    if (m_Calibrated)
        return true;
    if (!m_Started)
    {
        m_Started = true;
        m_FirstCounter = counter;
        m_FirstNanoseconds = nanoseconds;
        return false;
    }
    // A counter that did not move on with the clock cannot be scaled to it.
    if (nanoseconds - m_FirstNanoseconds < kCalibrationNanoseconds || counter <= m_FirstCounter)
        return false;
    m_NanosecondsPerCount =
        static_cast<double>(nanoseconds - m_FirstNanoseconds) / static_cast<double>(counter - m_FirstCounter);
    m_AnchorCounter = counter;
    m_AnchorNanoseconds = nanoseconds;
    m_Calibrated = true;
    return true;
}

int64_t CounterTimeScale::ToNanoseconds(uint64_t counter) const
{
    // A reading older than the anchor (another thread's, a moment before) comes out just before it.
    const double counts = counter >= m_AnchorCounter ? static_cast<double>(counter - m_AnchorCounter)
                                                     : -static_cast<double>(m_AnchorCounter - counter);
    return m_AnchorNanoseconds + static_cast<int64_t>(counts * m_NanosecondsPerCount);
}

namespace
{
    int64_t MonotonicNanoseconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

#if defined(__x86_64__)
    // The counter is used only when the kernel keeps its own time by it: the kernel has checked then that it runs
    // at a constant rate, through sleep states, in step on every processor.
    bool KernelKeepsTimeByCounter()
    {
        FILE* file = std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
        if (file == nullptr)
            return false;
        char name[32] = {};
        const bool read = std::fgets(name, sizeof(name), file) != nullptr;
        std::fclose(file);
        return read && std::strcmp(name, "tsc\n") == 0;
    }

    enum class CounterState : int
    {
        Unchecked,
        Calibrating,
        Ready,
        Unusable,
    };

    // A clock reading takes well under a microsecond; at the fastest counters' rate, 20 microseconds are this
    // many counts.
    constexpr uint64_t kMaxBracketCounts = 100'000;

    std::atomic<CounterState> s_State{CounterState::Unchecked};
    std::mutex s_CalibrationMutex;
    // Written under the mutex until the state turns Ready; only read after that.
    CounterTimeScale s_Scale;

    int64_t CalibratingTicks()
    {
        std::lock_guard<std::mutex> lock(s_CalibrationMutex);
        if (s_State.load(std::memory_order_relaxed) == CounterState::Unchecked)
            s_State.store(KernelKeepsTimeByCounter() ? CounterState::Calibrating : CounterState::Unusable,
                          std::memory_order_relaxed);
        if (s_State.load(std::memory_order_relaxed) != CounterState::Calibrating)
            return MonotonicNanoseconds();
        // The clock's reading is bracketed by two of the counter's. A pair whose bracket is wide (the thread was
        // paused between them) would skew the rate by the pause, so it only tells the time.
        const uint64_t before = __rdtsc();
        const int64_t nanoseconds = MonotonicNanoseconds();
        const uint64_t after = __rdtsc();
        if (after >= before && after - before <= kMaxBracketCounts &&
            s_Scale.Observe(before + (after - before) / 2, nanoseconds))
            s_State.store(CounterState::Ready, std::memory_order_release);
        return nanoseconds;
    }
#endif
} // namespace

int64_t GetGfxClockTicks()
{
#if defined(__x86_64__)
    const CounterState state = s_State.load(std::memory_order_acquire);
    if (state == CounterState::Ready)
        return s_Scale.ToNanoseconds(__rdtsc());
    if (state != CounterState::Unusable)
        return CalibratingTicks();
#endif
    return MonotonicNanoseconds();
}
