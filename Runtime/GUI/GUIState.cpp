/*
 * Hands out control IDs by searching a list forward from its index for a hint, and appends a new
 * ID from the shared counter when the search finds none to return.
 */
#include "Runtime/GUI/GUIState.h"

GUIState& GetGUIState()
{
    static GUIState s_State;
    return s_State;
}

int32_t IDList::CalculateNextFromHintList(int32_t hint)
{
    const int32_t count = static_cast<int32_t>(m_Entries.size());
    for (int32_t i = m_Index; i < count; ++i)
    {
        if (m_Entries[i].hint != hint)
            continue;
        m_Index = i + 1;
        if (m_Entries[i].id != 0)
            return m_Entries[i].id;
        break;
    }
    const int32_t id = GetGUIState().nextControlID++;
    m_Entries.push_back({hint, id});
    // Stands past the new entry, so entries skipped on the way stay out of reach until ResetIdx.
    m_Index = static_cast<int32_t>(m_Entries.size());
    return id;
}

void IDList::SkipToControlID(int32_t id)
{
    const int32_t count = static_cast<int32_t>(m_Entries.size());
    for (int32_t i = m_Index; i < count; ++i)
    {
        if (m_Entries[i].id == id)
        {
            m_Index = i;
            return;
        }
    }
}

void IDList::Clear()
{
    m_Index = 0;
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_ManagedHandle = 0;
}
