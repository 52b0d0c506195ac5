#pragma once
// GUILayer: the camera component that draws the screen-space GUI elements (GUIElement.h) after the camera's scene
// and image filters, back to front by the elements' local z, and answers which element lies under a screen point.
// Each camera with a layer draws every registered element whose layer it sees. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    FENRA_OBJECT(GUILayer, Behaviour)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);

    /// The layer lists nothing of its own.
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    /// Applies the registry's queued changes, then draws the elements the camera's culling mask sees into its
    /// viewport. Elements with equal z have no guaranteed order.
    void Render();
    /// The element with the greatest local z whose rectangle holds the screen point (pixels), or null. Points
    /// outside the camera's viewport hit nothing, and neither do elements on layer 2 ("Ignore Raycast").
    GUIElement* HitTest(const Vector2f& screenPoint);

private:
    Camera* GetCamera();
};

/// The camera's enabled GUI layer draws; the camera's render calls this after its image filters.
void RenderCameraGUILayer(Camera& camera);
