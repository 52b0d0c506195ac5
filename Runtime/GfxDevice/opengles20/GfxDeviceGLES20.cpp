/*
 * Implements the OpenGL ES 2.0 device as a layer of recorded state over the API. State setters
 * compare a request with m_Shadow and the m_Current pointers to avoid repeating calls, while
 * lights, materials and texture stages are recorded in m_FF and m_BuiltinParamValues for the draw
 * to read. The Create functions translate descriptors once into cached objects, which the Set
 * functions apply by pointer. Code that changes API state behind these records must correct them
 * or call InvalidateState, or a later call may be skipped although it is needed. A recreated
 * context goes through ReloadResources.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20Enums.h"
#include "Runtime/GfxDevice/opengles20/GLES20ProgramProvider.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>

// Index of this file:
// [SECTION] Construction and invalidation
// [SECTION] Clearing
// [SECTION] State objects
// [SECTION] Matrices, winding and fixed-function values
// [SECTION] Lights and fog
// [SECTION] Texture units and combiners
// [SECTION] Buffers, surfaces and textures
// [SECTION] Frames and queries

namespace
{
    // The list covers 256 quads of four vertices, which gives 1536 indices with 1023 as the
    // highest. Indices are 16 bits wide, so this constant cannot go above 16384.
    constexpr int kQuadIndexListQuads = 256;

    // Unit-less constants of the light attenuation.
    constexpr float kPi = 3.1415927f;

    Vector4f ToVector(const ColorRGBAf& color)
    {
        return Vector4f(color.r, color.g, color.b, color.a);
    }

    // An invalid function is reported and inOut is rewritten to less-equal, so the stored
    // descriptor agrees with the value given to the API. For a valid function inOut is left alone,
    // so callers pass a field that already holds it.
    GLenum CheckedCompare(CompareFunction function, CompareFunction& inOut)
    {
        GLenum value = GL_ALWAYS;
        if (!GLES20Enums::ToGL(function, value))
        {
            FENRA_ERROR(FormatString("Invalid compare function %d, using less-equal", static_cast<int>(function)));
            inOut = CompareFunction::LessEqual;
            GLES20Enums::ToGL(inOut, value);
        }
        return value;
    }

    // Corrects the factor in place. Callers pass One as the fallback for sources and Zero for
    // destinations, so a descriptor with both factors invalid ends up writing the source colour
    // unchanged.
    GLenum CheckedBlend(BlendMode& mode, BlendMode fallback)
    {
        GLenum value = GL_ONE;
        if (!GLES20Enums::ToGL(mode, value))
        {
            FENRA_ERROR(FormatString("Invalid blend factor %d", static_cast<int>(mode)));
            mode = fallback;
            GLES20Enums::ToGL(mode, value);
        }
        return value;
    }

    GLenum CheckedStencilOp(StencilOperation& operation)
    {
        GLenum value = GL_KEEP;
        if (!GLES20Enums::ToGL(operation, value))
        {
            FENRA_ERROR(FormatString("Invalid stencil operation %d, using keep", static_cast<int>(operation)));
            operation = StencilOperation::Keep;
            value = GL_KEEP;
        }
        return value;
    }
} // namespace

// [SECTION] Construction and invalidation

GfxDeviceGLES20::GfxDeviceGLES20()
{
    m_ChooseTextureUpload = &ChooseUploadFormatGLES20;
    m_ReleaseApiBindings = &ReleaseVertexArrayGLES20;
    m_QuadIndices.reserve(kQuadIndexListQuads * 6);
    for (int quad = 0; quad < kQuadIndexListQuads; ++quad)
    {
        // Each quad becomes two triangles that share the corners first and first + 2. Quad 1
        // starts at vertex 4 and gives 5, 6, 4 and 6, 7, 4.
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        const uint16_t quadIndices[6] = {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                                         static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3), first};
        m_QuadIndices.insert(m_QuadIndices.end(), quadIndices, quadIndices + 6);
    }

    PrintConsole("Creating OpenGLES2.0 graphics device\n");
    // This already makes GL calls, FrontFace among them, so a context must be current when the
    // device is constructed.
    InvalidateState();
    m_Stats.ClearCounters();
    m_Renderer = GfxRenderer::OpenGLES20;
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
    // The unique pointer owns the default provider; m_ProgramProvider is a plain pointer that can
    // name a different one, whose lifetime is not managed here.
    m_OwnProgramProvider = std::make_unique<GLES20ProgramProvider>();
    m_ProgramProvider = m_OwnProgramProvider.get();
}

// The default program provider is a member, so it is destroyed after this body and deletes its
// programs then. The context must still be current at that point if the GL functions are loaded.
GfxDeviceGLES20::~GfxDeviceGLES20()
{
    if (m_Framebuffer != 0 && gGLES2.DeleteFramebuffers != nullptr)
        FENRA_GL_CHK(gGLES2.DeleteFramebuffers(1, &m_Framebuffer));
}

// Forgets what is known about the API state, so that the next setters send their values again.
// Winding and vertex attributes are brought into line at once; the viewport, scissor rectangle,
// matrices and lights are only reset in the records, and the caller has to set them again.
void GfxDeviceGLES20::InvalidateState()
{
    m_FogParams.Invalidate();
    // Clearing the shadow is not enough by itself. The m_Current pointers further down must be
    // cleared too, because the state setters return on a matching pointer before they look at the
    // shadow.
    m_Shadow = ApiShadow();

    // The device's framebuffer object stays: it is still a valid name of this context. ReloadResources forgets
    // it when the context itself was recreated.
    for (TextureUnitStateGLES20& unit : m_FF.units)
        unit.Reset();
    m_FF.unitCount = 0;
    m_FF.positionTexGenMask = 0;
    m_FF.normalTexGenMask = 0;
    m_FF.alphaTest = CompareFunction::Disabled;
    m_FF.alphaReference = -1.0f;
    m_FF.lightCount = 0;
    for (LightType& type : m_FF.lightTypes)
        type = LightType::Directional;
    m_FF.lighting = false;
    m_FF.separateSpecular = false;
    m_FF.colorMaterial = ColorMaterialMode::Disabled;
    // Components of -1 lie outside the normal colour range, so these fields cannot be mistaken for
    // a colour somebody set.
    const ColorRGBAf unset(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FF.materialAmbient = unset;
    m_FF.materialDiffuse = unset;
    m_FF.materialSpecular = unset;
    m_FF.materialEmission = unset;
    m_FF.materialShininess = -1.0f;
    m_FF.constantColor = unset;
    m_FF.ambient = unset;
    m_FF.normalization = NormalizationMode::None;
    m_FF.vertexColorsActive = true;

    m_AppBackfaceMode = false;
    m_UserBackfaceMode = false;
    // The value -1 is neither GL_CW nor GL_CCW, so the call below is bound to send the winding.
    m_FrontFaceShadow = -1;
    ApplyFrontFace();

    // References handed out by GetDynamicVBO end here; the next call to it creates a new object.
    m_DynamicVBO.reset();
    for (int i = 0; i < 4; ++i)
    {
        m_Viewport[i] = 0;
        m_ScissorRect[i] = 0;
    }
    m_PassProgram = nullptr;
    m_PassProperties = nullptr;

    m_CurrentBlendState = nullptr;
    m_CurrentDepthState = nullptr;
    m_CurrentStencilState = nullptr;
    m_CurrentRasterState = nullptr;

    DisableVertexAttributes();

    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_DeviceProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // Marks all three matrices as changed: 1 is the world matrix, 2 the view and 4 the projection.
    m_MatrixDirty = 7;

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    const Vector4f one(1.0f, 1.0f, 1.0f, 1.0f);
    // Relies on FFMaterialEmission and the four vectors after it being neighbours in the
    // enumeration. Inserting a value between them would change which vectors are set to one.
    for (int i = 0; i < 5; ++i)
        values.SetVector(BuiltinVector::FFMaterialEmission + i, one);
    values.SetVector(BuiltinVector::FFAlphaTestReference, Vector4f());
    values.SetVector(BuiltinVector::FFFogColor, Vector4f());
    values.SetVector(BuiltinVector::FFFogParams, Vector4f());
    values.SetVector(BuiltinVector::FFColor, one);
    for (int unit = 0; unit < kMaxTextureUnitsGLES20; ++unit)
        values.SetVector(BuiltinVector::FFTextureEnvColor0 + unit, Vector4f());
}

void GfxDeviceGLES20::DisableVertexAttributes()
{
    UnbindVertexAttributesGLES20();
}

void GfxDeviceGLES20::ResetCachedPassState() {}

// [SECTION] Clearing

void GfxDeviceGLES20::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // GL write masks limit a clear, so each requested buffer first has its mask opened. An enabled
    // scissor test limits it as well and is left as it is, so only that rectangle is cleared. The
    // colour part is dropped while a depth-format texture is the colour surface; if nothing else
    // was requested, bits stays 0 and no clear is issued.
    GLbitfield bits = 0;
    if ((clearFlags & ClearFlags::Color) != 0 && !IsActiveColorSurfaceDepthFormat())
    {
        bits |= GL_COLOR_BUFFER_BIT;
        if (Changed(m_Shadow.colorWriteMask, static_cast<int>(ColorWriteMask::All)))
        {
            FENRA_GL_CHK(gGLES2.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            m_Shadow.colorWriteMask = ColorWriteMask::All;
        }
        // The mask was changed behind the current blend state. Without this reset, setting the
        // same object again would return early and leave writes to all channels on.
        m_CurrentBlendState = nullptr;
        FENRA_GL_CHK(gGLES2.ClearColor(color.r, color.g, color.b, color.a));
    }
    if ((clearFlags & ClearFlags::Depth) != 0)
    {
        bits |= GL_DEPTH_BUFFER_BIT;
        if (Changed(m_Shadow.depthWrite, 1))
        {
            FENRA_GL_CHK(gGLES2.DepthMask(GL_TRUE));
            m_Shadow.depthWrite = 1;
        }
        // The same holds for depth: a state with depth writes off must get past the pointer check
        // after a clear, or the mask would stay open.
        m_CurrentDepthState = nullptr;
        FENRA_GL_CHK(gGLES2.ClearDepthf(depth));
    }
    if ((clearFlags & ClearFlags::Stencil) != 0)
    {
        // The stencil write mask limits a clear as the colour and depth masks do; a state that writes no stencil
        // bits would otherwise leave the buffer as it was.
        bits |= GL_STENCIL_BUFFER_BIT;
        // The stencil mask has no shadow, so it is sent on every stencil clear. The next enabled
        // stencil state puts its own mask back.
        FENRA_GL_CHK(gGLES2.StencilMask(0xFFFFFFFFu));
        m_CurrentStencilState = nullptr;
        FENRA_GL_CHK(gGLES2.ClearStencil(stencil));
    }
    if (bits != 0)
        FENRA_GL_CHK(gGLES2.Clear(bits));
}

// True while a depth-format render texture stands in the place of the colour surface. Clear then
// leaves colour out, and SetBlendState masks off all channels.
bool GfxDeviceGLES20::IsActiveColorSurfaceDepthFormat() const
{
    return m_ActiveColorSurface != nullptr && m_ActiveColorSurface->colorSurface &&
           IsDepthRenderTextureFormat(m_ActiveColorSurface->format);
}

void GfxDeviceGLES20::SetProjectionFlipped(bool flipped) {}

bool GfxDeviceGLES20::IsProjectionFlipped() const
{
    return false;
}

// [SECTION] State objects

DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptors share one object, which lets SetBlendState detect a repeated state by
    // comparing pointers. The object lives in m_BlendStates, so the device owns it and callers
    // must not delete it.
    auto found = m_BlendStates.find(state);
    if (found != m_BlendStates.end())
        return &found->second;

    BlendStateGLES20 created;
    GfxBlendState& source = created.sourceState;
    source = state;
    created.srcFactor = CheckedBlend(source.srcBlend, BlendMode::One);
    created.dstFactor = CheckedBlend(source.dstBlend, BlendMode::Zero);
    created.srcFactorAlpha = CheckedBlend(source.srcBlendAlpha, BlendMode::One);
    created.dstFactorAlpha = CheckedBlend(source.dstBlendAlpha, BlendMode::Zero);
    if (static_cast<int>(source.alphaTest) < 0 || source.alphaTest >= CompareFunction::Count)
    {
        FENRA_ERROR(FormatString("Invalid alpha test function %d", static_cast<int>(source.alphaTest)));
        source.alphaTest = CompareFunction::Disabled;
    }
    // Bits outside the colour channels are dropped, since a mask carrying extra bits would not
    // compare equal to ColorWriteMask::All in SetBlendState.
    source.renderTargetWriteMask &= ColorWriteMask::All;
    // Computed after the checks, so it reflects the corrected factors rather than the ones the
    // caller gave.
    created.blendingOff = source.IsBlendingOff();
    // Keyed by what the caller gave, so the same descriptor finds this object again.
    return &m_BlendStates.emplace(state, created).first->second;
}

DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_DepthStates.find(state);
    if (found != m_DepthStates.end())
        return &found->second;

    DepthStateGLES20 created;
    created.sourceState = state;
    // Any non-zero value becomes 1, because SetDepthState compares this number with the shadow,
    // where Clear also records open depth writes as 1.
    created.sourceState.depthWrite = state.depthWrite != 0 ? 1 : 0;
    created.depthFunc = CheckedCompare(state.depthFunc, created.sourceState.depthFunc);
    // "Never" is a real test that passes nothing; only "disabled" switches the test off.
    created.depthTest = created.sourceState.depthFunc != CompareFunction::Disabled;
    return &m_DepthStates.emplace(state, created).first->second;
}

DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    auto found = m_StencilStates.find(state);
    if (found != m_StencilStates.end())
        return &found->second;

    StencilStateGLES20 created;
    GfxStencilState& source = created.sourceState;
    source = state;
    // The function is read from the caller's descriptor while a correction goes into the copy. The
    // stencil operations are read and corrected in the copy itself, so the copy matches the GL
    // values afterwards.
    created.funcFront = CheckedCompare(state.stencilFuncFront, source.stencilFuncFront);
    created.failFront = CheckedStencilOp(source.stencilFailOpFront);
    created.depthFailFront = CheckedStencilOp(source.depthFailOpFront);
    created.passFront = CheckedStencilOp(source.stencilPassOpFront);
    created.funcBack = CheckedCompare(state.stencilFuncBack, source.stencilFuncBack);
    created.failBack = CheckedStencilOp(source.stencilFailOpBack);
    created.depthFailBack = CheckedStencilOp(source.depthFailOpBack);
    created.passBack = CheckedStencilOp(source.stencilPassOpBack);
    return &m_StencilStates.emplace(state, created).first->second;
}

DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& state)
{
    auto found = m_RasterStates.find(state);
    if (found != m_RasterStates.end())
        return &found->second;

    RasterStateGLES20 created;
    created.sourceState = state;
    if (static_cast<int>(state.cullMode) < 0 || state.cullMode >= CullMode::Count)
    {
        FENRA_ERROR(FormatString("Invalid cull mode %d, using back", static_cast<int>(state.cullMode)));
        created.sourceState.cullMode = CullMode::Back;
    }
    return &m_RasterStates.emplace(state, created).first->second;
}

// The shadow holds 1 for enabled and 0 for disabled, and it is written only after the API call.
// Every capability needs a shadow field of its own, or one switch would hide the change of
// another.
void GfxDeviceGLES20::SetCapability(GLenum capability, int& shadow, bool enabled)
{
    if (!Changed(shadow, enabled ? 1 : 0))
        return;
    if (enabled)
        FENRA_GL_CHK(gGLES2.Enable(capability));
    else
        FENRA_GL_CHK(gGLES2.Disable(capability));
    shadow = enabled ? 1 : 0;
}

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The alpha reference takes part in the check because one state object can be set with
    // different references, and a new reference has to reach m_FF.
    if (m_StateShadowing && state == m_CurrentBlendState && alphaRef == m_CurrentAlphaRef)
        return;
    // A null state is remembered but sends nothing, so the API and the recorded alpha test keep
    // the previous settings.
    m_CurrentBlendState = state;
    m_CurrentAlphaRef = alphaRef;
    if (state == nullptr)
        return;

    const BlendStateGLES20& blend = static_cast<const BlendStateGLES20&>(*state);
    if (blend.blendingOff)
    {
        SetCapability(GL_BLEND, m_Shadow.blending, false);
    }
    else
    {
        // Factors are sent only while blending is on. When it is off, their shadow keeps the last
        // set sent, so turning blending off and on again with the same factors needs no second
        // BlendFuncSeparate.
        if (!m_StateShadowing || blend.srcFactor != m_Shadow.srcFactor || blend.dstFactor != m_Shadow.dstFactor ||
            blend.srcFactorAlpha != m_Shadow.srcFactorAlpha || blend.dstFactorAlpha != m_Shadow.dstFactorAlpha)
        {
            FENRA_GL_CHK(
                gGLES2.BlendFuncSeparate(blend.srcFactor, blend.dstFactor, blend.srcFactorAlpha, blend.dstFactorAlpha));
            m_Shadow.srcFactor = blend.srcFactor;
            m_Shadow.dstFactor = blend.dstFactor;
            m_Shadow.srcFactorAlpha = blend.srcFactorAlpha;
            m_Shadow.dstFactorAlpha = blend.dstFactorAlpha;
        }
        SetCapability(GL_BLEND, m_Shadow.blending, true);
    }

    uint32_t mask = IsActiveColorSurfaceDepthFormat() ? 0 : blend.sourceState.renderTargetWriteMask;
    // On these renderers a partial mask is widened when blending is on and the target is
    // multisampled. A mask of red, green and blue then becomes all four channels, so alpha is
    // written too. With blending off the mask stays as requested.
    if (gGraphicsCaps.gles20.needsFullColorMaskWithMSAA && mask != ColorWriteMask::All && !blend.blendingOff)
    {
        // With an active colour surface the draw goes to the device's own framebuffer object;
        // otherwise the question concerns the main framebuffer.
        const uint32_t framebuffer =
            m_ActiveColorSurface != nullptr ? m_Framebuffer : static_cast<uint32_t>(GetMainFramebufferName());
        if (IsMultisampleActive(framebuffer))
            mask = ColorWriteMask::All;
    }
    if (Changed(m_Shadow.colorWriteMask, static_cast<int>(mask)))
    {
        FENRA_GL_CHK(gGLES2.ColorMask((mask & ColorWriteMask::Red) != 0, (mask & ColorWriteMask::Green) != 0,
                                      (mask & ColorWriteMask::Blue) != 0, (mask & ColorWriteMask::Alpha) != 0));
        m_Shadow.colorWriteMask = static_cast<int>(mask);
    }

    // The alpha test is emulated by the fragment program; these renderers misbehave on a "greater" test with a
    // reference near zero, so such a test is dropped there.
    CompareFunction alphaTest = blend.sourceState.alphaTest;
    // The limit itself is included: a reference of 0.01 drops the test, while 0.02 keeps it. Only
    // the value recorded in m_FF changes, not the shared state object.
    if (gGraphicsCaps.gles20.hasBrokenAlphaTestNearZero && alphaTest == CompareFunction::Greater && alphaRef <= 0.01f)
        alphaTest = CompareFunction::Disabled;
    m_FF.alphaTest = alphaTest;
    m_FF.alphaReference = alphaRef;
}

void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    if (m_StateShadowing && state == m_CurrentRasterState)
        return;
    m_CurrentRasterState = state;
    if (state == nullptr)
        return;

    const GfxRasterState& raster = state->sourceState;
    const int cull = static_cast<int>(raster.cullMode);
    if (Changed(m_Shadow.cullMode, cull))
    {
        if (raster.cullMode == CullMode::Off)
        {
            FENRA_GL_CHK(gGLES2.Disable(GL_CULL_FACE));
        }
        else
        {
            // Culling is switched on only when the shadow does not already show an active mode.
            // Going from Front to Back therefore needs just the CullFace call.
            if (!m_StateShadowing || m_Shadow.cullMode <= static_cast<int>(CullMode::Off))
                FENRA_GL_CHK(gGLES2.Enable(GL_CULL_FACE));
            FENRA_GL_CHK(gGLES2.CullFace(raster.cullMode == CullMode::Front ? GL_FRONT : GL_BACK));
        }
        m_Shadow.cullMode = cull;
    }

    const float factor = raster.slopeScaledDepthBias;
    const float units = static_cast<float>(raster.depthBias);
    // Factor and units travel in one call, so a change of either sends both. The capability is on
    // when at least one is non-zero: factor 0 with units -1 enables it, while 0 and 0 disable it.
    if (Changed(m_Shadow.offsetFactor, factor) || Changed(m_Shadow.offsetUnits, units))
    {
        FENRA_GL_CHK(gGLES2.PolygonOffset(factor, units));
        m_Shadow.offsetFactor = factor;
        m_Shadow.offsetUnits = units;
    }
    SetCapability(GL_POLYGON_OFFSET_FILL, m_Shadow.polygonOffset, factor != 0.0f || units != 0.0f);
}

void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    if (m_StateShadowing && state == m_CurrentDepthState)
        return;
    m_CurrentDepthState = state;
    if (state == nullptr)
        return;

    const DepthStateGLES20& depth = static_cast<const DepthStateGLES20&>(*state);
    // The compare function has no effect while the test is off, so it is neither sent nor recorded
    // then. The shadow keeps the last function sent, and the next state with the test on is
    // compared with that one.
    SetCapability(GL_DEPTH_TEST, m_Shadow.depthTest, depth.depthTest);
    if (depth.depthTest && (!m_StateShadowing || m_Shadow.depthFunc != depth.depthFunc))
    {
        FENRA_GL_CHK(gGLES2.DepthFunc(depth.depthFunc));
        m_Shadow.depthFunc = depth.depthFunc;
    }
    const int write = depth.sourceState.depthWrite;
    if (Changed(m_Shadow.depthWrite, write))
    {
        FENRA_GL_CHK(gGLES2.DepthMask(write != 0 ? GL_TRUE : GL_FALSE));
        m_Shadow.depthWrite = write;
    }
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (m_StateShadowing && state == m_CurrentStencilState && stencilRef == m_CurrentStencilRef)
        return;
    m_CurrentStencilState = state;
    m_CurrentStencilRef = stencilRef;
    if (state == nullptr)
        return;

    const StencilStateGLES20& stencil = static_cast<const StencilStateGLES20&>(*state);
    const GfxStencilState& source = stencil.sourceState;
    // A disabled state stops after switching the test off. The functions, operations and write
    // mask keep their earlier values, which do not affect drawing until the test is on again.
    SetCapability(GL_STENCIL_TEST, m_Shadow.stencilTest, source.stencilEnable != 0);
    if (source.stencilEnable == 0)
        return;

    // These settings have no shadow, so a new object or reference sends them all. Without
    // two-sided stencil the front settings serve both faces and the back ones are ignored.
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        FENRA_GL_CHK(gGLES2.StencilFuncSeparate(GL_FRONT, stencil.funcFront, stencilRef, source.readMask));
        FENRA_GL_CHK(gGLES2.StencilOpSeparate(GL_FRONT, stencil.failFront, stencil.depthFailFront, stencil.passFront));
        FENRA_GL_CHK(gGLES2.StencilFuncSeparate(GL_BACK, stencil.funcBack, stencilRef, source.readMask));
        FENRA_GL_CHK(gGLES2.StencilOpSeparate(GL_BACK, stencil.failBack, stencil.depthFailBack, stencil.passBack));
    }
    else
    {
        FENRA_GL_CHK(gGLES2.StencilFuncSeparate(GL_FRONT_AND_BACK, stencil.funcFront, stencilRef, source.readMask));
        FENRA_GL_CHK(
            gGLES2.StencilOpSeparate(GL_FRONT_AND_BACK, stencil.failFront, stencil.depthFailFront, stencil.passFront));
    }
    FENRA_GL_CHK(gGLES2.StencilMask(source.writeMask));
}

// [SECTION] Matrices, winding and fixed-function values

void GfxDeviceGLES20::ApplyFrontFace()
{
    // Front faces wind clockwise unless exactly one of the two flags inverts them.
    const int frontFace = m_AppBackfaceMode == m_UserBackfaceMode ? GL_CW : GL_CCW;
    if (!Changed(m_FrontFaceShadow, frontFace))
        return;
    FENRA_GL_CHK(gGLES2.FrontFace(static_cast<GLenum>(frontFace)));
    m_FrontFaceShadow = frontFace;
}

// This flag and the one from SetNormalizationBackface are combined in ApplyFrontFace, so they may
// be set in either order. Turning this one on while the other is on brings the winding back to
// clockwise.
void GfxDeviceGLES20::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES20::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    m_FF.normalization = mode;
    m_AppBackfaceMode = backface;
    ApplyFrontFace();
}

void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_MatrixDirty |= 1;
}

void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_ViewMatrix = matrix;
    // A new view resets the world matrix, so callers must set the view first. In the other order
    // their world matrix is lost.
    m_WorldMatrix.SetIdentity();
    m_MatrixDirty |= 1 | 2;
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic)
{
    // Both copies hold the matrix exactly as given, with no conversion for the device, and both
    // projection getters return the second one.
    m_ProjectionMatrix = matrix;
    m_DeviceProjectionMatrix = matrix;
    m_MatrixDirty |= 4;
}

Matrix4x4f GfxDeviceGLES20::GetWorldViewMatrix()
{
    // The product is computed on demand when the world or view bit is set. Only those two bits are
    // cleared, so a pending projection change survives: a dirty value of 7 becomes 4.
    if ((m_MatrixDirty & 3) != 0)
    {
        m_WorldViewMatrix = m_ViewMatrix * m_WorldMatrix;
        m_MatrixDirty &= ~3u;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f* GfxDeviceGLES20::GetWorldMatrix() const
{
    return &m_WorldMatrix;
}

const Matrix4x4f* GfxDeviceGLES20::GetViewMatrix() const
{
    return &m_ViewMatrix;
}

const Matrix4x4f* GfxDeviceGLES20::GetProjectionMatrix() const
{
    return &m_DeviceProjectionMatrix;
}

const Matrix4x4f* GfxDeviceGLES20::GetDeviceProjectionMatrix() const
{
    return &m_DeviceProjectionMatrix;
}

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
}

void GfxDeviceGLES20::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                                  const ColorRGBAf& emissive, float shininess)
{
    // Ambient, specular and emission get an alpha of 1, which leaves the diffuse colour as the one
    // that carries the material's alpha.
    m_FF.materialAmbient = ColorRGBAf(ambient.r, ambient.g, ambient.b, 1.0f);
    m_FF.materialDiffuse = diffuse;
    m_FF.materialSpecular = ColorRGBAf(specular.r, specular.g, specular.b, 1.0f);
    m_FF.materialEmission = ColorRGBAf(emissive.r, emissive.g, emissive.b, 1.0f);
    // The input range of 0 to 1 is stretched to 0 to 128, with values outside it clamped first:
    // 0.5 gives 64 and 2 gives 128.
    m_FF.materialShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES20::SetColor(const ColorRGBAf& color)
{
    m_FF.constantColor = color;
    ImmediateColor(color.r, color.g, color.b, color.a);
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    // No comparison is made here: the viewport is sent to the API even when it has not changed.
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    FENRA_GL_CHK(gGLES2.Viewport(x, y, width, height));
}

// The caller provides room for four ints, filled in the order x, y, width, height.
void GfxDeviceGLES20::GetViewport(int* values) const
{
    std::copy(m_Viewport, m_Viewport + 4, values);
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    // Setting a rectangle also enables the test, so no separate call is needed. DisableScissor
    // leaves the record alone, and GetScissorRect goes on returning the last rectangle.
    SetCapability(GL_SCISSOR_TEST, m_Shadow.scissor, true);
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    FENRA_GL_CHK(gGLES2.Scissor(x, y, width, height));
}

void GfxDeviceGLES20::DisableScissor()
{
    SetCapability(GL_SCISSOR_TEST, m_Shadow.scissor, false);
}

bool GfxDeviceGLES20::IsScissorEnabled() const
{
    return m_Shadow.scissor == 1;
}

void GfxDeviceGLES20::GetScissorRect(int* values) const
{
    std::copy(m_ScissorRect, m_ScissorRect + 4, values);
}

// [SECTION] Lights and fog

void GfxDeviceGLES20::DisableLights(int startLight)
{
    // The argument is the number of lights that stay: 2 keeps lights 0 and 1 and makes the count
    // 2. SetLight does not raise the count, so after setting lights this call is also what makes
    // them count. Values outside the supported range are clamped.
    const int maxLights = std::min(gGraphicsCaps.maxLights, kMaxLightsGLES20);
    const int first = std::clamp(startLight, 0, maxLights);
    m_FF.lightCount = first;
    // Runs to the full size of the array rather than to the device's limit, so a program that
    // reads a slot past the active lights finds a black one.
    for (int light = first; light < kMaxLightsGLES20; ++light)
    {
        m_BuiltinParamValues.SetVector(BuiltinVector::LightColor0 + light, Vector4f());
        m_BuiltinParamValues.SetVector(BuiltinVector::LightPosition0 + light, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
}

void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    // A light index out of range is ignored without an error. The view matrix has to be set before
    // the lights: a later view change does not update the vectors stored here.
    if (light < 0 || light >= std::min(gGraphicsCaps.maxLights, kMaxLightsGLES20))
        return;

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    m_FF.lightTypes[light] = data.type;
    values.SetVector(BuiltinVector::LightColor0 + light, ToVector(data.color));

    // Light data goes to the shaders in eye space, with the view that is current now.
    if (data.spotAngle > 0.0f)
    {
        const Vector3f direction =
            m_ViewMatrix.MultiplyVector3(Vector3f(data.spotDirection.x, data.spotDirection.y, data.spotDirection.z));
        values.SetVector(BuiltinVector::LightSpotDirection0 + light, Vector4f(-direction, 0.0f));
    }
    else
    {
        values.SetVector(BuiltinVector::LightSpotDirection0 + light, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }

    const Vector3f position(data.position.x, data.position.y, data.position.z);
    // For a directional light the position field is taken as a direction: it is transformed
    // without translation, negated and stored with w = 0. Other lights are transformed as points
    // with w = 1, so w tells the two kinds apart.
    if (data.type == LightType::Directional)
        values.SetVector(BuiltinVector::LightPosition0 + light,
                         Vector4f(-m_ViewMatrix.MultiplyVector3(position), 0.0f));
    else
        values.SetVector(BuiltinVector::LightPosition0 + light, Vector4f(m_ViewMatrix.MultiplyPoint3(position), 1.0f));

    // These are the values for a light without a cone. The x of -1 is the lowest value a cosine
    // can have, so no direction falls below it.
    Vector4f attenuation(-1.0f, 1.0f, data.quadAtten, 0.0f);
    if (data.type == LightType::Spot)
    {
        // Stores the cosine of half the cone angle and the scale from there to the cosine of a
        // quarter of it. For 60 degrees these cosines are about 0.866 and 0.966, so y is about 10.
        // At 0 degrees both are 1, and y falls back to 1 instead of dividing by zero.
        const float radians = data.spotAngle * (kPi / 180.0f);
        const float cosHalf = std::cos(radians * 0.5f);
        const float cosQuarter = std::cos(radians * 0.25f);
        const float difference = cosQuarter - cosHalf;
        attenuation.x = cosHalf;
        attenuation.y = difference != 0.0f ? 1.0f / difference : 1.0f;
    }
    values.SetVector(BuiltinVector::LightAtten0 + light, attenuation);
}

void GfxDeviceGLES20::SetAmbient(const ColorRGBAf& ambient)
{
    m_FF.ambient = ambient;
    m_BuiltinParamValues.SetVector(BuiltinVector::LightModelAmbient, ToVector(ambient));
}

void GfxDeviceGLES20::EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density)
{
    m_FogParams.Enable(mode, color, start, end, density);
}

void GfxDeviceGLES20::DisableFog()
{
    m_FogParams.Disable();
}

// [SECTION] Texture units and combiners

void GfxDeviceGLES20::ActivateTextureUnit(int unit)
{
    if (!Changed(m_Shadow.activeTextureUnit, unit))
        return;
    FENRA_GL_CHK(gGLES2.ActiveTexture(GL_TEXTURE0 + unit));
    m_Shadow.activeTextureUnit = unit;
}

// Bit n stands for unit n, so position generation on units 0 and 2 gives a mask of 5. Units at or
// above unitCount are left out whatever their records say, so a change of the count or of a unit's
// flags must be followed by this call.
void GfxDeviceGLES20::UpdateTexGenMasks()
{
    uint32_t positions = 0;
    uint32_t normals = 0;
    for (int unit = 0; unit < m_FF.unitCount; ++unit)
    {
        positions |= m_FF.units[unit].usesPositions ? 1u << unit : 0u;
        normals |= m_FF.units[unit].usesNormals ? 1u << unit : 0u;
    }
    m_FF.positionTexGenMask = positions;
    m_FF.normalTexGenMask = normals;
}

void GfxDeviceGLES20::SetTexture(int unit, TextureID texture, TextureDimension dimension)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES20)
    {
        FENRA_ERROR(FormatString("Invalid texture unit %d", unit));
        return;
    }
    // The unit is made active before the check for a repeated texture, because callers such as
    // SetTextureParams go on to work on the active unit even when the bind is skipped.
    ActivateTextureUnit(unit);

    TextureUnitStateGLES20& record = m_FF.units[unit];
    // A record counts only below unitCount. After SetTextureCombiners has lowered the count, a
    // unit above it is bound again even if its record names the same texture.
    if (m_StateShadowing && unit < m_FF.unitCount && record.texture == texture)
    {
        ++m_Stats.redundant.textureBindsSkipped;
        return;
    }
    if (dimension == TextureDimension::Tex2D)
        FENRA_GL_CHK(gGLES2.BindTexture(GL_TEXTURE_2D, texture));
    else if (dimension == TextureDimension::Cube)
        FENRA_GL_CHK(gGLES2.BindTexture(GL_TEXTURE_CUBE_MAP, texture));
    ++m_Stats.changes.textureBinds;

    // The count covers the highest unit in use: a texture on unit 3 alone raises it to 4. It never
    // shrinks here.
    m_FF.unitCount = std::max(m_FF.unitCount, unit + 1);
    record.texture = texture;
    record.dimension = dimension;
    if (record.texGen == TexGenMode::Unset)
        record.texGen = TexGenMode::None;
    UpdateTexGenMasks();
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisoLevel, bool hasMipMap)
{
    // GL applies texture parameters to whatever the active unit has bound, so the texture is put
    // on unit 0 first. It replaces the texture that was there, and the unit's record follows.
    SetTexture(0, texture, dimension);
    GLenum target;
    if (dimension == TextureDimension::Tex2D)
        target = GL_TEXTURE_2D;
    else if (dimension == TextureDimension::Cube)
        target = GL_TEXTURE_CUBE_MAP;
    else
        return;

    if (gGraphicsCaps.hasAnisotropicFilter)
    {
        const int level = std::min(anisoLevel, gGraphicsCaps.maxAnisotropy);
        FENRA_GL_CHK(gGLES2.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(level)));
    }
    const GLint wrapMode = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    FENRA_GL_CHK(gGLES2.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode));
    FENRA_GL_CHK(gGLES2.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode));

    GLint magFilter;
    GLint minFilter;
    // Trilinear filtering blends between mip levels, so without them it becomes plain linear. A
    // mipmap filter on a texture without its full chain would make the texture incomplete in ES
    // 2.0, and it would sample as black.
    if (filter == TextureFilterMode::Trilinear && !hasMipMap)
    {
        magFilter = GL_LINEAR;
        minFilter = GL_LINEAR;
    }
    else
    {
        // Magnification never reads smaller levels, so bilinear and trilinear share GL_LINEAR here
        // and differ only in the minification filter.
        magFilter = filter == TextureFilterMode::Point ? GL_NEAREST : GL_LINEAR;
        if (hasMipMap)
        {
            minFilter = filter == TextureFilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
                        : filter == TextureFilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                                : GL_LINEAR_MIPMAP_LINEAR;
        }
        else
        {
            minFilter = filter == TextureFilterMode::Point ? GL_NEAREST : GL_LINEAR;
        }
    }
    FENRA_GL_CHK(gGLES2.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter));
    FENRA_GL_CHK(gGLES2.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter));
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
    if (unit >= 0 && unit < kMaxTextureUnitsGLES20)
        m_FF.units[unit].bias = bias;
}

// Only records the transform and makes no API call. When identity is set, the matrix argument is
// not read. The two flags derived from the generation mode are what UpdateTexGenMasks collects, so
// they must be set before that call.
void GfxDeviceGLES20::SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                          const Matrix4x4f& matrix)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES20)
        return;
    TextureUnitStateGLES20& record = m_FF.units[unit];
    record.texGen = texGen;
    record.identityMatrix = identity;
    if (identity)
        record.matrix.SetIdentity();
    else
        record.matrix = matrix;
    record.usesPositions = texGen == TexGenMode::Object || texGen == TexGenMode::EyeLinear;
    record.usesNormals =
        texGen == TexGenMode::SphereMap || texGen == TexGenMode::CubeReflect || texGen == TexGenMode::CubeNormal;
    UpdateTexGenMasks();
}

TextureCombiners* GfxDeviceGLES20::CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                                          const Tintforge::PropertySheet* properties,
                                                          bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    // Position, colour and normal take the first three attributes; each unit needs one more.
    if (count < 0 || count + 3 >= gGraphicsCaps.gles20.maxVertexAttribs)
        return nullptr;
    TextureCombiners* combiners = new TextureCombiners();
    combiners->count = count;
    // Only the pointer is stored, and each SetTextureCombiners reads the stages through it again,
    // so the array must outlive this object. The object itself belongs to the caller until
    // DeleteTextureCombiners.
    combiners->stages = stages;
    return combiners;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

void GfxDeviceGLES20::SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties)
{
    // Null leaves the previous pass in force, including its program.
    if (combiners == nullptr)
        return;
    const int maxCoords = std::min(gGraphicsCaps.maxTextureCoords, kMaxTextureUnitsGLES20);
    const int count = std::min(combiners->count, maxCoords);
    const ApplyTextureStageFunction applyStage = GetApplyTextureStageFunction();
    for (int unit = 0; unit < count; ++unit)
    {
        // Starts from default values, which the unit keeps when no stage function is installed.
        TextureStageValues values;
        if (applyStage != nullptr)
            values = applyStage(combiners->stages, unit, properties);
        TextureUnitStateGLES20& record = m_FF.units[unit];
        record.constantColor = values.constantColor;
        record.colorCombiner = values.colorCombiner;
        record.alphaCombiner = values.alphaCombiner;
    }
    // Assigned after the loop because a stage function may call SetTexture, which can only raise
    // the count. Setting it here also drops units left over from an earlier pass with more stages.
    m_FF.unitCount = count;
    UpdateTexGenMasks();

    // With no pass program set, the default provider takes its fixed-function route and looks for
    // a program generated for the recorded state.
    m_PassProgram = nullptr;
    ActivateTextureUnit(0);
}

void GfxDeviceGLES20::SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties)
{
    // A GLSL program covers both stages, so only the vertex argument is examined. Any other kind
    // counts as no program, which sends the draw down the fixed-function route.
    m_PassProgram = vertex != nullptr && vertex->GetKind() == GpuProgramKind::GlslES ? vertex : nullptr;
    // Held as a pointer, so the sheet has to stay alive for as long as draws use this pass.
    m_PassProperties = properties;
}

bool GfxDeviceGLES20::IsShaderActive() const
{
    return m_PassProgram != nullptr;
}

void GfxDeviceGLES20::ReleaseGpuProgram(GpuProgram* program) {}

bool GfxDeviceGLES20::UnitUsesPositionTexGen(int unit) const
{
    // Generation modes recorded on a unit count only for fixed-function passes; while a pass
    // program is set the answer is no for every unit.
    if (unit < 0 || unit >= m_FF.unitCount || m_PassProgram != nullptr)
        return false;
    return m_FF.units[unit].texGen == TexGenMode::Object || m_FF.units[unit].texGen == TexGenMode::EyeLinear;
}

bool GfxDeviceGLES20::UnitUsesNormalTexGen(int unit) const
{
    if (unit < 0 || unit >= m_FF.unitCount || m_PassProgram != nullptr)
        return false;
    const TexGenMode mode = m_FF.units[unit].texGen;
    return mode == TexGenMode::SphereMap || mode == TexGenMode::CubeReflect || mode == TexGenMode::CubeNormal;
}

bool GfxDeviceGLES20::NeedsPositionTexGen() const
{
    return m_FF.positionTexGenMask != 0 && m_PassProgram == nullptr;
}

bool GfxDeviceGLES20::NeedsNormalTexGen() const
{
    return m_FF.normalTexGenMask != 0 && m_PassProgram == nullptr;
}

// Programs have to be bound through this method. A direct UseProgram elsewhere would leave the
// shadow naming a program that is no longer in use, and the next bind of that program would be
// skipped.
void GfxDeviceGLES20::BindProgram(GLuint program)
{
    if (m_StateShadowing && m_Shadow.boundProgram == static_cast<int64_t>(program))
    {
        ++m_Stats.redundant.programBindsSkipped;
        return;
    }
    FENRA_GL_CHK(gGLES2.UseProgram(program));
    m_Shadow.boundProgram = program;
}

// [SECTION] Buffers, surfaces and textures
//
// Texture uploads and readback live in TexturesGLES20.cpp, render surfaces in RenderTextureGLES20.cpp.

VBO* GfxDeviceGLES20::CreateVBO()
{
    // The caller owns the buffer and hands it back through DeleteVBO.
    return new GLES2VBO();
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    // Created on first use and again after InvalidateState, so callers should fetch the reference
    // anew rather than keep it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLES2VBO>();
    return *m_DynamicVBO;
}

void GfxDeviceGLES20::UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                      TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    FENRA_ERROR("3D textures are not supported by OpenGLES!");
}

bool GfxDeviceGLES20::IsValidTextureID(TextureID texture) const
{
    // GL treats a generated name as a texture only once it has been bound, so a name that was
    // never bound gives false.
    GLboolean valid = GL_FALSE;
    FENRA_GL_CHK(valid = gGLES2.IsTexture(texture));
    return valid == GL_TRUE;
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const GLuint name = texture;
    FENRA_GL_CHK(gGLES2.DeleteTextures(1, &name));
    // The API unbinds a deleted texture from every unit; the records follow.
    for (TextureUnitStateGLES20& unit : m_FF.units)
    {
        // GL may hand a deleted name out again. If a record still held it, SetTexture would take
        // the new texture for the old one and skip the bind.
        if (unit.texture == texture)
            unit.Reset();
    }
    UpdateTexGenMasks();
}

// [SECTION] Frames and queries

void GfxDeviceGLES20::BeginFrame() {}

void GfxDeviceGLES20::EndFrame()
{
    ReleaseApiBindings();
}

bool GfxDeviceGLES20::IsProgrammable() const
{
    return true;
}

void GfxDeviceGLES20::PresentFrame()
{
    // The platform's present may draw or blit with API calls of its own.
    ReleaseApiBindings();
    PresentGfxFrame();
}

bool GfxDeviceGLES20::IsValidState() const
{
    return true;
}

void GfxDeviceGLES20::FinishRendering()
{
    ReleaseApiBindings();
    FENRA_GL_CHK(gGLES2.Finish());
}

bool GfxDeviceGLES20::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
{
    // The buffer must hold width * height * 4 bytes, since the pixels are read as four bytes each.
    // Null or an empty rectangle returns false before any API call.
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    // Stays in scope until the function returns, so the read below takes place within its
    // lifetime.
    const ScopedResolvedScreenRead resolvedScreen;
    // Rows must follow each other without padding. Under an alignment of 8, a row of 3 pixels,
    // which is 12 bytes, would be padded to 16.
    FENRA_GL_CHK(gGLES2.PixelStorei(GL_PACK_ALIGNMENT, 1));
    FENRA_GL_CHK(gGLES2.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
    return true;
}

void GfxDeviceGLES20::ReloadResources()
{
    // Names made before belong to the lost context: programs of that context must not delete them from this one.
    MarkGLES20ContextRecreated();
    VBO::RecreateAllVBOs();
    ReloadAllResources(ReloadResourceFlags::All);
    if (m_ProgramProvider != nullptr)
        m_ProgramProvider->ForgetCachedPrograms();
    // The default provider still holds names of the lost context even when another provider is
    // installed, and its destructor would delete them from the new one. The comparison avoids
    // telling the same provider twice.
    if (m_OwnProgramProvider != nullptr && m_OwnProgramProvider.get() != m_ProgramProvider)
        m_OwnProgramProvider->ForgetCachedPrograms();
    // The context was recreated: names of the old one mean nothing now.
    m_Framebuffer = 0;
    InvalidateState();
}

RenderTextureFormat GfxDeviceGLES20::GetDefaultRenderTextureFormat()
{
    GLint renderbuffer = 0;
    FENRA_GL_CHK(gGLES2.GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer));
    // With no renderbuffer bound there is no format to query, so the default is returned.
    if (renderbuffer == 0)
        return RenderTexFormat::ARGB32;

    GLint internalFormat = 0;
    FENRA_GL_CHK(gGLES2.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat));
    RenderTextureFormat format = RenderTexFormat::ARGB32;
    // Only the three 16-bit formats are told apart; any other internal format keeps ARGB32.
    if (internalFormat == GL_RGBA4)
        format = RenderTexFormat::ARGB4444;
    else if (internalFormat == GL_RGB5_A1)
        format = RenderTexFormat::ARGB1555;
    else if (internalFormat == GL_RGB565)
        format = RenderTexFormat::RGB565;
    // A format that was recognised but is not supported for render textures also falls back to
    // ARGB32.
    return gGraphicsCaps.renderTextureFormatSupported[format] ? format : RenderTexFormat::ARGB32;
}

GfxDeviceGLES20* CreateGfxDeviceGLES20(const GLES20ProbeOptions& options)
{
    // The probe runs first so that the limits and workarounds which the device reads from
    // gGraphicsCaps are in place before it exists. The caller owns the returned device.
    ProbeGraphicsCapsGLES20(options);
    return new GfxDeviceGLES20();
}
