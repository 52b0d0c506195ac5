/*
 * Hands out client memory for one chunk of geometry at a time and records what the caller wrote
 * into it. GetChunk sizes the areas and remembers the limits; ReleaseChunk clamps the written
 * counts to them and works out the channel offsets for the drawing class. The areas never shrink
 * and the next chunk reuses them, so pointers from an earlier GetChunk must not be kept.
 */
#include "Runtime/GfxDevice/opengles/DynamicChunkVBO.h"

#include <algorithm>
#include <cstdlib>

DynamicChunkVBO::DynamicChunkVBO()
{
    Grow(m_VertexArea, m_VertexAreaSize, kInitialVertexAreaBytes);
    Grow(m_IndexArea, m_IndexAreaSize, kInitialIndexAreaBytes);
}

DynamicChunkVBO::~DynamicChunkVBO()
{
    std::free(m_VertexArea);
    std::free(m_IndexArea);
}

bool DynamicChunkVBO::Grow(uint8_t*& area, size_t& size, size_t needed)
{
    if (needed <= size && area != nullptr)
        return true;
    // On failure realloc leaves the old block valid, so area and size change only after success
    // and the smaller area stays usable.
    void* grown = std::realloc(area, needed);
    if (grown == nullptr)
        return false;
    area = static_cast<uint8_t*>(grown);
    size = needed;
    return true;
}

bool DynamicChunkVBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBOMode mode,
                               void** outVertices, void** outIndices)
{
    if (outVertices != nullptr)
        *outVertices = nullptr;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    if (maxVertices < 0 || maxIndices < 0 || outVertices == nullptr)
        return false;

    m_Mode = mode;
    m_ChannelMask = channelMask & ChannelMask::All;
    m_Stride = static_cast<uint32_t>(GetVertexStride(m_ChannelMask));
    const int vertices = maxVertices != 0 ? maxVertices : 8;
    size_t vertexBytes = static_cast<size_t>(vertices) * m_Stride;
    // Each channel size is a multiple of 4, so the remainder is 0 or 4 and adding 4 rounds up to
    // 8: three positions take 36 bytes and reserve 40.
    if (vertexBytes % 8 != 0)
        vertexBytes += 4;
    if (!Grow(m_VertexArea, m_VertexAreaSize, vertexBytes))
        return false;

    const bool indexed = mode == DynamicVBOMode::Triangles || mode == DynamicVBOMode::IndexedTriangleStrip;
    // Quads use the shared list and a plain strip has no indices, so for both the limit stays 0
    // and ReleaseChunk clamps any index count to 0.
    m_MaxIndices = 0;
    if (indexed && maxIndices > 0)
    {
        if (outIndices == nullptr || !Grow(m_IndexArea, m_IndexAreaSize, static_cast<size_t>(maxIndices) * 2))
            return false;
        *outIndices = m_IndexArea;
        m_MaxIndices = maxIndices;
    }
    m_MaxVertices = vertices;
    *outVertices = m_VertexArea;
    m_Locked = true;
    return true;
}

void DynamicChunkVBO::ReleaseChunk(int vertices, int indices)
{
    m_Locked = false;
    // Never more than was reserved: a larger count would draw from outside the areas.
    m_VertexCount = std::clamp(vertices, 0, m_MaxVertices);
    m_IndexCount = std::clamp(indices, 0, m_MaxIndices);
    const bool indexed = m_Mode == DynamicVBOMode::Triangles || m_Mode == DynamicVBOMode::IndexedTriangleStrip;
    if (m_VertexCount == 0 || (indexed && m_IndexCount == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    // Same packing as the interleaved stream: with position, colour and uv0 present the offsets
    // are 0, 12 and 16.
    uint32_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const bool present = (m_ChannelMask & (1u << channel)) != 0;
        m_ChannelOffsets[channel] = present ? offset : 0;
        if (present)
            offset += static_cast<uint32_t>(GetVertexChannelSize(static_cast<ShaderChannel>(channel)));
    }
}

const std::vector<uint16_t>& DynamicChunkVBO::GetQuadIndices()
{
    if (m_QuadIndices.empty())
    {
        // 65520 vertices make 16380 quads and 98280 indices; the highest index is 65519, which
        // still fits 16 bits.
        m_QuadIndices.reserve(kQuadListVertices / 4 * 6);
        for (int quad = 0; quad < kQuadListVertices / 4; ++quad)
        {
            const uint16_t first = static_cast<uint16_t>(quad * 4);
            const uint16_t indices[6] = {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                                         static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3), first};
            m_QuadIndices.insert(m_QuadIndices.end(), indices, indices + 6);
        }
    }
    return m_QuadIndices;
}

int DynamicChunkVBO::GetQuadCount() const
{
    // The division drops an incomplete last quad: 10 vertices give 2 quads.
    return std::min(m_VertexCount, kQuadListVertices) / 4;
}
