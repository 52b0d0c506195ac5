/*
 * Keeps cameras in two lists sorted by depth, one for those with a target texture and one for the
 * rest, and culls and renders a list from front to back. The lists hold instance IDs that are
 * resolved at each use, so a destroyed camera is skipped. Changes made while a list is being
 * rendered wait in two pending lists and are applied after the pass. The free functions give
 * callers the window, the current camera's rectangle or its projection, with a fallback when there
 * is no manager or camera.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenTargetRects.h"
#include "Runtime/Misc/NeighbourServices.h"

#include <algorithm>

Camera* ResolveCameraInstanceID(int32_t instanceID)
{
    return ObjectCast<Camera>(InstanceIDToObject(instanceID));
}

Rectf GetCameraOrWindowPixelRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetPixelRect();
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}

namespace
{
    RenderManager::InvokeRenderObjectScripts s_InvokeRenderObjectScripts = nullptr;

    /// Never loads: a destroyed camera stays gone.
    Camera* ResolveCamera(int32_t instanceID)
    {
        return ResolveCameraInstanceID(instanceID);
    }

    // Removes every occurrence; an ID that is not listed changes nothing.
    void Erase(std::vector<int32_t>& list, int32_t instanceID)
    {
        list.erase(std::remove(list.begin(), list.end(), instanceID), list.end());
    }

    void SetWindowRectOfManager(float x, float y, float width, float height)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetWindowRect(Rectf(x, y, width, height));
    }
} // namespace

FENRA_IMPLEMENT_CLASS(RenderManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

// Null when no camera is current, and also when the current one has been destroyed since.
Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t instanceID = camera->GetInstanceID();
    // The latest request wins: a waiting removal of the same camera is cancelled. Asking twice
    // does no harm, since the real addition takes the camera out of the lists first.
    if (m_InsideRenderOrCull)
    {
        Erase(m_CamerasToRemove, instanceID);
        m_CamerasToAdd.push_back(instanceID);
        return;
    }
    Erase(m_CamerasToAdd, instanceID);
    Erase(m_CamerasToRemove, instanceID);
    // Adding a listed camera again moves it, for instance after its depth or target changed, and
    // leaves no second entry in either list.
    RemoveFromLists(instanceID);

    std::vector<int32_t>& list = camera->HasResolvedTargetTexture() ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Goes before the first camera that is strictly deeper, so equal depths keep the order of
    // adding: a new depth 1 in 0, 1, 1, 2 lands at index 3. Listed cameras that no longer exist
    // are passed over.
    const auto deeper = std::find_if(list.begin(), list.end(),
                                     [depth](int32_t other)
                                     {
                                         const Camera* listed = ResolveCamera(other);
                                         return listed != nullptr && listed->GetDepth() > depth;
                                     });
    list.insert(deeper, instanceID);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t instanceID = camera != nullptr ? camera->GetInstanceID() : 0;
    Erase(m_CamerasToAdd, instanceID);
    Erase(m_CamerasToRemove, instanceID);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(instanceID);
    else
        RemoveFromLists(instanceID);
    CurrentCameraLeft(instanceID);
}

void RenderManager::RemoveFromLists(int32_t instanceID)
{
    Erase(m_Cameras, instanceID);
    Erase(m_OffscreenCameras, instanceID);
}

void RenderManager::CurrentCameraLeft(int32_t instanceID)
{
    if (instanceID != m_CurrentCamera)
        return;
    // The fallback is the camera with the lowest depth in the on-screen list; cameras with a
    // target texture are not considered.
    m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

void RenderManager::ApplyPendingCameraChanges()
{
    // Taken out of the members before the walk, because AddCamera erases from the pending lists
    // itself and would disturb a loop over them.
    const std::vector<int32_t> removals = std::move(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (int32_t instanceID : removals)
    {
        RemoveFromLists(instanceID);
        // Asked again after the real removal: during the pass the leaving camera was still listed,
        // so the fallback could have picked that very camera.
        CurrentCameraLeft(instanceID);
    }
    const std::vector<int32_t> additions = std::move(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (int32_t instanceID : additions)
        AddCamera(ResolveCamera(instanceID));
}

void RenderManager::RenderCameraList(const std::vector<int32_t>& cameras)
{
    m_InsideRenderOrCull = true;
    // Additions and removals wait until the pass is over, so the list keeps its length while it is walked.
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(cameras[i]);
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        camera->Cull();
        // A script may have disabled it in "OnPreCull", or destroyed it there: it is looked up again by its ID.
        camera = ResolveCamera(cameras[i]);
        if (camera != nullptr && camera->GetEnabled())
            camera->Render(CameraRenderFlags::kSetupTarget);
    }
    // Must be cleared before the pending changes are applied, or AddCamera would only queue them
    // again.
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_Cameras);
}

void RenderManager::RenderOffscreenCameras()
{
    // Put back afterwards, so rendering to textures leaves the current viewport as it was.
    const RectInt viewport = m_CurrentViewport;
    RenderCameraList(m_OffscreenCameras);
    m_CurrentViewport = viewport;
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Only on-screen cameras follow the window's shape.
    for (int32_t instanceID : m_Cameras)
    {
        if (Camera* camera = ResolveCamera(instanceID))
            camera->UpdateImplicitAspect();
    }
}

void RenderManager::AddCustomRenderObject(int32_t queue, Renderable* object)
{
    // Equal queues keep the order of adding: a new 2000 in 1000, 2000, 3000 goes between 2000 and
    // 3000.
    const auto after =
        std::upper_bound(m_CustomRenderObjects.begin(), m_CustomRenderObjects.end(), queue,
                         [](int32_t value, const CustomRenderObject& entry) { return value < entry.queue; });
    m_CustomRenderObjects.insert(after, CustomRenderObject{queue, object});
}

void RenderManager::RemoveCustomRenderObject(Renderable* object)
{
    std::erase_if(m_CustomRenderObjects, [object](const CustomRenderObject& entry) { return entry.object == object; });
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (s_InvokeRenderObjectScripts != nullptr)
        s_InvokeRenderObjectScripts();
}

void RenderManager::SetInvokeRenderObjectScripts(InvokeRenderObjectScripts invoke)
{
    s_InvokeRenderObjectScripts = invoke;
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetGameManager(ManagerSlot::kRenderManager));
}

// Requires the manager to exist; callers that can run without it use the pointer version.
RenderManager& GetRenderManager()
{
    return *GetRenderManagerPtr();
}

void InstallRenderManagerServices()
{
    GetNeighbourServices().setWindowRect = &SetWindowRectOfManager;
}

Rectf GetScreenWindowRect()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}

// On false the rectangle is left untouched.
bool GetCurrentCameraPixelRect(Rectf& rect)
{
    const RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    rect = camera->GetPixelRect();
    return true;
}

Matrix4x4f GetCurrentCameraProjection()
{
    const RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetProjectionMatrix() : Matrix4x4f::identity;
}

void SetViewportToScreenWindow(GfxDevice& device)
{
    // Rounded to whole pixels first, because the flip for the device works on the pixel rectangle.
    RectInt pixels = RoundPixelRect(GetScreenWindowRect());
    FlipRectForDevice(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}
