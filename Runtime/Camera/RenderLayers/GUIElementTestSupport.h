#pragma once
// A GUI element for tests: a fixed screen rectangle, and every draw recorded by instance ID.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"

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

    /// An active recording element on a game object of its own (its instance ID appended to gameObjects, for the
    /// test to destroy), on the layer, at local z, covering rect.
    inline RecordingElement& AddRecordingElement(std::vector<int32_t>& gameObjects, float z, const Rectf& rect,
                                                 uint32_t gameObjectLayer = 0)
    {
        auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
        gameObject->Reset();
        gameObject->SetLayer(gameObjectLayer);
        gameObjects.push_back(gameObject->GetInstanceID());
        auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
        transform->Reset();
        gameObject->AddComponentInternal(transform);
        transform->SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        auto* element = ObjectTest::CreateUnregistered<RecordingElement>();
        element->rect = rect;
        gameObject->AddComponentInternal(element);
        gameObject->Activate();
        return *element;
    }
} // namespace GUIElementTest
