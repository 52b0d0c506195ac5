#pragma once
// The location service scripts start, stop and poll.
//
// Start moves the status from stopped (0) to initialising (1); the platform's first position moves it on to
// running (2), an error of the platform to failed (3). Stop works only while running. The platform's answers
// arrive between frames: the shell calls UpdateLocationService before each frame. This platform has no source of
// positions, so every start fails at the next update. Main thread only.

#include <cstdint>

namespace LocationServiceStatus
{
    constexpr int32_t Stopped = 0;
    constexpr int32_t Initializing = 1;
    constexpr int32_t Running = 2;
    constexpr int32_t Failed = 3;
} // namespace LocationServiceStatus

// The managed FenraEngine.LocationInfo is this record byte for byte: 28 bytes, the timestamp at byte 20.
#pragma pack(push, 4)
struct LocationInfo
{
    /// Degrees.
    float latitude = 0.0f;
    float longitude = 0.0f;
    /// Metres.
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
    /// Seconds since 1 January 1970.
    double timestamp = 0.0;
};
#pragma pack(pop)
static_assert(sizeof(LocationInfo) == 28, "scripts read the location as 28 bytes");

/// Metres; kept for the next start (a start while running leaves the running service as it is).
void SetLocationDesiredAccuracy(float metres);
void SetLocationDistanceFilter(float metres);
float GetLocationDesiredAccuracy();
float GetLocationDistanceFilter();

/// Unless running: applies the settings, starts updates and sets the status to initialising.
void StartLocationService();
/// Only while running: stops updates and sets the status to stopped.
void StopLocationService();
int32_t GetLocationServiceStatus();
/// Whether the user allows location services; there is no such switch here, so no.
bool IsLocationServiceEnabledByUser();
/// The last position delivered; zeros before the first.
LocationInfo GetLastLocation();

/// Between frames: delivers what the platform reported since the last update.
void UpdateLocationService();
/// Back to the state of program start: stopped, the default settings, no position.
void ResetLocationService();
