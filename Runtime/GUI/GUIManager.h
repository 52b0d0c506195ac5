#pragma once
// The GUI manager: turns platform input into immediate-mode GUI events and delivers them to the GUI scripts.
//
// Producers (the touch layer's mouse emulation, the keyboard and text input of the window layer) queue events;
// the player loop dispatches the queue once per frame (DoGUIEvents) and sends one repaint per rendered frame
// (Repaint). Each delivery first runs every script without automatic layout, then a layout pass over the others
// that records the GUI depth each one leaves, and then delivers the event in depth order (input: lowest depth
// first, stopping at the first script that uses it; repaint: highest depth first), with the in-game window pass
// placed among them. The manager also keeps the GUI state the managed GUI reads and writes through the bindings:
// depth, mouse-used flag, keyboard focus and the cursor blink clock. Main thread only.
//
// Scripts are remembered by instance ID, never by pointer, so nothing here can reach a behaviour destroyed while
// the GUI ran or between frames.

#include "Runtime/GUI/GUIScript.h"
#include "Runtime/GUI/InputEvent.h"

#include <cstdint>
#include <deque>
#include <vector>

class GUIManager
{
public:
    struct DepthRecord
    {
        int32_t depth;
        int32_t instanceID;
    };

    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    static void Create();
    static void Destroy();

    /// Behaviours with "OnGUI" link their GUI list nodes here.
    GUIScriptList& GetGUIScripts() { return m_GUIScripts; }
    /// Not owned; null uninstalls. Without it the managed passes are skipped and instance IDs resolve through the
    /// object registry.
    void SetManagedCalls(GUIManagedCalls* calls) { m_ManagedCalls = calls; }

    /// Mouse moves only update the last event; ignore events are dropped; everything else is queued.
    void QueueEvent(const InputEvent& event);
    size_t GetQueuedEventCount() const { return m_EventQueue.size(); }
    /// Dispatches and removes every queued event, oldest first.
    void DoGUIEvents();
    /// Sends a repaint carrying the last event's position.
    void Repaint();
    void DispatchEvent(InputEvent& event, bool queued);

    int32_t GetGUIDepth() const { return m_GUIDepth; }
    void SetGUIDepth(int32_t depth) { m_GUIDepth = depth; }
    /// Only the repaint pass may set the flag; other calls are ignored.
    void SetMouseUsed(bool used);
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_DidGUIWindowsEatLastEvent = eaten; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    void SetKeyboardScriptInstanceID(int32_t instanceID) { m_KeyboardScriptID = instanceID; }
    int32_t GetKeyboardScriptInstanceID() const { return m_KeyboardScriptID; }
    /// Whether the script whose GUI call ran last still exists and holds keyboard focus.
    bool CurrentScriptHasKeyboardFocus();
    int32_t GetCurrentGUIScriptInstanceID() const { return m_CurrentGUIScriptID; }
    int32_t GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int32_t direction) { m_KeyboardDirection = direction; }
    /// Any argument turns keyboard control on; the dispatch turns it off before each script.
    void SetHasKeyboardControl(bool) { m_HasKeyboardControl = true; }
    bool GetHasKeyboardControl() const { return m_HasKeyboardControl; }
    /// Real time at the last restart of the text cursor's blink.
    float GetCursorFlashOffset() const { return m_CursorFlashTime; }
    void RestartCursorFlash();

    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    const std::vector<DepthRecord>& GetDepthOrder() const { return m_DepthOrder; }

private:
    GUIScript* ResolveScript(int32_t instanceID);
    bool DoWindows(const InputEvent& event);
    bool CallBehaviourGUI(GUIScript& script, const InputEvent& event, bool windowFlag);
    /// The first pass: calls the scripts without layout, collects the others' instance IDs.
    void CallScriptsWithoutLayout(const InputEvent& event);
    void RunLayoutPass(InputEvent& event);
    void KeepOrMoveKeyboardFocus();
    bool DeliverInput(const InputEvent& event);
    void DeliverRepaint(const InputEvent& event);

    GUIScriptList m_GUIScripts;
    std::deque<InputEvent> m_EventQueue;
    int32_t m_GUIDepth = 1;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    bool m_AllowSetMouseUsed = false;
    bool m_HasKeyboardControl = false;
    int32_t m_KeyboardDirection = 0;
    float m_CursorFlashTime = 0.0f;
    InputEvent m_LastEvent;
    int32_t m_KeyboardScriptID = 0;
    int32_t m_CurrentGUIScriptID = 0;
    std::vector<DepthRecord> m_DepthOrder;
    // Kept between dispatches so a steady frame does not allocate.
    std::vector<int32_t> m_LayoutScriptIDs;
    GUIScriptList m_WalkList;
    GUIManagedCalls* m_ManagedCalls = nullptr;
};

GUIManager& GetGUIManager();
/// Null before GUIManager::Create and after GUIManager::Destroy.
GUIManager* GetGUIManagerPtr();
