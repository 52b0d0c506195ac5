#pragma once
// The vertex buffers of the OpenGL ES 2.0 device.
//
// GLES2VBO keeps a CPU copy of its interleaved stream (32 reserved bytes, then the vertices) beside one API
// buffer, or three for stream kind Dynamic, which rotate one per map so a frame never writes the buffer the GPU
// may still read. Attribute set-ups are cached per channel wiring in vertex array objects where the context has
// them. DynamicGLES2VBO draws from client memory.
//
// Which attributes are enabled is shadowed process-wide, so set-ups only switch the attributes that change. A mesh
// draw leaves its vertex array object bound, so the next draw of the same set-up binds nothing; the device
// releases it before its own client-memory draws and before any code outside it may issue API calls.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DynamicChunkVBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <map>
#include <vector>

class GLES2VBO : public VBO
{
public:
    GLES2VBO();
    ~GLES2VBO() override;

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

    /// Byte offset of a channel in the stream (the reserved bytes included); 0 for an absent channel.
    uint32_t GetChannelOffset(ShaderChannel channel) const { return m_ChannelOffsets[static_cast<int>(channel)]; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    /// The API buffer the next draw reads.
    GLuint GetCurrentVertexBuffer() const { return m_VertexBuffers[m_CurrentBuffer]; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    /// Vertex array objects cached for indexed draws and for client-index draws.
    size_t GetCachedVertexArrayCount() const { return m_IndexedArrays.size() + m_ClientIndexArrays.size(); }

    /// The reserved bytes before the first vertex of the stream.
    static constexpr uint32_t kReservedBytes = 32;

private:
    int GetBufferCount() const { return m_StreamKind == VBOStreamKind::Dynamic ? 3 : 1; }
    void UploadVertexBuffers(bool sizeChanged);
    void UploadIndexBuffer();
    void DeleteVertexArrays(bool contextAlive);
    void DeleteApiStorage();
    void Draw(const ChannelAssigns& channels, const void* indices, bool clientIndices, uint32_t indexCount, bool strip,
              uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels);

    uint32_t m_ChannelOffsets[kShaderChannelCount] = {};
    uint32_t m_ChannelMask = 0;
    int m_VertexCount = 0;
    GLuint m_VertexBuffers[3] = {};
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLenum m_Usage = GL_STATIC_DRAW;

    /// The reserved bytes and the interleaved vertices; kept for the whole life of the buffer, so a recreate
    /// always has data to read.
    std::vector<uint8_t> m_CPUCopy;
    int m_IndexByteSize = 0;
    IndexBufferData m_IndexData;
    /// 32-bit indices converted at upload.
    std::vector<uint16_t> m_ConvertedIndices;
    /// The owner's arrays of the last upload.
    VertexBufferData m_VertexData;

    /// Attribute set-ups by wiring, for indexed draws and for client-index draws.
    std::map<uint32_t, GLuint> m_IndexedArrays;
    std::map<uint32_t, GLuint> m_ClientIndexArrays;
    /// Cleared once mapping has moved on to another of the rotating buffers: a cached set-up would still point
    /// at the old one.
    bool m_AllowVertexArrays = true;
    bool m_SkipNextUnmapUpload = false;
};

class DynamicGLES2VBO : public DynamicChunkVBO
{
public:
    void DrawChunk(const ChannelAssigns& channels, int primitiveCount) override;
};

/// Disables every attribute the device uses (0, 2, 1 and 3 + unit), binds no vertex array object and forgets which
/// attributes are enabled. Run after immediate drawing and when the device state is invalidated.
void UnbindVertexAttributesGLES20();
/// Unbinds the vertex array object a mesh draw left bound, when one may be: run before anything that changes
/// the default vertex input state (attribute arrays, the element buffer binding).
void ReleaseVertexArrayGLES20();
/// One bit per attribute location: the attributes the buffers left enabled.
uint32_t GetEnabledVertexAttributesGLES20();
