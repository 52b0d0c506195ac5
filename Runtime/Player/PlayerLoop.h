#pragma once
// One frame of the engine (PlayerLoop), the player's pause state and the frame's profile record.
//
// The order of the steps in PlayerLoop is what scripts, physics, animation and rendering rely on. Every step is a
// direct call of its subsystem (the device, time, input, screen, render, audio and animation managers, the
// background loader, the culling scene, the render-buffer pool, text meshes and fonts, the delayed calls, the
// behaviour lists, the GUI, the queued script messages, the streamed bundles), skipped while its manager does not
// exist; the physics, network and master-server steps are the hooks of the managers in their table slots. Main
// thread only.

#include <cstdint>

/// The frame's profile record: tick-counter differences (nanoseconds) summed over the frame.
struct FrameTimings
{
    uint64_t fixedBehaviourTime = 0;
    uint64_t physicsTime = 0;
    uint64_t behaviourTime = 0;
    uint64_t delayedCallTime = 0;
    /// The skinned meshes' update.
    uint64_t rendererTime = 0;
    uint64_t animationTime = 0;
    uint64_t renderTime = 0;
    int32_t fixedStepCount = 0;
};

FrameTimings& GetFrameTimings();
void ResetFrameTimings();

/// The parts of a frame in which scripts run, in the order a frame runs them (GUI also runs once before Update for
/// the queued input events). The fixed-step pair runs once per fixed step the frame owes, which may be never.
enum class PlayerLoopPhase
{
    /// Between the script parts, and between frames.
    Idle,
    /// The delayed calls at the start of the frame (the first Start of new scripts).
    FrameStart,
    FixedUpdate,
    /// The delayed calls after each fixed step (coroutines waiting for the fixed update).
    FixedStep,
    Update,
    /// The delayed calls after Update (coroutines that yielded null or waited for seconds).
    Frame,
    LateUpdate,
    /// The delayed calls after LateUpdate.
    LateFrame,
    /// The GUI scripts: the queued input events before Update, and the repaint after LateFrame.
    GUI,
    /// The delayed calls at the end of the frame (coroutines waiting for the end of the frame).
    EndOfFrame,
};

/// Told as each script part of the frame begins, and with Idle as it ends; null for none.
using PlayerLoopPhaseObserver = void (*)(PlayerLoopPhase phase);
/// The one hook of the frame, and it points up for a reason: the script test host, above every layer, watches
/// which script part is running.
void SetPlayerLoopPhaseObserver(PlayerLoopPhaseObserver observer);

/// One frame. batchMode skips presenting, the mouse-inside update and the rendering of cameras; performRendering
/// false skips rendering altogether. Always true; a call from inside a frame logs an error and does nothing.
bool PlayerLoop(bool batchMode, bool performRendering);
/// The end-of-frame delayed calls and coroutines.
void RunEndOfFrameCalls();

namespace PlayerPause
{
    constexpr int32_t kRunning = 0;
    constexpr int32_t kPausedQuietly = 1;
    constexpr int32_t kPaused = 2;
} // namespace PlayerPause

/// Pauses or resumes the player; pausing and resuming send "OnApplicationPause" to every active game object.
void SetPlayerPause(int32_t pause);
int32_t GetPlayerPause();
/// Stores the state without any of the above (shutdown holds the player still this way).
void SetPlayerPauseState(int32_t pause);

/// Back to the state of program start: not inside a frame, the next frame is the first, running, zero timings.
void ResetPlayerLoopState();
