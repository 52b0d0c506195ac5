/*
 * Translates engine requests into ES 1.1 calls through two layers: state objects built from
 * descriptors and kept in maps, and a record of the values last sent to the API. A create call
 * turns a descriptor into API enums, and the matching set call later sends what differs from the
 * record. Texture units keep a record of their own, and their matrices are settled just before a
 * draw, when the world and view matrices are known. InvalidateState makes the record unknown
 * again, so the next set calls send everything. State objects belong to the device, and callers
 * hold plain pointers to them.
 */
#pragma once
// The graphics device on OpenGL ES 1.1, the fixed-function API the platform falls back to when no ES 2.0 context
// can be made. Matrices go onto the API's matrix stacks, lights, material and fog onto its lighting and fog,
// texture stages onto the combine state of the texture units, texture-coordinate generation onto texture
// matrices fed with positions or normals, vertex buffers onto client arrays. There are no GPU programs. Every API
// state is shadowed, so a set operation calls the API only when the value changes.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLES11Functions.h"

#include <map>
#include <memory>

class DynamicGLESVBO;

/// Fills gGraphicsCaps from the current ES 1.1 context.
void ProbeGraphicsCapsGLES();

/// Runs the capability probe, then builds the device. The caller owns it.
class GfxDeviceGLES;
GfxDeviceGLES* CreateGfxDeviceGLES();

// Sizes m_Units, so a unit index must lie in 0 to 7. The driver may offer fewer units, which
// gGraphicsCaps.maxTextureCoords tells.
constexpr int kMaxTextureUnitsGLES = 8;
// The light arrays in ApiShadow spell out eight initial values. A larger count here would leave
// the added entries at zero, which reads as a known state and not as unknown, so the lists must
// grow with it.
constexpr int kMaxLightsGLES = 8;

/// What the device keeps per texture unit.
struct TextureUnitStateGLES
{
    // Sixty-four bits hold every 32-bit texture name and still leave -1 for "nothing known to be
    // bound".
    int64_t texture = -1;
    // All bits set stands for a word never applied. The first real word then differs and is sent,
    // which relies on no real word having that value.
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    // Unset differs from None: None is a real request for no generation, Unset means no request
    // was recorded yet.
    TexGenMode texGen = TexGenMode::Unset;
    Matrix4x4f matrix;
    // Describes the transform asked for, while identityLoaded describes what the API holds. The
    // two can differ until the matrices are loaded.
    bool identityMatrix = true;
    /// Whether the API's texture matrix of the unit holds the identity now.
    bool identityLoaded = false;
    /// Two-dimensional texturing is on for the unit.
    bool enabled = false;
    bool usesPositions = false;
    bool usesNormals = false;
    // Far outside any useful bias, so the first request differs even when it asks for 0.
    float bias = 1000000.0f;

    // Every field goes back to its initialiser above. A field added here needs a default that
    // means unknown or off, or a stale value would suppress a call after a reset.
    void Reset() { *this = TextureUnitStateGLES(); }
};

class GfxDeviceGLES : public GfxDevice
{
public:
    GfxDeviceGLES();
    // Defined out of line because DynamicGLESVBO is only declared here, and unique_ptr needs the
    // complete type to delete it.
    ~GfxDeviceGLES() override;

    // [SECTION] GfxDevice operations.

    void InvalidateState() override;
    // Also forgets which combiners were applied last, so the next SetTextureCombiners applies its
    // stages even while reuse is allowed.
    void ResetCachedPassState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    bool IsProjectionFlipped() const override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    // The reference matters to more than the alpha function: where the alpha test is flagged as
    // broken near zero, a Greater test against 0.01 is left off, while one against 0.02 is
    // applied.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetUserBackfaceMode(bool enable) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic) override;
    Matrix4x4f GetWorldViewMatrix() override;
    const Matrix4x4f* GetWorldMatrix() const override;
    const Matrix4x4f* GetViewMatrix() const override;
    const Matrix4x4f* GetProjectionMatrix() const override;
    const Matrix4x4f* GetDeviceProjectionMatrix() const override;

    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;
    // Of the tracking modes, AmbientAndDiffuse is the one the API can follow. Emission, for
    // example, logs an error.
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                     const ColorRGBAf& emissive, float shininess) override;
    void SetColor(const ColorRGBAf& color) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* values) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int* values) const override;

    // Returns null for stages the API cannot combine: more stages than the driver has units, a
    // multiply-add or multiply-subtract word in colour or alpha, or a cube texture. Callers must
    // check the result.
    TextureCombiners* CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                             const Tintforge::PropertySheet* properties, bool hasVertexColorOrLighting,
                                             bool usesAddSpecular) override;
    // Takes the pointer by reference and leaves it null. A null pointer is accepted, so the result
    // of a refused creation can be passed in.
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties) override;
    void SetTexture(int unit, TextureID texture, TextureDimension dimension) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap) override;
    // Sends nothing when the driver lacks the LOD bias extension, whatever the value.
    void SetTextureBias(int unit, float bias) override;
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override;
    // Null programs are accepted silently, since that is the only state this API has. Any other
    // program logs an error.
    void SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties) override;
    bool IsShaderActive() const override;
    void ReleaseGpuProgram(GpuProgram* program) override;

    // Switches off startLight and the lights above it; those below keep their state.
    void DisableLights(int startLight) override;
    // An index past the last light is ignored. Position and spot direction are sent on each call,
    // even when equal, because the API transforms them by the model-view matrix current at that
    // moment.
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const ColorRGBAf& ambient) override;
    void EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, RenderTextureFormat format,
                                                 bool powerOfTwo, bool cube, bool mipMap, int64_t& outSize) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, DepthBufferFormat format,
                                                 bool powerOfTwo, bool flag, int64_t& outSize) override;
    void DestroyRenderSurface(RenderSurfaceHandle& handle, int64_t size) override;
    bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace) override;
    RenderSurfaceHandle GetActiveRenderColorSurface() override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                           int mipCount) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, TextureFormat format,
                         int mipCount, uint32_t uploadFlags) override;
    bool IsValidTextureID(TextureID texture) const override;
    // Has to forget the name in the unit records as well: the API drops its binding on deletion,
    // and a later bind of the same name must not be skipped as redundant.
    void DeleteTexture(TextureID texture) override;

    void BeginFrame() override;
    void EndFrame() override;
    bool IsProgrammable() const override;
    void PresentFrame() override;
    bool IsValidState() const override;
    void FinishRendering() override;

    void ImmediateTexCoordAll(float s, float t) override;
    void ImmediateTexCoord(int unit, float s, float t) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // Comes after the draw's world, view and texture transforms are set, because matrices for
    // generated coordinates depend on them.
    void BeforeDrawCall(bool immediateMode) override;

    bool UnitUsesPositionTexGen(int unit) const override;
    bool UnitUsesNormalTexGen(int unit) const override;
    bool NeedsPositionTexGen() const override;
    bool NeedsNormalTexGen() const override;
    void ReloadResources() override;
    RenderTextureFormat GetDefaultRenderTextureFormat() override;

    // [SECTION] ES 1.1 device services.

    /// Sets the texture unit the API addresses, when it is not the active one already.
    void ActivateTextureUnit(int unit);
    // The index is not checked; it must be below kMaxTextureUnitsGLES.
    const TextureUnitStateGLES& GetUnitState(int unit) const { return m_Units[unit]; }
    /// The size of what draws and reads reach: the bound render surfaces, else the main framebuffer.
    bool GetCurrentTargetSize(int& width, int& height) const;

private:
    struct BlendStateGLES : DeviceBlendState
    {
        // One and zero copy the source unchanged, which is the same as no blending.
        GLenum srcFactor = GL_ONE;
        GLenum dstFactor = GL_ZERO;
        GLenum srcFactorAlpha = GL_ONE;
        GLenum dstFactorAlpha = GL_ZERO;
        /// Set when a factor has no ES 1.1 equivalent: blending stays off.
        const char* unsupportedMessage = nullptr;
        GLenum alphaFunc = GL_ALWAYS;
    };
    struct DepthStateGLES : DeviceDepthState
    {
        GLenum depthFunc = GL_LEQUAL;
    };
    // Holds one set of operations for both faces, as the API has no separate back-face stencil.
    // Wrapping increments and decrements become the saturating ones.
    struct StencilStateGLES : DeviceStencilState
    {
        GLenum func = GL_ALWAYS;
        GLenum fail = GL_KEEP;
        GLenum depthFail = GL_KEEP;
        GLenum pass = GL_KEEP;
    };
    struct RasterStateGLES : DeviceRasterState
    {
    };

    // The API state as the device last set it; -1 (or the listed values) means unknown.
    struct ApiShadow
    {
        // Switches and enums are kept as int so that -1 can stand beside the real values 0, 1 or a
        // GLenum.
        int depthFunc = -1;
        int depthWrite = -1;
        int depthTest = -1;
        int blending = -1;
        int srcFactor = -1;
        int dstFactor = -1;
        int srcFactorAlpha = -1;
        int dstFactorAlpha = -1;
        int alphaFunc = -1;
        // Alpha references lie in 0 to 1, so -1 matches none of them.
        float alphaValue = -1.0f;
        int alphaTest = -1;
        int stencilRef = -1;
        int stencilTest = -1;
        int cullMode = -1;
        // A bias of -1 is a plausible request, so these two use a value much further out.
        float offsetFactor = -1000.0f;
        float offsetUnits = -1000.0f;
        int colorWriteMask = -1;
        int normalization = -1;
        int scissor = -1;
        int lighting = -1;
        int colorMaterial = -1;
        ColorRGBAf materialDiffuse = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        ColorRGBAf materialAmbient = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        ColorRGBAf materialSpecular = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        ColorRGBAf materialEmission = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        float materialShininess = -1.0f;
        ColorRGBAf ambient = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        ColorRGBAf color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
        int activeTextureUnit = -1;
        // Position and spot direction have no entry here, since an equal value under another
        // model-view matrix is a different light.
        int lightEnabled[kMaxLightsGLES] = {-1, -1, -1, -1, -1, -1, -1, -1};
        float lightQuadAtten[kMaxLightsGLES] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        float lightSpotAngle[kMaxLightsGLES] = {-1000.0f, -1000.0f, -1000.0f, -1000.0f,
                                                -1000.0f, -1000.0f, -1000.0f, -1000.0f};
    };

    // The shadow passed in must be the one that belongs to the capability. Mixing them up would
    // make a later, needed call look redundant.
    void SetCapability(GLenum capability, int& shadow, bool enabled);
    void ApplyFrontFace();
    void UpdateTexGenMasks(int unit);
    // Compares the colour and alpha words separately, so a change of one does not resend the
    // other. When a Dot3RGBA colour word goes out, the alpha combine is not sent with it, because
    // that operation writes alpha too.
    void ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord);
    void LoadTextureMatrices();
    bool IsActiveColorSurfaceDepthFormat() const;
    GLuint GetSurfaceFramebuffer();
    void BindMainFramebufferAfterSurfaces();

    ApiShadow m_Shadow;
    TextureUnitStateGLES m_Units[kMaxTextureUnitsGLES];
    uint32_t m_PositionTexGenMask = 0;
    uint32_t m_NormalTexGenMask = 0;
    bool m_AppBackfaceMode = false;
    bool m_UserBackfaceMode = false;

    // The API knows only the combined model-view matrix, so world and view are kept apart here for
    // the getters and for coordinate generation.
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    int m_Viewport[4] = {};
    int m_ScissorRect[4] = {};

    // A set call can compare these pointers before it looks at single values. InvalidateState has
    // to clear them together with the shadow, otherwise the same object set again would send
    // nothing to a fresh context.
    const DeviceBlendState* m_CurrentBlendState = nullptr;
    float m_CurrentAlphaRef = -1.0f;
    const DeviceDepthState* m_CurrentDepthState = nullptr;
    const DeviceStencilState* m_CurrentStencilState = nullptr;
    const DeviceRasterState* m_CurrentRasterState = nullptr;
    // Remembered with the property sheet beside it: both must match before an apply may be
    // skipped, and only while combiner reuse is allowed.
    const TextureCombiners* m_LastCombiners = nullptr;
    const Tintforge::PropertySheet* m_LastCombinerProperties = nullptr;

    std::vector<uint16_t> m_QuadIndices;
    GLuint m_SurfaceFramebuffer = 0;
    RenderSurfaceHandle m_ActiveColorSurface = nullptr;
    RenderSurfaceHandle m_ActiveDepthSurface = nullptr;
    int m_ActiveCubeFace = 0;

    // Map nodes stay where they are when others are added, so the pointers handed out and the
    // current-state pointers above remain valid as long as their entries exist.
    std::map<GfxBlendState, BlendStateGLES> m_BlendStates;
    std::map<GfxDepthState, DepthStateGLES> m_DepthStates;
    std::map<GfxStencilState, StencilStateGLES> m_StencilStates;
    std::map<GfxRasterState, RasterStateGLES> m_RasterStates;
    std::unique_ptr<DynamicGLESVBO> m_DynamicVBO;
};
