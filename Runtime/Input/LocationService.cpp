/*
 * Holds the whole service in one static record that the setters, the start and stop calls and the
 * per-frame update share. A start only sets the status and marks a failure as pending;
 * UpdateLocationService later turns that mark into the failed status, so a caller sees
 * initialising until the next update.
 */
#include "Runtime/Input/LocationService.h"

namespace
{
    // The settings before any start: a kilometre's accuracy, an update every 500 m.
    constexpr float kDefaultDesiredAccuracy = 1000.0f;
    constexpr float kDefaultDistanceFilter = 500.0f;

    struct LocationState
    {
        int32_t status = LocationServiceStatus::Stopped;
        float desiredAccuracy = kDefaultDesiredAccuracy;
        float distanceFilter = kDefaultDistanceFilter;
        LocationInfo lastLocation;
        /// A start asked a platform without positions; its error is reported at the next update.
        bool failurePending = false;
    };

    LocationState s_Location;
} // namespace

void SetLocationDesiredAccuracy(float metres)
{
    s_Location.desiredAccuracy = metres;
}

void SetLocationDistanceFilter(float metres)
{
    s_Location.distanceFilter = metres;
}

float GetLocationDesiredAccuracy()
{
    return s_Location.desiredAccuracy;
}

float GetLocationDistanceFilter()
{
    return s_Location.distanceFilter;
}

void StartLocationService()
{
    if (s_Location.status == LocationServiceStatus::Running)
        return;
    s_Location.status = LocationServiceStatus::Initializing;
    s_Location.failurePending = true;
}

void StopLocationService()
{
    // A stop while initialising changes nothing, so the pending failure still turns into the
    // failed status at the next update.
    if (s_Location.status != LocationServiceStatus::Running)
        return;
    s_Location.status = LocationServiceStatus::Stopped;
}

int32_t GetLocationServiceStatus()
{
    return s_Location.status;
}

bool IsLocationServiceEnabledByUser()
{
    return false;
}

LocationInfo GetLastLocation()
{
    return s_Location.lastLocation;
}

void UpdateLocationService()
{
    if (!s_Location.failurePending)
        return;
    s_Location.failurePending = false;
    if (s_Location.status == LocationServiceStatus::Initializing)
        s_Location.status = LocationServiceStatus::Failed;
}

void ResetLocationService()
{
    // Replacing the whole record drops a pending failure with the rest, so no earlier start is
    // reported after a reset.
    s_Location = LocationState();
}
