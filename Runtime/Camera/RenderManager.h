#pragma once
// RenderManager: the cameras that render every frame, each list in ascending depth, apart for cameras that
// render into textures and cameras that render to the window. The player loop renders the off-screen list, then
// the on-screen list, once a frame. Cameras join and leave while they are enabled and active; changes asked for
// while cameras render wait until the pass is over, so a list is never changed while it is walked. The lists hold
// instance IDs: a destroyed camera resolves to nothing and is skipped. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <vector>

class Camera;
class Renderable;

class RenderManager : public GlobalGameManager
{
    FENRA_OBJECT(RenderManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    /// Into its list by depth: after every camera of equal or lower depth. Deferred while cameras render.
    void AddCamera(Camera* camera);
    /// Out of both lists (deferred while cameras render); a removed current camera hands "current" to the first
    /// on-screen camera.
    void RemoveCamera(Camera* camera);
    /// The removals asked for during a pass, then the additions.
    void ApplyPendingCameraChanges();

    /// Every enabled camera of the list: cull, then (when still enabled) render with its target set up.
    void RenderCameras();
    /// The same over the cameras with a target texture; the current viewport is kept as it was.
    void RenderOffscreenCameras();

    /// The window rectangle on-screen cameras divide; their implicit aspects follow it.
    void SetWindowRect(const Rectf& rect);
    /// (0, 0, window width, window height).
    Rectf GetWindowRect() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }

    /// The camera being rendered or set up last; null when none (or when it was destroyed since).
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    const RectInt& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectInt& viewport) { m_CurrentViewport = viewport; }

    /// Every live camera of the on-screen list, then of the off-screen one; destroyed cameras are left out.
    template <class Function> void ForEachCamera(Function&& function) const;

    // [SECTION] Custom render objects
    // Objects that are not renderers but draw inside a camera's frame, walked by the render loops in queue order.

    /// Behind every object of an equal or lower queue.
    void AddCustomRenderObject(int32_t queue, Renderable* object);
    /// Every entry of the object.
    void RemoveCustomRenderObject(Renderable* object);
    struct CustomRenderObject
    {
        int32_t queue;
        Renderable* object;
    };
    const std::vector<CustomRenderObject>& GetCustomRenderObjects() const { return m_CustomRenderObjects; }

    /// "OnRenderObject" to each registered script, once; a script added during the pass waits for the next.
    void InvokeOnRenderObjectCallbacks();
    /// The script host's side of it (it owns the script list); null until installed.
    using InvokeRenderObjectScripts = void (*)();
    static void SetInvokeRenderObjectScripts(InvokeRenderObjectScripts invoke);

    const std::vector<int32_t>& GetOnscreenCameras() const { return m_Cameras; }
    const std::vector<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }

private:
    void RenderCameraList(const std::vector<int32_t>& cameras);
    void RemoveFromLists(int32_t instanceID);
    /// After the current camera left: the first on-screen camera, or none.
    void CurrentCameraLeft(int32_t instanceID);

    // By instance ID, so that a camera destroyed while it is current reads as none.
    int32_t m_CurrentCamera = 0;
    std::vector<int32_t> m_Cameras;
    std::vector<int32_t> m_OffscreenCameras;
    std::vector<int32_t> m_CamerasToAdd;
    std::vector<int32_t> m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    RectInt m_CurrentViewport = {0, 0, 128, 128};
    // Sorted by queue; inserted behind equals, so equal queues keep their insertion order.
    std::vector<CustomRenderObject> m_CustomRenderObjects;
};

/// The camera registered under the ID, or null; never loads.
Camera* ResolveCameraInstanceID(int32_t instanceID);

/// Where screen-space GUI elements place themselves: the camera's pixel rect, or without a camera the window
/// rect (empty without a render manager).
Rectf GetCameraOrWindowPixelRect(const Camera* camera);

template <class Function> void RenderManager::ForEachCamera(Function&& function) const
{
    for (const std::vector<int32_t>* list : {&m_Cameras, &m_OffscreenCameras})
    {
        for (int32_t instanceID : *list)
        {
            if (Camera* camera = ResolveCameraInstanceID(instanceID))
                function(*camera);
        }
    }
}

/// The manager in slot 6, or null.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();

/// Connects the render manager to the screen manager's window updates.
void InstallRenderManagerServices();
