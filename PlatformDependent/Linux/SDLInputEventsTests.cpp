/*
 * Checks the translator by feeding it hand-built SDL events and reading the results where the
 * engine would: the touch table, the input manager, the GUI queue and the on-screen keyboard.
 * Small functions build the events, and the fixture owns one translator whose window starts at the
 * screen's size. Touch results are read after NextFrame, while key and text results can be read
 * straight after sending. Much of this state is global, so tests that open a keyboard, set a view
 * or install managed calls put it back before they end. One test maps SDL keys to engine codes
 * without any events.
 */
#include "PlatformDependent/Linux/SDLInputEvents.h"

#include "PlatformDependent/Linux/SDLKeyCodes.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Input/TouchInputTestSupport.h"
#include "Runtime/Misc/SystemInfo.h"

#include <SDL2/SDL_touch.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    SDL_Event MouseButton(bool pressed, int32_t x, int32_t y, uint32_t milliseconds, uint8_t clicks = 1,
                          uint8_t button = SDL_BUTTON_LEFT, uint32_t which = 0)
    {
        SDL_Event event{};
        event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.timestamp = milliseconds;
        event.button.which = which;
        event.button.button = button;
        event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    // Leaves the event's button mask unset, so the drag test passes only if the translator
    // remembers the press itself and does not ask each motion which buttons are held.
    SDL_Event MouseMotion(int32_t x, int32_t y, uint32_t milliseconds, uint32_t which = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.timestamp = milliseconds;
        event.motion.which = which;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }

    // Here x and y are fractions of the window from 0 to 1, as SDL reports fingers, not points as
    // in the mouse events.
    SDL_Event Finger(uint32_t type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 3)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.pressure = 1.0f;
        return event;
    }

    SDL_Event Key(bool pressed, SDL_Keycode key, uint16_t modifiers = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        return event;
    }

    SDL_Event Text(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        return event;
    }

    SDL_Event Window(uint8_t what, int32_t data1 = 0, int32_t data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }

    class SDLInput : public TouchInputTest
    {
    protected:
        SDLInput() { translator.SetWindowSize(kScreenWidth, kScreenHeight); }

        // Also checks that the translator reports the event as consumed, even when it has no
        // effect. Window events are passed to HandleEvent directly because they return false.
        void Send(const SDL_Event& event) { EXPECT_TRUE(translator.HandleEvent(event)) << "type " << event.type; }

        SDLInputTranslator translator;
    };
} // namespace

TEST_F(SDLInput, MouseIsTouchZeroFromPressThroughDragToRelease)
{
    Send(MouseButton(true, 100, 200, 1000, 2));
    NextFrame();
    ASSERT_EQ(GetTouchCount(), 1);
    Touch touch = TouchAt(0);
    EXPECT_EQ(touch.phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(touch.position.x, 100.0f);
    // SDL counts y down from the top and touches count it up from the bottom: on the
    // 768-point-high test screen, 200 becomes 568.
    EXPECT_FLOAT_EQ(touch.position.y, kScreenHeight - 200.0f);
    EXPECT_EQ(touch.tapCount, 2) << "a double click is a double tap";
    EXPECT_TRUE(m_Input.GetMouseButtonDown(0)) << "and the emulation presses mouse button 0";

    Send(MouseMotion(110, 190, 1020));
    Send(MouseMotion(130, 180, 1050));
    NextFrame();
    touch = TouchAt(0);
    EXPECT_EQ(touch.phase, TouchPhase::Moved);
    // Both motions fall in one frame and add up: x goes 100, 110, 130, a delta of 30, and window y
    // goes 200, 190, 180, which is 20 upwards. The time runs from the press at 1000 ms to the last
    // motion at 1050, hence 0.05 s.
    EXPECT_FLOAT_EQ(touch.deltaPosition.x, 30.0f);
    EXPECT_FLOAT_EQ(touch.deltaPosition.y, 20.0f);
    EXPECT_NEAR(touch.deltaTime, 0.05f, 1e-5f);

    Send(MouseButton(false, 130, 180, 1100));
    // The translator forgets the touch at the release itself, while the touch table still shows it
    // as Ended in the next frame.
    EXPECT_EQ(translator.GetLiveTouchCount(), 0u);
    NextFrame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(m_Input.GetMouseButtonUp(0));

    const std::vector<InputEvent> events = TakeGUIEvents();
    std::vector<int32_t> types;
    for (const InputEvent& event : events)
        types.push_back(event.type);
    EXPECT_EQ(types, (std::vector<int32_t>{InputEventType::MouseDrag, InputEventType::MouseDown,
                                           InputEventType::MouseDrag, InputEventType::MouseUp}));
    EXPECT_FLOAT_EQ(events[1].mousePosition.y, 200.0f) << "GUI positions are the window's own again";
}

TEST_F(SDLInput, HoverAndOtherButtonsAreNoTouch)
{
    Send(MouseMotion(10, 10, 5));
    Send(MouseButton(true, 10, 10, 6, 1, SDL_BUTTON_RIGHT));
    Send(MouseButton(false, 10, 10, 7, 1, SDL_BUTTON_RIGHT));
    NextFrame();
    EXPECT_EQ(GetTouchCount(), 0);
}

TEST_F(SDLInput, SDLsOwnEmulationIsIgnored)
{
    // SDL_TOUCH_MOUSEID marks a mouse event SDL made from a finger, SDL_MOUSE_TOUCHID a finger
    // event it made from the mouse; taking either would count one contact twice.
    Send(MouseButton(true, 10, 10, 5, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    Send(Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    NextFrame();
    EXPECT_EQ(GetTouchCount(), 0) << "mouse made from a finger, and a finger made from the mouse";
}

TEST_F(SDLInput, FingersFillTheTouchTableAndHoldTwoMouseButtons)
{
    Send(Finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 12, 0.75f, 0.5f));
    NextFrame();
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 256.0f) << "fractions of the window";
    EXPECT_FLOAT_EQ(TouchAt(1).position.x, 768.0f);
    EXPECT_FLOAT_EQ(TouchAt(1).position.y, 384.0f);
    EXPECT_TRUE(m_Input.GetMouseButton(0));
    EXPECT_TRUE(m_Input.GetMouseButton(1));

    Send(Finger(SDL_FINGERMOTION, 12, 0.75f, 0.25f));
    Send(Finger(SDL_FINGERUP, 11, 0.25f, 0.5f));
    NextFrame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    EXPECT_EQ(TouchAt(1).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(TouchAt(1).deltaPosition.y, 192.0f);
    // The buttons follow how many fingers are down, not which: the first finger lifted, yet with
    // one left it is button 1 that is released and button 0 that stays held.
    EXPECT_TRUE(m_Input.GetMouseButton(0));
    EXPECT_FALSE(m_Input.GetMouseButton(1));

    // SDL may hand the same finger ID to the next touch; it is a new touch all the same.
    Send(Finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f));
    NextFrame();
    EXPECT_EQ(GetActiveTouchCount(), 2);
}

TEST_F(SDLInput, LosingFocusCancelsTheTouchesThatAreDown)
{
    Send(MouseButton(true, 10, 10, 5));
    Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    NextFrame();
    EXPECT_FALSE(translator.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST))) << "the shell sees it too";
    // Cancelling empties the translator's own list at once; the touch table shows both touches as
    // Canceled in the next frame, and the emulated mouse button is up by then.
    EXPECT_EQ(translator.GetLiveTouchCount(), 0u);
    NextFrame();
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(TouchAt(1).phase, TouchPhase::Canceled);
    EXPECT_FALSE(m_Input.GetMouseButton(0));
}

TEST_F(SDLInput, WindowSizeChangesScaleFingerPositions)
{
    EXPECT_FALSE(translator.HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300)));
    Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    NextFrame();
    // Half of 400 is 200 and half of 300 is 150, so the new window size is in use. The flip of y
    // still subtracts from the screen's height, not from the window's new one.
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 200.0f);
    EXPECT_FLOAT_EQ(TouchAt(0).position.y, kScreenHeight - 150.0f);
}

TEST_F(SDLInput, SingleTouchViewIgnoresFurtherTouches)
{
    static int s_View = 0;
    // The view is only an address that is not null, and the callback hands it back as it is; the
    // test needs one because multi-touch is a setting of the main view.
    SetMainView(reinterpret_cast<PlatformView*>(&s_View), [](PlatformView* view) { return view; });
    SetMultiTouchEnabled(false);
    Send(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
    Send(Finger(SDL_FINGERDOWN, 2, 0.2f, 0.2f));
    Send(MouseButton(true, 10, 10, 5));
    NextFrame();
    EXPECT_EQ(GetTouchCount(), 1);
    SetMultiTouchEnabled(true);
    SetMainView(nullptr, nullptr);
}

TEST(SDLKeyCodes, KeysMapToTheEngineCodes)
{
    InitializeKeyNames();
    // Covers both ways a key is mapped: codes below 128, such as escape, a and delete, are kept as
    // they are if the engine names them, and the rest are looked up in the table of named keys.
    const std::pair<SDL_Keycode, const char*> named[] = {
        {SDLK_ESCAPE, "escape"},
        {SDLK_F11, "f11"},
        {SDLK_a, "a"},
        {SDLK_z, "z"},
        {SDLK_0, "0"},
        {SDLK_UP, "up"},
        {SDLK_DOWN, "down"},
        {SDLK_LEFT, "left"},
        {SDLK_RIGHT, "right"},
        {SDLK_SPACE, "space"},
        {SDLK_RETURN, "return"},
        {SDLK_BACKSPACE, "backspace"},
        {SDLK_TAB, "tab"},
        {SDLK_DELETE, "delete"},
        {SDLK_KP_ENTER, "enter"},
        {SDLK_KP_7, "[7]"},
        {SDLK_LSHIFT, "left shift"},
        {SDLK_RCTRL, "right ctrl"},
        {SDLK_PAGEUP, "page up"},
        {SDLK_F15, "f15"},
        {SDLK_PRINTSCREEN, "print screen"},
        {SDLK_LGUI, "left super"},
        {SDLK_PAUSE, "pause"},
        {SDLK_SLASH, "/"},
    };
    for (const auto& [key, name] : named)
    {
        const int32_t code = SDLKeyToKeyCode(key);
        EXPECT_NE(code, KeyCode::None) << name;
        EXPECT_EQ(KeyToString(code), name) << "SDL key " << key;
    }
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_ESCAPE), 27);
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_F11), 292);
    // The three refusals differ: % is 37, in the ASCII range but unnamed; F24 is outside it and
    // not in the table; SDLK_UNKNOWN is 0, which the range check excludes, and is not in the table
    // either.
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_PERCENT), KeyCode::None) << "the engine has no code for %";
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_F24), KeyCode::None);
    EXPECT_EQ(SDLKeyToKeyCode(SDLK_UNKNOWN), KeyCode::None);
}

TEST_F(SDLInput, KeysReachTheInputManagerAndTheGUIQueue)
{
    Send(Key(true, SDLK_ESCAPE));
    EXPECT_TRUE(m_Input.GetKeyDown(27));
    // A second press with no release between stands for auto-repeat. The input manager sees one
    // held key, but the GUI queue gets a key-down for each.
    Send(Key(true, SDLK_ESCAPE));
    m_Input.InputEndFrame();
    EXPECT_TRUE(m_Input.GetKey(27));
    EXPECT_FALSE(m_Input.GetKeyDown(27)) << "a repeat is no new press";
    Send(Key(false, SDLK_ESCAPE));
    EXPECT_TRUE(m_Input.GetKeyUp(27));
    EXPECT_FALSE(m_Input.GetKey(27));
    Send(Key(true, SDLK_PERCENT));

    const std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 2u) << "two presses of escape; releases and unknown keys queue nothing";
    EXPECT_EQ(events[0].type, InputEventType::KeyDown);
    EXPECT_EQ(events[0].keyCode, 27);
    EXPECT_EQ(events[0].character, 0);
}

TEST_F(SDLInput, TypedTextQueuesOneKeyDownPerUTF16Unit)
{
    // One, two and four bytes of UTF-8: a, U+00E9 and U+1F600. The last is beyond 16 bits and
    // becomes a surrogate pair: less 0x10000 it is 0xF600, whose upper bits 0x3D give 0xD83D and
    // lower ten bits 0x200 give 0xDE00.
    Send(Text("a\xC3\xA9\xF0\x9F\x98\x80"));
    const std::vector<InputEvent> events = TakeGUIEvents();
    std::vector<uint16_t> characters;
    for (const InputEvent& event : events)
    {
        EXPECT_EQ(event.type, InputEventType::KeyDown);
        EXPECT_EQ(event.keyCode, 0);
        characters.push_back(event.character);
    }
    EXPECT_EQ(characters, (std::vector<uint16_t>{'a', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(m_Input.GetInputString(), "a\xC3\xA9\xF0\x9F\x98\x80") << "the frame's typed text";
    Send(Text("\xC3"));
    EXPECT_TRUE(TakeGUIEvents().empty()) << "a broken sequence types nothing";
    EXPECT_EQ(m_Input.GetInputString(), "a\xC3\xA9\xF0\x9F\x98\x80") << "nor reaches the typed text";
    m_Input.InputEndFrame();
    EXPECT_EQ(m_Input.GetInputString(), "") << "the next frame starts without typed text";
}

TEST_F(SDLInput, TheOpenKeyboardTakesTextBackspaceAndReturn)
{
    ResetKeyboard();
    Send(Text("x"));
    Send(Key(true, SDLK_RETURN));
    EXPECT_FALSE(IsKeyboardDone()) << "no keyboard open: nothing reaches it";
    {
        KeyboardOnScreen keyboard("a", KeyboardSettings());
        Send(Text("b\xC3\xA9"));
        EXPECT_EQ(keyboard.GetText(), "ab\xC3\xA9");
        // The last character is two bytes long, C3 A9, and one backspace takes both away; the
        // release deletes nothing more.
        Send(Key(true, SDLK_BACKSPACE));
        Send(Key(false, SDLK_BACKSPACE));
        EXPECT_EQ(keyboard.GetText(), "ab") << "backspace deletes the last character";
        Send(Key(true, SDLK_RETURN));
        EXPECT_TRUE(IsKeyboardDone()) << "Return finishes the editing";
        EXPECT_FALSE(IsKeyboardActive());
        Send(Text("c"));
        EXPECT_EQ(keyboard.GetText(), "ab") << "a finished keyboard takes no more text";
        EXPECT_TRUE(m_Input.GetKeyDown(13)) << "the keys still reach the input manager";
    }
    ResetKeyboard();
}

TEST_F(SDLInput, GUIKeyDownsCarryTheModifiersAndTheFunctionKeyFlagOfTheirKey)
{
    struct Case
    {
        SDL_Keycode key;
        uint16_t mod;
        uint32_t modifiers;
    };
    // Left and right modifier keys give the same kind of flag, and Num Lock gives none.
    // FunctionKey depends on the key: the left arrow, backspace, delete, page down and F15 have
    // it, while a, Return and Escape do not.
    const Case cases[] = {
        {SDLK_LEFT, KMOD_LSHIFT, InputEventModifier::Shift | InputEventModifier::FunctionKey},
        {SDLK_a, KMOD_RCTRL, InputEventModifier::Control},
        {SDLK_BACKSPACE, KMOD_LALT, InputEventModifier::Alt | InputEventModifier::FunctionKey},
        {SDLK_DELETE, KMOD_LGUI | KMOD_CAPS,
         InputEventModifier::Command | InputEventModifier::CapsLock | InputEventModifier::FunctionKey},
        {SDLK_PAGEDOWN, KMOD_NONE, InputEventModifier::FunctionKey},
        {SDLK_F15, KMOD_NONE, InputEventModifier::FunctionKey},
        {SDLK_RETURN, KMOD_NUM, 0},
        {SDLK_ESCAPE, KMOD_NONE, 0},
    };
    for (const Case& c : cases)
    {
        Send(Key(true, c.key, c.mod));
        Send(Key(false, c.key, c.mod));
        const std::vector<InputEvent> events = TakeGUIEvents();
        ASSERT_EQ(events.size(), 1u) << c.key;
        EXPECT_EQ(events[0].modifiers, c.modifiers) << "key " << c.key;
    }
}

TEST_F(SDLInput, RecordedKeysAndTextTakeTheWindowsPathToTheKeyboardAndTheGUI)
{
    ResetKeyboard();
    {
        KeyboardOnScreen keyboard("", KeyboardSettings());
        translator.HandleTypedText("hi \xC3\xA9");
        EXPECT_EQ(keyboard.GetText(), "hi \xC3\xA9");
        EXPECT_EQ(m_Input.GetInputString(), "hi \xC3\xA9");
        translator.HandleTypedText("\xFF");
        EXPECT_EQ(keyboard.GetText(), "hi \xC3\xA9") << "illegal UTF-8 types nothing";
        translator.HandleKeyCode(8, true);
        translator.HandleKeyCode(8, false);
        EXPECT_EQ(keyboard.GetText(), "hi ") << "backspace by its code deletes too";
        translator.HandleKeyCode(9, true);
        translator.HandleKeyCode(13, true);
        EXPECT_TRUE(IsKeyboardDone()) << "Return by its code finishes the editing";
        const std::vector<InputEvent> events = TakeGUIEvents();
        // The queue holds h, i, space and U+00E9 at 0 to 3, backspace at 4, tab at 5 and Return at
        // 6; the illegal byte and the release added nothing.
        ASSERT_EQ(events.size(), 7u) << "four characters, backspace, tab and return";
        EXPECT_EQ(events[3].character, 0xE9);
        EXPECT_EQ(events[5].keyCode, 9);
        EXPECT_EQ(events[5].character, 9) << "tab carries its character, as from the window";
        EXPECT_EQ(events[6].keyCode, 13);
    }
    ResetKeyboard();
}

namespace
{
    // Plays the managed side and writes down each tab search with its direction. It resolves only
    // the one script it was given, and holds it by reference, so the script must outlive it.
    class TabSearchRecorder : public GUIManagedCalls
    {
    public:
        explicit TabSearchRecorder(GUIScript& script) : m_Script(script) {}
        GUIScript* ResolveGUIScript(int32_t instanceID) override
        {
            return instanceID == m_Script.GetGUIScriptInstanceID() ? &m_Script : nullptr;
        }
        bool DoWindows(const InputEvent&) override { return false; }
        void BeginTabControlSearch() override { calls.push_back("begin"); }
        void EndTabControlSearch(int32_t direction) override { calls.push_back("end " + std::to_string(direction)); }
        void SetKeyboardControl(int32_t) override {}
        std::vector<std::string> calls;

    private:
        GUIScript& m_Script;
    };

    class LayoutScript : public GUIScript
    {
    public:
        int32_t GetGUIScriptInstanceID() const override { return 2; }
        bool GetUseGUILayout() const override { return true; }
        bool CallOnGUI(const InputEvent&, bool, bool, bool, int32_t) override { return false; }
    };
} // namespace

TEST_F(SDLInput, ShiftTabSearchesBackwards)
{
    LayoutScript script;
    TabSearchRecorder managed(script);
    GUIManager& gui = GetGUIManager();
    gui.SetManagedCalls(&managed);
    gui.GetGUIScripts().PushBack(script.GetGUIListNode());

    Send(Key(true, SDLK_TAB, KMOD_LSHIFT));
    Send(Key(false, SDLK_TAB, KMOD_LSHIFT));
    Send(Key(true, SDLK_TAB));
    gui.DoGUIEvents();
    // Each press makes one begin and end pair, with -1 when Shift is held and 1 without; the
    // release between them starts no search.
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"begin", "end -1", "begin", "end 1"}));
    // The recorder is a local object, so the GUI manager must let go of its address before the
    // test returns.
    gui.SetManagedCalls(nullptr);
}
