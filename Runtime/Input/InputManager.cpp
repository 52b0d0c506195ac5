/*
 * Stores the input state that the platform layer reports and answers queries about keys, buttons
 * and named axes. SetKeyState turns changes into a held set and two per-frame edge sets;
 * ProcessInput then lets the axes read that state, and InputEndFrame drops the per-frame part.
 * ProcessInput therefore has to run before InputEndFrame, or the axes miss short key taps and
 * mouse movement. Axis queries return the values of the last ProcessInput, while button queries
 * look at the key sets directly.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Guards the key sets, whose operator[] does no bounds check. Callers can pass arbitrary
    // codes, for example through GetMouseButton, which adds its argument to Mouse0 unchecked.
    bool InRange(int32_t code)
    {
        return code >= 0 && code < KeyCode::Count;
    }

    // One row of the default axis table. Buttons are given by key name and resolved in
    // MakeDefaultAxes; type holds an InputAxisType number. There is no joystick number, so default
    // joystick axes keep m_JoyNum at 0.
    struct DefaultAxis
    {
        const char* name;
        int32_t type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        // Gravity and sensitivity of 1000 make a key axis act as a switch: any frame of at least 1
        // ms covers the full way between 0 and 1.
        float gravity;
        float dead;
        float sensitivity;
        bool snap;
        bool invert;
        int32_t axis;
    };

    // "" is no button.
    const DefaultAxis kDefaultAxes[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 2},
        {"Window Shake X", 3, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
        {"Window Shake Y", 3, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
        {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    };

    // Of the matching axes, the reading of largest magnitude; the first of equal magnitudes wins.
    template <class Reading>
    float StrongestReading(const std::vector<InputAxis>& axes, const std::string& name, Reading reading)
    {
        // The sign survives the comparison: readings of 0.4 and -0.7 give -0.7. With 0.5 and -0.5
        // the earlier axis wins, because the test is strict.
        float result = 0.0f;
        for (const InputAxis& axis : axes)
        {
            if (axis.m_Name != name)
                continue;
            const float value = reading(axis);
            if (std::fabs(value) > std::fabs(result))
                result = value;
        }
        return result;
    }
} // namespace

FENRA_IMPLEMENT_CLASS(InputManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager& GetInputManager()
{
    // Dereferences without a check, so the manager must exist; use GetInputManagerPtr where it may
    // not.
    return *GetInputManagerPtr();
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetGameManager(ManagerSlot::kInputManager));
}

InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_JoystickAxes(kJoystickRows, std::vector<float>(kJoystickAxesPerRow, 0.0f))
{
    // Key names are set up first because MakeDefaultAxes resolves its button names through
    // StringToKey.
    InitializeKeyNames();
    MakeDefaultAxes();
}

bool InputManager::GetKey(int32_t code) const
{
    return InRange(code) && (m_KeysHeld[static_cast<size_t>(code)] || m_KeysDownThisFrame[static_cast<size_t>(code)]);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return InRange(code) && m_KeysDownThisFrame[static_cast<size_t>(code)];
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return InRange(code) && m_KeysUpThisFrame[static_cast<size_t>(code)];
}

bool InputManager::GetAnyKey() const
{
    return m_KeysHeld.any() || m_KeysDownThisFrame.any();
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return m_KeysDownThisFrame.any();
}

// Records an edge when the state changes, so a repeated "down" for a held key adds no new press. A
// tap within one frame sets both edge bits and leaves the held bit off; the press bit is what lets
// GetKey still report it.
void InputManager::SetKeyState(int32_t code, bool down)
{
    if (!InRange(code))
        return;
    const size_t bit = static_cast<size_t>(code);
    if (down && !m_KeysHeld[bit])
        m_KeysDownThisFrame[bit] = true;
    if (!down && m_KeysHeld[bit])
        m_KeysUpThisFrame[bit] = true;
    // Comes last, since both edge tests compare with the old state.
    m_KeysHeld[bit] = down;
}

float InputManager::GetAxis(const std::string& name) const
{
    return StrongestReading(m_Axes, name, [](const InputAxis& axis) { return axis.GetValue(); });
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return StrongestReading(m_Axes, name,
                            [](const InputAxis& axis) {
                                // A key axis gives -1, 0 or 1 here without the ramp; a joystick
                                // axis still has its sensitivity and dead zone applied.
                                return axis.m_Type == InputAxisType::KeyOrMouseButton ? axis.GetValueRaw()
                                                                                      : axis.GetValue();
                            });
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // The axis type isn't checked here, whereas GetButtonDown and GetButtonUp accept key or
        // button axes alone.
        if (axis.m_Name == name && (GetKey(axis.m_PositiveButton) || GetKey(axis.m_NegativeButton) ||
                                    GetKey(axis.m_AltPositiveButton) || GetKey(axis.m_AltNegativeButton)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && axis.m_Type == InputAxisType::KeyOrMouseButton &&
            (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) ||
             GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // One released key is enough, even while another of the same name is held: letting go of
        // "left ctrl" with "mouse 0" down makes both GetButtonUp and GetButton true for "Fire1".
        if (axis.m_Name == name && axis.m_Type == InputAxisType::KeyOrMouseButton &&
            (GetKeyUp(axis.m_PositiveButton) || GetKeyUp(axis.m_NegativeButton) || GetKeyUp(axis.m_AltPositiveButton) ||
             GetKeyUp(axis.m_AltNegativeButton)))
            return true;
    }
    return false;
}

float InputManager::GetJoystickPosition(int32_t row, int32_t axis) const
{
    if (row < 0 || row >= static_cast<int32_t>(m_JoystickAxes.size()))
        return 0.0f;
    const std::vector<float>& axes = m_JoystickAxes[static_cast<size_t>(row)];
    if (axis < 0 || axis >= static_cast<int32_t>(axes.size()))
        return 0.0f;
    return axes[static_cast<size_t>(axis)];
}

void InputManager::SetJoystickPosition(int32_t row, int32_t axis, float value)
{
    // The constants match the table's real size, which the constructor sets and no method here
    // changes.
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxesPerRow)
        return;
    m_JoystickAxes[static_cast<size_t>(row)][static_cast<size_t>(axis)] = value;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delta is 0: key ramps stand still, but raw values, snapping and
    // the other axis types still update.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Axes get the manager as const and don't read one another, so their order has no effect on
    // the values.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::InputEndFrame()
{
    // Held keys, mouse position, joystick positions and composition text carry over into the next
    // frame.
    m_KeysDownThisFrame.reset();
    m_KeysUpThisFrame.reset();
    m_MouseDelta = Vector3f();
    m_WindowShakeDelta = Vector2f();
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are dropped without a release edge, so GetKeyUp doesn't report them. A later
    // "down" for such a key counts as a new press.
    m_KeysHeld.reset();
    m_KeysDownThisFrame.reset();
    m_KeysUpThisFrame.reset();
    // Zeroes in place and keeps the 10 by 20 shape that SetJoystickPosition indexes by.
    for (std::vector<float>& row : m_JoystickAxes)
        std::fill(row.begin(), row.end(), 0.0f);
    m_MouseDelta = Vector3f();
    m_WindowShakeDelta = Vector2f();
}

void InputManager::Reset()
{
    // MakeDefaultAxes appends, so without this the 17 defaults would be added behind the current
    // axes. Clearing also invalidates references to elements obtained through GetAxes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    // Table order becomes list order, which settles ties in StrongestReading: the keyboard
    // "Horizontal" comes before the joystick one.
    for (const DefaultAxis& d : kDefaultAxes)
    {
        InputAxis axis(d.name);
        axis.m_Type = d.type;
        axis.m_PositiveButton = StringToKey(d.positive);
        axis.m_NegativeButton = StringToKey(d.negative);
        axis.m_AltPositiveButton = StringToKey(d.altPositive);
        axis.m_AltNegativeButton = StringToKey(d.altNegative);
        axis.m_Gravity = d.gravity;
        axis.m_Dead = d.dead;
        axis.m_Sensitivity = d.sensitivity;
        axis.m_Snap = d.snap;
        axis.m_Invert = d.invert;
        axis.m_Axis = d.axis;
        m_Axes.push_back(axis);
    }
}
