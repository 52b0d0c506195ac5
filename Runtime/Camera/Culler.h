#pragma once
// Culler: one per camera. A cull asks the culling scene for every renderer inside the camera's frustum, on a layer
// of its mask and within that layer's cull distance, and fills the camera's visible list with their scene slots;
// renderers whose game object wants it then get "OnWillRenderObject". Every culler is listed process-wide so that
// a change that invalidates the visible lists (a new level, a shader swapped mid-frame) can flush them all.
//
// The rendering depth counts the camera renders and culls in progress: a flush while it is above 0 empties lists
// a render is still reading, and is reported. Main thread only.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class IntermediateRendererQueue;
struct SceneSlot;

/// Indices of the planes ExtractFrustumPlanes gives.
namespace FrustumPlane
{
    constexpr int kLeft = 0;
    constexpr int kRight = 1;
    constexpr int kBottom = 2;
    constexpr int kTop = 3;
    constexpr int kNear = 4;
    constexpr int kFar = 5;
    constexpr int kCount = 6;
} // namespace FrustumPlane

/// The six planes of a world-to-clip matrix, normals pointing inwards and of unit length, in the order of
/// FrustumPlane: a point p is inside when every plane's distance to it is not negative.
void ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane planes[FrustumPlane::kCount]);

constexpr int kCullingLayerCount = 32;

/// What one cull asks of the scene.
struct CullingParameters
{
    Vector3f position;
    /// The camera's frustum; the far plane's d is replaced by each layer's far distance while that layer is tested.
    Plane planes[FrustumPlane::kCount];
    float farDistances[kCullingLayerCount];
    uint32_t cullingMask = 0;
    bool usePVS = false;
    /// The low 16 bits of the frame count.
    int32_t frame = 0;
    /// The culling camera's one-frame renderers, tested after the scene's own; null for none.
    const IntermediateRendererQueue* cameraIntermediates = nullptr;
};

class Culler;

/// The culling scene's side of a cull. Entries may be null (nothing is registered to be seen).
struct CullingSceneFunctions
{
    /// Tests every registered renderer and hands those that pass to Culler::AddVisible.
    void (*cullScene)(CullingParameters& parameters, Culler& culler);
    /// "OnWillRenderObject" to the renderer that owns the slot.
    void (*sendWillRenderObject)(SceneSlot& slot);
    /// Gives back every slot; each renderer hears "OnBecameInvisible".
    void (*releaseAllSlots)();
};
void SetCullingSceneFunctions(const CullingSceneFunctions& functions);

class Culler
{
public:
    Culler();
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    /// Fills visibleList (emptied by the caller) with the scene slots of the renderers the camera sees.
    /// layerCullDistances holds per layer how far the far plane moves: 0 keeps it, a layer distance d gives
    /// d - far. frame is the low 16 bits of the frame count. The camera's one-frame renderers, when given, are
    /// tested after the scene-wide ones.
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
              const float layerCullDistances[kCullingLayerCount], std::vector<SceneSlot*>& visibleList, bool usePVS,
              int32_t frame, const IntermediateRendererQueue* cameraIntermediates = nullptr);
    /// Empties the visible list of the last cull.
    void Flush();
    /// Drops a slot that is going back to the pool from the lists of this culler.
    void ForgetSlot(const SceneSlot& slot);

    /// A slot the scene found visible; wantsWillRender queues "OnWillRenderObject" for after the scene walk.
    void AddVisible(SceneSlot& slot, bool wantsWillRender);

private:
    std::vector<SceneSlot*>* m_VisibleList = nullptr;
    std::vector<SceneSlot*> m_WillRenderList;
    bool m_CullingInProgress = false;
};

/// Reports a flush during a render, flushes every culler, and lets the scene give back every slot.
void FlushAllCullers();
/// Every culler drops the slot (its renderer left the scene after a cull saw it).
void ForgetSlotInAllCullers(const SceneSlot& slot);

/// Raised around every camera render and cull.
void BeginRenderingDepth();
void EndRenderingDepth();
int GetRenderingDepth();

class RenderingDepthScope
{
public:
    RenderingDepthScope() { BeginRenderingDepth(); }
    ~RenderingDepthScope() { EndRenderingDepth(); }
    RenderingDepthScope(const RenderingDepthScope&) = delete;
    RenderingDepthScope& operator=(const RenderingDepthScope&) = delete;
};
