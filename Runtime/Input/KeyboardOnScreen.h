#pragma once
// The one on-screen keyboard, and the per-script keyboard objects that open it.
//
// Every KeyboardOnScreen keeps its own opening settings; they all talk to the one shared keyboard, whose text,
// active, done and visible states outlive them. Opening shows the keyboard (hiding one still shown), takes the
// object's text and sets active, not done. The platform layer feeds what the user types through KeyboardDidType,
// KeyboardDidDeleteBackward and KeyboardDidReturn, which do nothing while the keyboard is inactive; Return ends
// the editing (done, and the keyboard closes). Main thread only.
//
// Here the keyboard is the window system's text input: there is no keyboard image on the screen, only the area
// handed to the platform for its input-method windows. The keyboard type, autocorrection, secure entry, alert
// appearance, hide-input and autorotation flags are kept and reported but change nothing on this platform.

#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <string>

struct KeyboardSettings
{
    /// 0 is the default keyboard; other types are passed on unchanged.
    int32_t type = 0;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string placeholder;
};

class KeyboardOnScreen
{
public:
    /// Opens the shared keyboard with these settings and the text.
    KeyboardOnScreen(const std::string& text, const KeyboardSettings& settings);

    const KeyboardSettings& GetSettings() const { return m_Settings; }
    /// True reopens the keyboard with this object's settings; false closes it.
    void SetActive(bool active);
    std::string GetText() const;
    void SetText(const std::string& text);

private:
    KeyboardSettings m_Settings;
};

bool IsKeyboardActive();
bool IsKeyboardDone();
/// False before any keyboard was opened.
bool IsKeyboardVisible();
/// The screen area the keyboard covers (window points, origin top left); empty while it is hidden.
Rectf GetKeyboardArea();
bool GetKeyboardHideInput();
void SetKeyboardHideInput(bool hide);
/// Orientation numbers 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; false for others.
bool GetKeyboardAutorotation(int32_t orientation);
void SetKeyboardAutorotation(int32_t orientation, bool allowed);

/// The platform's text entry: shown over an area, and hidden. Until installed, showing and hiding only change the
/// state kept here.
struct KeyboardPlatform
{
    void (*show)(const Rectf& area) = nullptr;
    void (*hide)() = nullptr;
};
void SetKeyboardPlatform(const KeyboardPlatform& platform);

/// The user's typing (UTF-8), while the keyboard is active.
void KeyboardDidType(const std::string& text);
/// Removes the last character.
void KeyboardDidDeleteBackward();
/// Ends the editing: done, not active, hidden.
void KeyboardDidReturn();

/// Back to the state of program start: never opened, no text, every flag false, no platform.
void ResetKeyboard();
