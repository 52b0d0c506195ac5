#pragma once
// One-frame renderers: draws that no component owns (terrain patches, scripted mesh draws), queued for one
// camera or for every camera and drawn by the render loops like any visible renderer. Each carries its own scene
// slot, so culling hands the render loops the same record it hands them for a component renderer. Every queue
// is emptied at the end of the frame, and each renderer then goes back to whoever made it (Release).
//
// Main thread only.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneSlot.h"

#include <cstdint>
#include <vector>

class Camera;
class Plane;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override = default;

    /// The world matrix, the local bounds the matrix places, and the layer (outside 0..31 it is 0).
    void Setup(const Matrix4x4f& matrix, const AABB& localBounds, int layer);
    /// Called when the frame's queues are emptied: the renderer goes back to its pool.
    virtual void Release() = 0;

    SceneSlot& GetSlot() { return m_Slot; }
    const AABB& GetWorldBounds() const { return m_SceneNode.m_WorldAABB; }

    // BaseRenderer
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override;
    void GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const override;
    void GetVisibleWorldMatrix(Matrix4x4f& world) const override { world = m_Slot.worldMatrix; }
    void GetWorldAABB(AABB& bounds) override { bounds = m_SceneNode.m_WorldAABB; }
    void GetLocalAABB(AABB& bounds) override { bounds = m_Slot.bounds; }
    void UpdateTransformInfo(SceneSlot&, int) override {}
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    int GetLayer() const override { return m_SceneNode.m_Layer; }

private:
    SceneSlot m_Slot;
};

/// Queues the renderer for the camera's next cull in this frame, or for every camera's when camera is null.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
/// Appends to `visible` the slots of the renderers queued for the camera and for every camera whose layer is in
/// the mask and whose bounds meet the frustum planes.
void AppendIntermediateRenderers(const Camera& camera, const Plane* planes, uint32_t cullingMask,
                                 std::vector<SceneSlot*>& visible);
/// Ends the frame for the queues: every renderer queued is released.
void ClearIntermediateRenderers();
/// Renderers queued and not yet released (for tests and probes).
int GetQueuedIntermediateRendererCount();
/// The queued renderer at a place in the queue, or null.
IntermediateRenderer* GetQueuedIntermediateRenderer(int index);
