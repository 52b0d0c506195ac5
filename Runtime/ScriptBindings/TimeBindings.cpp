// Bindings of FenraEngine.Time (scripting-api/core/Time.cs): the time manager's clocks. Every value is read from
// the phase running now, so inside the fixed-step loop time and deltaTime are the fixed clock's.

#include "Runtime/Input/TimeManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

namespace
{
    // The clock is narrowed to float for scripts, and the step between neighbouring floats grows
    // with the value. At 100000 seconds it is 0.0078125 s, so two close moments late in a long
    // session can read as the same time.
    float Time_get_time()
    {
        return static_cast<float>(GetTimeManager().GetCurTime());
    }

    float Time_get_timeSinceLevelLoad()
    {
        return static_cast<float>(GetTimeManager().GetTimeSinceLevelLoad());
    }

    // Unlike the clocks, the delta is returned without a cast: it is a short span and does not
    // grow with the session.
    float Time_get_deltaTime()
    {
        return GetTimeManager().GetDeltaTime();
    }

    float Time_get_fixedTime()
    {
        return static_cast<float>(GetTimeManager().GetFixedTime());
    }

    float Time_get_fixedDeltaTime()
    {
        return GetTimeManager().GetFixedDeltaTime();
    }

    void Time_set_fixedDeltaTime(float step)
    {
        // The step goes to the manager unchanged, so any limit on it has to be applied there; a
        // script that needs the value in force should read the property back.
        GetTimeManager().SetFixedDeltaTime(step);
    }

    float Time_get_maximumDeltaTime()
    {
        return GetTimeManager().GetMaximumDeltaTime();
    }

    void Time_set_maximumDeltaTime(float step)
    {
        GetTimeManager().SetMaximumDeltaTime(step);
    }

    float Time_get_smoothDeltaTime()
    {
        return GetTimeManager().GetSmoothDeltaTime();
    }

    float Time_get_timeScale()
    {
        return GetTimeManager().GetTimeScale();
    }

    void Time_set_timeScale(float scale)
    {
        GetTimeManager().SetTimeScale(scale);
    }

    // This count and the rendered one below come from two separate manager calls, so neither
    // should be derived from the other.
    int32_t Time_get_frameCount()
    {
        return GetTimeManager().GetFrameCount();
    }

    int32_t Time_get_renderedFrameCount()
    {
        return GetTimeManager().GetRenderFrameCount();
    }

    // Narrowed to float like the other clocks, with the same loss of fine steps at large values.
    float Time_get_realtimeSinceStartup()
    {
        return static_cast<float>(GetTimeManager().GetRealtime());
    }

    int32_t Time_get_captureFramerate()
    {
        return GetTimeManager().GetCaptureFramerate();
    }

    void Time_set_captureFramerate(int32_t rate)
    {
        // As with the other setters of this file, the value is passed on without a check here.
        GetTimeManager().SetCaptureFramerate(rate);
    }
} // namespace

// Ties each script-side name to its function. The string has to match the class and method name of
// the managed declaration, so a rename must be made on both sides.
void RegisterTimeBindings()
{
    // Only fixedDeltaTime, maximumDeltaTime, timeScale and captureFramerate have a setter
    // registered as well; the other values can only be read through these bindings.
    InternalCalls::Register("FenraEngine.Time::get_time", Time_get_time);
    InternalCalls::Register("FenraEngine.Time::get_timeSinceLevelLoad", Time_get_timeSinceLevelLoad);
    InternalCalls::Register("FenraEngine.Time::get_deltaTime", Time_get_deltaTime);
    InternalCalls::Register("FenraEngine.Time::get_fixedTime", Time_get_fixedTime);
    InternalCalls::Register("FenraEngine.Time::get_fixedDeltaTime", Time_get_fixedDeltaTime);
    InternalCalls::Register("FenraEngine.Time::set_fixedDeltaTime", Time_set_fixedDeltaTime);
    InternalCalls::Register("FenraEngine.Time::get_maximumDeltaTime", Time_get_maximumDeltaTime);
    InternalCalls::Register("FenraEngine.Time::set_maximumDeltaTime", Time_set_maximumDeltaTime);
    InternalCalls::Register("FenraEngine.Time::get_smoothDeltaTime", Time_get_smoothDeltaTime);
    InternalCalls::Register("FenraEngine.Time::get_timeScale", Time_get_timeScale);
    InternalCalls::Register("FenraEngine.Time::set_timeScale", Time_set_timeScale);
    InternalCalls::Register("FenraEngine.Time::get_frameCount", Time_get_frameCount);
    InternalCalls::Register("FenraEngine.Time::get_renderedFrameCount", Time_get_renderedFrameCount);
    InternalCalls::Register("FenraEngine.Time::get_realtimeSinceStartup", Time_get_realtimeSinceStartup);
    InternalCalls::Register("FenraEngine.Time::get_captureFramerate", Time_get_captureFramerate);
    InternalCalls::Register("FenraEngine.Time::set_captureFramerate", Time_set_captureFramerate);
}
