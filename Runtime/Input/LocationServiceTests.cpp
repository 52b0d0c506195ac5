/*
 * Checks the byte layout of the location record and walks the service through start, update, stop
 * and restart, then checks that the two settings keep what is set. The service's state is
 * process-wide, so the fixture resets it around each test and its tests do not depend on their
 * order.
 */
#include "Runtime/Input/LocationService.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
    class LocationServiceTest : public ::testing::Test
    {
    protected:
        LocationServiceTest() { ResetLocationService(); }
        ~LocationServiceTest() override { ResetLocationService(); }
    };
} // namespace

TEST(LocationInfo, IsTwentyEightBytesWithTheTimestampAtByteTwenty)
{
    // Five four-byte floats end at byte 20; with eight-byte alignment the double would move to
    // byte 24 and the record would grow to 32.
    EXPECT_EQ(sizeof(LocationInfo), 28u);
    EXPECT_EQ(offsetof(LocationInfo, timestamp), 20u);
}

TEST_F(LocationServiceTest, StartsThenFailsAtTheNextUpdateWithoutAPositionSource)
{
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Stopped);
    UpdateLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Stopped) << "nothing to report before a start";
    StartLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Initializing);
    UpdateLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Failed);
    StopLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Failed) << "stop works only while running";
    // Only a running service refuses a start, so a failed one goes back to initialising with a new
    // failure pending.
    StartLocationService();
    EXPECT_EQ(GetLocationServiceStatus(), LocationServiceStatus::Initializing) << "a failed service may start again";
    const LocationInfo last = GetLastLocation();
    EXPECT_EQ(last.latitude, 0.0f);
    // The packed timestamp is copied out: a reference to it would be misaligned.
    const double timestamp = last.timestamp;
    EXPECT_EQ(timestamp, 0.0) << "no position ever arrived";
    EXPECT_FALSE(IsLocationServiceEnabledByUser());
}

TEST_F(LocationServiceTest, SettingsStartAtTheirDefaultsAndAreKept)
{
    EXPECT_EQ(GetLocationDesiredAccuracy(), 1000.0f);
    EXPECT_EQ(GetLocationDistanceFilter(), 500.0f);
    SetLocationDesiredAccuracy(10.0f);
    SetLocationDistanceFilter(25.0f);
    EXPECT_EQ(GetLocationDesiredAccuracy(), 10.0f);
    EXPECT_EQ(GetLocationDistanceFilter(), 25.0f);
}
