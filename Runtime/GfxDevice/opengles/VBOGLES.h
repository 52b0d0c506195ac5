#pragma once
// Vertex buffers of the OpenGL ES 1.1 device. ES 1.1 has no vertex attributes: geometry reaches the API through
// its client arrays (vertex, normal, colour, one texture-coordinate array per unit), pointed into an API buffer
// (stream kind Static) or straight at client memory (kind Dynamic, and the dynamic buffer). Indices are always
// drawn from the owner's client memory. Which client arrays are on is shadowed process-wide, so a set-up only
// switches what changes.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DynamicChunkVBO.h"
#include "Runtime/GfxDevice/opengles/GLES11Functions.h"

#include <map>
#include <vector>

class GLESVBO : public VBO
{
public:
    GLESVBO() = default;
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip,
                 uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
                           uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd, uint32_t vertexCount,
                           uint32_t missingChannels) override;
    void Unload() override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    int MapVertexStreamForRead(VertexStreamData& out) override;
    bool GetIndexData(IndexBufferData& out) override;
    int GetRuntimeMemorySize() const override;

    GLuint GetVertexBuffer() const { return m_VertexBuffer; }
    size_t GetCachedVertexArrayCount() const { return m_VertexArrays.size(); }

private:
    void DeleteVertexArrays();
    /// The whole CPU copy into the API buffer (static draw), counted as one upload; nothing without a buffer.
    void UploadCPUCopy();
    void Draw(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
              uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels);
    void FillStreamPointers(VertexStreamData& out);

    /// Offsets into the API buffer (kind Static) or addresses inside the CPU copy (kind Dynamic); 0 when absent.
    uintptr_t m_ChannelPointers[kShaderChannelCount] = {};
    uint32_t m_ChannelMask = 0;
    int m_VertexCount = 0;
    IndexBufferData m_IndexData;
    /// 32-bit indices converted at upload: the API draws 16-bit ones.
    std::vector<uint16_t> m_ConvertedIndices;
    GLuint m_VertexBuffer = 0;
    std::vector<uint8_t> m_CPUCopy;
    std::map<uint32_t, GLuint> m_VertexArrays;
    bool m_SkipNextUnmapUpload = false;
};

class DynamicGLESVBO : public DynamicChunkVBO
{
public:
    void DrawChunk(const ChannelAssigns& channels, int primitiveCount) override;
};

/// Where each array of an immediate-mode set-up reads.
struct ClientArrayPointers
{
    const void* vertex = nullptr;
    const void* normal = nullptr;
    const void* color = nullptr;
    const void* texCoords[8] = {};
};

/// Points the vertex, normal, colour and every unit's texture-coordinate array (two floats) at the pointers with
/// the stride, and switches them on. For immediate mode.
void SetupImmediateClientArraysGLES(const ClientArrayPointers& pointers, GLsizei stride);
/// Unbinds any vertex array object, switches every client array off and forgets which were on. Run after
/// immediate drawing and when the device state is invalidated.
void DisableClientArraysGLES();
/// The client arrays the buffers left on: bit 1 vertex, 2 colour, 3 normal, 5 + u texture coordinates of unit u.
uint32_t GetEnabledClientArraysGLES();
