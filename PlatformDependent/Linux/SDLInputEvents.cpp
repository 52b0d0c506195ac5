/*
 * Turns SDL events into engine input: mouse and finger events become touches, key events become
 * key state and GUI key presses, and text becomes typed characters. HandleEvent sorts events by
 * type, and the left mouse button is treated as one more touch beside the fingers. m_Live holds
 * the touches that are down; BeginTouch adds one before ReportTouch passes it on, and moves or
 * releases that match no live touch are dropped. HandleKeyCode and HandleTypedText let a caller
 * enter below the SDL decoding and share the rest of the path.
 */
#include "PlatformDependent/Linux/SDLInputEvents.h"

#include "PlatformDependent/Linux/SDLKeyCodes.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/UTF8.h"

#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    constexpr uint16_t kTabCharacter = 9;
    // The engine's codes of the keys that edit the on-screen keyboard's text or type a character of their own.
    constexpr int32_t kBackspaceCode = 8;
    constexpr int32_t kTabCode = 9;
    constexpr int32_t kReturnCode = 13;
    constexpr int32_t kDeleteCode = 127;
    // Up, down, right, left, insert, home, end, page up, page down, then F1 to F15.
    constexpr int32_t kFirstArrowCode = 273;
    // The codes are consecutive: 9 arrow and navigation keys from 273 to 281, then 15 function
    // keys from 282 to 296. A simple range test relies on that.
    constexpr int32_t kLastFunctionKeyCode = 296;

    double Seconds(uint32_t milliseconds)
    {
        return static_cast<double>(milliseconds) / 1000.0;
    }

    // A pressed key and a typed character both travel as KeyDown. A key that types nothing carries
    // character 0, and typed text carries no key code.
    void QueueKeyDown(uint16_t keyCode, uint16_t character, uint32_t modifiers)
    {
        GUIManager* gui = GetGUIManagerPtr();
        if (gui == nullptr)
            return;
        InputEvent event;
        event.type = InputEventType::KeyDown;
        event.keyCode = keyCode;
        event.character = character;
        event.modifiers = modifiers;
        gui->QueueEvent(event);
    }
} // namespace

void SDLInputTranslator::SetWindowSize(int32_t width, int32_t height)
{
    // Needed for fingers only, whose positions arrive as fractions of the window; mouse positions
    // are already in window units.
    m_WindowWidth = width;
    m_WindowHeight = height;
}

bool SDLInputTranslator::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
            return true;
        case SDL_MOUSEMOTION:
            HandleMouseMotion(event.motion);
            return true;
        case SDL_FINGERDOWN:
            HandleFinger(event.tfinger, TouchPhase::Began);
            return true;
        case SDL_FINGERMOTION:
            HandleFinger(event.tfinger, TouchPhase::Moved);
            return true;
        case SDL_FINGERUP:
            HandleFinger(event.tfinger, TouchPhase::Ended);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key, event.type == SDL_KEYDOWN);
            return true;
        case SDL_TEXTINPUT:
            HandleText(event.text);
            return true;
        case SDL_WINDOWEVENT:
            // Size and focus changes are acted on here, yet the answer is false, so the caller can
            // still treat the event as not consumed.
            HandleWindowEvent(event.window);
            return false;
        default:
            return false;
    }
}

// [SECTION] Touches

SDLInputTranslator::LiveTouch* SDLInputTranslator::FindMouse()
{
    // There is at most one such touch, because a press is ignored while the mouse touch is live.
    auto it = std::find_if(m_Live.begin(), m_Live.end(), [](const LiveTouch& touch) { return touch.isMouse; });
    return it != m_Live.end() ? &*it : nullptr;
}

SDLInputTranslator::LiveTouch* SDLInputTranslator::FindFinger(SDL_TouchID touchID, SDL_FingerID fingerID)
{
    // SDL finger IDs belong to a touch device, so two devices may use the same one; both IDs must
    // match.
    auto it = std::find_if(m_Live.begin(), m_Live.end(),
                           [&](const LiveTouch& touch)
                           { return !touch.isMouse && touch.touchID == touchID && touch.fingerID == fingerID; });
    return it != m_Live.end() ? &*it : nullptr;
}

bool SDLInputTranslator::MayBeginTouch() const
{
    // The limit to one touch applies only when there is a rendering view with multi-touch off. The
    // mouse counts too, so a finger cannot begin while the button is held.
    const bool singleTouchView = FindRenderingView() != nullptr && !IsMultiTouchEnabled();
    return !singleTouchView || m_Live.empty();
}

SDLInputTranslator::LiveTouch& SDLInputTranslator::BeginTouch(bool isMouse, const Vector2f& location)
{
    LiveTouch touch;
    touch.isMouse = isMouse;
    // Every touch is a new one to the table, even when SDL reuses a finger ID.
    touch.identity = m_NextIdentity++;
    touch.location = location;
    m_Live.push_back(touch);
    // The reference leads into the vector and holds only until a touch is added or removed, so
    // callers fill it in and report it at once.
    return m_Live.back();
}

void SDLInputTranslator::ReportTouch(LiveTouch& live, TouchPhase phase, const Vector2f& location, uint32_t timestamp)
{
    PlatformTouch touch;
    touch.identity = live.identity;
    touch.phase = phase;
    // A new touch has no earlier place and starts with no movement. Later phases measure from the
    // location stored by the last report, so this must be read before live.location is
    // overwritten.
    touch.previousLocation = phase == TouchPhase::Began ? location : live.location;
    touch.location = location;
    touch.tapCount = live.tapCount;
    touch.timestamp = Seconds(timestamp);
    live.location = location;

    // The list includes the reported touch even when it is ending, as it leaves m_Live only after
    // the table has been told.
    m_AllIdentities.clear();
    for (const LiveTouch& other : m_Live)
        m_AllIdentities.push_back(other.identity);
    UpdateTouches(std::span<const PlatformTouch>(&touch, 1), m_AllIdentities);

    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
    {
        // live is itself an element of m_Live, and erasing shifts elements over it, so the
        // identity is copied first. After an ended or cancelled report the caller's reference must
        // not be used again.
        const uint64_t identity = live.identity;
        std::erase_if(m_Live, [identity](const LiveTouch& other) { return other.identity == identity; });
    }
}

void SDLInputTranslator::CancelAllTouches(uint32_t timestamp)
{
    if (m_Live.empty())
        return;
    // All touches go to the table in one call. Going through ReportTouch would erase from m_Live
    // while this loop walks it.
    m_Changed.clear();
    m_AllIdentities.clear();
    for (const LiveTouch& live : m_Live)
    {
        PlatformTouch touch;
        touch.identity = live.identity;
        touch.phase = TouchPhase::Canceled;
        touch.location = live.location;
        touch.previousLocation = live.location;
        touch.tapCount = live.tapCount;
        touch.timestamp = Seconds(timestamp);
        m_Changed.push_back(touch);
        m_AllIdentities.push_back(live.identity);
    }
    UpdateTouches(m_Changed, m_AllIdentities);
    m_Live.clear();
}

void SDLInputTranslator::HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed)
{
    // SDL also makes mouse events out of finger touches. The finger events already report those,
    // so taking both would count each touch twice.
    if (event.which == SDL_TOUCH_MOUSEID || event.button != SDL_BUTTON_LEFT)
        return;
    const Vector2f location(static_cast<float>(event.x), static_cast<float>(event.y));
    LiveTouch* mouse = FindMouse();
    if (pressed)
    {
        // A press refused here leaves no live touch, so its later motion and release find nothing
        // and are ignored as well.
        if (mouse != nullptr || !MayBeginTouch())
            return;
        LiveTouch& touch = BeginTouch(true, location);
        // Set before the report, which copies it. A double click gives 2, and a click count of 0
        // is raised to 1.
        touch.tapCount = std::max<int32_t>(1, event.clicks);
        ReportTouch(touch, TouchPhase::Began, location, event.timestamp);
    }
    else if (mouse != nullptr)
    {
        ReportTouch(*mouse, TouchPhase::Ended, location, event.timestamp);
    }
}

void SDLInputTranslator::HandleMouseMotion(const SDL_MouseMotionEvent& event)
{
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    // Without the button held the mouse only hovers, which is no touch.
    if (LiveTouch* mouse = FindMouse())
    {
        const Vector2f location(static_cast<float>(event.x), static_cast<float>(event.y));
        ReportTouch(*mouse, TouchPhase::Moved, location, event.timestamp);
    }
}

void SDLInputTranslator::HandleFinger(const SDL_TouchFingerEvent& event, TouchPhase phase)
{
    // The reverse case: touches SDL makes out of the mouse, which the mouse events already cover.
    if (event.touchId == SDL_MOUSE_TOUCHID)
        return;
    // SDL gives finger positions from 0 to 1 across the window, so x 0.5 in a window 800 wide
    // becomes 400.
    const Vector2f location(event.x * static_cast<float>(m_WindowWidth), event.y * static_cast<float>(m_WindowHeight));
    LiveTouch* finger = FindFinger(event.touchId, event.fingerId);
    if (phase == TouchPhase::Began)
    {
        if (finger != nullptr || !MayBeginTouch())
            return;
        LiveTouch& touch = BeginTouch(false, location);
        // FindFinger matches later motion and release by these two IDs; without them the touch
        // would never end.
        touch.touchID = event.touchId;
        touch.fingerID = event.fingerId;
        ReportTouch(touch, TouchPhase::Began, location, event.timestamp);
    }
    else if (finger != nullptr)
    {
        ReportTouch(*finger, phase, location, event.timestamp);
    }
}

// [SECTION] Keys and text

void SDLInputTranslator::HandleKey(const SDL_KeyboardEvent& event, bool pressed)
{
    struct ModifierBit
    {
        uint16_t sdl;
        uint32_t engine;
    };
    // Masks such as KMOD_SHIFT combine the left and right key, so the test below asks for any
    // shared bit and not for equality.
    static constexpr ModifierBit kModifiers[] = {{KMOD_SHIFT, InputEventModifier::Shift},
                                                 {KMOD_CTRL, InputEventModifier::Control},
                                                 {KMOD_ALT, InputEventModifier::Alt},
                                                 {KMOD_GUI, InputEventModifier::Command},
                                                 {KMOD_CAPS, InputEventModifier::CapsLock}};
    uint32_t modifiers = 0;
    for (const ModifierBit& bit : kModifiers)
        modifiers |= (event.keysym.mod & bit.sdl) != 0 ? bit.engine : 0;
    TranslateKey(SDLKeyToKeyCode(event.keysym.sym), pressed, modifiers);
}

void SDLInputTranslator::HandleKeyCode(int32_t code, bool pressed)
{
    // Codes come straight from the caller here, so the range is checked before they reach the key
    // state. No modifiers are known on this path.
    if (code > KeyCode::None && code < KeyCode::Count)
        TranslateKey(code, pressed, 0);
}

void SDLInputTranslator::TranslateKey(int32_t code, bool pressed, uint32_t modifiers)
{
    if (code == KeyCode::None)
        return;
    // While the on-screen keyboard is open it edits its text too: Return finishes, backspace deletes.
    if (pressed && IsKeyboardActive())
    {
        // The code is looked up by name once, on the first press made while the on-screen keyboard
        // is open.
        static const int32_t kEnterCode = StringToKey("enter");
        if (code == kReturnCode || code == kEnterCode)
            KeyboardDidReturn();
        else if (code == kBackspaceCode)
            KeyboardDidDeleteBackward();
    }
    // Tab types no text, but the GUI moves keyboard focus on its character.
    const uint16_t character = code == kTabCode ? kTabCharacter : 0;
    // The GUI's key bindings tell the editing keys by this flag, as key strings name them.
    const bool functionKey =
        code == kBackspaceCode || code == kDeleteCode || (code >= kFirstArrowCode && code <= kLastFunctionKeyCode);
    // The key is reported even when the on-screen keyboard has used it, so the game and the GUI
    // see Return and backspace as well.
    ReportKey(code, pressed, character, modifiers | (functionKey ? InputEventModifier::FunctionKey : 0));
}

void SDLInputTranslator::ReportKey(int32_t code, bool pressed, uint16_t character, uint32_t modifiers)
{
    // Releases must get here too, or the key would stay held; only presses go on to the GUI queue.
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, pressed);
    if (pressed)
        QueueKeyDown(static_cast<uint16_t>(code), character, modifiers);
}

void SDLInputTranslator::HandleText(const SDL_TextInputEvent& event)
{
    // The length is bounded by the array, so the read stays inside it even if no terminator is
    // found.
    HandleTypedText(std::string_view(event.text, strnlen(event.text, sizeof(event.text))));
}

void SDLInputTranslator::HandleTypedText(std::string_view text)
{
    if (text.empty())
        return;
    // Never more UTF-16 units than UTF-8 bytes.
    std::vector<uint16_t> units(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* source = bytes;
    uint16_t* target = units.data();
    // The decoder moves source and target past what it converted. An illegal sequence drops the
    // whole text, while an incomplete end keeps what came before it: "a" followed by two bytes of
    // a three-byte character types just "a".
    if (DecodeUTF8ToUTF16(&source, bytes + text.size(), &target, units.data() + units.size(), true) ==
        UTF8ConversionResult::SourceIllegal)
        return;
    // An incomplete last sequence types nothing, in the frame's text as in the GUI queue.
    const std::string typed(text.data(), static_cast<size_t>(source - bytes));
    if (InputManager* input = GetInputManagerPtr())
        input->AddInputString(typed);
    KeyboardDidType(typed);
    // One event goes out per UTF-16 unit, so a character beyond U+FFFF, four bytes in UTF-8,
    // reaches the GUI as two events.
    for (const uint16_t* unit = units.data(); unit != target; ++unit)
        QueueKeyDown(KeyCode::None, *unit, 0);
}

void SDLInputTranslator::HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event)
    {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Fingers are scaled by the new size from the next event on; live touches keep their
            // last location until they are reported again.
            SetWindowSize(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The window hears nothing more of touches that were down: they end as cancelled.
            CancelAllTouches(event.timestamp);
            break;
        default:
            break;
    }
}
