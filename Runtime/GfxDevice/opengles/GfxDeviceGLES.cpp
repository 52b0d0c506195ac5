/*
 * Drives the OpenGL ES 1.1 fixed-function API for the engine's graphics device. State descriptions
 * are translated once into cached state objects; the set calls then compare them with m_Shadow,
 * the record of what the API holds, and mostly send the differences. Texture units have their own
 * records in m_Units, and their matrices are loaded just before a draw, because coordinate
 * generation depends on the world and view matrices of that moment. A GL call that changes
 * recorded state has to update the record too, or a later set is wrongly skipped; InvalidateState
 * starts the records over. The matrix mode rests on model-view between calls, and methods that
 * change it put it back.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>

// Index of this file:
// [SECTION] Translation tables
// [SECTION] Construction and invalidation
// [SECTION] Clearing
// [SECTION] State objects
// [SECTION] Matrices, winding and fixed-function values
// [SECTION] Lights and fog
// [SECTION] Texture units, combiners and coordinate generation
// [SECTION] Immediate mode
// [SECTION] Buffers, textures and frames

// [SECTION] Translation tables

namespace
{
    // Sets the size of the shared index list and the most quads one ImmediateEnd draws. 256 quads
    // use 1024 vertices, so the highest index is 1023 and fits 16 bits.
    constexpr int kQuadIndexListQuadsGLES = 256;
    // Marks a blend mode that ES 1.1 does not take on that side of the equation. It equals no GL
    // factor, and CreateBlendState turns it into an error message.
    constexpr GLenum kUnsupportedFactor = 0xFFFFFFFFu;

    // The table follows the numeric order of CompareFunction, so reordering that enum changes the
    // meaning of every entry. Values outside 0..8 pass always.
    GLenum CompareToGLES11(CompareFunction function)
    {
        static const GLenum s_Functions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                             GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
        const int index = static_cast<int>(function);
        return index >= 0 && index < 9 ? s_Functions[index] : GL_ALWAYS;
    }

    // ES 1.1 takes the colour factors only on one side each.
    GLenum SourceFactorToGLES11(BlendMode mode)
    {
        // Indexed by the numeric value of BlendMode. Entries 3 and 6, the source colour ones, are
        // unsupported here, since a source factor can use the destination colour but not its own.
        static const GLenum s_Factors[] = {GL_ZERO,
                                           GL_ONE,
                                           GL_DST_COLOR,
                                           kUnsupportedFactor,
                                           GL_ONE_MINUS_DST_COLOR,
                                           GL_SRC_ALPHA,
                                           kUnsupportedFactor,
                                           GL_DST_ALPHA,
                                           GL_ONE_MINUS_DST_ALPHA,
                                           GL_SRC_ALPHA_SATURATE,
                                           GL_ONE_MINUS_SRC_ALPHA};
        const int index = static_cast<int>(mode);
        return index >= 0 && index < 11 ? s_Factors[index] : kUnsupportedFactor;
    }

    // Mirrors the source table: mode 3 gives GL_SRC_COLOR here and is unsupported there, while
    // mode 2 is the other way round. Saturate, mode 9, exists for the source side alone.
    GLenum DestinationFactorToGLES11(BlendMode mode)
    {
        static const GLenum s_Factors[] = {GL_ZERO,
                                           GL_ONE,
                                           kUnsupportedFactor,
                                           GL_SRC_COLOR,
                                           kUnsupportedFactor,
                                           GL_SRC_ALPHA,
                                           GL_ONE_MINUS_SRC_COLOR,
                                           GL_DST_ALPHA,
                                           GL_ONE_MINUS_DST_ALPHA,
                                           kUnsupportedFactor,
                                           GL_ONE_MINUS_SRC_ALPHA};
        const int index = static_cast<int>(mode);
        return index >= 0 && index < 11 ? s_Factors[index] : kUnsupportedFactor;
    }

    // The wrapping operations saturate: ES 1.1 has no others.
    GLenum StencilOpToGLES11(StencilOperation operation)
    {
        // Entries 6 and 7 repeat GL_INCR and GL_DECR for the wrapping operations. In an 8-bit
        // stencil buffer 255 incremented therefore stays 255 instead of becoming 0.
        static const GLenum s_Operations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE, GL_INCR,
                                              GL_DECR, GL_INVERT, GL_INCR,    GL_DECR};
        const int index = static_cast<int>(operation);
        return index >= 0 && index < 8 ? s_Operations[index] : GL_KEEP;
    }

    // Everything that is not exponential becomes linear, so "no fog" must be filtered out before
    // this call; EnableFog does that.
    GLenum FogModeToGLES11(FogMode mode)
    {
        switch (mode)
        {
            case FogMode::Exp:
                return GLES11::kExp;
            case FogMode::Exp2:
                return GLES11::kExp2;
            default:
                return GL_LINEAR;
        }
    }

    GLenum CombinerSourceToGLES11(CombinerSource source)
    {
        // Masking with 3 keeps the index inside the four entries without a range check: a value of
        // 5 would read entry 1.
        static const GLenum s_Sources[] = {GLES11::kPrevious, GL_TEXTURE, GLES11::kConstant, GLES11::kPrimaryColor};
        return s_Sources[static_cast<int>(source) & 3];
    }

    GLenum CombinerOperandToGLES11(CombinerOperand operand)
    {
        // The order pairs with the source table: colour, alpha, then their complements. The mask
        // again keeps the index within the table.
        static const GLenum s_Operands[] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
        return s_Operands[static_cast<int>(operand) & 3];
    }

    GLenum CombinerOperationToGLES11(CombinerOperation operation)
    {
        // The cast to unsigned turns a negative value into a very large one, so the single
        // comparison catches both ends of the range and falls back to modulate.
        static const GLenum s_Operations[] = {GL_REPLACE,         GLES11::kModulate, GLES11::kAdd,
                                              GLES11::kAddSigned, GLES11::kSubtract, GLES11::kInterpolate,
                                              GLES11::kDot3RGB,   GLES11::kDot3RGBA};
        const uint32_t index = static_cast<uint32_t>(operation);
        return index < 8 ? s_Operations[index] : GLES11::kModulate;
    }

    // Sends without comparing or recording, so the caller must store the colour in its shadow
    // afterwards. ES 1.1 accepts materials for GL_FRONT_AND_BACK only.
    void SendColor(GLenum face, GLenum name, const ColorRGBAf& color)
    {
        const GLfloat values[4] = {color.r, color.g, color.b, color.a};
        FENRA_GLES1_CHK(gGLES1.Materialfv(face, name, values));
    }

    // Compares exactly, with no tolerance: the smallest change counts as a new colour and is sent.
    bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }

    // Stands for "not known" in the colour shadows. No colour with components in 0..1 equals it,
    // so the next set sends its value.
    const ColorRGBAf kUnsetColor(-1.0f, -1.0f, -1.0f, -1.0f);
} // namespace

// [SECTION] Construction and invalidation

GfxDeviceGLES::GfxDeviceGLES()
{
    m_ChooseTextureUpload = &ChooseUploadFormatGLES20;
    m_QuadIndices.reserve(kQuadIndexListQuadsGLES * 6);
    // ES has no quad primitive, so each quad becomes two triangles. Quad 1 starts at vertex 4 and
    // gives 5, 6, 4 and 6, 7, 4. Both triangles end on the quad's first vertex, the one flat
    // shading takes its colour from.
    for (int quad = 0; quad < kQuadIndexListQuadsGLES; ++quad)
    {
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        const uint16_t quadIndices[6] = {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                                         static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3), first};
        m_QuadIndices.insert(m_QuadIndices.end(), quadIndices, quadIndices + 6);
    }
    PrintConsole("Creating OpenGLES1.x graphics device\n");
    // Issues GL calls and reads gGraphicsCaps, so the context must be current and the capabilities
    // probed before a device is constructed.
    InvalidateState();
    m_Stats.ClearCounters();
    m_Renderer = GfxRenderer::OpenGLES11;
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
}

// Deletes GL objects, so the context must still be current: destroy the device before its context,
// as DeviceSetup::Destroy does. The framebuffer entry point belongs to an extension and may be
// null.
GfxDeviceGLES::~GfxDeviceGLES()
{
    m_DynamicVBO.reset();
    if (m_SurfaceFramebuffer != 0 && gGLES1.DeleteFramebuffersOES != nullptr)
        FENRA_GLES1_CHK(gGLES1.DeleteFramebuffersOES(1, &m_SurfaceFramebuffer));
}

// Drops what the device believes about the API and puts a part of it into a known state. Runs at
// construction and at the end of ReloadResources.
void GfxDeviceGLES::InvalidateState()
{
    m_FogParams.Invalidate();
    m_Shadow = ApiShadow();
    // All records are reset, but GL is called just for the units the context has, since activating
    // a unit beyond them is an error. The shadow was replaced before this loop because
    // ActivateTextureUnit compares against it.
    const int units = std::min(gGraphicsCaps.maxTextureCoords, kMaxTextureUnitsGLES);
    for (int unit = 0; unit < kMaxTextureUnitsGLES; ++unit)
        m_Units[unit].Reset();
    for (int unit = 0; unit < units; ++unit)
    {
        ActivateTextureUnit(unit);
        FENRA_GLES1_CHK(gGLES1.Disable(GL_TEXTURE_2D));
    }
    ActivateTextureUnit(0);
    m_PositionTexGenMask = 0;
    m_NormalTexGenMask = 0;

    // Light names are consecutive in GL, so kLight0 plus the index names the light.
    for (int light = 0; light < kMaxLightsGLES; ++light)
        FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kLight0 + light));
    FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kLighting));
    FENRA_GLES1_CHK(gGLES1.Hint(GLES11::kFogHint, GL_NICEST));
    FENRA_GLES1_CHK(gGLES1.LightModelf(GLES11::kLightModelTwoSide, 0.0f));

    m_AppBackfaceMode = false;
    m_UserBackfaceMode = false;
    // Called directly, because SetUserBackfaceMode returns early when its flag does not change.
    // Both flags are false here, so clockwise faces become the front.
    ApplyFrontFace();

    // GetDynamicVBO makes a new one on its next call; a reference taken from it earlier is no
    // longer valid after this.
    m_DynamicVBO.reset();
    m_LastCombiners = nullptr;
    m_LastCombinerProperties = nullptr;
    // Only the records become identity; no matrix is loaded here. The matrix setters load without
    // comparing, so the next set reaches the API in any case.
    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    for (int i = 0; i < 4; ++i)
    {
        m_Viewport[i] = 0;
        m_ScissorRect[i] = 0;
    }
    DisableClientArraysGLES();
    // A rebuilt context knows nothing of the old framebuffer object; the next render surface makes a new one.
    m_SurfaceFramebuffer = 0;

    // Recording the mode as Disabled lets a following DisableFog return at once, while EnableFog
    // with a real mode sees a difference and switches fog on again.
    FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogDensity, 0.0f));
    FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kFog));
    m_FogParams.mode = FogMode::Disabled;

    // The blend, stencil and raster objects stay current; their references are forgotten so the next set applies
    // them again. The depth object is forgotten too: its shadows are gone, and keeping it would skip the next set.
    m_CurrentAlphaRef = -1.0f;
    m_CurrentDepthState = nullptr;
}

// SetTextureCombiners recognises a repeat by comparing pointers alone, so it cannot see new values
// inside the same property sheet. After this call it applies the stages again.
void GfxDeviceGLES::ResetCachedPassState()
{
    m_LastCombiners = nullptr;
    m_LastCombinerProperties = nullptr;
}

// [SECTION] Clearing

bool GfxDeviceGLES::IsActiveColorSurfaceDepthFormat() const
{
    // True while a depth texture takes the place of the colour target. There is no colour to write
    // then: Clear skips the colour buffer and SetBlendState masks all channels.
    return m_ActiveColorSurface != nullptr && m_ActiveColorSurface->colorSurface &&
           IsDepthRenderTextureFormat(m_ActiveColorSurface->format);
}

// GL clears obey the write masks, so the mask of each requested buffer is opened first. The state
// object behind that mask is then forgotten, and the next set with the same object is applied
// instead of skipped.
void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GLbitfield bits = 0;
    if ((clearFlags & ClearFlags::Color) != 0 && !IsActiveColorSurfaceDepthFormat())
    {
        bits |= GL_COLOR_BUFFER_BIT;
        // The mask is sent only if some channel is closed. Setting a blend state with mask 0,
        // clearing and setting it again closes the channels anew: the pointer no longer matches,
        // and 0 differs from the recorded All.
        if (m_Shadow.colorWriteMask != static_cast<int>(ColorWriteMask::All))
        {
            FENRA_GLES1_CHK(gGLES1.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            m_Shadow.colorWriteMask = ColorWriteMask::All;
            m_CurrentBlendState = nullptr;
        }
        FENRA_GLES1_CHK(gGLES1.ClearColor(color.r, color.g, color.b, color.a));
    }
    if ((clearFlags & ClearFlags::Depth) != 0)
    {
        bits |= GL_DEPTH_BUFFER_BIT;
        // Sent without a comparison, and the shadow is set to 1 to match. The next depth state
        // that does not write therefore sees a difference and closes the mask again.
        FENRA_GLES1_CHK(gGLES1.DepthMask(GL_TRUE));
        m_Shadow.depthWrite = 1;
        m_CurrentDepthState = nullptr;
        FENRA_GLES1_CHK(gGLES1.ClearDepthf(depth));
    }
    if ((clearFlags & ClearFlags::Stencil) != 0)
    {
        bits |= GL_STENCIL_BUFFER_BIT;
        // The stencil write mask has no shadow. Forgetting the current state is enough, since
        // SetStencilState sends the mask every time it gets past its early return.
        FENRA_GLES1_CHK(gGLES1.StencilMask(0xFFFFFFFFu));
        m_CurrentStencilState = nullptr;
        FENRA_GLES1_CHK(gGLES1.ClearStencil(stencil));
    }
    // No call is made for empty flags, or for a colour clear alone on a depth surface. An enabled
    // scissor rectangle limits the clear as well.
    if (bits != 0)
        FENRA_GLES1_CHK(gGLES1.Clear(bits));
}

// This device does not flip its projection: the request has no effect, IsProjectionFlipped stays
// false, and GetDeviceProjectionMatrix returns the matrix as it was set.
void GfxDeviceGLES::SetProjectionFlipped(bool flipped) {}

bool GfxDeviceGLES::IsProjectionFlipped() const
{
    return false;
}

// [SECTION] State objects

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptions share one object, which lets SetBlendState compare pointers. Callers keep
    // the address of a map element, so the container must not move its elements as it grows; the
    // same holds for the other three state maps.
    auto found = m_BlendStates.find(state);
    if (found != m_BlendStates.end())
        return &found->second;
    BlendStateGLES created;
    created.sourceState = state;
    // Bits beyond the four channels are dropped so that a full mask compares equal to
    // ColorWriteMask::All, the value Clear records.
    created.sourceState.renderTargetWriteMask &= ColorWriteMask::All;
    created.srcFactor = SourceFactorToGLES11(state.srcBlend);
    created.dstFactor = DestinationFactorToGLES11(state.dstBlend);
    created.srcFactorAlpha = SourceFactorToGLES11(state.srcBlendAlpha);
    created.dstFactorAlpha = DestinationFactorToGLES11(state.dstBlendAlpha);
    // The message is only stored here and is logged when the state is set. The destination is
    // checked first, so a state with two bad factors reports that one. The alpha factors are not
    // checked because ES 1.1 is never given them.
    if (created.dstFactor == kUnsupportedFactor)
        created.unsupportedMessage = "Blend mode not supported by OpenGLES! Check destination factor";
    else if (created.srcFactor == kUnsupportedFactor)
        created.unsupportedMessage = "Blend mode not supported by OpenGLES! Check source factor";
    // An out-of-range test becomes "no test". The map key stays the caller's description, so
    // asking again with the same odd value finds this object.
    if (static_cast<int>(state.alphaTest) < 0 || state.alphaTest >= CompareFunction::Count)
        created.sourceState.alphaTest = CompareFunction::Disabled;
    created.alphaFunc = CompareToGLES11(created.sourceState.alphaTest);
    return &m_BlendStates.emplace(state, created).first->second;
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_DepthStates.find(state);
    if (found != m_DepthStates.end())
        return &found->second;
    DepthStateGLES created;
    created.sourceState = state;
    // Any non-zero value becomes 1, the value Clear stores in the shadow, so the comparison in
    // SetDepthState works on 0 and 1 alone.
    created.sourceState.depthWrite = state.depthWrite != 0 ? 1 : 0;
    // An out-of-range function becomes less-or-equal, so the object still describes a usable depth
    // test.
    if (static_cast<int>(state.depthFunc) < 0 || state.depthFunc >= CompareFunction::Count)
        created.sourceState.depthFunc = CompareFunction::LessEqual;
    created.depthFunc = CompareToGLES11(created.sourceState.depthFunc);
    return &m_DepthStates.emplace(state, created).first->second;
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    auto found = m_StencilStates.find(state);
    if (found != m_StencilStates.end())
        return &found->second;
    // Only the front-face fields are translated and then used for both faces. Unknown operations
    // become keep, and an unknown function passes always.
    StencilStateGLES created;
    created.sourceState = state;
    created.func = CompareToGLES11(state.stencilFuncFront);
    created.fail = StencilOpToGLES11(state.stencilFailOpFront);
    created.depthFail = StencilOpToGLES11(state.depthFailOpFront);
    created.pass = StencilOpToGLES11(state.stencilPassOpFront);
    return &m_StencilStates.emplace(state, created).first->second;
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto found = m_RasterStates.find(state);
    if (found != m_RasterStates.end())
        return &found->second;
    RasterStateGLES created;
    created.sourceState = state;
    // An unknown cull mode falls back to culling back faces; the key again remains the description
    // as given.
    if (static_cast<int>(state.cullMode) < 0 || state.cullMode >= CullMode::Count)
        created.sourceState.cullMode = CullMode::Back;
    return &m_RasterStates.emplace(state, created).first->second;
}

// The shadow is 0 for off and 1 for on. Any other value means the API's setting is unknown,
// matches neither and makes the call go out.
void GfxDeviceGLES::SetCapability(GLenum capability, int& shadow, bool enabled)
{
    if (shadow == (enabled ? 1 : 0))
        return;
    if (enabled)
        FENRA_GLES1_CHK(gGLES1.Enable(capability));
    else
        FENRA_GLES1_CHK(gGLES1.Disable(capability));
    shadow = enabled ? 1 : 0;
}

// Applies a blend state together with the alpha reference, which is not part of the object. That
// is why the early return compares both: the same object with another reference still has work to
// do.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_CurrentBlendState && alphaRef == m_CurrentAlphaRef)
        return;
    // Recorded before the null check. Null leaves the API as it is, but the next real state then
    // differs from the current one and is compared with the shadow again.
    m_CurrentBlendState = state;
    m_CurrentAlphaRef = alphaRef;
    if (state == nullptr)
        return;
    const BlendStateGLES& blend = static_cast<const BlendStateGLES&>(*state);
    const GfxBlendState& source = blend.sourceState;

    // A depth texture as the colour target forces the mask to 0 whatever the state asks for.
    const int mask = IsActiveColorSurfaceDepthFormat() ? 0 : static_cast<int>(source.renderTargetWriteMask);
    if (mask != m_Shadow.colorWriteMask)
    {
        FENRA_GLES1_CHK(gGLES1.ColorMask((mask & ColorWriteMask::Red) != 0, (mask & ColorWriteMask::Green) != 0,
                                         (mask & ColorWriteMask::Blue) != 0, (mask & ColorWriteMask::Alpha) != 0));
        m_Shadow.colorWriteMask = mask;
    }

    // The error is logged whenever such a state is applied, and the geometry is drawn opaque. The
    // factors are not sent, so the marker value does not reach GL.
    if (blend.unsupportedMessage != nullptr)
    {
        FENRA_ERROR(blend.unsupportedMessage);
        SetCapability(GL_BLEND, m_Shadow.blending, false);
    }
    else if (source.IsBlendingOff())
        SetCapability(GL_BLEND, m_Shadow.blending, false);
    else
    {
        const int src = static_cast<int>(blend.srcFactor);
        const int dst = static_cast<int>(blend.dstFactor);
        const int srcAlpha = static_cast<int>(blend.srcFactorAlpha);
        const int dstAlpha = static_cast<int>(blend.dstFactorAlpha);
        if (src != m_Shadow.srcFactor || dst != m_Shadow.dstFactor || srcAlpha != m_Shadow.srcFactorAlpha ||
            dstAlpha != m_Shadow.dstFactorAlpha)
        {
            // ES 1.1 has no separate alpha factors: they only take part in the comparison.
            FENRA_GLES1_CHK(gGLES1.BlendFunc(blend.srcFactor, blend.dstFactor));
            m_Shadow.srcFactor = src;
            m_Shadow.dstFactor = dst;
            m_Shadow.srcFactorAlpha = srcAlpha;
            m_Shadow.dstFactorAlpha = dstAlpha;
        }
        // Enabled after the factors are in place. The factors stay in the shadow while blending is
        // off, so going from a blend to opaque and back costs one disable and one enable.
        SetCapability(GL_BLEND, m_Shadow.blending, true);
    }

    CompareFunction alphaTest = source.alphaTest;
    // On such hardware a "greater" test with a reference up to 0.01 is switched off: 0.01 drops
    // the test, 0.02 keeps it. Fragments with zero alpha are then no longer rejected.
    if (gGraphicsCaps.gles11.hasBrokenAlphaTestNearZero && alphaTest == CompareFunction::Greater && alphaRef <= 0.01f)
        alphaTest = CompareFunction::Disabled;
    const int alphaFunc = static_cast<int>(alphaTest);
    // For a disabled test the reference is recorded without being sent. This is harmless: enabling
    // a test later changes the function, and then function and reference go out together.
    if (alphaFunc != m_Shadow.alphaFunc || alphaRef != m_Shadow.alphaValue)
    {
        if (alphaTest == CompareFunction::Disabled)
            SetCapability(GLES11::kAlphaTest, m_Shadow.alphaTest, false);
        else
        {
            FENRA_GLES1_CHK(gGLES1.AlphaFunc(CompareToGLES11(alphaTest), alphaRef));
            SetCapability(GLES11::kAlphaTest, m_Shadow.alphaTest, true);
        }
        m_Shadow.alphaFunc = alphaFunc;
        m_Shadow.alphaValue = alphaRef;
    }
}

// Function and write mask are compared separately with the shadow, so two depth objects that
// differ only in writing cost one call.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepthState)
        return;
    m_CurrentDepthState = state;
    if (state == nullptr)
        return;
    const DepthStateGLES& depth = static_cast<const DepthStateGLES&>(*state);
    const CompareFunction function = depth.sourceState.depthFunc;
    // With the depth test off, GL writes no depth either, whatever the mask says. The mask below
    // is still kept up to date for the next state that enables the test.
    if (function == CompareFunction::Disabled)
        SetCapability(GL_DEPTH_TEST, m_Shadow.depthTest, false);
    else
    {
        if (m_Shadow.depthFunc != static_cast<int>(depth.depthFunc))
        {
            FENRA_GLES1_CHK(gGLES1.DepthFunc(depth.depthFunc));
            m_Shadow.depthFunc = static_cast<int>(depth.depthFunc);
        }
        SetCapability(GL_DEPTH_TEST, m_Shadow.depthTest, true);
    }
    const int write = depth.sourceState.depthWrite;
    if (write != m_Shadow.depthWrite)
    {
        FENRA_GLES1_CHK(gGLES1.DepthMask(write != 0 ? GL_TRUE : GL_FALSE));
        m_Shadow.depthWrite = write;
    }
}

// The reference value is kept in the shadow and takes part in the early return, so the same object
// with a new reference is applied again.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrentStencilState && stencilRef == m_Shadow.stencilRef)
        return;
    m_CurrentStencilState = state;
    m_Shadow.stencilRef = stencilRef;
    if (state == nullptr)
        return;
    const StencilStateGLES& stencil = static_cast<const StencilStateGLES&>(*state);
    const GfxStencilState& source = stencil.sourceState;
    SetCapability(GL_STENCIL_TEST, m_Shadow.stencilTest, source.stencilEnable != 0);
    // ES 1.1 has one set of stencil state: the back-face fields are not used.
    FENRA_GLES1_CHK(gGLES1.StencilFunc(stencil.func, stencilRef, source.readMask));
    // GL takes the operations in the order stencil fail, depth fail, pass. These calls have no
    // shadow and are sent even when the test is off.
    FENRA_GLES1_CHK(gGLES1.StencilOp(stencil.fail, stencil.depthFail, stencil.pass));
    FENRA_GLES1_CHK(gGLES1.StencilMask(source.writeMask));
}

// There is no early return on an equal pointer here; the shadow comparisons below keep a repeated
// set from reaching the API.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    m_CurrentRasterState = state;
    if (state == nullptr)
        return;
    const GfxRasterState& source = state->sourceState;
    const int cull = static_cast<int>(source.cullMode);
    if (cull != m_Shadow.cullMode)
    {
        if (source.cullMode == CullMode::Off)
            FENRA_GLES1_CHK(gGLES1.Disable(GL_CULL_FACE));
        else
        {
            // The face is chosen before culling is enabled. Which triangles count as front depends
            // on the winding set by ApplyFrontFace, not on this state.
            FENRA_GLES1_CHK(gGLES1.CullFace(source.cullMode == CullMode::Front ? GL_FRONT : GL_BACK));
            FENRA_GLES1_CHK(gGLES1.Enable(GL_CULL_FACE));
        }
        m_Shadow.cullMode = cull;
    }
    // The constant bias maps to GL's units and the slope-scaled one to its factor; GL adds factor
    // * slope + units * its smallest depth step. The offset is disabled only when both are zero,
    // so a bias of -1 with slope 0 still enables it.
    const float units = static_cast<float>(source.depthBias);
    const float factor = source.slopeScaledDepthBias;
    if (factor != m_Shadow.offsetFactor || units != m_Shadow.offsetUnits)
    {
        FENRA_GLES1_CHK(gGLES1.PolygonOffset(factor, units));
        if (factor != 0.0f || units != 0.0f)
            FENRA_GLES1_CHK(gGLES1.Enable(GL_POLYGON_OFFSET_FILL));
        else
            FENRA_GLES1_CHK(gGLES1.Disable(GL_POLYGON_OFFSET_FILL));
        m_Shadow.offsetFactor = factor;
        m_Shadow.offsetUnits = units;
    }
}

// [SECTION] Matrices, winding and fixed-function values

void GfxDeviceGLES::ApplyFrontFace()
{
    // The two flags cancel each other out: none or both set gives clockwise fronts, exactly one
    // set gives counter-clockwise. There is no shadow, so the callers check for a change first.
    FENRA_GLES1_CHK(gGLES1.FrontFace(m_AppBackfaceMode == m_UserBackfaceMode ? GL_CW : GL_CCW));
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    const int normalization = static_cast<int>(mode);
    if (normalization != m_Shadow.normalization)
    {
        const bool normalize = mode == NormalizationMode::Normalize;
        const bool rescale = mode == NormalizationMode::Rescale;
        // At most one of the two is on, and a mode that is neither turns both off. Rescaling
        // corrects normals under uniform scale only, while normalizing also handles other
        // matrices.
        FENRA_GLES1_CHK(normalize ? gGLES1.Enable(GLES11::kNormalize) : gGLES1.Disable(GLES11::kNormalize));
        FENRA_GLES1_CHK(rescale ? gGLES1.Enable(GLES11::kRescaleNormal) : gGLES1.Disable(GLES11::kRescaleNormal));
        m_Shadow.normalization = normalization;
    }
    if (m_AppBackfaceMode != backface)
    {
        m_AppBackfaceMode = backface;
        ApplyFrontFace();
    }
}

// GL has one model-view matrix, so view times world is loaded. Set the view first: SetViewMatrix
// replaces the loaded matrix and resets the world. The model-view matrix mode must be active,
// which the other methods ensure.
void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    const Matrix4x4f worldView = m_ViewMatrix * matrix;
    FENRA_GLES1_CHK(gGLES1.LoadMatrixf(worldView.GetPtr()));
}

// Loads the view alone and resets the recorded world to identity, so the record matches the API.
// Any world matrix has to be set again afterwards.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    FENRA_GLES1_CHK(gGLES1.LoadMatrixf(matrix.GetPtr()));
    m_ViewMatrix = matrix;
    m_WorldMatrix.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix, bool orthographic)
{
    m_ProjectionMatrix = matrix;
    FENRA_GLES1_CHK(gGLES1.MatrixMode(GLES11::kProjection));
    FENRA_GLES1_CHK(gGLES1.LoadMatrixf(matrix.GetPtr()));
    // The switch back is required: SetWorldMatrix and SetViewMatrix load without choosing a mode
    // and would otherwise overwrite the projection.
    FENRA_GLES1_CHK(gGLES1.MatrixMode(GLES11::kModelView));
}

// Asks the API instead of multiplying the records, so the result is what is really loaded, at the
// cost of a query. The model-view matrix is returned whatever the current matrix mode.
Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix()
{
    Matrix4x4f matrix;
    FENRA_GLES1_CHK(gGLES1.GetFloatv(GLES11::kModelViewMatrix, matrix.GetPtr()));
    return matrix;
}

const Matrix4x4f* GfxDeviceGLES::GetWorldMatrix() const
{
    return &m_WorldMatrix;
}

const Matrix4x4f* GfxDeviceGLES::GetViewMatrix() const
{
    return &m_ViewMatrix;
}

const Matrix4x4f* GfxDeviceGLES::GetProjectionMatrix() const
{
    return &m_ProjectionMatrix;
}

const Matrix4x4f* GfxDeviceGLES::GetDeviceProjectionMatrix() const
{
    return &m_ProjectionMatrix;
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    SetCapability(GLES11::kLighting, m_Shadow.lighting, on);
    const int mode = static_cast<int>(colorMaterial);
    if (mode == m_Shadow.colorMaterial)
        return;
    // A mode other than these two is reported, yet tracking is still enabled below; ES 1.1 can
    // track ambient and diffuse only. The mode is then recorded, so the error comes once per
    // change and not per call.
    if (colorMaterial != ColorMaterialMode::Disabled && colorMaterial != ColorMaterialMode::AmbientAndDiffuse)
        FENRA_ERROR("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (colorMaterial != ColorMaterialMode::Disabled)
        FENRA_GLES1_CHK(gGLES1.Enable(GLES11::kColorMaterial));
    else
    {
        FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kColorMaterial));
        // Tracking wrote the vertex colours into ambient and diffuse.
        m_Shadow.materialAmbient = kUnsetColor;
        m_Shadow.materialDiffuse = kUnsetColor;
    }
    m_Shadow.colorMaterial = mode;
}

void GfxDeviceGLES::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                                const ColorRGBAf& emissive, float shininess)
{
    // Alpha is forced to 1 for these three, because GL takes the alpha of a lit vertex from the
    // diffuse material. Differences in the unused alphas then cause no extra calls.
    const ColorRGBAf opaqueAmbient(ambient.r, ambient.g, ambient.b, 1.0f);
    const ColorRGBAf opaqueSpecular(specular.r, specular.g, specular.b, 1.0f);
    const ColorRGBAf opaqueEmission(emissive.r, emissive.g, emissive.b, 1.0f);
    if (!SameColor(opaqueAmbient, m_Shadow.materialAmbient))
    {
        SendColor(GL_FRONT_AND_BACK, GLES11::kAmbient, opaqueAmbient);
        m_Shadow.materialAmbient = opaqueAmbient;
    }
    if (!SameColor(diffuse, m_Shadow.materialDiffuse))
    {
        SendColor(GL_FRONT_AND_BACK, GLES11::kDiffuse, diffuse);
        m_Shadow.materialDiffuse = diffuse;
    }
    if (!SameColor(opaqueSpecular, m_Shadow.materialSpecular))
    {
        SendColor(GL_FRONT_AND_BACK, GLES11::kSpecular, opaqueSpecular);
        m_Shadow.materialSpecular = opaqueSpecular;
    }
    if (!SameColor(opaqueEmission, m_Shadow.materialEmission))
    {
        SendColor(GL_FRONT_AND_BACK, GLES11::kEmission, opaqueEmission);
        m_Shadow.materialEmission = opaqueEmission;
    }
    // Maps 0..1 to GL's range of 0..128: 0.5 becomes 64, and 2 is clamped to 1 and becomes 128. GL
    // rejects values outside that range.
    const float clamped = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    if (clamped != m_Shadow.materialShininess)
    {
        FENRA_GLES1_CHK(gGLES1.Materialf(GL_FRONT_AND_BACK, GLES11::kShininess, clamped));
        m_Shadow.materialShininess = clamped;
    }
    // What colour tracking may overwrite is not known any more.
    if (m_Shadow.colorMaterial == static_cast<int>(ColorMaterialMode::Emission))
        m_Shadow.materialEmission = kUnsetColor;
    else if (m_Shadow.colorMaterial == static_cast<int>(ColorMaterialMode::Disabled) ||
             m_Shadow.colorMaterial == static_cast<int>(ColorMaterialMode::AmbientAndDiffuse))
    {
        // With these records unset, the next SetMaterial sends ambient and diffuse again, even for
        // an identical material. Specular and shininess are still skipped when equal.
        m_Shadow.materialAmbient = kUnsetColor;
        m_Shadow.materialDiffuse = kUnsetColor;
    }
}

void GfxDeviceGLES::SetColor(const ColorRGBAf& color)
{
    if (SameColor(color, m_Shadow.color))
        return;
    FENRA_GLES1_CHK(gGLES1.Color4f(color.r, color.g, color.b, color.a));
    m_Shadow.color = color;
    // The immediate-mode colour follows, so vertices given after this call take the same colour
    // without their own ImmediateColor.
    ImmediateColor(color.r, color.g, color.b, color.a);
}

// Sent without a comparison, and remembered so that GetViewport needs no query.
void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    FENRA_GLES1_CHK(gGLES1.Viewport(x, y, width, height));
}

// The caller provides room for four ints: x, y, width, height. GetScissorRect uses the same
// layout.
void GfxDeviceGLES::GetViewport(int* values) const
{
    std::copy(m_Viewport, m_Viewport + 4, values);
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    // Setting a rectangle also turns the test on. DisableScissor leaves the recorded rectangle
    // alone, so GetScissorRect still returns the last one set.
    SetCapability(GL_SCISSOR_TEST, m_Shadow.scissor, true);
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    FENRA_GLES1_CHK(gGLES1.Scissor(x, y, width, height));
}

void GfxDeviceGLES::DisableScissor()
{
    SetCapability(GL_SCISSOR_TEST, m_Shadow.scissor, false);
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    // Comparing with 1 makes an unknown shadow value count as off.
    return m_Shadow.scissor == 1;
}

void GfxDeviceGLES::GetScissorRect(int* values) const
{
    std::copy(m_ScissorRect, m_ScissorRect + 4, values);
}

// [SECTION] Lights and fog

void GfxDeviceGLES::DisableLights(int startLight)
{
    // Limited both by the lights of the context and by the size of the shadow arrays. With a limit
    // of 8, a start of 2 turns off lights 2 to 7, and a negative start counts as 0.
    const int lights = std::min(gGraphicsCaps.maxLights, kMaxLightsGLES);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int light = std::max(startLight, 0); light < lights; ++light)
    {
        if (m_Shadow.lightEnabled[light] == 0)
            continue;
        // The black needs no record, because SetLight sends the diffuse colour on every call.
        FENRA_GLES1_CHK(gGLES1.Lightfv(GLES11::kLight0 + light, GLES11::kDiffuse, black));
        FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kLight0 + light));
        m_Shadow.lightEnabled[light] = 0;
    }
}

// Colours, position and spot direction are sent on every call; only the enable, the attenuation
// and the spot angle are compared with the shadow. An index without a shadow entry is ignored.
void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxLightsGLES)
        return;
    const GLenum name = GLES11::kLight0 + light;
    if (m_Shadow.lightEnabled[light] != 1)
    {
        FENRA_GLES1_CHK(gGLES1.Enable(name));
        m_Shadow.lightEnabled[light] = 1;
    }
    // A w of 0 marks a directional light: one shining along (0, -1, 0) is sent as (0, 1, 0, 0).
    // Any other w leaves the position unchanged.
    const Vector4f& p = data.position;
    // A directional light's xyz is where it shines to; the API wants the direction towards it.
    const GLfloat position[4] = {p.w != 0.0f ? p.x : -p.x, p.w != 0.0f ? p.y : -p.y, p.w != 0.0f ? p.z : -p.z, p.w};
    // GL transforms position and spot direction by the model-view matrix loaded at the time of the
    // call. The matrix set before SetLight therefore decides where the light ends up, and later
    // matrix changes do not move it.
    FENRA_GLES1_CHK(gGLES1.Lightfv(name, GLES11::kPosition, position));
    // An angle of exactly -1 means the light is no spot, and its direction is then not sent.
    if (data.spotAngle != -1.0f)
    {
        const GLfloat direction[4] = {data.spotDirection.x, data.spotDirection.y, data.spotDirection.z, 0.0f};
        FENRA_GLES1_CHK(gGLES1.Lightfv(name, GLES11::kSpotDirection, direction));
    }
    const GLfloat color[4] = {data.color.r, data.color.g, data.color.b, data.color.a};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    FENRA_GLES1_CHK(gGLES1.Lightfv(name, GLES11::kDiffuse, color));
    FENRA_GLES1_CHK(gGLES1.Lightfv(name, GLES11::kSpecular, color));
    // A single light adds no ambient of its own; the scene's ambient colour comes from SetAmbient.
    FENRA_GLES1_CHK(gGLES1.Lightfv(name, GLES11::kAmbient, black));
    if (data.quadAtten != m_Shadow.lightQuadAtten[light])
    {
        // With the linear term left at GL's default of 0, the light fades as 1 / (1 + q * d * d):
        // a q of 0.25 at distance 2 gives one half.
        FENRA_GLES1_CHK(gGLES1.Lightf(name, GLES11::kConstantAttenuation, 1.0f));
        FENRA_GLES1_CHK(gGLES1.Lightf(name, GLES11::kQuadraticAttenuation, data.quadAtten));
        m_Shadow.lightQuadAtten[light] = data.quadAtten;
    }
    if (data.spotAngle != m_Shadow.lightSpotAngle[light])
    {
        // 180 is GL's special cutoff for light in all directions. It is needed when a light slot
        // used for a spot is reused for another kind.
        if (data.spotAngle == -1.0f)
            FENRA_GLES1_CHK(gGLES1.Lightf(name, GLES11::kSpotCutoff, 180.0f));
        else
        {
            // GL measures the cutoff from the axis, so the full angle is halved: 60 degrees gives
            // a cutoff of 30 and an exponent of 18 - 6 = 12. Wider cones get a smaller exponent
            // and so a softer falloff. GL accepts cutoffs up to 90, which means angles up to 180.
            FENRA_GLES1_CHK(gGLES1.Lightf(name, GLES11::kSpotCutoff, data.spotAngle * 0.5f));
            FENRA_GLES1_CHK(gGLES1.Lightf(name, GLES11::kSpotExponent, 18.0f - data.spotAngle * 0.1f));
        }
        m_Shadow.lightSpotAngle[light] = data.spotAngle;
    }
}

// Sets the ambient light of the lighting model as a whole, independent of which lights are
// enabled.
void GfxDeviceGLES::SetAmbient(const ColorRGBAf& ambient)
{
    if (SameColor(ambient, m_Shadow.ambient))
        return;
    const GLfloat values[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    FENRA_GLES1_CHK(gGLES1.LightModelfv(GLES11::kLightModelAmbient, values));
    m_Shadow.ambient = ambient;
}

void GfxDeviceGLES::EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density)
{
    // Mode 0 means no fog: switching linear fog on for it would fog everything.
    if (mode == FogMode::Disabled || mode == FogMode::Unset)
    {
        DisableFog();
        return;
    }
    // Every value is compared on its own, so animating only the density costs one call. All values
    // are tracked in every mode, although GL uses start and end for linear fog and density for the
    // exponential modes.
    GfxFogParams& fog = m_FogParams;
    if (mode != fog.mode)
    {
        FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogMode, static_cast<GLfloat>(FogModeToGLES11(mode))));
        FENRA_GLES1_CHK(gGLES1.Enable(GLES11::kFog));
        fog.mode = mode;
    }
    if (start != fog.start)
    {
        FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogStart, start));
        fog.start = start;
    }
    if (end != fog.end)
    {
        FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogEnd, end));
        fog.end = end;
    }
    if (density != fog.density)
    {
        FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogDensity, density));
        fog.density = density;
    }
    if (!SameColor(color, fog.color))
    {
        const GLfloat values[4] = {color.r, color.g, color.b, color.a};
        FENRA_GLES1_CHK(gGLES1.Fogfv(GLES11::kFogColor, values));
        fog.color = color;
    }
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode == FogMode::Disabled)
        return;
    FENRA_GLES1_CHK(gGLES1.Fogf(GLES11::kFogDensity, 0.0f));
    FENRA_GLES1_CHK(gGLES1.Disable(GLES11::kFog));
    m_FogParams.Disable();
}

// [SECTION] Texture units, combiners and coordinate generation

void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    // Binds, texture environment and texture matrices act on the active unit, so this has to come
    // before such calls. The unit stays active afterwards.
    if (m_Shadow.activeTextureUnit == unit)
        return;
    FENRA_GLES1_CHK(gGLES1.ActiveTexture(GL_TEXTURE0 + unit));
    m_Shadow.activeTextureUnit = unit;
}

// Has to run after any change to a record's enabled or uses flags. Unit 2 owns bit 4: the bit is
// cleared first and set again only if the unit is enabled and generates coordinates from that
// source.
void GfxDeviceGLES::UpdateTexGenMasks(int unit)
{
    const uint32_t bit = 1u << unit;
    const TextureUnitStateGLES& record = m_Units[unit];
    m_PositionTexGenMask = (m_PositionTexGenMask & ~bit) | (record.enabled && record.usesPositions ? bit : 0u);
    m_NormalTexGenMask = (m_NormalTexGenMask & ~bit) | (record.enabled && record.usesNormals ? bit : 0u);
}

void GfxDeviceGLES::SetTexture(int unit, TextureID texture, TextureDimension dimension)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES)
        return;
    // The unit is activated even when the bind turns out to be redundant, because SetTextureParams
    // changes the texture on the active unit right after this call.
    ActivateTextureUnit(unit);
    TextureUnitStateGLES& record = m_Units[unit];
    // The same texture on a disabled unit is not redundant: texturing still has to be enabled, so
    // the whole path runs.
    if (record.enabled && record.texture == static_cast<int64_t>(texture))
    {
        ++m_Stats.redundant.textureBindsSkipped;
        return;
    }
    FENRA_GLES1_CHK(gGLES1.Enable(GL_TEXTURE_2D));
    FENRA_GLES1_CHK(gGLES1.BindTexture(GL_TEXTURE_2D, texture));
    ++m_Stats.changes.textureBinds;
    record.enabled = true;
    record.texture = texture;
    UpdateTexGenMasks(unit);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                     TextureWrapMode wrap, int anisoLevel, bool hasMipMap)
{
    // Parameters belong to the bound texture, so it is bound to unit 0 and stays there. A caller
    // with another texture on that unit has to set it again.
    SetTexture(0, texture, dimension);
    if (gGraphicsCaps.hasAnisotropicFilter)
    {
        // A level of 16 on a context with a maximum of 8 becomes 8, and 0 becomes 1, the lowest
        // value GL accepts.
        const int level = std::clamp(anisoLevel, 1, std::max(gGraphicsCaps.maxAnisotropy, 1));
        FENRA_GLES1_CHK(
            gGLES1.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(level)));
    }
    const GLint wrapMode = wrap == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode));
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode));
    GLint magnification = GL_LINEAR;
    GLint minification = GL_LINEAR;
    // A texture without mip maps must not get a mip filter, or GL treats it as incomplete.
    // Trilinear without mip maps keeps the plain linear filters from above; the other filters use
    // their magnification for both directions.
    if (hasMipMap || filter != TextureFilterMode::Trilinear)
    {
        magnification = filter == TextureFilterMode::Point ? GL_NEAREST : GL_LINEAR;
        if (hasMipMap)
        {
            // Follows the filter's numeric value from 0 to 2, so the order of TextureFilterMode
            // matters. The clamp below keeps an unknown value inside the table.
            static const GLint s_MipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                                 GL_LINEAR_MIPMAP_LINEAR};
            minification = s_MipFilters[std::clamp(static_cast<int>(filter), 0, 2)];
        }
        else
            minification = magnification;
    }
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification));
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification));
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES || m_Units[unit].bias == bias)
        return;
    if (gGraphicsCaps.hasMipLodBias)
    {
        ActivateTextureUnit(unit);
        FENRA_GLES1_CHK(gGLES1.TexEnvf(GLES11::kTextureFilterControl, GLES11::kTextureLodBias, bias));
    }
    // Recorded even where the context has no LOD bias, so repeating the value returns early there
    // too.
    m_Units[unit].bias = bias;
}

// Records the request without a GL call. LoadTextureMatrices loads the matrix before the draw,
// when the world and view matrices it may depend on are final.
void GfxDeviceGLES::SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                        const Matrix4x4f& matrix)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES)
        return;
    TextureUnitStateGLES& record = m_Units[unit];
    record.texGen = texGen;
    // These flags tell the vertex setup which array to feed as texture coordinates: positions for
    // object and eye-linear, normals for sphere maps.
    record.usesPositions = texGen == TexGenMode::Object || texGen == TexGenMode::EyeLinear;
    record.usesNormals = texGen == TexGenMode::SphereMap;
    // This is the matrix wanted. What the API holds is tracked separately in identityLoaded, which
    // must not change here.
    record.identityMatrix = identity;
    if (identity)
        record.matrix.SetIdentity();
    else
        record.matrix = matrix;
    UpdateTexGenMasks(unit);
}

// Returns null when the fixed-function units cannot reproduce the stages. The result belongs to
// the caller and is released with DeleteTextureCombiners. The stages pointer is kept, not copied,
// so the stages must outlive it.
TextureCombiners* GfxDeviceGLES::CreateTextureCombiners(int count, const Tintforge::TextureStage* stages,
                                                        const Tintforge::PropertySheet* properties,
                                                        bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    if (count < 0 || count > gGraphicsCaps.maxTextureCoords)
        return nullptr;
    const DescribeTextureStageFunction describe = GetDescribeTextureStageFunction();
    // Without a registered describe function the loop does not run, and the stages are accepted
    // unchecked.
    for (int stage = 0; stage < count && describe != nullptr; ++stage)
    {
        const TextureStageDescription description = describe(stages, stage, properties);
        // ES 1.1 combines three operands only by interpolation. The alpha word is held to that too: applied as a
        // lerp, a multiply-add or multiply-subtract alpha would silently compute something else.
        for (const uint32_t word : {description.colorCombiner, description.alphaCombiner})
        {
            if (word == CombinerWord::kUnused || !CombinerWord::IsThreeOperand(word))
                continue;
            // The colour word has to be a lerp, while the alpha word is refused for the two
            // multiply functions. An alpha word equal to the colour word is held to the stricter
            // rule as well.
            const CombinerThreeOperandFunction function = CombinerWord::GetThreeOperandFunction(word);
            if (function == CombinerThreeOperandFunction::MultiplyAdd ||
                function == CombinerThreeOperandFunction::MultiplySubtract ||
                (word == description.colorCombiner && function != CombinerThreeOperandFunction::Lerp))
                return nullptr;
        }
        if (description.textureDimension == static_cast<int>(TextureDimension::Tex3D) ||
            description.textureDimension == static_cast<int>(TextureDimension::Cube))
            return nullptr;
    }
    TextureCombiners* combiners = new TextureCombiners();
    combiners->count = count;
    combiners->stages = stages;
    return combiners;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // A later allocation may get the same address. If the old pointer stayed here,
    // SetTextureCombiners could take the new combiners for the ones already applied.
    if (m_LastCombiners == combiners)
        m_LastCombiners = nullptr;
    delete combiners;
    combiners = nullptr;
}

// Works on the active unit, so the caller activates it first. Each word is compared with the
// unit's record, and an unchanged word costs no calls.
void GfxDeviceGLES::ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord)
{
    TextureUnitStateGLES& record = m_Units[unit];
    auto applyArguments = [](uint32_t word, bool alpha)
    {
        const GLenum sourceBase = alpha ? GLES11::kSrc0Alpha : GLES11::kSrc0RGB;
        const GLenum operandBase = alpha ? GLES11::kOperand0Alpha : GLES11::kOperand0RGB;
        // The GL names of the arguments are consecutive, so base plus index reaches the second and
        // third. A two-operand word leaves the third argument alone, since its operation does not
        // read it.
        const int arguments = CombinerWord::IsThreeOperand(word) ? 3 : 2;
        for (int argument = 0; argument < arguments; ++argument)
        {
            FENRA_GLES1_CHK(gGLES1.TexEnvi(GLES11::kTextureEnv, sourceBase + argument,
                                           CombinerSourceToGLES11(CombinerWord::GetSource(word, argument))));
            FENRA_GLES1_CHK(gGLES1.TexEnvi(GLES11::kTextureEnv, operandBase + argument,
                                           CombinerOperandToGLES11(CombinerWord::GetOperand(word, argument, alpha))));
        }
    };
    // All three-operand words become interpolation. That is correct only because
    // CreateTextureCombiners turned away the multiply-add and multiply-subtract words.
    auto combineOf = [](uint32_t word)
    {
        return CombinerWord::IsThreeOperand(word) ? GLES11::kInterpolate
                                                  : CombinerOperationToGLES11(CombinerWord::GetOperation(word));
    };

    bool colorApplied = false;
    if (colorWord != record.colorCombiner)
    {
        FENRA_GLES1_CHK(gGLES1.TexEnvi(GLES11::kTextureEnv, GLES11::kTextureEnvMode, GLES11::kCombine));
        FENRA_GLES1_CHK(gGLES1.TexEnvi(GLES11::kTextureEnv, GLES11::kCombineRGB, combineOf(colorWord)));
        applyArguments(colorWord, false);
        FENRA_GLES1_CHK(gGLES1.TexEnvf(GLES11::kTextureEnv, GLES11::kRGBScale,
                                       static_cast<GLfloat>(CombinerWord::GetScale(colorWord))));
        record.colorCombiner = colorWord;
        colorApplied = true;
    }
    const bool dotProduct = !CombinerWord::IsThreeOperand(colorWord) &&
                            (CombinerWord::GetOperation(colorWord) == CombinerOperation::Dot3 ||
                             CombinerWord::GetOperation(colorWord) == CombinerOperation::Dot3RGBA);
    if (colorApplied && dotProduct)
    {
        // A dot product writes the alpha itself; the alpha combine is left as it is.
        record.alphaCombiner = alphaWord;
        return;
    }
    if (alphaWord != record.alphaCombiner)
    {
        FENRA_GLES1_CHK(gGLES1.TexEnvi(GLES11::kTextureEnv, GLES11::kCombineAlpha, combineOf(alphaWord)));
        applyArguments(alphaWord, true);
        FENRA_GLES1_CHK(gGLES1.TexEnvf(GLES11::kTextureEnv, GLES11::kAlphaScale,
                                       static_cast<GLfloat>(CombinerWord::GetScale(alphaWord))));
        record.alphaCombiner = alphaWord;
    }
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombiners* combiners, const Tintforge::PropertySheet* properties)
{
    if (combiners == nullptr)
        return;
    // Stages and sheet are compared by address, so ResetCachedPassState is needed when values
    // behind the same pointers change. The short path still activates unit 0, to leave the same
    // active unit as the full one.
    if (IsCombinerReuseAllowed() && combiners == m_LastCombiners && properties == m_LastCombinerProperties)
    {
        ActivateTextureUnit(0);
        return;
    }
    const int maxCoords = std::min(gGraphicsCaps.maxTextureCoords, kMaxTextureUnitsGLES);
    const int count = std::min(combiners->count, maxCoords);
    m_LastCombiners = combiners;
    m_LastCombinerProperties = properties;
    const ApplyTextureStageFunction applyStage = GetApplyTextureStageFunction();
    for (int unit = 0; unit < count; ++unit)
    {
        TextureStageValues values;
        // Without a registered apply function the default values of TextureStageValues are
        // applied.
        if (applyStage != nullptr)
            values = applyStage(combiners->stages, unit, properties);
        // Activated after applyStage, so it does not matter which unit that function leaves
        // active.
        ActivateTextureUnit(unit);
        const GLfloat constant[4] = {values.constantColor.r, values.constantColor.g, values.constantColor.b,
                                     values.constantColor.a};
        // Sent every time, because the constant colour can change while the combiner words stay
        // the same.
        FENRA_GLES1_CHK(gGLES1.TexEnvfv(GLES11::kTextureEnv, GLES11::kTextureEnvColor, constant));
        ApplyCombinerWords(unit, values.colorCombiner, values.alphaCombiner);
    }
    // A unit left on from an earlier pass would still mix its texture into the result. With 2
    // stages and 4 units, units 2 and 3 are turned off here.
    for (int unit = count; unit < maxCoords; ++unit)
    {
        TextureUnitStateGLES& record = m_Units[unit];
        if (!record.enabled)
            continue;
        ActivateTextureUnit(unit);
        FENRA_GLES1_CHK(gGLES1.Disable(GL_TEXTURE_2D));
        // The texture may stay in the record: SetTexture skips a bind only while the unit is
        // enabled, so the same texture is bound and enabled again next time.
        record.enabled = false;
        UpdateTexGenMasks(unit);
    }
    ActivateTextureUnit(0);
}

void GfxDeviceGLES::SetShaders(GpuProgram* vertex, GpuProgram* fragment, const Tintforge::PropertySheet* properties)
{
    // Passing null for both is the normal way to say "no shaders" and is silent.
    if (vertex != nullptr || fragment != nullptr)
        FENRA_ERROR("Shaders are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsShaderActive() const
{
    return false;
}

void GfxDeviceGLES::ReleaseGpuProgram(GpuProgram* program) {}

bool GfxDeviceGLES::UnitUsesPositionTexGen(int unit) const
{
    return unit >= 0 && unit < kMaxTextureUnitsGLES && m_Units[unit].enabled && m_Units[unit].usesPositions;
}

bool GfxDeviceGLES::UnitUsesNormalTexGen(int unit) const
{
    return unit >= 0 && unit < kMaxTextureUnitsGLES && m_Units[unit].enabled && m_Units[unit].usesNormals;
}

bool GfxDeviceGLES::NeedsPositionTexGen() const
{
    // The mask answers for all units at once, without a loop over the records.
    return m_PositionTexGenMask != 0;
}

bool GfxDeviceGLES::NeedsNormalTexGen() const
{
    return m_NormalTexGenMask != 0;
}

// Loads the matrices of the enabled units, which must happen after the last change to world, view
// or texture transform. Generated coordinates are made by sending positions or normals as texture
// coordinates and doing the mapping in the texture matrix.
void GfxDeviceGLES::LoadTextureMatrices()
{
    const int units = std::min(gGraphicsCaps.maxTextureCoords, kMaxTextureUnitsGLES);
    bool matrixModeChanged = false;
    auto load = [&](int unit, const Matrix4x4f& matrix)
    {
        ActivateTextureUnit(unit);
        // The matrix mode is switched at the first load only, so a draw whose units all keep their
        // identity makes no matrix calls.
        if (!matrixModeChanged)
        {
            FENRA_GLES1_CHK(gGLES1.MatrixMode(GLES11::kTextureMatrix));
            matrixModeChanged = true;
        }
        FENRA_GLES1_CHK(gGLES1.LoadMatrixf(matrix.GetPtr()));
    };
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& record = m_Units[unit];
        if (!record.enabled)
            continue;
        switch (record.texGen)
        {
            case TexGenMode::SphereMap:
            {
                // Normals in eye space map onto the sphere's disc: x and y from -1..1 into 0..1. The world's scale
                // is divided out, so scaled objects keep their reflection.
                Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
                // Normals are directions, so the translation must not move them.
                worldView[12] = worldView[13] = worldView[14] = 0.0f;
                // Takes the length of the first column as the scale of the whole matrix, which is
                // exact for uniform scale. With a world scale of 2 the factor is 0.25: a normal of
                // x = 1 becomes 2 * 0.25 + 0.5 = 1, and x = -1 becomes 0. A zero length avoids the
                // division.
                const float length =
                    std::sqrt(worldView[0] * worldView[0] + worldView[1] * worldView[1] + worldView[2] * worldView[2]);
                const float scale = length > 0.0f ? 0.5f / length : 0.5f;
                Matrix4x4f toDisc;
                toDisc[0] = scale;
                toDisc[5] = scale;
                toDisc[10] = 0.0f;
                toDisc[12] = 0.5f;
                toDisc[13] = 0.5f;
                // Applied from right to left: normal into eye space, onto the disc, then through
                // the unit's own matrix.
                load(unit, record.matrix * toDisc * worldView);
                record.identityLoaded = false;
                break;
            }
            case TexGenMode::EyeLinear:
                // The position arrives as the texture coordinate, goes to eye space and then
                // through the unit's own matrix.
                load(unit, record.matrix * m_ViewMatrix * m_WorldMatrix);
                record.identityLoaded = false;
                break;
            case TexGenMode::CubeReflect:
            case TexGenMode::CubeNormal:
                // Reported at each draw that uses such a unit; the identity keeps an older matrix
                // from being applied.
                FENRA_ERROR("TexGen cube modes are not supported by OpenGLES!");
                load(unit, Matrix4x4f());
                record.identityLoaded = false;
                break;
            default:
                // The first draw with identity loads it and sets the flag, and later draws skip
                // the unit. Any other matrix is loaded on every draw, as no copy of it is kept for
                // comparison.
                if (record.identityMatrix && record.identityLoaded)
                    break;
                load(unit, record.identityMatrix ? Matrix4x4f() : record.matrix);
                record.identityLoaded = record.identityMatrix;
                break;
        }
    }
    // Restores the mode the world and view setters rely on.
    if (matrixModeChanged)
        FENRA_GLES1_CHK(gGLES1.MatrixMode(GLES11::kModelView));
}

// Drawing code calls this immediately before the GL draw, once all state is set.
void GfxDeviceGLES::BeforeDrawCall(bool immediateMode)
{
    LoadTextureMatrices();
}

// [SECTION] Immediate mode

void GfxDeviceGLES::ImmediateTexCoordAll(float s, float t)
{
    for (auto& coords : m_Immediate.texCoords)
    {
        coords[0] = s;
        coords[1] = t;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float s, float t)
{
    // Checked before the call goes on, so an invalid unit changes no coordinates.
    if (unit < 0 || unit >= kImmediateTexCoordUnits)
    {
        FENRA_ERROR("Invalid unit for texcoord");
        return;
    }
    GfxDevice::ImmediateTexCoord(unit, s, t);
}

// Draws the collected vertices with one call straight from client memory. With no vertices it
// returns without a draw or an entry in the statistics.
void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateVertexList& vertices = m_Immediate.vertices;
    if (vertices.empty())
        return;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    const GLsizei stride = sizeof(::ImmediateVertex);
    // With a buffer bound, GL would read the pointers below as offsets into that buffer instead of
    // as addresses.
    FENRA_GLES1_CHK(gGLES1.BindBuffer(GL_ARRAY_BUFFER, 0));
    ClientArrayPointers pointers;
    pointers.vertex = base + offsetof(::ImmediateVertex, position);
    pointers.normal = base + offsetof(::ImmediateVertex, normal);
    pointers.color = base + offsetof(::ImmediateVertex, color);
    // Each unit has two floats, 8 bytes, so unit 1 starts 8 bytes after unit 0.
    for (int unit = 0; unit < kImmediateTexCoordUnits; ++unit)
        pointers.texCoords[unit] = base + offsetof(::ImmediateVertex, texCoords) + unit * 8;
    // GL keeps these addresses and reads them at the draw, so the vertex list must not change
    // until then.
    SetupImmediateClientArraysGLES(pointers, stride);
    BeforeDrawCall(true);

    const int count = static_cast<int>(vertices.size());
    const int64_t ticksBefore = GetGfxClockTicks();
    int primitives = 0;
    switch (m_Immediate.mode)
    {
        case GfxPrimitiveType::Triangles:
            FENRA_GLES1_CHK(gGLES1.DrawArrays(GL_TRIANGLES, 0, count));
            // GL ignores an incomplete last primitive, and the division does the same: 7 vertices
            // count as 2 triangles.
            primitives = count / 3;
            break;
        case GfxPrimitiveType::TriangleStrip:
            FENRA_GLES1_CHK(gGLES1.DrawArrays(GL_TRIANGLE_STRIP, 0, count));
            // Every vertex after the second adds a triangle: 5 vertices give 3. The lower bound
            // keeps a single vertex from counting as -1.
            primitives = std::max(count - 2, 0);
            break;
        case GfxPrimitiveType::Lines:
            FENRA_GLES1_CHK(gGLES1.DrawArrays(GL_LINES, 0, count));
            primitives = count / 2;
            break;
        case GfxPrimitiveType::Quads:
        {
            // 10 vertices give 2 quads, so 12 indices and 4 triangles, with the last 2 vertices
            // unused. The limit keeps the draw inside m_QuadIndices; vertices beyond 256 quads are
            // not drawn.
            const int quads = std::min(count / 4, kQuadIndexListQuadsGLES);
            FENRA_GLES1_CHK(gGLES1.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, m_QuadIndices.data()));
            primitives = quads * 2;
            break;
        }
    }
    m_Stats.AddDrawCall(primitives, count, ticksBefore, ticksBefore, primitives);
    // Comes before the list is emptied, so that no enabled array still points at these vertices
    // when another draw follows.
    DisableClientArraysGLES();
    vertices.clear();
}

// [SECTION] Buffers, textures and frames

VBO* GfxDeviceGLES::CreateVBO()
{
    // Ownership passes to the caller, who gives the buffer back through DeleteVBO.
    return new GLESVBO();
}

void GfxDeviceGLES::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    // Made on first use, also after InvalidateState dropped the previous one. Do not hold the
    // reference across an invalidation.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLESVBO>();
    return *m_DynamicVBO;
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                      TextureFormat format, int mipCount)
{
    // Nothing is uploaded; the texture keeps what it had. The same goes for 3D textures below.
    FENRA_ERROR("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                    TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    FENRA_ERROR("3D textures are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsValidTextureID(TextureID texture) const
{
    // GL reports a name as a texture only after it has been bound once, so a name that was merely
    // generated gives false.
    GLboolean valid = GL_FALSE;
    FENRA_GLES1_CHK(valid = gGLES1.IsTexture(texture));
    return valid == GL_TRUE;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const GLuint name = texture;
    FENRA_GLES1_CHK(gGLES1.DeleteTextures(1, &name));
    // The API unbinds a deleted texture from every unit; the records follow. Texturing of such a unit stays on
    // in the API, so the record keeps nothing that would skip the next bind.
    for (int unit = 0; unit < kMaxTextureUnitsGLES; ++unit)
    {
        if (m_Units[unit].texture == static_cast<int64_t>(texture))
        {
            m_Units[unit].Reset();
            // Has to follow the reset, because the masks are computed from the record.
            UpdateTexGenMasks(unit);
        }
    }
}

void GfxDeviceGLES::BeginFrame() {}

void GfxDeviceGLES::EndFrame() {}

bool GfxDeviceGLES::IsProgrammable() const
{
    return false;
}

void GfxDeviceGLES::PresentFrame()
{
    PresentGfxFrame();
}

bool GfxDeviceGLES::IsValidState() const
{
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
    // Blocks until the GL has completed all commands issued so far.
    FENRA_GLES1_CHK(gGLES1.Finish());
}

// Reads from the current framebuffer, bottom row first, into a buffer of at least width * height *
// 4 bytes. The rectangle is not clipped here, and GL leaves pixels outside the framebuffer
// undefined, so callers keep it inside.
bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    // Rows follow each other without padding: 3 x 2 pixels fill exactly 24 bytes.
    FENRA_GLES1_CHK(gGLES1.PixelStorei(GL_PACK_ALIGNMENT, 1));
    FENRA_GLES1_CHK(gGLES1.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    VBO::RecreateAllVBOs();
    ReloadAllResources(ReloadResourceFlags::All);
    // Comes last, so that state changed while buffers and resources were recreated does not
    // survive in the records.
    InvalidateState();
}

GfxDeviceGLES* CreateGfxDeviceGLES()
{
    // Has to come first: the constructor reads the number of texture units from the probed
    // capabilities. The context must be current already, and the caller owns the returned device.
    ProbeGraphicsCapsGLES();
    return new GfxDeviceGLES();
}
