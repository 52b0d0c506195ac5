/*
 * Collects consecutive draws that share the same channel assignments and merges them into fewer
 * device draws. BatchCollector holds mesh entries until the channels pointer changes or Flush is
 * called, then hands two or more to MeshRenderer::RenderMultiple. That method cuts the entries, in
 * order, into runs. Entries without a static batch index are copied in world space into the
 * device's dynamic buffer, while members of one static batch only have their indices gathered into
 * a shared array. A run that is too short, or whose merged draw fails, is drawn entry by entry.
 */
#include "Runtime/Camera/RenderLoops/BatchRendering.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
    /// Index i of an index array of either width.
    uint32_t IndexAt(const IndexBufferData& data, size_t i)
    {
        // The source width is decided per call, so callers can narrow the result to 16 bits
        // without caring how the mesh stores its indices.
        if (data.bytesPerIndex == 4)
            return static_cast<const uint32_t*>(data.indices)[i];
        return static_cast<const uint16_t*>(data.indices)[i];
    }

    // Sub-meshes store their start as a byte offset, so it has to be divided by the index width:
    // firstByte 12 is index 6 with 2-byte indices and index 3 with 4-byte ones.
    size_t FirstIndexOf(const SubMesh& subMesh, const IndexBufferData& data)
    {
        return subMesh.firstByte / static_cast<uint32_t>(data.bytesPerIndex);
    }

    // Interleaves one array per channel into packed vertices. The channels in the mask are written
    // in ascending order with no gaps, so each bit set in it needs a non-null source. Positions,
    // normals and tangents are moved by the matrix, and the rest is copied.
    void WriteSeparateVertices(uint8_t* out, const uint8_t* const sources[kShaderChannelCount], uint32_t channels,
                               const Matrix4x4f& matrix, int vertexCount)
    {
        const bool swapColors = gGraphicsCaps.vertexColorsBGRA;
        for (int v = 0; v < vertexCount; ++v)
        {
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
            {
                if ((channels & (1u << channel)) == 0)
                    continue;
                const int size = GetVertexChannelSize(static_cast<ShaderChannel>(channel));
                // Each source is tightly packed, so the channel's own size doubles as its stride.
                const uint8_t* source = sources[channel] + static_cast<size_t>(v) * size;
                const ShaderChannel kind = static_cast<ShaderChannel>(channel);
                if (kind == ShaderChannel::Vertex || kind == ShaderChannel::Normal || kind == ShaderChannel::Tangent)
                {
                    Vector3f value;
                    std::memcpy(&value, source, sizeof(value));
                    // Only positions take the translation. Normals and tangents are turned as
                    // directions and keep any scale from the matrix, as nothing here normalizes
                    // them.
                    value =
                        kind == ShaderChannel::Vertex ? matrix.MultiplyPoint3(value) : matrix.MultiplyVector3(value);
                    // The memcpy calls avoid assuming that the byte pointers are aligned for
                    // floats. For a tangent, the fourth component at byte 12 is copied
                    // untransformed.
                    std::memcpy(out, &value, sizeof(value));
                    if (kind == ShaderChannel::Tangent)
                        std::memcpy(out + 12, source + 12, 4);
                }
                else if (kind == ShaderChannel::Color && swapColors)
                {
                    // Swaps the first and third bytes for devices whose vertex colors are BGRA: 10
                    // 20 30 40 becomes 30 20 10 40.
                    const uint8_t rgba[4] = {source[2], source[1], source[0], source[3]};
                    std::memcpy(out, rgba, 4);
                }
                else
                    std::memcpy(out, source, static_cast<size_t>(size));
                out += size;
            }
        }
    }
} // namespace

// Captures the mesh and static batch index at the time of the call, so that a run can later be
// resolved from the entry without asking the renderer again.
BatchEntry MakeMeshBatchEntry(MeshRenderer& renderer, int subsetIndex, const Matrix4x4f& matrix, int transformType)
{
    BatchEntry entry;
    entry.matrix = matrix;
    entry.renderer = &renderer;
    entry.mesh = renderer.GetMeshForRendering();
    entry.staticBatchIndex = renderer.GetStaticBatchIndex();
    entry.subsetIndex = subsetIndex;
    entry.transformType = transformType;
    return entry;
}

void BatchCollector::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels,
                         const Matrix4x4f& matrix, int transformType)
{
    // The type check is what makes the downcast to MeshRenderer valid. Other renderers are passed
    // on with mesh set to false and so are never held.
    if (renderer.GetRendererType() == RendererType::Mesh)
    {
        Add(MakeMeshBatchEntry(static_cast<MeshRenderer&>(renderer), subsetIndex, matrix, transformType), true,
            channels);
        return;
    }
    BatchEntry entry;
    entry.matrix = matrix;
    entry.renderer = &renderer;
    entry.subsetIndex = subsetIndex;
    entry.transformType = transformType;
    Add(entry, false, channels);
}

// The mesh and static batch index come from values already stored in the object, and the matrix
// and transform type from its slot, so the renderer is not queried.
void BatchCollector::Add(const RenderObjectEntry& object, const ChannelAssigns* channels)
{
    BatchEntry entry;
    entry.matrix = object.slot->worldMatrix;
    entry.renderer = object.renderer;
    entry.mesh = object.mesh;
    entry.staticBatchIndex = object.staticBatchIndex;
    entry.subsetIndex = object.subsetIndex;
    entry.transformType = object.slot->transformType;
    Add(entry, object.meshRenderer, channels);
}

// Both other overloads end here. An entry is either held for a later merged draw or drawn at once,
// and with null channels nothing is drawn: a held entry is then discarded by Flush.
void BatchCollector::Add(const BatchEntry& entry, bool mesh, const ChannelAssigns* channels)
{
    // Channels are compared by address, so equal contents at two addresses still split the batch.
    // The pointer is kept until the flush, so the assignments must outlive the held entries.
    if (channels != m_Channels)
    {
        // Flush has to come before the assignment: it draws with the old m_Channels and then
        // resets the member to null.
        Flush();
        m_Channels = channels;
    }
    GfxDevice& device = GetGfxDevice();
    if (mesh && !device.NeedsPositionTexGen() && !device.NeedsNormalTexGen())
    {
        m_Entries.push_back(entry);
        return;
    }
    // Texture coordinates generated on the CPU are per object: such objects are drawn at once.
    if (channels == nullptr)
        return;
    SetupObjectTransform(entry.matrix, entry.transformType);
    entry.renderer->Render(entry.subsetIndex, *channels);
}

void BatchCollector::Flush()
{
    if (!m_Entries.empty() && m_Channels != nullptr)
    {
        // A lone entry has nothing to merge with, so it takes the renderer's ordinary Render path.
        if (m_Entries.size() == 1)
        {
            const BatchEntry& entry = m_Entries[0];
            SetupObjectTransform(entry.matrix, entry.transformType);
            entry.renderer->Render(entry.subsetIndex, *m_Channels);
        }
        else
            MeshRenderer::RenderMultiple(m_Entries.data(), m_Entries.size(), *m_Channels);
    }
    // Both members are reset even when nothing was drawn, so the next Add starts a new batch.
    m_Entries.clear();
    m_Channels = nullptr;
}

// Appends one sub-mesh to a chunk being filled, moving both write pointers and both counters past
// what it wrote. The caller must have reserved room, including up to three extra indices for a
// strip. If the mesh has no buffer or no index data, the pointers and counters stay as they were.
void AppendMeshToBatch(uint8_t*& vertexOut, uint16_t*& indexOut, int& verticesWritten, int& indicesWritten,
                       const Matrix4x4f& matrix, Mesh& mesh, const SubMesh& subMesh, const ChannelAssigns& channels,
                       int destinationStride)
{
    const uint32_t wanted = channels.GetSourceMap();
    uint32_t unavailable = 0;
    VBO* vbo = mesh.GetSharedVBO(wanted, unavailable);
    if (vbo == nullptr)
        return;
    VertexStreamData stream;
    // A zero stride means the channels lie in separate arrays. Any other value is the distance
    // between interleaved vertices.
    const int sourceStride = vbo->MapVertexStreamForRead(stream);
    IndexBufferData indexData;
    if (!vbo->GetIndexData(indexData) || indexData.indices == nullptr)
    {
        // The stream is already mapped here, so this early exit must unmap it just as the normal
        // end does.
        vbo->UnmapVertexStream();
        return;
    }

    // Indices, rebased in 16 bits onto the vertices already in the chunk.
    const uint16_t offset = static_cast<uint16_t>(verticesWritten - static_cast<int>(subMesh.firstVertex));
    // The offset above may be negative and relies on 16-bit wraparound. With 40 vertices written
    // and firstVertex 100 it is -60, stored as 65476; source index 103 then gives 65579, which
    // wraps to 43, the fourth vertex of this mesh in the chunk.
    const size_t first = FirstIndexOf(subMesh, indexData);
    const bool strip = subMesh.isTriStrip != 0;
    uint16_t* out = indexOut;
    // A strip joins the chunk's previous index only when there is one.
    if (strip && indicesWritten != 0 && subMesh.indexCount > 0)
    {
        *out++ = indexOut[-1];
        *out++ = static_cast<uint16_t>(IndexAt(indexData, first) + offset);
    }
    // For a joined strip, the previous index and the new first index were each written once more
    // above, which yields only zero-area triangles between the two meshes.
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        *out++ = static_cast<uint16_t>(IndexAt(indexData, first + i) + offset);
    // Strips alternate winding, so each mesh must start at an even position or its faces would
    // flip. An odd strip is padded by repeating its last index: 5 indices take 6 places, and a
    // following strip of 4 takes 2 + 4, for 12 in all.
    if (strip && (subMesh.indexCount & 1u) != 0)
    {
        *out = out[-1];
        ++out;
    }
    // This must be added before indexOut moves, because the difference between the two pointers is
    // the number of indices written.
    indicesWritten += static_cast<int>(out - indexOut);
    indexOut = out;

    // Vertices of every wanted channel, from the sub-mesh's first vertex on.
    const uint8_t* sources[kShaderChannelCount] = {};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((wanted & (1u << channel)) == 0)
            continue;
        if (stream.channels[channel] == nullptr)
        {
            // A wanted channel the stream lacks is logged and its source stays null, which keeps
            // it out of the present mask below.
            PrintConsole("chns: %d req: %d\n", 1 << channel, wanted);
            continue;
        }
        const int stride = sourceStride != 0 ? sourceStride : GetVertexChannelSize(static_cast<ShaderChannel>(channel));
        // Starting at firstVertex matches the index offset, which subtracts the same value, so
        // only this sub-mesh's vertices are copied.
        sources[channel] = static_cast<const uint8_t*>(stream.channels[channel]) +
                           static_cast<size_t>(subMesh.firstVertex) * static_cast<size_t>(stride);
    }
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        present |= sources[channel] != nullptr ? 1u << channel : 0u;
    const int vertexCount = static_cast<int>(subMesh.vertexCount);
    // Interleaved sources go through the strided transform, which takes the six channel pointers
    // directly. Separate arrays are woven together by WriteSeparateVertices.
    if (sourceStride != 0)
        TransformVerticesStrided(sources[0], sources[1], sources[2], sources[3], sources[4], sources[5], vertexOut,
                                 matrix, vertexCount, sourceStride);
    else
        WriteSeparateVertices(vertexOut, sources, present, matrix, vertexCount);

    vertexOut += static_cast<size_t>(vertexCount) * static_cast<size_t>(destinationStride);
    // Updated only after the indices were rebased, since they needed the count of vertices that
    // came before this mesh.
    verticesWritten += vertexCount;
    vbo->UnmapVertexStream();
}

// Gathers a sub-mesh's indices without rebasing, because the static batch's vertices stay where
// they are in the shared vertex buffer. Strips are joined and padded as in AppendMeshToBatch. The
// caller resets buffer.count before a run and checks capacity beforehand, as no bound is tested
// here. Returns the vertex count for the caller's totals.
uint32_t AppendSubMeshIndices(StaticIndexBuffer& buffer, const SubMesh& subMesh, const IndexBufferData& indices)
{
    const size_t first = FirstIndexOf(subMesh, indices);
    const bool strip = subMesh.isTriStrip != 0;
    uint16_t* out = buffer.indices + buffer.count;
    if (strip && buffer.count > 0 && subMesh.indexCount > 0)
    {
        *out++ = buffer.indices[buffer.count - 1];
        *out++ = static_cast<uint16_t>(IndexAt(indices, first));
    }
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        *out++ = static_cast<uint16_t>(IndexAt(indices, first + i));
    if (strip && (subMesh.indexCount & 1u) != 0)
    {
        *out = out[-1];
        ++out;
    }
    buffer.count = static_cast<int>(out - buffer.indices);
    return subMesh.vertexCount;
}

// [SECTION] Runs of batch entries
//
// The mesh renderer's draw of a held run lives here, with the collector that hands it over.

namespace
{
    // Borrowed pointers only; nothing here is owned. A non-null vbo implies that mesh and subMesh
    // are set too, which is why callers test vbo alone.
    struct RunItem
    {
        Mesh* mesh = nullptr;
        const SubMesh* subMesh = nullptr;
        VBO* vbo = nullptr;
        // Filled in by GetSharedVBO. Entries whose masks differ are kept out of the same run.
        uint32_t unavailable = 0;
        // Zero sends the entry down the dynamic path; any other value names the static batch it
        // may be merged with.
        int staticIndex = 0;
    };

    /// What drawing an entry needs: its mesh, sub-mesh and the mesh's buffer for the wanted channels. Only the
    /// entry and the mesh are read.
    RunItem Resolve(const BatchEntry& entry, uint32_t wanted)
    {
        RunItem item;
        item.staticIndex = entry.staticBatchIndex;
        item.mesh = entry.mesh;
        // A missing mesh or sub-mesh leaves vbo null, which ends a run being built and is skipped
        // when drawing singly.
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
        // Each round clears the lowest set bit, so the loop runs once per set bit: 1011 becomes
        // 1010, then 1000, then 0, giving 3.
        for (; mask != 0; mask &= mask - 1)
            ++count;
        return count;
    }

    // One index array, allocated on first use and reused by every static run. Its contents last
    // only until the next run is gathered, so a run must be submitted before another fills it.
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
        // Missing build settings count as dynamic batching being off.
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
        // Failure here happens before anything is drawn, so the caller can still draw the same
        // entries one by one.
        if (!buffer.GetChunk(wanted, vertexTotal, indexTotal, mode, &vertices, &indices) || indices == nullptr)
            return false;
        uint8_t* vertexOut = static_cast<uint8_t*>(vertices);
        uint16_t* indexOut = static_cast<uint16_t*>(indices);
        int verticesWritten = 0;
        int indicesWritten = 0;
        const int stride = GetVertexStride(wanted);
        for (size_t i = begin; i < end; ++i)
        {
            // Run building kept only the totals, so each entry is resolved again for its mesh and
            // sub-mesh.
            const RunItem item = Resolve(entries[i], wanted);
            if (item.vbo != nullptr)
                AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, entries[i].matrix, *item.mesh,
                                  *item.subMesh, channels, stride);
        }
        // Released with the counts actually written. These can be below the reserved totals, which
        // allow for joins and padding that may not occur.
        buffer.ReleaseChunk(verticesWritten, indicesWritten);
        // The time reported to the statistics covers obtaining and filling the chunk, not the draw
        // call.
        const int64_t appended = GetGfxClockTicks();

        // The vertices are in world space; non-uniform scale makes the device normalize the normals.
        int transformType = entries[begin].transformType;
        if ((transformType & TransformType::kUniformScale) != 0)
            transformType = (transformType & ~TransformType::kUniformScale) | TransformType::kNonUniformScale;
        // Each entry's matrix was already applied to its vertices, so passing one here would
        // transform them twice. The first entry's transform type stands for the run because the
        // run builder only admits equal types.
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
        // Returning false before any device state is set leaves the run to the caller's one-by-one
        // drawing.
        if (!first.vbo->GetIndexData(indexData) || indexData.indices == nullptr)
            return false;
        StaticIndexBuffer& buffer = GetStaticIndexBuffer();
        // The array is shared between runs, so without this reset the new indices would follow
        // those of the previous one.
        buffer.count = 0;
        // Starts at the largest value so that the first minimum replaces it. Together with
        // vertexEnd, which is exclusive, it spans the vertices used: sub-meshes at 0 with 24
        // vertices and at 100 with 50 give the range 0 to 150, while vertexCount is 74.
        uint32_t firstVertex = 0xFFFFFFFFu;
        uint32_t vertexEnd = 0;
        uint32_t triangles = 0;
        uint32_t vertexCount = 0;
        for (size_t i = begin; i < end; ++i)
        {
            // Stored subset indices come from files: clamped like every other sub-mesh lookup.
            const SubMesh* subMesh = GetSubMeshClamped(*first.mesh, static_cast<uint32_t>(entries[i].subsetIndex));
            // The first entry's index data serves the whole run, since the run builder requires
            // the same buffer for its members.
            vertexCount += AppendSubMeshIndices(buffer, *subMesh, indexData);
            firstVertex = std::min(firstVertex, subMesh->firstVertex);
            vertexEnd = std::max(vertexEnd, subMesh->firstVertex + subMesh->vertexCount);
            // Uses the stored triangle counts, so the zero-area triangles that join strips are not
            // included.
            triangles += subMesh->triangleCount;
        }
        const int64_t appended = GetGfxClockTicks();
        const BatchEntry& last = entries[end - 1];
        // One transform serves the whole draw. The run builder compares transform types but not
        // matrices, so members of a static batch have to share a matrix.
        SetupObjectTransform(last.matrix, last.transformType);
        first.vbo->DrawCustomIndexed(channels, buffer.indices, static_cast<uint32_t>(buffer.count), strip, triangles,
                                     firstVertex, vertexEnd, vertexCount, first.unavailable);
        GetGfxDevice().GetFrameStats().AddBatch(static_cast<int32_t>(end - begin), static_cast<int32_t>(triangles),
                                                static_cast<int32_t>(vertexCount), appended - start);
        return true;
    }
} // namespace

// Walks the entries once, growing a run from each starting entry until one does not fit. Entries
// are never skipped over to find a better match, so draw order is kept and only neighbours merge.
void MeshRenderer::RenderMultiple(const BatchEntry* entries, size_t count, const ChannelAssigns& channels)
{
    const uint32_t wanted = channels.GetSourceMap();
    const int wantedChannels = CountBits(wanted);
    const bool dynamicBatching = DynamicBatchingEnabled();
    // Every entry draws with the pass set up before the run; from draw to draw only its transform changes.
    HeldPassValuesScope held(GetGfxDevice());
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
            // The extra one leaves room for the padding index of an odd strip.
            int indexTotal = static_cast<int>(first.subMesh->indexCount) + 1;
            // One draw has a single topology, transform type and set of unavailable channels, so
            // all three must match the first entry. The candidate's subMesh is read here, so its
            // vbo must have been checked first.
            auto compatible = [&](const RunItem& candidate, const BatchEntry& entry)
            {
                return (candidate.subMesh->isTriStrip != 0) == strip &&
                       entry.transformType == firstEntry.transformType && candidate.unavailable == first.unavailable;
            };
            if (first.staticIndex == 0)
            {
                // Copying vertices costs CPU time in proportion to their channels, so the limit is
                // on the product: 3 channels and 100 vertices count as 300. A first entry over a
                // limit, or lacking a wanted channel, is drawn alone.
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
                        // Three spare indices per added mesh: two to join strips and one to pad an
                        // odd count. Strips of 5 and 4 indices reserve 6, then 13, and write 12.
                        // Triangle lists reserve the same and leave the spare unused.
                        const int indices = indexTotal + static_cast<int>(candidate.subMesh->indexCount) + 3;
                        // Indices are rebased in 16 bits: the run also stops before its vertices would wrap.
                        if (candidate.staticIndex != 0 || wantedChannels * vertices > kDynamicBatchMaxVertexChannels ||
                            indices > kDynamicBatchMaxIndices || vertexTotal + vertices > kDynamicBatchMaxVertices ||
                            !compatible(candidate, entries[end]))
                            break;
                        vertexTotal += vertices;
                        indexTotal = indices;
                    }
                    // Copying a single mesh would save no draw call, so a run of one falls through
                    // to the plain path.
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
                    // Two bytes per index, compared with the array's size in bytes; this check is
                    // what keeps AppendSubMeshIndices within it. Sharing the static index is not
                    // enough: the vertex buffer must match too, because the indices are not
                    // rebased.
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
            // Covers a run of one as well as a longer run whose merged draw returned false, so its
            // entries still reach the screen.
            for (size_t i = begin; i < end; ++i)
            {
                // The first entry was resolved above, so that result is reused.
                const RunItem item = i == begin ? first : Resolve(entries[i], wanted);
                // An entry without a buffer is dropped quietly, and the loop moves on.
                if (item.vbo == nullptr)
                    continue;
                SetupObjectTransform(entries[i].matrix, entries[i].transformType);
                DrawSubMeshFromVBO(*item.vbo, *item.mesh, channels, static_cast<uint32_t>(entries[i].subsetIndex),
                                   item.unavailable);
            }
        }
        // The end is at least one past the start, so the loop advances even when the entry could
        // not be drawn.
        begin = end;
    }
}
