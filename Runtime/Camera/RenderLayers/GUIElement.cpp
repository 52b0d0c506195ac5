/*
 * Tests points against an element's screen rectangle and keeps the registry of elements, where
 * enabling and disabling queue instance IDs that ApplyChanges later moves into the set.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

FENRA_IMPLEMENT_CLASS(GUIElement)

GUIElement::GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetElementScreenRect(cameraRect);
    return point.x >= r.x && point.x < r.GetXMax() && point.y >= r.y && point.y < r.GetYMax();
}

void GUIElement::AddToUpdateLists()
{
    GetGUIElementRegistry().QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromUpdateLists()
{
    GetGUIElementRegistry().QueueRemove(GetInstanceID());
}

void GUIElementRegistry::ApplyChanges()
{
    // Order matters: an add followed by a remove of the same ID leaves it out, the reverse leaves
    // it in.
    for (const auto& [add, instanceID] : m_Pending)
    {
        if (add)
            m_Elements.insert(instanceID);
        else
            m_Elements.erase(instanceID);
    }
    m_Pending.clear();
}

GUIElementRegistry& GetGUIElementRegistry()
{
    static GUIElementRegistry s_Registry;
    return s_Registry;
}
