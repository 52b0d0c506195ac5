// Bindings of FenraEngine.iPhoneSettings (scripting-api/platform/iPhoneSettings.cs): the screen manager's
// orientation, the idle timer, the device facts and the location service.

#include "Runtime/Input/LocationService.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Answers Unknown while there is no screen manager, so a script can read the orientation at
    // that time without an error.
    int32_t iPhoneSettings_get_screenOrientation()
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetScreenOrientation() : ScreenOrientation::Unknown;
    }

    // A request, applied by the shell after the frame; the number is passed on as it is.
    void iPhoneSettings_set_screenOrientation(int32_t orientation)
    {
        // With no screen manager the request is dropped, not kept for later.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetRequestedOrientation(orientation);
    }

    // Derived from the getter above and true for Portrait alone. False therefore does not prove
    // landscape: every other orientation gives it, and so does Unknown when there is no screen
    // manager.
    ScriptingBool iPhoneSettings_get_verticalOrientation()
    {
        return iPhoneSettings_get_screenOrientation() == ScreenOrientation::Portrait ? 1 : 0;
    }

    // Turns the screen at once, to portrait or to landscape left.
    void iPhoneSettings_set_verticalOrientation(ScriptingBool vertical)
    {
        // Uses SetCurrentOrientation where set_screenOrientation uses SetRequestedOrientation,
        // which is the difference between turning now and asking for a turn. False picks landscape
        // left in particular, and without a screen manager the call does nothing.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetCurrentOrientation(vertical != 0 ? ScreenOrientation::Portrait
                                                        : ScreenOrientation::LandscapeLeft);
    }

    // The idle timer's flag is read and written through free functions, so this pair does not
    // depend on a screen manager.
    ScriptingBool iPhoneSettings_get_screenCanDarken()
    {
        return GetScreenCanDarken() ? 1 : 0;
    }

    void iPhoneSettings_set_screenCanDarken(ScriptingBool canDarken)
    {
        SetScreenCanDarken(canDarken != 0);
    }

    // This and the four getters after it ask the engine on each read and turn the answer into a
    // managed string; nothing is cached here.
    MonoString* iPhoneSettings_get_uniqueIdentifier()
    {
        return MonoStringNewFromStd(GetDeviceUniqueIdentifier());
    }

    MonoString* iPhoneSettings_get_name()
    {
        return MonoStringNewFromStd(GetDeviceName());
    }

    MonoString* iPhoneSettings_get_model()
    {
        return MonoStringNewFromStd(GetDeviceModel());
    }

    MonoString* iPhoneSettings_get_systemName()
    {
        return MonoStringNewFromStd(GetSystemName());
    }

    MonoString* iPhoneSettings_get_systemVersion()
    {
        return MonoStringNewFromStd(GetSystemVersion());
    }

    // Scripts receive the enum's number, so the managed enum has to use the same numbering as the
    // native one.
    int32_t iPhoneSettings_get_internetReachability()
    {
        return static_cast<int32_t>(GetInternetReachability());
    }

    // Passed on as a plain number, with no mapping here.
    int32_t iPhoneSettings_get_generation()
    {
        return GetDeviceGeneration();
    }

    // The same status that iPhoneInput's last location is checked against: a script that sees
    // Running here can read the location without the console warning.
    int32_t iPhoneSettings_get_locationServiceStatus()
    {
        return GetLocationServiceStatus();
    }

    // Tells whether the user allows the service, which is a separate question from whether it is
    // running; the status getter answers that one.
    ScriptingBool iPhoneSettings_get_locationServiceEnabledByUser()
    {
        return IsLocationServiceEnabledByUser() ? 1 : 0;
    }

    // Both distances are in metres and are passed on without a range check here.
    void iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracyInMeters, float updateDistanceInMeters)
    {
        // Accuracy and distance filter are set before the start, so the service begins with this
        // call's values and not with those of an earlier one.
        SetLocationDesiredAccuracy(desiredAccuracyInMeters);
        SetLocationDistanceFilter(updateDistanceInMeters);
        StartLocationService();
    }

    // Resets neither the accuracy nor the filter; the next start through this class sets both
    // again.
    void iPhoneSettings_StopLocationServiceUpdates()
    {
        StopLocationService();
    }
} // namespace

// The strings name managed methods, with properties as their get_ and set_ methods. A function's
// parameters and return type must match the managed declaration, because the name alone ties the
// two together.
void RegisteriPhoneSettingsBindings()
{
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_screenOrientation", iPhoneSettings_get_screenOrientation);
    InternalCalls::Register("FenraEngine.iPhoneSettings::set_screenOrientation", iPhoneSettings_set_screenOrientation);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_verticalOrientation",
                            iPhoneSettings_get_verticalOrientation);
    InternalCalls::Register("FenraEngine.iPhoneSettings::set_verticalOrientation",
                            iPhoneSettings_set_verticalOrientation);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_screenCanDarken", iPhoneSettings_get_screenCanDarken);
    InternalCalls::Register("FenraEngine.iPhoneSettings::set_screenCanDarken", iPhoneSettings_set_screenCanDarken);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_uniqueIdentifier", iPhoneSettings_get_uniqueIdentifier);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_name", iPhoneSettings_get_name);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_model", iPhoneSettings_get_model);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_systemName", iPhoneSettings_get_systemName);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_systemVersion", iPhoneSettings_get_systemVersion);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_internetReachability",
                            iPhoneSettings_get_internetReachability);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_generation", iPhoneSettings_get_generation);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_locationServiceStatus",
                            iPhoneSettings_get_locationServiceStatus);
    InternalCalls::Register("FenraEngine.iPhoneSettings::get_locationServiceEnabledByUser",
                            iPhoneSettings_get_locationServiceEnabledByUser);
    InternalCalls::Register("FenraEngine.iPhoneSettings::StartLocationServiceUpdates",
                            iPhoneSettings_StartLocationServiceUpdates);
    InternalCalls::Register("FenraEngine.iPhoneSettings::StopLocationServiceUpdates",
                            iPhoneSettings_StopLocationServiceUpdates);
}
