/*
 * Runs one frame of the player and keeps the player's pause state. PlayerLoop presents the
 * previous frame, advances time, integrates loading, reads input, runs the fixed steps, then the
 * per-frame scripts, animation, physics and network, and finally renders and cleans up. Managers
 * are fetched by pointer and skipped when absent, so the same loop serves runs without audio,
 * physics or a window. Small helpers wrap the steps to add their duration to the shared frame
 * timings and to tell an optional observer which script phase is running. A static flag keeps the
 * loop from being entered again from within itself.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMessageQueue.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/TempBlockList.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <chrono>
#include <cmath>

namespace
{
    PlayerLoopPhaseObserver s_PhaseObserver = nullptr;
    FrameTimings s_FrameTimings;
    bool s_InsidePlayerLoop = false;
    bool s_FirstPlayerLoop = true;
    int32_t s_PlayerPause = PlayerPause::kRunning;

    // Nanoseconds from a steady clock, which does not go backwards, so the unsigned difference of
    // two readings cannot wrap below zero.
    uint64_t Ticks()
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    /// Adds the ticks a step takes to one field of the record.
    template <class Step> void Timed(uint64_t& field, Step step)
    {
        const uint64_t before = Ticks();
        step();
        // Adds instead of assigning, because a step may run several times in a frame: two physics
        // steps of 300 and 500 ticks leave 800 in the field.
        field += Ticks() - before;
    }

    /// Runs a script part of the frame, telling the phase observer where the frame is.
    template <class Step> void InPhase(PlayerLoopPhase phase, Step step)
    {
        if (s_PhaseObserver != nullptr)
            s_PhaseObserver(phase);
        step();
        // The observer is told Idle, not the phase that was active before, so a phase run inside
        // another would end the outer one early for the observer.
        if (s_PhaseObserver != nullptr)
            s_PhaseObserver(PlayerLoopPhase::Idle);
    }

    GameManager* ManagerInSlot(int32_t slot)
    {
        // The cast is unchecked: the slot must hold a GameManager or null.
        return static_cast<GameManager*>(GetGameManager(slot));
    }

    GameManager* PhysicsManager()
    {
        return ManagerInSlot(ManagerSlot::kPhysicsManager);
    }

    void UpdateAudio(bool fixedStep)
    {
        if (AudioManager* audio = GetAudioManagerPtr())
            fixedStep ? audio->FixedUpdate() : audio->Update();
    }

    /// In a fixed step the fixed-step animation list, otherwise the per-frame list.
    void UpdateAnimation()
    {
        if (AnimationManager* animation = GetAnimationManagerPtr())
            Timed(s_FrameTimings.animationTime, [animation] { animation->Update(); });
    }

    void RunDelayedCalls(int32_t mask, PlayerLoopPhase phase)
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            InPhase(phase,
                    [calls, mask] { Timed(s_FrameTimings.delayedCallTime, [calls, mask] { calls->Update(mask); }); });
    }

    template <class Manager> void RunBehaviourPass(Manager* manager, uint64_t& field, PlayerLoopPhase phase)
    {
        // Without a manager the observer hears nothing of the phase either. The timing field is
        // passed in because Update and LateUpdate add to the same one.
        if (manager != nullptr)
            InPhase(phase, [manager, &field] { Timed(field, [manager] { manager->Update(); }); });
    }

    bool IsDeviceValid()
    {
        // Without a device (a run that renders nothing) the null device has lost nothing either.
        return GetGfxDevice().IsValidState();
    }

    /// The mouse messages to what lies under the mouse, after the immediate-mode GUI had its events this frame.
    void SendMouseEvents()
    {
        const MonoManager* scripts = GetMonoManagerPtr();
        MonoMethod* method = scripts != nullptr ? scripts->GetCommonClasses().sendMouseEvents : nullptr;
        if (method != nullptr)
            CallStaticMonoMethod(method, nullptr);
    }

    void UpdateMouseInsideWindow()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        InputManager* input = GetInputManagerPtr();
        if (screen == nullptr || input == nullptr)
            return;
        const Vector2f& position = input->GetMousePosition();
        // Both edges count as inside: in a window 800 wide, x = 0 and x = 800 are in and 800.5 is
        // out.
        const bool inside = position.x >= 0.0f && position.x <= static_cast<float>(screen->GetWidth()) &&
                            position.y >= 0.0f && position.y <= static_cast<float>(screen->GetHeight());
        screen->SetMouseInsideWindow(inside);
    }

    void BeginPlayerFrame(bool batchMode)
    {
        GfxDevice& device = GetGfxDevice();
        // What is presented is the frame drawn by the previous call, which is why PlayerLoop skips
        // this function the first time. Clearing the counters and timings here leaves the last
        // frame's figures readable between two calls.
        if (!batchMode)
            device.PresentFrame();
        device.GetFrameStats().ClearCounters();
        ResetFrameTimings();
    }

    void RunFixedSteps(TimeManager* time)
    {
        int32_t steps = 0;
        if (time != nullptr)
        {
            // Runs as many steps as the time manager grants, which may be none in a short frame
            // and several after a long one.
            while (time->StepFixedTime())
            {
                GameManager* physics = PhysicsManager();
                // Once per batch, before the first step: with three steps due, BeginFixedSteps
                // runs once and FixedStep three times. With no step due it isn't called, whereas
                // EndFixedSteps runs every frame.
                if (steps == 0 && physics != nullptr)
                    physics->BeginFixedSteps();
                UpdateAudio(true);
                RunBehaviourPass(GetFixedBehaviourManagerPtr(), s_FrameTimings.fixedBehaviourTime,
                                 PlayerLoopPhase::FixedUpdate);
                UpdateAnimation();
                // Looked up again instead of reusing the pointer from the top of the step, since
                // scripts have run in between.
                if (GameManager* stepping = PhysicsManager())
                    Timed(s_FrameTimings.physicsTime, [stepping] { stepping->FixedStep(); });
                RunDelayedCalls(DelayedCallMode::kFixedStep, PlayerLoopPhase::FixedStep);
                ++steps;
            }
        }
        s_FrameTimings.fixedStepCount = steps;
    }

    void NetworkUpdates()
    {
        if (GameManager* network = ManagerInSlot(ManagerSlot::kNetworkManager))
            network->NetworkUpdate();
        if (GameManager* masterServer = ManagerInSlot(ManagerSlot::kMasterServerInterface))
            masterServer->NetworkUpdate();
    }

    void Render(bool batchMode, bool performRendering)
    {
        // Three outcomes matter here. With a valid device, rendering wanted and no batch mode, the
        // frame is drawn. With an invalid device it is logged and skipped, end-of-frame calls
        // included. In batch mode with a valid device nothing is drawn, but the end-of-frame calls
        // still run if rendering was asked for.
        const bool valid = IsDeviceValid();
        if (!batchMode && performRendering && valid)
        {
            Timed(s_FrameTimings.renderTime,
                  []
                  {
                      if (RenderManager* cameras = GetRenderManagerPtr())
                      {
                          cameras->RenderOffscreenCameras();
                          cameras->RenderCameras();
                      }
                      // The viewport and pixel projection over the whole window, for the GUI drawn next.
                      SetupPixelCorrectCoordinates();
                      if (GUIManager* gui = GetGUIManagerPtr())
                          InPhase(PlayerLoopPhase::GUI, [gui] { gui->Repaint(); });
                      // Runs inside the timed step, so the duration of these calls counts in both
                      // renderTime and delayedCallTime.
                      RunEndOfFrameCalls();
                  });
        }
        else if (!valid)
            FENRA_LOG_AT(LogMode::Log, "Runtime/Misc/Player", __LINE__,
                         "Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0);
        else if (batchMode && performRendering)
            RunEndOfFrameCalls();
    }
} // namespace

FrameTimings& GetFrameTimings()
{
    return s_FrameTimings;
}

void ResetFrameTimings()
{
    s_FrameTimings = FrameTimings();
}

void SetPlayerLoopPhaseObserver(PlayerLoopPhaseObserver observer)
{
    s_PhaseObserver = observer;
}

void RunEndOfFrameCalls()
{
    RunDelayedCalls(DelayedCallMode::kEndOfFrame, PlayerLoopPhase::EndOfFrame);
}

bool PlayerLoop(bool batchMode, bool performRendering)
{
    // A script or callback that ends up here during a frame gets an error and a return value of
    // true. The flag is left set because the outer call is still running and clears it itself.
    if (s_InsidePlayerLoop)
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Misc/Player", __LINE__, "PlayerLoop called recursively!", 0);
        return true;
    }
    s_InsidePlayerLoop = true;

    if (!batchMode)
        UpdateMouseInsideWindow();
    if (!s_FirstPlayerLoop)
        BeginPlayerFrame(batchMode);
    s_FirstPlayerLoop = false;
    GetGfxDevice().BeginFrame();

    TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr)
    {
        // The wait for the target frame rate comes before Update, so the new frame's time is taken
        // after the pause and not before it.
        time->WaitForTargetFrameRate(GetTargetFrameRate());
        time->Update();
    }
    UpdateAllWebStreams();
    // The background loader integrates what its thread finished.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    if (time != nullptr)
    {
        // The culling scene learns which renderers went unseen, by the culling frame's low 16 bits.
        ReleaseInvisibleSlots(time->GetCullFrameCount() & 0xFFFF);
        // Raised after the release above, which therefore works with the count of the frame just
        // culled; the culling later in this frame uses the new one. The mask makes a count of
        // 65537 look like 1.
        time->IncreaseCullFrameCount();
    }
    // Temporary render textures idle for more than 15 frames are destroyed, cached text meshes idle for 6 frames
    // or more deleted.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect();
    TextMeshGenerator2::GarbageCollect();

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->ProcessInput();
    RunDelayedCalls(DelayedCallMode::kFrameStart, PlayerLoopPhase::FrameStart);

    // A time scale within a millionth of zero counts as stopped, so a tiny rounding remainder
    // still gives physics its paused update.
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
    {
        if (GameManager* physics = PhysicsManager())
            physics->PausedUpdate();
    }
    RunFixedSteps(time);
    if (GameManager* physics = PhysicsManager())
        physics->EndFixedSteps();

    // Remembered before the GUI events, which may give a text field the focus; the end of the
    // frame compares against it.
    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput();
    if (GUIManager* gui = GetGUIManagerPtr())
        InPhase(PlayerLoopPhase::GUI, [gui] { gui->DoGUIEvents(); });
    SendMouseEvents();
    RunBehaviourPass(GetBehaviourManagerPtr(), s_FrameTimings.behaviourTime, PlayerLoopPhase::Update);
    RunDelayedCalls(DelayedCallMode::kFrame, PlayerLoopPhase::Frame);
    // After Update and before LateUpdate, so late scripts see the poses of this frame.
    UpdateAnimation();
    if (GameManager* physics = PhysicsManager())
        physics->FrameUpdate();
    NetworkUpdates();
    RunBehaviourPass(GetLateBehaviourManagerPtr(), s_FrameTimings.behaviourTime, PlayerLoopPhase::LateUpdate);
    // The same mask as after Update, so calls that became due in between, for instance from
    // LateUpdate, needn't wait for the next frame.
    RunDelayedCalls(DelayedCallMode::kFrame, PlayerLoopPhase::LateFrame);
    UpdateAudio(false);
    ParticleEmitter::UpdateAllParticleSystems();

    // Decided once for the preparation steps below. Render asks the device again, as scripts can
    // still run before it.
    const bool renderable = performRendering && IsDeviceValid();
    if (renderable)
    {
        if (GameManager* physics = PhysicsManager())
            physics->BeforeRender();
    }
    Renderer::UpdateAllDirtyRenderers();
    // Skinning writes vertex buffers: only while the device can take them.
    if (renderable)
        Timed(s_FrameTimings.rendererTime, [] { UpdateAllSkinnedMeshes(); });

    GetScriptMessageQueue().SendMessage();
    if (UpdateManager* updates = GetUpdateManagerPtr())
        Timed(s_FrameTimings.behaviourTime, [updates] { updates->Update(); });

    Render(batchMode, performRendering);
    // One-frame renderers last one frame, whether or not anything drew them.
    ClearIntermediateRenderersAtFrameEnd();

    GetGfxDevice().EndFrame();
    // Screen changes requested during the frame are applied after the device has ended it, so they
    // don't take effect halfway through drawing.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyPendingChanges();
    if (input != nullptr)
        input->InputEndFrame();
    IncrementFontFrameCounter();
    // Acts only on the change from no text input to text input within this frame, so axes held at
    // that moment don't stay pressed while the user types. A field that already had the input
    // causes no reset.
    if (input != nullptr && input->GetTextFieldInput() && !textFieldInputBefore)
        input->ResetInputAxes();
    // Memory taken from the frame scratch must not be kept past this point.
    gFrameScratch.ReleaseBlocks(false);

    s_InsidePlayerLoop = false;
    return true;
}

void SetPlayerPause(int32_t pause)
{
    // Asking for the current state does nothing, and a full pause isn't weakened to a quiet one.
    // The other way round, from quiet to full, goes through and sends the pause message.
    if (pause == s_PlayerPause || (s_PlayerPause == PlayerPause::kPaused && pause == PlayerPause::kPausedQuietly))
        return;
    // Before the build settings are loaded the request is dropped without changing the state, so
    // the caller has to ask again later.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPause(pause != PlayerPause::kRunning);
    // Applies to pausing and resuming alike.
    if (TimeManager* time = GetTimeManagerPtr())
        time->UsePauseStepNext();

    switch (pause)
    {
        case PlayerPause::kPaused:
            if (ScreenManager* screen = GetScreenManagerPtr())
            {
                screen->SetMouseInsideWindow(false);
                screen->SetAllowCursorLock(false);
            }
            // The state is stored before the message goes out, so a script that asks for it in its
            // handler gets the new value, and one that requests the same pause again returns at
            // the first check.
            s_PlayerPause = pause;
            SendMessageToEveryActiveGameObject(kApplicationPause, MessageData::FromBool(true));
            break;
        // Audio and time are handled as for a full pause, but scripts get no message and the
        // cursor settings stay as they are.
        case PlayerPause::kPausedQuietly:
            s_PlayerPause = pause;
            break;
        default:
            // Each value other than the two pauses resumes the player. Input is reset before the
            // scripts hear of it, so they don't act on keys from before the pause. The message is
            // sent even after a quiet pause, which had announced nothing.
            ResetInput();
            s_PlayerPause = pause;
            SendMessageToEveryActiveGameObject(kApplicationPause, MessageData::FromBool(false));
            break;
    }
}

int32_t GetPlayerPause()
{
    return s_PlayerPause;
}

// Sets the bare value, with none of the audio, time, input or message effects of SetPlayerPause.
void SetPlayerPauseState(int32_t pause)
{
    s_PlayerPause = pause;
}

// Returns the loop to its state before the first frame, so the next call again skips presenting.
// The phase observer stays installed.
void ResetPlayerLoopState()
{
    s_InsidePlayerLoop = false;
    s_FirstPlayerLoop = true;
    s_PlayerPause = PlayerPause::kRunning;
    ResetFrameTimings();
}
