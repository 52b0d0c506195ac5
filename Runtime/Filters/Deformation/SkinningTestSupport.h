/*
 * Imitates a device buffer: an upload interleaves the channels into one byte vector, and mapping
 * hands out a pointer straight into that vector, so what skinning writes through the mapping shows
 * up in Position(). Tests steer it through failMapping and look at mapCount, drawCount and
 * channelMask. Vertex data has to be uploaded first; until then mapping fails and the buffer
 * reports itself lost.
 */
#pragma once
// Test-only (unit tests and benchmarks): a vertex buffer kept in memory, so that skinning can be read back and timed
// without a device.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Vector3.h"

#include <cstring>
#include <vector>

namespace SkinningTestSupport
{
    /// A vertex buffer in memory: what was uploaded, interleaved, and what mapping hands out.
    class SkinTestVBO final : public VBO
    {
    public:
        std::vector<uint8_t> vertices;
        uint32_t channelMask = 0;
        int mapCount = 0;
        bool failMapping = false;

        void UpdateVertexData(const VertexBufferData& data) override
        {
            // Sized first, because the interleaving writes through the bare pointer. The resize
            // may move the storage, so a pointer from an earlier mapping must not be used after an
            // upload.
            vertices.resize(CalculateVertexDataSize(data));
            m_Stride = static_cast<uint32_t>(InterleaveVertexChannels(data, vertices.data()));
            channelMask = GetVertexChannelMask(data);
            m_VertexCount = data.vertexCount;
        }
        void UpdateIndexData(const IndexBufferData&) override {}
        void DrawVBO(const ChannelAssigns&, uint32_t, uint32_t, bool, uint32_t, uint32_t, uint32_t, uint32_t) override
        {
            ++drawCount;
        }
        void DrawCustomIndexed(const ChannelAssigns&, const void*, uint32_t, bool, uint32_t, uint32_t, uint32_t,
                               uint32_t, uint32_t) override
        {
        }
        bool MapVertexStream(VertexStreamData& out) override
        {
            if (failMapping || vertices.empty())
                return false;
            // Counts successful mappings; a refused one has returned above with `out` untouched.
            ++mapCount;
            out = VertexStreamData();
            out.channels[0] = vertices.data();
            out.vertexCount = m_VertexCount;
            m_IsMapped = true;
            return true;
        }
        void UnmapVertexStream() override { m_IsMapped = false; }
        bool IsVertexBufferLost() const override { return vertices.empty(); }
        int MapVertexStreamForRead(VertexStreamData&) override { return 0; }
        bool GetIndexData(IndexBufferData&) override { return true; }
        int GetRuntimeMemorySize() const override { return static_cast<int>(vertices.size()); }

        Vector3f Position(int vertex) const
        {
            Vector3f p;
            // Takes the position to be the first floats of each vertex. The caller keeps vertex
            // within 0 .. m_VertexCount - 1.
            std::memcpy(&p, &vertices[static_cast<size_t>(vertex) * m_Stride], sizeof(p));
            return p;
        }

        int drawCount = 0;

    private:
        int m_VertexCount = 0;
    };

} // namespace SkinningTestSupport
