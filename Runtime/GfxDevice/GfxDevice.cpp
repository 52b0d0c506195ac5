/*
 * Supplies the device base class with its shared behaviour and keeps the process-wide current
 * device and the registered callbacks. In immediate mode, ImmediateBegin empties the vertex list,
 * the normal, colour and texture coordinate calls set current values, and ImmediateVertex stamps
 * those values onto each new vertex. Long runs are sent in pieces by ending and beginning again in
 * the middle of the run. The projection helpers turn OpenGL-style matrices into what the current
 * device expects.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // Not owned: SetGfxDevice only swaps the pointer and deletes nothing.
    GfxDevice* s_GfxDevice = nullptr;
    ReloadResourceRoutines s_ReloadRoutines;
    ApplyTextureStageFunction s_ApplyTextureStage = nullptr;
    DescribeTextureStageFunction s_DescribeTextureStage = nullptr;
    bool s_CombinerReuseAllowed = false;

    // Immediate primitives are flushed in pieces of at most this many vertices.
    constexpr size_t kImmediatePieceVertices = 252;
} // namespace

GfxDevice::GfxDevice()
{
    // Incremented before use, so serials start at 1 and two devices do not share one.
    static uint64_t s_LastSerial = 0;
    m_Serial = ++s_LastSerial;
    m_Immediate.vertices.reserve(kImmediatePieceVertices);
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::BeginHeldPassValues()
{
    // Numbered across devices: a program can outlive the device it was last drawn with.
    static uint64_t s_LastRun = 0;
    m_HeldPassValuesRun = ++s_LastRun;
}

bool GfxDevice::SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace,
                                          uint32_t flags)
{
    // The base drops the flags and sets the targets as usual.
    return SetRenderTargets(color, depth, cubeFace);
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

void GfxDevice::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags) {}

uint32_t GfxDevice::GetSurfaceFlags(RenderSurfaceHandle surface) const
{
    // The base stores no surface flags, so whatever was set reads back as 0.
    return 0;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, hence the + 1. Being atomic, it gives concurrent callers
    // different IDs.
    return m_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateVertexList& vertices = m_Immediate.vertices;
    const size_t count = vertices.size();
    // Checked before the new vertex is added: the 253rd vertex sends the first 252, while a run of
    // exactly 252 waits for the caller's own ImmediateEnd.
    if (count >= kImmediatePieceVertices)
    {
        // 252 is divisible by both 3 and 4, so a full piece does not cut a triangle or a quad in
        // two.
        const bool atBoundary = m_Immediate.mode == GfxPrimitiveType::Triangles ? count % 3 == 0 : count % 4 == 0;
        if (atBoundary)
        {
            const GfxPrimitiveType mode = m_Immediate.mode;
            if (mode == GfxPrimitiveType::TriangleStrip)
            {
                // A strip continues from its last two vertices; without them the triangles that join the
                // pieces would be lost. The piece length is even, so the winding of the next piece is unchanged.
                const ::ImmediateVertex beforeLast = vertices[count - 2];
                // Both vertices are copied by value, because ImmediateBegin clears the list they
                // stand in.
                const ::ImmediateVertex last = vertices[count - 1];
                ImmediateEnd();
                ImmediateBegin(mode);
                m_Immediate.vertices.push_back(beforeLast);
                m_Immediate.vertices.push_back(last);
            }
            else
            {
                // Nothing is carried over here, since the piece ends on a whole primitive.
                ImmediateEnd();
                ImmediateBegin(mode);
            }
        }
    }

    ::ImmediateVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    // Attributes are taken as they stand now, so they must be set before the vertex they belong
    // to, and they hold for later vertices until changed.
    for (int i = 0; i < 3; ++i)
        vertex.normal[i] = m_Immediate.normal[i];
    for (int i = 0; i < 4; ++i)
        vertex.color[i] = m_Immediate.color[i];
    for (int unit = 0; unit < kImmediateTexCoordUnits; ++unit)
    {
        vertex.texCoords[unit][0] = m_Immediate.texCoords[unit][0];
        vertex.texCoords[unit][1] = m_Immediate.texCoords[unit][1];
    }
    m_Immediate.vertices.push_back(vertex);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.normal[0] = x;
    m_Immediate.normal[1] = y;
    m_Immediate.normal[2] = z;
}

uint8_t GfxDevice::ColorChannelToByte(float value)
{
    // NaN fails both comparisons and ends as 0.
    const float clamped = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    // The cast truncates: 0.5 gives 127.5 and is stored as 127, and only values of 1 or more reach
    // 255.
    return static_cast<uint8_t>(clamped * 255.0f);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.color[0] = ColorChannelToByte(r);
    m_Immediate.color[1] = ColorChannelToByte(g);
    m_Immediate.color[2] = ColorChannelToByte(b);
    m_Immediate.color[3] = ColorChannelToByte(a);
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t)
{
    // A bad unit is logged and leaves the current coordinates as they were.
    if (unit < 0 || unit >= kImmediateTexCoordUnits)
    {
        FENRA_ERROR("Invalid unit for texcoord");
        return;
    }
    m_Immediate.texCoords[unit][0] = s;
    m_Immediate.texCoords[unit][1] = t;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type)
{
    m_Immediate.mode = type;
    // Vertices not yet flushed are dropped, but the current normal, colour and texture coordinates
    // carry over, which lets ImmediateVertex restart a piece unnoticed.
    m_Immediate.vertices.clear();
}

RenderTextureFormat GfxDevice::GetDefaultRenderTextureFormat()
{
    return RenderTexFormat::ARGB32;
}

void SetCombinerReuseAllowed(bool allowed)
{
    s_CombinerReuseAllowed = allowed;
}

bool IsCombinerReuseAllowed()
{
    return s_CombinerReuseAllowed;
}

GfxDevice* GetGfxDevicePointer()
{
    return s_GfxDevice;
}

GfxDevice& GetGfxDevice()
{
    // Falls back to the null device, so callers need no check; GetGfxDevicePointer returns null in
    // the same situation.
    return s_GfxDevice != nullptr ? *s_GfxDevice : GetNullGfxDevice();
}

bool IsGfxDevice()
{
    return s_GfxDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}

DepthBufferFormat DepthBitsToFormat(int depthBits)
{
    // 16 gives Depth16, while 17, 24 and 32 all give Depth24.
    if (depthBits <= 0)
        return DepthBufferFormat::None;
    if (depthBits <= 16)
        return DepthBufferFormat::Depth16;
    return DepthBufferFormat::Depth24;
}

Matrix4x4f AdjustProjectionForClipSpace(const Matrix4x4f& projection, bool openGLConventions, bool renderIntoTexture)
{
    if (openGLConventions)
        return projection;
    Matrix4x4f result = projection;
    for (int column = 0; column < 4; ++column)
    {
        // Negating the y row turns the image upside down, for render textures only.
        if (renderIntoTexture)
            result.Get(1, column) = -result.Get(1, column);
        // Maps depth from OpenGL's -w..w to 0..w: z = -w gives -0.5w + 0.5w = 0, and z = w gives
        // w. Row 3 supplies w and is itself left unchanged.
        result.Get(2, column) = 0.5f * result.Get(2, column) + 0.5f * result.Get(3, column);
    }
    return result;
}

Matrix4x4f GetGPUProjectionMatrix(const Matrix4x4f& projection, bool renderIntoTexture)
{
    // With no device set, OpenGL conventions are assumed and the matrix comes back unchanged.
    const bool openGL = s_GfxDevice == nullptr || s_GfxDevice->UsesOpenGLConventions();
    return AdjustProjectionForClipSpace(projection, openGL, renderIntoTexture);
}

void SetReloadResourceRoutines(const ReloadResourceRoutines& routines)
{
    // Replaces the whole set, so a routine left null in the new one is no longer called.
    s_ReloadRoutines = routines;
}

void ReloadAllResources(uint32_t flags)
{
    // Each flag is tested on its own, so several can be combined; textures are reloaded first,
    // then shaders, and render textures are released last. A routine that is not registered is
    // skipped.
    if ((flags & ReloadResourceFlags::ReloadTextures) != 0 && s_ReloadRoutines.reloadAllTextures != nullptr)
        s_ReloadRoutines.reloadAllTextures();
    if ((flags & ReloadResourceFlags::ReloadShaders) != 0 && s_ReloadRoutines.reloadAllShaders != nullptr)
        s_ReloadRoutines.reloadAllShaders();
    if ((flags & ReloadResourceFlags::ReleaseRenderTextures) != 0 &&
        s_ReloadRoutines.releaseAllRenderTextures != nullptr)
        s_ReloadRoutines.releaseAllRenderTextures();
}

void SetApplyTextureStageFunction(ApplyTextureStageFunction function)
{
    s_ApplyTextureStage = function;
}

ApplyTextureStageFunction GetApplyTextureStageFunction()
{
    // Null until a function has been registered.
    return s_ApplyTextureStage;
}

void SetDescribeTextureStageFunction(DescribeTextureStageFunction function)
{
    s_DescribeTextureStage = function;
}

DescribeTextureStageFunction GetDescribeTextureStageFunction()
{
    // Null as well until one is set, independently of the apply function.
    return s_DescribeTextureStage;
}
