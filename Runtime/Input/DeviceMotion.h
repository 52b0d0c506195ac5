#pragma once
// Accelerometer samples, the gyroscope and device motion, and the device orientation, as scripts read them.
//
// Accelerometer samples are queued per touch frame: the samples that arrive between two frames are all visible
// during the next frame, and the first sample after that frame starts a new queue. This platform has no motion
// sensor service, so the gyroscope never starts: its readings are zero with an identity attitude, and the device
// orientation is unknown. Main thread only.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

struct AccelerationEvent
{
    Vector3f acceleration;
    float deltaTime = 0.0f;
};

/// A sample from the accelerometer (g units; seconds on any steady clock).
void iPhoneDidAccelerate(float x, float y, float z, double timestamp);
void QueueAccelerationEvent(float x, float y, float z, double timestamp);
/// Empties the queue and zeroes the last acceleration.
void ClearAccelerationEvents();
Vector3f GetAcceleration();
int32_t GetAccelerationEventCount();
/// False for an index outside the queue.
bool GetAccelerationEvent(int32_t index, AccelerationEvent& event);

/// Turns orientation notifications on when they are off; 0 (unknown) on this platform.
int32_t GetDeviceOrientation();
bool AreDeviceOrientationNotificationsOn();
void EndDeviceOrientationNotifications();

/// Tries once to start the motion sensors; without a motion sensor service the attempt fails for good.
void iPhoneStartDeviceMotion();
void iPhoneSetGyroEnabled(bool enabled);
bool IsGyroEnabled();
bool iPhoneIsGyroAvailable();
/// Clamped to [1/60, 1] seconds and kept as the requested interval (1/30 until set), which a running service
/// takes at once and a start applies.
void iPhoneSetGyroUpdateInterval(float seconds);
float GetRequestedGyroUpdateInterval();
/// The interval in force: the requested one while the gyroscope runs, 0 while it is off.
float GetGyroUpdateInterval();
/// Samples the sensors once per frame, before the touch frame advances.
void iPhoneUpdateDeviceMotion();
Vector3f GetGyroRotationRate();
Vector3f GetGyroRotationRateUnbiased();
Vector3f GetGyroGravity();
Vector3f GetGyroUserAcceleration();
Quaternionf GetGyroAttitude();
int32_t GetMainGyroIndex();
/// Back to the state of program start for everything above: no accelerometer sample ever seen (the next one has
/// no delta time), orientation notifications off, motion sensors never tried, default interval, zero readings.
/// The touch layer's start and shutdown keep the previous sample's timestamp and the sensor state.
void ResetDeviceMotion();

/// The shell's check after every frame: while no accelerometer sample has arrived, it registers for samples
/// again in the first frame and every 90 frames after, printing "-> force accelerometer registration".
class AccelerometerWatchdog
{
public:
    static constexpr int32_t kFramesBetweenRegistrations = 90;

    void AfterFrame();
    /// The shell's sample callback: hands the sample on and stops the watchdog.
    void DidAccelerate(float x, float y, float z, double timestamp);
    bool IsRegistered() const { return m_Registered; }
    int32_t GetRegistrationCount() const { return m_RegistrationCount; }

private:
    void RegisterAccelerometer();

    int32_t m_Counter = 0;
    bool m_EventsArrived = false;
    bool m_Registered = false;
    int32_t m_RegistrationCount = 0;
};
