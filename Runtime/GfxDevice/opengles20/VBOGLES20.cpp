#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

// Index of this file:
// [SECTION] Attribute set-up
// [SECTION] Mesh buffers
// [SECTION] The dynamic buffer

namespace
{
    struct ChannelFormat
    {
        GLint components;
        GLenum type;
    };
    const ChannelFormat s_ChannelFormats[kShaderChannelCount] = {
        {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
    };

    constexpr int kFirstTexCoordLocation = 3;
    constexpr int kMaxTexCoordUnits = 8;

    // One bit per attribute location: what is enabled in the API right now (outside vertex array objects).
    uint32_t s_EnabledAttributes = 0;

    // The vertex array object a draw left bound. Draws keep it bound, so the next draw of the same set-up binds
    // nothing; whatever changes vertex input state (the default set-up's attributes, the element buffer binding)
    // releases it first. It holds for one context only.
    struct BoundVertexArray
    {
        GLuint name = 0;
        uint32_t contextGeneration = 0;
        bool known = false;
    };
    BoundVertexArray s_BoundVertexArray;

    GfxDeviceGLES20& GetDevice()
    {
        return static_cast<GfxDeviceGLES20&>(GetGfxDevice());
    }

    bool HasVertexArrayObjects()
    {
        return gGraphicsCaps.gles20.hasVertexArrayObject && gGLES2.BindVertexArrayOES != nullptr &&
               gGLES2.GenVertexArraysOES != nullptr && gGLES2.DeleteVertexArraysOES != nullptr;
    }

    /// Binds the vertex array object unless it is bound already. With the device's shadow off every bind
    /// reaches the API.
    void BindVertexArray(GLuint name)
    {
        const uint32_t generation = GetGLES20ContextGeneration();
        BoundVertexArray& bound = s_BoundVertexArray;
        if (bound.known && bound.name == name && bound.contextGeneration == generation &&
            GetDevice().IsStateShadowing())
            return;
        FENRA_GL_CHK(gGLES2.BindVertexArrayOES(name));
        bound.name = name;
        bound.contextGeneration = generation;
        bound.known = true;
    }

    /// Attribute locations of the targets: position 0, colour 1, normal 2, texture coordinates from 3.
    int GetTargetLocation(int target)
    {
        switch (static_cast<VertexComponent>(target))
        {
            case VertexComponent::Vertex:
                return 0;
            case VertexComponent::Color:
                return 1;
            case VertexComponent::Normal:
                return 2;
            default:
                break;
        }
        if (target >= static_cast<int>(VertexComponent::TexCoord0) &&
            target <= static_cast<int>(VertexComponent::TexCoord7))
            return target - static_cast<int>(VertexComponent::TexCoord0) + kFirstTexCoordLocation;
        return -1;
    }

    bool ColorsFromChannel(const ChannelAssigns& channels, uint32_t available)
    {
        return channels.GetSourceForTarget(VertexComponent::Color) == ShaderChannel::Color &&
               (available & ChannelMask::Color) != 0;
    }

    void PointAttribute(int location, ShaderChannel channel, const uint8_t* base, const uint32_t* offsets,
                        GLsizei stride, uint32_t& enabled)
    {
        const uint32_t bit = 1u << location;
        if ((enabled & bit) == 0)
        {
            FENRA_GL_CHK(gGLES2.EnableVertexAttribArray(location));
            enabled |= bit;
        }
        const int index = static_cast<int>(channel);
        const ChannelFormat& format = s_ChannelFormats[index];
        const GLboolean normalized = channel == ShaderChannel::Color ? GL_TRUE : GL_FALSE;
        // With a buffer bound the API reads the pointer as an offset into it.
        const void* pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offsets[index]);
        FENRA_GL_CHK(gGLES2.VertexAttribPointer(location, format.components, format.type, normalized, stride, pointer));
    }

    // Points every target the wiring binds at its channel, disables what is no longer used and feeds units that
    // generate texture coordinates with positions or normals. base is null for buffer offsets.
    void SetupVertexAttributes(const GfxDeviceGLES20& device, const ChannelAssigns& channels, const uint8_t* base,
                               const uint32_t* offsets, GLsizei stride, uint32_t available)
    {
        const int maxAttribs = std::min(gGraphicsCaps.gles20.maxVertexAttribs, 32);
        uint32_t enabled = s_EnabledAttributes;
        uint32_t used = 0;
        const uint32_t targets = channels.GetTargetMap();
        for (int target = static_cast<int>(VertexComponent::Vertex);
             target <= static_cast<int>(VertexComponent::TexCoord7); ++target)
        {
            if ((targets & (1u << target)) == 0)
                continue;
            const ShaderChannel source = channels.GetSourceForTarget(static_cast<VertexComponent>(target));
            // A channel the mesh lacks stays disabled; the program then reads the attribute's constant value.
            if ((available & ChannelMask::Of(source)) == 0)
                continue;
            const int location = GetTargetLocation(target);
            if (location < 0 || location >= maxAttribs)
                continue;
            PointAttribute(location, source, base, offsets, stride, enabled);
            used |= 1u << location;
        }

        const int units = std::min(gGraphicsCaps.maxTextureCoords, kMaxTexCoordUnits);
        const bool positions = device.NeedsPositionTexGen() && (available & ChannelMask::Vertex) != 0;
        const bool normals = device.NeedsNormalTexGen() && (available & ChannelMask::Normal) != 0;
        for (int unit = 0; unit < units && (positions || normals); ++unit)
        {
            const int location = kFirstTexCoordLocation + unit;
            if (location >= maxAttribs)
                break;
            if (positions && device.UnitUsesPositionTexGen(unit))
                PointAttribute(location, ShaderChannel::Vertex, base, offsets, stride, enabled);
            else if (normals && device.UnitUsesNormalTexGen(unit))
                PointAttribute(location, ShaderChannel::Normal, base, offsets, stride, enabled);
            else
                continue;
            used |= 1u << location;
        }

        for (int location = 0; location < maxAttribs; ++location)
        {
            const uint32_t bit = 1u << location;
            if ((enabled & bit) != 0 && (used & bit) == 0)
                FENRA_GL_CHK(gGLES2.DisableVertexAttribArray(location));
        }
        s_EnabledAttributes = used;
    }
} // namespace

// [SECTION] Attribute set-up

void ReleaseVertexArrayGLES20()
{
    if (HasVertexArrayObjects())
        BindVertexArray(0);
}

void UnbindVertexAttributesGLES20()
{
    // Whatever the record says: this runs when the API state may have changed behind the device's back.
    s_BoundVertexArray.known = false;
    ReleaseVertexArrayGLES20();
    FENRA_GL_CHK(gGLES2.DisableVertexAttribArray(0));
    FENRA_GL_CHK(gGLES2.DisableVertexAttribArray(2));
    FENRA_GL_CHK(gGLES2.DisableVertexAttribArray(1));
    for (int unit = 0; unit < gGraphicsCaps.maxTextureCoords; ++unit)
    {
        if (kFirstTexCoordLocation + unit < gGraphicsCaps.gles20.maxVertexAttribs)
            FENRA_GL_CHK(gGLES2.DisableVertexAttribArray(kFirstTexCoordLocation + unit));
    }
    s_EnabledAttributes = 0;
}

uint32_t GetEnabledVertexAttributesGLES20()
{
    return s_EnabledAttributes;
}

// [SECTION] Mesh buffers

GLES2VBO::GLES2VBO() = default;

GLES2VBO::~GLES2VBO()
{
    // Without a context there is nothing left to free in the API.
    if (AreGLES20FunctionsLoaded())
        DeleteApiStorage();
}

void GLES2VBO::DeleteApiStorage()
{
    DeleteVertexArrays(true);
    for (GLuint& name : m_VertexBuffers)
    {
        if (name != 0)
            FENRA_GL_CHK(gGLES2.DeleteBuffers(1, &name));
        name = 0;
    }
    if (m_IndexBuffer != 0)
        FENRA_GL_CHK(gGLES2.DeleteBuffers(1, &m_IndexBuffer));
    m_IndexBuffer = 0;
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    m_Usage = m_StreamKind == VBOStreamKind::Dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;

    const size_t oldSize = m_CPUCopy.size();
    const size_t newSize = CalculateVertexDataSize(data) + kReservedBytes;
    m_CPUCopy.clear();
    m_CPUCopy.resize(newSize);
    m_Stride = static_cast<uint32_t>(InterleaveVertexChannels(data, m_CPUCopy.data() + kReservedBytes));
    m_ChannelMask = GetVertexChannelMask(data);
    m_VertexCount = std::max(data.vertexCount, 0);

    // The offsets follow the interleaved layout exactly, so every channel is read where it was written.
    uint32_t offset = kReservedBytes;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const bool present = (m_ChannelMask & (1u << channel)) != 0;
        m_ChannelOffsets[channel] = present ? offset : 0;
        if (present)
            offset += static_cast<uint32_t>(GetVertexChannelSize(static_cast<ShaderChannel>(channel)));
    }

    UploadVertexBuffers(newSize != oldSize);

    // Refreshed at every upload: after an owner replaced or emptied a channel, readers get the arrays of now.
    m_VertexData = data;
    DeleteVertexArrays(true);
}

void GLES2VBO::UploadVertexBuffers(bool sizeChanged)
{
    GfxFrameStats& stats = GetDevice().GetFrameStats();
    const GLsizeiptr size = static_cast<GLsizeiptr>(m_CPUCopy.size());
    for (int i = 0; i < GetBufferCount(); ++i)
    {
        bool allocate = sizeChanged;
        if (m_VertexBuffers[i] == 0)
        {
            FENRA_GL_CHK(gGLES2.GenBuffers(1, &m_VertexBuffers[i]));
            allocate = true;
        }
        FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]));
        if (allocate)
            FENRA_GL_CHK(gGLES2.BufferData(GL_ARRAY_BUFFER, size, m_CPUCopy.data(), m_Usage));
        else
            FENRA_GL_CHK(gGLES2.BufferSubData(GL_ARRAY_BUFFER, 0, size, m_CPUCopy.data()));
        ++stats.changes.vertexBufferUploads;
        stats.changes.vertexBufferUploadBytes += static_cast<int32_t>(size);
    }
    m_CurrentBuffer = 0;
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    IndexBufferData kept = data;
    m_ConvertedIndices.clear();
    if (kept.indices == nullptr || kept.count <= 0)
    {
        kept.count = 0;
    }
    else if (kept.bytesPerIndex == 4)
    {
        // The draws read 16-bit indices: convert, and refuse indices the 16-bit path cannot address.
        const uint32_t* source = static_cast<const uint32_t*>(kept.indices);
        const uint32_t* tooLarge = std::find_if(
            source, source + kept.count, [](uint32_t value) { return value > std::numeric_limits<uint16_t>::max(); });
        if (tooLarge != source + kept.count)
        {
            FENRA_ERROR(FormatString("Mesh index %u does not fit in 16 bits; the mesh has no indices", *tooLarge));
            kept = IndexBufferData();
        }
        else
        {
            m_ConvertedIndices.assign(source, source + kept.count);
            kept.indices = m_ConvertedIndices.data();
            kept.bytesPerIndex = 2;
        }
    }
    else if (kept.bytesPerIndex != 2)
    {
        FENRA_ERROR(FormatString("Unsupported index size of %d bytes; the mesh has no indices", kept.bytesPerIndex));
        kept = IndexBufferData();
    }
    if (kept.indices == nullptr)
        kept.count = 0;
    m_IndexData = kept;
    UploadIndexBuffer();
}

void GLES2VBO::UploadIndexBuffer()
{
    // The element buffer binding belongs to the bound vertex array object: binding ours would rewire its draws.
    ReleaseVertexArrayGLES20();
    if (m_IndexBuffer == 0)
        FENRA_GL_CHK(gGLES2.GenBuffers(1, &m_IndexBuffer));
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer));
    const GLsizeiptr bytes = m_IndexData.indices != nullptr ? static_cast<GLsizeiptr>(m_IndexData.count) * 2 : 0;
    FENRA_GL_CHK(gGLES2.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, m_IndexData.indices, GL_STATIC_DRAW));
    GfxFrameStats& stats = GetDevice().GetFrameStats();
    ++stats.changes.indexBufferUploads;
    stats.changes.indexBufferUploadBytes += static_cast<int32_t>(bytes);
    m_IndexByteSize = static_cast<int>(bytes);
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void GLES2VBO::DeleteVertexArrays(bool contextAlive)
{
    if (contextAlive && HasVertexArrayObjects())
    {
        for (std::map<uint32_t, GLuint>* arrays : {&m_IndexedArrays, &m_ClientIndexArrays})
        {
            for (const auto& entry : *arrays)
            {
                BindVertexArray(entry.second);
                FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
                FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
                // Unbound before it is deleted: a later array may get the same name, and the record must not
                // take it for bound.
                BindVertexArray(0);
                FENRA_GL_CHK(gGLES2.DeleteVertexArraysOES(1, &entry.second));
            }
        }
    }
    m_IndexedArrays.clear();
    m_ClientIndexArrays.clear();
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip,
                       uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    // A range past the uploaded indices would make the API read outside the index buffer.
    const uint64_t endByte = static_cast<uint64_t>(firstIndexByte) + static_cast<uint64_t>(indexCount) * 2;
    if (m_IndexBuffer == 0 || endByte > static_cast<uint64_t>(m_IndexByteSize))
    {
        if (indexCount != 0)
            FENRA_ERROR(FormatString("Index range %u..%u is outside the %d bytes of uploaded indices", firstIndexByte,
                                     static_cast<unsigned>(endByte), m_IndexByteSize));
        return;
    }
    Draw(channels, reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte)), false, indexCount, strip,
         triangleCount, vertexCount, missingChannels);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
                                 uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                                 uint32_t vertexCount, uint32_t missingChannels)
{
    if (indices == nullptr)
        return;
    Draw(channels, indices, true, indexCount, strip, triangleCount, vertexCount, missingChannels);
}

void GLES2VBO::Draw(const ChannelAssigns& channels, const void* indices, bool clientIndices, uint32_t indexCount,
                    bool strip, uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels)
{
    const GLuint vertexBuffer = m_VertexBuffers[m_CurrentBuffer];
    // Without API storage the attribute offsets would be read as client addresses.
    if (vertexBuffer == 0 || indexCount == 0)
        return;

    GfxDeviceGLES20& device = GetDevice();
    const uint32_t available = m_ChannelMask & ~missingChannels;
    const bool vertexColors = ColorsFromChannel(channels, available);
    const uint32_t enabledBefore = s_EnabledAttributes;

    GLuint vertexArray = 0;
    bool needsSetup = true;
    if (HasVertexArrayObjects() && m_AllowVertexArrays && !device.NeedsPositionTexGen() &&
        !device.NeedsNormalTexGen() && channels.IsDirectlyWired())
    {
        std::map<uint32_t, GLuint>& arrays = clientIndices ? m_ClientIndexArrays : m_IndexedArrays;
        // The wiring is the usual one, so the channels read and the channels present describe the set-up.
        const uint32_t key = channels.GetSourceMap() | (available << kShaderChannelCount);
        auto found = arrays.find(key);
        if (found != arrays.end())
        {
            vertexArray = found->second;
            needsSetup = false;
        }
        else
        {
            FENRA_GL_CHK(gGLES2.GenVertexArraysOES(1, &vertexArray));
            arrays.emplace(key, vertexArray);
            // A new vertex array object starts with every attribute disabled.
            s_EnabledAttributes = 0;
        }
        // Left bound after the draw: the next draw of this set-up binds nothing.
        BindVertexArray(vertexArray);
    }
    else
    {
        // The set-up below goes into the default vertex input state.
        ReleaseVertexArrayGLES20();
    }

    device.SetVertexColorsActive(vertexColors);
    if (needsSetup)
    {
        FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
        FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, clientIndices ? 0 : m_IndexBuffer));
        SetupVertexAttributes(device, channels, nullptr, m_ChannelOffsets, static_cast<GLsizei>(m_Stride), available);
    }
    // What was enabled went into the vertex array object; the record is of the default state.
    if (vertexArray != 0)
        s_EnabledAttributes = enabledBefore;

    device.BeforeDrawCall(false);
    const int64_t ticksBefore = GetGfxClockTicks();
    FENRA_GL_CHK(gGLES2.DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount),
                                     GL_UNSIGNED_SHORT, indices));
    const int64_t ticksAfter = GetGfxClockTicks();
    const int primitives = strip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount / 3);
    device.GetFrameStats().AddDrawCall(static_cast<int32_t>(triangleCount), static_cast<int32_t>(vertexCount),
                                       ticksBefore, ticksAfter, primitives);
}

void GLES2VBO::Unload()
{
    DeleteApiStorage();
    ReleaseVertexArrayGLES20();
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void GLES2VBO::Recreate()
{
    // The names of the lost context mean nothing in this one: forget them, delete nothing.
    DeleteVertexArrays(false);
    for (GLuint& name : m_VertexBuffers)
        name = 0;
    m_IndexBuffer = 0;

    if (!m_CPUCopy.empty())
        UploadVertexBuffers(true);
    if (m_IndexByteSize > 0)
        UploadIndexBuffer();
}

bool GLES2VBO::MapVertexStream(VertexStreamData& out)
{
    out = VertexStreamData();
    // One API buffer has nothing to rotate to, and its CPU copy must stay what a recreate uploads: refuse
    // rather than hand out stream offsets as if they were addresses.
    if (m_StreamKind != VBOStreamKind::Dynamic)
    {
        FENRA_ERROR("Only vertex buffers that are rewritten every frame can be mapped");
        return false;
    }
    if (m_IsMapped || m_VertexBuffers[0] == 0 || m_CPUCopy.empty())
        return false;

    const int next = (m_CurrentBuffer + 1) % GetBufferCount();
    if (next != m_CurrentBuffer)
        m_AllowVertexArrays = false;
    m_CurrentBuffer = next;
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]));

    uint8_t* base = m_CPUCopy.data();
    if (gGraphicsCaps.gles20.hasMapBuffer && gGLES2.MapBufferOES != nullptr && gGLES2.UnmapBufferOES != nullptr)
    {
        void* mapped = nullptr;
        FENRA_GL_CHK(mapped = gGLES2.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        if (mapped == nullptr)
        {
            FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
            return false;
        }
        // The CPU copy stays: a recreate after a context loss still has the last full upload to restore.
        base = static_cast<uint8_t*>(mapped);
    }
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        out.channels[channel] = (m_ChannelMask & (1u << channel)) != 0 ? base + m_ChannelOffsets[channel] : nullptr;
        out.channelTags[channel] = m_VertexData.channelTags[channel];
    }
    out.vertexCount = m_VertexCount;
    m_IsMapped = true;
    return true;
}

void GLES2VBO::UnmapVertexStream()
{
    if (!m_IsMapped)
        return;
    m_IsMapped = false;
    if (m_SkipNextUnmapUpload)
    {
        m_SkipNextUnmapUpload = false;
        return;
    }
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]));
    if (gGraphicsCaps.gles20.hasMapBuffer && gGLES2.UnmapBufferOES != nullptr)
    {
        FENRA_GL_CHK(gGLES2.UnmapBufferOES(GL_ARRAY_BUFFER));
    }
    else
    {
        const GLsizeiptr size = static_cast<GLsizeiptr>(m_CPUCopy.size());
        FENRA_GL_CHK(gGLES2.BufferSubData(GL_ARRAY_BUFFER, 0, size, m_CPUCopy.data()));
        GfxFrameStats& stats = GetDevice().GetFrameStats();
        ++stats.changes.vertexBufferUploads;
        stats.changes.vertexBufferUploadBytes += static_cast<int32_t>(size);
    }
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
}

bool GLES2VBO::IsVertexBufferLost() const
{
    return m_VertexBuffers[m_CurrentBuffer] == 0;
}

int GLES2VBO::MapVertexStreamForRead(VertexStreamData& out)
{
    out = VertexStreamData();
    m_IsMapped = true;
    m_SkipNextUnmapUpload = true;
    if (m_CPUCopy.empty())
        return 0;
    out.vertexCount = m_VertexCount;
    if (m_VertexBuffers[m_CurrentBuffer] != 0)
    {
        // The owner's arrays of the last upload, one per channel.
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            out.channels[channel] = const_cast<void*>(m_VertexData.channels[channel]);
            out.channelTags[channel] = m_VertexData.channelTags[channel];
        }
        return 0;
    }
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const bool present = (m_ChannelMask & (1u << channel)) != 0;
        out.channels[channel] = present ? m_CPUCopy.data() + m_ChannelOffsets[channel] : nullptr;
        out.channelTags[channel] = m_VertexData.channelTags[channel];
    }
    return static_cast<int>(m_Stride);
}

bool GLES2VBO::GetIndexData(IndexBufferData& out)
{
    out = m_IndexData;
    return true;
}

int GLES2VBO::GetRuntimeMemorySize() const
{
    return static_cast<int>(m_CPUCopy.size()) + m_IndexByteSize;
}

// [SECTION] The dynamic buffer

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels, int primitiveCount)
{
    if (m_ChannelMask == 0)
        return;

    GfxDeviceGLES20& device = GetDevice();
    // Client memory feeds the default vertex input state.
    ReleaseVertexArrayGLES20();
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    device.SetVertexColorsActive(ColorsFromChannel(channels, m_ChannelMask));
    device.BeforeDrawCall(false);
    SetupVertexAttributes(device, channels, m_VertexArea, m_ChannelOffsets, static_cast<GLsizei>(m_Stride),
                          m_ChannelMask);

    const int64_t ticksBefore = GetGfxClockTicks();
    switch (m_Mode)
    {
        case DynamicVBOMode::Triangles:
            FENRA_GL_CHK(gGLES2.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexArea));
            break;
        case DynamicVBOMode::TriangleStrip:
            FENRA_GL_CHK(gGLES2.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount));
            break;
        case DynamicVBOMode::Quads:
        {
            const int quads = GetQuadCount();
            FENRA_GL_CHK(gGLES2.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, GetQuadIndices().data()));
            break;
        }
        case DynamicVBOMode::IndexedTriangleStrip:
            FENRA_GL_CHK(gGLES2.DrawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexArea));
            break;
    }
    const int64_t ticksAfter = GetGfxClockTicks();
    device.GetFrameStats().AddDrawCall(primitiveCount, m_VertexCount, ticksBefore, ticksAfter, primitiveCount);
}
