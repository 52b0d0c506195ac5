#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderLoops/BatchRendering.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MeshRenderer, &MeshRenderer::RegisterMessages, nullptr)

namespace
{
    constexpr HideFlags kHiddenObject = 13;
    /// How far a scale element may move before the scaled copy is rebuilt.
    constexpr float kScaleEpsilon = 0.00001f;

    bool SameScale(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        for (int i = 0; i < 16; ++i)
            if (std::fabs(a.m_Data[i] - b.m_Data[i]) > kScaleEpsilon)
                return false;
        return true;
    }

    MeshRenderer* AsMeshRenderer(Fenra::Component* component)
    {
        return static_cast<MeshRenderer*>(component);
    }
} // namespace

const SubMesh* GetSubMeshClamped(const Mesh& mesh, uint32_t index)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return nullptr;
    return &mesh.GetSubMesh(index < count ? index : count - 1);
}

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::Mesh), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledCopy();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &MeshRenderer::OnTransformChangedMessage,
                                           MessageData::kInt);
    MessageHandler::RegisterMessageHandler(kClassID, kDidModifyBounds, &MeshRenderer::OnDidModifyMeshBounds, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidDelete, &MeshRenderer::OnDidModifyMeshDelete, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidModifyMesh, &MeshRenderer::OnDidModifyMesh, 0);

    MeshFilterPeers peers;
    peers.renderer.getMesh = [](Fenra::Component& renderer) { return AsMeshRenderer(&renderer)->GetCachedMesh(); };
    peers.renderer.setMesh = [](Fenra::Component& renderer, Mesh* mesh)
    { AsMeshRenderer(&renderer)->SetSharedMesh(PPtr<Mesh>(mesh)); };
    SetMeshFilterPeers(peers);
}

void MeshRenderer::OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData& data)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    renderer->TransformChanged();
    if ((data.GetInt() & TransformChangeMask::kScale) != 0)
        renderer->m_ScaledCopyDirty = true;
}

void MeshRenderer::OnDidModifyMeshBounds(Fenra::Component* receiver, int32_t, MessageData&)
{
    AsMeshRenderer(receiver)->TransformChanged();
}

void MeshRenderer::OnDidModifyMeshDelete(Fenra::Component* receiver, int32_t, MessageData&)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    renderer->m_CachedMesh = nullptr;
    renderer->m_MeshNode.RemoveFromList();
}

void MeshRenderer::OnDidModifyMesh(Fenra::Component* receiver, int32_t, MessageData&)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    renderer->m_MeshChanged = true;
    renderer->m_ScaledCopyDirty = true;
}

void MeshRenderer::AfterLoad(AfterLoadMode mode)
{
    Renderer::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaledCopyDirty = true;
    m_MeshChanged = true;
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshNode);
    // The bounds follow the mesh: a registered renderer must not keep the old mesh's box.
    TransformChanged();
}

void MeshRenderer::DestroyScaledCopy()
{
    if (m_ScaledCopy == nullptr)
        return;
    if (m_ScaledCopy->mesh != nullptr)
        DestroyObjectImmediate(m_ScaledCopy->mesh);
    m_ScaledCopy.reset();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_ScaledCopyDirty || !GetSubsetIndices().empty())
        return m_ScaledCopy != nullptr ? m_ScaledCopy->mesh : m_CachedMesh;

    m_ScaledCopyDirty = false;
    Matrix4x4f scale;
    const bool nonUniform =
        (GetTransformForRendering().GetWorldScaleMatrixNonUniform(scale) & TransformType::kNonUniformScale) != 0;
    if (!nonUniform)
    {
        DestroyScaledCopy();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    if (m_ScaledCopy != nullptr && !m_MeshChanged && SameScale(m_ScaledCopy->scale, scale))
        return m_ScaledCopy->mesh;

    if (m_ScaledCopy == nullptr)
    {
        m_ScaledCopy = std::make_unique<ScaledCopy>();
        Mesh* copy = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        copy->Reset();
        copy->AfterLoad(AfterLoadMode::CreatedOrCopied);
        copy->SetHideFlags(kHiddenObject);
        m_ScaledCopy->mesh = copy;
    }
    m_MeshChanged = false;
    m_ScaledCopy->scale = scale;
    m_ScaledCopy->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledCopy->mesh;
}

MaterialPropertyBlock& MeshRenderer::GetPropertyBlock()
{
    if (m_PropertyBlock == nullptr)
        m_PropertyBlock = std::make_unique<MaterialPropertyBlock>();
    return *m_PropertyBlock;
}

bool MeshRenderer::ApplyCustomProperties(int materialIndex)
{
    if (m_PropertyBlock == nullptr || materialIndex < 0 || materialIndex >= GetMaterialCount())
        return false;
    Material* material = GetMaterial(materialIndex);
    if (material == nullptr)
        return false;
    MaterialPropertyBlock::ApplyToMaterial(*m_PropertyBlock, *material);
    // The pass about to be set must read the block's values, not what the device remembers of the last one.
    GetGfxDevice().ResetCachedPassState();
    return true;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshForRendering())
        DrawMeshSubset(channels, *mesh, static_cast<uint32_t>(subsetIndex));
}

void MeshRenderer::GetLocalAABB(AABB& bounds)
{
    if (m_CachedMesh == nullptr)
    {
        bounds = AABB();
        return;
    }
    if (GetSubsetIndices().empty())
    {
        bounds = m_CachedMesh->GetBounds();
        return;
    }
    // Stored subset indices come from files: they are clamped to the mesh's sub-meshes like every draw is.
    MinMaxBounds box;
    const int materialCount = GetMaterialCount();
    for (int i = 0; i < materialCount; ++i)
        if (const SubMesh* subMesh = GetSubMeshClamped(*m_CachedMesh, static_cast<uint32_t>(GetSubsetIndex(i))))
            box.EncapsulateAABB(subMesh->localAABB);
    bounds = box.IsEmpty() ? AABB() : box.ToAABB();
}

int MeshRenderer::GetStaticBatchIndex() const
{
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

// [SECTION] Runs of batch entries

namespace
{
    struct RunItem
    {
        Mesh* mesh = nullptr;
        const SubMesh* subMesh = nullptr;
        VBO* vbo = nullptr;
        uint32_t unavailable = 0;
        int staticIndex = 0;
    };

    /// What drawing an entry needs: its mesh, sub-mesh and the mesh's buffer for the wanted channels.
    RunItem Resolve(const BatchEntry& entry, uint32_t wanted)
    {
        RunItem item;
        MeshRenderer* renderer = static_cast<MeshRenderer*>(entry.renderer);
        item.staticIndex = renderer->GetStaticBatchIndex();
        item.mesh = renderer->GetMeshForRendering();
        if (item.mesh == nullptr)
            return item;
        item.subMesh = GetSubMeshClamped(*item.mesh, static_cast<uint32_t>(entry.subsetIndex));
        if (item.subMesh != nullptr)
            item.vbo = item.mesh->GetSharedVBO(wanted, item.unavailable);
        return item;
    }

    int CountBits(uint32_t mask)
    {
        int count = 0;
        for (; mask != 0; mask &= mask - 1)
            ++count;
        return count;
    }

    StaticIndexBuffer& GetStaticIndexBuffer()
    {
        static std::unique_ptr<uint16_t[]> s_Storage;
        static StaticIndexBuffer s_Buffer;
        if (s_Buffer.indices == nullptr)
        {
            s_Storage = std::make_unique<uint16_t[]>(StaticIndexBuffer::kCapacityBytes / sizeof(uint16_t));
            s_Buffer.indices = s_Storage.get();
        }
        return s_Buffer;
    }

    bool DynamicBatchingEnabled()
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr && settings->GetEnableDynamicBatching();
    }

    /// One merged draw of entries [begin, end) through the dynamic buffer; false when no chunk was had.
    bool DrawDynamicRun(const BatchEntry* entries, size_t begin, size_t end, const ChannelAssigns& channels,
                        uint32_t wanted, bool strip, int vertexTotal, int indexTotal)
    {
        const int64_t start = GetGfxClockTicks();
        GfxDevice& device = GetGfxDevice();
        DynamicVBO& buffer = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        const DynamicVBOMode mode = strip ? DynamicVBOMode::IndexedTriangleStrip : DynamicVBOMode::Triangles;
        if (!buffer.GetChunk(wanted, vertexTotal, indexTotal, mode, &vertices, &indices) || indices == nullptr)
            return false;
        uint8_t* vertexOut = static_cast<uint8_t*>(vertices);
        uint16_t* indexOut = static_cast<uint16_t*>(indices);
        int verticesWritten = 0;
        int indicesWritten = 0;
        const int stride = GetVertexStride(wanted);
        for (size_t i = begin; i < end; ++i)
        {
            const RunItem item = Resolve(entries[i], wanted);
            if (item.vbo != nullptr)
                AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, entries[i].matrix, *item.mesh,
                                  *item.subMesh, channels, stride);
        }
        buffer.ReleaseChunk(verticesWritten, indicesWritten);
        const int64_t appended = GetGfxClockTicks();

        // The vertices are in world space; non-uniform scale makes the device normalize the normals.
        int transformType = entries[begin].transformType;
        if ((transformType & TransformType::kUniformScale) != 0)
            transformType = (transformType & ~TransformType::kUniformScale) | TransformType::kNonUniformScale;
        SetupObjectTransform(Matrix4x4f(), transformType);
        const uint32_t triangles = TriangleCountFromIndices(static_cast<uint32_t>(indicesWritten), strip);
        buffer.DrawChunk(channels, static_cast<int>(triangles));
        device.GetFrameStats().AddBatch(static_cast<int32_t>(end - begin), static_cast<int32_t>(triangles),
                                        verticesWritten, appended - start);
        return true;
    }

    /// One draw of entries [begin, end), members of one static batch, through the shared index buffer.
    bool DrawStaticRun(const BatchEntry* entries, size_t begin, size_t end, const ChannelAssigns& channels,
                       const RunItem& first, bool strip)
    {
        const int64_t start = GetGfxClockTicks();
        IndexBufferData indexData;
        if (!first.vbo->GetIndexData(indexData) || indexData.indices == nullptr)
            return false;
        StaticIndexBuffer& buffer = GetStaticIndexBuffer();
        buffer.count = 0;
        uint32_t firstVertex = 0xFFFFFFFFu;
        uint32_t vertexEnd = 0;
        uint32_t triangles = 0;
        uint32_t vertexCount = 0;
        for (size_t i = begin; i < end; ++i)
        {
            // Stored subset indices come from files: clamped like every other sub-mesh lookup.
            const SubMesh* subMesh = GetSubMeshClamped(*first.mesh, static_cast<uint32_t>(entries[i].subsetIndex));
            vertexCount += AppendSubMeshIndices(buffer, *subMesh, indexData);
            firstVertex = std::min(firstVertex, subMesh->firstVertex);
            vertexEnd = std::max(vertexEnd, subMesh->firstVertex + subMesh->vertexCount);
            triangles += subMesh->triangleCount;
        }
        const int64_t appended = GetGfxClockTicks();
        const BatchEntry& last = entries[end - 1];
        SetupObjectTransform(last.matrix, last.transformType);
        first.vbo->DrawCustomIndexed(channels, buffer.indices, static_cast<uint32_t>(buffer.count), strip, triangles,
                                     firstVertex, vertexEnd, vertexCount, first.unavailable);
        GetGfxDevice().GetFrameStats().AddBatch(static_cast<int32_t>(end - begin), static_cast<int32_t>(triangles),
                                                static_cast<int32_t>(vertexCount), appended - start);
        return true;
    }
} // namespace

void MeshRenderer::RenderMultiple(const BatchEntry* entries, size_t count, const ChannelAssigns& channels)
{
    const uint32_t wanted = channels.GetSourceMap();
    const int wantedChannels = CountBits(wanted);
    const bool dynamicBatching = DynamicBatchingEnabled();
    size_t begin = 0;
    while (begin < count)
    {
        const BatchEntry& firstEntry = entries[begin];
        const RunItem first = Resolve(firstEntry, wanted);
        size_t end = begin + 1;
        bool drawn = false;
        if (first.vbo != nullptr)
        {
            const bool strip = first.subMesh->isTriStrip != 0;
            const int firstVertices = static_cast<int>(first.subMesh->vertexCount);
            int vertexTotal = firstVertices;
            int indexTotal = static_cast<int>(first.subMesh->indexCount) + 1;
            auto compatible = [&](const RunItem& candidate, const BatchEntry& entry)
            {
                return (candidate.subMesh->isTriStrip != 0) == strip &&
                       entry.transformType == firstEntry.transformType && candidate.unavailable == first.unavailable;
            };
            if (first.staticIndex == 0)
            {
                if (first.unavailable == 0 && dynamicBatching &&
                    wantedChannels * firstVertices <= kDynamicBatchMaxVertexChannels &&
                    indexTotal <= kDynamicBatchMaxIndices)
                {
                    for (; end < count; ++end)
                    {
                        const RunItem candidate = Resolve(entries[end], wanted);
                        if (candidate.vbo == nullptr)
                            break;
                        const int vertices = static_cast<int>(candidate.subMesh->vertexCount);
                        const int indices = indexTotal + static_cast<int>(candidate.subMesh->indexCount) + 3;
                        // Indices are rebased in 16 bits: the run also stops before its vertices would wrap.
                        if (candidate.staticIndex != 0 || wantedChannels * vertices > kDynamicBatchMaxVertexChannels ||
                            indices > kDynamicBatchMaxIndices || vertexTotal + vertices > kDynamicBatchMaxVertices ||
                            !compatible(candidate, entries[end]))
                            break;
                        vertexTotal += vertices;
                        indexTotal = indices;
                    }
                    if (end - begin >= 2)
                        drawn = DrawDynamicRun(entries, begin, end, channels, wanted, strip, vertexTotal, indexTotal);
                }
            }
            else
            {
                for (; end < count; ++end)
                {
                    const RunItem candidate = Resolve(entries[end], wanted);
                    if (candidate.vbo == nullptr)
                        break;
                    const int indices = indexTotal + static_cast<int>(candidate.subMesh->indexCount) + 3;
                    if (2 * indices >= StaticIndexBuffer::kCapacityBytes ||
                        candidate.staticIndex != first.staticIndex || candidate.vbo != first.vbo ||
                        !compatible(candidate, entries[end]))
                        break;
                    indexTotal = indices;
                }
                if (end - begin >= 2)
                    drawn = DrawStaticRun(entries, begin, end, channels, first, strip);
            }
        }
        if (!drawn)
        {
            for (size_t i = begin; i < end; ++i)
            {
                const RunItem item = i == begin ? first : Resolve(entries[i], wanted);
                if (item.vbo == nullptr)
                    continue;
                SetupObjectTransform(entries[i].matrix, entries[i].transformType);
                DrawSubMeshFromVBO(*item.vbo, *item.mesh, channels, static_cast<uint32_t>(entries[i].subsetIndex),
                                   item.unavailable);
            }
        }
        begin = end;
    }
}
