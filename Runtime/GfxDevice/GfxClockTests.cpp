/*
 * Checks the counter scale with made-up readings, where every result can be worked out by hand,
 * and then the real clock against the system's monotonic clock. The last test depends on timing
 * and therefore allows a tolerance.
 */
#include "Runtime/GfxDevice/GfxClock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace
{
    constexpr int64_t kMillisecond = 1'000'000;

    int64_t MonotonicNow()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    TEST(CounterTimeScale, CalibratesFromReadingsFarEnoughApartAndCountsOnFromTheLast)
    {
        // A counter at 3 counts a nanosecond.
        CounterTimeScale scale;
        EXPECT_FALSE(scale.Observe(1000, 50 * kMillisecond));
        // The early reading is refused but does not replace the first one, so the rate is still
        // measured from 50 ms.
        EXPECT_FALSE(scale.Observe(1000 + 3 * 5 * kMillisecond, 55 * kMillisecond)) << "5 ms is too short";
        EXPECT_FALSE(scale.IsCalibrated());
        // 90,000,000 counts over the 30 ms from 50 to 80 give a third of a nanosecond per count.
        const uint64_t anchor = 1000 + 3 * 30 * kMillisecond;
        EXPECT_TRUE(scale.Observe(anchor, 80 * kMillisecond));
        ASSERT_TRUE(scale.IsCalibrated());

        EXPECT_EQ(scale.ToNanoseconds(anchor), 80 * kMillisecond) << "the time goes on from the last reading";
        // 3,000,000,000 counts at that rate are one second.
        EXPECT_EQ(scale.ToNanoseconds(anchor + 3'000'000'000u), 80 * kMillisecond + 1'000'000'000);
        EXPECT_EQ(scale.ToNanoseconds(anchor - 3000), 80 * kMillisecond - 1000) << "a reading a moment older";
        // The clock value 0 would spoil the scale if it were taken in; the same conversion below
        // shows that it was not.
        EXPECT_TRUE(scale.Observe(anchor + 99, 0)) << "a calibrated scale keeps its rate";
        EXPECT_EQ(scale.ToNanoseconds(anchor + 3'000'000'000u), 80 * kMillisecond + 1'000'000'000);
    }

    TEST(CounterTimeScale, ACounterThatDoesNotMoveOnWithTheClockIsNeverCalibrated)
    {
        const struct
        {
            const char* name;
            uint64_t later;
        } cases[] = {{"standing still", 5000}, {"running back", 10}};
        for (const auto& each : cases)
        {
            CounterTimeScale scale;
            scale.Observe(5000, 0);
            // 100 ms is well past the 20 ms minimum, so only the counter's lack of progress can
            // cause the refusal.
            EXPECT_FALSE(scale.Observe(each.later, 100 * kMillisecond)) << each.name;
            EXPECT_FALSE(scale.IsCalibrated()) << each.name;
        }
    }

    TEST(GfxClock, NeverRunsBackAndKeepsToTheMonotonicClockPastItsCalibration)
    {
        const int64_t start = MonotonicNow();
        int64_t last = GetGfxClockTicks();
        // Twice the minimum stretch, so that a switch from the monotonic clock to the scaled
        // counter can fall inside the loop, where a step back would show.
        while (MonotonicNow() - start < 2 * CounterTimeScale::kCalibrationNanoseconds)
        {
            const int64_t now = GetGfxClockTicks();
            ASSERT_GE(now, last);
            last = now;
        }
        for (int i = 0; i < 1000; ++i)
        {
            // The reading is bracketed by two of the monotonic clock's, so its true time lies
            // between them.
            const int64_t before = MonotonicNow();
            const int64_t ticks = GetGfxClockTicks();
            const int64_t after = MonotonicNow();
            ASSERT_GE(ticks, last);
            last = ticks;
            // The rate's error is a pair of readings' skew over the calibration stretch; a millisecond leaves
            // room for a thread paused between the readings.
            EXPECT_GT(ticks, before - kMillisecond);
            EXPECT_LT(ticks, after + kMillisecond);
        }
    }
} // namespace
