/*
 * Runs the ES 1.1 device on a real headless context and judges it mainly by the API calls it
 * sends. The usual pattern is to prepare state, start the recorder, make a device call, and count
 * calls by function and leading arguments; logged messages are counted the same way. Because equal
 * values are not sent again, tests invalidate the state or clear the recorder between steps.
 * Capabilities, the function table and the stage hooks are global, so a test that changes them
 * puts them back.
 */
#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/GfxDevice/opengles/GLES11TestFixture.h"
#include "Runtime/Utilities/LogInternal.h"

#include <cmath>

// Index of this file:
// [SECTION] Creation and capabilities
// [SECTION] State objects
// [SECTION] Lights and fog
// [SECTION] Texture units and coordinate generation
// [SECTION] Combiners

namespace
{
    // Installed as the console query while the device is created, so that its log lines reach the
    // captured standard output.
    bool GLES11ConsoleReady()
    {
        return true;
    }

    // Has the signature of the table's GetString entry and answers null, as glGetString does when
    // it fails.
    const GLubyte* GL_APIENTRY GLES11MissingString(GLenum)
    {
        return nullptr;
    }

    using F = GLES11Function;
} // namespace

// [SECTION] Creation and capabilities

TEST(GfxDeviceGLESCreation, ProbesTheContextAndLogsTheDevice)
{
    // Creating a device overwrites the global capabilities, so the previous ones are kept for the
    // tests that follow.
    const GraphicsCaps saved = gGraphicsCaps;
    // Set before creation, since the lines checked below are logged during it.
    SetConsoleReadyQuery(&GLES11ConsoleReady);
    LogInternal::ForgetConsoleStream();
    ::testing::internal::CaptureStdout();
    GLES11TestSupport::DeviceSetup setup;
    const bool created = setup.Create();
    // The capture ends and the query is cleared before the skip below can return, so neither
    // carries over into the next test.
    const std::string console = ::testing::internal::GetCapturedStdout();
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();
    // Only a missing context skips the test. A context without a device is a failure and reaches
    // the assertion.
    if (!created && setup.context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 1.1 context can be created on this machine";
    ASSERT_TRUE(created);
    EXPECT_EQ(setup.context->GetApi(), GfxApi::OpenGLES11);

    // A reference, not a copy: it reads what the probe has just written.
    const GraphicsCaps& caps = gGraphicsCaps;
    const std::string renderer = reinterpret_cast<const char*>(gGLES1.GetString(GL_RENDERER));
    EXPECT_EQ(caps.rendererName, renderer);
    EXPECT_NE(console.find("Renderer: " + renderer + "\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Vendor:   " + caps.vendorName + "\n"), std::string::npos);
    EXPECT_NE(console.find("Version:  " + caps.versionText + "\n"), std::string::npos);
    EXPECT_NE(console.find(std::string(reinterpret_cast<const char*>(gGLES1.GetString(GL_EXTENSIONS))) + "\n"),
              std::string::npos);
    // The probe logs its lines before the device announces itself, which shows that the
    // capabilities are filled before the device is built.
    EXPECT_LT(console.find("Version:  "), console.find("Creating OpenGLES1.x graphics device\n"));
    EXPECT_EQ(setup.device->GetRenderer(), GfxRenderer::OpenGLES11);
    EXPECT_FALSE(setup.device->IsProgrammable());

    EXPECT_EQ(caps.shaderLevel, 6);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTextureCoords, 8) << "Mesa's ES 1.1 has eight texture units";
    EXPECT_EQ(caps.maxTextureImageUnits, 2);
    EXPECT_EQ(caps.maxTextureUnits, 0);
    EXPECT_TRUE(caps.canRenderToTexture);
    EXPECT_FALSE(caps.hasRenderToCubemap);
    EXPECT_FALSE(caps.hasCubemaps);
    EXPECT_FALSE(caps.hasShaders);
    // These rows describe the driver the test runs on. Compressed formats come from extensions, so
    // a driver with other extensions would need other rows.
    struct
    {
        TextureFormat format;
        bool supported;
    } const formats[] = {{TexFormat::DXT1, true},        {TexFormat::ETC1RGB, true},    {TexFormat::DXT3, false},
                         {TexFormat::DXT5, false},       {TexFormat::PVRTC2RGB, false}, {TexFormat::PVRTC4RGBA, false},
                         {TexFormat::ATCRGB, false},     {TexFormat::ATCRGBA, false},   {TexFormat::ARGB32, false},
                         {TexFormat::RGB24Alias, false}, {TexFormat::Alpha16, false}};
    for (const auto& entry : formats)
        EXPECT_EQ(caps.textureFormatSupported[entry.format], entry.supported) << "format " << entry.format;
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::ARGB32]);
    for (RenderTextureFormat format : {RenderTexFormat::RGB565, RenderTexFormat::ARGB4444, RenderTexFormat::ARGB1555})
        EXPECT_TRUE(caps.renderTextureFormatSupported[format]) << "format " << format;
    EXPECT_TRUE(caps.gles11.hasDepth24);
    EXPECT_FALSE(caps.gles11.hasBrokenAlphaTestNearZero);

    // The framebuffer test left the screen's framebuffer bound.
    GLint bound = -1;
    // Starts from -1, which is no framebuffer name, so a query that writes nothing cannot pass for
    // a match.
    gGLES1.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), setup.context->GetMainFramebuffer());
    // The device goes first, while the capabilities that describe it are still in place.
    setup.Destroy();
    gGraphicsCaps = saved;
}

// Checks the names used when the context returns no strings at all. The probe must cope with null
// for the extension string too, and then report no extension.
TEST_F(GLES11DeviceTest, MissingContextStringsTakeTheFallbackNames)
{
    const GraphicsCaps saved = gGraphicsCaps;
    auto getString = gGLES1.GetString;
    // Only this one entry of the table is replaced; the other calls of the probe still go to the
    // real context.
    gGLES1.GetString = &GLES11MissingString;
    ProbeGraphicsCapsGLES();
    // Put back before the checks, so a failing expectation cannot leave the false entry behind.
    gGLES1.GetString = getString;
    EXPECT_EQ(gGraphicsCaps.rendererName, "OpenGLES");
    EXPECT_EQ(gGraphicsCaps.vendorName, "POWERVR");
    EXPECT_EQ(gGraphicsCaps.versionText, "MBXlite");
    EXPECT_EQ(gGraphicsCaps.deviceVersionText, "MBXlite");
    EXPECT_FALSE(gGraphicsCaps.hasMipLodBias) << "no extension string: no extensions";
    gGraphicsCaps = saved;
}

// With an ES 1.1 context current, asking for the ES 2.0 device must give null and leave no device
// registered. The ES 2.0 function table may still be partly filled: framebuffer entries resolve,
// while shader entries have nothing to resolve to and stay null.
TEST(GfxDeviceGLESCreation, DeviceOnlyForTheCurrentContextsApi)
{
    GLContext::Settings settings;
    settings.api = GfxApi::OpenGLES11;
    std::unique_ptr<GLContext> context = GLContext::CreateHeadless(settings);
    if (context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 1.1 context can be created on this machine";
    // The refused creation may already have touched the capabilities, so they are saved even
    // though no device results.
    const GraphicsCaps saved = gGraphicsCaps;
    EXPECT_EQ(CreateGfxDevice(GfxApi::OpenGLES20), nullptr) << "the ES 2.0 device needs every ES 2.0 entry point";
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_TRUE(AreGLES20FunctionsLoaded()) << "the shared entries serve the platform's framebuffer code";
    EXPECT_FALSE(IsGLES20TableComplete());
    EXPECT_EQ(gGLES2.CreateShader, nullptr);
    EXPECT_NE(gGLES2.BindFramebuffer, nullptr);
    gGraphicsCaps = saved;
}

// [SECTION] State objects

TEST_F(GLES11DeviceTest, BlendFactorsWithoutAnEquivalentSwitchBlendingOff)
{
    // The first two rows use factors ES 1.1 does not allow in that position: source colour as
    // source factor, saturated source alpha as destination factor. The third has colour factors
    // that merely copy, but its alpha factors do blend, so blending must be on.
    struct Case
    {
        BlendMode src, dst, srcAlpha, dstAlpha;
        const char* message;
        bool blending;
    } const cases[] = {
        {BlendMode::SrcColor, BlendMode::Zero, BlendMode::One, BlendMode::Zero,
         "Blend mode not supported by OpenGLES! Check source factor", false},
        {BlendMode::One, BlendMode::SrcAlphaSaturate, BlendMode::One, BlendMode::Zero,
         "Blend mode not supported by OpenGLES! Check destination factor", false},
        {BlendMode::One, BlendMode::Zero, BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, nullptr, true},
        {BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, nullptr,
         true},
    };
    for (const Case& c : cases)
    {
        // Without this the second row would find blending already off from the first and send no
        // Disable, although one is expected.
        m_Device->InvalidateState();
        GfxBlendState descriptor;
        descriptor.srcBlend = c.src;
        descriptor.dstBlend = c.dst;
        descriptor.srcBlendAlpha = c.srcAlpha;
        descriptor.dstBlendAlpha = c.dstAlpha;
        const DeviceBlendState* state = m_Device->CreateBlendState(descriptor);
        // Cleared after creation, so a message counted below was logged when the state was set,
        // not when it was created.
        s_Entries.clear();
        GLES11CallRecorder& calls = RecordCalls();
        m_Device->SetBlendState(state, 0.0f);
        // Packs both factors into one number to identify the row in a failure: source times 100
        // plus destination.
        SCOPED_TRACE(static_cast<int>(c.src) * 100 + static_cast<int>(c.dst));
        EXPECT_EQ(calls.Count(F::Enable, {GL_BLEND}), c.blending ? 1 : 0);
        EXPECT_EQ(calls.Count(F::Disable, {GL_BLEND}), c.blending ? 0 : 1);
        if (c.message != nullptr)
        {
            EXPECT_EQ(CountLogged(c.message), 1);
        }
        else
        {
            EXPECT_EQ(s_Entries.size(), 0u);
        }
        if (c.blending)
        {
            // Only the rows with blending on get here: the third expects GL_ONE as source factor,
            // the fourth GL_SRC_ALPHA.
            const GLES11RecordedCall* blend = calls.FindLast(F::BlendFunc);
            ASSERT_NE(blend, nullptr);
            EXPECT_EQ(blend->args[0], c.src == BlendMode::One ? GL_ONE : GL_SRC_ALPHA);
        }
    }
}

// A driver flagged as broken loses the alpha test at 0.01 but keeps it at 0.02, so the limit lies
// between the two. Without the flag both references are applied.
TEST_F(GLES11DeviceTest, AlphaTestNearZeroIsDroppedOnlyWhereItMisbehaves)
{
    GfxBlendState descriptor;
    descriptor.alphaTest = CompareFunction::Greater;
    const DeviceBlendState* state = m_Device->CreateBlendState(descriptor);
    struct Case
    {
        bool broken;
        float reference;
        bool applied;
    } const cases[] = {{true, 0.01f, false}, {true, 0.02f, true}, {false, 0.01f, true}, {false, 0.02f, true}};
    for (const Case& c : cases)
    {
        // The state object was created once, before the loop, so the flag has to take effect when
        // the state is set and not when it is built.
        gGraphicsCaps.gles11.hasBrokenAlphaTestNearZero = c.broken;
        m_Device->InvalidateState();
        GLES11CallRecorder& calls = RecordCalls();
        m_Device->SetBlendState(state, c.reference);
        SCOPED_TRACE(c.broken ? "PowerVR" : "other");
        EXPECT_EQ(calls.Count(F::AlphaFunc, {GL_GREATER}), c.applied ? 1 : 0) << c.reference;
        EXPECT_EQ(calls.Count(F::Enable, {GLES11::kAlphaTest}), c.applied ? 1 : 0);
        EXPECT_EQ(calls.Count(F::Disable, {GLES11::kAlphaTest}), c.applied ? 0 : 1);
    }
    // The flag is global, so it is cleared explicitly and does not depend on which row came last.
    gGraphicsCaps.gles11.hasBrokenAlphaTestNearZero = false;
}

// The two modes look alike but have opposite results: Never rejects each fragment and therefore
// needs the test on, while Disabled lets each one pass with the test off.
TEST_F(GLES11DeviceTest, DepthNeverStillTestsAndDisabledSwitchesOff)
{
    GfxDepthState never;
    never.depthFunc = CompareFunction::Never;
    GfxDepthState off;
    off.depthFunc = CompareFunction::Disabled;
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetDepthState(m_Device->CreateDepthState(never));
    EXPECT_EQ(calls.Count(F::DepthFunc, {GL_NEVER}), 1);
    EXPECT_EQ(calls.Count(F::Enable, {GL_DEPTH_TEST}), 1);
    m_Device->SetDepthState(m_Device->CreateDepthState(off));
    EXPECT_EQ(calls.Count(F::Disable, {GL_DEPTH_TEST}), 1);
}

// The wrapping operations come out as GL_INCR and GL_DECR, which stop at the ends of the range:
// incrementing 255 in an 8-bit buffer stays at 255 and does not return to 0. Only front-face
// operations are given, as the API has one set for both faces.
TEST_F(GLES11DeviceTest, WrappingStencilOperationsSaturate)
{
    GfxStencilState descriptor;
    descriptor.stencilEnable = 1;
    descriptor.stencilFailOpFront = StencilOperation::IncrementWrap;
    descriptor.depthFailOpFront = StencilOperation::DecrementWrap;
    descriptor.stencilPassOpFront = StencilOperation::Replace;
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetStencilState(m_Device->CreateStencilState(descriptor), 3);
    EXPECT_EQ(calls.Count(F::StencilOp, {GL_INCR, GL_DECR, GL_REPLACE}), 1);
    // Function and mask come from the descriptor's defaults; only the reference 3 is given by the
    // call.
    EXPECT_EQ(calls.Count(F::StencilFunc, {GL_ALWAYS, 3, 255}), 1);
}

// Covers the record of sent values across several kinds of state at once: blend, depth, stencil,
// raster, ambient, colour, normalization and lighting. A value missing from that record would show
// up as a call in the second round.
TEST_F(GLES11DeviceTest, ARepeatedStateSendsNothing)
{
    GfxBlendState blend;
    blend.srcBlend = BlendMode::SrcAlpha;
    blend.dstBlend = BlendMode::OneMinusSrcAlpha;
    GfxRasterState raster;
    raster.cullMode = CullMode::Front;
    // The bias becomes the units argument and the slope factor stays at its default, so the
    // expected call is PolygonOffset(0, 2).
    raster.depthBias = 2;
    const DeviceBlendState* blendState = m_Device->CreateBlendState(blend);
    const DeviceDepthState* depthState = m_Device->CreateDepthState(GfxDepthState());
    const DeviceStencilState* stencilState = m_Device->CreateStencilState(GfxStencilState());
    const DeviceRasterState* rasterState = m_Device->CreateRasterState(raster);
    auto setAll = [&]
    {
        m_Device->SetBlendState(blendState, 0.5f);
        m_Device->SetDepthState(depthState);
        m_Device->SetStencilState(stencilState, 1);
        m_Device->SetRasterState(rasterState);
        m_Device->SetAmbient(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        m_Device->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        m_Device->SetNormalizationBackface(NormalizationMode::Normalize, false);
        m_Device->SetFFLighting(true, false, ColorMaterialMode::Disabled);
    };
    GLES11CallRecorder& calls = RecordCalls();
    setAll();
    // Guards the check further down: zero calls in the second round prove something only if the
    // first round sent some.
    EXPECT_GT(calls.GetTotalCount(), 0u);
    EXPECT_EQ(calls.Count(F::PolygonOffset, {0.0, 2.0}), 1);
    calls.Clear();
    setAll();
    EXPECT_EQ(calls.GetTotalCount(), 0u);
}

// The same object is set before and after the invalidation. If only the single values were
// forgotten and not the current object, the second set could stop at the equal pointer and send
// nothing.
TEST_F(GLES11DeviceTest, InvalidateStateForgetsTheCurrentDepthObject)
{
    const DeviceDepthState* state = m_Device->CreateDepthState(GfxDepthState());
    m_Device->SetDepthState(state);
    m_Device->InvalidateState();
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetDepthState(state);
    EXPECT_EQ(calls.Count(F::DepthFunc, {GL_LEQUAL}), 1) << "a rebuilt context needs the depth state again";
    EXPECT_EQ(calls.Count(F::DepthMask, {GL_TRUE}), 1);
}

// [SECTION] Lights and fog

TEST_F(GLES11DeviceTest, SpotLightsAndDirectionsReachTheApiInItsTerms)
{
    GfxVertexLight spot;
    spot.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    spot.spotDirection = Vector4f(0.0f, -1.0f, 0.0f, 0.0f);
    spot.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    spot.spotAngle = 60.0f;
    spot.quadAtten = 0.25f;
    GfxVertexLight directional;
    directional.position = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    directional.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    directional.type = LightType::Directional;

    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetLight(0, spot);
    // The second, equal set separates the two kinds of value: scalars are counted once below,
    // position and direction twice.
    m_Device->SetLight(0, spot);
    const double light0 = GLES11::kLight0;
    // The engine's angle spans the whole cone, while the API measures the cutoff from the axis: 60
    // / 2 = 30.
    EXPECT_EQ(calls.Count(F::Lightf, {light0, GLES11::kSpotCutoff, 30.0}), 1);
    EXPECT_EQ(calls.Count(F::Lightf, {light0, GLES11::kSpotExponent, 12.0}), 1);
    EXPECT_EQ(calls.Count(F::Lightf, {light0, GLES11::kQuadraticAttenuation, 0.25}), 1);
    EXPECT_EQ(calls.Count(F::Lightfv, {light0, GLES11::kPosition}), 2) << "position goes with every set";
    EXPECT_EQ(calls.Count(F::Lightfv, {light0, GLES11::kSpotDirection}), 2);
    EXPECT_EQ(calls.Count(F::Enable, {light0}), 1);

    m_Device->SetLight(1, directional);
    const GLES11RecordedCall* position = calls.FindLast(F::Lightfv, {light0 + 1, GLES11::kPosition});
    ASSERT_NE(position, nullptr);
    // The API wants the direction towards a directional light, so the vector (0, 0, 1) is sent as
    // (0, 0, -1). The fourth component stays 0, which marks the light as directional. Comparing
    // with == also accepts a negative zero from the sign change.
    const float expected[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(position->floats[i], expected[i]) << i;
    // A cutoff of 180 is the API's way to say that the light has no cone.
    EXPECT_EQ(calls.Count(F::Lightf, {light0 + 1, GLES11::kSpotCutoff, 180.0}), 1);

    calls.Clear();
    // Valid indices are 0 to 7, so 8 is the first one past the end.
    m_Device->SetLight(8, directional);
    EXPECT_EQ(calls.GetTotalCount(), 0u) << "light 8 is past the API's lights";
    // Light 1 was switched on above and goes off; light 0 is below the start index and must stay
    // on.
    m_Device->DisableLights(1);
    EXPECT_EQ(calls.Count(F::Disable, {light0 + 1}), 1);
    EXPECT_EQ(calls.Count(F::Disable, {light0}), 0);
}

// Asking to track emission logs one error, and the supported mode logs none.
TEST_F(GLES11DeviceTest, OnlyAmbientAndDiffuseTrackingIsSupported)
{
    m_Device->SetFFLighting(true, false, ColorMaterialMode::Emission);
    EXPECT_EQ(CountLogged("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"), 1);
    // Drops the expected error, so the check below sees only what the supported mode logs.
    s_Entries.clear();
    m_Device->SetFFLighting(true, false, ColorMaterialMode::AmbientAndDiffuse);
    EXPECT_EQ(s_Entries.size(), 0u);
}

TEST_F(GLES11DeviceTest, FogModesAndTheModeThatMeansNoFog)
{
    struct Case
    {
        FogMode mode;
        // Compared only for rows with fog on, so the value in the Disabled row has no effect.
        double apiMode;
        bool fogOn;
    } const cases[] = {{FogMode::Disabled, 0.0, false},
                       {FogMode::Linear, GL_LINEAR, true},
                       {FogMode::Exp, GLES11::kExp, true},
                       {FogMode::Exp2, GLES11::kExp2, true}};
    for (const Case& c : cases)
    {
        // Makes the fog state unknown, so each row starts without what the row before it sent.
        m_Device->InvalidateState();
        GLES11CallRecorder& calls = RecordCalls();
        m_Device->EnableFog(c.mode, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 10.0f, 0.1f);
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(calls.Count(F::Enable, {GLES11::kFog}), c.fogOn ? 1 : 0);
        // Arguments left out of a count match any value: this line counts each fog mode call, the
        // one below only those with the expected mode.
        EXPECT_EQ(calls.Count(F::Fogf, {GLES11::kFogMode}), c.fogOn ? 1 : 0);
        if (c.fogOn)
        {
            EXPECT_EQ(calls.Count(F::Fogf, {GLES11::kFogMode, c.apiMode}), 1);
        }
        calls.Clear();
        // Holds for the Disabled row as well: asking again for no fog must not send another
        // Disable.
        m_Device->EnableFog(c.mode, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 10.0f, 0.1f);
        EXPECT_EQ(calls.GetTotalCount(), 0u) << "the same fog again sends nothing";
    }
    // The last row left exponential-squared fog on, so the first DisableFog has something to
    // switch off and the second has not.
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->DisableFog();
    m_Device->DisableFog();
    EXPECT_EQ(calls.Count(F::Disable, {GLES11::kFog}), 1);
    EXPECT_EQ(m_Device->GetFogParams().mode, FogMode::Disabled);
}

// [SECTION] Texture units and coordinate generation

TEST_F(GLES11DeviceTest, ATextureBoundTwiceCountsOneBind)
{
    GLuint name = 0;
    gGLES1.GenTextures(1, &name);
    // Drops what earlier binds counted, so the numbers below belong to this test.
    m_Device->GetFrameStats().ClearCounters();
    m_Device->SetTexture(1, name, TextureDimension::Tex2D);
    m_Device->SetTexture(1, name, TextureDimension::Tex2D);
    EXPECT_EQ(m_Device->GetFrameStats().changes.textureBinds, 1);
    EXPECT_EQ(m_Device->GetFrameStats().redundant.textureBindsSkipped, 1);

    // A deleted texture's name bound again really binds.
    m_Device->DeleteTexture(name);
    // Deleting a texture makes the API fall back to texture 0 on the units that had it bound. If
    // the device still remembered the name, this bind would be skipped and the unit would draw
    // without the texture.
    m_Device->SetTexture(1, name, TextureDimension::Tex2D);
    EXPECT_EQ(m_Device->GetFrameStats().changes.textureBinds, 2);
}

TEST_F(GLES11DeviceTest, AnEqualBiasIsSentOnceAndOnlyWithTheExtension)
{
    ASSERT_TRUE(gGraphicsCaps.hasMipLodBias) << "Mesa's ES 1.1 has GL_EXT_texture_lod_bias";
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetTextureBias(0, -0.5f);
    m_Device->SetTextureBias(0, -0.5f);
    EXPECT_EQ(calls.Count(F::TexEnvf, {GLES11::kTextureFilterControl, GLES11::kTextureLodBias, -0.5}), 1);
    // The extension is switched off by hand. The bias asked for next is a new value, so it is the
    // missing extension that stops the call and not the record of the last one.
    gGraphicsCaps.hasMipLodBias = false;
    calls.Clear();
    m_Device->SetTextureBias(0, 1.0f);
    EXPECT_EQ(calls.Count(F::TexEnvf), 0);
    gGraphicsCaps.hasMipLodBias = true;
}

// Sphere mapping turns view-space normals into texture coordinates, so the matrix loaded must not
// depend on how large the object is. The world matrix is scaled by 1 and by 2, and both must give
// the same texture matrix.
TEST_F(GLES11DeviceTest, SphereMapIgnoresTheWorldScale)
{
    GLuint name = 0;
    gGLES1.GenTextures(1, &name);
    m_Device->SetTexture(0, name, TextureDimension::Tex2D);
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::SphereMap, true, Matrix4x4f());
    EXPECT_TRUE(m_Device->NeedsNormalTexGen());
    EXPECT_TRUE(m_Device->UnitUsesNormalTexGen(0));
    EXPECT_FALSE(m_Device->UnitUsesPositionTexGen(0));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    // Follows the order of a real draw: view, world, then BeforeDrawCall, which loads the texture
    // matrix. The result is read back from the driver, so it shows what the API really holds and
    // not what the device remembers.
    auto loadedFor = [&](float scale)
    {
        m_Device->SetViewMatrix(view);
        Matrix4x4f world;
        world.SetScale(Vector3f(scale, scale, scale));
        m_Device->SetWorldMatrix(world);
        m_Device->BeforeDrawCall(false);
        Matrix4x4f loaded;
        gGLES1.MatrixMode(GLES11::kTextureMatrix);
        gGLES1.GetFloatv(GLES11::kTextureMatrixValue, loaded.GetPtr());
        gGLES1.MatrixMode(GLES11::kModelView);
        return loaded;
    };
    const Matrix4x4f unscaled = loadedFor(1.0f);
    // If the scale were left in, the first element would come out as 1.0 here instead of 0.5.
    const Matrix4x4f scaled = loadedFor(2.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(scaled[i], unscaled[i], 1e-5f) << i;
    // Half scale and half offset map a normal's component from -1..1 to 0..1: -1 gives 0 and 1
    // gives 1. In this column-major layout element 12 is the x offset.
    EXPECT_NEAR(unscaled[0], 0.5f, 1e-5f);
    EXPECT_NEAR(unscaled[12], 0.5f, 1e-5f);
}

// Goes through the requests that have no counterpart in ES 1.1. Each must be reported once and
// otherwise leave the device usable for the next request.
TEST_F(GLES11DeviceTest, RequestsThisApiCannotServeAreLogged)
{
    GLuint name = 0;
    gGLES1.GenTextures(1, &name);
    m_Device->SetTexture(0, name, TextureDimension::Tex2D);
    for (TexGenMode mode : {TexGenMode::CubeReflect, TexGenMode::CubeNormal})
    {
        s_Entries.clear();
        m_Device->SetTextureTransform(0, TextureDimension::Tex2D, mode, true, Matrix4x4f());
        // The message is counted after both calls, so it must appear once for the pair and not
        // once in each.
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(CountLogged("TexGen cube modes are not supported by OpenGLES!"), 1);
    }
    s_Entries.clear();
    // Units run from 0 to 7, so 8 is the first invalid one.
    m_Device->ImmediateTexCoord(8, 0.5f, 0.5f);
    EXPECT_EQ(CountLogged("Invalid unit for texcoord"), 1);
    // Any non-null pointer will do, because the device has to refuse a program without looking
    // inside it. The fixture's own address is such a pointer.
    GpuProgram* const anyProgram = reinterpret_cast<GpuProgram*>(this);
    m_Device->SetShaders(anyProgram, nullptr, nullptr);
    EXPECT_EQ(CountLogged("Shaders are not supported by OpenGLES!"), 1);
    // The log is not cleared in between, so a count that stays at 1 shows that null programs pass
    // without a message.
    m_Device->SetShaders(nullptr, nullptr, nullptr);
    EXPECT_EQ(CountLogged("Shaders are not supported by OpenGLES!"), 1);
    // Data is null and the face size 0, so the request has to be refused before any pixel is read.
    m_Device->UploadTextureCube(name, nullptr, 0, 4, TexFormat::RGBA32, 1);
    EXPECT_EQ(CountLogged("Cube textures are not supported by OpenGLES!"), 1);
}

// [SECTION] Combiners

namespace
{
    // A stage layout of the tests' own, passed through the device as an opaque
    // Tintforge::TextureStage pointer. Only the two hooks below look inside, so they and AsStages
    // must agree on this type.
    struct GLES11TestStage
    {
        uint32_t colorWord;
        uint32_t alphaWord;
        TextureID texture;
        int dimension;
    };

    // The hook for applying a stage: it sets texture and transform on the current device itself
    // and returns the combiner words for the device to send. The property sheet is ignored, so
    // tests may pass any address for it.
    TextureStageValues ApplyGLES11TestStage(const Tintforge::TextureStage* stages, int index,
                                            const Tintforge::PropertySheet*)
    {
        // The cast comes before the index, because the elements have the size of the test type and
        // not of the engine's stage type.
        const GLES11TestStage& stage = reinterpret_cast<const GLES11TestStage*>(stages)[index];
        GetGfxDevice().SetTexture(index, stage.texture, TextureDimension::Tex2D);
        GetGfxDevice().SetTextureTransform(index, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
        TextureStageValues values;
        values.colorCombiner = stage.colorWord;
        values.alphaCombiner = stage.alphaWord;
        return values;
    }

    // Reports the same words as the apply hook but sets nothing on the device, so a stage can be
    // examined without changing any state.
    TextureStageDescription DescribeGLES11TestStage(const Tintforge::TextureStage* stages, int index,
                                                    const Tintforge::PropertySheet*)
    {
        const GLES11TestStage& stage = reinterpret_cast<const GLES11TestStage*>(stages)[index];
        return {stage.colorWord, stage.alphaWord, stage.dimension};
    }

    const Tintforge::TextureStage* AsStages(const GLES11TestStage* stages)
    {
        return reinterpret_cast<const Tintforge::TextureStage*>(stages);
    }

    // Texture times the result of the previous unit, for colour.
    constexpr uint32_t kModulateWord =
        CombinerWord::Make(CombinerOperation::Modulate, CombinerSource::Texture, CombinerOperand::Color,
                           CombinerSource::Previous, CombinerOperand::Color);
    // Replace uses the first source only, so the alpha result is the texture's. The second source
    // is there because Make takes two.
    constexpr uint32_t kReplaceAlphaWord =
        CombinerWord::Make(CombinerOperation::Replace, CombinerSource::Texture, CombinerOperand::Alpha,
                           CombinerSource::Previous, CombinerOperand::Alpha);
} // namespace

// Adds combiner stages that need no real material: both stage hooks are replaced for the length of
// a test, and three texture names are made for tests with several units.
class GLES11CombinerTest : public GLES11DeviceTest
{
protected:
    void SetUp() override
    {
        GLES11DeviceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so control still arrives here.
        // Without a device there is no context to create textures on.
        if (m_Device == nullptr)
            return;
        SetApplyTextureStageFunction(&ApplyGLES11TestStage);
        SetDescribeTextureStageFunction(&DescribeGLES11TestStage);
        gGLES1.GenTextures(3, m_Textures);
    }
    // The hooks are global, so they are removed before the device goes; a later test must not
    // reach stages that no longer exist.
    void TearDown() override
    {
        SetApplyTextureStageFunction(nullptr);
        SetDescribeTextureStageFunction(nullptr);
        GLES11DeviceTest::TearDown();
    }
    GLES11TestStage Stage(int unit, uint32_t color = kModulateWord, uint32_t alpha = kReplaceAlphaWord) const
    {
        // The dimension 2 marks a two-dimensional texture. The cube case in the refusal test gives
        // 4 instead.
        return {color, alpha, m_Textures[unit], 2};
    }
    GLuint m_Textures[3] = {};
};

// Refusal happens at creation, before anything is drawn. Interpolation has a combine mode in ES
// 1.1 and is accepted, while multiply-add and multiply-subtract have none and are refused in the
// colour word or the alpha word alike.
TEST_F(GLES11CombinerTest, PassesThisApiCannotCombineAreRefused)
{
    const uint32_t lerp = CombinerWord::MakeThreeOperand(
        CombinerThreeOperandFunction::Lerp, CombinerSource::Texture, CombinerOperand::Color, CombinerSource::Previous,
        CombinerOperand::Color, CombinerSource::Constant, CombinerOperand::Alpha);
    const uint32_t multiplyAdd = CombinerWord::MakeThreeOperand(
        CombinerThreeOperandFunction::MultiplyAdd, CombinerSource::Texture, CombinerOperand::Color,
        CombinerSource::Previous, CombinerOperand::Color, CombinerSource::Constant, CombinerOperand::Alpha);
    const uint32_t multiplySubtract = CombinerWord::MakeThreeOperand(
        CombinerThreeOperandFunction::MultiplySubtract, CombinerSource::Texture, CombinerOperand::Alpha,
        CombinerSource::Previous, CombinerOperand::Alpha, CombinerSource::Constant, CombinerOperand::Alpha);
    struct Case
    {
        const char* name;
        GLES11TestStage stage;
        bool accepted;
    } const cases[] = {
        {"modulate", Stage(0), true},
        {"lerp colour", Stage(0, lerp), true},
        {"multiply-add colour", Stage(0, multiplyAdd), false},
        {"multiply-add alpha", Stage(0, kModulateWord, multiplyAdd), false},
        {"multiply-subtract alpha", Stage(0, kModulateWord, multiplySubtract), false},
        {"cube texture", {kModulateWord, kReplaceAlphaWord, m_Textures[0], 4}, false},
    };
    for (const Case& c : cases)
    {
        TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, AsStages(&c.stage), nullptr, false, false);
        EXPECT_EQ(combiners != nullptr, c.accepted) << c.name;
        // Runs for refused cases too, where the pointer is already null, so deletion must accept
        // null.
        m_Device->DeleteTextureCombiners(combiners);
        EXPECT_EQ(combiners, nullptr);
    }
    // Each of the eight stages equals the accepted modulate case, so only their number can cause
    // the refusal.
    GLES11TestStage eight[8];
    for (GLES11TestStage& stage : eight)
        stage = Stage(0);
    // The limit is lowered by hand because the driver has eight units and would accept all the
    // stages.
    gGraphicsCaps.maxTextureCoords = 2;
    EXPECT_EQ(m_Device->CreateTextureCombiners(8, AsStages(eight), nullptr, false, false), nullptr);
    gGraphicsCaps.maxTextureCoords = 8;
}

// Reuse is not allowed here, so the second set does go through the stages again. It is the
// comparison of the words, kept per unit, that stops the TexEnvi calls.
TEST_F(GLES11CombinerTest, WordsAreAppliedOncePerUnitUntilTheStateIsInvalidated)
{
    const GLES11TestStage stages[1] = {Stage(0)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, AsStages(stages), nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineRGB, GLES11::kModulate}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineAlpha, GL_REPLACE}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kSrc0RGB, GL_TEXTURE}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kOperand0Alpha, GL_SRC_ALPHA}), 1);
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(calls.Count(F::TexEnvi), 0);
    // Makes the words of the units unknown, as after a rebuilt context, so the same stage must be
    // sent in full.
    m_Device->InvalidateState();
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineRGB, GLES11::kModulate}), 1);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(GLES11CombinerTest, WhileReuseIsAllowedTheCombinersAppliedLastAreNotAppliedAgain)
{
    const GLES11TestStage stages[1] = {Stage(0)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, AsStages(stages), nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetTextureCombiners(combiners, nullptr);
    // The environment colour serves as the sign of an apply: it is sent even when the words are
    // equal, so its count tells whether the stages were run at all.
    ASSERT_EQ(calls.Count(F::TexEnvfv), 1) << "each apply sets the unit's environment colour";

    SetCombinerReuseAllowed(true);
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(calls.Count(F::TexEnvfv), 0) << "the same combiners and sheet are skipped while reuse is allowed";
    // The hooks never read the sheet, so the address of a local integer is enough to make it
    // differ from null.
    const int sheet = 0;
    const auto* otherSheet = reinterpret_cast<const Tintforge::PropertySheet*>(&sheet);
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, otherSheet);
    EXPECT_EQ(calls.Count(F::TexEnvfv), 1) << "another property sheet applies the stages";
    // Combiners and sheet are the same as in the call before, so without the reset the next set
    // would be skipped.
    m_Device->ResetCachedPassState();
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, otherSheet);
    EXPECT_EQ(calls.Count(F::TexEnvfv), 1) << "a reset pass state forgets what was applied last";

    // Checks the default behaviour and also returns the global flag to it for the tests that
    // follow.
    SetCombinerReuseAllowed(false);
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, otherSheet);
    EXPECT_EQ(calls.Count(F::TexEnvfv), 1) << "without the flag every apply sets the stages";
    m_Device->DeleteTextureCombiners(combiners);
}

// A Dot3RGBA colour operation writes its result to alpha as well, so the alpha word's own combine
// must not be sent along with it. The scale sits in the same word as the operation: 2 for colour
// here, and 4 for the alpha word used later.
TEST_F(GLES11CombinerTest, DotProductsLeaveTheAlphaCombineAndScalesAreSeparate)
{
    const uint32_t dot =
        CombinerWord::Make(CombinerOperation::Dot3RGBA, CombinerSource::Texture, CombinerOperand::Color,
                           CombinerSource::PrimaryColor, CombinerOperand::Color, 2);
    const uint32_t otherAlpha =
        CombinerWord::Make(CombinerOperation::Modulate, CombinerSource::Texture, CombinerOperand::Alpha,
                           CombinerSource::Previous, CombinerOperand::Alpha, 4);
    GLES11TestStage stages[1] = {Stage(0, dot, kReplaceAlphaWord)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, AsStages(stages), nullptr, false, false);
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineRGB, GLES11::kDot3RGBA}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvf, {GLES11::kTextureEnv, GLES11::kRGBScale, 2.0}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineAlpha}), 0);

    // Edits the stage array after the combiners were created. That works because the apply hook
    // reads the array anew on each set, so the array must outlive the combiners' use.
    stages[0].alphaWord = otherAlpha;
    calls.Clear();
    m_Device->SetTextureCombiners(combiners, nullptr);
    // The colour word is unchanged and is not sent again. Only the alpha word differs, so its
    // operation and its scale go out alone.
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineRGB}), 0);
    EXPECT_EQ(calls.Count(F::TexEnvi, {GLES11::kTextureEnv, GLES11::kCombineAlpha, GLES11::kModulate}), 1);
    EXPECT_EQ(calls.Count(F::TexEnvf, {GLES11::kTextureEnv, GLES11::kAlphaScale, 4.0}), 1);
    m_Device->DeleteTextureCombiners(combiners);
}

// Going from three stages to one must switch off units 1 and 2, which would otherwise keep
// texturing with the old stages. Each has to be made active first, because enabling and disabling
// texturing acts on the active unit.
TEST_F(GLES11CombinerTest, FewerStagesSwitchTheUnitsAboveOffAndEndOnUnitZero)
{
    const GLES11TestStage three[3] = {Stage(0), Stage(1), Stage(2)};
    const GLES11TestStage one[1] = {Stage(0)};
    TextureCombiners* threeStages = m_Device->CreateTextureCombiners(3, AsStages(three), nullptr, false, false);
    TextureCombiners* oneStage = m_Device->CreateTextureCombiners(1, AsStages(one), nullptr, false, false);
    // Set before the recorder starts, so the counts below cover only the change to one stage.
    m_Device->SetTextureCombiners(threeStages, nullptr);
    GLES11CallRecorder& calls = RecordCalls();
    m_Device->SetTextureCombiners(oneStage, nullptr);
    EXPECT_EQ(calls.Count(F::Disable, {GL_TEXTURE_2D}), 2);
    EXPECT_EQ(calls.Count(F::ActiveTexture, {GL_TEXTURE1}), 1);
    EXPECT_EQ(calls.Count(F::ActiveTexture, {GL_TEXTURE2}), 1);
    const GLES11RecordedCall* last = calls.FindLast(F::ActiveTexture);
    ASSERT_NE(last, nullptr);
    // Unit 0 is active again at the end, so texture calls that follow do not land on a unit that
    // was just switched off.
    EXPECT_EQ(last->args[0], GL_TEXTURE0);
    // The device's own record must agree with the Disable call, or a later stage on unit 1 would
    // be taken for already on.
    EXPECT_FALSE(m_Device->GetUnitState(1).enabled);
    m_Device->DeleteTextureCombiners(threeStages);
    m_Device->DeleteTextureCombiners(oneStage);
}
