#pragma once
// The time manager keeps three clocks: the frame clock, advanced once per player-loop frame; the fixed clock,
// advanced in steps of the fixed timestep inside the fixed-step loop; and the real-time clock since start-up.
// Everything that asks for "the time" reads the exposed holder, which shows the fixed clock while a fixed step
// runs and the frame clock otherwise. It also paces frames to the target frame rate. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

/// One clock's state.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;
    double m_LastFrameTime = 0.0;
    float m_DeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_InvDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    FENRA_OBJECT(TimeManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Once per player-loop frame: advances the frame clock.
    void Update();
    /// The condition of the fixed-step loop: true when one more fixed step fits before the frame time (the step
    /// then runs with the fixed clock exposed).
    bool StepFixedTime();
    /// Sleeps, then spins, until 1/rate seconds (less 0.1 ms) have passed since the previous frame started.
    void WaitForTargetFrameRate(int32_t rate);

    void ResetTime();
    /// The next Update steps by 0.02 s (scaled), however long the player was paused.
    void UsePauseStepNext() { m_FirstFrameAfterPause = true; }
    void DidLoadLevel();
    void SetTime(double time);

    void SetFixedDeltaTime(float deltaTime);
    void SetMaximumDeltaTime(float maximumStep);
    /// Refuses scales outside [0, 100) with an error and keeps the old one.
    void SetTimeScale(float scale);
    /// Above 0, every frame advances time by 1/rate regardless of real time.
    void SetCaptureFramerate(int32_t rate) { m_CaptureFramerate = rate; }

    /// Completes the fixed clock from the loaded "Fixed Timestep".
    void AfterLoad(AfterLoadMode mode) override;
    /// Clamps the fixed timestep to [0.0001, 10] and keeps the maximum step at least that long.
    void CheckConsistency() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", 0x0800);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 0x0800);
        transfer.Transfer(m_TimeSpeedScale, "m_TimeScale", 0x0800);
    }

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeSpeedScale; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    /// Seconds of real time since the last reset.
    double GetRealtime() const;
    /// True while the exposed values are those of a fixed step.
    bool IsUsingFixedTimeStep() const { return m_ActiveFixedStep; }

    int32_t GetCullFrameCount() const { return m_CullFrameCount; }
    void IncreaseCullFrameCount() { ++m_CullFrameCount; }

    /// The reference time of the frame pacer.
    double GetLastFrameStartTime() const { return m_LastFrameStartTime; }

private:
    void AdvanceDynamicDelta(float deltaTime);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;

    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;

    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    int32_t m_CullFrameCount = 0;
    int32_t m_CaptureFramerate = 0;

    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeStartOfFrame = 0.0;

    bool m_ActiveFixedStep = false;
    float m_TimeSpeedScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;

    double m_LastFrameStartTime = 0.0;
};

/// The manager in slot 7.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

/// The frame rate scripts ask for (-1: none). Process-wide.
int32_t GetScriptTargetFrameRate();
void SetScriptTargetFrameRate(int32_t rate);

/// The pacer's rate from the script's rate, the current quality level's vSyncCount (0 when there are no quality
/// settings) and the screen's refresh rate: a positive vSyncCount paces to refresh / vSyncCount (60 Hz assumed
/// when the refresh rate is unknown); no rate at all means 1000 frames a second, and 1000 is the ceiling.
int32_t CalculateTargetFrameRate(int32_t scriptRate, int32_t vSyncCount, int32_t refreshRate);
/// The pacer's rate now: the script's rate and the current quality level's vertical sync at the screen's rate.
int32_t GetTargetFrameRate();
