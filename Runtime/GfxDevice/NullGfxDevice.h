/*
 * The overrides come in a few kinds. Some setters store a value that a getter hands back; others
 * drop their arguments, and the related queries then give a fixed answer. Creators answer null,
 * apart from the four state objects, which are real because callers keep pointers to them, and the
 * dynamic buffer, which is a real object that refuses each request. Fog and immediate-mode
 * vertices are kept in members inherited from GfxDevice, so their remaining handling is the base
 * class's.
 */
#pragma once
// The device that draws nothing: what GetGfxDevice answers while no graphics device exists (the tools, headless
// tests, a player before its context). Every operation is accepted and does nothing; what it is asked to
// remember (matrices, viewport, scissor, render targets, fog) it answers back, creates no API object and uploads
// nothing, so callers need not ask whether a device exists. Main thread only.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>

class NullGfxDevice final : public GfxDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void InvalidateState() override;
    // Nothing to forget: the state setters below keep no record of what was set last.
    void ResetCachedPassState() override {}
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override {}
    // Only the flag is kept; the stored projection matrix is not changed by it.
    void SetProjectionFlipped(bool flipped) override { m_ProjectionFlipped = flipped; }
    bool IsProjectionFlipped() const override { return m_ProjectionFlipped; }

    // The device owns what these four return: callers must not delete the pointers, nor use them
    // after the device is gone.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // The setters for the four states never read the pointer, so no current state can be asked for
    // afterwards.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override {}
    void SetRasterState(const DeviceRasterState* state) override {}
    void SetDepthState(const DeviceDepthState* state) override {}
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override {}
    void SetUserBackfaceMode(bool enable) override {}

    // Holds until the next SetViewMatrix or InvalidateState, which both reset it.
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic) override;
    // Multiplied anew on each call, so it follows the latest view and world matrices.
    Matrix4x4f GetWorldViewMatrix() override;
    // These getters point at the device's own members: what they show changes with the next setter
    // or InvalidateState, so copy the matrix to keep a value.
    const Matrix4x4f* GetWorldMatrix() const override { return &m_World; }
    const Matrix4x4f* GetViewMatrix() const override { return &m_View; }
    const Matrix4x4f* GetProjectionMatrix() const override { return &m_Projection; }
    // The same matrix as GetProjectionMatrix, since there is no API whose clip space would need a
    // conversion.
    const Matrix4x4f* GetDeviceProjectionMatrix() const override { return &m_Projection; }

    void SetNormalizationBackface(NormalizationMode mode, bool backface) override {}
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override {}
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                     const ColorRGBAf& emissive, float shininess) override
    {
    }
    void SetColor(const ColorRGBAf& color) override {}
    void SetViewport(int x, int y, int width, int height) override;
    // Writes four ints in the order x, y, width, height, so values needs room for all of them;
    // zeros before the first SetViewport.
    void GetViewport(int* values) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    // Clears the flag alone; GetScissorRect still answers the last rectangle.
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int* values) const override;

    /// Null: no pass runs in fixed function here.
    TextureCombiners* CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                             const Tintforge::PropertySheet* properties, bool hasVertexColorOrLighting,
                                             bool usesAddSpecular) override
    {
        return nullptr;
    }
    // Leaves the caller's pointer null.
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties) override {}
    void SetTexture(int unit, TextureID texture, TextureDimension dimension) override {}
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap) override
    {
    }
    void SetTextureBias(int unit, float bias) override {}
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override
    {
    }
    void SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties) override {}
    // SetShaders keeps neither program, so the answer holds even right after it was called with
    // two.
    bool IsShaderActive() const override { return false; }
    void ReleaseGpuProgram(GpuProgram* program) override {}

    void DisableLights(int startLight) override {}
    void SetLight(int light, const GfxVertexLight& data) override {}
    void SetAmbient(const ColorRGBAf& ambient) override {}
    void EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density) override;
    void DisableFog() override;

    /// Null: there is no vertex storage to make.
    VBO* CreateVBO() override { return nullptr; }
    // Takes ownership of the buffer; null is allowed, and is what CreateVBO here hands out.
    void DeleteVBO(VBO* vbo) override;
    /// A buffer that never gives a chunk: its callers draw nothing.
    DynamicVBO& GetDynamicVBO() override;

    /// Null: no surface can be made.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, RenderTextureFormat format,
                                                 bool powerOfTwo, bool cube, bool mipMap, int64_t& outSize) override;
    // Like the colour version, sets outSize to 0 so that a caller adding up surface memory counts
    // nothing.
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, DepthBufferFormat format,
                                                 bool powerOfTwo, bool flag, int64_t& outSize) override;
    // Nulls the caller's handle so it cannot be used again; the size is not needed, as creation
    // reported 0.
    void DestroyRenderSurface(RenderSurfaceHandle& handle, int64_t size) override { handle = nullptr; }
    // True when the colour or depth handle differs from the active one, false when both are the
    // same and nothing is stored.
    bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace) override;
    RenderSurfaceHandle GetActiveRenderColorSurface() override { return m_ActiveColor; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveDepth; }

    // The uploads never read data, so its size need not match the format or the dimensions here.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels) override
    {
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format) override
    {
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                           int mipCount) override
    {
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, TextureFormat format,
                         int mipCount, uint32_t uploadFlags) override
    {
    }
    /// False: the device knows no texture.
    bool IsValidTextureID(TextureID texture) const override { return false; }
    void DeleteTexture(TextureID texture) override {}

    void BeginFrame() override {}
    void EndFrame() override {}
    bool IsProgrammable() const override { return false; }
    void PresentFrame() override {}
    // True although nothing is drawn, so a loop that checks the state before going on does not
    // stop.
    bool IsValidState() const override { return true; }
    void FinishRendering() override {}

    // Dropped, while the vertices themselves are still collected by the base class until
    // ImmediateEnd clears them.
    void ImmediateTexCoordAll(float s, float t) override {}
    /// Forgets the buffered vertices.
    void ImmediateEnd() override { m_Immediate.vertices.clear(); }

    /// False: there is nothing to read.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override { return false; }
    // The image's rows stay untouched, so the caller must look at the answer before using them.
    bool ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        return false;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override
    {
    }
    void BeforeDrawCall(bool immediateMode) override {}

    // SetTextureTransform drops its texGen mode, so no unit ever counts as generating coordinates;
    // the unit number is not checked.
    bool UnitUsesPositionTexGen(int unit) const override { return false; }
    bool UnitUsesNormalTexGen(int unit) const override { return false; }
    bool NeedsPositionTexGen() const override { return false; }
    bool NeedsNormalTexGen() const override { return false; }
    void ReloadResources() override {}

private:
    // Only declared here, which keeps its containers out of the header and requires the destructor
    // to be defined in the source file.
    struct StateObjects;

    // Sole owner of the state objects and the dynamic buffer; pointers and references to them end
    // with it.
    std::unique_ptr<StateObjects> m_States;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // x, y, width, height, as in the scissor rectangle below.
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    // Separate from the rectangle: on after SetScissorRect, off after DisableScissor.
    bool m_ScissorEnabled = false;
    bool m_ProjectionFlipped = false;
    // The handles last given to SetRenderTargets; compared and answered back, never freed here.
    RenderSurfaceHandle m_ActiveColor = nullptr;
    RenderSurfaceHandle m_ActiveDepth = nullptr;
};

/// The process-wide device that draws nothing, made on first use.
NullGfxDevice& GetNullGfxDevice();
