#pragma once
// Control IDs of the immediate-mode GUI. Every control asks its ID list for an ID by a hint (its kind) each time
// the GUI code runs; a list hands back the same IDs to a run that asks for the same hints in the same order, so
// hot and keyboard control can follow a control across the layout, repaint and input passes and across frames.
//
// Each script component with OnGUI owns one list, and the in-game windows share one in the GUI state. IDs come
// from one counter that never resets, so no two lists ever share an ID. The managed FenraEngine.IDList holds the
// list's address (scripting-api/gui/IDList.cs); its owner clears that address when it is destroyed. Main
// thread only.

#include <cstdint>
#include <vector>

class IDList
{
public:
    struct Entry
    {
        int32_t hint;
        int32_t id;
    };

    IDList() = default;
    IDList(const IDList&) = delete;
    IDList& operator=(const IDList&) = delete;

    /// Starts a run: the next search begins at the first entry.
    void ResetIdx() { m_Index = 0; }
    /// The next entry of this hint from the current position on, or a new ID appended at the end. The search only
    /// moves forward, so a control asked for in some runs only does not disturb the IDs of those before it.
    int32_t CalculateNextFromHintList(int32_t hint);
    /// Moves the position onto the entry of this ID (from the current position on); nothing when there is none.
    void SkipToControlID(int32_t id);

    int32_t GetIndex() const { return m_Index; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

    /// The strong handle on the managed wrapper (0: none); the script host makes and frees it.
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }
    void SetManagedHandle(uint32_t handle) { m_ManagedHandle = handle; }
    /// Forgets the entries and the handle (the handle must have been freed).
    void Clear();

private:
    int32_t m_Index = 0;
    std::vector<Entry> m_Entries;
    uint32_t m_ManagedHandle = 0;
};

struct GUIState
{
    /// 1 at start; only CalculateNextFromHintList moves it, one per new ID.
    int32_t nextControlID = 1;
    IDList inGameWindowsIDList;
};

GUIState& GetGUIState();
