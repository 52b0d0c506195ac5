// Bindings of FenraEngine.Input (scripting-api/platform/Input.cs): the touch table, the accelerometer queue and
// the input manager's keys, buttons and axes, as the input layer recorded them before the frame.

#include "Runtime/Input/InputManager.h"
#include "Runtime/ScriptBindings/InputRecords.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>

namespace
{
    // Answers script queries about input by asking the input manager, or free functions of the
    // input layer for touches, acceleration and orientation. Key and mouse button queries from
    // scripts are first turned into a key code, by range check, name lookup or offset, and then
    // meet in TestKey, which picks the manager call for held, pressed or released. The manager
    // pointer is fetched on each call and may be null, in which case queries read as idle: false,
    // zero or empty text. Booleans cross to scripts as 1 or 0 through FromBool.
    ScriptingBool FromBool(bool value)
    {
        return value ? 1 : 0;
    }

    // [SECTION] Keys

    enum class KeyQuery
    {
        // Selects GetKey in TestKey; the other two select GetKeyDown and GetKeyUp.
        Held,
        Down,
        Up,
    };

    // Does no range check of its own. KeyByCode and MouseButton check the code before calling, and
    // KeyByName passes on what StringToKey found.
    bool TestKey(int32_t code, KeyQuery query)
    {
        const InputManager* input = GetInputManagerPtr();
        if (input == nullptr)
            return false;
        switch (query)
        {
            case KeyQuery::Held:
                return input->GetKey(code);
            case KeyQuery::Down:
                return input->GetKeyDown(code);
            case KeyQuery::Up:
                return input->GetKeyUp(code);
        }
        // Reached only if query holds none of the three enumerators, so that every path returns a
        // value.
        return false;
    }

    ScriptingBool KeyByCode(int32_t code, KeyQuery query)
    {
        // None is tested before the range, so asking for it reads as not pressed and raises
        // nothing.
        if (code == KeyCode::None)
            return 0;
        // Count is exclusive: the last accepted code is Count - 1. Unlike an out-of-range mouse
        // button, a bad code here raises an exception.
        if (code < 0 || code >= KeyCode::Count)
        {
            RaiseFenraException("Invalid KeyCode enum.");
            return 0;
        }
        return FromBool(TestKey(code, query));
    }

    ScriptingBool KeyByName(MonoString* name, KeyQuery query)
    {
        // Kept in a local because the error message below needs the characters to outlive the
        // lookup.
        const std::string keyName = MonoStringToStd(name);
        const int32_t code = StringToKey(keyName);
        // Here None means that the lookup failed, so it raises, whereas KeyByCode quietly answers
        // false for the same code.
        if (code == KeyCode::None)
        {
            RaiseFenraException("Input Key named: %s is unknown", keyName.c_str());
            return 0;
        }
        return FromBool(TestKey(code, query));
    }

    // Mouse button n is key code 323 + n. The sum is taken in 64 bits so that no button number overflows it, and a
    // code outside the key sets is simply not pressed.
    ScriptingBool MouseButton(int32_t button, KeyQuery query)
    {
        // Button 2 gives 325. Button 2147483647 gives 2147483970, which no longer fits in 32 bits
        // but compares correctly here and is turned away by the test below.
        const int64_t code = static_cast<int64_t>(KeyCode::Mouse0) + button;
        if (code < 0 || code >= KeyCode::Count)
            return 0;
        // The narrowing loses nothing, since the code now lies between 0 and Count - 1.
        return FromBool(TestKey(static_cast<int32_t>(code), query));
    }

    ScriptingBool Input_GetKeyInt(int32_t key)
    {
        return KeyByCode(key, KeyQuery::Held);
    }

    ScriptingBool Input_GetKeyDownInt(int32_t key)
    {
        return KeyByCode(key, KeyQuery::Down);
    }

    ScriptingBool Input_GetKeyUpInt(int32_t key)
    {
        return KeyByCode(key, KeyQuery::Up);
    }

    ScriptingBool Input_GetKeyString(MonoString* name)
    {
        return KeyByName(name, KeyQuery::Held);
    }

    ScriptingBool Input_GetKeyDownString(MonoString* name)
    {
        return KeyByName(name, KeyQuery::Down);
    }

    ScriptingBool Input_GetKeyUpString(MonoString* name)
    {
        return KeyByName(name, KeyQuery::Up);
    }

    ScriptingBool Input_GetMouseButton(int32_t button)
    {
        return MouseButton(button, KeyQuery::Held);
    }

    ScriptingBool Input_GetMouseButtonDown(int32_t button)
    {
        return MouseButton(button, KeyQuery::Down);
    }

    ScriptingBool Input_GetMouseButtonUp(int32_t button)
    {
        return MouseButton(button, KeyQuery::Up);
    }

    ScriptingBool Input_get_anyKey()
    {
        const InputManager* input = GetInputManagerPtr();
        // The null test has to come first: the right side is evaluated only when there is a
        // manager.
        return FromBool(input != nullptr && input->GetAnyKey());
    }

    ScriptingBool Input_get_anyKeyDown()
    {
        const InputManager* input = GetInputManagerPtr();
        return FromBool(input != nullptr && input->GetAnyKeyThisFrame());
    }

    MonoString* Input_get_inputString()
    {
        const InputManager* input = GetInputManagerPtr();
        // Without a manager an empty string is converted, so both cases take the same route to a
        // managed string.
        return MonoStringNewFromStd(input != nullptr ? input->GetInputString() : std::string());
    }

    ScriptingBool Input_get_eatKeyPressOnTextFieldFocus()
    {
        const InputManager* input = GetInputManagerPtr();
        return FromBool(input != nullptr && input->GetEatKeyPressOnTextFieldFocus());
    }

    void Input_set_eatKeyPressOnTextFieldFocus(ScriptingBool eat)
    {
        // Without a manager the assignment is dropped, and the getter above reads false.
        if (InputManager* input = GetInputManagerPtr())
            input->SetEatKeyPressOnTextFieldFocus(eat != 0);
    }

    // [SECTION] Axes and buttons by name

    ScriptingBool Input_GetButton(MonoString* name)
    {
        const InputManager* input = GetInputManagerPtr();
        // The name is converted only once a manager is known to exist; without one, the button
        // reads as not pressed whatever its name.
        return FromBool(input != nullptr && input->GetButton(MonoStringToStd(name)));
    }

    ScriptingBool Input_GetButtonDown(MonoString* name)
    {
        const InputManager* input = GetInputManagerPtr();
        return FromBool(input != nullptr && input->GetButtonDown(MonoStringToStd(name)));
    }

    ScriptingBool Input_GetButtonUp(MonoString* name)
    {
        const InputManager* input = GetInputManagerPtr();
        return FromBool(input != nullptr && input->GetButtonUp(MonoStringToStd(name)));
    }

    float Input_GetAxis(MonoString* name)
    {
        const InputManager* input = GetInputManagerPtr();
        // Zero is the result without a manager, the same value an axis at rest would give.
        return input != nullptr ? input->GetAxis(MonoStringToStd(name)) : 0.0f;
    }

    float Input_GetAxisRaw(MonoString* name)
    {
        const InputManager* input = GetInputManagerPtr();
        return input != nullptr ? input->GetAxisRaw(MonoStringToStd(name)) : 0.0f;
    }

    void Input_ResetInputAxes()
    {
        // Goes through a free function, so no manager pointer is tested here.
        ResetInput();
    }

    MonoArray* Input_GetJoystickNames()
    {
        // The array has length zero whatever is connected, so a script looping over the names
        // simply does nothing.
        return CreateScriptingArray(mono_get_string_class(), 0);
    }

    // [SECTION] Mouse, touches and the accelerometer

    Vector3f Input_get_mousePosition()
    {
        const InputManager* input = GetInputManagerPtr();
        if (input == nullptr)
            return Vector3f(0.0f, 0.0f, 0.0f);
        const Vector2f& position = input->GetMousePosition();
        // The position has two components; the third is fixed at zero to fill the vector scripts
        // expect. A pointer at (120, 45) reads as (120, 45, 0).
        return Vector3f(position.x, position.y, 0.0f);
    }

    int32_t Input_get_touchCount()
    {
        return GetTouchCount();
    }

    Touch Input_GetTouch(int32_t index)
    {
        // The index is passed on unchecked, so how a bad one is treated is decided by
        // VisibleTouch.
        return InputRecords::VisibleTouch(index);
    }

    ScriptingBool Input_get_multiTouchEnabled()
    {
        return FromBool(IsMultiTouchEnabled());
    }

    void Input_set_multiTouchEnabled(ScriptingBool enabled)
    {
        SetMultiTouchEnabled(enabled != 0);
    }

    Vector3f Input_get_acceleration()
    {
        return GetAcceleration();
    }

    int32_t Input_get_accelerationEventCount()
    {
        return GetAccelerationEventCount();
    }

    AccelerationEvent Input_GetAccelerationEvent(int32_t index)
    {
        // As with touches, the index is judged by the called function and not here.
        return InputRecords::QueuedAccelerationEvent(index);
    }

    int32_t Input_get_deviceOrientation()
    {
        return GetDeviceOrientation();
    }

    // [SECTION] Devices this platform does not track

    ScriptingBool Input_get_isGyroAvailable()
    {
        return FromBool(iPhoneIsGyroAvailable());
    }

    int32_t Input_mainGyroIndex_Internal()
    {
        return GetMainGyroIndex();
    }

    Vector3f Input_GetPosition(int32_t)
    {
        // The device index is ignored and the position is the origin for every value of it.
        return Vector3f(0.0f, 0.0f, 0.0f);
    }

    Quaternionf Input_GetRotation(int32_t)
    {
        // All four components are zero, which is not the identity rotation (0, 0, 0, 1). Code that
        // changes this value alters what scripts can compare against.
        return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
} // namespace

void RegisterInputBindings()
{
    InternalCalls::Register("FenraEngine.Input::GetKeyInt", Input_GetKeyInt);
    // The key carries no parameter types, so the integer and string forms need separate names to
    // be told apart. Each must be paired with the function whose signature matches its managed
    // declaration.
    InternalCalls::Register("FenraEngine.Input::GetKeyString", Input_GetKeyString);
    InternalCalls::Register("FenraEngine.Input::GetKeyUpInt", Input_GetKeyUpInt);
    InternalCalls::Register("FenraEngine.Input::GetKeyUpString", Input_GetKeyUpString);
    InternalCalls::Register("FenraEngine.Input::GetKeyDownInt", Input_GetKeyDownInt);
    InternalCalls::Register("FenraEngine.Input::GetKeyDownString", Input_GetKeyDownString);
    InternalCalls::Register("FenraEngine.Input::GetAxis", Input_GetAxis);
    InternalCalls::Register("FenraEngine.Input::GetAxisRaw", Input_GetAxisRaw);
    InternalCalls::Register("FenraEngine.Input::GetButton", Input_GetButton);
    InternalCalls::Register("FenraEngine.Input::GetButtonDown", Input_GetButtonDown);
    InternalCalls::Register("FenraEngine.Input::GetButtonUp", Input_GetButtonUp);
    InternalCalls::Register("FenraEngine.Input::GetJoystickNames", Input_GetJoystickNames);
    InternalCalls::Register("FenraEngine.Input::GetMouseButton", Input_GetMouseButton);
    InternalCalls::Register("FenraEngine.Input::GetMouseButtonDown", Input_GetMouseButtonDown);
    InternalCalls::Register("FenraEngine.Input::GetMouseButtonUp", Input_GetMouseButtonUp);
    InternalCalls::Register("FenraEngine.Input::ResetInputAxes", Input_ResetInputAxes);
    InternalCalls::Register("FenraEngine.Input::get_mousePosition", Input_get_mousePosition);
    InternalCalls::Register("FenraEngine.Input::get_anyKey", Input_get_anyKey);
    InternalCalls::Register("FenraEngine.Input::get_anyKeyDown", Input_get_anyKeyDown);
    InternalCalls::Register("FenraEngine.Input::get_inputString", Input_get_inputString);
    InternalCalls::Register("FenraEngine.Input::get_acceleration", Input_get_acceleration);
    InternalCalls::Register("FenraEngine.Input::GetAccelerationEvent", Input_GetAccelerationEvent);
    InternalCalls::Register("FenraEngine.Input::get_accelerationEventCount", Input_get_accelerationEventCount);
    InternalCalls::Register("FenraEngine.Input::GetTouch", Input_GetTouch);
    InternalCalls::Register("FenraEngine.Input::get_touchCount", Input_get_touchCount);
    InternalCalls::Register("FenraEngine.Input::get_eatKeyPressOnTextFieldFocus",
                            Input_get_eatKeyPressOnTextFieldFocus);
    InternalCalls::Register("FenraEngine.Input::set_eatKeyPressOnTextFieldFocus",
                            Input_set_eatKeyPressOnTextFieldFocus);
    InternalCalls::Register("FenraEngine.Input::get_multiTouchEnabled", Input_get_multiTouchEnabled);
    InternalCalls::Register("FenraEngine.Input::set_multiTouchEnabled", Input_set_multiTouchEnabled);
    InternalCalls::Register("FenraEngine.Input::get_deviceOrientation", Input_get_deviceOrientation);
    InternalCalls::Register("FenraEngine.Input::GetPosition", Input_GetPosition);
    InternalCalls::Register("FenraEngine.Input::GetRotation", Input_GetRotation);
    InternalCalls::Register("FenraEngine.Input::get_isGyroAvailable", Input_get_isGyroAvailable);
    InternalCalls::Register("FenraEngine.Input::mainGyroIndex_Internal", Input_mainGyroIndex_Internal);
}
