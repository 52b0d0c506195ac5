/*
 * Draws the registered GUI elements for one camera and finds the element under a screen point.
 * Render and HitTest both walk the registry's instance IDs, resolve each to an object and filter
 * by the camera's culling mask. Only Render applies the registry's queued changes, so HitTest
 * answers from the set as it last stood. RenderCameraGUILayer is the way in from a camera and
 * passes over a missing or disabled layer.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/STLAllocator.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
    /// Layer 2 is "Ignore Raycast": drawn, never hit.
    constexpr uint32_t kIgnoreRaycastBit = 1u << 2;

    // An element without a transform is not dropped: it sorts and hits as z 0.
    float LocalZ(GUIElement& element)
    {
        Fenra::GameObject* gameObject = element.GetGameObject();
        const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
        return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
    }

    bool LayerInMask(GUIElement& element, uint32_t mask)
    {
        const Fenra::GameObject* gameObject = element.GetGameObject();
        return gameObject != nullptr && (mask & gameObject->GetLayerMask()) != 0;
    }

    // The registry holds IDs, not pointers, so an ID whose object is gone resolves to null and
    // both callers must check.
    GUIElement* ResolveElement(int32_t instanceID)
    {
        return ObjectCast<GUIElement>(InstanceIDToObject(instanceID));
    }
} // namespace

FENRA_IMPLEMENT_CLASS(GUILayer)

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

Camera* GUILayer::GetCamera()
{
    Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
}

void GUILayer::Render()
{
    GUIElementRegistry& registry = GetGUIElementRegistry();
    // Comes before the early returns, so queued changes are applied even when nothing is drawn.
    registry.ApplyChanges();
    if (registry.GetElements().empty())
        return;
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;

    struct Entry
    {
        GUIElement* element;
        float z;
    };
    std::vector<Entry, STLAllocator<Entry>> elements{STLAllocator<Entry>(GetFrameScratchAllocator())};
    elements.reserve(registry.GetElements().size());
    // An element destroyed without leaving the set (its removal still queued behind a later add) is skipped.
    for (const int32_t instanceID : registry.GetElements())
    {
        if (GUIElement* element = ResolveElement(instanceID))
            elements.push_back({element, LocalZ(*element)});
    }
    std::sort(elements.begin(), elements.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });

    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    for (const Entry& entry : elements)
    {
        if (LayerInMask(*entry.element, mask))
            entry.element->RenderGUIElement(cameraRect);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Half-open on both axes, so cameras side by side do not both claim a shared edge. The negated
    // form also refuses NaN coordinates.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;

    const Rectf cameraRect = camera->GetPixelRect();
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : cameraRect;
    // The viewport fraction is scaled by the window, as GUIText::GetElementScreenRect does with
    // positions: for a camera on the left half of a 480-pixel window, screen x 120 is fraction 0.5
    // and is tested as x 240.
    const Vector2f point(v.x * window.width, v.y * window.height);
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastBit;

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (const int32_t instanceID : GetGUIElementRegistry().GetElements())
    {
        GUIElement* element = ResolveElement(instanceID);
        if (element == nullptr || !LayerInMask(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // Strictly greater, so on equal z the element met first in the registry's order is kept.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    Fenra::GameObject* gameObject = camera.GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->GetComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}
