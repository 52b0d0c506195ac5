#pragma once
// The graphics device: the one object through which all drawing reaches the graphics API.
//
// Rules:
// - Exactly one device per process, created by the platform layer after the rendering context exists; the
//   capability probe of its API fills GraphicsCaps right before construction. Everything runs on the main
//   thread, except CreateTextureID.
// - Callers never touch the API themselves. They exchange state descriptors once for device-owned state
//   objects and then set those objects; the device shadows every API state and skips redundant calls.
// - The virtual operations keep their fixed order: implementations and tests rely on it.

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <atomic>
#include <cstdint>
#include <vector>

class DynamicVBO;
class GpuProgram;
class VBO;

/// The fog parameters last given to GfxDevice::EnableFog.
struct GfxFogParams
{
    FogMode mode = FogMode::Unset;
    ColorRGBAf color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    float start = -1.0f;
    float end = -1.0f;
    float density = -1.0f;

    /// Fog unset, every float -1.
    void Invalidate() { *this = GfxFogParams(); }
    /// What GfxDevice::EnableFog was given.
    void Enable(FogMode fogMode, const ColorRGBAf& fogColor, float fogStart, float fogEnd, float fogDensity)
    {
        mode = fogMode;
        color = fogColor;
        start = fogStart;
        end = fogEnd;
        density = fogDensity;
    }
    /// What GfxDevice::DisableFog leaves: mode disabled, density 0.
    void Disable()
    {
        mode = FogMode::Disabled;
        density = 0.0f;
    }
};

/// One vertex of immediate mode (92 bytes).
constexpr int kImmediateTexCoordUnits = 8;

struct ImmediateVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[kImmediateTexCoordUnits][2];
};
static_assert(sizeof(ImmediateVertex) == 92, "immediate vertices are handed to the API with a 92-byte stride");
// Inside GfxDevice the name ImmediateVertex is the operation.
using ImmediateVertexList = std::vector<ImmediateVertex>;

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // [SECTION] The operations, in their fixed order.

    /// Forgets every cached API state so the next set operation applies it again; resets fog to unset, the
    /// matrices to identity and the fixed-function values to their defaults, and unbinds vertex attributes.
    virtual void InvalidateState() = 0;
    /// Forgets which texture combiners and properties were applied last.
    virtual void ResetCachedPassState() = 0;
    /// Clears the requested buffers (ClearFlags) of the current target. The colour write mask becomes all four
    /// channels and depth writes come on; the current blend and depth objects are forgotten.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetProjectionFlipped(bool flipped) = 0;
    virtual bool IsProjectionFlipped() const = 0;

    /// Cached per descriptor: equal descriptors give the same object, valid for the device's lifetime.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;

    /// Blending, write mask and alpha test. Skipped when the same object and reference are current; a null
    /// object only records that nothing is current.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    /// Culling and polygon offset.
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    /// Depth test, function and writes.
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    /// Skipped when the same object and reference are current.
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    /// The user's inverted-winding flag; recomputes the front face.
    virtual void SetUserBackfaceMode(bool enable) = 0;

    /// Object-to-world transform of what is drawn next.
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    /// World-to-camera transform; also resets the world matrix to identity.
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic) = 0;
    /// View times world.
    virtual Matrix4x4f GetWorldViewMatrix() = 0;
    virtual const Matrix4x4f* GetWorldMatrix() const = 0;
    virtual const Matrix4x4f* GetViewMatrix() const = 0;
    virtual const Matrix4x4f* GetProjectionMatrix() const = 0;
    /// The projection in the API's own convention.
    virtual const Matrix4x4f* GetDeviceProjectionMatrix() const = 0;

    /// How the fixed-function path treats normals, and whether the current object's transform inverts winding.
    virtual void SetNormalizationBackface(NormalizationMode mode, bool backface) = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) = 0;
    /// Shininess is clamped to 0..1 and multiplied by 128.
    virtual void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                             const ColorRGBAf& emissive, float shininess) = 0;
    /// Constant vertex colour of the fixed-function path; also becomes the immediate-mode colour.
    virtual void SetColor(const ColorRGBAf& color) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    /// The last viewport set: x, y, width, height.
    virtual void GetViewport(int* values) const = 0;
    /// Also enables the scissor test.
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int* values) const = 0;

    /// Null means the pass cannot run in fixed function on this device.
    virtual TextureCombiners* CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                                     const Tintforge::PropertySheet* properties,
                                                     bool hasVertexColorOrLighting, bool usesAddSpecular) = 0;
    /// Deletes the object and sets the pointer to null.
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) = 0;
    /// Binds each unit's texture and applies its combine; units above the count are switched off.
    virtual void SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties) = 0;
    /// Binds the texture on the unit (counted in the frame statistics).
    virtual void SetTexture(int unit, TextureID texture, TextureDimension dimension) = 0;
    /// Sampling parameters of a texture (binds it on unit 0).
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                  TextureWrapMode wrap, int anisoLevel, bool hasMipMap) = 0;
    virtual void SetTextureBias(int unit, float bias) = 0;
    /// Texture matrix and coordinate generation of a unit.
    virtual void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                     const Matrix4x4f& matrix) = 0;
    /// The pass's GPU programs; null for fixed function.
    virtual void SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties) = 0;
    virtual bool IsShaderActive() const = 0;
    /// Called by every GPU program's destructor.
    virtual void ReleaseGpuProgram(GpuProgram* program) = 0;

    /// Lights from this index on are off; the index is clamped to maxLights.
    virtual void DisableLights(int startLight) = 0;
    /// Indices at or above maxLights are ignored.
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const ColorRGBAf& ambient) = 0;
    virtual void EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density) = 0;
    /// Fog mode 0, density 0.
    virtual void DisableFog() = 0;

    /// A new empty vertex buffer; the caller owns it.
    virtual VBO* CreateVBO() = 0;
    /// Deletes it when non-null.
    virtual void DeleteVBO(VBO* vbo) = 0;
    /// The device's one dynamic buffer, created on first use.
    virtual DynamicVBO& GetDynamicVBO() = 0;

    /// Null when the request cannot be served; outSize receives the bytes the surface takes.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height,
                                                         RenderTextureFormat format, bool powerOfTwo, bool cube,
                                                         bool mipMap, int64_t& outSize) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                         DepthBufferFormat format, bool powerOfTwo, bool flag,
                                                         int64_t& outSize) = 0;
    /// Frees the surface, sets the handle to null, subtracts the size, then invalidates the state.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& handle, int64_t size) = 0;
    /// False when the targets are the current ones; a change forgets the current blend object.
    virtual bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace) = 0;
    /// The flags are not read here.
    virtual bool SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace,
                                           uint32_t flags);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface() = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    /// Both sides at most maxRenderTextureSize.
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags);
    virtual uint32_t GetSurfaceFlags(RenderSurfaceHandle surface) const;

    /// Atomic; any thread may call it. The first name is 1.
    virtual TextureID CreateTextureID();
    /// The whole texture with its mip chain.
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                 int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                 int skipMipLevels) = 0;
    /// A rectangle of one level.
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                        int height, TextureFormat format) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                   TextureFormat format, int mipCount) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                 TextureFormat format, int mipCount, uint32_t uploadFlags) = 0;
    /// The API knows the name.
    virtual bool IsValidTextureID(TextureID texture) const = 0;
    /// Deletes it and clears every unit that has it bound.
    virtual void DeleteTexture(TextureID texture) = 0;

    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsProgrammable() const = 0;
    /// Hands the frame to the platform layer.
    virtual void PresentFrame() = 0;
    /// False when the device was lost; the player loop then skips rendering.
    virtual bool IsValidState() const = 0;
    /// Waits until the API has finished all work.
    virtual void FinishRendering() = 0;

    /// Appends a vertex with the current normal, colour and texture coordinates. Long primitives are drawn in
    /// pieces of at most 252 vertices.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    /// Each channel clamped to 0..1 and stored as a byte (times 255, truncated).
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float s, float t) = 0;
    /// The unit must be below 8.
    virtual void ImmediateTexCoord(int unit, float s, float t);
    /// Starts a primitive; the buffer is emptied.
    virtual void ImmediateBegin(GfxPrimitiveType type);
    /// Draws the buffered vertices and empties the buffer.
    virtual void ImmediateEnd() = 0;

    /// Reads a rectangle of the current target as 8-bit RGBA (width x height x 4 bytes).
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) = 0;
    /// Reads a rectangle into rows of RGBA32, RGB24, ARGB32 or Alpha8 pixels; false for any other format.
    virtual bool ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    /// Copies a rectangle of the current target into the render texture's texture.
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0;
    /// Must be called right before every draw: flushes matrices, texture transforms, lights and fog into the API.
    virtual void BeforeDrawCall(bool immediateMode) = 0;

    /// The unit needs texture coordinates computed from positions.
    virtual bool UnitUsesPositionTexGen(int unit) const = 0;
    /// The unit needs texture coordinates computed from normals.
    virtual bool UnitUsesNormalTexGen(int unit) const = 0;
    virtual bool NeedsPositionTexGen() const = 0;
    virtual bool NeedsNormalTexGen() const = 0;
    /// After the context was recreated: rebuild buffers, textures, shaders and render-texture surfaces.
    virtual void ReloadResources() = 0;
    /// The format the default render-texture format 7 stands for.
    virtual RenderTextureFormat GetDefaultRenderTextureFormat();

    // [SECTION] Shared data.

    GfxFrameStats& GetFrameStats() { return m_Stats; }
    const GfxFrameStats& GetFrameStats() const { return m_Stats; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    /// GfxRenderer::OpenGLES11 or GfxRenderer::OpenGLES20.
    int32_t GetRenderer() const { return m_Renderer; }
    /// Projection Z from -1 to 1 and texture origin at the bottom.
    bool UsesOpenGLConventions() const { return m_UsesOpenGLConventions; }
    /// Pixel centres sit half a texel off the grid; false on both GL devices.
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    /// The device-matrix locations in force until a program supplies its own table (all unused).
    const DeviceMatrixParamTable& GetDefaultDeviceMatrixParams() const { return m_DefaultDeviceMatrixParams; }

    /// What the device uploads a stored format as. Uploads reach the device only in formats it takes as they are
    /// (TextureUploadPixels.h decodes the rest); prints the "decompressing texture" warning when the choice decodes.
    TextureUploadChoice ChooseTextureUpload(TextureFormat format) const
    {
        return m_ChooseTextureUpload != nullptr ? m_ChooseTextureUpload(format) : TextureUploadChoice{format, false};
    }

    /// Different for every device the process makes (the first is 1): state kept beside a device, above this
    /// layer, knows by it when the device was replaced.
    uint64_t GetSerial() const { return m_Serial; }

    /// Releases what the device keeps bound from draw to draw (a mesh's vertex array object), so API calls made
    /// outside the device neither change it nor read it. Code that issues API calls of its own calls this first;
    /// the device does so itself at the end of each render loop, before presenting and when finishing. Not one of
    /// the virtual operations, whose table is fixed: the device installs what it runs.
    void ReleaseApiBindings()
    {
        if (m_ReleaseApiBindings != nullptr)
            m_ReleaseApiBindings();
    }

    /// Opens a run of draws of one pass between which only the world matrix and the normalization change: no
    /// value a program reads (the pass's properties, the built-in table) and no state. A program then reads and
    /// compares its values at its first draw of the run only. Runs do not nest; each has a number of its own.
    void BeginHeldPassValues();
    void EndHeldPassValues() { m_HeldPassValuesRun = 0; }
    /// The open run's number, never reused in the process; 0 outside a run.
    uint64_t GetHeldPassValuesRun() const { return m_HeldPassValuesRun; }

    /// The primitive mode and vertices buffered by immediate mode.
    GfxPrimitiveType GetImmediateMode() const { return m_Immediate.mode; }
    const ImmediateVertexList& GetImmediateVertices() const { return m_Immediate.vertices; }

protected:
    struct ImmediateState
    {
        ImmediateVertexList vertices;
        float normal[3] = {0.0f, 0.0f, 0.0f};
        uint8_t color[4] = {255, 255, 255, 255};
        float texCoords[kImmediateTexCoordUnits][2] = {};
        GfxPrimitiveType mode = GfxPrimitiveType::Triangles;
    };

    static uint8_t ColorChannelToByte(float value);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxFrameStats m_Stats;
    int32_t m_Renderer = 0;
    bool m_UsesOpenGLConventions = true;
    bool m_UsesHalfTexelOffset = false;
    DeviceMatrixParamTable m_DefaultDeviceMatrixParams;
    ImmediateState m_Immediate;
    /// The API's upload rule; none: every format is taken as stored.
    TextureUploadChoice (*m_ChooseTextureUpload)(TextureFormat format) = nullptr;
    /// What ReleaseApiBindings runs; none: the device keeps nothing bound between draws.
    void (*m_ReleaseApiBindings)() = nullptr;

private:
    std::atomic<TextureID> m_TextureIDCounter{0};
    uint64_t m_Serial = 0;
    uint64_t m_HeldPassValuesRun = 0;
};

/// Holds the device's pass values for the scope's draws (GfxDevice::BeginHeldPassValues).
class HeldPassValuesScope
{
public:
    explicit HeldPassValuesScope(GfxDevice& device) : m_Device(device) { device.BeginHeldPassValues(); }
    ~HeldPassValuesScope() { m_Device.EndHeldPassValues(); }
    HeldPassValuesScope(const HeldPassValuesScope&) = delete;
    HeldPassValuesScope& operator=(const HeldPassValuesScope&) = delete;

private:
    GfxDevice& m_Device;
};

// [SECTION] The process-wide device.

/// The device, or null before it is created.
GfxDevice* GetGfxDevicePointer();
/// The device; while none exists, the one that draws nothing (NullGfxDevice.h), so callers need not ask first.
GfxDevice& GetGfxDevice();
/// Whether a device that draws exists: for the few callers whose work means nothing without one.
bool IsGfxDevice();
/// Stores the process-wide device (null to forget it). The platform layer's device creation is the one caller.
void SetGfxDevice(GfxDevice* device);

// [SECTION] Free functions beside the device.

/// 0 or fewer bits give no depth, up to 16 the 16-bit format, more the 24-bit one.
DepthBufferFormat DepthBitsToFormat(int depthBits);

/// The projection as the device's clip space wants it. Unchanged on devices with the OpenGL convention;
/// otherwise, when rendering into a texture, row 1 is negated and row 2 becomes half row 2 plus half row 3.
Matrix4x4f GetGPUProjectionMatrix(const Matrix4x4f& projection, bool renderIntoTexture);
/// The rule above for a device with or without the OpenGL convention.
Matrix4x4f AdjustProjectionForClipSpace(const Matrix4x4f& projection, bool openGLConventions, bool renderIntoTexture);

/// While set, the fixed-function device may skip texture combiners and a property sheet equal to the ones it
/// applied last. The vertex-lit loop sets it while it draws and clears it around every point where state it does
/// not control may change; it reads as cleared while no loop sets it.
void SetCombinerReuseAllowed(bool allowed);
bool IsCombinerReuseAllowed();

/// Flag bits of ReloadAllResources.
namespace ReloadResourceFlags
{
    constexpr uint32_t ReleaseRenderTextures = 1;
    constexpr uint32_t ReloadShaders = 2;
    constexpr uint32_t ReloadTextures = 4;
    constexpr uint32_t All = 7;
} // namespace ReloadResourceFlags

/// The routines ReloadAllResources runs; the texture, shader and render-texture code install theirs. A missing
/// routine means there is nothing of that kind to reload.
struct ReloadResourceRoutines
{
    void (*reloadAllTextures)() = nullptr;
    void (*reloadAllShaders)() = nullptr;
    void (*releaseAllRenderTextures)() = nullptr;
};
void SetReloadResourceRoutines(const ReloadResourceRoutines& routines);

/// Re-uploads every texture (flag 4), reloads every shader (flag 2) and releases every render texture's surfaces
/// (flag 1), in that order.
void ReloadAllResources(uint32_t flags);
