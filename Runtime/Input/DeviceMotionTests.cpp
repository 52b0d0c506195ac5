/*
 * Tests the accelerometer queue, the gyroscope calls on a platform without motion sensors, the
 * orientation notifications and the registration watchdog. The input calls are free functions over
 * state that outlives a single test, so the DeviceMotionTest fixture puts that state back before
 * and after its tests. The watchdog keeps its counters in an object of its own, so its tests are
 * plain ones that create a fresh instance.
 */
#include "Runtime/Input/DeviceMotion.h"

#include "Runtime/Input/TouchInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /// Each test starts, and leaves the process, as at program start: the accelerometer has never delivered a
    /// sample, the motion sensors were never tried and orientation notifications are off.
    class DeviceMotionTest : public ::testing::Test
    {
    protected:
        // Both calls are needed: InitializeTouchInput keeps the timestamp of the last sample, so
        // without ResetDeviceMotion the first sample of a test could get a delta time measured
        // from a sample of an earlier test.
        DeviceMotionTest()
        {
            InitializeTouchInput();
            ResetDeviceMotion();
        }
        ~DeviceMotionTest() override
        {
            ResetDeviceMotion();
            InitializeTouchInput();
        }
    };

    // Counts occurrences without overlap, since the search resumes behind the match. The line must
    // not be empty: the search would then advance by 0 and find the same position forever.
    int CountLines(const std::string& text, const std::string& line)
    {
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
            ++count;
        return count;
    }
} // namespace

TEST_F(DeviceMotionTest, SamplesBetweenTwoFramesAreAllVisibleInTheNextFrame)
{
    iPhoneDidAccelerate(0.1f, 0.2f, -1.0f, 10.0);
    iPhoneDidAccelerate(0.3f, 0.2f, -1.0f, 10.25);
    AdvanceTouchFrame();
    ASSERT_EQ(GetAccelerationEventCount(), 2);
    AccelerationEvent event;
    ASSERT_TRUE(GetAccelerationEvent(1, event));
    EXPECT_FLOAT_EQ(event.acceleration.x, 0.3f);
    EXPECT_FLOAT_EQ(event.deltaTime, 0.25f);
    // With two samples the valid indices are 0 and 1, so both neighbours of that range are tried.
    EXPECT_FALSE(GetAccelerationEvent(2, event));
    EXPECT_FALSE(GetAccelerationEvent(-1, event));
    EXPECT_FLOAT_EQ(GetAcceleration().x, 0.3f) << "the last sample is the current acceleration";

    // Delta time runs on across queues: 10.5 - 10.25 = 0.25, although the sample at 10.25 belongs
    // to the old queue.
    iPhoneDidAccelerate(0.5f, 0.0f, -1.0f, 10.5);
    ASSERT_EQ(GetAccelerationEventCount(), 1) << "the first sample after that frame starts a new queue";
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_FLOAT_EQ(event.acceleration.x, 0.5f);
    EXPECT_FLOAT_EQ(event.deltaTime, 0.25f);
}

TEST_F(DeviceMotionTest, TheVeryFirstSampleHasNoDeltaTime)
{
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 3.0);
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 3.5);
    // No AdvanceTouchFrame is needed first: samples can be read in the frame in which they arrive.
    AccelerationEvent event;
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_EQ(event.deltaTime, 0.0f);
    ASSERT_TRUE(GetAccelerationEvent(1, event));
    EXPECT_FLOAT_EQ(event.deltaTime, 0.5f);
}

TEST_F(DeviceMotionTest, OnlyAResetForgetsThePreviousSample)
{
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 7.0);
    InitializeTouchInput();
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 7.5);
    AccelerationEvent event;
    // Index 0 is the sample at 7.5, so the restart emptied the queue and yet kept the timestamp
    // 7.0.
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_FLOAT_EQ(event.deltaTime, 0.5f) << "a restart of the touch layer keeps the time since the last sample";

    ResetDeviceMotion();
    InitializeTouchInput();
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 2.0);
    ASSERT_EQ(GetAccelerationEventCount(), 1);
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_EQ(event.deltaTime, 0.0f) << "after a reset the next sample is the first";
}

TEST_F(DeviceMotionTest, GyroUpdateIntervalIsClamped)
{
    EXPECT_FLOAT_EQ(GetRequestedGyroUpdateInterval(), 1.0f / 30.0f);
    // Below, above and inside the range: 0.001 and the negative value end at 1/60, 5 ends at 1,
    // and 0.05 passes unchanged.
    const std::pair<float, float> cases[] = {
        {0.001f, 1.0f / 60.0f}, {5.0f, 1.0f}, {0.05f, 0.05f}, {-1.0f, 1.0f / 60.0f}};
    for (const auto& [requested, stored] : cases)
    {
        iPhoneSetGyroUpdateInterval(requested);
        EXPECT_FLOAT_EQ(GetRequestedGyroUpdateInterval(), stored) << requested;
        EXPECT_EQ(GetGyroUpdateInterval(), 0.0f) << "no interval is in force while the gyroscope is off";
    }
}

TEST_F(DeviceMotionTest, WithoutMotionSensorsTheGyroscopeStaysOffAndReadsZero)
{
    EXPECT_FALSE(iPhoneIsGyroAvailable());
    iPhoneSetGyroEnabled(true);
    EXPECT_FALSE(IsGyroEnabled());
    iPhoneSetGyroEnabled(true);
    EXPECT_FALSE(IsGyroEnabled()) << "a failed start is not tried again";
    iPhoneSetGyroEnabled(false);
    EXPECT_FALSE(IsGyroEnabled());

    iPhoneUpdateDeviceMotion();
    const Vector3f zero;
    EXPECT_EQ(GetGyroRotationRate(), zero);
    EXPECT_EQ(GetGyroRotationRateUnbiased(), zero);
    EXPECT_EQ(GetGyroGravity(), zero);
    EXPECT_EQ(GetGyroUserAcceleration(), zero);
    const Quaternionf attitude = GetGyroAttitude();
    EXPECT_EQ(attitude.x, 0.0f);
    EXPECT_EQ(attitude.y, 0.0f);
    EXPECT_EQ(attitude.z, 0.0f);
    EXPECT_EQ(attitude.w, 1.0f);
    EXPECT_EQ(GetMainGyroIndex(), 0);
}

TEST_F(DeviceMotionTest, DeviceOrientationIsUnknownAndTurnsNotificationsOn)
{
    EXPECT_FALSE(AreDeviceOrientationNotificationsOn());
    // The query itself turns the notifications on, hence the checks on either side of it.
    EXPECT_EQ(GetDeviceOrientation(), 0);
    EXPECT_TRUE(AreDeviceOrientationNotificationsOn());
    ShutdownPlatformInput();
    EXPECT_FALSE(AreDeviceOrientationNotificationsOn());
}

TEST(AccelerometerWatchdog, RegistersInTheFirstFrameAndEvery90FramesWhileNoSampleArrives)
{
    AccelerometerWatchdog watchdog;
    std::vector<int> printedInFrames;
    // Capturing the output frame by frame ties a printed line to its frame number. Of 200 frames,
    // 1, 91 and 181 register; the next would be 271.
    for (int frame = 1; frame <= 200; ++frame)
    {
        ::testing::internal::CaptureStdout();
        watchdog.AfterFrame();
        const std::string output = ::testing::internal::GetCapturedStdout();
        if (!output.empty())
        {
            EXPECT_EQ(output, "-> force accelerometer registration\n");
            printedInFrames.push_back(frame);
        }
    }
    EXPECT_EQ(printedInFrames, (std::vector<int>{1, 91, 181}));
    EXPECT_EQ(watchdog.GetRegistrationCount(), 3);
    EXPECT_TRUE(watchdog.IsRegistered());
}

TEST(AccelerometerWatchdog, StopsOnceSamplesArrive)
{
    // Without the fixture, the queue has to be emptied here for the count of 1 below to hold.
    InitializeTouchInput();
    AccelerometerWatchdog watchdog;
    ::testing::internal::CaptureStdout();
    watchdog.AfterFrame();
    watchdog.DidAccelerate(0.0f, -1.0f, 0.0f, 2.0);
    // Frames 91, 181 and 271 fall in this range, so a watchdog still running would print three
    // more lines.
    for (int frame = 2; frame <= 300; ++frame)
        watchdog.AfterFrame();
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountLines(output, "-> force accelerometer registration\n"), 1);
    EXPECT_EQ(GetAccelerationEventCount(), 1) << "the sample reached the queue";
    EXPECT_FLOAT_EQ(GetAcceleration().y, -1.0f);
}
