#pragma once
// What the engine knows about the screen: its size in pixels, full-screen and cursor state, the current and the
// requested orientation, the orientations automatic rotation may use, and resolution requests that take effect at
// the end of the frame. ScreenManager is the platform-neutral base; ScreenManagerIPhone (the handheld behaviour
// the player uses) is the one instance, made by CreateScreenManager. A plain engine object, never serialized.
// Main thread only.

#include <cstdint>
#include <vector>

/// Orientation numbers, as stored in the current and requested orientation.
namespace ScreenOrientation
{
    constexpr int32_t Unknown = 0;
    constexpr int32_t Portrait = 1;
    constexpr int32_t PortraitUpsideDown = 2;
    constexpr int32_t LandscapeLeft = 3;
    constexpr int32_t LandscapeRight = 4;
    /// Automatic rotation (only ever requested).
    constexpr int32_t AutoRotation = 5;
} // namespace ScreenOrientation

/// Bits of the autorotation mask.
namespace AutorotationBit
{
    constexpr int32_t Portrait = 1;
    constexpr int32_t PortraitUpsideDown = 2;
    constexpr int32_t LandscapeLeft = 4;
    constexpr int32_t LandscapeRight = 8;
} // namespace AutorotationBit

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    /// End of frame: applies a resolution request (when both width and height are set), then a full-screen request.
    virtual void ApplyPendingChanges();
    /// The base changes nothing and answers false.
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const { return {m_Width, m_Height, 0}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual float GetSleepTimeout() const { return 0.0f; }
    virtual void SetSleepTimeout(float seconds) {}
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int32_t GetScreenOrientation() const { return m_CurrentOrientation; }
    virtual void SetCurrentOrientation(int32_t orientation) { m_CurrentOrientation = orientation; }
    /// Stores the size and nothing else.
    virtual void SetSize(int32_t width, int32_t height);

    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    /// The request waiting for the end of the frame; width and height are -1 while none waits.
    ScreenResolution GetResolutionRequest() const
    {
        return {m_ResolutionWidthRequest, m_ResolutionHeightRequest, m_RefreshRateRequest};
    }
    void RequestFullScreen(bool fullScreen) { m_SwitchFullScreenRequest = fullScreen ? 1 : 0; }
    void SetFullScreenImmediate(bool fullScreen);
    void SetMouseInsideWindow(bool inside);
    bool GetMouseInsideWindow() const { return m_MouseInsideWindow; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    /// Scripts write this directly; the shell applies it after the frame.
    void SetRequestedOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    int32_t GetAutorotationMask() const { return m_AutorotationMask; }

protected:
    int32_t m_ResolutionWidthRequest = -1;
    int32_t m_ResolutionHeightRequest = -1;
    int32_t m_SwitchFullScreenRequest = -1;
    int32_t m_RefreshRateRequest = -1;
    bool m_FullScreenOfResolutionRequest = false;
    bool m_AllowCursorLock = true;
    bool m_MouseInsideWindow = false;
    bool m_FullScreen = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_AutorotationMask = 0;
    int32_t m_CurrentOrientation = ScreenOrientation::Portrait;
    int32_t m_RequestedOrientation = ScreenOrientation::Unknown;
};

/// The handheld screen: width and height follow the orientation, and every resolution change is kept in the
/// preferences "Screenmanager Resolution Width", "Screenmanager Resolution Height" and
/// "Screenmanager Is Fullscreen mode".
class ScreenManagerIPhone : public ScreenManager
{
public:
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
    ScreenResolution GetCurrentResolution() const override { return {m_Width, m_Height, 60}; }
    /// 15 s while the screen may dim, else 0.
    float GetSleepTimeout() const override;
    /// Any value but 0 lets the screen dim.
    void SetSleepTimeout(float seconds) override;
    /// Ignores the current orientation and numbers above 5; otherwise switches and resizes at once.
    void SetCurrentOrientation(int32_t orientation) override;

    void SetAllowedOrientation(int32_t maskBit, bool allowed);
};

void CreateScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
/// Null before CreateScreenManager.
ScreenManager* GetScreenManagerPtr();
