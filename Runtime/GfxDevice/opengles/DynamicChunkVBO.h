#pragma once
// The chunk bookkeeping both OpenGL ES dynamic buffers share: geometry rebuilt every frame is written into two
// growable areas of client memory (vertices, 16-bit indices) and drawn from there, so no API buffer is ever
// uploaded for it. The devices add only how a released chunk is drawn.

#include "Runtime/GfxDevice/VBO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DynamicChunkVBO : public DynamicVBO
{
public:
    DynamicChunkVBO();
    ~DynamicChunkVBO() override;
    DynamicChunkVBO(const DynamicChunkVBO&) = delete;
    DynamicChunkVBO& operator=(const DynamicChunkVBO&) = delete;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBOMode mode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int vertices, int indices) override;

    size_t GetVertexAreaSize() const { return m_VertexAreaSize; }
    size_t GetIndexAreaSize() const { return m_IndexAreaSize; }

    static constexpr size_t kInitialVertexAreaBytes = 32768;
    static constexpr size_t kInitialIndexAreaBytes = 8096;
    /// The shared quad index list covers this many vertices.
    static constexpr int kQuadListVertices = 65520;

protected:
    /// The quad index list, made on first use: quad q gives (4q+1, 4q+2, 4q) and (4q+2, 4q+3, 4q).
    const std::vector<uint16_t>& GetQuadIndices();
    /// Whole quads of the chunk that the quad list covers.
    int GetQuadCount() const;

    uint32_t m_ChannelOffsets[kShaderChannelCount] = {};
    uint8_t* m_VertexArea = nullptr;
    uint8_t* m_IndexArea = nullptr;

private:
    static bool Grow(uint8_t*& area, size_t& size, size_t needed);

    size_t m_VertexAreaSize = 0;
    size_t m_IndexAreaSize = 0;
    /// What the current chunk reserved.
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    std::vector<uint16_t> m_QuadIndices;
};
