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
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>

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
    /// Bind the target and set the device viewport.
    constexpr int32_t kSetupTarget = 2;
} // namespace CameraRenderFlags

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
    float GetNear() const { return m_Near; }
    void SetNear(float value) { m_Near = value; }
    float GetFar() const { return m_Far; }
    void SetFar(float value) { m_Far = value; }
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float value) { m_FieldOfView = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    RenderingPath GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(RenderingPath path) { m_RenderingPath = path; }
    /// The render texture the camera draws into, or null for the screen.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    bool HasResolvedTargetTexture() const { return GetTargetTexture() != nullptr; }
    /// A camera with a target renders before the on-screen ones: it moves between the render manager's lists.
    void SetTargetTexture(RenderTexture* texture);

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

    /// World to camera space: the transform's world-to-local matrix without scale, with z flipped (the camera
    /// looks down its negative z). Rebuilt when the transform has moved since the last call.
    const Matrix4x4f& GetWorldToCameraMatrix();
    /// The projection the settings describe: orthographic from the size and aspect, else perspective from the
    /// field of view, aspect and clip planes.
    Matrix4x4f GetProjectionMatrix() const;
    /// Whether the world-to-clip matrix must be rebuilt before its next use (the view or projection changed).
    bool IsWorldToClipDirty() const { return m_DirtyWorldToClipMatrix; }

    // [SECTION] Rendering

    /// Whether the settings describe a picture at all: a viewport inside the target, usable clip planes and size.
    bool IsValidToRender() const;
    /// Sends "OnPreCull" to the game object. The scene is not culled: there are no renderers to see.
    void Cull();
    /// One render of the camera (CameraRenderFlags): it becomes the current camera, sets its viewport and renders
    /// the scene into it.
    void Render(int32_t flags);
    /// Clears the render target rect by the clear flags.
    void Clear();

    /// The native class's post-init step: the camera's message handlers.
    static void InitializeCameraClass();

private:
    static void TransformChanged(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    void PrepareRenderState(int32_t flags);
    /// The rectangle the normalized viewport divides: the target texture's, else the window's.
    Rectf TargetRect() const;
    void RenderScene();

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
    bool m_ImplicitAspect = true;

    Matrix4x4f m_WorldToCameraMatrix;
    bool m_DirtyWorldToCameraMatrix = true;
    bool m_DirtyWorldToClipMatrix = true;
};

/// Clears a rectangle of the current target by camera clear flags: 4 nothing, 3 depth and stencil, 1 depth and
/// stencil when a skybox is drawn over the colour afterwards and everything otherwise, any other value
/// everything. The rectangle is rounded to whole pixels and becomes the scissor rectangle for the clear.
void ClearWithClearFlags(CameraClearFlags clearFlags, const Rectf& rect, const ColorRGBAf& color, bool skyboxFollows,
                         float depth, int stencil);
