/*
 * Turns a camera's transform and settings into view, projection and clip matrices, converts points
 * between world, viewport and screen space, and prepares culling and device state for drawing.
 * Setters and the transform message just mark matrices dirty, and the getters rebuild them on
 * demand. For a render, CustomCull makes the camera current and fills the visible list,
 * PrepareRenderState picks the target and loads matrices and shader values, and Clear clears the
 * viewport and draws the sky. Functions at the end clear with given flags and save or restore the
 * current camera, target and matrices.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <algorithm>
#include <cmath>

namespace
{
    // (49, 77, 121, 5) as bytes.
    constexpr ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    // CheckConsistency raises a perspective near plane to the first limit and keeps the far plane
    // at least the second limit beyond the near one.
    constexpr float kMinimumNear = 0.01f;
    constexpr float kMinimumClipRange = 0.01f;

    /// Clear flags written by older versions: the old colour, depth and skybox bit words. A perspective camera
    /// with its own enabled skybox and a scene skybox draws the sky whatever the old word said.
    CameraClearFlags ConvertOldClearFlags(CameraClearFlags flags, bool drawsSkybox)
    {
        if (drawsSkybox)
            return CameraClearFlags::Skybox;
        switch (static_cast<int32_t>(flags))
        {
            case 256:
                return CameraClearFlags::Depth;
            // 16640 is 16384 + 256, the colour word together with the depth word; with or without
            // depth, an old colour clear becomes SolidColor.
            case 16384:
            case 16640:
                return CameraClearFlags::SolidColor;
            case 0:
                return CameraClearFlags::Nothing;
            default:
                return CameraClearFlags::Skybox;
        }
    }

    /// The built-in vector of a name the device's table holds.
    int BuiltinVectorIndex(const char* name)
    {
        int index = -1;
        FindBuiltinVector(name, &index);
        return index;
    }
} // namespace

CameraRenderServices& GetCameraRenderServices()
{
    // One shared, mutable instance, value-initialised on first use. A service may be unset, so
    // test its pointer before calling it, as CustomCull does.
    static CameraRenderServices services = {};
    return services;
}

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Camera, &Camera::InitializeCameraClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Camera)

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_BackGroundColor(kDefaultBackgroundColor), m_NormalizedViewPortRect(0, 0, 1, 1)
{
    // All 32 bits set: a new camera sees every layer.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

void Camera::InitializeCameraClass()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &Camera::TransformChanged, 0);
}

void Camera::TransformChanged(Fenra::Component* receiver, int32_t, MessageData&)
{
    Camera& camera = static_cast<Camera&>(*receiver);
    // The projection does not depend on the transform and stays valid. With an explicit view
    // matrix the first flag simply waits until ResetWorldToCameraMatrix.
    camera.m_DirtyWorldToCameraMatrix = true;
    camera.m_DirtyWorldToClipMatrix = true;
}

Transform* Camera::GetTransformPtr() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    // Null while the component has no game object, so callers fall back to the origin or the
    // identity.
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    // A matrix set by hand is returned untouched even while the dirty flag is set.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        const Transform* transform = GetTransformPtr();
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
        // View space looks down negative Z, so Z is mirrored after the move into local space: a
        // point 5 units ahead of the transform gets view Z -5. The object's scale is left out so
        // that it cannot stretch the view.
        m_WorldToCameraMatrix = Matrix4x4f().SetScale(Vector3f(1.0f, 1.0f, -1.0f)) * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f cameraToWorld;
    // A view matrix set by hand need not be a plain rotation and translation, so the general
    // inverse is used.
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

Matrix4x4f Camera::CalculateProjectionMatrixWithNear(float zNear) const
{
    Matrix4x4f projection;
    // The orthographic size is half the height of the view: size 5 with aspect 2 spans -10 to 10
    // across and -5 to 5 up.
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                            m_OrthographicSize, zNear, m_Far);
    else
        projection.SetPerspective(m_FieldOfView, m_Aspect, zNear, m_Far);
    return projection;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = CalculateProjectionMatrixWithNear(m_Near);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // Unlike its two factors, the product has no implicit flag. It is derived even from matrices
    // set by hand, which is why their setters must mark it dirty.
    if (m_DirtyWorldToClipMatrix)
    {
        // Both getters first: either may rebuild its matrix.
        const Matrix4x4f& projection = GetProjectionMatrix();
        m_WorldToClipMatrix = projection * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    // The view matrix's own dirty flag can stay as it is, because the getter ignores it while the
    // matrix is explicit.
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    // Both steps are needed: without the dirty flag the getter could go on returning the matrix
    // that was set by hand.
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    MarkProjectionDirty();
}

void Camera::MarkProjectionDirty()
{
    // Every change to a projection input must come through here; marking the projection alone
    // would leave a stale clip matrix in use.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float value)
{
    // Stored without a range check. The limits are applied in CheckConsistency, and
    // IsValidToRender turns down a near plane that is not below the far one.
    m_Near = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_Far = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::Reset()
{
    // The culling mask, target texture and implicit flags are not among the values set back here,
    // so a matrix set by hand stays in force.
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
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = static_cast<RenderingPath>(std::clamp(static_cast<int32_t>(m_RenderingPath), -1, 2));
    // An orthographic near plane may be zero or negative, so just the perspective one is raised.
    if (!m_Orthographic)
        m_Near = std::max(m_Near, kMinimumNear);
    // Uses the near plane corrected above: a perspective camera with near 0 and far 0 ends up with
    // 0.01 and 0.02.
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
    // The fields behind the cached matrices may have been replaced as a whole, without the setters
    // that would have marked them.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    UpdateImplicitAspect();
    // A value inside the enum's range is taken as current; anything outside it is treated as an
    // old bit word and converted.
    if (m_ClearFlags < CameraClearFlags::Skybox || m_ClearFlags > CameraClearFlags::Nothing)
    {
        Fenra::GameObject* gameObject = GetGameObject();
        const Skybox* skybox = gameObject != nullptr ? gameObject->GetComponent<Skybox>() : nullptr;
        const RenderSettings* settings = GetRenderSettingsPtr();
        const bool drawsSkybox = skybox != nullptr && skybox->GetEnabled() && settings != nullptr &&
                                 settings->GetSkyboxMaterial() != nullptr && !m_Orthographic;
        m_ClearFlags = ConvertOldClearFlags(m_ClearFlags, drawsSkybox);
    }
}

void Camera::AddToUpdateLists()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    // The target or window may have changed size while the camera was out of the lists.
    UpdateImplicitAspect();
    // Motion is measured afresh from here, so a move made while the camera was out of the lists
    // does not remain as velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

void Camera::RemoveFromUpdateLists()
{
    // What it saw last stays out of every later render.
    if (m_Culler == nullptr)
        m_Culler = std::make_unique<Culler>();
    m_Culler->Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // Taking the camera out and adding it again lets the manager place it by the new depth. It
    // also flushes the culler and zeroes the velocity.
    if (IsAddedToManager())
    {
        RemoveFromUpdateLists();
        AddToUpdateLists();
    }
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    const RenderTexture* previous = m_TargetTexture;
    m_TargetTexture = texture;
    if (previous == texture || !IsAddedToManager())
        return;
    // Removal forgets the camera as the current one; a camera that moves to another texture while it draws
    // (a script in its render messages) stays current.
    RenderManager* manager = GetRenderManagerPtr();
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCamera() == this;
    RemoveFromUpdateLists();
    AddToUpdateLists();
    // Applies just to a move between two textures. A move to or from the screen leaves the camera
    // no longer current.
    if (wasCurrent && previous != nullptr && texture != nullptr)
        manager->SetCurrentCamera(this);
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // The viewport's shape decides the implicit aspect, so it is worked out again unless SetAspect
    // fixed it.
    UpdateImplicitAspect();
}

Rectf Camera::TargetRect() const
{
    if (const RenderTexture* target = GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    return GetCameraOrWindowPixelRect(nullptr);
}

Rectf Camera::GetPixelRect() const
{
    const Rectf base = TargetRect();
    const Rectf& viewport = m_NormalizedViewPortRect;
    // Scaled from fractions to pixels, then cut to the target: a viewport of (0.5, 0, 1, 1) on 800
    // by 600 starts at x 400 and keeps a width of 400, not 800.
    Rectf rect(viewport.x * base.width, viewport.y * base.height, viewport.width * base.width,
               viewport.height * base.height);
    IntersectRects(rect, base);
    return rect;
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf base = TargetRect();
    // An empty target cannot be divided by, so a default rectangle is stored instead.
    if (base.width <= 0.0f || base.height <= 0.0f)
    {
        SetNormalizedViewportRect(Rectf());
        return;
    }
    // The reverse of GetPixelRect: x 400 on a target 800 wide becomes 0.5.
    SetNormalizedViewportRect(
        Rectf(rect.x / base.width, rect.y / base.height, rect.width / base.width, rect.height / base.height));
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From now on UpdateImplicitAspect leaves the value alone, until ResetAspect hands control
    // back to the pixel rectangle.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // An empty window has no shape; the aspect stays 1 rather than becoming infinite or undefined.
    m_Aspect = rect.height > 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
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
    // Refuses a viewport that lies wholly outside the 0 to 1 square; one that overlaps or just
    // touches it passes.
    if (viewport.x > 1.0f || viewport.GetXMax() < 0.0f || viewport.y > 1.0f || viewport.GetYMax() < 0.0f)
        return false;
    // Written as a negation so that a NaN plane is refused as well.
    if (!(m_Near < m_Far))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // A perspective projection needs a near plane in front of the eye and a field of view that is
    // not zero; the orthographic case above has no such demand on near.
    return m_Near > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    // Rounded the same way as the viewport PrepareRenderState gives the device, so the points
    // match the pixels drawn. Z passes through unchanged.
    const RectInt rect = RoundPixelRect(GetPixelRect());
    return Vector3f(point.x * rect.width + rect.x, point.y * rect.height + rect.y, point.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const RectInt rect = RoundPixelRect(GetPixelRect());
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* projected)
{
    const RectInt viewport = RoundPixelRect(GetPixelRect());
    Vector3f clip;
    const bool inFront = GetWorldToClipMatrix().PerspectiveMultiplyPoint3(point, clip);
    // Failure also returns (0, 0, 0), which can be a real screen point, so a caller that must tell
    // them apart has to pass this pointer.
    if (projected != nullptr)
        *projected = inFront;
    if (!inFront)
        return Vector3f::zero;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // View space mirrors Z, so this axis points backwards out of the camera. That is why the dot
    // product below is negated to give a positive distance ahead.
    const Vector3f zAxis = cameraToWorld.GetAxisZ();
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    // Maps clip coordinates from -1..1 onto the viewport: clip x 0 in a viewport 800 wide at x 0
    // lands on 400.
    return Vector3f(viewport.x + (clip.x + 1.0f) * viewport.width * 0.5f,
                    viewport.y + (clip.y + 1.0f) * viewport.height * 0.5f, -Dot(zAxis, point - cameraPosition));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point)
{
    const RectInt viewport = RoundPixelRect(GetPixelRect());
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    // Undoes the mapping of WorldToScreenPoint: x 400 in a viewport 800 wide at x 0 gives 0. The
    // fixed depth 0.95 just picks some point behind the pixel, which is moved to the wanted
    // distance below.
    const Vector3f ndc((point.x - viewport.x) * 2.0f / viewport.width - 1.0f,
                       (point.y - viewport.y) * 2.0f / viewport.height - 1.0f, 0.95f);
    Vector3f onPlane;
    if (!clipToWorld.PerspectiveMultiplyPoint3(ndc, onPlane))
        return Vector3f::zero;

    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f zAxis = cameraToWorld.GetAxisZ();
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const float distanceToPlane = -Dot(zAxis, onPlane - cameraPosition);
    // The perspective case divides by this distance.
    if (std::fabs(distanceToPlane) < 1e-6f)
        return Vector3f::zero;
    // The inverse of an orthographic projection keeps the last row (0, 0, 0, 1). Testing the
    // matrix instead of m_Orthographic also covers a projection set by hand.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // Points behind one pixel lie on a line through the camera, so the offset scales with
    // distance: a point found at 50 and wanted at 10 lies 10 / 50 = 0.2 of the way out.
    if (perspective)
        return cameraPosition + (onPlane - cameraPosition) * (point.z / distanceToPlane);
    // Parallel rays keep their offset, so the point slides along the view axis. From 50 to 10 it
    // moves 40 along the backward axis, towards the camera.
    return onPlane + zAxis * (distanceToPlane - point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point)
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point)
{
    const RectInt viewport = RoundPixelRect(GetPixelRect());
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    // Two points behind the same pixel, one unit of depth apart, give the direction for both
    // perspective and orthographic cameras. The ray starts at the near plane, not at the camera.
    const Vector3f nearPoint = ScreenToWorldPoint(Vector3f(point.x, point.y, m_Near));
    const Vector3f farPoint = ScreenToWorldPoint(Vector3f(point.x, point.y, m_Near + 1.0f));
    const Vector3f direction = farPoint - nearPoint;
    // ScreenToWorldPoint answers (0, 0, 0) where it cannot convert; equal points give no direction either.
    if (viewport.width > 0 && viewport.height > 0 && SqrMagnitude(direction) > 0.0f)
        return Ray(nearPoint, Normalize(direction));
    // The fallback direction is a fixed axis and does not follow the camera's rotation.
    return Ray(GetPosition(), Vector3f::zAxis);
}

Ray Camera::ViewportPointToRay(const Vector2f& point)
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

float Camera::CalculateFarPlaneWorldSpaceLength()
{
    const Rectf rect = GetPixelRect();
    // Both points share one y and lie at the far distance, so their gap is the width of the far
    // plane: a 90 degree view with aspect 1 and far 100 gives 200.
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_Far));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_Far));
    return Magnitude(right - left);
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = GetTransformPtr();
    const Transform* otherTransform = other.GetTransformPtr();
    // Copied before the fields, so dirty flags raised by this move are replaced by the other
    // camera's flags further down.
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPositionAndRotation(otherTransform->GetPosition(), otherTransform->GetRotation());
    }
    Fenra::GameObject* gameObject = GetGameObject();
    const Fenra::GameObject* otherGameObject = other.GetGameObject();
    if (gameObject != nullptr && otherGameObject != nullptr)
        gameObject->SetLayer(otherGameObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_Near = other.m_Near;
    m_Far = other.m_Far;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    // A cached matrix means nothing without its dirty flag, so the flags travel with the matrices
    // copied above; otherwise a stale one could pass as current.
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
}

RenderingPath Camera::GetActualRenderingPath() const
{
    int32_t path = static_cast<int32_t>(m_RenderingPath);
    if (path == static_cast<int32_t>(RenderingPath::UsePlayerSettings))
        path = GetPlayerSettingsPtr() != nullptr ? GetPlayerSettings().GetRenderingPath() : 1;
    // A Deferred request is answered with Forward, or with VertexLit when shaders are missing or
    // the shader level is under 20, so Deferred itself is not a possible result.
    if (path == static_cast<int32_t>(RenderingPath::Forward) || path == static_cast<int32_t>(RenderingPath::Deferred))
        return gGraphicsCaps.shaderLevel >= 20 && gGraphicsCaps.hasShaders ? RenderingPath::Forward
                                                                           : RenderingPath::VertexLit;
    return static_cast<RenderingPath>(path);
}

void Camera::SetLayerCullDistances(const float distances[kCullingLayerCount])
{
    std::copy(distances, distances + kCullingLayerCount, m_LayerCullDistances);
}

void Camera::GetLayerCullDistancesForCuller(float out[kCullingLayerCount]) const
{
    // Zero means the layer has no distance of its own and stays zero. Others become offsets from
    // the far plane: 200 with far 1000 gives -800.
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
        out[layer] = m_LayerCullDistances[layer] == 0.0f ? 0.0f : m_LayerCullDistances[layer] - m_Far;
}

void Camera::Cull()
{
    CustomCull(GetPosition(), nullptr, true, false);
}

void Camera::CustomCull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force)
{
    // Cleared before the first early return, so a camera that cannot render does not keep the list
    // of its last cull.
    m_VisibleRenderers.clear();
    // The camera's turn begins here: "OnPreCull" and the terrains' culling ask which camera is current.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    if (!IsValidToRender())
        return;
    RenderingDepthScope depth;
    // Read before the message, because afterwards the object may no longer exist to be asked.
    const int32_t instanceID = GetInstanceID();
    SendMessage(kPreCull);
    // "OnPreCull" may have destroyed the camera: nothing of it is touched after that, and the caller sees it gone.
    if (InstanceIDToObject(instanceID) != this)
        return;
    // "OnPreCull" may have moved the camera or changed its settings.
    const Matrix4x4f matrix = worldToClip != nullptr ? *worldToClip : GetWorldToClipMatrix();
    // Read after the message for the same reason as the matrix: a script may have changed it.
    const uint32_t mask = GetCullingMask();
    const CameraRenderServices& services = GetCameraRenderServices();
    // Runs before the enabled test below, so terrains are culled even for a disabled camera. An
    // empty mask sees no layer and skips them.
    if (mask != 0 && services.cullAllTerrains != nullptr)
        services.cullAllTerrains(mask);
    // A disabled camera stops here with an empty list unless the caller forces the cull.
    if (!(IsActive() && GetEnabled()) && !force)
        return;
    float distances[kCullingLayerCount];
    GetLayerCullDistancesForCuller(distances);
    if (m_Culler == nullptr)
        m_Culler = std::make_unique<Culler>();
    // The count the player loop releases unseen slots by.
    const int32_t frame = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetCullFrameCount() : 0;
    // The frame count is cut to 16 bits and wraps, so frame 65537 is passed as 1.
    m_Culler->Cull(position, matrix, mask, distances, m_VisibleRenderers, usePVS, frame & 0xFFFF,
                   &m_IntermediateRenderers);
}

void Camera::SetupCurrent()
{
    // PrepareRenderState records its viewport with the manager and relies on the camera being
    // current by then.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    PrepareRenderState(CameraRenderFlags::kRenderDisabled | CameraRenderFlags::kSetupTarget);
}

void Camera::PrepareRenderState(int32_t flags)
{
    // The render manager's record of the viewport being drawn; the camera was made current before.
    const RectInt viewport = RoundPixelRect(GetPixelRect());
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewport(viewport);
    const bool deferred = GetActualRenderingPath() == RenderingPath::Deferred;
    // Has to come before the target is chosen, since the choice asks the filters for their
    // temporary source.
    if ((flags & CameraRenderFlags::kPrepareImageFilters) != 0)
        m_ImageFilters.Prepare(deferred);
    // Drawing straight to the screen wins over everything else; next comes the image filters'
    // temporary texture, and the camera's own target is the last choice.
    if (RendersDirectToScreen(deferred))
        m_CurrentTargetTexture = nullptr;
    else if (RenderTexture* filterSource = m_ImageFilters.GetTemporarySource())
        m_CurrentTargetTexture = filterSource;
    else
        m_CurrentTargetTexture = GetTargetTexture();
    GfxDevice& device = GetGfxDevice();
    // Without this flag the bound target and viewport stay as they are, and just the matrices and
    // shader values are loaded.
    if ((flags & CameraRenderFlags::kSetupTarget) != 0)
    {
        // The camera's viewport inside its target, not the whole target.
        RenderTexture::SetActive(m_CurrentTargetTexture, -1, RenderTexture::kKeepViewportFlag);
        // Flipped in a copy, so the viewport recorded with the manager keeps its original
        // orientation.
        RectInt pixels = viewport;
        FlipRectForDevice(device, pixels);
        device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix(), m_Orthographic);
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
}

void Camera::SetCameraShaderProps()
{
    const Transform* transform = GetTransformPtr();
    // Taken from the transform, so a view matrix set by hand does not reach these two.
    const Matrix4x4f localToWorld =
        transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    const Matrix4x4f worldToLocal =
        transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    const float time = GetTimeManagerPtr() != nullptr ? static_cast<float>(GetTimeManager().GetCurTime()) : 0.0f;
    const Rectf pixels = GetPixelRect();
    // In double precision: far / near is large, and 1 - far / near loses digits in float.
    const double farOverNear = static_cast<double>(m_Far) / static_cast<double>(m_Near);
    const bool flipped = GetGfxDevice().IsProjectionFlipped();

    struct Value
    {
        const char* name;
        Vector4f value;
    };
    const Vector3f position = GetPosition();
    // With near 1 and far 100, _ZBufferParams is (-99, 100, -0.99, 1). A shader computes 1 / (x *
    // d + y) to turn depth d into a fraction of the far distance: d = 0 gives 0.01 and d = 1 gives
    // 1.
    const Value values[] = {
        {"_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0f)},
        {"_Time", Vector4f(time / 20.0f, time, time * 2.0f, time * 3.0f)},
        {"_SinTime", Vector4f(std::sin(time / 8.0f), std::sin(time / 4.0f), std::sin(time / 2.0f), std::sin(time))},
        {"_CosTime", Vector4f(std::cos(time / 8.0f), std::cos(time / 4.0f), std::cos(time / 2.0f), std::cos(time))},
        {"_PiTime", Vector4f(std::fmod(time, kPI), std::fmod(time * 2.0f, kPI), std::fmod(time * 3.0f, kPI),
                             std::fmod(time * 4.0f, kPI))},
        {"_ProjectionParams", Vector4f(flipped ? -1.0f : 1.0f, m_Near, m_Far, 1.0f / m_Far)},
        {"_ScreenParams",
         Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height)},
        {"_ZBufferParams",
         Vector4f(static_cast<float>(1.0 - farOverNear), static_cast<float>(farOverNear),
                  static_cast<float>((1.0 - farOverNear) / m_Far), static_cast<float>(farOverNear / m_Far))},
    };
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    for (const Value& v : values)
        builtins.SetVector(BuiltinVectorIndex(v.name), v.value);
    // The plain inverse of the transform, without the mirrored Z that GetWorldToCameraMatrix
    // builds in.
    builtins.SetMatrix(static_cast<int>(BuiltinMatrix::WorldToCamera), worldToLocal);
    builtins.SetMatrix(static_cast<int>(BuiltinMatrix::CameraToWorld), localToWorld);
    // The mirror stands on the right, so it negates Y in the camera's local space before the move
    // to world space.
    if (Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties())
        global->SetMatrix(FastPropertyName("_Reflection"),
                          localToWorld * Matrix4x4f().SetScale(Vector3f(1.0f, -1.0f, 1.0f)));
}

void Camera::Clear()
{
    // Told whether a sky exists, the clear can leave the colour alone where RenderSkybox is about
    // to cover it.
    ClearWithClearFlags(m_ClearFlags, GetPixelRect(), m_BackGroundColor, HasSkybox(), 1.0f, 0);
    RenderSkybox();
}

bool Camera::HasSkybox() const
{
    return GetSkyboxMaterial() != nullptr;
}

Material* Camera::GetSkyboxMaterial() const
{
    if (Fenra::GameObject* gameObject = GetGameObject())
    {
        // The camera's own skybox wins if it is enabled and has a material; in every other case
        // the scene-wide one is used.
        const Skybox* skybox = gameObject->GetComponent<Skybox>();
        if (skybox != nullptr && skybox->GetEnabled())
        {
            if (Material* own = skybox->GetMaterial())
                return own;
        }
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != CameraClearFlags::Skybox)
        return;
    if (Material* material = GetSkyboxMaterial())
        Skybox::RenderSkybox(material, *this);
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Material* material = camera->GetSkyboxMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Loads the camera's own matrices, so this also works when PrepareRenderState has not run for
    // it.
    device.SetProjectionMatrix(camera->GetProjectionMatrix(), camera->GetOrthographic());
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    // Colour is not cleared here; the sky is drawn over it.
    if (clearDepth)
        device.Clear(ClearFlags::Depth | ClearFlags::Stencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    Skybox::RenderSkybox(material, *camera);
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
            // With no sky to cover the old picture, the colour has to be cleared as well.
            deviceFlags = skyboxFollows ? ClearFlags::Depth | ClearFlags::Stencil : ClearFlags::All;
            break;
        default:
            break;
    }
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RoundPixelRect(rect);
    FlipRectForDevice(device, pixels);
    // The scissor confines the clear to the camera's rectangle, so the rest of a shared target
    // survives. It is switched off afterwards, not set back to an earlier rectangle.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    // The time spent in the clear is added to the frame's total, so several cameras sum up.
    const int64_t before = GetGfxClockTicks();
    device.Clear(deviceFlags, color, depth, stencil);
    device.GetFrameStats().draws.clearTicks += GetGfxClockTicks() - before;
    device.DisableScissor();
}

void SavedRenderState::Save()
{
    // Held as an instance ID, with 0 for none, so that Restore looks the camera up again and does
    // not use a pointer to one destroyed in between.
    camera = 0;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        Camera* current = manager->GetCurrentCamera();
        camera = current != nullptr ? current->GetInstanceID() : 0;
        viewport = manager->GetCurrentViewport();
    }
    target = RenderTexture::GetActive();
    GfxDevice& device = GetGfxDevice();
    // Copied by value, because the device's matrices will be overwritten before Restore needs
    // them.
    projection = *device.GetProjectionMatrix();
    view = *device.GetViewMatrix();
    world = *device.GetWorldMatrix();
}

void SavedRenderState::Restore() const
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->SetCurrentCamera(ResolveCameraInstanceID(camera));
        manager->SetCurrentViewport(viewport);
    }
    RenderTexture::SetActive(target.Get());
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection, false);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}
