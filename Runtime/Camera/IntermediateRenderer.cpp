#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    struct QueuedRenderer
    {
        // 0 for every camera.
        int32_t cameraID;
        IntermediateRenderer* renderer;
    };
    std::vector<QueuedRenderer>& Queue()
    {
        static std::vector<QueuedRenderer> queue;
        return queue;
    }

} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(RendererType::Intermediate)
{
    m_Slot.owner = &m_SceneNode;
}

void IntermediateRenderer::Setup(const Matrix4x4f& matrix, const AABB& localBounds, int layer)
{
    m_Slot.worldMatrix = matrix;
    m_Slot.inverseScale = 1.0f;
    m_Slot.bounds = localBounds;
    m_Slot.flags = 0;
    m_Slot.wantsWillRender = 0;
    m_Slot.transformType = static_cast<int16_t>(TransformType::kNoScale);
    TransformAABBByMatrix(localBounds, matrix, m_SceneNode.m_WorldAABB);
    m_SceneNode.m_Layer = layer >= 0 && layer < kCullingLayerCount ? layer : 0;
    m_SceneNode.m_Slot = &m_Slot;
}

void IntermediateRenderer::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_Slot.worldMatrix.GetPosition();
    rotation = Quaternionf::identity;
}

void IntermediateRenderer::GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const
{
    world = m_Slot.worldMatrix;
    InvertAffineMatrix4x4(world, inverse);
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (renderer == nullptr)
        return;
    Queue().push_back({camera != nullptr ? camera->GetInstanceID() : 0, renderer});
}

void AppendIntermediateRenderers(const Camera& camera, const Plane* planes, uint32_t cullingMask,
                                 std::vector<SceneSlot*>& visible)
{
    const int32_t id = camera.GetInstanceID();
    for (const QueuedRenderer& queued : Queue())
    {
        if (queued.cameraID != 0 && queued.cameraID != id)
            continue;
        IntermediateRenderer& renderer = *queued.renderer;
        if ((cullingMask & (1u << renderer.GetLayer())) == 0)
            continue;
        if (planes != nullptr && !AABBIntersectsFrustum(renderer.GetWorldBounds(), planes))
            continue;
        visible.push_back(&renderer.GetSlot());
    }
}

void ClearIntermediateRenderers()
{
    // Releasing may not queue again, but a copy keeps the walk safe whatever a pool does.
    std::vector<QueuedRenderer> queued;
    queued.swap(Queue());
    for (const QueuedRenderer& entry : queued)
        entry.renderer->Release();
}

int GetQueuedIntermediateRendererCount()
{
    return static_cast<int>(Queue().size());
}

IntermediateRenderer* GetQueuedIntermediateRenderer(int index)
{
    const std::vector<QueuedRenderer>& queue = Queue();
    return index >= 0 && index < static_cast<int>(queue.size()) ? queue[index].renderer : nullptr;
}
