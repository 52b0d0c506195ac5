// Native ends of the test assembly's FenraEngineTests.DeviceHooks. The random references are written from the
// generator's formulas, step by step in their draw order, on a generator of their own; the scripts' generator is
// never touched here.

#include "tests/managed/DeviceHooks.h"

#include "PlatformDependent/Linux/SDLInputEvents.h"
#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Input/LocationService.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/FullScreenMovie.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <SDL2/SDL_events.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
    // [SECTION] Random references

    uint32_t DeviceHooks_RandDraw(int32_t seed, int32_t index)
    {
        Rand reference(static_cast<uint32_t>(seed));
        uint32_t draw = 0;
        for (int32_t i = 0; i <= index; ++i)
            draw = reference.Get();
        return draw;
    }

    float Unit(Rand& r)
    {
        return static_cast<float>(r.Get() & 0x7FFFFFu) * 1.19209304e-07f;
    }

    float Between(Rand& r, float min, float max)
    {
        const float u = Unit(r);
        return min * u + max * (1.0f - u);
    }

    std::vector<float> OnSphere(Rand& r)
    {
        const float z = Between(r, -1.0f, 1.0f);
        const float a = Between(r, 0.0f, 6.28318548f);
        const float radius = std::sqrt(1.0f - z * z);
        return {radius * std::cos(a), radius * std::sin(a), z};
    }

    std::vector<float> Shape(Rand& r, const std::string& shape)
    {
        if (shape == "value")
            return {Unit(r)};
        if (shape == "onUnitSphere")
            return OnSphere(r);
        if (shape == "insideUnitSphere")
        {
            std::vector<float> point = OnSphere(r);
            const float scale = std::pow(Unit(r), 0.333333343f);
            for (float& c : point)
                c *= scale;
            return point;
        }
        if (shape == "insideUnitCircle")
        {
            const float a = Between(r, 0.0f, 6.28318548f);
            const float radius = std::pow(Between(r, 0.0f, 1.0f), 0.5f);
            return {std::cos(a) * radius, std::sin(a) * radius};
        }
        if (shape == "rotation")
        {
            float q[4];
            for (float& c : q)
                c = Between(r, -1.0f, 1.0f);
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            const float sign = q[3] / length < 0.0f ? -1.0f : 1.0f;
            return {sign * q[0] / length, sign * q[1] / length, sign * q[2] / length, sign * q[3] / length};
        }
        return {};
    }

    // The shape drawn first from a generator seeded with seed, into output.
    void DeviceHooks_RandomReference(int32_t seed, MonoString* shapeName, MonoArray* output)
    {
        Rand reference(static_cast<uint32_t>(seed));
        const std::string shape = MonoStringToStd(shapeName);
        const std::vector<float> values = Shape(reference, shape);
        if (values.empty() || output == nullptr || mono_array_length(output) < values.size())
        {
            RaiseFenraException("No reference for %s, or no room for it", shape.c_str());
            return;
        }
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_set(output, float, i, values[i]);
    }

    // [SECTION] Time

    // What the level loader tells the time manager once a level is in.
    void DeviceHooks_LevelWasLoaded()
    {
        GetTimeManager().DidLoadLevel();
    }

    // [SECTION] Input, fed as the window's events

    // Events carry milliseconds; each fed event is 1 ms after the one before it.
    uint32_t s_EventMilliseconds = 0;

    SDLInputTranslator& Translator()
    {
        static SDLInputTranslator s_Translator;
        s_Translator.SetWindowSize(kTestScreenWidth, kTestScreenHeight);
        return s_Translator;
    }

    void Feed(SDL_Event& event)
    {
        event.common.timestamp = ++s_EventMilliseconds;
        Translator().HandleEvent(event);
    }

    // The left button pressed or released at a window point (origin top left).
    void DeviceHooks_Mouse(ScriptingBool down, int32_t x, int32_t y)
    {
        SDL_Event event{};
        event.type = down != 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        Feed(event);
    }

    // A touch-screen finger: phase 0 down, 1 moved, 3 up, at a window point.
    void DeviceHooks_Finger(int32_t phase, int32_t finger, float x, float y)
    {
        SDL_Event event{};
        event.type = phase == 0 ? SDL_FINGERDOWN : (phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP);
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x / static_cast<float>(kTestScreenWidth);
        event.tfinger.y = y / static_cast<float>(kTestScreenHeight);
        event.tfinger.pressure = 1.0f;
        Feed(event);
    }

    // A key by its SDL key code (the character for printable keys, 27 for escape).
    void DeviceHooks_Key(int32_t sdlKey, ScriptingBool down)
    {
        SDL_Event event{};
        event.type = down != 0 ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sdlKey;
        Feed(event);
    }

    void DeviceHooks_Text(MonoString* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        const std::string utf8 = MonoStringToStd(text);
        std::memcpy(event.text.text, utf8.data(), std::min(utf8.size(), sizeof(event.text.text) - 1));
        Feed(event);
    }

    // A key code of the input manager set or released as the platform layer does, for codes no device here has.
    void DeviceHooks_SetKeyState(int32_t code, ScriptingBool down)
    {
        GetInputManager().SetKeyState(code, down != 0);
    }

    // A sample as the accelerometer callback delivers it.
    void DeviceHooks_Accelerate(float x, float y, float z, double timestamp)
    {
        iPhoneDidAccelerate(x, y, z, timestamp);
    }

    // Two joystick axes of one name over axes 0 and 1 of the first joystick, held at the two values; a null name
    // removes every axis added here.
    void DeviceHooks_SetAxisPair(MonoString* name, float first, float second)
    {
        InputManager& input = GetInputManager();
        std::vector<InputAxis>& axes = input.GetAxes();
        axes.erase(std::remove_if(axes.begin(), axes.end(),
                                  [](const InputAxis& axis) { return axis.m_DescriptiveName == "test pair"; }),
                   axes.end());
        input.SetJoystickPosition(0, 0, 0.0f);
        input.SetJoystickPosition(0, 1, 0.0f);
        if (name == nullptr)
            return;
        for (int32_t i = 0; i < 2; ++i)
        {
            InputAxis axis(MonoStringToStd(name));
            axis.m_DescriptiveName = "test pair";
            axis.m_Type = InputAxisType::JoystickAxis;
            axis.m_Axis = i;
            axis.m_Sensitivity = 1.0f;
            axis.m_Dead = 0.0f;
            axes.push_back(axis);
        }
        input.SetJoystickPosition(0, 0, first);
        input.SetJoystickPosition(0, 1, second);
    }

    // [SECTION] Device services, read back where scripts cannot see them

    void FillInts(MonoArray* output, std::initializer_list<int32_t> values)
    {
        if (output == nullptr || mono_array_length(output) < values.size())
        {
            RaiseFenraException("No room for %zu values", values.size());
            return;
        }
        size_t i = 0;
        for (int32_t value : values)
            mono_array_set(output, int32_t, i++, value);
    }

    // The location service's settings: desired accuracy, then the distance filter.
    void DeviceHooks_LocationSettings(MonoArray* output)
    {
        if (output == nullptr || mono_array_length(output) < 2)
        {
            RaiseFenraException("No room for the two settings");
            return;
        }
        mono_array_set(output, float, 0, GetLocationDesiredAccuracy());
        mono_array_set(output, float, 1, GetLocationDistanceFilter());
    }

    // The process's standard output, where console lines go, turned into a file for a while.
    struct ConsoleCapture
    {
        std::FILE* file = nullptr;
        int savedOutput = -1;
    };
    ConsoleCapture s_Capture;

    void DeviceHooks_BeginConsoleCapture()
    {
        if (s_Capture.file != nullptr)
            return;
        std::fflush(stdout);
        s_Capture.file = std::tmpfile();
        s_Capture.savedOutput = s_Capture.file != nullptr ? dup(STDOUT_FILENO) : -1;
        if (s_Capture.savedOutput < 0 || dup2(fileno(s_Capture.file), STDOUT_FILENO) < 0)
            RaiseFenraException("The console cannot be captured");
    }

    // What was printed since the capture began.
    MonoString* DeviceHooks_EndConsoleCapture()
    {
        if (s_Capture.file == nullptr)
            return MonoStringNew("");
        std::fflush(stdout);
        if (s_Capture.savedOutput >= 0)
        {
            dup2(s_Capture.savedOutput, STDOUT_FILENO);
            close(s_Capture.savedOutput);
        }
        std::string text;
        std::rewind(s_Capture.file);
        char buffer[512];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), s_Capture.file)) > 0)
            text.append(buffer, count);
        std::fclose(s_Capture.file);
        s_Capture = ConsoleCapture();
        return MonoStringNewFromStd(text);
    }

    int32_t DeviceHooks_RequestedOrientation()
    {
        return GetScreenManager().GetRequestedOrientation();
    }

    float DeviceHooks_RequestedGyroInterval()
    {
        return GetRequestedGyroUpdateInterval();
    }

    // The settings a managed keyboard's engine record keeps: type, autocorrection, multiline, secure, alert (1 or
    // 0); its placeholder is the result. Null once the record was given back.
    MonoString* DeviceHooks_KeyboardSettings(MonoObject* keyboard, MonoArray* output)
    {
        const auto* record = keyboard != nullptr
                                 ? static_cast<const KeyboardOnScreen*>(
                                       reinterpret_cast<MonoLayouts::ManagedHandleObject*>(keyboard)->nativePtr)
                                 : nullptr;
        if (record == nullptr)
            return nullptr;
        const KeyboardSettings& settings = record->GetSettings();
        FillInts(output, {settings.type, settings.autocorrection, settings.multiline, settings.secure, settings.alert});
        return MonoStringNewFromStd(settings.placeholder);
    }

    // The last movie request: its location is the result; output receives the background's four bytes, the
    // control mode, the scaling mode and whether it was a web address.
    MonoString* DeviceHooks_LastMovie(MonoArray* output)
    {
        const FullScreenMovieRequest& request = GetLastFullScreenMovieRequest();
        FillInts(output, {request.background.r, request.background.g, request.background.b, request.background.a,
                          request.controlMode, request.scalingMode, request.isURL ? 1 : 0});
        return MonoStringNewFromStd(request.location);
    }
} // namespace

void RegisterDeviceHooks()
{
    InternalCalls::Register("FenraEngineTests.DeviceHooks::BeginConsoleCapture", DeviceHooks_BeginConsoleCapture);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::EndConsoleCapture", DeviceHooks_EndConsoleCapture);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::LocationSettings", DeviceHooks_LocationSettings);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RequestedOrientation", DeviceHooks_RequestedOrientation);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RequestedGyroInterval", DeviceHooks_RequestedGyroInterval);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::KeyboardSettings", DeviceHooks_KeyboardSettings);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::LastMovie", DeviceHooks_LastMovie);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::Mouse", DeviceHooks_Mouse);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::Finger", DeviceHooks_Finger);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::Key", DeviceHooks_Key);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::Text", DeviceHooks_Text);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::SetKeyState", DeviceHooks_SetKeyState);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::Accelerate", DeviceHooks_Accelerate);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::SetAxisPair", DeviceHooks_SetAxisPair);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RandDraw", DeviceHooks_RandDraw);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RandomReference", DeviceHooks_RandomReference);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::LevelWasLoaded", DeviceHooks_LevelWasLoaded);
}
