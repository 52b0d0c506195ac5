#pragma once
// Turns the window's SDL input events into engine input.
//
// The left mouse button is a touch (press began, drag moved, release ended); touch-screen fingers are touches of
// their own; both go through UpdateTouches, so the touch table's mouse emulation drives the mouse buttons and GUI
// mouse events. Keys go to the input manager with the engine's key codes and, when pressed, to the GUI queue as
// key-down events; typed text reaches the GUI queue one UTF-16 unit per key-down event, the frame's input
// string, and the on-screen keyboard while it is open (Return finishing it, backspace deleting). SDL's own emulation
// (mouse events made from touches and touches made from the mouse) is ignored, so nothing counts twice.
// Main thread only.

#include "Runtime/Input/TouchInput.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <string_view>
#include <vector>

class SDLInputTranslator
{
public:
    /// The window's size in points; finger positions arrive as fractions of it. Window size events update it.
    void SetWindowSize(int32_t width, int32_t height);
    /// True for the input events it consumes; window events (size, focus) are seen and also left to the caller.
    bool HandleEvent(const SDL_Event& event);
    /// Touches down now (the mouse while its left button is held, and every finger).
    size_t GetLiveTouchCount() const { return m_Live.size(); }
    /// A key of the engine's key codes goes down or up, as the window's keyboard reports it (with no character).
    void HandleKeyCode(int32_t code, bool pressed);
    /// Text typed on the window's keyboard (UTF-8), as its text input reports it; illegal UTF-8 types nothing.
    void HandleTypedText(std::string_view text);

private:
    struct LiveTouch
    {
        bool isMouse = false;
        SDL_TouchID touchID = 0;
        SDL_FingerID fingerID = 0;
        uint64_t identity = 0;
        Vector2f location;
        int32_t tapCount = 1;
    };

    void HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed);
    void HandleMouseMotion(const SDL_MouseMotionEvent& event);
    void HandleFinger(const SDL_TouchFingerEvent& event, TouchPhase phase);
    void HandleKey(const SDL_KeyboardEvent& event, bool pressed);
    /// A key of the engine's codes, with its effect on the open on-screen keyboard and its GUI character.
    void TranslateKey(int32_t code, bool pressed, uint32_t modifiers);
    void ReportKey(int32_t code, bool pressed, uint16_t character, uint32_t modifiers);
    void HandleText(const SDL_TextInputEvent& event);
    void HandleWindowEvent(const SDL_WindowEvent& event);

    LiveTouch* FindMouse();
    LiveTouch* FindFinger(SDL_TouchID touchID, SDL_FingerID fingerID);
    /// With multiple touch turned off on the view, a touch may begin only while no other is down.
    bool MayBeginTouch() const;
    LiveTouch& BeginTouch(bool isMouse, const Vector2f& location);
    /// Reports one event of the live touch; Ended and Canceled also forget it.
    void ReportTouch(LiveTouch& touch, TouchPhase phase, const Vector2f& location, uint32_t timestamp);
    void CancelAllTouches(uint32_t timestamp);

    std::vector<LiveTouch> m_Live;
    std::vector<uint64_t> m_AllIdentities;
    std::vector<PlatformTouch> m_Changed;
    uint64_t m_NextIdentity = 1;
    int32_t m_WindowWidth = 0;
    int32_t m_WindowHeight = 0;
};
