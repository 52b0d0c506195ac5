/*
 * Keeps GUI script nodes in a circular doubly linked list around a root node, so linking and
 * unlinking need no special case at either end.
 */
#include "Runtime/GUI/GUIScript.h"

void GUIScriptListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void GUIScriptListNode::InsertBefore(GUIScriptListNode& position)
{
    if (&position == this)
        return;
    // Unlinks first, because position.m_Previous may be this very node.
    RemoveFromList();
    m_Next = &position;
    m_Previous = position.m_Previous;
    m_Previous->m_Next = this;
    position.m_Previous = this;
}

void GUIScriptList::MoveAllTo(GUIScriptList& other)
{
    if (&other == this)
        return;
    while (!IsEmpty())
        other.PushBack(Front());
}

void GUIScriptList::Clear()
{
    while (!IsEmpty())
        Front().RemoveFromList();
}
