#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"

#include <algorithm>
#include <cmath>

namespace
{
    // (49, 77, 121, 5) as bytes.
    constexpr ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    constexpr float kMinimumNear = 0.01f;
    constexpr float kMinimumClipRange = 0.01f;

    /// Clear flags written by older versions: the old colour, depth and skybox bit words.
    CameraClearFlags ConvertOldClearFlags(CameraClearFlags flags)
    {
        // The old skybox word became 1 only for a perspective camera whose skybox material exists; there is no
        // skybox material in this engine, so it falls to the last case, which is 1 as well.
        switch (static_cast<int32_t>(flags))
        {
            case 256:
                return CameraClearFlags::Depth;
            case 16384:
            case 16640:
                return CameraClearFlags::SolidColor;
            case 0:
                return CameraClearFlags::Nothing;
            default:
                return CameraClearFlags::Skybox;
        }
    }

    Rectf WindowRect()
    {
        const RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? manager->GetWindowRect() : Rectf();
    }
} // namespace

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Camera, &Camera::InitializeCameraClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Camera)

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_BackGroundColor(kDefaultBackgroundColor), m_NormalizedViewPortRect(0, 0, 1, 1)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

void Camera::InitializeCameraClass()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &Camera::TransformChanged, 0);
}

void Camera::TransformChanged(Fenra::Component* receiver, int32_t, MessageData&)
{
    Camera& camera = static_cast<Camera&>(*receiver);
    camera.m_DirtyWorldToCameraMatrix = true;
    camera.m_DirtyWorldToClipMatrix = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCameraMatrix)
    {
        const Transform* transform = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
        m_WorldToCameraMatrix = Matrix4x4f().SetScale(Vector3f(1.0f, 1.0f, -1.0f)) * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Camera::~Camera()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::Reset()
{
    Behaviour::Reset();
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = kDefaultBackgroundColor;
    m_Depth = 0.0f;
    m_Aspect = 1.0f;
    m_Near = 0.3f;
    m_Far = 1000.0f;
    m_RenderingPath = RenderingPath::UsePlayerSettings;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = CameraClearFlags::Skybox;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = static_cast<RenderingPath>(std::clamp(static_cast<int32_t>(m_RenderingPath), -1, 2));
    if (!m_Orthographic)
        m_Near = std::max(m_Near, kMinimumNear);
    m_Far = std::max(m_Far, m_Near + kMinimumClipRange);
}

void Camera::AfterLoad(AfterLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    // Changed in place (copied, reset): its depth or target may differ now.
    const bool readFromFile =
        (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) != 0;
    if (IsAddedToManager() && !readFromFile)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    UpdateImplicitAspect();
    if (m_ClearFlags < CameraClearFlags::Skybox || m_ClearFlags > CameraClearFlags::Nothing)
        m_ClearFlags = ConvertOldClearFlags(m_ClearFlags);
}

void Camera::AddToUpdateLists()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    UpdateImplicitAspect();
}

void Camera::RemoveFromUpdateLists()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAddedToManager())
    {
        RemoveFromUpdateLists();
        AddToUpdateLists();
    }
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = texture;
    if (IsAddedToManager())
    {
        RemoveFromUpdateLists();
        AddToUpdateLists();
    }
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

Rectf Camera::TargetRect() const
{
    if (const RenderTexture* target = GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    return WindowRect();
}

Rectf Camera::GetPixelRect() const
{
    const Rectf base = TargetRect();
    const Rectf& viewport = m_NormalizedViewPortRect;
    Rectf rect(viewport.x * base.width, viewport.y * base.height, viewport.width * base.width,
               viewport.height * base.height);
    IntersectRects(rect, base);
    return rect;
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf base = TargetRect();
    if (base.width <= 0.0f || base.height <= 0.0f)
    {
        SetNormalizedViewportRect(Rectf());
        return;
    }
    SetNormalizedViewportRect(
        Rectf(rect.x / base.width, rect.y / base.height, rect.width / base.width, rect.height / base.height));
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // An empty window has no shape; the aspect stays 1 rather than becoming infinite or undefined.
    m_Aspect = rect.height > 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 1e-5f || viewport.height <= 1e-5f)
        return false;
    if (viewport.x > 1.0f || viewport.GetXMax() < 0.0f || viewport.y > 1.0f || viewport.GetYMax() < 0.0f)
        return false;
    if (!(m_Near < m_Far))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_Near > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                            m_OrthographicSize, m_Near, m_Far);
    else
        projection.SetPerspective(m_FieldOfView, m_Aspect, m_Near, m_Far);
    return projection;
}

void Camera::Cull()
{
    if (!IsValidToRender())
        return;
    SendMessage(kPreCull);
    // Culling the scene against the frustum needs the culling scene and its renderers, which do not exist yet:
    // the camera has nothing to see.
}

void Camera::Render(int32_t flags)
{
    if (!IsValidToRender())
        return;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    PrepareRenderState(flags);
    RenderScene();
    // Flares, "OnRenderObject" scripts, image filters and the GUI layer follow here once those systems exist.
}

void Camera::PrepareRenderState(int32_t flags)
{
    const RectInt viewport = RoundPixelRect(GetPixelRect());
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewport(viewport);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if ((flags & CameraRenderFlags::kSetupTarget) != 0)
    {
        // The camera's viewport inside its target, not the whole target.
        RenderTexture::SetActive(GetTargetTexture(), -1, RenderTexture::kKeepViewportFlag);
        RectInt pixels = viewport;
        FlipRectForDevice(device, pixels);
        device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    }
    // The view and projection matrices and the camera's shader values are loaded here once something draws.
}

void Camera::RenderScene()
{
    if (!IsValidToRender())
        return;
    SendMessage(kPreRender);
    Clear();
    // The render loop (opaque objects, skybox, transparent objects) draws here once renderers, materials and
    // shaders exist; there is nothing to draw yet.
    if (IsGfxDevice())
        GetGfxDevice().SetNormalizationBackface(NormalizationMode::None, false);
    // What grab passes took of this camera's picture goes back to the pool.
    Tintforge::ReleaseGrabTextures();
    SendMessage(kPostRender);
}

void Camera::Clear()
{
    // No skybox material exists, so a skybox camera clears its colour too.
    ClearWithClearFlags(m_ClearFlags, GetPixelRect(), m_BackGroundColor, false, 1.0f, 0);
}

void ClearWithClearFlags(CameraClearFlags clearFlags, const Rectf& rect, const ColorRGBAf& color, bool skyboxFollows,
                         float depth, int stencil)
{
    uint32_t deviceFlags = ClearFlags::All;
    switch (clearFlags)
    {
        case CameraClearFlags::Nothing:
            return;
        case CameraClearFlags::Depth:
            deviceFlags = ClearFlags::Depth | ClearFlags::Stencil;
            break;
        case CameraClearFlags::Skybox:
            deviceFlags = skyboxFollows ? ClearFlags::Depth | ClearFlags::Stencil : ClearFlags::All;
            break;
        default:
            break;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RoundPixelRect(rect);
    FlipRectForDevice(device, pixels);
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    device.Clear(deviceFlags, color, depth, stencil);
    device.DisableScissor();
}
