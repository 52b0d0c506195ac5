/*
 * Packs separate vertex channel arrays into one interleaved block and keeps a list of every live
 * VBO. The channels that are present form a bit mask, the mask gives the stride, and size
 * calculation and interleaving both derive from these, so they agree on the layout. Constructors
 * and destructors maintain the list, which RecreateAllVBOs walks.
 */
#include "Runtime/GfxDevice/VBO.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

namespace
{
    // Bytes per vertex, indexed by ShaderChannel value; a vertex with all six channels takes 60.
    const int s_ChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

    VBO* s_FirstLive = nullptr;
    int s_LiveCount = 0;
} // namespace

int GetVertexChannelSize(ShaderChannel channel)
{
    // None is no index into the size table, so it has to be handled first.
    if (channel == ShaderChannel::None)
        return 0;
    return s_ChannelSizes[static_cast<int>(channel)];
}

uint32_t GetVertexChannelMask(const VertexBufferData& data)
{
    uint32_t mask = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        mask |= data.channels[channel] != nullptr ? 1u << channel : 0u;
    return mask;
}

int GetVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        stride += (channelMask & (1u << channel)) != 0 ? s_ChannelSizes[channel] : 0;
    return stride;
}

size_t CalculateVertexDataSize(const VertexBufferData& data)
{
    if (data.vertexCount <= 0)
        return 0;
    // The cast makes the product size_t, so it is not limited to the range of int.
    return static_cast<size_t>(data.vertexCount) * GetVertexStride(GetVertexChannelMask(data));
}

// Each source array is read as tightly packed. The destination must hold CalculateVertexDataSize
// bytes. With channels 0 and 2 present the stride is 16, and channel 2 starts at byte 12 of each
// vertex.
int InterleaveVertexChannels(const VertexBufferData& data, void* destination)
{
    const uint32_t mask = GetVertexChannelMask(data);
    const int stride = GetVertexStride(mask);
    const int colorChannel = static_cast<int>(ShaderChannel::Color);
    const bool swapColorBytes = gGraphicsCaps.vertexColorsBGRA;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((mask & (1u << channel)) == 0)
            continue;
        const int size = s_ChannelSizes[channel];
        const uint8_t* in = static_cast<const uint8_t*>(data.channels[channel]);
        uint8_t* target = out + offset;
        for (int vertex = 0; vertex < data.vertexCount; ++vertex)
        {
            std::memcpy(target, in, size);
            if (channel == colorChannel && swapColorBytes)
            {
                // Reading from the source lets bytes 0 and 2 swap without a temporary; bytes 1 and
                // 3 keep the memcpy's values.
                target[0] = in[2];
                target[2] = in[0];
            }
            in += size;
            target += stride;
        }
        offset += size;
    }
    return stride;
}

VBO::VBO()
{
    m_NextLive = s_FirstLive;
    if (s_FirstLive != nullptr)
        s_FirstLive->m_PreviousLive = this;
    s_FirstLive = this;
    ++s_LiveCount;
}

VBO::~VBO()
{
    // Without a predecessor this object is the head, so the head itself has to move on.
    if (m_PreviousLive != nullptr)
        m_PreviousLive->m_NextLive = m_NextLive;
    else
        s_FirstLive = m_NextLive;
    if (m_NextLive != nullptr)
        m_NextLive->m_PreviousLive = m_PreviousLive;
    --s_LiveCount;
}

void VBO::RecreateAllVBOs()
{
    // The next pointer is read after Recreate returns, so Recreate must not destroy its own
    // object. A VBO constructed meanwhile goes in at the head and is not visited.
    for (VBO* vbo = s_FirstLive; vbo != nullptr; vbo = vbo->m_NextLive)
        vbo->Recreate();
}

int VBO::GetLiveCount()
{
    return s_LiveCount;
}
