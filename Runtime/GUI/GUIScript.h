#pragma once
// What the GUI manager needs of a behaviour that draws GUI, and of the managed GUI around it.
//
// A script behaviour whose class has an "OnGUI" method derives from GUIScript as well, links its GUI list node
// into GUIManager::GetGUIScripts() when it enters its update lists and unlinks it when it leaves them (destroying
// the GUIScript unlinks it too). The script host installs GUIManagedCalls once the managed GUI is loaded; until
// then the window pass and the tab and keyboard-control calls do nothing and instance IDs resolve through the
// object registry.

#include <cstdint>

struct InputEvent;
class GUIScript;
class GUIScriptList;

/// An intrusive link: a node is in at most one list and unlinks itself wherever it is.
class GUIScriptListNode
{
public:
    explicit GUIScriptListNode(GUIScript* script = nullptr) : m_Script(script) {}
    ~GUIScriptListNode() { RemoveFromList(); }
    GUIScriptListNode(const GUIScriptListNode&) = delete;
    GUIScriptListNode& operator=(const GUIScriptListNode&) = delete;

    bool IsInList() const { return m_Previous != nullptr; }
    void RemoveFromList();
    GUIScript* GetScript() const { return m_Script; }

private:
    friend class GUIScriptList;
    /// Links the node in front of position, leaving any list it is in first.
    void InsertBefore(GUIScriptListNode& position);

    GUIScriptListNode* m_Previous = nullptr;
    GUIScriptListNode* m_Next = nullptr;
    GUIScript* m_Script;
};

/// The GUI manager's list of GUI scripts, in the order they joined.
class GUIScriptList
{
public:
    GUIScriptList() { m_Root.m_Previous = m_Root.m_Next = &m_Root; }
    ~GUIScriptList() { Clear(); }
    GUIScriptList(const GUIScriptList&) = delete;
    GUIScriptList& operator=(const GUIScriptList&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    /// The first node; the list must not be empty.
    GUIScriptListNode& Front() { return *m_Root.m_Next; }
    void PushBack(GUIScriptListNode& node) { node.InsertBefore(m_Root); }
    /// Moves every node, in order, to the end of other.
    void MoveAllTo(GUIScriptList& other);
    /// Unlinks every node.
    void Clear();

private:
    GUIScriptListNode m_Root;
};

class GUIScript
{
public:
    GUIScript() : m_GUIListNode(this) {}
    virtual ~GUIScript() = default;
    GUIScript(const GUIScript&) = delete;
    GUIScript& operator=(const GUIScript&) = delete;

    virtual int32_t GetGUIScriptInstanceID() const = 0;
    /// The behaviour's useGUILayout flag.
    virtual bool GetUseGUILayout() const = 0;
    /// Runs the script's "OnGUI" between the managed GUI's begin and end calls on a managed copy of the event;
    /// answers whether the copy came back used. False without a managed instance or without "OnGUI".
    virtual bool CallOnGUI(const InputEvent& event, bool useLayout, bool endLayout, bool windowFlag,
                           int32_t skinMode) = 0;

    GUIScriptListNode& GetGUIListNode() { return m_GUIListNode; }

private:
    GUIScriptListNode m_GUIListNode;
};

/// The managed GUI's side of a dispatch.
class GUIManagedCalls
{
public:
    virtual ~GUIManagedCalls() = default;
    /// The GUI script of an instance ID, loading the object when needed; null when it no longer resolves.
    virtual GUIScript* ResolveGUIScript(int32_t instanceID) = 0;
    /// "BeginGUI" then "BeginWindows" on a managed copy of the event, for the in-game windows; whether the copy
    /// came back used.
    virtual bool DoWindows(const InputEvent& event) = 0;
    virtual void BeginTabControlSearch() = 0;
    virtual void EndTabControlSearch(int32_t direction) = 0;
    /// "Internal_SetKeyboardControl".
    virtual void SetKeyboardControl(int32_t controlID) = 0;
};
