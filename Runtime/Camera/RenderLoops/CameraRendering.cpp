// The camera's drawing: a frame of one camera through its render loop and, after it, its screen layers. It lives
// with the render loops, which the camera calls and which sit above the scene, the cameras and the renderers.

#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"

Camera::~Camera()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    DeleteRenderLoop(m_RenderLoop);
}

RenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoop == nullptr)
        m_RenderLoop = CreateRenderLoop(*this);
    return *m_RenderLoop;
}

void Camera::Render(int32_t flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    const bool explicitReplacement = replacementShader != nullptr;
    Shader* shader = explicitReplacement ? replacementShader : GetReplacementShader();
    const std::string& tag = explicitReplacement ? replacementTag : m_ReplacementTag;
    {
        RenderingDepthScope depth;
        const Vector3f position = GetPosition();
        const float inverseDelta = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetInvDeltaTime() : 1.0f;
        m_Velocity = (position - m_LastPosition) * inverseDelta;
        m_LastPosition = position;
        PrepareRenderState(explicitReplacement ? flags : flags | CameraRenderFlags::kPrepareImageFilters);
        const int32_t instanceID = GetInstanceID();
        RenderScene(explicitReplacement, shader, tag);
        // A script may destroy the camera in its "OnPostRender": nothing of it is touched after that.
        if (InstanceIDToObject(instanceID) != this)
        {
            Tintforge::ReleaseGrabTextures();
            return;
        }

        if ((flags & CameraRenderFlags::kRenderDisabled) != 0 || GetEnabled())
        {
            if (shader == nullptr)
            {
                RenderCameraFlares(*this);
                if (RenderManager* manager = GetRenderManagerPtr())
                    manager->InvokeOnRenderObjectCallbacks();
            }
            m_CurrentTargetTexture = m_TargetTexture;
            if (!explicitReplacement)
                RenderCameraGUILayer(*this);
        }
        else
            m_CurrentTargetTexture = m_TargetTexture;
    }
    // What grab passes took of this camera's picture goes back to the pool.
    Tintforge::ReleaseGrabTextures();
}

void Camera::RenderScene(bool skipMessages, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    if (!skipMessages)
        SendMessage(kPreRender);
    const bool skyboxFollows = replacementShader == nullptr && HasSkybox();
    ClearWithClearFlags(m_ClearFlags, GetPixelRect(), m_BackGroundColor, skyboxFollows, 1.0f, 0);

    if (replacementShader != nullptr)
        RenderSceneWithReplacement(m_VisibleRenderers, replacementShader, replacementTag);
    else
        RunRenderLoop(*this, GetRenderLoop(), GetActualRenderingPath(), m_VisibleRenderers, false);
    GetGfxDevice().SetNormalizationBackface(NormalizationMode::None, false);
    if (!skipMessages)
        SendMessage(kPostRender);
}
