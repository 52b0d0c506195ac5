// Bindings of FenraEngine.iPhoneInput (scripting-api/platform/iPhoneInput.cs): the touch table and accelerometer
// queue that FenraEngine.Input reads, and the location service's last position.

#include "Runtime/Input/LocationService.h"
#include "Runtime/ScriptBindings/InputRecords.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // Static on the managed side, so there is no object to resolve and no null check, here or in
    // the functions below.
    int32_t iPhoneInput_get_touchCount()
    {
        return GetTouchCount();
    }

    // The index is passed on without a range check here; an index outside the touch count is left
    // to InputRecords::VisibleTouch.
    Touch iPhoneInput_GetTouch(int32_t index)
    {
        return InputRecords::VisibleTouch(index);
    }

    // Booleans cross to scripts as a ScriptingBool of 1 or 0, hence the explicit choice.
    ScriptingBool iPhoneInput_get_multiTouchEnabled()
    {
        return IsMultiTouchEnabled() ? 1 : 0;
    }

    // Any nonzero value from the script counts as true.
    void iPhoneInput_set_multiTouchEnabled(ScriptingBool enabled)
    {
        SetMultiTouchEnabled(enabled != 0);
    }

    Vector3f iPhoneInput_get_acceleration()
    {
        return GetAcceleration();
    }

    int32_t iPhoneInput_get_accelerationEventCount()
    {
        return GetAccelerationEventCount();
    }

    // As with GetTouch, the index is not compared with the event count here;
    // InputRecords::QueuedAccelerationEvent receives it as given.
    AccelerationEvent iPhoneInput_GetAccelerationEvent(int32_t index)
    {
        return InputRecords::QueuedAccelerationEvent(index);
    }

    int32_t iPhoneInput_get_orientation()
    {
        return GetDeviceOrientation();
    }

    LocationInfo iPhoneInput_get_lastLocation()
    {
        // The message is only a warning: the call goes on and returns the last location in every
        // state. Each read while the service is in a state other than Running prints again, so a
        // script that polls will repeat it.
        if (GetLocationServiceStatus() != LocationServiceStatus::Running)
            PrintConsole("Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus "
                         "before querying last location.\n");
        return GetLastLocation();
    }
} // namespace

// Each name is the managed class and method that the function answers for; a property appears as
// its get_ or set_ method, so the strings must follow any renaming on the managed side.
void RegisteriPhoneInputBindings()
{
    InternalCalls::Register("FenraEngine.iPhoneInput::get_touchCount", iPhoneInput_get_touchCount);
    InternalCalls::Register("FenraEngine.iPhoneInput::GetTouch", iPhoneInput_GetTouch);
    InternalCalls::Register("FenraEngine.iPhoneInput::get_multiTouchEnabled", iPhoneInput_get_multiTouchEnabled);
    InternalCalls::Register("FenraEngine.iPhoneInput::set_multiTouchEnabled", iPhoneInput_set_multiTouchEnabled);
    InternalCalls::Register("FenraEngine.iPhoneInput::get_acceleration", iPhoneInput_get_acceleration);
    InternalCalls::Register("FenraEngine.iPhoneInput::get_accelerationEventCount",
                            iPhoneInput_get_accelerationEventCount);
    InternalCalls::Register("FenraEngine.iPhoneInput::GetAccelerationEvent", iPhoneInput_GetAccelerationEvent);
    InternalCalls::Register("FenraEngine.iPhoneInput::get_orientation", iPhoneInput_get_orientation);
    InternalCalls::Register("FenraEngine.iPhoneInput::get_lastLocation", iPhoneInput_get_lastLocation);
}
