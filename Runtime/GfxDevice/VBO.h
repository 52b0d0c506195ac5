#pragma once
// Vertex buffers as the device hands them out: a mesh's own buffer (VBO, owned by the caller, made by
// GfxDevice::CreateVBO) and the device's one dynamic buffer for geometry rebuilt every frame (DynamicVBO).
//
// The interleaved stream holds the present channels of each vertex in channel order with no gaps:
//     channel   0 vertex  1 normal  2 colour  3 uv0  4 uv1  5 tangent
//     bytes     12        12        4         8      8      16
//
// Rules:
// - A mesh's buffer is filled by its owner, drawn many times and deleted with GfxDevice::DeleteVBO. Buffers of
//   stream kind Dynamic are refilled every frame by map, write, unmap.
// - The buffer keeps the owner's index array (not a copy) to upload again after a context loss: the owner keeps
//   it alive as long as the buffer exists. 32-bit indices are the exception: they are converted at upload and the
//   buffer keeps the 16-bit copy.
// - A chunk of the dynamic buffer is always get, fill, release, draw, in that order, one chunk at a time.
// - Main thread only.

#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <cstdint>

/// What a mesh hands to VBO::UpdateVertexData.
struct VertexBufferData
{
    /// One tightly packed array per channel, in channel order; null for an absent channel.
    const void* channels[kShaderChannelCount] = {};
    const void* indices = nullptr;
    int bytesPerIndex = 2;
    /// Copied along without being read (0, except 7 for the colour channel).
    uint32_t channelTags[kShaderChannelCount] = {};
    int vertexCount = 0;
    int indexCount = 0;
};

/// The index part, as VBO::UpdateIndexData reads it.
struct IndexBufferData
{
    const void* indices = nullptr;
    /// 2 or 4.
    int bytesPerIndex = 2;
    int count = 0;
};

/// What mapping hands back: channel pointers into the stream (null for an absent channel).
struct VertexStreamData
{
    void* channels[kShaderChannelCount] = {};
    uint32_t channelTags[kShaderChannelCount] = {};
    int vertexCount = 0;
};

enum class VBOStreamKind : int32_t
{
    Static = 0,
    /// Rewritten every frame.
    Dynamic = 1,
};

/// Bytes of one element of a channel.
int GetVertexChannelSize(ShaderChannel channel);
/// The channel mask of the present channels.
uint32_t GetVertexChannelMask(const VertexBufferData& data);
/// Sum of the channel sizes of a mask.
int GetVertexStride(uint32_t channelMask);
/// Vertex count times the stride of the present channels.
size_t CalculateVertexDataSize(const VertexBufferData& data);
/// Copies every vertex's present channels, in channel order, to the destination; colours with red and blue
/// exchanged where the capabilities ask for it. Returns the stride.
int InterleaveVertexChannels(const VertexBufferData& data, void* destination);

class VBO
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    /// (Re)builds the interleaved stream and uploads it.
    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    /// Uploads the indices into the index buffer.
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    /// Draws a range of the index buffer. The triangle and vertex counts feed the statistics; missingChannels
    /// is the mask of channels the mesh does not have.
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip,
                         uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount,
                         uint32_t missingChannels) = 0;
    /// The same with 16-bit indices from client memory.
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
                                   uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                                   uint32_t vertexCount, uint32_t missingChannels) = 0;
    /// Frees the API storage; the CPU copy stays.
    virtual void Unload() {}
    /// After a context loss: new API storage from the CPU copy and the kept indices.
    virtual void Recreate() {}
    /// Write access to the vertex stream; false when the stream cannot be mapped.
    virtual bool MapVertexStream(VertexStreamData& out) = 0;
    virtual void UnmapVertexStream() = 0;
    /// The buffer has no API vertex storage (never uploaded, or unloaded).
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsMapped() const { return m_IsMapped; }
    /// Read access to the vertex data; the following unmap uploads nothing. Returns the stride of the data, 0
    /// when the channels are separate arrays.
    virtual int MapVertexStreamForRead(VertexStreamData& out) = 0;
    /// The kept index data; true.
    virtual bool GetIndexData(IndexBufferData& out) = 0;
    /// Vertex bytes plus index bytes.
    virtual int GetRuntimeMemorySize() const = 0;

    /// Set by the owner before the first upload.
    void SetStreamKind(VBOStreamKind kind) { m_StreamKind = kind; }
    VBOStreamKind GetStreamKind() const { return m_StreamKind; }
    uint32_t GetStride() const { return m_Stride; }

    /// Recreate on every live buffer (after a context loss).
    static void RecreateAllVBOs();
    /// Live buffers, for tests and statistics.
    static int GetLiveCount();

protected:
    uint32_t m_Stride = 0;
    bool m_IsMapped = false;
    VBOStreamKind m_StreamKind = VBOStreamKind::Static;

private:
    // The process-wide list of buffers: every constructor enters, the destructor leaves.
    VBO* m_PreviousLive = nullptr;
    VBO* m_NextLive = nullptr;
};

/// Primitive modes of a dynamic-buffer chunk.
enum class DynamicVBOMode : int32_t
{
    Triangles = 0,
    TriangleStrip = 1,
    /// Four vertices per quad, drawn as two triangles through a shared index list.
    Quads = 2,
    IndexedTriangleStrip = 3,
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;

    /// Reserves room for at most maxVertices vertices of the channels (8 when 0) and, for the indexed modes,
    /// maxIndices 16-bit indices. False when the room cannot be made; the caller then draws nothing.
    virtual bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBOMode mode,
                          void** outVertices, void** outIndices) = 0;
    /// What the caller wrote. Without vertices, or in an indexed mode without indices, nothing will be drawn.
    virtual void ReleaseChunk(int vertices, int indices) = 0;
    /// Draws the released chunk; the primitive count feeds the statistics.
    virtual void DrawChunk(const ChannelAssigns& channels, int primitiveCount) = 0;

    uint32_t GetChannelMask() const { return m_ChannelMask; }
    bool IsLocked() const { return m_Locked; }

protected:
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    DynamicVBOMode m_Mode = DynamicVBOMode::Triangles;
    bool m_Locked = false;
};
