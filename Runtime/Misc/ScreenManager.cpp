/*
 * Owns the one screen manager and carries out resolution, full-screen and orientation changes.
 * Resolution requests are only recorded, with -1 meaning none, until ApplyPendingChanges turns
 * them into immediate calls. The phone class has its own resolution step, which fits the sides to
 * the orientation, resizes the window and saves the result in the player preferences; an
 * orientation change goes straight to that step. CreateScreenManager has to run before
 * GetScreenManager is used.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <algorithm>
#include <memory>

namespace
{
    std::unique_ptr<ScreenManager> s_ScreenManager;

    constexpr float kSleepTimeoutWhileDimmingAllowed = 15.0f;
} // namespace

bool ScreenManager::SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    return false;
}

void ScreenManager::SetSize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    m_ResolutionWidthRequest = width;
    m_ResolutionHeightRequest = height;
    m_FullScreenOfResolutionRequest = fullScreen;
    m_RefreshRateRequest = refreshRate;
}

void ScreenManager::ApplyPendingChanges()
{
    // Resolution goes before the full-screen switch, which reads m_Width and m_Height and so picks
    // up a size set here. A request with -1 for either side is not applied.
    if (m_ResolutionWidthRequest != -1 && m_ResolutionHeightRequest != -1)
    {
        SetResolutionImmediate(m_ResolutionWidthRequest, m_ResolutionHeightRequest, m_FullScreenOfResolutionRequest,
                               m_RefreshRateRequest);
        m_ResolutionWidthRequest = -1;
        m_ResolutionHeightRequest = -1;
    }
    if (m_SwitchFullScreenRequest != -1)
    {
        SetFullScreenImmediate(m_SwitchFullScreenRequest != 0);
        m_SwitchFullScreenRequest = -1;
    }
}

void ScreenManager::SetFullScreenImmediate(bool fullScreen)
{
    if (fullScreen != m_FullScreen)
        SetResolutionImmediate(m_Width, m_Height, fullScreen, 0);
}

void ScreenManager::SetMouseInsideWindow(bool inside)
{
    m_MouseInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // Withdrawing permission also releases a lock in force; granting it does not take one.
    if (!allow)
        SetLockCursor(false);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    // The screen's pixels do not change with a request; the orientation decides which side is the width.
    switch (m_CurrentOrientation)
    {
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown:
            // Only the longer and shorter side count, not their order: 1920 x 1080 becomes 1080 x
            // 1920 in portrait.
            m_Width = std::min(width, height);
            m_Height = std::max(width, height);
            break;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight:
            m_Width = std::max(width, height);
            m_Height = std::min(width, height);
            break;
        // Any other orientation ignores the requested size, and the current one is sent and saved
        // again.
        default:
            break;
    }

    GetNeighbourServices().setWindowRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
    PlayerPrefs::SetInt("Screenmanager Resolution Width", m_Width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", m_Height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", fullScreen ? 1 : 0);
    return true;
}

float ScreenManagerIPhone::GetSleepTimeout() const
{
    return GetNeighbourServices().getScreenCanDarken() ? kSleepTimeoutWhileDimmingAllowed : 0.0f;
}

void ScreenManagerIPhone::SetSleepTimeout(float seconds)
{
    // Only zero or nonzero matters. The length is not kept, so after a call with 60,
    // GetSleepTimeout can still give only 15 or 0.
    GetNeighbourServices().setScreenCanDarken(seconds != 0.0f);
}

void ScreenManagerIPhone::SetCurrentOrientation(int32_t orientation)
{
    if (orientation == m_CurrentOrientation || orientation > ScreenOrientation::AutoRotation)
        return;
    // Set before the call, which chooses the sides by it: a 1080 x 1920 portrait screen becomes
    // 1920 x 1080 in landscape.
    m_CurrentOrientation = orientation;
    SetResolutionImmediate(m_Width, m_Height, true, 60);
}

void ScreenManagerIPhone::SetAllowedOrientation(int32_t maskBit, bool allowed)
{
    if (allowed)
        m_AutorotationMask |= maskBit;
    else
        m_AutorotationMask &= ~maskBit;
}

void CreateScreenManager()
{
    // A second call destroys the previous manager, so references to it must not be kept across
    // calls.
    s_ScreenManager = std::make_unique<ScreenManagerIPhone>();
}

void ReleaseScreenManager()
{
    s_ScreenManager.reset();
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    // Null before creation and after release.
    return s_ScreenManager.get();
}
