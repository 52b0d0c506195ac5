/*
 * Advances the frame clock from real time, fits fixed steps in behind it and paces frames. Update
 * picks the next frame time and normally passes it to SetTime, which derives the delta and rebases
 * the real clock; AdvanceDynamicDelta then copies the result to the exposed holder. The player
 * loop calls Update, then StepFixedTime until it returns false, which exposes the frame clock
 * again. The free functions at the end work out the pacer's rate and give other code the clock,
 * with fallbacks where a manager is null.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kDefaultFixedTimestep = 0.02f;
    constexpr float kPauseStep = 0.02f;
    constexpr float kMinimumFixedTimestep = 0.0001f;
    constexpr float kMaximumFixedTimestep = 10.0f;
    // Two frames closer together than this still advance time by it, so time never stands still.
    constexpr double kMinimumFrameStep = static_cast<double>(0.00001f);
    constexpr int32_t kHighestFrameRate = 1000;

    int32_t s_ScriptTargetFrameRate = -1;

    // Deltas of 0.00001 or less, such as the 0 of a zero time scale, give 1 rather than a huge or
    // infinite inverse; 0.02 gives 50.
    float SafeInverse(float x)
    {
        return x > 1e-5f ? 1.0f / x : 1.0f;
    }

    float ClampFixedTimestep(float deltaTime)
    {
        return std::clamp(deltaTime, kMinimumFixedTimestep, kMaximumFixedTimestep);
    }
} // namespace

FENRA_IMPLEMENT_CLASS(TimeManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    // Must come before ResetTime, which divides by the fixed timestep; a new holder has 0 there.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime();
}

// A smoothed delta of 0 means no sample yet, so the first delta is taken whole. After that a fifth
// of the new delta is blended in: 0.02 followed by 0.1 gives 0.2 * 0.1 + 0.8 * 0.02 = 0.036.
void TimeManager::AdvanceDynamicDelta(float deltaTime)
{
    m_DynamicTime.m_DeltaTime = deltaTime;
    m_DynamicTime.m_InvDeltaTime = SafeInverse(deltaTime);
    if (m_DynamicTime.m_SmoothDeltaTime == 0.0f)
        m_DynamicTime.m_SmoothDeltaTime = deltaTime;
    else
        m_DynamicTime.m_SmoothDeltaTime = 0.2f * deltaTime + 0.8f * m_DynamicTime.m_SmoothDeltaTime;
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    const float deltaTime = time == 0.0 ? kPauseStep : static_cast<float>(time - m_DynamicTime.m_LastFrameTime);
    AdvanceDynamicDelta(deltaTime);
    // Moves the origin of the real clock so that it reads this time now. The next Update then
    // measures only the real time since this call, and time cut off by the cap or skipped by a
    // pause is not caught up.
    m_ZeroTime = GetTimeSinceStartup() - time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double current = m_DynamicTime.m_CurFrameTime;
    // Capture comes before the first-frame flags, so they stay set and take effect once capturing
    // ends.
    if (m_CaptureFramerate > 0)
    {
        SetTime(current + (1.0f / static_cast<float>(m_CaptureFramerate)) * m_TimeSpeedScale);
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        // The reset already gave this frame its 0.02 s delta.
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(current + kPauseStep * m_TimeSpeedScale);
        return;
    }

    const double realTime = GetTimeSinceStartup() - m_ZeroTime;
    m_RealtimeStartOfFrame = realTime;
    const double elapsed = realTime - current;
    if (elapsed > m_MaximumTimestep)
    {
        // The cap is applied before the scale: a 2 s frame at scale 2 with the default maximum of
        // 1/3 s advances time by 2/3 s.
        SetTime(current + m_MaximumTimestep * m_TimeSpeedScale);
    }
    else if (elapsed < kMinimumFrameStep)
    {
        SetTime(current + kMinimumFrameStep);
    }
    else if (std::fabs(m_TimeSpeedScale - 1.0f) < 1e-6f)
    {
        // Unscaled time follows the real clock itself, so rounding never makes it drift from real time.
        m_DynamicTime.m_LastFrameTime = current;
        // Written directly because SetTime would read the clock again and rebase on it, losing the
        // moment that passed since realTime was read.
        m_DynamicTime.m_CurFrameTime = realTime;
        AdvanceDynamicDelta(static_cast<float>(elapsed));
    }
    else
    {
        SetTime(current + static_cast<float>(elapsed) * m_TimeSpeedScale);
    }
}

// With a step of 0.02, a fixed time of 0.02 and a frame time of 0.07 this returns true at 0.04 and
// 0.06, then false because 0.08 is past the frame.
bool TimeManager::StepFixedTime()
{
    if (m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime > m_DynamicTime.m_CurFrameTime &&
        !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_ActiveFixedStep = false;
        return false;
    }

    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // After a reset one step runs at the unchanged fixed time.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_ActiveFixedStep = true;
    return true;
}

void TimeManager::WaitForTargetFrameRate(int32_t rate)
{
    double now = GetTimeSinceStartup();
    if (rate <= 0)
    {
        // The reference moves on even without a rate, so a rate set later is measured from the
        // latest frame.
        m_LastFrameStartTime = now;
        return;
    }
    const double period = 1.0 / rate - 0.0001;
    if (!(period > now - m_LastFrameStartTime))
    {
        m_LastFrameStartTime = now;
        return;
    }

    // Sleep for the bulk of the wait, then spin for the rest, which sleeping overshoots.
    SleepForSeconds(period - (now - m_LastFrameStartTime));
    double previousCheck = GetTimeSinceStartup();
    int32_t readsSinceCheck = 0;
    for (;;)
    {
        now = GetTimeSinceStartup();
        if (now - m_LastFrameStartTime >= period)
            break;
        if (++readsSinceCheck == 1000)
        {
            // A clock that does not move would keep us here for ever.
            if (now - previousCheck == 0.0)
                break;
            previousCheck = now;
            readsSinceCheck = 0;
        }
    }
    // Advance by exactly one period so a late frame does not push every later frame back.
    m_LastFrameStartTime += period;
}

// Restarts the clocks but keeps the time scale, the fixed and maximum steps, the cull counter and
// the pacer's reference.
void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // This player is always playing, so the first frame already has a delta.
    m_DynamicTime.m_DeltaTime = kPauseStep;
    m_DynamicTime.m_InvDeltaTime = 1.0f / kPauseStep;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;

    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
    m_RealtimeStartOfFrame = 0.0;
    m_ZeroTime = GetTimeSinceStartup();
    m_RealZeroTime = m_ZeroTime;
}

void TimeManager::DidLoadLevel()
{
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

// Measures from an origin that only ResetTime sets, so scaling, capping and SetTime do not affect
// it.
double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::SetFixedDeltaTime(float deltaTime)
{
    deltaTime = ClampFixedTimestep(deltaTime);
    m_FixedTime.m_DeltaTime = deltaTime;
    m_FixedTime.m_SmoothDeltaTime = deltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / deltaTime;
    m_MaximumTimestep = std::max(m_MaximumTimestep, deltaTime);
}

void TimeManager::SetMaximumDeltaTime(float maximumStep)
{
    m_MaximumTimestep = std::max(maximumStep, m_FixedTime.m_DeltaTime);
}

void TimeManager::SetTimeScale(float scale)
{
    // Negative scales would run time backwards; NaN fails both comparisons and is refused too.
    if (scale >= 0.0f && scale < 100.0f)
        m_TimeSpeedScale = scale;
    else
        FENRA_ERROR("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void TimeManager::AfterLoad(AfterLoadMode mode)
{
    // Only the timestep itself is loaded, so the values derived from it are rebuilt here. The
    // division needs it above 0, which the clamp in CheckConsistency ensures.
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    m_FixedTime.m_DeltaTime = ClampFixedTimestep(m_FixedTime.m_DeltaTime);
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.m_DeltaTime);
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetGameManager(ManagerSlot::kTimeManager));
}

int32_t GetScriptTargetFrameRate()
{
    return s_ScriptTargetFrameRate;
}

void SetScriptTargetFrameRate(int32_t rate)
{
    s_ScriptTargetFrameRate = rate;
}

// Integer division rounds down: 75 Hz with a vSyncCount of 2 gives 37. A script rate of 0 without
// vertical sync stays 0, which WaitForTargetFrameRate takes as no wait.
int32_t CalculateTargetFrameRate(int32_t scriptRate, int32_t vSyncCount, int32_t refreshRate)
{
    int32_t rate = scriptRate;
    if (vSyncCount > 0)
        rate = (refreshRate < 1 ? 60 : refreshRate) / vSyncCount;
    if (rate < 0)
        return kHighestFrameRate;
    return std::min(rate, kHighestFrameRate);
}

int32_t GetTargetFrameRate()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const ScreenManager* screen = GetScreenManagerPtr();
    const int32_t vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    const int32_t refreshRate = screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
    return CalculateTargetFrameRate(GetScriptTargetFrameRate(), vSyncCount, refreshRate);
}

double GetDelayedCallClockTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

int32_t GetDelayedCallClockFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void RestartLevelClock()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}
