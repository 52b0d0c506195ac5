// Window events arrive in any order: presses without releases, releases without presses, more fingers than the
// touch table has slots, text with broken UTF-8. Input: 4-byte records (kind, two coordinates, a finger number)
// turned into SDL events for the translator, with frame starts and GUI dispatches among them. After every record
// the touch table must stay consistent: at most 16 touches, every counted touch readable, none beyond.
#include "PlatformDependent/Linux/SDLInputEvents.h"

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
    // Lives as a function-local static, so the managers are built once, on the first input, and
    // shared by every later one; touch input is initialized again and the translator made anew for
    // each input.
    struct Setup
    {
        Setup() : input(nullptr, ObjectCreationMode::Normal)
        {
            CreateScreenManager();
            GetScreenManager().SetSize(320, 240);
            SetGameManager(ManagerSlot::kInputManager, &input);
            GUIManager::Create();
        }
        InputManager input;
    };

    // Tries the count from both sides: the last index below it must be readable and the count
    // itself must not. With no touches the first half is skipped, because count - 1 would be -1.
    void CheckTable()
    {
        const int32_t count = GetTouchCount();
        const int32_t active = GetActiveTouchCount();
        if (count < 0 || count > kTouchSlotCount || active < 0 || active > kTouchSlotCount)
            __builtin_trap();
        Touch touch;
        if ((count > 0 && !GetTouch(count - 1, touch)) || GetTouch(count, touch))
            __builtin_trap();
        for (int32_t i = 0; i < count; ++i)
        {
            GetTouch(i, touch);
            if (touch.fingerId < 0 || touch.fingerId >= kTouchSlotCount || touch.deltaTime < 0.0f)
                __builtin_trap();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup s_Setup;
    InitializeTouchInput();
    SDLInputTranslator translator;
    translator.SetWindowSize(320, 240);

    uint32_t milliseconds = 0;
    // Takes whole records only: 10 bytes give two records and the last two bytes are ignored,
    // while fewer than 4 bytes give none.
    for (size_t at = 0; at + 4 <= size; at += 4)
    {
        const uint8_t kind = data[at] % 12;
        const int32_t x = data[at + 1];
        const int32_t y = data[at + 2];
        const uint8_t finger = data[at + 3];
        // The finger byte is also the time step, 0 to 255 ms, so neighbouring events can share a
        // timestamp or lie up to a quarter of a second apart.
        milliseconds += finger;

        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        switch (kind)
        {
            case 0:
            case 1:
                event.type = kind == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.button = finger % 2 == 0 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
                event.button.clicks = finger;
                event.button.x = x;
                event.button.y = y;
                break;
            case 2:
                event.type = SDL_MOUSEMOTION;
                event.motion.x = x;
                event.motion.y = y;
                break;
            case 3:
            case 4:
            case 5:
                event.type = kind == 3 ? SDL_FINGERDOWN : kind == 4 ? SDL_FINGERMOTION : SDL_FINGERUP;
                event.tfinger.touchId = 1;
                // Twenty finger IDs against sixteen slots, so enough presses without releases ask
                // for more touches than the table can hold.
                event.tfinger.fingerId = finger % 20;
                event.tfinger.x = static_cast<float>(x) / 255.0f;
                event.tfinger.y = static_cast<float>(y) / 255.0f;
                break;
            case 6:
                event.type = finger % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.keysym.sym = x | (y << 8);
                event.key.keysym.mod = finger;
                break;
            case 7:
                event.type = SDL_TEXTINPUT;
                // The three bytes need not form valid UTF-8; the zeros from memset end the string
                // after them, or a zero byte ends it sooner.
                event.text.text[0] = static_cast<char>(x);
                event.text.text[1] = static_cast<char>(y);
                event.text.text[2] = static_cast<char>(finger);
                break;
            case 8:
                event.type = SDL_WINDOWEVENT;
                event.window.event = finger % 2 == 0 ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_SIZE_CHANGED;
                event.window.data1 = x;
                event.window.data2 = y;
                break;
            case 9:
            case 10:
                s_Setup.input.InputEndFrame();
                AdvanceTouchFrame();
                break;
            default:
                GetGUIManager().DoGUIEvents();
                break;
        }
        // Set after the switch for all kinds at once: SDL's event structures begin with the same
        // type and timestamp fields, so the common view reaches whichever was filled.
        event.common.timestamp = milliseconds;
        if (kind <= 8)
            translator.HandleEvent(event);
        CheckTable();
    }
    // The GUI manager outlives this input, so events queued since the last dispatch are run here,
    // not mixed into the next input.
    GetGUIManager().DoGUIEvents();
    return 0;
}
