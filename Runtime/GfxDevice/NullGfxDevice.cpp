/*
 * Holds the bodies of the do-nothing device that need more than a line. Setters copy their
 * arguments into members and the matching getters copy them out again, so no call depends on a
 * graphics API. State objects and the dynamic buffer sit in one StateObjects block, made with the
 * device and freed with it. GetNullGfxDevice hands out a single shared instance, while separate
 * ones can still be constructed.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/GfxDevice/VBO.h"

#include <cstring>
#include <deque>

namespace
{
    /// Never gives a chunk.
    class NullDynamicVBO final : public DynamicVBO
    {
    public:
        // The out pointers are left as they were, so a caller must check the answer before it
        // writes through them.
        bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBOMode mode, void** outVertices,
                      void** outIndices) override
        {
            return false;
        }
        void ReleaseChunk(int vertices, int indices) override {}
        void DrawChunk(const ChannelAssigns& channels, int primitiveCount) override {}
    };
} // namespace

// State objects are handed out once per call and live as long as the device; nothing reads their API side.
struct NullGfxDevice::StateObjects
{
    // Deques, because adding at the end never moves the elements already there: pointers handed
    // out earlier stay valid, which a growing vector would break.
    std::deque<DeviceBlendState> blend;
    std::deque<DeviceDepthState> depth;
    std::deque<DeviceStencilState> stencil;
    std::deque<DeviceRasterState> raster;
    NullDynamicVBO dynamicVBO;
};

NullGfxDevice::NullGfxDevice() : m_States(std::make_unique<StateObjects>()) {}

// Defined here, where StateObjects is complete; the unique_ptr could not delete it from the
// header.
NullGfxDevice::~NullGfxDevice() = default;

void NullGfxDevice::InvalidateState()
{
    // Fog and matrices go back to their defaults; viewport, scissor, render targets and the state
    // objects handed out are kept.
    m_FogParams.Invalidate();
    m_World = Matrix4x4f();
    m_View = Matrix4x4f();
    m_Projection = Matrix4x4f();
}

DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // Equal states are not looked up: two calls with the same description give two pointers.
    return &m_States->blend.emplace_back(DeviceBlendState{state});
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return &m_States->depth.emplace_back(DeviceDepthState{state});
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return &m_States->stencil.emplace_back(DeviceStencilState{state});
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return &m_States->raster.emplace_back(DeviceRasterState{state});
}

void NullGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    // Order matters to callers: the view goes first, then the world matrix, since a world matrix
    // set before the view is lost here.
    m_World = Matrix4x4f();
}

void NullGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic)
{
    m_Projection = matrix;
}

Matrix4x4f NullGfxDevice::GetWorldViewMatrix()
{
    return m_View * m_World;
}

void NullGfxDevice::SetViewport(int x, int y, int width, int height)
{
    const int values[4] = {x, y, width, height};
    std::memcpy(m_Viewport, values, sizeof(values));
}

void NullGfxDevice::GetViewport(int* values) const
{
    std::memcpy(values, m_Viewport, sizeof(m_Viewport));
}

void NullGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    const int values[4] = {x, y, width, height};
    std::memcpy(m_Scissor, values, sizeof(values));
    // Giving a rectangle also turns the scissor on; there is no separate enable call.
    m_ScissorEnabled = true;
}

void NullGfxDevice::GetScissorRect(int* values) const
{
    std::memcpy(values, m_Scissor, sizeof(m_Scissor));
}

void NullGfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // CreateTextureCombiners answers null, so there is nothing to free and clearing the caller's
    // pointer is enough.
    combiners = nullptr;
}

void NullGfxDevice::EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density)
{
    m_FogParams.Enable(mode, color, start, end, density);
}

void NullGfxDevice::DisableFog()
{
    m_FogParams.Disable();
}

void NullGfxDevice::DeleteVBO(VBO* vbo)
{
    // CreateVBO answers null here, and deleting null does nothing.
    delete vbo;
}

DynamicVBO& NullGfxDevice::GetDynamicVBO()
{
    return m_States->dynamicVBO;
}

RenderSurfaceHandle NullGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                            RenderTextureFormat format, bool powerOfTwo, bool cube,
                                                            bool mipMap, int64_t& outSize)
{
    outSize = 0;
    return nullptr;
}

RenderSurfaceHandle NullGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                            DepthBufferFormat format, bool powerOfTwo, bool flag,
                                                            int64_t& outSize)
{
    outSize = 0;
    return nullptr;
}

bool NullGfxDevice::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace)
{
    // Answers whether the pair changed. Both start as null, so a first call with two null handles
    // already answers false.
    if (color == m_ActiveColor && depth == m_ActiveDepth)
        return false;
    m_ActiveColor = color;
    m_ActiveDepth = depth;
    return true;
}

NullGfxDevice& GetNullGfxDevice()
{
    // Never destroyed: code that runs at exit may still ask for the device.
    static NullGfxDevice* s_Device = new NullGfxDevice();
    return *s_Device;
}
