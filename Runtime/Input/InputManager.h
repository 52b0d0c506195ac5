#pragma once
// The live state of keys, mouse buttons, mouse, joysticks and text input, and the named input axes scripts read.
// All key and button state is kept as key codes 0..529 (KeyNames.h). The platform layer feeds key and button
// changes through SetKeyState and the mouse through SetMousePosition and SetMouseDelta; the player loop runs
// ProcessInput before the fixed-step loop and InputEndFrame at the end of the frame. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/SerializeObject.h"

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

class InputManager : public GlobalGameManager
{
    FENRA_OBJECT(InputManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kJoystickRows = 10;
    static constexpr int32_t kJoystickAxesPerRow = 20;

    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Held now, or pressed during this frame (so a press and release within one frame still reads as held).
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    bool GetMouseButton(int32_t button) const { return GetKey(KeyCode::Mouse0 + button); }
    bool GetMouseButtonDown(int32_t button) const { return GetKeyDown(KeyCode::Mouse0 + button); }
    bool GetMouseButtonUp(int32_t button) const { return GetKeyUp(KeyCode::Mouse0 + button); }
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;
    /// Codes outside 0..529 are ignored.
    void SetKeyState(int32_t code, bool down);

    /// Of all axes with this name, the value of largest magnitude (the first of equals); 0 when none has it.
    float GetAxis(const std::string& name) const;
    /// The same over raw values (processed values for axes that are not keys or buttons).
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    /// 0 outside the 10 rows of 20 axes.
    float GetJoystickPosition(int32_t row, int32_t axis) const;
    void SetJoystickPosition(int32_t row, int32_t axis, float value);

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetWindowShakeDelta() const { return m_WindowShakeDelta; }

    const std::string& GetInputString() const { return m_InputString; }
    /// Text typed since the frame began (UTF-8); InputEndFrame forgets it.
    void AddInputString(const std::string& text) { m_InputString += text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetTextFieldCursorPos() const { return m_TextFieldCursorPos; }
    void SetTextFieldCursorPos(const Vector2f& position) { m_TextFieldCursorPos = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    bool GetShouldQuit() const { return m_QuitRequested; }
    void QuitApplication() { m_QuitRequested = true; }
    void CancelQuitApplication() { m_QuitRequested = false; }

    /// Updates every axis, in list order, over the time manager's delta time.
    void ProcessInput();
    void ProcessInput(float deltaTime);
    /// Forgets this frame's presses, releases, mouse movement, shake and typed text.
    void InputEndFrame();
    /// All axis values, key sets, joystick axes, mouse movement and shake to zero.
    void ResetInputAxes();

    /// After loading: all live input is cleared.
    void CheckConsistency() override { ResetInputAxes(); }
    /// The default axes in place of the current list.
    void Reset() override;
    void MakeDefaultAxes();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Axes, "m_Axes", 0x0800);
    }

private:
    using KeySet = std::bitset<KeyCode::Count>;

    std::vector<InputAxis> m_Axes;
    KeySet m_KeysHeld;
    KeySet m_KeysDownThisFrame;
    KeySet m_KeysUpThisFrame;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    Vector2f m_WindowShakeDelta;
    std::vector<std::vector<float>> m_JoystickAxes;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_TextFieldCursorPos;
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    bool m_QuitRequested = false;
};

/// The manager in slot 1.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
