#pragma once
// GUIElement: the base of the components drawn in screen space by a camera's GUI layer (GUILayer.h) instead of
// in the 3D scene: GUI textures and GUI texts. An element is placed by its transform: x and y of the world position
// are viewport coordinates (0..1), the local z orders the elements back to front.
//
// Every live element is listed in one process-wide registry of instance IDs. Enabling and disabling only queue a
// change; the layer applies the queue when it draws, so what scripts switch during a frame is seen from the next
// draw on. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class GUIElement : public Behaviour
{
    FENRA_OBJECT(GUIElement, Behaviour)
public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Draws the element into the camera's viewport; cameraRect is that viewport in pixels.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    /// The element's rectangle in pixels from the viewport's lower-left corner.
    virtual Rectf GetElementScreenRect(const Rectf& cameraRect) = 0;

    /// Whether the point (pixels, viewport-relative) lies in the screen rectangle, left and bottom edges included.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
};

/// The instance IDs of the registered elements, ascending, and the changes queued since the last draw.
class GUIElementRegistry
{
public:
    void QueueAdd(int32_t instanceID) { m_Pending.emplace_back(true, instanceID); }
    void QueueRemove(int32_t instanceID) { m_Pending.emplace_back(false, instanceID); }
    /// Applies the queued changes in order of arrival, then empties the queue.
    void ApplyChanges();

    const std::set<int32_t>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    std::set<int32_t> m_Elements;
    std::vector<std::pair<bool, int32_t>> m_Pending;
};

/// The one registry; it lives until the process ends.
GUIElementRegistry& GetGUIElementRegistry();
