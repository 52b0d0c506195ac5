/*
 * Queues input events and runs them through the GUI scripts in passes that depend on one another.
 * The touch listener installed by Create and direct calls to QueueEvent fill m_EventQueue;
 * DoGUIEvents drains it into DispatchEvent, and Repaint sends a copy of m_LastEvent the same way.
 * DispatchEvent first walks the script list, which fills m_LayoutScriptIDs; the layout pass turns
 * those IDs into m_DepthOrder; the focus step and the delivery read that order. The passes must
 * keep this sequence, and IDs are resolved again right before use because a script call may
 * destroy other scripts.
 */
#include "Runtime/GUI/GUIManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/ScreenManager.h"

#include <algorithm>
#include <array>

namespace
{
    GUIManager* s_GUIManager = nullptr;

    constexpr uint16_t kTabCharacter = 9;
    constexpr uint16_t kBackTabCharacter = 25;
    constexpr int32_t kSkinMode = 0;

    // The button states last turned into events. A press or release is queued only when the input
    // differs from these, so a button held over many calls gives one MouseDown.
    std::array<bool, 2> s_TouchMouseButtonHeld = {false, false};

    float TouchMouseScreenHeight()
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    }

    InputEvent MakeMouseEvent(int32_t type, int32_t button, const Vector2f& mousePosition)
    {
        InputEvent event;
        event.type = type;
        event.button = button;
        // Flips the y axis: on a screen 600 high, y 100 becomes 500. Without a screen manager the
        // height is 0 and y comes out negated.
        event.mousePosition = Vector2f(mousePosition.x, TouchMouseScreenHeight() - mousePosition.y);
        event.pressure = 1.0f;
        int32_t clickCount = 1;
        // The index stays below both counts. The highest tap count wins, and starting from 1 keeps
        // the click count at 1 or more: taps of 1 and 2 give 2, no touches give 1.
        const int32_t touches = std::min(GetActiveTouchCount(), GetTouchCount());
        Touch touch;
        for (int32_t i = 0; i < touches; ++i)
        {
            if (GetTouch(i, touch))
                clickCount = std::max(clickCount, touch.tapCount);
        }
        event.clickCount = clickCount;
        return event;
    }

    // The mouse that touches make becomes the GUI's mouse events: moves and drags, and each button's change.
    void QueueMouseEventsFromTouches(const InputManager& input)
    {
        GUIManager* gui = GetGUIManagerPtr();
        if (gui == nullptr)
            return;
        const Vector3f& delta = input.GetMouseDelta();
        const bool button0 = input.GetMouseButton(0);
        const bool button1 = input.GetMouseButton(1);
        if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-6f)
        {
            // With both buttons held, the drag is reported for button 1; a plain move carries
            // button 0.
            const int32_t type = button0 || button1 ? InputEventType::MouseDrag : InputEventType::MouseMove;
            gui->QueueEvent(MakeMouseEvent(type, button1 ? 1 : 0, input.GetMousePosition()));
        }
        for (int32_t button = 0; button < 2; ++button)
        {
            const bool held = input.GetMouseButton(button);
            if (held == s_TouchMouseButtonHeld[button])
                continue;
            const int32_t type = held ? InputEventType::MouseDown : InputEventType::MouseUp;
            gui->QueueEvent(MakeMouseEvent(type, button, input.GetMousePosition()));
            s_TouchMouseButtonHeld[button] = held;
        }
    }

    // Depths are few and mostly equal: a stable insertion sort, which needs no scratch memory.
    void StableSortByDepth(std::vector<GUIManager::DepthRecord>& records)
    {
        for (size_t i = 1; i < records.size(); ++i)
        {
            const GUIManager::DepthRecord record = records[i];
            size_t j = i;
            // Strictly greater, so a record never passes one of equal depth: depths 3, -2, 3, -2
            // end as the second, fourth, first and third record.
            while (j > 0 && records[j - 1].depth > record.depth)
            {
                records[j] = records[j - 1];
                --j;
            }
            records[j] = record;
        }
    }
} // namespace

GUIManager::GUIManager() = default;

GUIManager::~GUIManager()
{
    if (s_GUIManager == this)
        s_GUIManager = nullptr;
}

void GUIManager::Create()
{
    if (s_GUIManager != nullptr)
        return;
    s_GUIManager = new GUIManager();
    // No button counts as held at the start, so one that is already down gives a MouseDown on the
    // first listener call.
    s_TouchMouseButtonHeld = {false, false};
    SetTouchMouseListener(&QueueMouseEventsFromTouches);
}

void GUIManager::Destroy()
{
    // Unhooked before the delete. Deleting null is allowed, so without an instance this call only
    // removes the listener.
    SetTouchMouseListener(nullptr);
    delete s_GUIManager;
    s_GUIManager = nullptr;
}

GUIManager& GetGUIManager()
{
    // No null check: valid only between Create and Destroy.
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

// [SECTION] Queue

void GUIManager::QueueEvent(const InputEvent& event)
{
    switch (event.type)
    {
        case InputEventType::MouseMove:
            m_LastEvent = event;
            return;
        case InputEventType::Ignore:
            return;
        case InputEventType::MouseDown:
        case InputEventType::MouseUp:
        case InputEventType::KeyDown:
            RestartCursorFlash();
            break;
        default:
            break;
    }
    m_LastEvent = event;
    m_EventQueue.push_back(event);
}

void GUIManager::DoGUIEvents()
{
    // A deque keeps the front in place while scripts queue more events during its dispatch.
    while (!m_EventQueue.empty())
    {
        // Dispatched in place and popped afterwards, so the event still counts as queued while
        // scripts run. Events queued meanwhile are handled by this same loop.
        DispatchEvent(m_EventQueue.front(), true);
        m_EventQueue.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // A copy, because the dispatch rewrites the type and m_LastEvent must keep its own.
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEventType::Repaint;
    DispatchEvent(repaint, false);
}

void GUIManager::RestartCursorFlash()
{
    const TimeManager* time = GetTimeManagerPtr();
    m_CursorFlashTime = time != nullptr ? static_cast<float>(time->GetRealtime()) : 0.0f;
}

// [SECTION] State for the bindings

void GUIManager::SetMouseUsed(bool used)
{
    if (m_AllowSetMouseUsed)
        m_MouseUsed = used;
}

bool GUIManager::CurrentScriptHasKeyboardFocus()
{
    // 0 stands for no script; without the first test two unset IDs would compare equal. The IDs
    // outlive their scripts, hence the resolve.
    return m_CurrentGUIScriptID != 0 && m_CurrentGUIScriptID == m_KeyboardScriptID &&
           ResolveScript(m_CurrentGUIScriptID) != nullptr;
}

// [SECTION] Dispatch

GUIScript* GUIManager::ResolveScript(int32_t instanceID)
{
    if (m_ManagedCalls != nullptr)
        return m_ManagedCalls->ResolveGUIScript(instanceID);
    return dynamic_cast<GUIScript*>(PPtrDetail::ResolveInstanceID(instanceID));
}

bool GUIManager::DoWindows(const InputEvent& event)
{
    m_DidGUIWindowsEatLastEvent = false;
    return m_ManagedCalls != nullptr && m_ManagedCalls->DoWindows(event);
}

bool GUIManager::CallBehaviourGUI(GUIScript& script, const InputEvent& event, bool windowFlag)
{
    // Set ahead of the call so that CurrentScriptHasKeyboardFocus answers for the script now
    // running.
    m_CurrentGUIScriptID = script.GetGUIScriptInstanceID();
    return script.CallOnGUI(event, true, true, windowFlag, kSkinMode);
}

void GUIManager::DispatchEvent(InputEvent& event, bool queued)
{
    if (m_GUIScripts.IsEmpty())
    {
        m_MouseUsed = false;
        return;
    }

    const int32_t kind = event.type;
    int32_t tabDirection = 0;
    if (kind == InputEventType::KeyDown && (event.character == kTabCharacter || event.character == kBackTabCharacter))
    {
        // The direction follows Shift alone, whichever of the two characters arrived.
        tabDirection = (event.modifiers & InputEventModifier::Shift) != 0 ? -1 : 1;
        if (m_ManagedCalls != nullptr)
            m_ManagedCalls->BeginTabControlSearch();
    }

    CallScriptsWithoutLayout(event);
    if (m_LayoutScriptIDs.empty())
        return;

    RunLayoutPass(event);
    KeepOrMoveKeyboardFocus();
    // RunLayoutPass left the type at Layout; delivery needs the original kind back.
    event.type = kind;

    bool used = false;
    if (queued)
        used = DeliverInput(event);
    else
        DeliverRepaint(event);

    if (tabDirection != 0 && !used && m_ManagedCalls != nullptr)
        m_ManagedCalls->EndTabControlSearch(tabDirection);
}

void GUIManager::CallScriptsWithoutLayout(const InputEvent& event)
{
    m_LayoutScriptIDs.clear();
    // Walk a list set aside, moving each script back before it runs: scripts that join during the walk land
    // behind the walk and are not visited, scripts that leave drop out of the set-aside list unvisited.
    GUIScriptList toVisit;
    m_GUIScripts.MoveAllTo(toVisit);
    while (!toVisit.IsEmpty())
    {
        GUIScriptListNode& node = toVisit.Front();
        m_GUIScripts.PushBack(node);
        GUIScript& script = *node.GetScript();
        if (script.GetUseGUILayout())
        {
            m_LayoutScriptIDs.push_back(script.GetGUIScriptInstanceID());
            continue;
        }
        m_HasKeyboardControl = false;
        m_GUIDepth = 1;
        // The result is dropped: a use here neither stops the walk nor touches m_MouseUsed.
        script.CallOnGUI(event, false, false, false, kSkinMode);
    }
}

void GUIManager::RunLayoutPass(InputEvent& event)
{
    event.type = InputEventType::Layout;
    DoWindows(event);
    m_DepthOrder.clear();
    const size_t count = m_LayoutScriptIDs.size();
    // Counts the scripts that resolved, while count is the number of IDs collected. If one of
    // three is gone, position is only 2 at the last call and no script gets the window flag.
    size_t position = 1;
    for (size_t index = 0; index < count; ++index)
    {
        const int32_t instanceID = m_LayoutScriptIDs[index];
        GUIScript* script = ResolveScript(instanceID);
        if (script == nullptr)
            continue;
        // Reset for each script, so one that sets no depth is recorded at 1 and not at its
        // predecessor's depth.
        m_GUIDepth = 1;
        m_HasKeyboardControl = false;
        CallBehaviourGUI(*script, event, position == count);
        m_DepthOrder.push_back({m_GUIDepth, instanceID});
        ++position;
    }
    StableSortByDepth(m_DepthOrder);
}

void GUIManager::KeepOrMoveKeyboardFocus()
{
    if (m_KeyboardScriptID != 0 && ResolveScript(m_KeyboardScriptID) != nullptr)
    {
        // Resolving is not enough: a script that took no part in this layout pass is missing from
        // the order and loses focus.
        for (const DepthRecord& record : m_DepthOrder)
        {
            if (record.instanceID == m_KeyboardScriptID)
                return;
        }
    }
    m_KeyboardScriptID = m_DepthOrder.empty() ? 0 : m_DepthOrder.front().instanceID;
}

bool GUIManager::DeliverInput(const InputEvent& event)
{
    const size_t count = m_DepthOrder.size();
    bool windowsDone = false;
    bool used = false;
    // With depths -1 and 5 the first script is asked, then the windows, then the second script
    // with the window flag. With an empty order the windows are not asked either.
    for (size_t index = 0; index < count && !used; ++index)
    {
        const DepthRecord record = m_DepthOrder[index];
        bool windowFlag = false;
        // The in-game windows sit in front of the last script and of every script drawn above depth 0.
        if (!windowsDone && (index + 1 == count || record.depth > 0))
        {
            if (DoWindows(event))
            {
                used = true;
                break;
            }
            windowsDone = true;
            windowFlag = true;
        }
        if (GUIScript* script = ResolveScript(record.instanceID))
            used = CallBehaviourGUI(*script, event, windowFlag);
    }

    if (event.type == InputEventType::MouseDown)
    {
        // A press that no control took leaves no control with keyboard focus.
        if (!used && m_ManagedCalls != nullptr)
            m_ManagedCalls->SetKeyboardControl(0);
        // Only ever adds, so a flag set by a used press survives an unused release.
        m_MouseUsed = m_MouseUsed || used;
    }
    else if (event.type == InputEventType::MouseUp)
    {
        m_MouseUsed = m_MouseUsed || used;
    }
    return used;
}

void GUIManager::DeliverRepaint(const InputEvent& event)
{
    // The layout pass is already over, so only the windows and the scripts' repaint calls can set
    // the flag.
    m_AllowSetMouseUsed = true;
    m_MouseUsed = false;
    DoWindows(event);
    // Back to front: the windows are drawn with the first script met that is the frontmost or whose neighbour in
    // front is at depth 0 or below.
    const size_t count = m_DepthOrder.size();
    bool windowGiven = false;
    for (size_t position = 1; position <= count; ++position)
    {
        const size_t index = count - position;
        const DepthRecord record = m_DepthOrder[index];
        bool windowFlag = false;
        // The position test also guards the index: at position == count, index is 0 and index - 1
        // would wrap around. With depths -1 and 5 the back script gets the flag, with depths 1 and
        // 3 the front one.
        if (!windowGiven && (position == count || m_DepthOrder[index - 1].depth <= 0))
        {
            windowFlag = true;
            windowGiven = true;
        }
        if (GUIScript* script = ResolveScript(record.instanceID))
            CallBehaviourGUI(*script, event, windowFlag);
    }
    m_AllowSetMouseUsed = false;
}
