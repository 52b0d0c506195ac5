/*
 * Draws meshes and dynamic geometry through the fixed-function vertex arrays of OpenGL ES 1.1. A
 * mesh buffer keeps an interleaved CPU copy of its vertices; dynamic meshes are drawn straight
 * from it, the others from a buffer object filled from it. A draw either points the arrays its
 * wiring asks for or binds a vertex array object that already holds them, then lets the device
 * prepare and issues the timed call. One file-wide mask shadows which arrays are on in the default
 * state, so code that binds a vertex array object has to save and restore it.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

// Index of this file:
// [SECTION] Client arrays
// [SECTION] The mesh buffer
// [SECTION] The dynamic buffer

// [SECTION] Client arrays

namespace
{
    constexpr int kVertexTarget = static_cast<int>(VertexComponent::Vertex);
    constexpr int kColorTarget = static_cast<int>(VertexComponent::Color);
    constexpr int kNormalTarget = static_cast<int>(VertexComponent::Normal);
    constexpr int kFirstTexCoordTarget = static_cast<int>(VertexComponent::TexCoord0);

    // Targets switched on in the API right now (outside vertex array objects).
    uint32_t s_EnabledClientArrays = 0;

    struct ClientChannelFormat
    {
        GLint components;
        GLenum type;
    };
    // Indexed by ShaderChannel, so the order must match that enum, and each entry must match the
    // data stored for its channel.
    const ClientChannelFormat s_ClientChannelFormats[kShaderChannelCount] = {
        {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
    };

    // The cap of 8 also bounds the bits that texture units take in the array masks.
    int ClientTexCoordUnits()
    {
        return std::min(gGraphicsCaps.maxTextureCoords, 8);
    }

    // Both the capability flag and the loaded entry point are required, because the calls go
    // through the function table.
    bool HasClientVertexArrayObjects()
    {
        return gGraphicsCaps.gles11.hasVertexArrayObject && gGLES1.BindVertexArrayOES != nullptr;
    }

    // All texture units share one array name. Which unit it means depends on the last
    // ClientActiveTexture, so SwitchClientArray selects the unit first.
    GLenum ArrayOfTarget(int target)
    {
        if (target == kVertexTarget)
            return GLES11::kVertexArray;
        if (target == kColorTarget)
            return GLES11::kColorArray;
        if (target == kNormalTarget)
            return GLES11::kNormalArray;
        return GLES11::kTextureCoordArray;
    }

    void SwitchClientArray(int target, bool on)
    {
        if (target >= kFirstTexCoordTarget)
            FENRA_GLES1_CHK(gGLES1.ClientActiveTexture(GL_TEXTURE0 + (target - kFirstTexCoordTarget)));
        if (on)
            FENRA_GLES1_CHK(gGLES1.EnableClientState(ArrayOfTarget(target)));
        else
            FENRA_GLES1_CHK(gGLES1.DisableClientState(ArrayOfTarget(target)));
    }

    // Normals in ES 1.1 always have three components, so NormalPointer takes no count and the
    // parameter is ignored for them.
    void PointClientArray(int target, GLint components, GLenum type, GLsizei stride, const void* pointer)
    {
        if (target == kVertexTarget)
            FENRA_GLES1_CHK(gGLES1.VertexPointer(components, type, stride, pointer));
        else if (target == kColorTarget)
            FENRA_GLES1_CHK(gGLES1.ColorPointer(components, type, stride, pointer));
        else if (target == kNormalTarget)
            FENRA_GLES1_CHK(gGLES1.NormalPointer(type, stride, pointer));
        else
        {
            // UseClientArray may have skipped the switch, and with it the unit selection. Without
            // selecting the unit again the pointer could land on whichever unit was chosen last.
            FENRA_GLES1_CHK(gGLES1.ClientActiveTexture(GL_TEXTURE0 + (target - kFirstTexCoordTarget)));
            FENRA_GLES1_CHK(gGLES1.TexCoordPointer(components, type, stride, pointer));
        }
    }

    /// Switches on and points one array, switching only when the shadow has it off.
    void UseClientArray(int target, uint32_t& shadow, GLint components, GLenum type, GLsizei stride,
                        const void* pointer)
    {
        const uint32_t bit = 1u << target;
        if ((shadow & bit) == 0)
        {
            SwitchClientArray(target, true);
            shadow |= bit;
        }
        PointClientArray(target, components, type, stride, pointer);
    }

    // Points every target the wiring binds at its channel, switches off what is no longer used and feeds units
    // that generate texture coordinates with positions or normals (three floats).
    void SetupClientArrays(const ChannelAssigns& channels, const uintptr_t* pointers, GLsizei stride,
                           uint32_t missingChannels)
    {
        // Targets named by missingChannels are taken out of the wiring, so they get no pointer
        // here and the last loop switches them off if nothing else uses them. With its array off,
        // the API uses its current value, such as the current colour.
        uint32_t mask = channels.GetTargetMap();
        if ((missingChannels & ChannelMask::Vertex) != 0)
            mask &= ~(1u << kVertexTarget);
        if ((missingChannels & ChannelMask::Normal) != 0)
            mask &= ~(1u << kNormalTarget);
        if ((missingChannels & ChannelMask::Color) != 0)
            mask &= ~(1u << kColorTarget);
        if ((missingChannels & ChannelMask::TexCoord0) != 0)
            mask &= ~(1u << kFirstTexCoordTarget);
        if ((missingChannels & ChannelMask::TexCoord1) != 0)
            mask &= ~(1u << (kFirstTexCoordTarget + 1));

        const int units = ClientTexCoordUnits();
        // Units 2 to 7 are left alone on a context that has only two.
        const int lastTarget = kFirstTexCoordTarget + (units > 2 ? units : 2) - 1;
        // shadow follows what is on in the API, used what this draw needs. If the last draw had
        // positions and colours and this one has positions and the first texture unit, only the
        // coordinate array is switched on and only the colour array is switched off at the end.
        uint32_t shadow = s_EnabledClientArrays;
        uint32_t used = 0;
        for (int target = kVertexTarget; target <= lastTarget; ++target)
        {
            // TexCoord has no array of its own here; the numbered units are handled one by one.
            if (target == static_cast<int>(VertexComponent::TexCoord))
                continue;
            if (target >= kFirstTexCoordTarget + units)
                break;
            const uint32_t bit = 1u << target;
            if ((mask & bit) != 0)
            {
                const ShaderChannel source = channels.GetSourceForTarget(static_cast<VertexComponent>(target));
                const int index = static_cast<int>(source);
                // A target without a usable source is not marked as used, so an array left on by
                // an earlier draw is switched off below.
                if (index < 0 || index >= kShaderChannelCount)
                    continue;
                const ClientChannelFormat& format = s_ClientChannelFormats[index];
                // The value is a byte offset if a buffer object is bound and a memory address if
                // none is. The API decides by the binding at the moment of the call.
                UseClientArray(target, shadow, format.components, format.type, stride,
                               reinterpret_cast<const void*>(pointers[index]));
                used |= bit;
            }
        }

        GfxDevice& device = GetGfxDevice();
        const uint32_t sources = channels.GetSourceMap();
        const bool positions = device.NeedsPositionTexGen() && (sources & ChannelMask::Vertex) != 0;
        const bool normals = device.NeedsNormalTexGen() && (sources & ChannelMask::Normal) != 0;
        // This runs after the plain wiring so that it replaces any pointer the unit got there. A
        // unit that asks for both positions and normals gets positions.
        for (int unit = 0; unit < units && (positions || normals); ++unit)
        {
            const int target = kFirstTexCoordTarget + unit;
            ShaderChannel source = ShaderChannel::None;
            if (positions && device.UnitUsesPositionTexGen(unit))
                source = ShaderChannel::Vertex;
            else if (normals && device.UnitUsesNormalTexGen(unit))
                source = ShaderChannel::Normal;
            else
                continue;
            UseClientArray(target, shadow, 3, GL_FLOAT, stride,
                           reinterpret_cast<const void*>(pointers[static_cast<int>(source)]));
            used |= 1u << target;
        }

        for (int target = kVertexTarget; target < kFirstTexCoordTarget + units; ++target)
        {
            const uint32_t bit = 1u << target;
            if ((shadow & bit) != 0 && (used & bit) == 0)
                SwitchClientArray(target, false);
        }
        // The mask has to match the API: a bit set for an array that is off would make
        // UseClientArray skip switching it on at the next draw.
        s_EnabledClientArrays = used;
    }

    // The clock is read right around the call, so the time covers the submission and not the array
    // setup. Indices must be 16-bit.
    void DrawIndexedTimed(GLenum mode, GLsizei count, const void* indices, int32_t triangles, int32_t vertices,
                          int32_t primitives)
    {
        const int64_t ticksBefore = GetGfxClockTicks();
        FENRA_GLES1_CHK(gGLES1.DrawElements(mode, count, GL_UNSIGNED_SHORT, indices));
        const int64_t ticksAfter = GetGfxClockTicks();
        GetGfxDevice().GetFrameStats().AddDrawCall(triangles, vertices, ticksBefore, ticksAfter, primitives);
    }
} // namespace

// Uses all the arrays this file tracks, so none has to be switched off afterwards. Each texture
// unit reads two floats per vertex.
void SetupImmediateClientArraysGLES(const ClientArrayPointers& pointers, GLsizei stride)
{
    uint32_t shadow = s_EnabledClientArrays;
    UseClientArray(kVertexTarget, shadow, 3, GL_FLOAT, stride, pointers.vertex);
    UseClientArray(kNormalTarget, shadow, 3, GL_FLOAT, stride, pointers.normal);
    UseClientArray(kColorTarget, shadow, 4, GL_UNSIGNED_BYTE, stride, pointers.color);
    const int units = ClientTexCoordUnits();
    for (int unit = 0; unit < units; ++unit)
        UseClientArray(kFirstTexCoordTarget + unit, shadow, 2, GL_FLOAT, stride, pointers.texCoords[unit]);
    s_EnabledClientArrays = shadow;
}

// Switches the arrays off without consulting the shadow, which brings the two back in step even if
// other code changed the arrays. With no functions loaded no call can be made, so only the shadow
// is cleared.
void DisableClientArraysGLES()
{
    if (!AreGLES11FunctionsLoaded())
    {
        s_EnabledClientArrays = 0;
        return;
    }
    // With a vertex array object still bound, the calls below would change that object and not the
    // default state the shadow describes.
    if (HasClientVertexArrayObjects())
        FENRA_GLES1_CHK(gGLES1.BindVertexArrayOES(0));
    FENRA_GLES1_CHK(gGLES1.DisableClientState(GLES11::kVertexArray));
    FENRA_GLES1_CHK(gGLES1.DisableClientState(GLES11::kColorArray));
    FENRA_GLES1_CHK(gGLES1.DisableClientState(GLES11::kNormalArray));
    const int units = ClientTexCoordUnits();
    for (int unit = 0; unit < units; ++unit)
    {
        FENRA_GLES1_CHK(gGLES1.ClientActiveTexture(GL_TEXTURE0 + unit));
        FENRA_GLES1_CHK(gGLES1.DisableClientState(GLES11::kTextureCoordArray));
    }
    s_EnabledClientArrays = 0;
}

uint32_t GetEnabledClientArraysGLES()
{
    return s_EnabledClientArrays;
}

// [SECTION] The mesh buffer

GLESVBO::~GLESVBO()
{
    // Names can be deleted only while the API functions are loaded. The vertex array objects go
    // first because they refer to the buffer.
    if (AreGLES11FunctionsLoaded())
    {
        DeleteVertexArrays();
        if (m_VertexBuffer != 0)
            FENRA_GLES1_CHK(gGLES1.DeleteBuffers(1, &m_VertexBuffer));
    }
}

// The objects hold the pointers, stride and buffer from when they were made, so they have to go
// whenever the layout may change. Later draws build new ones.
void GLESVBO::DeleteVertexArrays()
{
    if (m_VertexArrays.empty())
        return;
    if (HasClientVertexArrayObjects())
    {
        FENRA_GLES1_CHK(gGLES1.BindVertexArrayOES(0));
        for (const auto& entry : m_VertexArrays)
            FENRA_GLES1_CHK(gGLES1.DeleteVertexArraysOES(1, &entry.second));
    }
    m_VertexArrays.clear();
}

// BufferData replaces the whole store, so a changed size needs no special case. The binding
// returns to 0 because a buffer left bound would turn later client memory addresses into offsets.
void GLESVBO::UploadCPUCopy()
{
    if (m_VertexBuffer == 0)
        return;
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer));
    FENRA_GLES1_CHK(gGLES1.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_CPUCopy.size()), m_CPUCopy.data(),
                                      GL_STATIC_DRAW));
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, 0));
    GfxFrameStats::Changes& changes = GetGfxDevice().GetFrameStats().changes;
    ++changes.vertexBufferUploads;
    changes.vertexBufferUploadBytes += static_cast<int32_t>(m_CPUCopy.size());
}

// Packs the channels into the CPU copy, works out where each one starts and, unless the stream is
// dynamic, uploads the result. The copy is kept afterwards because mapping and Recreate work from
// it.
void GLESVBO::UpdateVertexData(const VertexBufferData& data)
{
    const size_t size = CalculateVertexDataSize(data);
    if (size != m_CPUCopy.size())
        m_CPUCopy.assign(size, 0);
    m_Stride = static_cast<uint32_t>(InterleaveVertexChannels(data, m_CPUCopy.data()));
    m_ChannelMask = GetVertexChannelMask(data);
    m_VertexCount = data.vertexCount;

    const bool clientMemory = m_StreamKind == VBOStreamKind::Dynamic;
    const uintptr_t base = clientMemory ? reinterpret_cast<uintptr_t>(m_CPUCopy.data()) : 0;
    uintptr_t offset = 0;
    // A present channel starts where the previous present one ends. With 12-byte positions and
    // normals and 4-byte colours the offsets are 0, 12 and 24; without normals, colours start at
    // 12. Dynamic streams add the address of the CPU copy.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const bool present = (m_ChannelMask & (1u << channel)) != 0;
        m_ChannelPointers[channel] = present ? base + offset : 0;
        if (present)
            offset += static_cast<uintptr_t>(GetVertexChannelSize(static_cast<ShaderChannel>(channel)));
    }

    if (!clientMemory)
    {
        if (m_VertexBuffer == 0)
            FENRA_GLES1_CHK(gGLES1.GenBuffers(1, &m_VertexBuffer));
        UploadCPUCopy();
    }
    DeleteVertexArrays();
}

void GLESVBO::UpdateIndexData(const IndexBufferData& data)
{
    // Indices are drawn from the owner's memory, which outlives the buffer; 32-bit ones are converted once.
    m_IndexData = data;
    // DrawVBO takes an empty array as the sign that the owner's indices are drawn as they are, so
    // leftovers from an earlier conversion must go.
    m_ConvertedIndices.clear();
    if (data.bytesPerIndex == 4 && data.indices != nullptr && data.count > 0)
    {
        const uint32_t* wide = static_cast<const uint32_t*>(data.indices);
        m_ConvertedIndices.resize(static_cast<size_t>(data.count));
        // An index above 65535 does not fit into 16 bits and is clamped: 70000 becomes 65535.
        for (int i = 0; i < data.count; ++i)
            m_ConvertedIndices[i] = static_cast<uint16_t>(std::min<uint32_t>(wide[i], 0xFFFFu));
        m_IndexData.indices = m_ConvertedIndices.data();
        m_IndexData.bytesPerIndex = 2;
    }
}

void GLESVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip,
                      uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    if (m_IndexData.indices == nullptr)
        return;
    // The caller counts bytes of the indices it gave; converted ones are half as wide.
    const uint32_t offset = m_ConvertedIndices.empty() ? firstIndexByte : firstIndexByte / 2;
    // Byte 12 of 32-bit indices is index 3, which stands at byte 6 after the conversion.
    const uint8_t* indices = static_cast<const uint8_t*>(m_IndexData.indices) + offset;
    Draw(channels, indices, indexCount, strip, triangleCount, vertexCount, missingChannels);
}

// These indices do not pass through the conversion in UpdateIndexData, so they must already be
// 16-bit.
void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
                                uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                                uint32_t vertexCount, uint32_t missingChannels)
{
    Draw(channels, indices, indexCount, strip, triangleCount, vertexCount, missingChannels);
}

// Both draw entry points end here. Where vertex array objects can be used, the first draw with a
// key records the array setup in a new object and later draws only bind it; otherwise the arrays
// are set up for each draw.
void GLESVBO::Draw(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool strip,
                   uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels)
{
    // Without a buffer object the stored offsets would be taken for memory addresses, so a mesh
    // that needs one is not drawn.
    if (indices == nullptr || indexCount == 0 || (m_StreamKind != VBOStreamKind::Dynamic && m_VertexBuffer == 0))
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t shadowBefore = s_EnabledClientArrays;
    bool boundArray = false;
    bool skipSetup = false;
    // Generated coordinates depend on device state that is not part of the key, so such draws set
    // up their arrays each time.
    if (HasClientVertexArrayObjects() && m_VertexBuffer != 0 && !device.NeedsPositionTexGen() &&
        !device.NeedsNormalTexGen())
    {
        const uint32_t key = channels.GetSourceMap() | (missingChannels << 16);
        auto found = m_VertexArrays.find(key);
        if (found != m_VertexArrays.end())
        {
            FENRA_GLES1_CHK(gGLES1.BindVertexArrayOES(found->second));
            skipSetup = true;
        }
        else
        {
            GLuint vertexArray = 0;
            FENRA_GLES1_CHK(gGLES1.GenVertexArraysOES(1, &vertexArray));
            m_VertexArrays[key] = vertexArray;
            FENRA_GLES1_CHK(gGLES1.BindVertexArrayOES(vertexArray));
            // A new vertex array object starts with every array off.
            s_EnabledClientArrays = 0;
        }
        boundArray = true;
    }
    if (!skipSetup)
    {
        // Must come before the pointers are set, since each pointer call captures the buffer bound
        // at that moment. For a dynamic stream the name is 0, which selects client memory.
        FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer));
        SetupClientArrays(channels, m_ChannelPointers, static_cast<GLsizei>(m_Stride), missingChannels);
    }
    device.BeforeDrawCall(false);
    // Six indices make four triangles as a strip and two as a list.
    const int32_t primitives = strip ? static_cast<int32_t>(indexCount) - 2 : static_cast<int32_t>(indexCount / 3);
    DrawIndexedTimed(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount), indices,
                     static_cast<int32_t>(triangleCount), static_cast<int32_t>(vertexCount), primitives);
    if (boundArray)
    {
        // The default arrays were not touched while the object was bound, so the mask from before
        // the draw describes them again.
        FENRA_GLES1_CHK(gGLES1.BindVertexArrayOES(0));
        s_EnabledClientArrays = shadowBefore;
    }
}

// Gives up the CPU copy along with the buffer object. A mesh that is not dynamic then counts as
// lost and is not drawn until UpdateVertexData fills it again.
void GLESVBO::Unload()
{
    if (m_VertexBuffer != 0)
        FENRA_GLES1_CHK(gGLES1.DeleteBuffers(1, &m_VertexBuffer));
    m_VertexBuffer = 0;
    m_CPUCopy.clear();
    m_CPUCopy.shrink_to_fit();
    DeleteVertexArrays();
}

// After a context loss the contents come back from the CPU copy, so it must still hold the
// vertices.
void GLESVBO::Recreate()
{
    if (m_StreamKind == VBOStreamKind::Static)
    {
        // The old name belongs to the lost context.
        m_VertexBuffer = 0;
        FENRA_GLES1_CHK(gGLES1.GenBuffers(1, &m_VertexBuffer));
        UploadCPUCopy();
    }
    // The names are forgotten without a delete call, because they belong to the lost context as
    // well and could match objects of the new one.
    m_VertexArrays.clear();
}

// Walks the same offsets as UpdateVertexData but starts from the CPU copy, because the stored
// pointers of a static mesh are only offsets into its buffer object. Absent channels get null.
void GLESVBO::FillStreamPointers(VertexStreamData& out)
{
    uint8_t* base = m_CPUCopy.data();
    uintptr_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const bool present = (m_ChannelMask & (1u << channel)) != 0 && base != nullptr;
        out.channels[channel] = present ? base + offset : nullptr;
        if ((m_ChannelMask & (1u << channel)) != 0)
            offset += static_cast<uintptr_t>(GetVertexChannelSize(static_cast<ShaderChannel>(channel)));
    }
    out.vertexCount = m_VertexCount;
}

// Hands out the CPU copy and not memory mapped by the API. Writes reach the buffer object when
// UnmapVertexStream uploads the copy.
bool GLESVBO::MapVertexStream(VertexStreamData& out)
{
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer));
    m_IsMapped = true;
    FillStreamPointers(out);
    return true;
}

void GLESVBO::UnmapVertexStream()
{
    m_IsMapped = false;
    // MapVertexStreamForRead sets this, as a reader changes nothing that would need uploading. The
    // flag covers one unmap and is then cleared.
    if (m_SkipNextUnmapUpload)
    {
        m_SkipNextUnmapUpload = false;
        return;
    }
    if (m_VertexBuffer != 0)
    {
        FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer));
        FENRA_GLES1_CHK(gGLES1.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_CPUCopy.size()), m_CPUCopy.data(),
                                          GL_STATIC_DRAW));
    }
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, 0));
}

// A dynamic stream is drawn from client memory and has no buffer object to lose.
bool GLESVBO::IsVertexBufferLost() const
{
    return m_VertexBuffer == 0 && m_StreamKind != VBOStreamKind::Dynamic;
}

int GLESVBO::MapVertexStreamForRead(VertexStreamData& out)
{
    m_IsMapped = true;
    m_SkipNextUnmapUpload = true;
    FillStreamPointers(out);
    return static_cast<int>(m_Stride);
}

// After a conversion this is the 16-bit copy, with bytesPerIndex 2, and not the owner's array.
bool GLESVBO::GetIndexData(IndexBufferData& out)
{
    out = m_IndexData;
    return true;
}

// Counts the CPU copy of the vertices; converted indices are not included.
int GLESVBO::GetRuntimeMemorySize() const
{
    return static_cast<int>(m_CPUCopy.size());
}

// [SECTION] The dynamic buffer

void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, int primitiveCount)
{
    if (m_ChannelMask == 0)
        return;
    uintptr_t pointers[kShaderChannelCount] = {};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        pointers[channel] = reinterpret_cast<uintptr_t>(m_VertexArea) + m_ChannelOffsets[channel];
    // The chunk lies in client memory. A buffer left bound by a mesh draw would make the API read
    // the addresses below as offsets.
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, 0));
    // Channels the wiring reads but the chunk lacks are passed as missing: if it reads positions
    // and colours and the chunk has only positions, colour is missing.
    SetupClientArrays(channels, pointers, static_cast<GLsizei>(m_Stride), channels.GetSourceMap() & ~m_ChannelMask);
    GfxDevice& device = GetGfxDevice();
    device.BeforeDrawCall(false);
    const int64_t ticksBefore = GetGfxClockTicks();
    switch (m_Mode)
    {
        case DynamicVBOMode::Triangles:
            FENRA_GLES1_CHK(gGLES1.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexArea));
            break;
        case DynamicVBOMode::TriangleStrip:
            FENRA_GLES1_CHK(gGLES1.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount));
            break;
        case DynamicVBOMode::Quads:
            // Each quad is drawn as two triangles, so 10 quads take 60 indices.
            FENRA_GLES1_CHK(
                gGLES1.DrawElements(GL_TRIANGLES, GetQuadCount() * 6, GL_UNSIGNED_SHORT, GetQuadIndices().data()));
            break;
        case DynamicVBOMode::IndexedTriangleStrip:
            FENRA_GLES1_CHK(gGLES1.DrawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexArea));
            break;
    }
    const int64_t ticksAfter = GetGfxClockTicks();
    device.GetFrameStats().AddDrawCall(primitiveCount, m_VertexCount, ticksBefore, ticksAfter, primitiveCount);
}
