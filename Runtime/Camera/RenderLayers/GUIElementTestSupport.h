#pragma once
// A GUI element for tests: a fixed screen rectangle, and every draw recorded by instance ID.

#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include <vector>

namespace GUIElementTest
{
    /// The instance IDs of the recording elements in the order they were drawn.
    inline std::vector<int32_t>& DrawOrder()
    {
        static std::vector<int32_t> s_Order;
        return s_Order;
    }

    class RecordingElement : public GUIElement
    {
    public:
        RecordingElement(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}
        void RenderGUIElement(const Rectf&) override { DrawOrder().push_back(GetInstanceID()); }
        Rectf GetElementScreenRect(const Rectf&) override { return rect; }
        Rectf rect;
    };
} // namespace GUIElementTest
