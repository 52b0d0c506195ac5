#include "Runtime/Camera/RenderLoops/BatchRendering.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/Log.h"

#include <cstring>

namespace
{
    /// Index i of an index array of either width.
    uint32_t IndexAt(const IndexBufferData& data, size_t i)
    {
        if (data.bytesPerIndex == 4)
            return static_cast<const uint32_t*>(data.indices)[i];
        return static_cast<const uint16_t*>(data.indices)[i];
    }

    size_t FirstIndexOf(const SubMesh& subMesh, const IndexBufferData& data)
    {
        return subMesh.firstByte / static_cast<uint32_t>(data.bytesPerIndex);
    }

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
                const uint8_t* source = sources[channel] + static_cast<size_t>(v) * size;
                const ShaderChannel kind = static_cast<ShaderChannel>(channel);
                if (kind == ShaderChannel::Vertex || kind == ShaderChannel::Normal || kind == ShaderChannel::Tangent)
                {
                    Vector3f value;
                    std::memcpy(&value, source, sizeof(value));
                    value =
                        kind == ShaderChannel::Vertex ? matrix.MultiplyPoint3(value) : matrix.MultiplyVector3(value);
                    std::memcpy(out, &value, sizeof(value));
                    if (kind == ShaderChannel::Tangent)
                        std::memcpy(out + 12, source + 12, 4);
                }
                else if (kind == ShaderChannel::Color && swapColors)
                {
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

void BatchCollector::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels,
                         const Matrix4x4f& matrix, int transformType)
{
    if (channels != m_Channels)
    {
        Flush();
        m_Channels = channels;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.NeedsPositionTexGen() && !device.NeedsNormalTexGen() &&
        renderer.GetRendererType() == RendererType::Mesh)
    {
        BatchEntry entry;
        entry.matrix = matrix;
        entry.renderer = &renderer;
        entry.subsetIndex = subsetIndex;
        entry.transformType = transformType;
        m_Entries.push_back(entry);
        return;
    }
    // Texture coordinates generated on the CPU are per object: such objects are drawn at once.
    if (channels == nullptr)
        return;
    SetupObjectTransform(matrix, transformType);
    renderer.Render(subsetIndex, *channels);
}

void BatchCollector::Flush()
{
    if (!m_Entries.empty() && m_Channels != nullptr)
    {
        if (m_Entries.size() == 1)
        {
            const BatchEntry& entry = m_Entries[0];
            SetupObjectTransform(entry.matrix, entry.transformType);
            entry.renderer->Render(entry.subsetIndex, *m_Channels);
        }
        else
            MeshRenderer::RenderMultiple(m_Entries.data(), m_Entries.size(), *m_Channels);
    }
    m_Entries.clear();
    m_Channels = nullptr;
}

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
    const int sourceStride = vbo->MapVertexStreamForRead(stream);
    IndexBufferData indexData;
    if (!vbo->GetIndexData(indexData) || indexData.indices == nullptr)
    {
        vbo->UnmapVertexStream();
        return;
    }

    // Indices, rebased in 16 bits onto the vertices already in the chunk.
    const uint16_t offset = static_cast<uint16_t>(verticesWritten - static_cast<int>(subMesh.firstVertex));
    const size_t first = FirstIndexOf(subMesh, indexData);
    const bool strip = subMesh.isTriStrip != 0;
    uint16_t* out = indexOut;
    // A strip joins the chunk's previous index only when there is one.
    if (strip && indicesWritten != 0 && subMesh.indexCount > 0)
    {
        *out++ = indexOut[-1];
        *out++ = static_cast<uint16_t>(IndexAt(indexData, first) + offset);
    }
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        *out++ = static_cast<uint16_t>(IndexAt(indexData, first + i) + offset);
    if (strip && (subMesh.indexCount & 1u) != 0)
    {
        *out = out[-1];
        ++out;
    }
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
            PrintConsole("chns: %d req: %d\n", 1 << channel, wanted);
            continue;
        }
        const int stride = sourceStride != 0 ? sourceStride : GetVertexChannelSize(static_cast<ShaderChannel>(channel));
        sources[channel] = static_cast<const uint8_t*>(stream.channels[channel]) +
                           static_cast<size_t>(subMesh.firstVertex) * static_cast<size_t>(stride);
    }
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        present |= sources[channel] != nullptr ? 1u << channel : 0u;
    const int vertexCount = static_cast<int>(subMesh.vertexCount);
    if (sourceStride != 0)
        TransformVerticesStrided(sources[0], sources[1], sources[2], sources[3], sources[4], sources[5], vertexOut,
                                 matrix, vertexCount, sourceStride);
    else
        WriteSeparateVertices(vertexOut, sources, present, matrix, vertexCount);

    vertexOut += static_cast<size_t>(vertexCount) * static_cast<size_t>(destinationStride);
    verticesWritten += vertexCount;
    vbo->UnmapVertexStream();
}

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
