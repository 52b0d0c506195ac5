/*
 * Drives a time manager with a clock moved by hand, so that deltas, fixed steps and sleeps can be
 * compared with worked-out numbers. FakeClockScope installs the clock before the fixture builds
 * its manager. Tests that need the real clock first call Started to get past the two special
 * frames after a reset, then use Frame to move the clock and update in one go. Errors reads the
 * recorded log, and the last tests check the rate calculation and the serialized fields.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Serialize/FieldListTransferTestSupport.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // A clock the test moves by hand; sleeping moves it too, unless it is frozen.
    struct FakeClock
    {
        // Nanoseconds. FakeClockScope does not put it back, so it carries on from test to test and
        // the tests compare differences, not absolute readings.
        static inline uint64_t s_Now = 5'000'000'000ull;
        static inline bool s_Frozen = false;
        static inline int64_t s_Reads = 0;
        static inline std::vector<double> s_Sleeps;

        static uint64_t Now()
        {
            ++s_Reads;
            return s_Now;
        }
        static void Sleep(double seconds)
        {
            s_Sleeps.push_back(seconds);
            if (!s_Frozen)
                Advance(seconds);
        }
        static void Advance(double seconds) { s_Now += static_cast<uint64_t>(std::llround(seconds * 1e9)); }
    };
    const MonotonicClock s_FakeClock = {FakeClock::Now, FakeClock::Sleep};

    // Installed before the fixture's time manager is built, so every reading comes from the fake clock.
    struct FakeClockScope
    {
        FakeClockScope()
        {
            FakeClock::s_Frozen = false;
            FakeClock::s_Reads = 0;
            FakeClock::s_Sleeps.clear();
            SetMonotonicClock(&s_FakeClock);
        }
        ~FakeClockScope() { SetMonotonicClock(nullptr); }
    };

    class TimeManagerTest : public ::testing::Test
    {
    protected:
        std::vector<std::string> Errors() const { return m_Log.Messages(LogType::Error); }

        ScopedLogRecorder m_Log;

        // Runs one frame that took `seconds` of real time.
        void Frame(TimeManager& time, double seconds)
        {
            FakeClock::Advance(seconds);
            time.Update();
        }

        // A manager past its first two frames (time 0, then the 0.02 s step after the reset), so the next frame
        // follows the real clock.
        TimeManager& Started()
        {
            m_Time.Update();
            m_Time.Update();
            return m_Time;
        }

        std::vector<double> RunFixedSteps(TimeManager& time)
        {
            std::vector<double> stepTimes;
            // StepFixedTime runs before the size check, so if the limit of 100 ends the loop a
            // fixed step is still exposed and the check after the loop fails, instead of the test
            // hanging.
            while (time.StepFixedTime() && stepTimes.size() < 100)
            {
                EXPECT_TRUE(time.IsUsingFixedTimeStep());
                EXPECT_FLOAT_EQ(time.GetDeltaTime(), time.GetFixedDeltaTime())
                    << "a fixed step exposes the fixed delta";
                stepTimes.push_back(time.GetCurTime());
            }
            EXPECT_FALSE(time.IsUsingFixedTimeStep());
            return stepTimes;
        }

        // Members are built in declaration order, so this must stay above m_Time, whose
        // constructor reads the clock in ResetTime.
        FakeClockScope m_Clock;
        TimeManager m_Time{nullptr, ObjectCreationMode::Normal};
    };
} // namespace

TEST_F(TimeManagerTest, FirstFramesAfterAResetAreTimeZeroThenOneFixedStep)
{
    Frame(m_Time, 0.5);
    EXPECT_EQ(m_Time.GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time.GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time.GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(m_Time.GetFrameCount(), 1);

    // However long the first frame took, the next one steps by 0.02 s; only then does real time count.
    Frame(m_Time, 0.5);
    EXPECT_NEAR(m_Time.GetCurTime(), 0.02, 1e-9);
    EXPECT_FLOAT_EQ(m_Time.GetDeltaTime(), 0.02f);

    // The previous step rebased the real clock, so the two half seconds are gone and only these 16
    // ms count: 0.02 + 0.016 = 0.036.
    Frame(m_Time, 0.016);
    EXPECT_NEAR(m_Time.GetDeltaTime(), 0.016, 1e-6);
    EXPECT_NEAR(m_Time.GetCurTime(), 0.036, 1e-9);
    EXPECT_EQ(m_Time.GetFrameCount(), 3);
    EXPECT_EQ(m_Time.GetRenderFrameCount(), 3);
}

TEST_F(TimeManagerTest, FrameDeltaFollowsRealTimeScaledAndCapped)
{
    struct Case
    {
        float scale;
        double realSeconds;
        double expectedDelta;
    };
    // At the default maximum of 1/3 s a 2 s frame is cut before scaling: 1/3 * 0.5 = 1/6. A frame
    // shorter than 0.00001 s advances by that minimum whatever the scale, so scale 3 does not give
    // 0.00003.
    const Case cases[] = {
        {1.0f, 0.016, 0.016},   {1.0f, 2.0, 1.0 / 3.0}, {2.0f, 2.0, 2.0 / 3.0},    {0.5f, 0.1, 0.05},
        {0.5f, 2.0, 1.0 / 6.0}, {0.0f, 0.1, 0.0},       {3.0f, 0.000001, 0.00001}, {1.0f, 0.0, 0.00001},
    };
    for (const Case& c : cases)
    {
        TimeManager time(nullptr, ObjectCreationMode::Normal);
        time.Update();
        time.Update();
        Frame(time, 0.01);
        time.SetTimeScale(c.scale);
        const double before = time.GetCurTime();
        Frame(time, c.realSeconds);
        EXPECT_NEAR(time.GetCurTime() - before, c.expectedDelta, 1e-6)
            << "scale " << c.scale << ", " << c.realSeconds << " s";
        EXPECT_NEAR(time.GetDeltaTime(), c.expectedDelta, 1e-6) << "scale " << c.scale << ", " << c.realSeconds << " s";
    }
}

TEST_F(TimeManagerTest, TimeNeverStandsStillOrRunsBackwards)
{
    TimeManager& time = Started();
    double previous = time.GetCurTime();
    for (int i = 0; i < 50; ++i)
    {
        // Both lengths are under the 0.00001 s minimum, and each step rebases the real clock, so
        // the tiny frames never add up to one that passes the minimum.
        Frame(time, i % 5 == 0 ? 0.0 : 0.000003);
        EXPECT_GT(time.GetCurTime(), previous) << "frame " << i;
        EXPECT_GT(time.GetDeltaTime(), 0.0f);
        previous = time.GetCurTime();
    }
}

TEST_F(TimeManagerTest, CaptureFrameRateStepsExactlyRegardlessOfRealTime)
{
    TimeManager& time = Started();
    time.SetCaptureFramerate(25);
    time.SetTimeScale(2.0f);
    const double start = time.GetCurTime();
    const double realSeconds[] = {0.0, 5.0, 0.001, 0.3};
    for (int i = 0; i < 4; ++i)
    {
        Frame(time, realSeconds[i]);
        EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.08f);
        EXPECT_NEAR(time.GetCurTime() - start, 0.08 * (i + 1), 1e-7);
    }
}

TEST_F(TimeManagerTest, FirstFrameAfterAPauseStepsByTheScaledPauseStep)
{
    TimeManager& time = Started();
    Frame(time, 0.02);
    time.SetTimeScale(0.5f);
    time.UsePauseStepNext();
    const double before = time.GetCurTime();
    // The hour of real time is ignored and the step is 0.02 * 0.5 = 0.01; the frame after it takes
    // 0.1 * 0.5 = 0.05.
    Frame(time, 3600.0);
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.01f);
    EXPECT_NEAR(time.GetCurTime() - before, 0.01, 1e-7);

    // The real clock restarts from the resume, not from before the pause.
    Frame(time, 0.1);
    EXPECT_NEAR(time.GetDeltaTime(), 0.05, 1e-6);
}

TEST_F(TimeManagerTest, SmoothedDeltaBlendsTheNewDeltaIn)
{
    TimeManager& time = Started();
    // The first frame after the reset left the smoothed delta at 0, so the 0.02 s step of the
    // second one seeds it.
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), 0.02f) << "the first smoothed delta is the delta itself";
    Frame(time, 0.1);
    EXPECT_NEAR(time.GetSmoothDeltaTime(), 0.2 * 0.1 + 0.8 * 0.02, 1e-6);
}

TEST_F(TimeManagerTest, FixedStepsRunWhileTheyFitBeforeTheFrameTime)
{
    TimeManager& time = Started();
    // After a reset one extra step runs at the unchanged fixed time 0; the frame is at 0.02.
    std::vector<double> steps = RunFixedSteps(time);
    // The second step fits because it ends exactly on the frame time: the timestep and the pause
    // step are the same float, and equal counts as fitting.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 0.0);
    EXPECT_NEAR(steps[1], 0.02, 1e-7);

    // The frame moves to 0.07, so steps end at 0.04 and 0.06 and one to 0.08 would pass it. The
    // 0.01 left over stays for later frames.
    Frame(time, 0.05);
    steps = RunFixedSteps(time);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[0], 0.04, 1e-7);
    EXPECT_NEAR(steps[1], 0.06, 1e-7);
    EXPECT_NEAR(time.GetCurTime(), 0.07, 1e-9) << "after the loop the frame clock is exposed again";
    EXPECT_NEAR(time.GetFixedTime(), 0.06, 1e-7);

    Frame(time, 0.005);
    EXPECT_TRUE(RunFixedSteps(time).empty()) << "0.06 + 0.02 is beyond the frame time 0.075";
}

TEST_F(TimeManagerTest, ScaleOutsideTheRangeIsRefusedWithTheMessage)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {
        {0.0f, true},    {0.001f, true}, {99.9f, true},    {100.0f, false},
        {250.0f, false}, {-1.0f, false}, {-0.001f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases)
    {
        TimeManager time(nullptr, ObjectCreationMode::Normal);
        // A value other than the default 1 shows that a refused scale keeps the previous one
        // rather than going back to the default.
        time.SetTimeScale(1.5f);
        m_Log.Clear();
        time.SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(time.GetTimeScale(), c.scale);
            EXPECT_TRUE(Errors().empty()) << c.scale;
        }
        else
        {
            EXPECT_EQ(time.GetTimeScale(), 1.5f) << c.scale;
            ASSERT_EQ(Errors().size(), 1u) << c.scale;
            EXPECT_EQ(Errors()[0], "Time.timeScale is out of range. Needs to be between 0.01 and 100.");
        }
    }
}

TEST_F(TimeManagerTest, FixedAndMaximumStepsAreClamped)
{
    TimeManager time(nullptr, ObjectCreationMode::Normal);
    time.SetFixedDeltaTime(20.0f);
    EXPECT_EQ(time.GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f);

    time.SetFixedDeltaTime(0.0f);
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.0001f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f) << "lowering the fixed step leaves the maximum step";

    time.SetFixedDeltaTime(0.05f);
    time.SetMaximumDeltaTime(0.01f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.05f) << "the maximum step is at least the fixed step";
    time.SetMaximumDeltaTime(0.5f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.5f);
    EXPECT_TRUE(Errors().empty()) << "clamping is silent";
}

TEST_F(TimeManagerTest, DefaultsAndLoadedValuesAreMadeConsistent)
{
    TimeManager time(nullptr, ObjectCreationMode::Normal);
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(time.GetTimeScale(), 1.0f);

    // 0.5 is longer than the default maximum, so the setter has already raised that; the two load
    // hooks must leave both values alone.
    time.SetFixedDeltaTime(0.5f);
    time.CheckConsistency();
    time.AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.5f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.5f);
}

TEST_F(TimeManagerTest, LevelLoadAndRealTimeClocks)
{
    TimeManager& time = Started();
    Frame(time, 0.2);
    // Frame time is 0.22 here, so the offset becomes -0.22 and the next frame at 0.32 reads 0.1.
    time.DidLoadLevel();
    EXPECT_EQ(time.GetTimeSinceLevelLoad(), 0.0);
    Frame(time, 0.1);
    EXPECT_NEAR(time.GetTimeSinceLevelLoad(), 0.1, 1e-9);

    FakeClock::Advance(1.25);
    // 0.2 + 0.1 + 1.25 s have passed since the manager was built; the last part counts although no
    // Update ran.
    EXPECT_NEAR(time.GetRealtime(), 1.55, 1e-9);
    time.ResetTime();
    EXPECT_EQ(time.GetRealtime(), 0.0);
    EXPECT_EQ(time.GetCurTime(), 0.0);
    EXPECT_EQ(time.GetFrameCount(), 0);
    EXPECT_EQ(time.GetTimeSinceLevelLoad(), 0.0);
}

TEST_F(TimeManagerTest, PacerSleepsTheRestOfThePeriodAndAdvancesByExactlyOnePeriod)
{
    const double period = 1.0 / 30 - 0.0001;
    // The pacer's reference starts at 0, so after a second on the clock the first call is already
    // late and only sets the reference to now.
    FakeClock::Advance(1.0);
    m_Time.WaitForTargetFrameRate(30);
    const double frameStart = m_Time.GetLastFrameStartTime();
    EXPECT_TRUE(FakeClock::s_Sleeps.empty()) << "a second after start-up there is nothing to wait for";
    EXPECT_EQ(frameStart, GetTimeSinceStartup());

    FakeClock::Advance(0.01);
    m_Time.WaitForTargetFrameRate(30);
    ASSERT_EQ(FakeClock::s_Sleeps.size(), 1u);
    EXPECT_NEAR(FakeClock::s_Sleeps[0], period - 0.01, 1e-9);
    EXPECT_EQ(m_Time.GetLastFrameStartTime(), frameStart + period);

    // A frame that took longer than the period starts the next one at once.
    FakeClock::Advance(0.1);
    m_Time.WaitForTargetFrameRate(30);
    EXPECT_EQ(FakeClock::s_Sleeps.size(), 1u);
    EXPECT_EQ(m_Time.GetLastFrameStartTime(), GetTimeSinceStartup());

    FakeClock::Advance(0.001);
    m_Time.WaitForTargetFrameRate(0);
    EXPECT_EQ(FakeClock::s_Sleeps.size(), 1u) << "no rate, no wait";
    EXPECT_EQ(m_Time.GetLastFrameStartTime(), GetTimeSinceStartup());
}

TEST_F(TimeManagerTest, PacerGivesUpOnAClockThatDoesNotMove)
{
    FakeClock::Advance(1.0);
    // Sets the reference to now, so that the next call has a full period to wait.
    m_Time.WaitForTargetFrameRate(60);
    FakeClock::s_Frozen = true;
    FakeClock::s_Reads = 0;
    // The sleep is recorded but moves nothing. One reading before it, one after and 1000 in the
    // spin stay within the limit, and the last equals the previous check, which ends the loop.
    m_Time.WaitForTargetFrameRate(60);
    EXPECT_EQ(FakeClock::s_Sleeps.size(), 1u);
    EXPECT_LE(FakeClock::s_Reads, 1003) << "the spin stops after one round of 1000 reads";
    EXPECT_GE(FakeClock::s_Reads, 1000);
}

TEST(TargetFrameRate, ComesFromTheScriptOrFromVerticalSync)
{
    struct Case
    {
        int32_t scriptRate, vSyncCount, refreshRate, expected;
    };
    // A positive vSyncCount overrides the script: 120 with two syncs at 60 Hz gives 30. An unknown
    // refresh rate of 0 counts as 60, and 5000 is cut to 1000.
    const Case cases[] = {
        {-1, 0, 60, 1000}, {30, 0, 60, 30},  {5000, 0, 60, 1000}, {0, 0, 60, 0},
        {-1, 1, 60, 60},   {120, 2, 60, 30}, {-1, 1, 0, 60},      {-1, 2, 75, 37},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CalculateTargetFrameRate(c.scriptRate, c.vSyncCount, c.refreshRate), c.expected)
            << c.scriptRate << " " << c.vSyncCount << " " << c.refreshRate;
    }
    EXPECT_EQ(GetScriptTargetFrameRate(), -1) << "no script rate at start-up";
}

TEST_F(TimeManagerTest, DescribesItsFieldsInFileOrder)
{
    FieldListTransfer transfer;
    m_Time.Transfer(transfer);
    // 2048 is the 0x0800 that Transfer passes with each field; the order must match the calls
    // there, and the base class adds no line of its own.
    const std::vector<std::string> expected = {"float Fixed Timestep 2048", "float Maximum Allowed Timestep 2048",
                                               "float m_TimeScale 2048"};
    EXPECT_EQ(transfer.lines, expected);
}
