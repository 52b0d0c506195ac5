/*
 * Checks the platform-neutral screen manager and the handheld one by observing what they pass on.
 * The handheld tests run on a fixture that starts each test at 320 x 480 in portrait and records
 * the window rectangles handed to the neighbour services, then compare sizes, rectangles and
 * stored preferences. The request tests use a subclass that records its calls, so they show what
 * ApplyPendingChanges and the cursor setters ask of a platform. The last test covers the life of
 * the global instance.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct WindowRect
    {
        float x, y, width, height;
    };
    std::vector<WindowRect> s_WindowRects;
    void RecordWindowRect(float x, float y, float width, float height)
    {
        s_WindowRects.push_back({x, y, width, height});
    }

    struct ResolutionCall
    {
        int32_t width, height;
        bool fullScreen;
        int32_t refreshRate;
    };

    // Records what the base class asks of a platform and switches full screen as a desktop would.
    class RecordingScreenManager : public ScreenManager
    {
    public:
        bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override
        {
            calls.push_back({width, height, fullScreen, refreshRate});
            // The base compares a full-screen request with the present state, so this must be
            // stored: without it IsFullScreen would stay false and a repeated request for full
            // screen would be applied again.
            m_FullScreen = fullScreen;
            return true;
        }
        void SetLockCursor(bool lock) override { lockCalls.push_back(lock); }
        void SetShowCursor(bool show) override { showCalls.push_back(show); }

        std::vector<ResolutionCall> calls;
        std::vector<bool> lockCalls;
        std::vector<bool> showCalls;
    };

    class ScreenManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_WindowRects.clear();
            GetNeighbourServices().setWindowRect = RecordWindowRect;
            // SetSize stores the size and nothing else, so the list of rectangles is still empty
            // when the test body starts.
            m_Screen.SetSize(320, 480);
        }
        void TearDown() override { ResetNeighbourServices(); }

        // Declared before the screen, so it is constructed first, destroyed after it, and covers
        // the screen's whole life.
        ScopedPlayerPrefsFile m_Prefs;
        ScreenManagerIPhone m_Screen;
    };
} // namespace

TEST_F(ScreenManagerTest, LandscapeOrientationSwapsTheSidesAndStoresThem)
{
    ASSERT_EQ(m_Screen.GetScreenOrientation(), ScreenOrientation::Portrait);
    m_Screen.SetCurrentOrientation(ScreenOrientation::LandscapeLeft);

    EXPECT_EQ(m_Screen.GetScreenOrientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(m_Screen.GetWidth(), 480);
    EXPECT_EQ(m_Screen.GetHeight(), 320);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), 480);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), 320);
    // An orientation change stores full screen as 1, whereas a resolution request stores its own
    // argument, as the next test shows with 0.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 1);
    ASSERT_EQ(s_WindowRects.size(), 1u);
    EXPECT_EQ(s_WindowRects[0].width, 480.0f);
    EXPECT_EQ(s_WindowRects[0].height, 320.0f);
    EXPECT_EQ(s_WindowRects[0].x, 0.0f);
}

TEST_F(ScreenManagerTest, ResolutionFollowsTheOrientation)
{
    struct Case
    {
        int32_t orientation;
        int32_t width, height;
    };
    // Requests of 1024 x 768 and of 768 x 1024 give the same screen for each orientation.
    const Case cases[] = {
        {ScreenOrientation::Portrait, 768, 1024},      {ScreenOrientation::PortraitUpsideDown, 768, 1024},
        {ScreenOrientation::LandscapeLeft, 1024, 768}, {ScreenOrientation::LandscapeRight, 1024, 768},
        {ScreenOrientation::AutoRotation, 320, 480},   {ScreenOrientation::Unknown, 320, 480},
    };
    for (const Case& c : cases)
    {
        for (bool wide : {true, false})
        {
            ScreenManagerIPhone screen;
            screen.SetSize(320, 480);
            if (c.orientation != ScreenOrientation::Portrait)
                screen.SetCurrentOrientation(c.orientation);
            // The switch above may have turned the size to 480 x 320; putting 320 x 480 back makes
            // the last two cases show that the request left the size alone.
            screen.SetSize(320, 480);
            // For LandscapeLeft a request of 768 x 1024 ends as 1024 x 768: the longer side
            // becomes the width. With AutoRotation or Unknown the call still answers true and
            // stores the preference, but the size stays 320 x 480.
            EXPECT_TRUE(screen.SetResolutionImmediate(wide ? 1024 : 768, wide ? 768 : 1024, false, 30));
            EXPECT_EQ(screen.GetWidth(), c.width) << "orientation " << c.orientation;
            EXPECT_EQ(screen.GetHeight(), c.height) << "orientation " << c.orientation;
            EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
            EXPECT_FALSE(screen.IsFullScreen()) << "this screen does not keep the full-screen argument";
        }
    }
}

TEST_F(ScreenManagerTest, SameOrientationTwiceOrAnUnknownNumberDoesNothing)
{
    m_Screen.SetCurrentOrientation(ScreenOrientation::LandscapeRight);
    ASSERT_EQ(s_WindowRects.size(), 1u);
    // Neither the repeated orientation nor 6, one above the highest number, may add a second
    // rectangle or turn the sides back to 320 x 480.
    m_Screen.SetCurrentOrientation(ScreenOrientation::LandscapeRight);
    m_Screen.SetCurrentOrientation(6);
    EXPECT_EQ(s_WindowRects.size(), 1u);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), ScreenOrientation::LandscapeRight);
    EXPECT_EQ(m_Screen.GetWidth(), 480);
}

TEST(ScreenManagerRequests, ResolutionNeedsBothSidesAndApplyClearsTheRequest)
{
    RecordingScreenManager screen;
    screen.SetSize(800, 600);

    screen.RequestResolution(1024, -1, true, 60);
    screen.ApplyPendingChanges();
    EXPECT_TRUE(screen.calls.empty()) << "a request with only the width set is not applied";

    screen.RequestResolution(1024, 768, true, 75);
    screen.ApplyPendingChanges();
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].width, 1024);
    EXPECT_EQ(screen.calls[0].height, 768);
    EXPECT_TRUE(screen.calls[0].fullScreen);
    EXPECT_EQ(screen.calls[0].refreshRate, 75);

    screen.ApplyPendingChanges();
    EXPECT_EQ(screen.calls.size(), 1u) << "a request is applied once";
}

TEST(ScreenManagerRequests, FullScreenRequestChangesOnlyWhatDiffers)
{
    RecordingScreenManager screen;
    screen.SetSize(800, 600);
    // A full-screen request carries no size, so the call is expected to reuse the current 800 x
    // 600, with 0 as refresh rate.
    screen.RequestFullScreen(true);
    screen.ApplyPendingChanges();
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].width, 800);
    EXPECT_EQ(screen.calls[0].height, 600);
    EXPECT_TRUE(screen.calls[0].fullScreen);
    EXPECT_EQ(screen.calls[0].refreshRate, 0);
    ASSERT_TRUE(screen.IsFullScreen());

    screen.RequestFullScreen(true);
    screen.ApplyPendingChanges();
    EXPECT_EQ(screen.calls.size(), 1u) << "already full screen: nothing changes";

    screen.RequestFullScreen(false);
    screen.ApplyPendingChanges();
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_FALSE(screen.calls[1].fullScreen);
}

TEST(ScreenManagerRequests, CursorSettingsReachThePlatform)
{
    RecordingScreenManager screen;
    screen.SetMouseInsideWindow(true);
    EXPECT_TRUE(screen.GetMouseInsideWindow());
    EXPECT_EQ(screen.showCalls, std::vector<bool>{true});

    // Allowing the lock asks nothing of the platform; forbidding it has to release the cursor
    // through SetLockCursor(false).
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.lockCalls.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.lockCalls, std::vector<bool>{false});
}

TEST_F(ScreenManagerTest, SleepTimeoutDrivesTheIdleTimer)
{
    EXPECT_EQ(m_Screen.GetSleepTimeout(), 15.0f);
    m_Screen.SetSleepTimeout(0.0f);
    EXPECT_FALSE(GetNeighbourServices().getScreenCanDarken());
    EXPECT_EQ(m_Screen.GetSleepTimeout(), 0.0f);
    // Only zero or not zero is kept: 2 seconds reads back as the fixed 15.
    m_Screen.SetSleepTimeout(2.0f);
    EXPECT_EQ(m_Screen.GetSleepTimeout(), 15.0f);
}

TEST_F(ScreenManagerTest, AutorotationMaskAndTheDefaults)
{
    m_Screen.SetAllowedOrientation(AutorotationBit::Portrait, true);
    m_Screen.SetAllowedOrientation(AutorotationBit::LandscapeRight, true);
    // 1 for Portrait plus 8 for LandscapeRight gives 9; taking Portrait away clears its bit alone
    // and leaves 8.
    EXPECT_EQ(m_Screen.GetAutorotationMask(), 9);
    m_Screen.SetAllowedOrientation(AutorotationBit::Portrait, false);
    EXPECT_EQ(m_Screen.GetAutorotationMask(), 8);

    ScreenManagerIPhone fresh;
    EXPECT_EQ(fresh.GetScreenOrientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(fresh.GetRequestedOrientation(), ScreenOrientation::Unknown);
    EXPECT_EQ(fresh.GetCurrentResolution().refreshRate, 60);
    EXPECT_TRUE(fresh.GetAllowCursorLock());
    EXPECT_TRUE(fresh.GetResolutions().empty());
    EXPECT_FALSE(fresh.GetLockCursor());
    EXPECT_TRUE(fresh.GetShowCursor());
}

TEST(ScreenManagerGlobal, CreateAndRelease)
{
    // Needs every earlier test to have released the global screen manager, since there is one for
    // the whole process.
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    CreateScreenManager();
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    // The base class reports a refresh rate of 0, so 60 tells the two classes apart without a
    // cast.
    EXPECT_EQ(GetScreenManager().GetCurrentResolution().refreshRate, 60) << "the handheld screen is the one made";
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
