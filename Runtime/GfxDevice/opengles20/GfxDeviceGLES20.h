#pragma once
// The graphics device on OpenGL ES 2.0. ES 2.0 has no fixed-function pipeline, so the device records every
// fixed-function request (lights, material, fog, texture stages, texture coordinate generation, alpha test,
// constant colour) and at BeforeDrawCall runs the pass's own GLSL program or one chosen for the recorded state,
// then uploads the built-in uniforms. Every API state is shadowed; SetStateShadowing(false) makes every set
// operation reach the API, which rules the shadow out when hunting a rendering fault.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <map>
#include <memory>

class GfxDeviceGLES20;

/// Options of the capability probe. Tests use them to stand in for hardware this machine does not have.
struct GLES20ProbeOptions
{
    /// Used in place of the context's renderer text when set.
    const char* rendererOverride = nullptr;
    /// The hardware generation of the platform; 0 when the platform has none.
    int32_t deviceGeneration = 0;
};

/// Fills gGraphicsCaps from the current ES 2.0 context.
void ProbeGraphicsCapsGLES20(const GLES20ProbeOptions& options);

/// Runs the capability probe, then builds the device. The caller owns it.
GfxDeviceGLES20* CreateGfxDeviceGLES20(const GLES20ProbeOptions& options = GLES20ProbeOptions());

/// Chooses and binds the GLSL program of each draw. The GLSL program code serves passes with their own program,
/// the fixed-function generator the others.
class GLES20DrawProgramProvider
{
public:
    virtual ~GLES20DrawProgramProvider() = default;

    /// Binds the draw's program through GfxDeviceGLES20::BindProgram and uploads its parameters. passProgram is
    /// the pass's GLSL program, or null for fixed function (the recorded state is GetFixedFunctionState()).
    /// Returns the program's device-matrix locations, or null when nothing could be bound. The table must be the
    /// bound program's own: the device remembers in it what that program last received.
    virtual const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                                       const Tintforge::PropertySheet* properties) = 0;
    /// The context was recreated: every cached program is gone.
    virtual void ForgetCachedPrograms() {}
};

/// What the device keeps per texture unit.
struct TextureUnitStateGLES20
{
    static constexpr TextureID kNoTexture = 0xFFFFFFFFu;

    TextureID texture = kNoTexture;
    TextureDimension dimension = TextureDimension::None;
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    ColorRGBAf constantColor = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    TexGenMode texGen = TexGenMode::Unset;
    Matrix4x4f matrix;
    float bias = 1000000.0f;
    bool identityMatrix = true;
    /// Texture generation from positions (object and eye linear).
    bool usesPositions = false;
    /// Texture generation from normals (sphere map and the cube modes).
    bool usesNormals = false;

    void Reset() { *this = TextureUnitStateGLES20(); }
};

constexpr int kMaxTextureUnitsGLES20 = 8;
constexpr int kMaxLightsGLES20 = 4;

/// The fixed-function state the device recorded; a generated program is chosen from it.
struct FixedFunctionStateGLES20
{
    /// Alpha test emulated in the fragment program; Disabled means none.
    CompareFunction alphaTest = CompareFunction::Disabled;
    float alphaReference = -1.0f;
    TextureUnitStateGLES20 units[kMaxTextureUnitsGLES20];
    int unitCount = 0;
    /// Bit per unit: texture coordinates from positions, from normals.
    uint32_t positionTexGenMask = 0;
    uint32_t normalTexGenMask = 0;
    int lightCount = 0;
    LightType lightTypes[kMaxLightsGLES20] = {LightType::Directional, LightType::Directional, LightType::Directional,
                                              LightType::Directional};
    bool lighting = false;
    bool separateSpecular = false;
    ColorMaterialMode colorMaterial = ColorMaterialMode::Disabled;
    /// Ambient, specular and emission keep alpha 1; diffuse keeps its own.
    ColorRGBAf materialAmbient = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    ColorRGBAf materialDiffuse = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    ColorRGBAf materialSpecular = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    ColorRGBAf materialEmission = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    /// Already clamped and scaled to 0..128.
    float materialShininess = -1.0f;
    ColorRGBAf constantColor = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    ColorRGBAf ambient = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    NormalizationMode normalization = NormalizationMode::None;
    /// The current draw supplies vertex colours (set by the vertex buffers at each draw).
    bool vertexColorsActive = true;
};

class GfxDeviceGLES20 : public GfxDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    // [SECTION] GfxDevice operations.

    void InvalidateState() override;
    void ResetCachedPassState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    bool IsProjectionFlipped() const override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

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

    TextureCombiners* CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                             const Tintforge::PropertySheet* properties, bool hasVertexColorOrLighting,
                                             bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties) override;
    void SetTexture(int unit, TextureID texture, TextureDimension dimension) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override;
    void SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties) override;
    bool IsShaderActive() const override;
    void ReleaseGpuProgram(GpuProgram* program) override;

    void DisableLights(int startLight) override;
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
    void DeleteTexture(TextureID texture) override;

    void BeginFrame() override;
    void EndFrame() override;
    bool IsProgrammable() const override;
    void PresentFrame() override;
    bool IsValidState() const override;
    void FinishRendering() override;

    void ImmediateTexCoordAll(float s, float t) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;

    bool UnitUsesPositionTexGen(int unit) const override;
    bool UnitUsesNormalTexGen(int unit) const override;
    bool NeedsPositionTexGen() const override;
    bool NeedsNormalTexGen() const override;
    void ReloadResources() override;
    RenderTextureFormat GetDefaultRenderTextureFormat() override;

    // [SECTION] ES 2.0 device services.

    /// Makes the program current; a program that is already bound is counted as a skipped bind.
    void BindProgram(GLuint program);
    /// Sets the texture unit the API addresses, when it is not the active one already.
    void ActivateTextureUnit(int unit);
    /// The size of what draws and reads reach: the bound render surfaces, else the main framebuffer. False when
    /// the platform does not know the main framebuffer's size.
    bool GetCurrentTargetSize(int& width, int& height) const;

    /// Off: every set operation reaches the API, as if nothing were cached. For hunting rendering faults.
    void SetStateShadowing(bool enabled) { m_StateShadowing = enabled; }
    bool IsStateShadowing() const { return m_StateShadowing; }

    /// Installs (or removes, with null) what chooses the GLSL program of each draw. The device starts with its
    /// own, which runs the passes' GLSL programs and generates programs for fixed-function state.
    void SetDrawProgramProvider(GLES20DrawProgramProvider* provider) { m_ProgramProvider = provider; }
    GLES20DrawProgramProvider* GetDrawProgramProvider() const { return m_ProgramProvider; }
    /// Set by the vertex buffers at each draw: whether the draw supplies vertex colours.
    void SetVertexColorsActive(bool active) { m_FF.vertexColorsActive = active; }

    const FixedFunctionStateGLES20& GetFixedFunctionState() const { return m_FF; }
    /// The program and properties of the pass, kept by SetShaders.
    GpuProgram* GetPassProgram() const { return m_PassProgram; }
    const Tintforge::PropertySheet* GetPassProperties() const { return m_PassProperties; }
    /// The device-matrix table the last draw used.
    const DeviceMatrixParamTable* GetDeviceMatrixParams() const { return m_DeviceMatrixParams; }
    /// The texture matrix of a unit as the last draw uploaded it.
    const Matrix4x4f& GetUploadedTextureMatrix(int unit) const { return m_UploadedTextureMatrices[unit]; }

private:
    struct BlendStateGLES20 : DeviceBlendState
    {
        GLenum srcFactor = GL_ONE;
        GLenum dstFactor = GL_ZERO;
        GLenum srcFactorAlpha = GL_ONE;
        GLenum dstFactorAlpha = GL_ZERO;
        bool blendingOff = true;
    };
    struct DepthStateGLES20 : DeviceDepthState
    {
        bool depthTest = true;
        GLenum depthFunc = GL_LEQUAL;
    };
    struct StencilStateGLES20 : DeviceStencilState
    {
        GLenum funcFront = GL_ALWAYS;
        GLenum failFront = GL_KEEP;
        GLenum depthFailFront = GL_KEEP;
        GLenum passFront = GL_KEEP;
        GLenum funcBack = GL_ALWAYS;
        GLenum failBack = GL_KEEP;
        GLenum depthFailBack = GL_KEEP;
        GLenum passBack = GL_KEEP;
    };
    struct RasterStateGLES20 : DeviceRasterState
    {
    };

    // The API state as the device last set it; -1 (or the listed values) means unknown.
    struct ApiShadow
    {
        int blending = -1;
        GLenum srcFactor = 0;
        GLenum dstFactor = 0;
        GLenum srcFactorAlpha = 0;
        GLenum dstFactorAlpha = 0;
        int colorWriteMask = -1;
        int depthTest = -1;
        GLenum depthFunc = 0;
        int depthWrite = -1;
        int stencilTest = -1;
        int cullMode = -1;
        int polygonOffset = -1;
        float offsetFactor = -1000.0f;
        float offsetUnits = -1000.0f;
        int scissor = -1;
        int activeTextureUnit = -1;
        int64_t boundProgram = -1;
    };

    bool Changed(int shadow, int value) const { return !m_StateShadowing || shadow != value; }
    bool Changed(float shadow, float value) const { return !m_StateShadowing || shadow != value; }
    void SetCapability(GLenum capability, int& shadow, bool enabled);
    void ApplyFrontFace();
    void UpdateTexGenMasks();
    bool IsActiveColorSurfaceDepthFormat() const;
    void UploadDeviceMatrices(const DeviceMatrixParamTable& table);
    void ComputeTextureMatrix(int unit, Matrix4x4f& out);
    void DisableVertexAttributes();

    bool m_StateShadowing = true;
    ApiShadow m_Shadow;
    FixedFunctionStateGLES20 m_FF;
    int m_FrontFaceShadow = -1;
    bool m_AppBackfaceMode = false;
    bool m_UserBackfaceMode = false;
    GLuint m_Framebuffer = 0;

    int m_Viewport[4] = {0, 0, 0, 0};
    int m_ScissorRect[4] = {0, 0, 0, 0};

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    /// Feeds the built-in uniforms.
    Matrix4x4f m_ProjectionMatrix;
    /// What GetProjectionMatrix and GetDeviceProjectionMatrix return.
    Matrix4x4f m_DeviceProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    /// Bit 1 world, bit 2 view, bit 4 projection.
    uint32_t m_MatrixDirty = 7;
    Matrix4x4f m_UploadedTextureMatrices[kMaxTextureUnitsGLES20];

    const DeviceMatrixParamTable* m_DeviceMatrixParams = nullptr;
    GpuProgram* m_PassProgram = nullptr;
    const Tintforge::PropertySheet* m_PassProperties = nullptr;
    GLES20DrawProgramProvider* m_ProgramProvider = nullptr;
    std::unique_ptr<GLES20DrawProgramProvider> m_OwnProgramProvider;

    const DeviceBlendState* m_CurrentBlendState = nullptr;
    float m_CurrentAlphaRef = 0.0f;
    const DeviceDepthState* m_CurrentDepthState = nullptr;
    const DeviceStencilState* m_CurrentStencilState = nullptr;
    int m_CurrentStencilRef = 0;
    const DeviceRasterState* m_CurrentRasterState = nullptr;

    RenderSurfaceHandle m_ActiveColorSurface = nullptr;
    RenderSurfaceHandle m_ActiveDepthSurface = nullptr;
    int m_ActiveCubeFace = 0;

    std::unique_ptr<DynamicVBO> m_DynamicVBO;
    /// Two triangles per quad for immediate-mode quads, for 256 quads.
    std::vector<uint16_t> m_QuadIndices;

    std::map<GfxBlendState, BlendStateGLES20> m_BlendStates;
    std::map<GfxDepthState, DepthStateGLES20> m_DepthStates;
    std::map<GfxStencilState, StencilStateGLES20> m_StencilStates;
    std::map<GfxRasterState, RasterStateGLES20> m_RasterStates;
};
