/*
 * Holds the state of the one shared on-screen keyboard and passes showing and hiding on to the
 * platform's callbacks. Opening or reactivating a keyboard object goes through Show; deactivating
 * it and Return go through Hide. Both update the visible flag and the area before they call the
 * platform, so a callback that asks finds the new values.
 */
#include "Runtime/Input/KeyboardOnScreen.h"

#include "Runtime/Misc/ScreenManager.h"

#include <array>

namespace
{
    // The band at the bottom of the screen an on-screen keyboard would cover.
    constexpr float kKeyboardHeightFraction = 0.4f;

    struct SharedKeyboard
    {
        std::string text;
        bool active = false;
        bool done = false;
        bool visible = false;
        Rectf area;
        bool hideInput = false;
        std::array<bool, 4> autorotation = {false, false, false, false};
        KeyboardPlatform platform;
    };

    SharedKeyboard s_Keyboard;

    Rectf KeyboardBand()
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        if (screen == nullptr)
            return Rectf();
        const float width = static_cast<float>(screen->GetWidth());
        const float height = static_cast<float>(screen->GetHeight());
        const float bandHeight = height * kKeyboardHeightFraction;
        // The origin is top left, so the band starts at the height less its own: a 320 x 480
        // screen gives 192 high from y = 288.
        return Rectf(0.0f, height - bandHeight, width, bandHeight);
    }

    void Hide()
    {
        // Closing a keyboard that is already hidden must not call the platform a second time.
        if (!s_Keyboard.visible)
            return;
        s_Keyboard.visible = false;
        s_Keyboard.area = Rectf();
        if (s_Keyboard.platform.hide != nullptr)
            s_Keyboard.platform.hide();
    }

    void Show()
    {
        // Lets the platform see a hide before the next show when a keyboard is still open.
        Hide();
        s_Keyboard.visible = true;
        s_Keyboard.active = true;
        s_Keyboard.done = false;
        s_Keyboard.area = KeyboardBand();
        if (s_Keyboard.platform.show != nullptr)
            s_Keyboard.platform.show(s_Keyboard.area);
    }

    bool IsAutorotationOrientation(int32_t orientation)
    {
        return orientation >= 1 && orientation <= 4;
    }

    /// The length of the text without its last UTF-8 character.
    size_t WithoutLastCharacter(const std::string& text)
    {
        size_t end = text.size();
        while (end > 0)
        {
            --end;
            // UTF-8 continuation bytes have the form 10xxxxxx. For 'b', C3, A9 the loop steps over
            // A9, stops at C3 and returns 1, so the whole character goes. Empty text gives 0.
            if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
                break;
        }
        return end;
    }
} // namespace

KeyboardOnScreen::KeyboardOnScreen(const std::string& text, const KeyboardSettings& settings) : m_Settings(settings)
{
    // Set before Show, so the platform's callback already finds the new text.
    s_Keyboard.text = text;
    Show();
}

void KeyboardOnScreen::SetActive(bool active)
{
    if (active)
    {
        // The shared text stays as it is, even if another object set it last.
        Show();
        return;
    }
    // The done flag is left alone: Return sets it, which tells finished editing from a plain
    // close.
    s_Keyboard.active = false;
    Hide();
}

std::string KeyboardOnScreen::GetText() const
{
    return s_Keyboard.text;
}

void KeyboardOnScreen::SetText(const std::string& text)
{
    s_Keyboard.text = text;
}

bool IsKeyboardActive()
{
    return s_Keyboard.active;
}

bool IsKeyboardDone()
{
    return s_Keyboard.done;
}

bool IsKeyboardVisible()
{
    return s_Keyboard.visible;
}

Rectf GetKeyboardArea()
{
    return s_Keyboard.area;
}

bool GetKeyboardHideInput()
{
    return s_Keyboard.hideInput;
}

void SetKeyboardHideInput(bool hide)
{
    s_Keyboard.hideInput = hide;
}

bool GetKeyboardAutorotation(int32_t orientation)
{
    // The range test comes first, as orientation 0 would otherwise index at -1.
    return IsAutorotationOrientation(orientation) && s_Keyboard.autorotation[static_cast<size_t>(orientation - 1)];
}

void SetKeyboardAutorotation(int32_t orientation, bool allowed)
{
    if (IsAutorotationOrientation(orientation))
        s_Keyboard.autorotation[static_cast<size_t>(orientation - 1)] = allowed;
}

void SetKeyboardPlatform(const KeyboardPlatform& platform)
{
    s_Keyboard.platform = platform;
}

void KeyboardDidType(const std::string& text)
{
    if (s_Keyboard.active)
        s_Keyboard.text += text;
}

void KeyboardDidDeleteBackward()
{
    if (s_Keyboard.active)
        s_Keyboard.text.resize(WithoutLastCharacter(s_Keyboard.text));
}

void KeyboardDidReturn()
{
    if (!s_Keyboard.active)
        return;
    s_Keyboard.done = true;
    s_Keyboard.active = false;
    Hide();
}

void ResetKeyboard()
{
    // Does not call the platform's hide, and drops its callbacks, so they must be installed again
    // afterwards.
    s_Keyboard = SharedKeyboard();
}
