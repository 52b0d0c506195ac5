#pragma once
// The application shell: the window, its events and the frame pacing around the player.
//
// Launching starts the player in two halves, making the window and view surface between them from the player
// settings the first half loaded; then two frames run at once. Each later display frame first handles what
// waits on the main thread (window and input events, web requests, releases asked for by managed finalizers), then runs
// Repaint: the frame's input, the player loop, the requested orientation and the accelerometer watchdog. Losing the
// window's focus pauses the player and regaining it resumes (the command line can lose and regain it on given
// frames, for headless runs, which have no focus); closing the window (or a recorded close) is a quit that scripts may
// cancel; SIGINT and SIGTERM end the player as the system would, with a forced quit. Frames are paced at 30 a second
// (the swap interval where the display allows, else by sleeping), or as fast as they run on the fixed clock. Life-cycle
// lines go to standard output. Main thread only; one shell per process.

#include "PlatformDependent/Linux/FixedFrameClock.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/PlayerOptions.h"
#include "PlatformDependent/Linux/SDLInputEvents.h"
#include "PlatformDependent/Linux/TouchReplay.h"
#include "PlatformDependent/Linux/ViewSurface.h"
#include "Runtime/Input/DeviceMotion.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <memory>
#include <string>

class AppController
{
public:
    static constexpr double kFramePeriod = 1.0 / 30.0;
    static constexpr int32_t kDefaultLongSide = 1024;
    static constexpr int32_t kDefaultShortSide = 768;

    AppController(const PlayerOptions& options, std::string dataFolder);
    /// Destroys the view surface, the graphics device, the context and the window.
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /// Launches, runs frames until the player quits and answers the exit status: 0 after an orderly quit, 1
    /// when start-up failed.
    int Run();

    /// Launching: the player starts and the first two frames run. False when start-up failed.
    bool Launch();
    /// One display frame. False once the player has quit.
    bool RunFrame();
    /// One window or input event; touches, the mouse and keys reach the engine through here.
    void HandleEvent(const SDL_Event& event);
    void Repaint();

    void WillResignActive();
    void DidBecomeActive();
    /// The system ends the application: a forced quit.
    void WillTerminate();
    /// The window's close button: a quit that scripts may cancel. True when the player quit.
    bool RequestClose();

    bool HasQuit() const { return m_Quit; }
    int GetExitStatus() const { return m_ExitStatus; }
    /// Frames the player loop ran (paused frames do not count).
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetCurrentOrientation() const { return m_CurrentOrientation; }
    const ViewSurface& GetSurface() const { return m_Surface; }
    const AccelerometerWatchdog& GetAccelerometerWatchdog() const { return m_Watchdog; }
    GLContext* GetContext() const { return m_Context.get(); }

    /// Recorded input, played into the input frame by frame beside the window's own, over the running scene.
    void SetTouchReplay(TouchReplay replay);

    /// Called from signal handlers: the next frame ends the player.
    static void RequestTermination();

private:
    class Layer;

    bool CreateWindowAndSurface(int32_t& width, int32_t& height, GfxApi& api);
    void ChooseWindowSize(int32_t& width, int32_t& height) const;
    void StartPacing();
    void PumpMainThread();
    void PaceFrame(double frameStart);
    void ApplyRequestedOrientation();
    /// Turns the window (or the headless framebuffer) by swapping its width and height; false when it cannot.
    bool SwapWindowSides();
    void RecreateSurface();
    void PresentMainSurface();
    void FinishQuit();
    /// The focus changes the command line asks for, after each display frame.
    void StepScriptedFocus();

    PlayerOptions m_Options;
    std::string m_DataFolder;
    std::unique_ptr<FixedFrameClock> m_Clock;
    std::unique_ptr<GLContext> m_Context;
    std::unique_ptr<Layer> m_Layer;
    ViewSurface m_Surface;
    SDLInputTranslator m_Input;
    TouchReplay m_Replay;
    AccelerometerWatchdog m_Watchdog;
    bool m_SDLStarted = false;
    bool m_SurfaceCreated = false;
    bool m_PacedBySwapInterval = false;
    bool m_PausedByResign = false;
    bool m_ScriptedFocusLost = false;
    int32_t m_ScriptedFocusReturnsIn = 0;
    /// The player started and has not been shut down: a shell destroyed in that state shuts it down itself.
    bool m_PlayerRunning = false;
    bool m_Quit = false;
    int m_ExitStatus = 0;
    int32_t m_FrameCount = 0;
    int32_t m_CurrentOrientation = 0;
};
