/*
 * Tests the shell from launch to teardown with the engine really running, on a headless context
 * and a small data folder written for the purpose. The fixture launches the shell with both output
 * streams captured; the tests then run frames one at a time and pass hand-made SDL events to
 * HandleEvent. Results are read from the shell and from the engine's global managers, so a test
 * shows whether a change in one arrived in the other. Callbacks planted in the engine report
 * through file-scope variables, which outlive a single test. The orientation mapping at the end
 * needs no shell.
 */
#include "PlatformDependent/Linux/AppController.h"

#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" occurs twice in "aaa".
    size_t CountOf(const std::string& text, const std::string& line)
    {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    /// A headless shell on the fixed clock over a freshly written data folder; the test drives its frames.
    class AppControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_Options.headless = true;
            m_Options.fixedClock = true;
            // Unequal sides make a swap of width and height visible, and explicit sizes keep the
            // stored resolution out of the test.
            m_Options.width = 64;
            m_Options.height = 48;
        }

        // The shell copies m_Options, so a test has to change them before this call. The shell is
        // kept even when launching fails, which lets a test look at its exit state; only a failure
        // to write the data leaves m_Shell null. Output of later frames needs a capture of its
        // own.
        bool Launch(bool writeData = true)
        {
            if (writeData && !PlayerTest::BuildDataFolder(m_Data.Path()))
                return false;
            m_Shell = std::make_unique<AppController>(m_Options, m_Data.Path());
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            // Kept in a variable so that both captures are closed before returning; googletest
            // allows just one open capture per stream.
            const bool launched = m_Shell->Launch();
            m_Output = ::testing::internal::GetCapturedStdout();
            m_Errors = ::testing::internal::GetCapturedStderr();
            return launched;
        }

        SDL_Event Mouse(uint32_t type, int32_t x, int32_t y)
        {
            SDL_Event event{};
            event.type = type;
            // SDL_Event is a union, and motion and button events keep their position in different
            // members, so each type must fill its own.
            if (type == SDL_MOUSEMOTION)
            {
                event.motion.x = x;
                event.motion.y = y;
                // Marks the left button as held, which makes the motion a drag.
                event.motion.state = SDL_BUTTON_LMASK;
            }
            else
            {
                event.button.button = SDL_BUTTON_LEFT;
                event.button.x = x;
                event.button.y = y;
                event.button.clicks = 1;
            }
            return event;
        }

        SDL_Event Window(uint8_t what)
        {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = what;
            return event;
        }

        // Members are destroyed in reverse order, so the shell goes before the data folder and the
        // preferences file.
        ScopedPlayerPrefsFile m_Preferences;
        TemporaryFolder m_Data;
        PlayerOptions m_Options;
        std::unique_ptr<AppController> m_Shell;
        std::string m_Output;
        std::string m_Errors;
    };
} // namespace

// The first half of start-up fails here, so CreateWindowAndSurface is not reached and the context
// stays null.
TEST_F(AppControllerTest, MissingMainDataEndsStartUpBeforeAnyWindow)
{
    EXPECT_FALSE(Launch(false));
    EXPECT_TRUE(m_Shell->HasQuit());
    EXPECT_EQ(m_Shell->GetExitStatus(), 1);
    EXPECT_EQ(m_Shell->GetContext(), nullptr) << "no window exists";
    // Compared as a whole, so the text has to match what the engine prints letter for letter.
    EXPECT_EQ(m_Errors, "No mainData file was found, quitting player!\n   engine intialization failed\n")
        << "the user learns why on standard error";
    EXPECT_EQ(m_Output.find("intialization failed"), std::string::npos)
        << "the console stays silent before the player settings exist";
    EXPECT_NE(m_Output.find("-> applicationDidFinishLaunching()\n"), std::string::npos);
}

// A fresh process boots the player, runs it and quits: LeakSanitizer checks that nothing is left behind.
TEST_F(AppControllerTest, BootsRunsFramesAndQuitsCleanly)
{
    // The second watchdog line is due in frame 91, 90 frames after the first, so 95 frames are
    // enough to see both.
    m_Options.frames = 95;
    ASSERT_TRUE(Launch()) << m_Errors;
    EXPECT_EQ(m_Shell->GetFrameCount(), 2) << "launching runs two frames at once";
    EXPECT_TRUE(IsPlayerStarted());
    EXPECT_NE(LoadingTest::FindGameObject("Start"), nullptr) << "the first scene is loaded";
    EXPECT_EQ(GetScreenManager().GetWidth(), 64);
    EXPECT_EQ(GetScreenManager().GetHeight(), 48);
    // The member starts at 0; ApplyRequestedOrientation took over the requested orientation during
    // the launch frames.
    EXPECT_EQ(m_Shell->GetCurrentOrientation(), ScreenOrientation::LandscapeLeft);

    ::testing::internal::CaptureStdout();
    while (m_Shell->RunFrame())
    {
    }
    // The first registration line was printed while launching, so both captures are joined before
    // counting.
    const std::string output = m_Output + ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_Shell->GetExitStatus(), 0);
    EXPECT_EQ(m_Shell->GetFrameCount(), 95) << "the quit is requested in the last frame asked for";
    EXPECT_EQ(CountOf(output, "-> force accelerometer registration\n"), 2u)
        << "in the first frame and 90 frames later while no samples arrive";
    // The shell still exists at this point, which shows that the quit in the last frame tore the
    // engine down and not the destructor.
    EXPECT_FALSE(IsPlayerStarted());
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(Object::FindAllDerivedObjects(Object::kClassID, nullptr), 0) << "the engine is torn down";
    // With m_Quit set, the destructor must not quit the player a second time.
    m_Shell.reset();
}

// A shell driven frame by frame and destroyed without a quit still shuts its player down, so no engine thread (the
// audio output's, the loader's) outlives it into the process's exit.
TEST_F(AppControllerTest, AShellDestroyedWithoutAQuitShutsItsPlayerDown)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    ASSERT_TRUE(m_Shell->RunFrame());
    ASSERT_TRUE(IsPlayerStarted());
    // The player is running and m_Quit is false, the one combination in which the destructor calls
    // QuitPlayer itself.
    m_Shell.reset();
    EXPECT_FALSE(IsPlayerStarted());
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(Object::FindAllDerivedObjects(Object::kClassID, nullptr), 0) << "the engine is torn down";
}

namespace
{
    int s_QuitMessages = 0;
    // Makes CountQuit cancel one quit; the callback clears it again after each message it counts.
    bool s_CancelNextQuit = false;
    // Counted on the transform of "Start" (the camera's game object has one too).
    void CountQuit(Fenra::Component* receiver, int32_t, MessageData&)
    {
        if (std::string(receiver->GetName()) != "Start")
            return;
        ++s_QuitMessages;
        if (s_CancelNextQuit)
            GetInputManager().CancelQuitApplication();
        s_CancelNextQuit = false;
    }
} // namespace

TEST_F(AppControllerTest, ClosingTheWindowIsAQuitScriptsMayCancel)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    MessageHandler::RegisterMessageHandler(Transform::kClassID, kApplicationQuit, &CountQuit, 0);
    MessageHandler::BuildTables();
    s_CancelNextQuit = true;

    SDL_Event close{};
    close.type = SDL_QUIT;
    // ShutdownPlayer is refused this time, so RequestClose returns false before it gets to
    // FinishQuit.
    m_Shell->HandleEvent(close);
    EXPECT_EQ(s_QuitMessages, 1);
    EXPECT_FALSE(m_Shell->HasQuit()) << "the game's exit screen cancelled the first quit";
    EXPECT_EQ(GetPlayerPause(), PlayerPause::kRunning);
    EXPECT_FALSE(GetInputManager().GetShouldQuit());
    EXPECT_TRUE(m_Shell->RunFrame()) << "the player runs on";

    // The first message cleared s_CancelNextQuit, so the same event now goes through.
    m_Shell->HandleEvent(close);
    EXPECT_EQ(s_QuitMessages, 2);
    EXPECT_TRUE(m_Shell->HasQuit());
    EXPECT_EQ(m_Shell->GetExitStatus(), 0);
    EXPECT_FALSE(m_Shell->RunFrame());
}

TEST_F(AppControllerTest, TerminationIsAForcedQuitNoScriptCancels)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    MessageHandler::RegisterMessageHandler(Transform::kClassID, kApplicationQuit, &CountQuit, 0);
    MessageHandler::BuildTables();
    // The callback does ask to cancel, and the test shows that a forced quit sends its message but
    // ignores the answer.
    s_CancelNextQuit = true;
    // The counter is shared by the tests of a process, so it starts from zero here.
    s_QuitMessages = 0;

    AppController::RequestTermination();
    ::testing::internal::CaptureStdout();
    // RequestTermination only sets the flag. This call finds it after handling events and ends the
    // player before any Repaint.
    EXPECT_FALSE(m_Shell->RunFrame());
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("-> applicationWillTerminate()\n"), std::string::npos);
    EXPECT_EQ(s_QuitMessages, 1);
    EXPECT_TRUE(m_Shell->HasQuit());
    EXPECT_EQ(m_Shell->GetExitStatus(), 0);
}

TEST_F(AppControllerTest, LosingFocusPausesOnceAndRegainingItResumes)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    const int32_t frames = m_Shell->GetFrameCount();
    ::testing::internal::CaptureStdout();
    m_Shell->HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    // The repeated loss must print its line without pausing again, so that a single gain is enough
    // to resume.
    m_Shell->HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(GetPlayerPause(), PlayerPause::kPaused);
    // A paused player has not quit, so RunFrame still returns true although no engine frame is
    // counted.
    EXPECT_TRUE(m_Shell->RunFrame());
    EXPECT_EQ(m_Shell->GetFrameCount(), frames) << "no engine frame runs while paused";

    m_Shell->HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(GetPlayerPause(), PlayerPause::kRunning);
    EXPECT_TRUE(m_Shell->RunFrame());
    EXPECT_EQ(m_Shell->GetFrameCount(), frames + 1);
    // The fixed clock also advanced during the paused frame, so the plain difference would be two
    // periods, about 0.067 s. The expected 0.02 s shows that the pause does not leak into the
    // step.
    EXPECT_FLOAT_EQ(GetTimeManager().GetDeltaTime(), 0.02f) << "the first frame after a pause steps 0.02 s";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "-> applicationDidResignActive()\n-> applicationDidResignActive()\n-> applicationDidBecomeActive()\n");
    EXPECT_TRUE(std::filesystem::exists(m_Preferences.GetPath())) << "pausing saves the preferences";
}

TEST_F(AppControllerTest, TheMouseIsTouchZeroThroughTheEventEntry)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    // Pressed and released between two frames: began in the next frame, ended in the one after.
    m_Shell->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 8));
    // Both events arrive before a frame has run. The release must not swallow the press, or a
    // quick click would never be seen.
    m_Shell->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 10, 8));
    ASSERT_TRUE(m_Shell->RunFrame());
    Touch touch;
    ASSERT_EQ(GetTouchCount(), 1);
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, TouchPhase::Began);
    EXPECT_EQ(touch.fingerId, 0);
    EXPECT_FLOAT_EQ(touch.position.x, 10.0f);
    // Window coordinates count down from the top, so y 8 in a window 48 high becomes 40.
    EXPECT_FLOAT_EQ(touch.position.y, 48.0f - 8.0f) << "screen coordinates start at the bottom";
    ASSERT_TRUE(m_Shell->RunFrame());
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and must be gone in the next.
    ASSERT_TRUE(m_Shell->RunFrame());
    EXPECT_EQ(GetTouchCount(), 0);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    m_Shell->HandleEvent(key);
    // No frame runs in between: the key counts as held as soon as the event is handled.
    EXPECT_TRUE(GetInputManager().GetKey(27)) << "escape reaches the input manager as key code 27";
}

namespace
{
    // Collects the steps in the order they ran, which is what the test compares.
    std::vector<std::string> s_FrameSteps;
    void RequestQuit(Object*, void*)
    {
        s_FrameSteps.push_back("quit requested");
        GetInputManager().QuitApplication();
    }
    void EndOfFrame(Object*, void*)
    {
        s_FrameSteps.push_back("end of frame");
    }
} // namespace

TEST_F(AppControllerTest, AScriptsQuitRequestEndsThePlayerAfterThatFrame)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    Object* target = LoadingTest::FindGameObject("Start");
    ASSERT_NE(target, nullptr);
    // Neither call has a delay, so both fall due in the next frame; only their mode decides where
    // in that frame they run.
    GetDelayedCallManager().CallDelayed(&RequestQuit, PPtr<Object>(target), 0.0f, nullptr, 0.0f, nullptr,
                                        DelayedCallMode::kFrame);
    GetDelayedCallManager().CallDelayed(&EndOfFrame, PPtr<Object>(target), 0.0f, nullptr, 0.0f, nullptr,
                                        DelayedCallMode::kEndOfFrame);
    const int32_t frames = m_Shell->GetFrameCount();
    // The quit is requested inside this frame, and the same call already returns false, with no
    // extra frame after it.
    EXPECT_FALSE(m_Shell->RunFrame());
    EXPECT_EQ(s_FrameSteps, (std::vector<std::string>{"quit requested", "end of frame"}))
        << "the rest of the frame, rendering included, runs first";
    EXPECT_EQ(m_Shell->GetFrameCount(), frames + 1);
    EXPECT_EQ(m_Shell->GetExitStatus(), 0);
    EXPECT_FALSE(IsPlayerStarted());
}

TEST_F(AppControllerTest, AnOrientationRequestTurnsTheHeadlessSurface)
{
    ASSERT_TRUE(Launch()) << m_Errors;
    // The pixel check further down relies on a camera that clears the surface.
    ASSERT_EQ(GetRenderManager().GetOnscreenCameras().size(), 1u) << "the scene's camera renders";
    EXPECT_EQ(m_Shell->GetSurface().width, 64.0f);
    EXPECT_EQ(m_Shell->GetSurface().height, 48.0f);

    GetScreenManager().SetRequestedOrientation(ScreenOrientation::Portrait);
    // The frame itself still runs at 64 by 48. After it, ApplyRequestedOrientation finds a
    // portrait target on a landscape surface, swaps the sides, recreates the surface and runs two
    // more frames at 48 by 64.
    ASSERT_TRUE(m_Shell->RunFrame());
    EXPECT_EQ(m_Shell->GetCurrentOrientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(m_Shell->GetSurface().width, 48.0f) << "width and height swap";
    EXPECT_EQ(m_Shell->GetSurface().height, 64.0f);
    EXPECT_EQ(m_Shell->GetContext()->GetWidth(), 48);
    EXPECT_EQ(m_Shell->GetContext()->GetHeight(), 64);
    EXPECT_EQ(GetScreenManager().GetWidth(), 48);
    EXPECT_EQ(GetScreenManager().GetHeight(), 64);
    EXPECT_EQ(GetRenderManager().GetWindowRect(), Rectf(0.0f, 0.0f, 48.0f, 64.0f));

    // The camera cleared the turned surface up to its new top-right corner.
    uint8_t corner[4] = {};
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Shell->GetSurface().mainFramebuffer);
    // Pixel 47, 63 is the last one of a 48 by 64 surface. Its row lies above the 48 rows of the
    // old size, so drawing that kept to the old viewport would not reach it.
    gGLES2.ReadPixels(47, 63, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Only red, green and blue are compared; alpha is left out.
    EXPECT_EQ(std::vector<uint8_t>(corner, corner + 3),
              std::vector<uint8_t>(PlayerTest::kBackground, PlayerTest::kBackground + 3));

    // Asks for the other landscape than the one at launch, so the size returns to 64 by 48 while
    // the orientation is a new one.
    GetScreenManager().SetRequestedOrientation(ScreenOrientation::LandscapeRight);
    ASSERT_TRUE(m_Shell->RunFrame());
    EXPECT_EQ(m_Shell->GetSurface().width, 64.0f) << "and back";
    EXPECT_EQ(m_Shell->GetSurface().height, 48.0f);
}

TEST(PlayerStartup, DefaultOrientationMapsToTheRequestedOne)
{
    // Each pair is the stored default and the expected request. The order is not preserved, as 2
    // gives 4 while 3 stays 3, and values outside 0 to 4, here 7 and -1, give 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {7, 0}, {-1, 0}};
    for (const auto& [defaultOrientation, requested] : cases)
        EXPECT_EQ(DefaultOrientationToRequested(defaultOrientation), requested) << defaultOrientation;
}
