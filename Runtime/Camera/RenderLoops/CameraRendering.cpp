// The camera's drawing: a frame of one camera through its render loop and, after it, its screen layers. It lives
// with the render loops, which the camera calls and which sit above the scene, the cameras and the renderers.

#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

namespace
{
    constexpr int32_t kDepthTextureFlag = 1;
    constexpr int32_t kDepthNormalsTextureFlag = 2;
} // namespace

Camera::~Camera()
{
    CleanupDepthTextures();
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
        // The one record of the camera being drawn: its depth textures take their size from it, the scene's
        // renderers and scripts ask for it.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(this);
        UpdateDepthTextures();
        PrepareRenderState(explicitReplacement ? flags : flags | CameraRenderFlags::kPrepareImageFilters);
        const int32_t instanceID = GetInstanceID();
        RenderScene(explicitReplacement, shader, tag);
        // A script may destroy the camera in its "OnPostRender": nothing of it is touched after that (its
        // destruction gave its textures back).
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
            if (!explicitReplacement)
            {
                const bool deferred = GetActualRenderingPath() == RenderingPath::Deferred;
                GrabScreenForImageFilters(deferred);
                // A filter may destroy the camera: the chain then stops and so does this render.
                m_ImageFilters.DoRender(GetTargetTexture(), deferred, instanceID);
                if (InstanceIDToObject(instanceID) != this)
                {
                    Tintforge::ReleaseGrabTextures();
                    return;
                }
            }
            m_CurrentTargetTexture = m_TargetTexture;
            if (!explicitReplacement)
                RenderCameraGUILayer(*this);
        }
        else
            m_CurrentTargetTexture = m_TargetTexture;
    }
    // The one-frame renderers queued for this camera were drawn; what is queued from now on waits for the next
    // render.
    m_IntermediateRenderers.MarkRendered();
    ClearIntermediateRenderers(m_IntermediateRenderers);
    GetRenderLoop().CleanupAfterRendering();
    CleanupDepthTextures();
}

bool Camera::RendersDirectToScreen(bool deferred) const
{
    if (deferred || GetTargetTexture() != nullptr)
        return false;
    // Cameras that keep what is under them (depth-only or no clear) draw over the screen itself.
    return m_ClearFlags != CameraClearFlags::Skybox && m_ClearFlags != CameraClearFlags::SolidColor;
}

void Camera::GrabScreenForImageFilters(bool deferred)
{
    RenderTexture* source = m_ImageFilters.GetTemporarySource();
    if (source == nullptr || !m_ImageFilters.HasFilters() || !RendersDirectToScreen(deferred))
        return;
    const RectInt rect = RoundPixelRect(GetPixelRect());
    // The scene is still the current target: the screen.
    source->GrabPixels(rect.x, rect.y, rect.width, rect.height);
}

void Camera::UpdateDepthTextures()
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    static const int s_SoftParticles = GetShaderKeyword("SOFTPARTICLES_ON");
    keywords.Disable(s_SoftParticles);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool soft = quality != nullptr && quality->GetCurrent().softParticles;
    int32_t mode = m_DepthTextureMode;
    const bool deferred = GetActualRenderingPath() == RenderingPath::Deferred;
    if (soft && deferred)
        keywords.Enable(s_SoftParticles);
    if (deferred)
    {
        // The deferred path keeps its own depth: only a device without native depth textures draws one.
        mode = gGraphicsCaps.hasDepthTextures ? (mode & ~kDepthTextureFlag) : (mode | kDepthTextureFlag);
        mode &= ~kDepthNormalsTextureFlag;
    }
    if (mode == 0 || !gGraphicsCaps.canRenderToTexture || gGraphicsCaps.shaderLevel < 20 ||
        !gGraphicsCaps.hasDepthTextures)
        return;
    if (soft && (mode & kDepthTextureFlag) != 0)
        keywords.Enable(s_SoftParticles);
    if (!IsValidToRender())
        return;
    // The values are packed into colour channels by the depth shaders, so both textures are colour textures.
    if ((mode & kDepthTextureFlag) != 0)
        RenderDepthTexture(m_DepthTexture, RenderTexFormat::ARGB32, "Hidden/Camera-DepthTexture",
                           ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
    if ((mode & kDepthNormalsTextureFlag) != 0)
        RenderDepthTexture(m_DepthNormalsTexture, RenderTexFormat::ARGB32, "Hidden/Camera-DepthNormalTexture",
                           ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
}

void Camera::RenderDepthTexture(PPtr<RenderTexture>& slot, RenderTextureFormat format, const char* shaderName,
                                const ColorRGBAf& clearColor, const char* propertyName)
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (shader == nullptr || !shader->IsSupported() || pool == nullptr)
        return;
    if (RenderTexture* previous = slot)
        pool->ReleaseTempBuffer(previous);
    slot = nullptr;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, 1, format, false, false);
    if (texture == nullptr)
        return;
    slot = texture;
    RenderTexture::SetActive(texture);
    GfxDevice& device = GetGfxDevice();
    device.Clear(ClearFlags::All, clearColor, 1.0f, 0);
    PrepareRenderState(0);
    {
        RenderingDepthScope depth;
        RenderSceneWithReplacement(m_VisibleRenderers, shader, "RenderType");
    }
    device.SetNormalizationBackface(NormalizationMode::None, false);
    if (Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties())
        global->SetTexture(FastPropertyName(propertyName), texture);
}

void Camera::CleanupDepthTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (PPtr<RenderTexture>* slot : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (RenderTexture* texture = *slot; texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        *slot = nullptr;
    }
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
