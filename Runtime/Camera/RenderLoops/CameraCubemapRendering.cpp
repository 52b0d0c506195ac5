// A camera drawn into the six faces of a cube map: each face from the camera's position through a square
// 90-degree view, into a cube render texture or, through a temporary render texture read back face by face,
// into a cube map texture. A camera with image filters draws each face into the chain's source and the chain
// writes the face. It lives with the render loops because the renderers are brought up to date first.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/Log.h"

#include <cstdint>
#include <functional>
#include <string>

namespace
{
    /// The rows of each face's view rotation: right, up and back (the camera looks down its back vector
    /// negated). Cube-map faces are stored upside down, hence the downward up vectors of the side faces.
    struct FaceRows
    {
        Vector3f right;
        Vector3f up;
        Vector3f back;
    };
    const FaceRows kFaceRows[6] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, // +X
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},   // -X
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // +Y
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // -Y
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // +Z
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // -Z
    };

    bool CanRenderToCubemaps()
    {
        return gGraphicsCaps.canRenderToTexture && gGraphicsCaps.hasRenderToCubemap && RenderTexture::IsEnabled();
    }
} // namespace

/// The camera's settings a cube-map render changes and puts back.
struct CubemapRenderSettings
{
    PPtr<RenderTexture> target;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    bool implicitAspect = true;
    RenderingPath path = RenderingPath::UsePlayerSettings;
};

bool Camera::RenderCubeFaces(RenderTexture* target, bool bindFaces, int32_t faceMask,
                             const std::function<void(int)>& afterFace)
{
    const int32_t instanceID = GetInstanceID();
    const Vector3f position = GetPosition();
    GfxDevice& device = GetGfxDevice();
    if (!bindFaces)
        RenderTexture::SetActive(target);
    // The cube forgets the face once the render is over, also when a script ends it early.
    struct DrawnFaceReset
    {
        PPtr<RenderTexture> cube;
        ~DrawnFaceReset()
        {
            if (RenderTexture* texture = cube)
                texture->SetDrawnCubeFace(-1);
        }
    } drawnFaceReset{bindFaces ? target : nullptr};
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        m_CurrentCubeFace = face;
        if (bindFaces)
        {
            target->SetDrawnCubeFace(face);
            RenderTexture::SetActive(target, face, 0);
        }
        device.SetUserBackfaceMode(true);
        const FaceRows& rows = kFaceRows[face];
        Matrix4x4f view;
        view.SetBasisTransposed(rows.right, rows.up, rows.back);
        view.Translate(-position);
        SetWorldToCameraMatrix(view);
        CustomCull(position, nullptr, true, true);
        // "OnPreCull" and "OnPostRender" may destroy the camera: nothing of it is touched after that.
        if (InstanceIDToObject(instanceID) != this)
            return false;
        // With image filters the scene goes into the chain's source texture, as in any filtered render, and the
        // chain's last step brings it into the face; without them the scene is drawn straight into the face.
        const int32_t flags =
            CameraRenderFlags::kRenderDisabled | (m_ImageFilters.HasFilters() ? CameraRenderFlags::kSetupTarget : 0);
        Render(flags, nullptr, std::string());
        if (InstanceIDToObject(instanceID) != this)
            return false;
        afterFace(face);
    }
    return true;
}

CubemapRenderSettings Camera::BeginCubemapRender(RenderTexture* target)
{
    CubemapRenderSettings saved;
    saved.target = m_TargetTexture;
    saved.fieldOfView = m_FieldOfView;
    saved.aspect = m_Aspect;
    saved.implicitAspect = m_ImplicitAspect;
    saved.path = m_RenderingPath;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    // Set directly: the camera keeps its place in the render manager's lists.
    m_TargetTexture = target;
    SetFov(90.0f);
    SetAspect(1.0f);
    if (GetActualRenderingPath() == RenderingPath::Deferred)
        m_RenderingPath = RenderingPath::Forward;
    return saved;
}

void Camera::EndCubemapRender(const CubemapRenderSettings& saved)
{
    m_CurrentCubeFace = -1;
    m_TargetTexture = saved.target;
    m_RenderingPath = saved.path;
    SetFov(saved.fieldOfView);
    m_Aspect = saved.aspect;
    m_ImplicitAspect = saved.implicitAspect;
    ResetWorldToCameraMatrix();
    MarkProjectionDirty();
    UpdateImplicitAspect();
}

bool Camera::RenderToCubemapRT(RenderTexture* texture, int32_t faceMask)
{
    if (texture == nullptr || !texture->IsCubemap())
    {
        FENRA_ERROR("Render texture must be a cubemap");
        return false;
    }
    if (!CanRenderToCubemaps())
        return false;
    Renderer::UpdateAllDirtyRenderers();
    SavedRenderState state;
    state.Save();
    const CubemapRenderSettings saved = BeginCubemapRender(texture);
    const bool rendered = RenderCubeFaces(texture, true, faceMask, [](int) {});
    if (rendered)
        EndCubemapRender(saved);
    state.Restore();
    GetGfxDevice().SetUserBackfaceMode(false);
    return rendered;
}

bool Camera::RenderToCubemapTexture(Cubemap* cubemap, int32_t faceMask)
{
    if (cubemap == nullptr)
    {
        FENRA_ERROR("Cubemap is null");
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != TexFormat::ARGB32 && format != TexFormat::RGB24)
    {
        FENRA_ERROR("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!CanRenderToCubemaps())
        return false;
    Renderer::UpdateAllDirtyRenderers();
    const int size = cubemap->GetDataWidth();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, 1, RenderTexFormat::ARGB32, false, true) : nullptr;
    if (temporary == nullptr)
    {
        FENRA_ERROR("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    SavedRenderState state;
    state.Save();
    const CubemapRenderSettings saved = BeginCubemapRender(temporary);
    const bool rendered = RenderCubeFaces(temporary, false, faceMask,
                                          [&](int face)
                                          {
                                              // Image filters may have left another target bound.
                                              RenderTexture::SetActive(temporary);
                                              cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
                                          });
    if (rendered)
        EndCubemapRender(saved);
    state.Restore();
    GetGfxDevice().SetUserBackfaceMode(false);
    pool->ReleaseTempBuffer(temporary);
    if (rendered)
        cubemap->UploadTexture(true);
    return rendered;
}
