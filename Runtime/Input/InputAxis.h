#pragma once
// One named input axis ("Horizontal", "Fire1", ...): keys or mouse buttons, mouse movement, a joystick axis or
// window shake, turned every frame into a value scripts read. Several axes may share a name.

#include "Runtime/Input/KeyNames.h"

#include <cstdint>
#include <string>

class InputManager;

namespace InputAxisType
{
    constexpr int32_t KeyOrMouseButton = 0;
    constexpr int32_t MouseMovement = 1;
    constexpr int32_t JoystickAxis = 2;
    constexpr int32_t WindowShake = 3;
} // namespace InputAxisType

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() = default;

    /// Once per frame; deltaTime is the frame's scaled delta time.
    virtual void Update(const InputManager& input, float deltaTime);

    const std::string& GetName() const { return m_Name; }
    float GetValue() const { return m_Value; }
    float GetValueRaw() const { return m_RawValue; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton = KeyCode::None;
    int32_t m_NegativeButton = KeyCode::None;
    int32_t m_AltPositiveButton = KeyCode::None;
    int32_t m_AltNegativeButton = KeyCode::None;
    int32_t m_JoyNum = 0;
    int32_t m_Type = InputAxisType::KeyOrMouseButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

    static const char* GetTypeString() { return "InputAxis"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_DescriptiveName, "descriptiveName");
        transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
        TransferButton(transfer, m_NegativeButton, "negativeButton", 0x0800);
        TransferButton(transfer, m_PositiveButton, "positiveButton", 0x0800);
        TransferButton(transfer, m_AltNegativeButton, "altNegativeButton", 0);
        TransferButton(transfer, m_AltPositiveButton, "altPositiveButton", 0);
        transfer.Transfer(m_Gravity, "gravity");
        transfer.Transfer(m_Dead, "dead");
        transfer.Transfer(m_Sensitivity, "sensitivity", 0x0800);
        transfer.Transfer(m_Snap, "snap");
        transfer.Transfer(m_Invert, "invert");
        transfer.Align();
        transfer.Transfer(m_Type, "type", 0x0800);
        transfer.Transfer(m_Axis, "axis");
        transfer.Transfer(m_JoyNum, "joyNum");
    }

private:
    void ApplyGravity(float deltaTime);

    // Buttons are stored by key name, so files stay readable and independent of the code numbering.
    template <class TransferFunction>
    static void TransferButton(TransferFunction& transfer, int32_t& code, const char* name, uint32_t metaFlags)
    {
        std::string keyName;
        if (!transfer.IsReading())
            keyName = KeyToString(code);
        transfer.Transfer(keyName, name, metaFlags);
        if (transfer.IsReading())
            code = StringToKey(keyName);
    }
};
