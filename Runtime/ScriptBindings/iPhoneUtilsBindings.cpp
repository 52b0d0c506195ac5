// Bindings of FenraEngine.iPhoneUtils (scripting-api/platform/iPhoneUtils.cs): full-screen movies, which this
// platform skips with a warning, and vibration, which it does not have.

#include "Runtime/Math/Color.h"
#include "Runtime/Misc/FullScreenMovie.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Shared by the two entry points below, which differ only in the isURL flag. The control and
    // scaling modes go through as plain numbers, unchecked here.
    void PlayMovie(MonoString* location, const ColorRGBAf* background, int32_t controlMode, int32_t scalingMode,
                   bool isURL)
    {
        // The colour arrives by pointer, and a null one is replaced by a default-constructed
        // ColorRGBAf, so the conversion to ColorRGBA32 below has a value to work on in either
        // case.
        const ColorRGBAf colour = background != nullptr ? *background : ColorRGBAf();
        PlayFullScreenMovie(MonoStringToStd(location), ColorRGBA32::FromColorRGBAf(colour), controlMode, scalingMode,
                            isURL);
    }

    // The location is a path here, so isURL is false.
    void iPhoneUtils_INTERNAL_CALL_PlayMovie(MonoString* path, const ColorRGBAf* background, int32_t controlMode,
                                             int32_t scalingMode)
    {
        PlayMovie(path, background, controlMode, scalingMode, false);
    }

    // The same call with the location marked as a URL.
    void iPhoneUtils_INTERNAL_CALL_PlayMovieURL(MonoString* url, const ColorRGBAf* background, int32_t controlMode,
                                                int32_t scalingMode)
    {
        PlayMovie(url, background, controlMode, scalingMode, true);
    }

    // No vibration motor is reachable on this platform: nothing happens.
    void iPhoneUtils_Vibrate() {}
} // namespace

void RegisteriPhoneUtilsBindings()
{
    InternalCalls::Register("FenraEngine.iPhoneUtils::INTERNAL_CALL_PlayMovie", iPhoneUtils_INTERNAL_CALL_PlayMovie);
    InternalCalls::Register("FenraEngine.iPhoneUtils::INTERNAL_CALL_PlayMovieURL",
                            iPhoneUtils_INTERNAL_CALL_PlayMovieURL);
    // Registered although it does nothing, so that a script's call still finds a native function.
    InternalCalls::Register("FenraEngine.iPhoneUtils::Vibrate", iPhoneUtils_Vibrate);
}
