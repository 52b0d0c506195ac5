#pragma once
// IntermediateRenderer: a renderer that lives for one frame. Scripts (Graphics.DrawMesh) and engine parts that draw
// without game objects make one to draw something with a material at a matrix; it is queued either on one camera,
// which alone draws it, or on the scene, where every camera that culls it in draws it.
//
// Culling treats it like any renderer (layer mask, the layer's far distance, the frustum), but it carries its scene
// slot inside itself, filled once at creation, and hears no visibility messages. A camera's queue is emptied at
// the end of each of its renders; the scene's queue after all cameras of the frame. The queue of a camera that did
// not render in a frame is emptied at the frame's end too, so renderers queued on a disabled camera do not pile up.
//
// Renderers come from one memory pool and go back to it when their queue is emptied. What is drawn is the kind's
// business: this class holds the placement, material, layer and property overrides; a kind (the mesh one lives
// with the meshes) adds the drawing and the local bounds. Main thread only.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Camera;

class IntermediateRenderer : public BaseRenderer
{
public:
    /// Every kind must fit an element of the pool.
    static constexpr size_t kPoolElementSize = 512;

    // [SECTION] What culling and the render loops ask

    /// With a property block and a material that loads: the block laid over the material, the device's cached pass
    /// forgotten, true. Otherwise false.
    bool ApplyCustomProperties(int materialIndex) override;
    bool HasCustomProperties() const override { return m_HasPropertyBlock; }
    /// The matrix's translation and the rotation of its upper 3x3.
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override;
    void GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const override;
    void GetVisibleWorldMatrix(Matrix4x4f& world) const override;
    void GetWorldAABB(AABB& bounds) override;
    /// The slot was filled at creation: only the bounds are refreshed, when asked.
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }

    // [SECTION] Settings

    const Matrix4x4f& GetMatrix() const { return m_Slot.worldMatrix; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    /// A copy of the block's values is kept; the caller may reuse its block at once.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    const MaterialPropertyBlock* GetPropertyBlock() const { return m_HasPropertyBlock ? &m_PropertyBlock : nullptr; }

    // [SECTION] Lifetime

    /// Pool memory for a renderer of the given size; null (with an error) when it does not fit an element.
    static void* AllocateFromPool(size_t size);
    /// Runs the destructor and gives the memory back to the pool; null is ignored.
    static void Destroy(IntermediateRenderer* renderer);
    /// Elements handed out and not yet given back.
    static int GetPoolElementsInUse();

protected:
    /// A layer of 32 or more, or a negative one, becomes 0. The kind computes the bounds (InitializeBounds).
    IntermediateRenderer(const Matrix4x4f& matrix, PPtr<Material> material, int layer, bool castShadows,
                         bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    /// The scene node's world bounds and the slot's bounds from the kind's local bounds; called by the kind once
    /// its own state is in place.
    void InitializeBounds();

    SceneSlot m_Slot;
    PPtr<Material> m_Material;
    int32_t m_SubMeshIndex = 0;
    int32_t m_Layer = 0;
    bool m_HasPropertyBlock = false;
    MaterialPropertyBlock m_PropertyBlock;
};

/// The one-frame renderers queued on a camera or on the scene. Emptying it destroys them.
class IntermediateRendererQueue
{
public:
    IntermediateRendererQueue();
    ~IntermediateRendererQueue();
    IntermediateRendererQueue(const IntermediateRendererQueue&) = delete;
    IntermediateRendererQueue& operator=(const IntermediateRendererQueue&) = delete;

    /// Takes ownership; null is ignored.
    void Add(IntermediateRenderer* renderer);
    /// Destroys every renderer and empties the queue.
    void Clear();
    const std::vector<IntermediateRenderer*>& GetRenderers() const { return m_Renderers; }
    bool IsEmpty() const { return m_Renderers.empty(); }
    /// The owner rendered in the current frame: what it queues after this waits for its next render.
    void MarkRendered();

private:
    friend void ClearIntermediateRenderersAtFrameEnd();

    std::vector<IntermediateRenderer*> m_Renderers;
    /// Queues holding renderers are listed so that the frame's end finds them.
    ListNode<IntermediateRendererQueue> m_PendingNode;
    uint32_t m_RenderedFrame = 0;
};

/// Queues the renderer on the camera, or on the scene when camera is null.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
/// Destroys every renderer of the queue.
void ClearIntermediateRenderers(IntermediateRendererQueue& queue);
/// The scene-wide queue, drawn by every camera.
IntermediateRendererQueue& GetSceneIntermediateRenderers();
/// After all cameras of the frame: the scene's queue is emptied, and so is every camera's queue whose camera did
/// not render in this frame.
void ClearIntermediateRenderersAtFrameEnd();
