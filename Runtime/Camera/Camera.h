#pragma once
// Camera: the component that turns the scene into a picture. While it is enabled and its game object is active
// it sits in the render manager's lists, which render every camera once a frame in depth order. A camera covers
// a rectangle of the window (its normalized viewport rect times the window size), clears it by its clear flags
// and then draws the scene into it.
//
// What is drawn after the clear needs the renderers, materials and shaders, which this engine does not have yet:
// a render is the camera's messages and its clear. Render textures do not exist either, so a target texture
// never resolves and every camera renders to the window. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// What a camera clears before it draws. Files of older versions hold other values, which loading converts.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

/// How a camera draws its scene; -1 takes the player settings' path.
enum class RenderingPath : int32_t
{
    UsePlayerSettings = -1,
    VertexLit = 0,
    Forward = 1,
    Deferred = 2,
};

namespace CameraRenderFlags
{
    /// Render even when the camera is disabled.
    constexpr int32_t kRenderDisabled = 1;
    /// Bind the target and set the device viewport.
    constexpr int32_t kSetupTarget = 2;
    /// Prepare the image filters (added by Render when no replacement shader was given).
    constexpr int32_t kPrepareImageFilters = 4;
} // namespace CameraRenderFlags

struct CubemapRenderSettings;
struct RenderLoop;
class Cubemap;
class Material;
class Shader;
class Transform;

class Camera : public Behaviour
{
    FENRA_OBJECT(Camera, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Camera(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Leaves the render manager's lists.
    ~Camera() override;

    /// The defaults of a new camera.
    void Reset() override;
    /// Keeps the rendering path in -1..2 and the clip planes in a usable order.
    void CheckConsistency() override;
    /// Re-enters the render manager's lists when the camera was changed in place, refreshes the implicit aspect and
    /// converts clear flags of the older encoding.
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_ClearFlags, "m_ClearFlags");
        transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
        transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
        transfer.Transfer(m_Near, "near clip plane");
        transfer.Transfer(m_Far, "far clip plane");
        transfer.Transfer(m_FieldOfView, "field of view");
        transfer.Transfer(m_Orthographic, "orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "orthographic size");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_CullingMask, "m_CullingMask");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    }

    // [SECTION] The render manager's lists

    /// Enters the render manager's lists (enabled and active).
    void AddToUpdateLists() override;
    /// Leaves them.
    void RemoveFromUpdateLists() override;

    // [SECTION] Settings

    CameraClearFlags GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    float GetDepth() const { return m_Depth; }
    /// Re-enters the render manager's lists so that the camera keeps its place in depth order.
    void SetDepth(float depth);
    // The projection follows each of these.
    float GetNear() const { return m_Near; }
    void SetNear(float value);
    float GetFar() const { return m_Far; }
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    RenderingPath GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(RenderingPath path) { m_RenderingPath = path; }
    /// The path the camera renders with: the player settings' for -1; forward and deferred both render forward
    /// on a device with shaders and vertex lit on one without.
    RenderingPath GetActualRenderingPath() const;
    /// The render texture the camera draws into, or null for the screen.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    bool HasResolvedTargetTexture() const { return GetTargetTexture() != nullptr; }
    /// A camera with a target renders before the on-screen ones: it moves between the render manager's lists.
    void SetTargetTexture(RenderTexture* texture);
    /// The depth textures the camera is asked to produce, as bits (1 depth, 2 depth and normals).
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }

    // [SECTION] Viewport and aspect

    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    /// Stores the normalized viewport and refreshes an implicit aspect.
    void SetNormalizedViewportRect(const Rectf& rect);
    /// The normalized viewport in pixels of the target (the target texture, else the window), clipped to it.
    Rectf GetPixelRect() const;
    /// Stores the pixel rectangle as a normalized viewport of the window; (0, 0, 0, 0) for an empty window.
    void SetPixelRect(const Rectf& rect);

    float GetAspect() const { return m_Aspect; }
    /// An explicit aspect: the window no longer changes it.
    void SetAspect(float aspect);
    /// Back to the pixel rect's width over height, implicit again.
    void ResetAspect();
    /// ResetAspect while the aspect is implicit.
    void UpdateImplicitAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }

    // [SECTION] Matrices
    // The view and projection are derived from the transform and the settings (implicit) until a script sets
    // one explicitly; an explicit matrix stays until it is reset.

    /// World to camera space: the transform's world-to-local matrix without scale, with z flipped (the camera
    /// looks down its negative z). Rebuilt when the transform has moved since the last call.
    const Matrix4x4f& GetWorldToCameraMatrix();
    /// The inverse of the view.
    Matrix4x4f GetCameraToWorldMatrix();
    /// The projection the settings describe: orthographic from the size and aspect, else perspective from the
    /// field of view, aspect and clip planes.
    const Matrix4x4f& GetProjectionMatrix();
    /// Projection times view.
    const Matrix4x4f& GetWorldToClipMatrix();
    /// The projection GetProjectionMatrix would build, with another near plane; stored nowhere.
    Matrix4x4f CalculateProjectionMatrixWithNear(float zNear) const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsViewImplicit() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsProjectionImplicit() const { return m_ImplicitProjectionMatrix; }
    /// Whether the world-to-clip matrix must be rebuilt before its next use (the view or projection changed).
    bool IsWorldToClipDirty() const { return m_DirtyWorldToClipMatrix; }
    /// The transform's world position (the origin without a transform).
    Vector3f GetPosition() const;

    // [SECTION] Conversions
    // Screen points are pixels of the camera's rect rounded to whole pixels, viewport points 0..1 of it; z is a
    // distance in front of the camera.

    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    /// (0, 0, 0) with projected false when the point lies in the camera's plane.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* projected = nullptr);
    /// The point at the distance in front of the camera under the screen point; (0, 0, 0) when none.
    Vector3f ScreenToWorldPoint(const Vector3f& point);
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    /// From the near plane through the screen point.
    Ray ScreenPointToRay(const Vector2f& point);
    Ray ViewportPointToRay(const Vector2f& point);
    /// The width of the camera's rect at the far plane, in world units.
    float CalculateFarPlaneWorldSpaceLength();

    /// Takes over the other camera's placement, layer and settings. The rendering path, the layer cull distances
    /// and whether the projection is implicit stay the camera's own.
    void CopyFrom(const Camera& other);

    // [SECTION] Culling

    /// How far renderers of each layer are drawn; 0 means up to the far plane.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kCullingLayerCount]);
    /// What the culler takes: 0 for a layer without its own distance, else that distance minus the far plane.
    void GetLayerCullDistancesForCuller(float out[kCullingLayerCount]) const;
    /// The scene slots the last cull found; the render loops draw them.
    const std::vector<SceneSlot*>& GetVisibleRenderers() const { return m_VisibleRenderers; }
    /// The one-frame renderers only this camera draws; emptied at the end of each of its renders.
    IntermediateRendererQueue& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // [SECTION] Rendering

    /// Whether the settings describe a picture at all: a viewport inside the target, usable clip planes and size.
    bool IsValidToRender() const;
    /// "OnPreCull", then the scene culled against the camera's own frustum.
    void Cull();
    /// Culls with the given position and matrix (the camera's own when null); force culls a disabled camera too.
    void CustomCull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force);
    /// One render of the camera (CameraRenderFlags). A replacement shader given here is explicit: no messages,
    /// flares, image filters or GUI layer.
    void Render(int32_t flags, Shader* replacementShader = nullptr, const std::string& replacementTag = {});
    /// Clears the render target rect by the clear flags, then draws the skybox when the flags ask for it.
    void Clear();
    /// Draws the skybox when the camera clears with it and finds a skybox material.
    void RenderSkybox();
    /// The loop that draws this camera's visible renderers: made on first use, deleted with the camera.
    RenderLoop& GetRenderLoop();
    /// Whether a skybox material draws over the clear.
    bool HasSkybox() const;
    /// The material of the game object's enabled Skybox when it has one, else the render settings' skybox.
    Material* GetSkyboxMaterial() const;

    /// What every render draws with when it is given no replacement shader of its own; null for the materials'
    /// own shaders. Unlike a replacement given to Render, this one keeps the messages, image filters and GUI layer.
    void SetReplacementShader(Shader* shader, const std::string& tag);
    Shader* GetReplacementShader() const;
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    /// The render manager's current camera, with the camera's target, viewport, matrices and shader values set.
    void SetupCurrent();
    /// The camera's values for shaders: position, time, clip planes, screen size, depth-buffer constants and the
    /// camera matrices.
    void SetCameraShaderProps();

    /// What the current render draws into (null for the screen).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    /// The depth texture ("_CameraDepthTexture") and depth-and-normals texture ("_CameraDepthNormalsTexture") the
    /// current render drew before its scene, as its depth-texture mode asks; null outside a render. Both hold
    /// their values packed into the four 8-bit channels of a colour texture, as the built-in depth shaders write.
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    /// The script components that post-process this camera's picture, in order.
    ImageFilters& GetImageFilters() { return m_ImageFilters; }

    // [SECTION] Cube maps
    // Bit i of the face mask selects face i (+X, -X, +Y, -Y, +Z, -Z). Each face is drawn from the camera's
    // position with a square 90-degree view; the field of view, aspect, rendering path, target, view and render
    // state are put back afterwards. Both return true when they rendered.

    /// Into the faces of a cube render texture. False with an error for a texture that is not a cube, silently
    /// on a device that cannot render into cube maps.
    bool RenderToCubemapRT(RenderTexture* texture, int32_t faceMask);
    /// Through a temporary render texture into the faces of a cube map, which is uploaded afterwards. ARGB32 and
    /// RGB24 only.
    bool RenderToCubemapTexture(Cubemap* cubemap, int32_t faceMask);
    /// The face a cube-map render is drawing, -1 outside one.
    int32_t GetCurrentCubeFace() const { return m_CurrentCubeFace; }

    /// The native class's post-init step: the camera's message handlers.
    static void InitializeCameraClass();

private:
    Transform* GetTransformPtr() const;
    void MarkProjectionDirty();
    static void TransformChanged(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    void PrepareRenderState(int32_t flags);
    /// The rectangle the normalized viewport divides: the target texture's, else the window's.
    Rectf TargetRect() const;
    void RenderScene(bool skipMessages, Shader* replacementShader, const std::string& replacementTag);
    /// The depth textures the mode asks for, drawn from the visible list before the scene.
    void UpdateDepthTextures();
    void RenderDepthTexture(PPtr<RenderTexture>& slot, RenderTextureFormat format, const char* shaderName,
                            const ColorRGBAf& clearColor, const char* propertyName);
    /// The depth textures go back to the pool.
    void CleanupDepthTextures();
    /// Whether the scene is drawn straight to the screen even with image filters, which then read it back.
    bool RendersDirectToScreen(bool deferred) const;
    /// With filters over a camera that drew to the screen: its rectangle of the screen into the filters' source.
    void GrabScreenForImageFilters(bool deferred);
    /// The camera made current and set up for cube faces (the target, a square 90-degree view, no deferred
    /// path); what it changed is returned for EndCubemapRender.
    CubemapRenderSettings BeginCubemapRender(RenderTexture* target);
    void EndCubemapRender(const CubemapRenderSettings& saved);
    /// Draws the faces of the mask into the target, binding each face of a cube texture when bindFaces, else the
    /// whole texture once; afterFace runs after each face. False when a script destroyed the camera during a
    /// face: nothing of it is touched after that.
    bool RenderCubeFaces(RenderTexture* target, bool bindFaces, int32_t faceMask,
                         const std::function<void(int)>& afterFace);

    CameraClearFlags m_ClearFlags = CameraClearFlags::Skybox;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_Near = 0.3f;
    float m_Far = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 100.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask;
    RenderingPath m_RenderingPath = RenderingPath::UsePlayerSettings;
    PPtr<RenderTexture> m_TargetTexture;

    float m_Aspect = 1.0f;
    Vector3f m_Velocity = Vector3f::zero;
    Vector3f m_LastPosition = Vector3f::zero;

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    bool m_DirtyWorldToCameraMatrix = true;
    bool m_DirtyProjectionMatrix = true;
    bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitAspect = true;

    // What the current render draws into: the target texture, or null for the screen.
    PPtr<RenderTexture> m_CurrentTargetTexture;
    int32_t m_DepthTextureMode = 0;
    // Borrowed from the render-buffer pool for one render.
    PPtr<RenderTexture> m_DepthTexture;
    PPtr<RenderTexture> m_DepthNormalsTexture;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;

    float m_LayerCullDistances[kCullingLayerCount] = {};
    std::vector<SceneSlot*> m_VisibleRenderers;
    IntermediateRendererQueue m_IntermediateRenderers;
    std::unique_ptr<Culler> m_Culler;
    RenderLoop* m_RenderLoop = nullptr;
    ImageFilters m_ImageFilters;
    int32_t m_CurrentCubeFace = -1;
};

/// What a render outside the render manager's pass (a script's on-demand or cube-map render) puts back
/// afterwards: the render manager's current camera and viewport, the active target and the device's matrices.
struct SavedRenderState
{
    int32_t camera = 0;
    PPtr<RenderTexture> target;
    RectInt viewport = {0, 0, 0, 0};
    Matrix4x4f projection;
    Matrix4x4f view;
    Matrix4x4f world;

    void Save();
    /// The saved camera is current again only when it still exists.
    void Restore() const;
};

/// What a camera's culling calls above its layer: terrains are culled by scripts, which sit above the cameras.
struct CameraRenderServices
{
    /// The scripts' terrain culling, given the camera's culling mask; null when no terrain class is loaded.
    void (*cullAllTerrains)(uint32_t cullingMask);
};
CameraRenderServices& GetCameraRenderServices();

/// Clears a rectangle of the current target by camera clear flags: 4 nothing, 3 depth and stencil, 1 depth and
/// stencil when a skybox is drawn over the colour afterwards and everything otherwise, any other value
/// everything. The rectangle is rounded to whole pixels and becomes the scissor rectangle for the clear.
void ClearWithClearFlags(CameraClearFlags clearFlags, const Rectf& rect, const ColorRGBAf& color, bool skyboxFollows,
                         float depth, int stencil);

/// The camera's skybox drawn over the whole target with the camera's matrices, after a clear of depth and stencil
/// when asked. Nothing without a camera or a skybox material.
void ClearWithSkybox(bool clearDepth, Camera* camera);
