/*
 * Computes an axis value from the input manager's current state. Key axes build on the value of
 * the previous frame and ramp it over time, while mouse, joystick and shake axes derive it afresh
 * from the present reading. Update works on the uninverted value throughout and applies the
 * inversion as its last step.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"

#include <algorithm>

// Moves the value towards 0 and stops there, so a long frame can't overshoot: 0.02 with gravity 3
// over 0.02 s would reach -0.04 and is held at 0. Zero gravity leaves the value where the keys
// left it.
void InputAxis::ApplyGravity(float deltaTime)
{
    if (m_Gravity == 0.0f)
        return;
    if (m_Value > 0.0f)
        m_Value = std::max(m_Value - m_Gravity * deltaTime, 0.0f);
    else if (m_Value < 0.0f)
        m_Value = std::min(m_Value + m_Gravity * deltaTime, 0.0f);
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value of the last frame was inverted at its end; work on the true value.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
        case InputAxisType::KeyOrMouseButton:
        {
            const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
            const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
            if (positive && !negative)
            {
                m_RawValue = 1.0f;
                // A snapping axis spends this frame at 0 and starts to ramp in the next one.
                // Without snap, -0.5 with sensitivity and gravity 3 over 0.02 s goes to -0.44,
                // then to -0.38.
                if (m_Snap && m_Value < 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value += m_Sensitivity * deltaTime;
                    // Still on the other side: gravity helps the axis back towards 0.
                    if (m_Value < 0.0f)
                        m_Value += m_Gravity * deltaTime;
                    m_Value = std::min(m_Value, 1.0f);
                }
            }
            else if (negative && !positive)
            {
                m_RawValue = -1.0f;
                if (m_Snap && m_Value > 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value -= m_Sensitivity * deltaTime;
                    if (m_Value > 0.0f)
                        m_Value -= m_Gravity * deltaTime;
                    m_Value = std::max(m_Value, -1.0f);
                }
            }
            else if (!positive && !negative)
            {
                m_RawValue = 0.0f;
                ApplyGravity(deltaTime);
            }
            else
            {
                // Both held: the value stays where it was.
                m_RawValue = 0.0f;
            }
            break;
        }
        case InputAxisType::MouseMovement:
        {
            const Vector3f delta = input.GetMouseDelta();
            const float d = m_Axis == 0 ? delta.x : m_Axis == 1 ? delta.y : delta.z;
            m_RawValue = d;
            m_Value = d * m_Sensitivity;
            break;
        }
        case InputAxisType::JoystickAxis:
        {
            const float v = input.GetJoystickPosition(m_JoyNum, m_Axis);
            m_RawValue = v;
            const float s = v * m_Sensitivity;
            // The limits come first, then the dead zone; the rest is rescaled so that the value
            // grows from 0 at the dead zone's edge. With m_Dead 0.19, 0.595 gives 0.405 / 0.81 =
            // 0.5.
            if (s > 1.0f)
                m_Value = 1.0f;
            else if (s < -1.0f)
                m_Value = -1.0f;
            else if (s > -m_Dead && s < m_Dead)
                m_Value = 0.0f;
            else if (s > 0.0f)
                m_Value = (s - m_Dead) / (1.0f - m_Dead);
            else
                m_Value = -((-s - m_Dead) / (1.0f - m_Dead));
            break;
        }
        case InputAxisType::WindowShake:
        {
            const Vector2f shake = input.GetWindowShakeDelta();
            const float d = m_Axis == 0 ? shake.x : shake.y;
            m_RawValue = d;
            m_Value = d * m_Sensitivity;
            break;
        }
        default:
            break;
    }

    // The raw value isn't restored at the top of Update because the cases above assign it anew.
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}
