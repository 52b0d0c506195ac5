/*
 * Keeps accelerometer samples, gyroscope settings and an orientation flag in file-level state and
 * hands them out through free functions. A sample passes from the watchdog through
 * iPhoneDidAccelerate into the queue, which holds the samples of one touch frame. No motion sensor
 * is used here: starting it fails, and the gyroscope counts as neither available nor enabled.
 * AccelerometerWatchdog registers again at intervals until samples arrive.
 */
#include "Runtime/Input/DeviceMotion.h"

#include "Runtime/Input/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    constexpr float kDefaultGyroUpdateInterval = 1.0f / 30.0f;
    constexpr float kMinimumGyroUpdateInterval = 1.0f / 60.0f;
    constexpr float kMaximumGyroUpdateInterval = 1.0f;
    constexpr int32_t kDeviceOrientationUnknown = 0;

    // The samples of one frame. "frame" is the touch frame of the latest sample and tells when the
    // list is out of date.
    struct AccelerationQueue
    {
        Vector3f last;
        std::vector<AccelerationEvent> events;
        double previousTimestamp = -1.0;
        uint32_t frame = 0;
    };

    struct MotionState
    {
        // Once set, it stays set until ResetDeviceMotion.
        bool startFailed = false;
        float gyroscopeUpdateInterval = kDefaultGyroUpdateInterval;
        Vector3f gyroRotationRate;
        Vector3f rotationRate;
        Vector3f userAcceleration;
        Vector3f gravity;
        Quaternionf attitude;
    };

    AccelerationQueue s_Acceleration;
    MotionState s_Motion;
    bool s_OrientationNotificationsOn = false;
} // namespace

// [SECTION] Accelerometer

void iPhoneDidAccelerate(float x, float y, float z, double timestamp)
{
    QueueAccelerationEvent(x, y, z, timestamp);
}

void QueueAccelerationEvent(float x, float y, float z, double timestamp)
{
    // The first sample of a new touch frame drops those of the earlier one, so the list does not
    // grow from frame to frame.
    if (s_Acceleration.frame != GetTouchFrameCounter())
        ClearAccelerationEvents();
    // The previous timestamp starts at -1: the very first sample has no time since a previous one.
    const double previous = s_Acceleration.previousTimestamp;
    AccelerationEvent event;
    event.acceleration = Vector3f(x, y, z);
    // Timestamps 10.0 and 10.5 give 0.5. A previous timestamp of exactly 0 also counts as none.
    event.deltaTime = previous > 0.0 ? static_cast<float>(timestamp - previous) : 0.0f;
    s_Acceleration.events.push_back(event);
    s_Acceleration.last = event.acceleration;
    s_Acceleration.previousTimestamp = timestamp;
    s_Acceleration.frame = GetTouchFrameCounter();
}

// Keeps previousTimestamp, so the next sample's deltaTime still spans the gap across the frame
// change.
void ClearAccelerationEvents()
{
    s_Acceleration.events.clear();
    s_Acceleration.last = Vector3f();
}

Vector3f GetAcceleration()
{
    return s_Acceleration.last;
}

int32_t GetAccelerationEventCount()
{
    return static_cast<int32_t>(s_Acceleration.events.size());
}

bool GetAccelerationEvent(int32_t index, AccelerationEvent& event)
{
    // On a bad index the caller's event is left untouched.
    if (index < 0 || index >= GetAccelerationEventCount())
        return false;
    event = s_Acceleration.events[static_cast<size_t>(index)];
    return true;
}

// [SECTION] Device orientation

int32_t GetDeviceOrientation()
{
    // Asking for the orientation also turns the notifications on; they stay on until ended or
    // reset.
    s_OrientationNotificationsOn = true;
    return kDeviceOrientationUnknown;
}

bool AreDeviceOrientationNotificationsOn()
{
    return s_OrientationNotificationsOn;
}

void EndDeviceOrientationNotifications()
{
    s_OrientationNotificationsOn = false;
}

// [SECTION] Gyroscope and device motion

void iPhoneStartDeviceMotion()
{
    if (s_Motion.startFailed)
        return;
    // There is no motion sensor service to look up here: the start fails, and no later request tries again.
    s_Motion.startFailed = true;
}

void iPhoneSetGyroEnabled(bool enabled)
{
    if (enabled)
        iPhoneStartDeviceMotion();
}

bool IsGyroEnabled()
{
    return false;
}

bool iPhoneIsGyroAvailable()
{
    return false;
}

void iPhoneSetGyroUpdateInterval(float seconds)
{
    // A request of 5 seconds is stored as 1, and one of 0.001 as 1/60.
    s_Motion.gyroscopeUpdateInterval = std::clamp(seconds, kMinimumGyroUpdateInterval, kMaximumGyroUpdateInterval);
}

float GetRequestedGyroUpdateInterval()
{
    return s_Motion.gyroscopeUpdateInterval;
}

float GetGyroUpdateInterval()
{
    // The stored interval is reported only while the gyroscope is enabled;
    // GetRequestedGyroUpdateInterval returns it regardless.
    return IsGyroEnabled() ? s_Motion.gyroscopeUpdateInterval : 0.0f;
}

void iPhoneUpdateDeviceMotion()
{
    // Clears the readings one by one, because assigning a new MotionState would also lose the
    // interval and startFailed.
    s_Motion.gyroRotationRate = Vector3f();
    s_Motion.rotationRate = Vector3f();
    s_Motion.userAcceleration = Vector3f();
    s_Motion.gravity = Vector3f();
    s_Motion.attitude = Quaternionf();
}

Vector3f GetGyroRotationRate()
{
    return s_Motion.gyroRotationRate;
}

Vector3f GetGyroRotationRateUnbiased()
{
    return s_Motion.rotationRate;
}

Vector3f GetGyroGravity()
{
    return s_Motion.gravity;
}

Vector3f GetGyroUserAcceleration()
{
    return s_Motion.userAcceleration;
}

Quaternionf GetGyroAttitude()
{
    return s_Motion.attitude;
}

int32_t GetMainGyroIndex()
{
    return 0;
}

void ResetDeviceMotion()
{
    s_Acceleration = AccelerationQueue();
    s_Motion = MotionState();
    s_OrientationNotificationsOn = false;
}

// [SECTION] Accelerometer watchdog

void AccelerometerWatchdog::AfterFrame()
{
    // Both are needed: samples that arrive without a registration do not stop the attempts.
    if (m_EventsArrived && m_Registered)
        return;
    if (m_Counter < 1)
    {
        std::fputs("-> force accelerometer registration\n", stdout);
        std::fflush(stdout);
        RegisterAccelerometer();
        // The decrement below runs in the same call, so the next attempt comes
        // kFramesBetweenRegistrations calls after this one.
        m_Counter = kFramesBetweenRegistrations;
    }
    --m_Counter;
}

void AccelerometerWatchdog::DidAccelerate(float x, float y, float z, double timestamp)
{
    iPhoneDidAccelerate(x, y, z, timestamp);
    // Set only on this route; a sample given straight to iPhoneDidAccelerate does not quiet the
    // watchdog.
    m_EventsArrived = true;
}

void AccelerometerWatchdog::RegisterAccelerometer()
{
    // Samples every 1/60 s once a sensor delivers them; this platform has none, so registering only records it.
    m_Registered = true;
    ++m_RegistrationCount;
}
