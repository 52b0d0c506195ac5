#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
    constexpr int kLayerCount = 32;

    int s_ElementsInUse = 0;
    /// Counts the frames ended; a queue stamped with the current value rendered in this frame.
    uint32_t s_Frame = 0;

    MemoryPool& RendererPool()
    {
        // Lives until exit: queues of cameras and of the scene may be emptied by destructors that run late.
        static MemoryPool* pool =
            new MemoryPool(false, "IntermediateRenderer", IntermediateRenderer::kPoolElementSize, 65536);
        return *pool;
    }

    List<IntermediateRendererQueue>& PendingQueues()
    {
        static List<IntermediateRendererQueue> queues;
        return queues;
    }
} // namespace

// [SECTION] IntermediateRenderer

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, PPtr<Material> material, int layer,
                                           bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(RendererType::Intermediate), m_Material(material), m_SubMeshIndex(subMeshIndex),
      m_Layer(layer >= 0 && layer < kLayerCount ? layer : 0)
{
    m_Slot.worldMatrix = matrix;
    m_Slot.inverseScale = 1.0f;
    m_Slot.owner = &m_SceneNode;
    m_Slot.rendererObject = this;
    m_Slot.transformType = static_cast<int16_t>(TransformType::kNoScale);
    m_SceneNode.m_Layer = m_Layer;
    // The embedded slot makes the renderer visible for as long as it lives; it never enters the scene's lists.
    m_SceneNode.m_Slot = &m_Slot;
    SetCastShadows(castShadows);
    SetReceiveShadows(receiveShadows);
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_SceneNode.m_Slot = nullptr;
}

void IntermediateRenderer::InitializeBounds()
{
    GetLocalAABB(m_Slot.bounds);
    TransformAABBByMatrix(m_Slot.bounds, m_Slot.worldMatrix, m_SceneNode.m_WorldAABB);
}

bool IntermediateRenderer::ApplyCustomProperties(int)
{
    if (!m_HasPropertyBlock)
        return false;
    Material* material = m_Material.Get();
    if (material == nullptr)
        return false;
    MaterialPropertyBlock::ApplyToMaterial(m_PropertyBlock, *material);
    // The pass about to be set must read the block's values, not what the device remembers of the last one.
    GetGfxDevice().ResetCachedPassState();
    return true;
}

void IntermediateRenderer::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_Slot.worldMatrix.GetPosition();
    rotation = Matrix4x4ToQuaternion(m_Slot.worldMatrix);
}

void IntermediateRenderer::GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const
{
    world = m_Slot.worldMatrix;
    if (!InvertAffineMatrix4x4(m_Slot.worldMatrix, inverse))
        inverse = Matrix4x4f();
}

void IntermediateRenderer::GetVisibleWorldMatrix(Matrix4x4f& world) const
{
    world = m_Slot.worldMatrix;
}

void IntermediateRenderer::GetWorldAABB(AABB& bounds)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABBByMatrix(local, m_Slot.worldMatrix, bounds);
}

void IntermediateRenderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    slot.wantsWillRender = 0;
    if ((flags & SceneSlotFlags::kDirtyBounds) != 0)
        GetLocalAABB(slot.bounds);
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_PropertyBlock.Clear();
    m_HasPropertyBlock = true;
    // Only the used records are copied; a block that fits once always fits again.
    m_PropertyBlock.AppendData(block.GetData(), block.GetUsedBytes());
}

void* IntermediateRenderer::AllocateFromPool(size_t size)
{
    if (size > kPoolElementSize)
    {
        FENRA_ERROR("An intermediate renderer does not fit its pool");
        return nullptr;
    }
    void* memory = RendererPool().AllocateElement();
    if (memory != nullptr)
        ++s_ElementsInUse;
    return memory;
}

void IntermediateRenderer::Destroy(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    renderer->~IntermediateRenderer();
    RendererPool().Deallocate(renderer);
    --s_ElementsInUse;
}

int IntermediateRenderer::GetPoolElementsInUse()
{
    return s_ElementsInUse;
}

// [SECTION] Queues

IntermediateRendererQueue::IntermediateRendererQueue() : m_PendingNode(this), m_RenderedFrame(s_Frame - 1) {}

IntermediateRendererQueue::~IntermediateRendererQueue()
{
    Clear();
}

void IntermediateRendererQueue::Add(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    m_Renderers.push_back(renderer);
    if (!m_PendingNode.IsInList())
        PendingQueues().push_back(m_PendingNode);
}

void IntermediateRendererQueue::Clear()
{
    // A destructor never queues another renderer, but the vector is swapped out first all the same, so the walk
    // cannot be disturbed.
    std::vector<IntermediateRenderer*> renderers;
    renderers.swap(m_Renderers);
    for (IntermediateRenderer* renderer : renderers)
        IntermediateRenderer::Destroy(renderer);
    renderers.clear();
    // The storage is kept for the next frame's renderers.
    if (m_Renderers.empty())
        m_Renderers.swap(renderers);
    m_PendingNode.RemoveFromList();
}

void IntermediateRendererQueue::MarkRendered()
{
    m_RenderedFrame = s_Frame;
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (camera != nullptr)
        camera->GetIntermediateRenderers().Add(renderer);
    else
        GetSceneIntermediateRenderers().Add(renderer);
}

void ClearIntermediateRenderers(IntermediateRendererQueue& queue)
{
    queue.Clear();
}

IntermediateRendererQueue& GetSceneIntermediateRenderers()
{
    // Lives until exit, like the pool its renderers return to.
    static IntermediateRendererQueue* queue = new IntermediateRendererQueue();
    return *queue;
}

void ClearIntermediateRenderersAtFrameEnd()
{
    IntermediateRendererQueue& scene = GetSceneIntermediateRenderers();
    scene.Clear();
    List<IntermediateRendererQueue>& pending = PendingQueues();
    for (auto it = pending.begin(); it != pending.end();)
    {
        IntermediateRendererQueue& queue = *it->GetData();
        ++it;
        if (queue.m_RenderedFrame != s_Frame)
            queue.Clear();
    }
    ++s_Frame;
}
