// Bindings of FenraEngine.Gyroscope (scripting-api/platform/Gyroscope.cs). There is one gyroscope: every call
// takes the handle's index and ignores it.

#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

namespace
{
    // Passes script calls for the gyroscope straight on to the free functions of the device motion
    // layer. Nothing is cached or converted here apart from booleans, so a reading is whatever
    // that layer returns at the moment of the call, and two reads in a row are two separate
    // queries. The enabled flag and the update interval also live in that layer, which the setters
    // write and the getters ask again.
    Vector3f Gyroscope_rotationRate_Internal(int32_t)
    {
        return GetGyroRotationRate();
    }

    Vector3f Gyroscope_rotationRateUnbiased_Internal(int32_t)
    {
        return GetGyroRotationRateUnbiased();
    }

    Vector3f Gyroscope_gravity_Internal(int32_t)
    {
        return GetGyroGravity();
    }

    Vector3f Gyroscope_userAcceleration_Internal(int32_t)
    {
        return GetGyroUserAcceleration();
    }

    // The quaternion is returned by value, so its native layout has to agree with the managed
    // struct that receives it.
    Quaternionf Gyroscope_attitude_Internal(int32_t)
    {
        return GetGyroAttitude();
    }

    ScriptingBool Gyroscope_getEnabled_Internal(int32_t)
    {
        // Normalises the flag to exactly 1 or 0 for the managed side.
        return IsGyroEnabled() ? 1 : 0;
    }

    void Gyroscope_setEnabled_Internal(int32_t, ScriptingBool enabled)
    {
        // Any non-zero value counts as true, so 1 and 2 both enable the gyroscope.
        iPhoneSetGyroEnabled(enabled != 0);
    }

    float Gyroscope_getUpdateInterval_Internal(int32_t)
    {
        return GetGyroUpdateInterval();
    }

    void Gyroscope_setUpdateInterval_Internal(int32_t, float seconds)
    {
        // The interval is handed on unchanged; no range is applied at this level.
        iPhoneSetGyroUpdateInterval(seconds);
    }
} // namespace

void RegisterGyroscopeBindings()
{
    InternalCalls::Register("FenraEngine.Gyroscope::rotationRate_Internal", Gyroscope_rotationRate_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::rotationRateUnbiased_Internal",
                            Gyroscope_rotationRateUnbiased_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::gravity_Internal", Gyroscope_gravity_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::userAcceleration_Internal", Gyroscope_userAcceleration_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::attitude_Internal", Gyroscope_attitude_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::getEnabled_Internal", Gyroscope_getEnabled_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::setEnabled_Internal", Gyroscope_setEnabled_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::getUpdateInterval_Internal", Gyroscope_getUpdateInterval_Internal);
    InternalCalls::Register("FenraEngine.Gyroscope::setUpdateInterval_Internal", Gyroscope_setUpdateInterval_Internal);
}
