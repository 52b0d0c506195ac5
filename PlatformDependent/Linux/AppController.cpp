/*
 * Drives a player through start-up, a loop of frames and shutdown on top of SDL and a GL context.
 * Launch makes the context, layer and view surface in the middle of start-up; RunFrame then
 * handles waiting events, advances the optional fixed clock, calls Repaint and paces. Quitting
 * sets m_Quit, which the frame methods test again after steps that can end the player. The engine
 * reaches the surface through globally registered hooks, which the destructor takes back before it
 * destroys what they lead to. The termination flag and the screenshot rectangle live at file
 * scope, because a signal handler and a plain function pointer cannot carry the shell.
 */
#include "PlatformDependent/Linux/AppController.h"

#include "PlatformDependent/Linux/CurlWWW.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "PlatformDependent/Linux/PlayerReplayScene.h"
#include "PlatformDependent/Linux/SDLLibrary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <csignal>
#include <cstdio>

namespace
{
    // A volatile sig_atomic_t is a type a signal handler can write portably, so a request is only
    // noted here and RunFrame acts on it on the main thread.
    volatile std::sig_atomic_t s_TerminationRequested = 0;

    void PrintLifeCycle(const char* line)
    {
        std::printf("%s\n", line);
        // Flushed line by line, or the text would wait in the C library's buffer when standard
        // output is a pipe or a file.
        std::fflush(stdout);
    }

    // Neither this nor IsLandscape holds for AutoRotation or Unknown, so one is not the opposite
    // of the other.
    bool IsPortrait(int32_t orientation)
    {
        return orientation == ScreenOrientation::Portrait || orientation == ScreenOrientation::PortraitUpsideDown;
    }

    bool IsLandscape(int32_t orientation)
    {
        return orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight;
    }

    // Bounds of the current view surface. They must be written again whenever the surface is
    // recreated, or screenshots would use the old size.
    ScreenshotRect s_ScreenshotRect;

    ScreenshotRect ScreenshotRectOfSurface()
    {
        return s_ScreenshotRect;
    }

    // The on-screen keyboard is the window system's text input, which stays on for the GUI's text fields as well;
    // showing only tells the input method where the keyboard's area is.
    void ShowTextInput(const Rectf& area)
    {
        SDL_Rect rect = {static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.width),
                         static_cast<int>(area.height)};
        OpenedSDL().setTextInputRect(&rect);
        OpenedSDL().startTextInput();
    }

    // Does nothing on purpose: stopping text input here would also cut off the GUI's text fields.
    void HideTextInput() {}

    // The view is the window itself: the one view renders.
    PlatformView* RenderingViewOf(PlatformView* mainView)
    {
        return mainView;
    }
} // namespace

/// The context's framebuffer is the layer's colour storage.
class AppController::Layer : public ViewLayer
{
public:
    explicit Layer(GLContext& context) : m_Context(context) {}

    int32_t GetWidth() const override
    {
        // The context's own width stands in when there is no window, as in a headless run.
        int32_t width = m_Context.GetWidth();
        if (SDL_Window* window = m_Context.GetWindow())
            OpenedSDL().getWindowSize(window, &width, nullptr);
        return width;
    }
    int32_t GetHeight() const override
    {
        int32_t height = m_Context.GetHeight();
        if (SDL_Window* window = m_Context.GetWindow())
            OpenedSDL().getWindowSize(window, nullptr, &height);
        return height;
    }
    // Pixels per window unit: a context 2048 pixels wide behind a window 1024 units wide gives
    // 2.0. Without a window both widths are the same number and the scale is 1, as it is for a
    // zero width, which must not become a divisor.
    float GetScreenScale() const override
    {
        const int32_t points = GetWidth();
        return points > 0 ? static_cast<float>(m_Context.GetWidth()) / static_cast<float>(points) : 1.0f;
    }
    bool AllocateColorStorage(uint32_t colorFormat, uint32_t& framebuffer, bool& hasDepth) override
    {
        // A framebuffer name means something only within its own context, so the call fails unless
        // this layer's context is the current one.
        if (GLContext::GetCurrent() != &m_Context)
            return false;
        // The drawable may have changed since the last allocation, for instance after
        // SwapWindowSides, so its size is read again first. The requested colour format plays no
        // part, since the storage already belongs to the context.
        m_Context.RefreshDrawableSize();
        framebuffer = m_Context.GetMainFramebuffer();
        hasDepth = true;
        return true;
    }
    bool Present() override
    {
        m_Context.Present();
        return true;
    }

private:
    GLContext& m_Context;
};

AppController::AppController(const PlayerOptions& options, std::string dataFolder)
    : m_Options(options), m_DataFolder(std::move(dataFolder))
{
    // The flag outlives a shell; a request left over from an earlier one would otherwise end this
    // player in its first RunFrame.
    s_TerminationRequested = 0;
    // Having a clock also turns pacing off: StartPacing and PaceFrame both do nothing when m_Clock
    // is set.
    if (m_Options.fixedClock)
        m_Clock = std::make_unique<FixedFrameClock>(kFramePeriod);
}

// The order matters: first the player, then the hooks that lead back to this shell, then the
// surface and the device, which still need the context. The layer holds a reference to the context
// and so goes before it, and SDL stays up until the context is gone.
AppController::~AppController()
{
    // A shell that never quit (one driven frame by frame) still owns a running player, whose audio output and
    // loading threads would otherwise outlive it and meet the process's exit handlers.
    if (m_PlayerRunning && !m_Quit)
        QuitPlayer();
    m_PlayerRunning = false;
    SetPresentRoutine(nullptr);
    SetScreenshotSources(nullptr, nullptr);
    SetMainView(nullptr, nullptr);
    SetKeyboardPlatform(KeyboardPlatform());
    if (m_SurfaceCreated)
        DestroyViewSurface(m_Surface);
    DestroyGfxDevice();
    m_Layer.reset();
    m_Context.reset();
    if (m_SDLStarted)
        OpenedSDL().quit();
}

void AppController::SetTouchReplay(TouchReplay replay)
{
    m_Replay = std::move(replay);
    // Set after the move, because the assignment replaces m_Replay as a whole. The scene is built
    // over m_Input, the translator that window events use as well.
    m_Replay.SetScene(MakePlayerReplayScene(m_Input));
}

void AppController::RequestTermination()
{
    s_TerminationRequested = 1;
}

int AppController::Run()
{
    // Launch is also false when the player quits within its first two frames, for example with
    // m_Options.frames at 1; the status is then 0 rather than 1.
    if (!Launch())
        return m_ExitStatus;
    while (RunFrame())
    {
    }
    return m_ExitStatus;
}

bool AppController::Launch()
{
    PrintLifeCycle("-> applicationDidFinishLaunching()");
    // The window system's events and text input come through SDL; a headless player has neither, and does not
    // load the library at all.
    if (!m_Options.headless && GetSDLLibrary() != nullptr)
    {
        // Our own handlers below: the signals end the player through the orderly forced quit.
        OpenedSDL().setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The hint has to come before this call, as SDL decides on its signal handlers while it
        // initialises. A failure here does not stop the launch: m_SDLStarted stays false, and
        // polling, text input and the final SDL quit are skipped.
        m_SDLStarted = OpenedSDL().init(SDL_INIT_EVENTS) == 0;
    }
    if (m_SDLStarted)
    {
        OpenedSDL().startTextInput();
        KeyboardPlatform keyboard;
        keyboard.show = &ShowTextInput;
        keyboard.hide = &HideTextInput;
        SetKeyboardPlatform(keyboard);
    }
    GetDeviceOrientation();

    // The window waits for the player settings (its shape follows the starting orientation, its buffer their
    // colour depth), which the first half of start-up loads.
    bool started = StartPlayerBeforeWindow(m_DataFolder);
    if (started)
    {
        PlayerWindow window;
        GfxApi api = GfxApi::None;
        window.created = CreateWindowAndSurface(window.width, window.height, api);
        // The lambda copies api, so it must be made after CreateWindowAndSurface has filled that
        // in; made earlier it would hold GfxApi::None.
        window.createDevice = [api] { return CreateGfxDevice(api) != nullptr; };
        started = StartPlayerWithWindow(window);
    }
    if (!started)
    {
        // RunFrame refuses to run from here on. m_PlayerRunning is still false, so the destructor
        // does not try to quit a player that never started.
        m_Quit = true;
        m_ExitStatus = 1;
        return false;
    }
    m_PlayerRunning = true;
    DetectSurfaceExtensions();
    StartPacing();
    // These two frames go straight to Repaint, without handling events, advancing the fixed clock
    // or pacing.
    Repaint();
    if (!m_Quit)
        Repaint();
    return !m_Quit;
}

void AppController::ChooseWindowSize(int32_t& width, int32_t& height) const
{
    // Each side is chosen separately: a positive command-line value first, then the stored
    // preference, then the default.
    width =
        m_Options.width > 0 ? m_Options.width : PlayerPrefs::GetInt("Screenmanager Resolution Width", kDefaultLongSide);
    height = m_Options.height > 0 ? m_Options.height
                                  : PlayerPrefs::GetInt("Screenmanager Resolution Height", kDefaultShortSide);
    // A stored preference may be zero or negative. Both sides then fall back together, so 0 by 600
    // becomes 1024 by 768 and not a mixture.
    if (width <= 0 || height <= 0)
    {
        width = kDefaultLongSide;
        height = kDefaultShortSide;
    }
    // The window takes the shape of the orientation the player settings start in.
    const ScreenManager* screen = GetScreenManagerPtr();
    const int32_t requested = screen != nullptr ? screen->GetRequestedOrientation() : 0;
    // With the defaults, a portrait start turns 1024 by 768 into 768 by 1024. A size that already
    // has the right shape, or is square, stays as it is.
    if ((IsLandscape(requested) && height > width) || (IsPortrait(requested) && width > height))
        std::swap(width, height);
}

// Makes what the second half of start-up draws into. The three arguments are outputs and are
// written only on success; after a failure, the destructor releases the context and layer made so
// far.
bool AppController::CreateWindowAndSurface(int32_t& width, int32_t& height, GfxApi& api)
{
    GLContext::Settings settings;
    ChooseWindowSize(settings.width, settings.height);
    settings.api = m_Options.gles1 ? GfxApi::OpenGLES11 : GfxApi::OpenGLES20;
    if (!m_Context)
    {
        m_Context =
            m_Options.headless ? GLContext::CreateHeadless(settings) : GLContext::CreateWindowed("Fenra", settings);
        if (!m_Context)
            return false;
    }
    if (SDL_Window* window = m_Context->GetWindow())
    {
        // An option of zero or above overrides the preference, and only 1 means full screen. A
        // negative one leaves the choice to the stored preference, which defaults to a window.
        const bool fullScreen = m_Options.fullScreen >= 0
                                    ? m_Options.fullScreen == 1
                                    : PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 0) != 0;
        if (fullScreen)
            OpenedSDL().setWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Asked for after the full-screen switch, which can give the window another size than the
        // one in settings.
        int32_t points[2] = {0, 0};
        OpenedSDL().getWindowSize(window, &points[0], &points[1]);
        m_Input.SetWindowSize(points[0], points[1]);
    }
    else
        m_Input.SetWindowSize(settings.width, settings.height);

    m_Layer = std::make_unique<Layer>(*m_Context);
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const bool use32Bit = player == nullptr || player->Use32BitDisplayBuffer();
    if (!CreateViewSurface(*m_Layer, use32Bit ? kViewColorFormatRGBA8 : kViewColorFormatRGB565, kViewDepthFormat16,
                           GetAntialiasingSampleCount(0), m_Surface))
        return false;
    m_SurfaceCreated = true;
    SetPresentRoutine([this] { PresentMainSurface(); });
    SetScreenshotSources(&ScreenshotRectOfSurface, &ReadViewSurfacePixels);
    s_ScreenshotRect = {0, 0, static_cast<int32_t>(m_Surface.width), static_cast<int32_t>(m_Surface.height)};
    // The shell's address is only an opaque handle here. It is no PlatformView object and must
    // never be dereferenced as one.
    SetMainView(reinterpret_cast<PlatformView*>(this), &RenderingViewOf);

    SetViewportToViewSurface(m_Surface);
    width = static_cast<int32_t>(m_Surface.width);
    height = static_cast<int32_t>(m_Surface.height);
    api = m_Context->GetApi();
    return true;
}

// An interval of 2 gives 30 frames a second on a 60 Hz display. The result is kept so that
// PaceFrame does not wait a second time.
void AppController::StartPacing()
{
    // Two refreshes a frame where the display paces; otherwise each frame sleeps out the rest of its 1/30 s.
    if (!m_Clock && m_Context && m_Context->GetWindow() != nullptr)
        m_PacedBySwapInterval = OpenedSDL().glSetSwapInterval(2) == 0;
}

void AppController::PresentMainSurface()
{
    // RecreateSurface can fail and leave m_SurfaceCreated false; presenting is then skipped.
    if (m_Layer && m_SurfaceCreated)
        PresentViewSurface(*m_Layer, m_Surface);
}

void AppController::PumpMainThread()
{
    SDL_Event event;
    // m_Quit is tested before each poll, since an event may shut the player down halfway through
    // the queue; later events then stay unhandled.
    while (m_SDLStarted && !m_Quit && OpenedSDL().pollEvent(&event))
        HandleEvent(event);
    PumpWebRequests();
    ManagedReleaseQueue::Drain();
}

bool AppController::RunFrame()
{
    if (m_Quit)
        return false;
    // Taken before the events are handled, so the time they cost counts towards the frame's 1/30
    // s.
    const double frameStart = GetTimeSinceStartup();
    PumpMainThread();
    if (!m_Quit && s_TerminationRequested != 0)
        WillTerminate();
    if (m_Quit)
        return false;
    // Moves on once per display frame, paused or not.
    if (m_Clock)
        m_Clock->AdvanceFrame();
    Repaint();
    if (!m_Quit)
        StepScriptedFocus();
    if (!m_Quit)
        PaceFrame(frameStart);
    return !m_Quit;
}

// Plays one loss of focus and at most one return. With loseFocusAfter 10 and focusReturnFrames 3,
// focus goes after engine frame 10 and comes back three RunFrame calls later. The countdown uses
// calls because m_FrameCount stands still during the pause; with focusReturnFrames at 0 the focus
// stays lost.
void AppController::StepScriptedFocus()
{
    if (m_Options.loseFocusAfter <= 0)
        return;
    if (!m_ScriptedFocusLost && m_FrameCount >= m_Options.loseFocusAfter)
    {
        m_ScriptedFocusLost = true;
        m_ScriptedFocusReturnsIn = m_Options.focusReturnFrames;
        WillResignActive();
    }
    else if (m_ScriptedFocusReturnsIn > 0 && --m_ScriptedFocusReturnsIn == 0)
        DidBecomeActive();
}

void AppController::PaceFrame(double frameStart)
{
    if (m_Clock || m_PacedBySwapInterval)
        return;
    // A frame that took 20 ms sleeps about 13.3 ms. One that took 40 ms is 6.7 ms late and still
    // gives up 1 ms, while one less than 1 ms late does not sleep.
    const double remaining = kFramePeriod - (GetTimeSinceStartup() - frameStart);
    if (remaining < -0.001)
        SleepForSeconds(0.001);
    else if (remaining > 0.0)
        SleepForSeconds(remaining);
}

void AppController::HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
    {
        RequestClose();
        return;
    }
    if (event.type == SDL_WINDOWEVENT)
    {
        switch (event.window.event)
        {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                WillResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                DidBecomeActive();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                RequestClose();
                return;
            default:
                break;
        }
    }
    // Focus events are passed on too, after the pause or resume. Both close cases have returned by
    // now, as the player may already be shut down.
    m_Input.HandleEvent(event);
}

void AppController::Repaint()
{
    if (m_Quit)
        return;
    // Read once, so that the replay, the quit request and the frame count agree even if the pause
    // state changes during the frame.
    const bool running = GetPlayerPause() == PlayerPause::kRunning;
    // A recorded frame's touches arrive as the window's would: between the frames before it, stamped with the
    // frame's time on the frame clock, so a replay repeats whatever the real clock does.
    if (running)
    {
        // m_FrameCount holds finished frames, so the coming one is one higher: the first is frame
        // 1 at 1/30 s, the thirtieth falls at 1.0 s.
        const int32_t frame = m_FrameCount + 1;
        m_Replay.DeliverFrame(frame, frame * kFramePeriod);
    }
    UpdatePlayerInput();
    // The last frame asked for is the one in which the quit is requested, as a script would.
    if (running && m_Options.frames > 0 && m_FrameCount + 1 >= m_Options.frames)
    {
        // With frames at 95 the request is made when 94 frames are finished, so the player ends
        // with a count of 95.
        if (InputManager* input = GetInputManagerPtr())
            input->QuitApplication();
    }
    const bool quit = RunPlayerFrame();
    // Counted before the quit is handled, so that the last frame is included.
    if (running)
        ++m_FrameCount;
    if (quit)
    {
        FinishQuit();
        return;
    }
    // A recorded close comes after its frame, as the window's close button between two frames.
    if (m_Replay.TakeClose() && RequestClose())
        return;
    ApplyRequestedOrientation();
    m_Watchdog.AfterFrame();
}

// Called once the player has been shut down. The context and surface still exist at this point,
// which is what allows a last screenshot.
void AppController::FinishQuit()
{
    // The finished last frame is still in the surface: it was never presented.
    if (!m_Options.screenshotPath.empty() && m_SurfaceCreated)
    {
        BindViewSurface(m_Surface);
        CaptureScreenshotToPath(m_Options.screenshotPath);
        // No further frame will come, so the capture is taken right here.
        TakePendingScreenshot();
    }
    m_Quit = true;
    m_ExitStatus = 0;
}

void AppController::ApplyRequestedOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    int32_t target = screen->GetRequestedOrientation();
    // Auto-rotation keeps whatever orientation is current and so leaves through the test below.
    if (target == ScreenOrientation::AutoRotation)
        target = m_CurrentOrientation;
    if (target == ScreenOrientation::Unknown || target == m_CurrentOrientation)
        return;

    const bool windowIsPortrait = m_Surface.height > m_Surface.width;
    // Only a change between portrait and landscape turns the window; LandscapeLeft to
    // LandscapeRight is merely recorded.
    const bool shapeChanges = (IsPortrait(target) && !windowIsPortrait) || (IsLandscape(target) && windowIsPortrait);
    const bool resized = shapeChanges && SwapWindowSides();
    // Recorded even if the window could not turn, or each following frame would try again.
    screen->SetCurrentOrientation(target);
    m_CurrentOrientation = target;
    if (resized)
    {
        RecreateSurface();
        // Two frames at the new size, shown once.
        SetSuppressPresent(true);
        // These extra frames bypass Repaint, so m_FrameCount does not include them.
        RunPlayerFrame();
        RunPlayerFrame();
        GetGfxDevice().FinishRendering();
        SetSuppressPresent(false);
        PresentMainSurface();
    }
}

bool AppController::SwapWindowSides()
{
    if (!m_Context)
        return false;
    if (SDL_Window* window = m_Context->GetWindow())
    {
        int32_t width = 0;
        int32_t height = 0;
        OpenedSDL().getWindowSize(window, &width, &height);
        OpenedSDL().setWindowSize(window, height, width);
        m_Input.SetWindowSize(height, width);
        return true;
    }
    // Headless, the context's own framebuffer stands for the window and turns with it.
    if (!m_Context->ResizeHeadless(m_Context->GetHeight(), m_Context->GetWidth()))
        return false;
    m_Input.SetWindowSize(m_Context->GetWidth(), m_Context->GetHeight());
    return true;
}

void AppController::RecreateSurface()
{
    DestroyViewSurface(m_Surface);
    // Both formats are read from m_Surface after its destruction, so DestroyViewSurface has to
    // leave those fields intact.
    m_SurfaceCreated = CreateViewSurface(*m_Layer, m_Surface.colorFormat, m_Surface.depthFormat,
                                         GetAntialiasingSampleCount(0), m_Surface);
    const int32_t width = static_cast<int32_t>(m_Surface.width);
    const int32_t height = static_cast<int32_t>(m_Surface.height);
    // The screenshot rectangle, the screen manager and the viewport each hold the size and have to
    // change together.
    s_ScreenshotRect = {0, 0, width, height};
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSize(width, height);
    SetViewportToViewSurface(m_Surface);
}

void AppController::WillResignActive()
{
    PrintLifeCycle("-> applicationDidResignActive()");
    // A repeated loss prints its line again but pauses only once.
    if (m_PausedByResign)
        return;
    PausePlayer(true);
    m_PausedByResign = true;
}

void AppController::DidBecomeActive()
{
    PrintLifeCycle("-> applicationDidBecomeActive()");
    // A gain without an earlier loss must not resume a player that something else paused.
    if (m_PausedByResign)
        PausePlayer(false);
    m_PausedByResign = false;
}

void AppController::WillTerminate()
{
    PrintLifeCycle("-> applicationWillTerminate()");
    if (m_Quit)
        return;
    // Scripts get no say in this path, unlike in RequestClose, where ShutdownPlayer may be
    // refused.
    QuitPlayer();
    FinishQuit();
}

bool AppController::RequestClose()
{
    if (m_Quit)
        return true;
    // A refusal leaves m_Quit untouched, and the frames simply go on.
    if (!ShutdownPlayer(true, false))
        return false;
    FinishQuit();
    return true;
}
