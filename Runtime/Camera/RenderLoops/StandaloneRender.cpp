/*
 * Culls the camera and draws it once, saving the render state before and restoring it after unless
 * the flags say otherwise; a camera lost during the cull is simply not drawn.
 */
#include "Runtime/Camera/RenderLoops/StandaloneRender.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Renderer.h"

void StandaloneRender(Camera& camera, int32_t flags, Shader* shader, const std::string& tag)
{
    Renderer::UpdateAllDirtyRenderers();
    SavedRenderState saved;
    const bool restore = (flags & StandaloneRenderFlags::kDontRestoreRenderState) == 0;
    if (restore)
        saved.Save();
    // Read before the cull, since the pointer may be stale after it.
    const int32_t instanceID = camera.GetInstanceID();
    camera.UpdateImplicitAspect();
    camera.CustomCull(camera.GetPosition(), nullptr, true, true);
    // "OnPreCull" may have destroyed the camera.
    if (InstanceIDToObject(instanceID) == &camera)
        camera.Render((flags & ~StandaloneRenderFlags::kDontRestoreRenderState) | CameraRenderFlags::kRenderDisabled,
                      shader, tag);
    if (restore)
        saved.Restore();
}
