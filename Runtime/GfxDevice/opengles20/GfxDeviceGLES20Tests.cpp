/*
 * Drives the OpenGL ES 2.0 device on a real headless context and checks it from three sides: what
 * the API reports through its own queries, which calls a recorder sees while it is alive, and what
 * the device has stored about its state. The creation tests build and destroy a device themselves,
 * while the others use the one held by the fixture. The device, the capabilities, the texture
 * stage function and the reload routines are process-wide, so a test that replaces one of the
 * hooks puts it back before it ends. Most state tests follow one pattern: set something, start a
 * recorder, set it again, and count the calls that still reach the API.
 */
#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

using GLES20TestSupport::DeviceSetup;

namespace
{
    // Stands in for the platform's own answer while the creation test captures standard output, so
    // that the log lines are written there.
    bool ConsoleReady()
    {
        return true;
    }

    // Works for names that return a single integer. The value starts at 0, which is also the
    // result when the API rejects the name. GL_VIEWPORT writes four integers and has to be read
    // into an array.
    GLint GetInteger(GLenum name)
    {
        GLint value = 0;
        gGLES2.GetIntegerv(name, &value);
        return value;
    }

    bool IsEnabled(GLenum capability)
    {
        return gGLES2.IsEnabled(capability) == GL_TRUE;
    }

    // Compares component by component, so a failure names the one that differs. The tolerance
    // absorbs the rounding of values that went through matrix or attenuation arithmetic.
    void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what, float tolerance = 1e-5f)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
    }
} // namespace

// [SECTION] Creation and capabilities

TEST(GfxDeviceGLES20Creation, ProbesTheContextRightBeforeTheDeviceIsBuilt)
{
    // The capabilities are global and outlive the device that probed them, so this holds only if
    // no earlier test in the process has created one.
    EXPECT_EQ(gGraphicsCaps.maxTextureSize, 256) << "defaults hold before any device exists";
    EXPECT_FALSE(IsGfxDevice());

    SetConsoleReadyQuery(&ConsoleReady);
    // The stream is forgotten on both sides of the capture: before it, so that the log does not
    // keep writing to a stream chosen earlier, and after it, so that the redirected one is not
    // used any longer.
    LogInternal::ForgetConsoleStream();
    ::testing::internal::CaptureStdout();
    DeviceSetup setup;
    const bool created = setup.Create();
    // The text is taken before anything can leave the test, so that neither a skip nor a failed
    // assertion leaves the capture running.
    const std::string console = ::testing::internal::GetCapturedStdout();
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();
    // Only a missing context skips the test. A context without a device goes on to the assertion
    // below and fails, since that is a fault of the device and not of the machine.
    if (!created && setup.context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 2.0 context can be created on this machine";
    ASSERT_TRUE(created);

    EXPECT_EQ(GetGfxDevicePointer(), setup.device);
    const GraphicsCaps& caps = gGraphicsCaps;
    const std::string renderer = reinterpret_cast<const char*>(gGLES2.GetString(GL_RENDERER));
    EXPECT_EQ(caps.rendererName, renderer);
    EXPECT_EQ(caps.vendorName, reinterpret_cast<const char*>(gGLES2.GetString(GL_VENDOR)));
    EXPECT_EQ(caps.versionText, reinterpret_cast<const char*>(gGLES2.GetString(GL_VERSION)));
    EXPECT_EQ(caps.deviceVersionText, caps.versionText);
    EXPECT_NE(console.find("Renderer: " + renderer + "\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Vendor:   " + caps.vendorName + "\n"), std::string::npos);
    EXPECT_NE(console.find("Creating OpenGLES2.0 graphics device\n"), std::string::npos);
    // Both lines are known to be in the text at this point only if the checks above passed. The
    // probe writes its version line first, so the smaller position proves the order.
    EXPECT_LT(console.find("Version:  "), console.find("Creating OpenGLES2.0 graphics device"))
        << "the probe runs before the device is built";

    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.videoMemoryMB, 24.0f);
    EXPECT_EQ(caps.maxLights, 4);
    // The device uses between 1 and 8 units whatever the driver offers: a driver that reports 32
    // gives 8. All three unit counts below take this one value.
    const int units = std::clamp(GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, 8);
    EXPECT_EQ(caps.maxTextureUnits, units);
    EXPECT_EQ(caps.maxTextureImageUnits, units);
    EXPECT_EQ(caps.maxTextureCoords, units);
    EXPECT_EQ(caps.maxTextureSize, GetInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxCubemapSize, GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxRenderTextureSize, GetInteger(GL_MAX_RENDERBUFFER_SIZE));
    EXPECT_EQ(caps.gles20.maxVertexAttribs, GetInteger(GL_MAX_VERTEX_ATTRIBS));
    EXPECT_EQ(caps.hasAnisotropicFilter, IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic"));
    // Full support for textures whose sides are not powers of two needs the extension. Without it
    // the level is 1 and not 0, because ES 2.0 itself allows them with restrictions.
    EXPECT_EQ(caps.npotLevel, IsGLExtensionSupported("GL_OES_texture_npot") ? 2 : 1);
    EXPECT_EQ(caps.hasPackedDepthStencil, IsGLExtensionSupported("GL_OES_packed_depth_stencil"));
    // Two-sided stencil is reported from the packed depth-stencil extension and has no query of
    // its own.
    EXPECT_EQ(caps.hasTwoSidedStencil, caps.hasPackedDepthStencil);
    EXPECT_EQ(caps.gles20.hasVertexArrayObject, IsGLExtensionSupported("GL_OES_vertex_array_object"));
    EXPECT_EQ(caps.gles20.hasDepth24, IsGLExtensionSupported("GL_OES_depth24"));
    EXPECT_TRUE(caps.canRenderToTexture);
    EXPECT_TRUE(caps.hasRenderToCubemap);
    EXPECT_FALSE(caps.hasMipMapRenderTextures);
    EXPECT_TRUE(caps.hasShaders);
    EXPECT_TRUE(caps.hasVertexPrograms) << "a programmable vertex stage";
    EXPECT_TRUE(caps.hasCubemaps);
    EXPECT_FALSE(caps.hasRGBMLightmaps);
    EXPECT_FALSE(caps.gles20.hasBrokenAlphaTestNearZero) << renderer;
    EXPECT_FALSE(caps.gles20.needsFullColorMaskWithMSAA);

    // Per-format support: the three codes without an API format are cleared, compressed ones follow extensions.
    const bool s3tc = IsGLExtensionSupported("GL_EXT_texture_compression_s3tc");
    const bool pvrtc = IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc");
    const bool etc = IsGLExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    for (int format = 0; format < TexFormat::kCount; ++format)
    {
        // The first rule covers codes 0 to 12 without 5, 8 and 9, and the later ones replace its
        // answer for compressed formats. A driver with only the dxt1 extension supports 10 but not
        // 11 and 12. Codes that no rule names stay unsupported.
        bool expected = format <= 12 && format != 5 && format != 8 && format != 9;
        if (format == 10)
            expected = s3tc || IsGLExtensionSupported("GL_EXT_texture_compression_dxt1");
        if (format == 11 || format == 12)
            expected = s3tc;
        if (format >= 30 && format <= 33)
            expected = pvrtc;
        if (format == 34)
            expected = etc;
        EXPECT_EQ(caps.textureFormatSupported[format], expected) << "texture format " << format;
    }
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::ARGB32]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::Default]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[RenderTexFormat::Depth]);
    // llvmpipe renders into all three 16-bit formats.
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::RGB565]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::ARGB4444]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[RenderTexFormat::ARGB1555]);
    // The format test restored what it bound.
    GLint framebuffer = -1;
    // The variable starts at -1, which is no framebuffer name. The result is compared with the
    // main framebuffer's name and not with 0, since some platforms render the window through a
    // framebuffer of their own.
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, GetMainFramebufferName());

    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(device.GetRenderer(), GfxRenderer::OpenGLES20);
    EXPECT_TRUE(device.UsesOpenGLConventions());
    EXPECT_TRUE(device.IsProgrammable());
    EXPECT_TRUE(device.IsValidState());
    // Unset differs from Disabled: it means that nothing has been applied yet.
    EXPECT_EQ(device.GetFogParams().mode, FogMode::Unset);
    EXPECT_EQ(device.GetFrameStats().draws.calls, 0);
}

TEST(GfxDeviceGLES20Creation, ThereIsOneDevicePerProcess)
{
    DeviceSetup setup;
    if (!setup.Create())
        GTEST_SKIP() << "No OpenGL ES 2.0 context can be created on this machine";
    GfxDevice* first = GetGfxDevicePointer();
    ASSERT_NE(first, nullptr);
    // The second request is refused and the first device stays in place, so the global pointer
    // never changes hands while a device exists.
    EXPECT_EQ(CreateGfxDevice(GfxApi::OpenGLES20), nullptr);
    EXPECT_EQ(GetGfxDevicePointer(), first);

    // The device is destroyed by hand, before the setup object goes out of scope, so that the
    // cleared global pointer can be checked.
    setup.Destroy();
    EXPECT_FALSE(IsGfxDevice());
}

// Requests fail in two situations, first with no context and then with a context of a different
// API, and neither may leave a device behind or run the capability probe.
TEST(GfxDeviceGLES20Creation, AFailedContextGivesNoDevice)
{
    // The capabilities as before any probe (an earlier device of this process probed them).
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps = GraphicsCaps();
    // No context at all.
    EXPECT_EQ(CreateGfxDevice(GfxApi::OpenGLES20), nullptr);
    EXPECT_EQ(CreateGfxDevice(GfxApi::None), nullptr);
    EXPECT_FALSE(IsGfxDevice());

    GLContext::Settings settings;
    // The context must stay alive through the requests below. They are then refused because of the
    // API they name and not for lack of a context.
    std::unique_ptr<GLContext> context = GLContext::CreateHeadless(settings);
    if (context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 2.0 context can be created on this machine";
    // A context, but of another API than the one asked for.
    EXPECT_EQ(CreateGfxDevice(GfxApi::None), nullptr);
    EXPECT_EQ(CreateGfxDevice(GfxApi::OpenGLES11), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    // 5 is the default level, and a probe would have raised it to 30, as the creation test shows.
    EXPECT_EQ(gGraphicsCaps.shaderLevel, 5) << "no probe ran";
    gGraphicsCaps = saved;
}

// Walks every built-in vector of a fresh device, so a default that changes or goes missing shows
// up with its index and name.
TEST_F(GLES20DeviceTest, BuiltinValuesAfterConstruction)
{
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    for (int i = 0; i < static_cast<int>(BuiltinVector::Count); ++i)
    {
        // The numbers are positions in BuiltinVector. Adding an entry before them shifts them, and
        // the ranges here have to move along.
        Vector4f expected(i >= 4 && i <= 7 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
        // The state reset gives the fixed-function inputs their defaults.
        if (i == 74 || (i >= 83 && i <= 87))
            expected = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(values.GetVector(i), expected) << "vector " << i << " (" << GetBuiltinVectorName(i) << ")";
    }
    EXPECT_EQ(m_Device->GetFixedFunctionState().lightTypes[2], LightType::Directional);
}

// Texture names are handed out from several threads. Each thread fills a vector of its own, so the
// device's counter is the only thing they share.
TEST_F(GLES20DeviceTest, TextureIDsCountUpAtomically)
{
    EXPECT_EQ(m_Device->CreateTextureID(), 1u);
    EXPECT_EQ(m_Device->CreateTextureID(), 2u);
    std::vector<TextureID> ids[4];
    std::vector<std::thread> threads;
    for (std::vector<TextureID>& out : ids)
        threads.emplace_back(
            [this, &out]
            {
                for (int i = 0; i < 1000; ++i)
                    out.push_back(m_Device->CreateTextureID());
            });
    // All threads are joined before the vectors are read, since reading one while its thread still
    // appends would be a data race.
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> unique;
    for (const std::vector<TextureID>& out : ids)
        unique.insert(out.begin(), out.end());
    // 4000 different names between 3 and 4002 leave no room for a gap or a duplicate: 4002 - 3 + 1
    // = 4000. The first two names went to the calls above.
    EXPECT_EQ(unique.size(), 4000u);
    EXPECT_EQ(*unique.begin(), 3u);
    EXPECT_EQ(*unique.rbegin(), 4002u);
}

// [SECTION] State objects and shadowing

TEST_F(GLES20DeviceTest, StateObjectsAreCachedByDescriptor)
{
    const GfxBlendState blend = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
    DeviceBlendState* first = m_Device->CreateBlendState(blend);
    // State objects are compared by address. The same descriptor must give the same object,
    // because the setters recognise a repeated state by its pointer.
    EXPECT_EQ(m_Device->CreateBlendState(blend), first);
    GfxBlendState flagged = blend;
    flagged.flags = 1;
    DeviceBlendState* other = m_Device->CreateBlendState(flagged);
    EXPECT_NE(other, first) << "the trailing flag byte is part of the key";
    EXPECT_EQ(other->sourceState, flagged);
    EXPECT_EQ(m_Device->CreateBlendState(blend), first) << "inserting another keeps the first valid";

    GfxDepthState depth;
    depth.depthFunc = CompareFunction::Less;
    EXPECT_EQ(m_Device->CreateDepthState(depth), m_Device->CreateDepthState(depth));
    GfxDepthState noWrite = depth;
    noWrite.depthWrite = 0;
    EXPECT_NE(m_Device->CreateDepthState(noWrite), m_Device->CreateDepthState(depth));

    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    GfxStencilState back = stencil;
    // Changing one back-face operation must be enough to make a new object. If the key ignored it,
    // two passes that differ only there would share one state.
    back.depthFailOpBack = StencilOperation::Invert;
    EXPECT_EQ(m_Device->CreateStencilState(stencil), m_Device->CreateStencilState(stencil));
    EXPECT_NE(m_Device->CreateStencilState(back), m_Device->CreateStencilState(stencil));

    GfxRasterState raster;
    GfxRasterState biased = raster;
    biased.depthBias = 2;
    EXPECT_EQ(m_Device->CreateRasterState(raster), m_Device->CreateRasterState(raster));
    EXPECT_NE(m_Device->CreateRasterState(biased), m_Device->CreateRasterState(raster));

    // Invalidation keeps the objects.
    m_Device->InvalidateState();
    EXPECT_EQ(m_Device->CreateBlendState(blend), first);
}

// Out-of-range enum values, as a damaged asset could contain, are logged and replaced by a usable
// default before the object is stored. The caller still gets an object and never null.
TEST_F(GLES20DeviceTest, DamagedDescriptorsAreLoggedAndFallBack)
{
    GfxBlendState blend;
    blend.srcBlend = static_cast<BlendMode>(42);
    blend.alphaTest = static_cast<CompareFunction>(-3);
    const DeviceBlendState* state = m_Device->CreateBlendState(blend);
    ASSERT_NE(state, nullptr);
    // sourceState holds the repaired descriptor, not the one passed in, so the rest of the device
    // never sees the bad values.
    EXPECT_EQ(state->sourceState.srcBlend, BlendMode::One);
    EXPECT_EQ(state->sourceState.alphaTest, CompareFunction::Disabled);
    EXPECT_EQ(CountLogged("Invalid blend factor 42", LogType::Error), 1);
    EXPECT_EQ(CountLogged("Invalid alpha test function -3", LogType::Error), 1);
    m_Device->SetBlendState(state, 0.0f);
    // With the source factor replaced by One, the factors are the defaults again, and those switch
    // blending off.
    EXPECT_FALSE(IsEnabled(GL_BLEND));

    GfxDepthState depth;
    depth.depthFunc = static_cast<CompareFunction>(99);
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    // An unusable depth function falls back to less-or-equal.
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    GfxStencilState stencil;
    stencil.stencilFailOpFront = static_cast<StencilOperation>(8);
    stencil.stencilFuncBack = static_cast<CompareFunction>(9);
    EXPECT_EQ(m_Device->CreateStencilState(stencil)->sourceState.stencilFailOpFront, StencilOperation::Keep);
    GfxRasterState raster;
    raster.cullMode = static_cast<CullMode>(3);
    EXPECT_EQ(m_Device->CreateRasterState(raster)->sourceState.cullMode, CullMode::Back);
    // The search matches part of a message. Two errors come from the blend state, one from depth,
    // two from stencil and one from raster, which makes six.
    EXPECT_EQ(CountLogged("Invalid", LogType::Error), 6);
    ForgetLogged();
}

// Runs the same sequence of sets with shadowing on and off and counts the calls that reach the
// API, so the saving and the unfiltered behaviour are both pinned down.
TEST_F(GLES20DeviceTest, RedundantStateSetsAreSkipped)
{
    const GfxBlendState alphaBlend = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
    const GfxBlendState additive = GLES20TestSupport::Blend(BlendMode::One, BlendMode::One);
    const DeviceBlendState* blendA = m_Device->CreateBlendState(alphaBlend);
    const DeviceBlendState* blendB = m_Device->CreateBlendState(additive);
    GfxDepthState lessWrite;
    lessWrite.depthFunc = CompareFunction::Less;
    // The two depth states differ only in the write flag, so the depth function must not be sent
    // again when one replaces the other. The raster pair below differs only in its bias, for the
    // same reason.
    GfxDepthState lessNoWrite = lessWrite;
    lessNoWrite.depthWrite = 0;
    const DeviceDepthState* depthA = m_Device->CreateDepthState(lessWrite);
    const DeviceDepthState* depthB = m_Device->CreateDepthState(lessNoWrite);
    GfxRasterState back;
    GfxRasterState backBiased = back;
    backBiased.depthBias = 1;
    const DeviceRasterState* rasterA = m_Device->CreateRasterState(back);
    const DeviceRasterState* rasterB = m_Device->CreateRasterState(backBiased);

    // A, A, B, B, A of each kind; only the changes reach the API.
    struct Case
    {
        const char* name;
        std::function<void(int)> set;
        GLES20Function function;
        // Calls expected while the device compares each value with the last one it sent.
        int shadowedCalls;
        // Calls expected when every set goes through, one for each of the five steps.
        int rawCalls;
    };
    // A, A, B, B, A contains three runs. A value that differs between the objects is therefore
    // sent three times, and a value they share once. Both blend states need blending on, so the
    // enable is sent once while the factors are sent three times.
    const Case cases[] = {
        {"blend factors", [&](int i) { m_Device->SetBlendState(i == 2 || i == 3 ? blendB : blendA, 0.5f); },
         GLES20Function::BlendFuncSeparate, 3, 5},
        {"blend enable", [&](int i) { m_Device->SetBlendState(i == 2 || i == 3 ? blendB : blendA, 0.5f); },
         GLES20Function::Enable, 1, 5},
        {"depth write", [&](int i) { m_Device->SetDepthState(i == 2 || i == 3 ? depthB : depthA); },
         GLES20Function::DepthMask, 3, 5},
        {"depth function", [&](int i) { m_Device->SetDepthState(i == 2 || i == 3 ? depthB : depthA); },
         GLES20Function::DepthFunc, 1, 5},
        {"polygon offset", [&](int i) { m_Device->SetRasterState(i == 2 || i == 3 ? rasterB : rasterA); },
         GLES20Function::PolygonOffset, 3, 5},
        {"cull face", [&](int i) { m_Device->SetRasterState(i == 2 || i == 3 ? rasterB : rasterA); },
         GLES20Function::CullFace, 1, 5},
    };
    for (bool shadowing : {true, false})
    {
        for (const Case& c : cases)
        {
            // Invalidation makes the first set of every case count. Without it the state left by
            // the case before could already match, and 3 would become 2.
            m_Device->InvalidateState();
            m_Device->SetStateShadowing(shadowing);
            // Created after the invalidation and the switch of mode, so calls made by those two
            // are not counted.
            GLES20CallRecorder recorder;
            for (int i = 0; i < 5; ++i)
                c.set(i);
            EXPECT_EQ(recorder.Count(c.function), shadowing ? c.shadowedCalls : c.rawCalls)
                << c.name << (shadowing ? " with shadowing" : " without shadowing");
        }
    }
    m_Device->SetStateShadowing(true);

    // The API ends in the last state either way.
    m_Device->SetBlendState(blendB, 0.5f);
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_TRUE(IsEnabled(GL_BLEND));
}

// One, Zero, One, Zero copies the source unchanged, so the device disables blending for it. The
// decision must look at all four factors, which the second starting state checks.
TEST_F(GLES20DeviceTest, BlendFactorsOneZeroOneZeroSwitchBlendingOff)
{
    const GfxBlendState alphaBlend = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
    // Blending on with the same colour factors as the "off" state.
    GfxBlendState sameColorFactors;
    // The colour factors stay One and Zero, but the alpha factors become One and One. The result
    // differs from a plain copy, so blending has to stay on.
    sameColorFactors.dstBlendAlpha = BlendMode::One;
    GfxBlendState off;
    off.renderTargetWriteMask = ColorWriteMask::Red | ColorWriteMask::Alpha;

    // Both starting states have blending on and a full colour mask, so each round has one disable
    // and one mask change to record.
    for (const GfxBlendState& previous : {alphaBlend, sameColorFactors})
    {
        m_Device->SetBlendState(m_Device->CreateBlendState(previous), 0.0f);
        ASSERT_TRUE(IsEnabled(GL_BLEND));
        GLES20CallRecorder recorder;
        m_Device->SetBlendState(m_Device->CreateBlendState(off), 0.0f);
        EXPECT_FALSE(IsEnabled(GL_BLEND));
        EXPECT_EQ(recorder.Count(GLES20Function::Disable, {GL_BLEND}), 1);
        EXPECT_EQ(recorder.Count(GLES20Function::BlendFuncSeparate), 0) << "factors are left alone when off";
        // Red and alpha stay writable and green and blue do not, in the argument order red, green,
        // blue, alpha.
        EXPECT_EQ(recorder.Count(GLES20Function::ColorMask, {1, 0, 0, 1}), 1);
    }
}

// The alpha reference is a parameter of the call and not part of the object, so the shortcut for a
// repeated state has to compare both.
TEST_F(GLES20DeviceTest, SameBlendObjectAndReferenceDoNothing)
{
    GfxBlendState cutout;
    cutout.alphaTest = CompareFunction::Greater;
    const DeviceBlendState* state = m_Device->CreateBlendState(cutout);
    m_Device->SetBlendState(state, 0.5f);

    GLES20CallRecorder recorder;
    m_Device->SetBlendState(state, 0.5f);
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
    // ES 2.0 has no alpha test of its own. The function and reference are only stored for the
    // shader values of the next draw, which is why no API call appears.
    m_Device->SetBlendState(state, 0.25f);
    EXPECT_EQ(recorder.GetTotalCount(), 0u) << "only the emulated alpha test changes";
    EXPECT_EQ(m_Device->GetFixedFunctionState().alphaTest, CompareFunction::Greater);
    EXPECT_EQ(m_Device->GetFixedFunctionState().alphaReference, 0.25f);

    // A null object records that nothing is current, so the object applies again.
    m_Device->SetBlendState(nullptr, 0.25f);
    m_Device->SetBlendState(state, 0.25f);
    EXPECT_EQ(m_Device->GetFixedFunctionState().alphaReference, 0.25f);
}

// Never must keep the depth test on with GL_NEVER. Switching the test off, as for Disabled, would
// let every fragment through.
TEST_F(GLES20DeviceTest, DepthCompareNeverTestsWithNever)
{
    struct Case
    {
        CompareFunction function;
        bool depthTest;
        GLenum apiFunction;
    };
    const Case cases[] = {
        {CompareFunction::Disabled, false, 0},      {CompareFunction::Never, true, GL_NEVER},
        {CompareFunction::Less, true, GL_LESS},     {CompareFunction::GreaterEqual, true, GL_GEQUAL},
        {CompareFunction::Always, true, GL_ALWAYS},
    };
    for (const Case& c : cases)
    {
        GfxDepthState depth;
        depth.depthFunc = c.function;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        EXPECT_EQ(IsEnabled(GL_DEPTH_TEST), c.depthTest) << "compare " << static_cast<int>(c.function);
        // With the test off the function has no effect and the device may leave it alone, so it is
        // not checked.
        if (c.depthTest)
        {
            EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), static_cast<GLint>(c.apiFunction));
        }
    }
}

// Front and back get different values in every checked field, so a device that sent one face's
// settings to both would fail here.
TEST_F(GLES20DeviceTest, StencilStateSetsBothFaces)
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    // The read mask applies to the comparison and the write mask to the stored value. Their bits
    // do not overlap, so a mix-up of the two shows up.
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    stencil.stencilFuncFront = CompareFunction::Equal;
    stencil.stencilPassOpFront = StencilOperation::IncrementWrap;
    stencil.stencilFuncBack = CompareFunction::NotEqual;
    stencil.depthFailOpBack = StencilOperation::Invert;
    const DeviceStencilState* state = m_Device->CreateStencilState(stencil);
    m_Device->SetStencilState(state, 3);

    EXPECT_TRUE(IsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), 3);
    EXPECT_EQ(GetInteger(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0xF0);
    EXPECT_EQ(GetInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR_WRAP);
    // The back-face queries below mean something only if the device sets the faces separately, so
    // the test stops here otherwise.
    ASSERT_TRUE(gGraphicsCaps.hasTwoSidedStencil);
    EXPECT_EQ(GetInteger(GL_STENCIL_BACK_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(GetInteger(GL_STENCIL_BACK_PASS_DEPTH_FAIL), GL_INVERT);

    GLES20CallRecorder recorder;
    m_Device->SetStencilState(state, 3);
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
    // The object is the same, but the reference belongs to the call, so it must not be taken for a
    // repeat.
    m_Device->SetStencilState(state, 4);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), 4) << "a new reference applies the same object again";

    GfxStencilState off;
    m_Device->SetStencilState(m_Device->CreateStencilState(off), 4);
    EXPECT_FALSE(IsEnabled(GL_STENCIL_TEST));
}

// The cases run in order on one device, so each also checks that the values of the one before are
// replaced. The last has no bias and must switch off the offset that an earlier one enabled.
TEST_F(GLES20DeviceTest, RasterStateCullsAndOffsets)
{
    struct Case
    {
        CullMode cull;
        int depthBias;
        float slopeBias;
    };
    const Case cases[] = {
        {CullMode::Front, 0, 0.0f},
        {CullMode::Back, 2, 1.5f},
        {CullMode::Off, -1, 0.0f},
        {CullMode::Back, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        GfxRasterState raster;
        raster.cullMode = c.cull;
        raster.depthBias = c.depthBias;
        raster.slopeScaledDepthBias = c.slopeBias;
        m_Device->SetRasterState(m_Device->CreateRasterState(raster));
        EXPECT_EQ(IsEnabled(GL_CULL_FACE), c.cull != CullMode::Off);
        // The API keeps its last cull mode while culling is off, so the mode is compared only when
        // culling is on.
        if (c.cull != CullMode::Off)
        {
            EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), c.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        GLfloat factor = 0.0f;
        GLfloat units = 0.0f;
        gGLES2.GetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        gGLES2.GetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        // The slope bias becomes the factor of glPolygonOffset and the constant bias its units.
        // Either one being non-zero enables the offset, including the negative bias of -1.
        EXPECT_EQ(factor, c.slopeBias);
        EXPECT_EQ(units, static_cast<float>(c.depthBias));
        EXPECT_EQ(IsEnabled(GL_POLYGON_OFFSET_FILL), c.depthBias != 0 || c.slopeBias != 0.0f);
    }
}

// The two flags cancel each other out: when they are equal the front face is clockwise, and when
// just one is set it is counter-clockwise.
TEST_F(GLES20DeviceTest, FrontFaceFollowsBothBackfaceFlags)
{
    struct Case
    {
        bool backface;
        bool user;
        GLenum frontFace;
    };
    const Case cases[] = {
        {false, false, GL_CW},
        {true, false, GL_CCW},
        {true, true, GL_CW},
        {false, true, GL_CCW},
    };
    for (const Case& c : cases)
    {
        m_Device->SetNormalizationBackface(NormalizationMode::Normalize, c.backface);
        m_Device->SetUserBackfaceMode(c.user);
        EXPECT_EQ(GetInteger(GL_FRONT_FACE), static_cast<GLint>(c.frontFace))
            << "backface " << c.backface << ", user " << c.user;
    }
    GLES20CallRecorder recorder;
    // The last case left backface false and user true, and these calls repeat both. Only the
    // normalization differs. It must be stored, but it is no reason to send the front face again.
    m_Device->SetNormalizationBackface(NormalizationMode::Rescale, false);
    m_Device->SetUserBackfaceMode(true);
    EXPECT_EQ(recorder.Count(GLES20Function::FrontFace), 0) << "no change, no call";
    EXPECT_EQ(m_Device->GetFixedFunctionState().normalization, NormalizationMode::Rescale);
}

// Invalidation replaces the stored state with values that no normal set would use, so the next set
// always differs and reaches the API. This is needed whenever something else may have changed the
// context behind the device's back.
TEST_F(GLES20DeviceTest, InvalidateStateMakesTheNextSetsApplyAgain)
{
    const GfxBlendState alphaBlend = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
    const DeviceBlendState* blend = m_Device->CreateBlendState(alphaBlend);
    m_Device->SetBlendState(blend, 0.0f);
    m_Device->EnableFog(FogMode::Linear, ColorRGBAf(1, 0, 0, 1), 1.0f, 10.0f, 0.5f);
    m_Device->SetTexture(0, 5, TextureDimension::Tex2D);
    m_Device->SetFFLighting(true, true, ColorMaterialMode::Emission);

    m_Device->InvalidateState();
    // Colours and distances of -1 mark fog that was never sent, as zero would be a legal value and
    // could match a real request.
    const GfxFogParams& fog = m_Device->GetFogParams();
    EXPECT_EQ(fog.mode, FogMode::Unset);
    EXPECT_EQ(fog.color, ColorRGBAf(-1, -1, -1, -1));
    EXPECT_EQ(fog.start, -1.0f);
    EXPECT_EQ(fog.density, -1.0f);
    const FixedFunctionStateGLES20& ff = m_Device->GetFixedFunctionState();
    // With no units in use, the masks and matrices of the old pass no longer count for a draw.
    EXPECT_EQ(ff.unitCount, 0);
    EXPECT_EQ(ff.units[0].texture, TextureUnitStateGLES20::kNoTexture);
    EXPECT_EQ(ff.units[0].texGen, TexGenMode::Unset);
    EXPECT_EQ(ff.units[0].colorCombiner, 0xFFFFFFFFu);
    EXPECT_EQ(ff.units[0].bias, 1000000.0f);
    EXPECT_FALSE(ff.lighting);
    EXPECT_EQ(ff.materialShininess, -1.0f);
    EXPECT_EQ(ff.constantColor, ColorRGBAf(-1, -1, -1, -1));
    // The world matrix has no unset value and goes back to the identity, so it can be used
    // straight away.
    EXPECT_EQ(m_Device->GetWorldMatrix()->m_Data[0], 1.0f);

    // Everything set from here on was already set before the invalidation, so each recorded call
    // proves that the old record was dropped.
    GLES20CallRecorder recorder;
    m_Device->SetBlendState(blend, 0.0f);
    m_Device->SetTexture(0, 5, TextureDimension::Tex2D);
    EXPECT_EQ(recorder.Count(GLES20Function::BlendFuncSeparate), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::Enable, {GL_BLEND}), 1);
    // The active unit is forgotten as well, so it has to be selected again even though unit 0 was
    // the last one used.
    EXPECT_EQ(recorder.Count(GLES20Function::ActiveTexture, {GL_TEXTURE0}), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture, {GL_TEXTURE_2D, 5}), 1);
}

// [SECTION] Texture units

TEST_F(GLES20DeviceTest, TextureBindsAreCountedAndRedundantOnesSkipped)
{
    // The statistics start at zero with the fresh device, so the checks below can use absolute
    // numbers.
    GfxFrameStats& stats = m_Device->GetFrameStats();
    GLES20CallRecorder recorder;
    m_Device->SetTexture(0, 7, TextureDimension::Tex2D);
    m_Device->SetTexture(0, 7, TextureDimension::Tex2D);
    // The same name on that unit counts as redundant even with another dimension.
    m_Device->SetTexture(0, 7, TextureDimension::Cube);
    EXPECT_EQ(stats.changes.textureBinds, 1);
    EXPECT_EQ(stats.redundant.textureBindsSkipped, 2);
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture), 1);
    // The skipped call returns before it records anything, so the dimension stays that of the
    // first bind.
    EXPECT_EQ(m_Device->GetFixedFunctionState().units[0].dimension, TextureDimension::Tex2D);

    // Unit 2 is used while unit 1 stays empty. The count of units in use is the highest index plus
    // one, here 3, and not the number of textures.
    m_Device->SetTexture(2, 8, TextureDimension::Cube);
    m_Device->SetTexture(2, 9, TextureDimension::Cube);
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture, {GL_TEXTURE_CUBE_MAP, 9}), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::ActiveTexture, {GL_TEXTURE2}), 1) << "the unit switches once";
    EXPECT_EQ(m_Device->GetFixedFunctionState().unitCount, 3);
    // The query reports the binding of the active unit, which is still unit 2.
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), 9);
    EXPECT_EQ(stats.changes.textureBinds, 3);
}

// ES 2.0 has no three-dimensional texture target, so the device records the texture for the unit
// without calling the API.
TEST_F(GLES20DeviceTest, ThreeDimensionalTexturesAreRecordedButNotBound)
{
    m_Device->SetTexture(1, 4, TextureDimension::Tex2D);
    GLES20CallRecorder recorder;
    m_Device->SetTexture(1, 12, TextureDimension::Tex3D);
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture), 0);
    const TextureUnitStateGLES20& unit = m_Device->GetFixedFunctionState().units[1];
    EXPECT_EQ(unit.texture, 12u);
    EXPECT_EQ(unit.dimension, TextureDimension::Tex3D);
    // 2D and 3D are separate binding points, so the earlier 2D texture stays bound although the
    // record now names texture 12.
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 4) << "the unit's 2D binding is untouched";
}

// The minification filter depends on both the filter mode and whether mipmaps exist. A mipmap
// filter on a texture without them would leave it incomplete, and it would sample as black, so
// trilinear without mipmaps falls back to plain linear.
TEST_F(GLES20DeviceTest, TextureParamsChooseFiltersAndWrapping)
{
    struct Case
    {
        TextureFilterMode filter;
        bool mipMaps;
        TextureWrapMode wrap;
        GLint mag;
        GLint min;
        GLint wrapMode;
    };
    const Case cases[] = {
        {TextureFilterMode::Point, false, TextureWrapMode::Repeat, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {TextureFilterMode::Point, true, TextureWrapMode::Clamp, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST,
         GL_CLAMP_TO_EDGE},
        {TextureFilterMode::Bilinear, false, TextureWrapMode::Clamp, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {TextureFilterMode::Bilinear, true, TextureWrapMode::Repeat, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT},
        {TextureFilterMode::Trilinear, false, TextureWrapMode::Repeat, GL_LINEAR, GL_LINEAR, GL_REPEAT},
        {TextureFilterMode::Trilinear, true, TextureWrapMode::Repeat, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT},
    };
    GLuint texture = 0;
    gGLES2.GenTextures(1, &texture);
    for (const Case& c : cases)
    {
        // The call binds the texture by itself, on unit 0, which is what lets the queries below
        // read its parameters.
        m_Device->SetTextureParams(texture, TextureDimension::Tex2D, c.filter, c.wrap, 16, c.mipMaps);
        GLint mag = 0, min = 0, wrapS = 0, wrapT = 0;
        gGLES2.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        gGLES2.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        gGLES2.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        gGLES2.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        const std::string label = "filter " + std::to_string(static_cast<int>(c.filter)) + (c.mipMaps ? " mips" : "");
        EXPECT_EQ(mag, c.mag) << label;
        EXPECT_EQ(min, c.min) << label;
        EXPECT_EQ(wrapS, c.wrapMode) << label;
        EXPECT_EQ(wrapT, c.wrapMode) << label;
    }
    EXPECT_EQ(m_Device->GetFixedFunctionState().units[0].texture, texture) << "bound on unit 0";
    if (gGraphicsCaps.hasAnisotropicFilter)
    {
        // The request for 1000 lies above what the driver allows, and the recorded argument shows
        // the value after clamping. On drivers without the extension the parameter does not exist,
        // so the check is left out.
        GLES20CallRecorder recorder;
        m_Device->SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Bilinear,
                                   TextureWrapMode::Repeat, 1000, false);
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameterf, {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                                                 static_cast<double>(gGraphicsCaps.maxAnisotropy)}),
                  1)
            << "clamped to the largest level";
    }
    m_Device->DeleteTexture(texture);
}

// Two units share one texture and a third holds another. Deleting the shared one must clear both
// records and leave the third alone.
TEST_F(GLES20DeviceTest, DeletedTexturesLeaveEveryUnit)
{
    GLuint names[2] = {};
    gGLES2.GenTextures(2, names);
    m_Device->SetTexture(0, names[0], TextureDimension::Tex2D);
    m_Device->SetTexture(3, names[0], TextureDimension::Tex2D);
    m_Device->SetTexture(1, names[1], TextureDimension::Tex2D);
    // A generated name becomes a texture object when it is first bound, so this check has to
    // follow the SetTexture calls.
    EXPECT_TRUE(m_Device->IsValidTextureID(names[0]));

    m_Device->DeleteTexture(names[0]);
    EXPECT_FALSE(m_Device->IsValidTextureID(names[0]));
    const FixedFunctionStateGLES20& ff = m_Device->GetFixedFunctionState();
    // The API can hand out a deleted name again. If the record kept it, binding the new texture
    // would look redundant and be skipped.
    EXPECT_EQ(ff.units[0].texture, TextureUnitStateGLES20::kNoTexture);
    EXPECT_EQ(ff.units[3].texture, TextureUnitStateGLES20::kNoTexture);
    EXPECT_EQ(ff.units[1].texture, names[1]);
    m_Device->DeleteTexture(names[1]);
}

// The texture generation modes are collected in two bit masks, with one bit per unit, so a draw
// can tell at once which units need positions and which need normals.
TEST_F(GLES20DeviceTest, TextureCoordinateGenerationSetsTheUnitMasks)
{
    m_Device->SetTexture(0, 1, TextureDimension::Tex2D);
    m_Device->SetTexture(1, 2, TextureDimension::Tex2D);
    m_Device->SetTexture(2, 3, TextureDimension::Cube);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::EyeLinear, false, scale);
    m_Device->SetTextureTransform(1, TextureDimension::Tex2D, TexGenMode::SphereMap, true, scale);
    m_Device->SetTextureTransform(2, TextureDimension::Cube, TexGenMode::CubeReflect, true, scale);

    const FixedFunctionStateGLES20& ff = m_Device->GetFixedFunctionState();
    // Unit 0 uses the eye-space position, which is bit 0. Units 1 and 2 use the normal, and bits 1
    // and 2 make 2 + 4 = 6.
    EXPECT_EQ(ff.positionTexGenMask, 1u);
    EXPECT_EQ(ff.normalTexGenMask, 6u);
    EXPECT_EQ(ff.units[0].matrix[0], 2.0f);
    // The flag wins over the matrix passed along with it: the scale of 2 is ignored for this unit.
    EXPECT_TRUE(ff.units[1].identityMatrix);
    EXPECT_EQ(ff.units[1].matrix[0], 1.0f) << "an identity flag stores the identity";
    EXPECT_TRUE(m_Device->UnitUsesPositionTexGen(0));
    EXPECT_FALSE(m_Device->UnitUsesPositionTexGen(1));
    EXPECT_TRUE(m_Device->UnitUsesNormalTexGen(1));
    EXPECT_TRUE(m_Device->UnitUsesNormalTexGen(2));
    EXPECT_FALSE(m_Device->UnitUsesNormalTexGen(5)) << "beyond the units in use";
    EXPECT_TRUE(m_Device->NeedsPositionTexGen());
    EXPECT_TRUE(m_Device->NeedsNormalTexGen());

    m_Device->SetTextureBias(1, -0.5f);
    // ff refers to the device's own state and not to a copy, so it shows the bias that was just
    // set.
    EXPECT_EQ(ff.units[1].bias, -0.5f);
}

namespace
{
    // Carries nothing but the program kind, which is what SetShaders looks at. Applying it does
    // nothing, so no shader has to be compiled.
    class GlslProgram : public GpuProgram
    {
    public:
        GlslProgram() : GpuProgram(GpuProgramKind::GlslES) {}
        void ApplyGpuProgram(const Tintforge::PropertySheet* properties) override {}
    };

    // The counterpart with an unknown kind, which the device has to turn away.
    class OtherProgram : public GpuProgram
    {
    public:
        OtherProgram() : GpuProgram(GpuProgramKind::Unknown) {}
        void ApplyGpuProgram(const Tintforge::PropertySheet* properties) override {}
    };
} // namespace

TEST_F(GLES20DeviceTest, PassProgramsAreKeptOnlyWhenTheyAreGlslES)
{
    GlslProgram glsl;
    OtherProgram other;
    // A program of another kind is dropped and the device stays in fixed-function mode.
    m_Device->SetShaders(&other, nullptr, nullptr);
    EXPECT_FALSE(m_Device->IsShaderActive());
    m_Device->SetShaders(&glsl, nullptr, nullptr);
    EXPECT_TRUE(m_Device->IsShaderActive());
    EXPECT_EQ(m_Device->GetPassProgram(), &glsl);

    // With a program active no unit wants texture coordinates from the device.
    m_Device->SetTexture(0, 1, TextureDimension::Tex2D);
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::Object, true, Matrix4x4f());
    // The unit's mode is still recorded, but an active program makes its own coordinates, so the
    // device answers no for it.
    EXPECT_FALSE(m_Device->UnitUsesPositionTexGen(0));
    EXPECT_FALSE(m_Device->NeedsPositionTexGen());
    // The programs are locals, so the device's pointer to one is cleared before they go out of
    // scope. The unit recorded earlier then counts again without being set a second time.
    m_Device->SetShaders(nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_Device->NeedsPositionTexGen());
}

// Follows a combiner object from creation to the values a draw receives: the limit on units, the
// words and colours stored for each unit, the units left over from a larger pass, and the constant
// colour passed on to the shader.
TEST_F(GLES20DeviceTest, TextureCombinersRecordTheirWordsPerUnit)
{
    // The limit depends on the driver, so the test derives it. With 16 attributes, 13 units are
    // refused and 12 are accepted.
    const int attributes = gGraphicsCaps.gles20.maxVertexAttribs;
    EXPECT_EQ(m_Device->CreateTextureCombiners(attributes - 3, nullptr, nullptr, false, false), nullptr)
        << "every unit needs an attribute after position, colour and normal";
    TextureCombiners* largest = m_Device->CreateTextureCombiners(attributes - 4, nullptr, nullptr, false, false);
    ASSERT_NE(largest, nullptr);
    // The pointer is taken by reference and set to null, so the caller cannot go on using the
    // deleted object.
    m_Device->DeleteTextureCombiners(largest);
    EXPECT_EQ(largest, nullptr);

    const uint32_t modulate =
        CombinerWord::Make(CombinerOperation::Modulate, CombinerSource::Texture, CombinerOperand::Color,
                           CombinerSource::PrimaryColor, CombinerOperand::Color);
    // The third operand is what sets this word apart from the two-operand one. It computes texture
    // * previous + constant alpha.
    const uint32_t multiplyAdd = CombinerWord::MakeThreeOperand(
        CombinerThreeOperandFunction::MultiplyAdd, CombinerSource::Texture, CombinerOperand::Color,
        CombinerSource::Previous, CombinerOperand::Color, CombinerSource::Constant, CombinerOperand::Alpha);
    // Each entry holds the colour word, the alpha word, the constant colour and the texture name.
    // The two differ in their colour words, constants and textures, so values that end up on the
    // wrong unit are noticed.
    const TestTextureStage stages[2] = {{modulate, modulate, ColorRGBAf(0.5f, 0, 0, 1), 11},
                                        {multiplyAdd, modulate, ColorRGBAf(0, 0.25f, 0, 1), 12}};
    // The stages are test records cast to the engine's type, so the matching function must be
    // installed before the combiners are applied. It reads them back as what they really are.
    SetApplyTextureStageFunction(&ApplyTestTextureStage);
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(
        2, reinterpret_cast<const Tintforge::TextureStage*>(stages), nullptr, true, false);
    ASSERT_NE(combiners, nullptr) << "three-operand functions are accepted on this device";

    // A pass with three units first, then the two-unit pass.
    m_Device->SetTexture(2, 13, TextureDimension::Tex2D);
    m_Device->SetTextureTransform(2, TextureDimension::Tex2D, TexGenMode::EyeLinear, true, Matrix4x4f());
    m_Device->SetTextureCombiners(combiners, nullptr);
    const FixedFunctionStateGLES20& ff = m_Device->GetFixedFunctionState();
    EXPECT_EQ(ff.unitCount, 2);
    EXPECT_EQ(ff.positionTexGenMask, 0u) << "units past the count leave the masks";
    EXPECT_EQ(ff.units[0].colorCombiner, modulate);
    EXPECT_EQ(ff.units[1].colorCombiner, multiplyAdd);
    EXPECT_EQ(ff.units[1].alphaCombiner, modulate);
    EXPECT_EQ(ff.units[1].texture, 12u);
    EXPECT_EQ(ff.units[0].constantColor, ColorRGBAf(0.5f, 0, 0, 1));
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << "unit 0 is active afterwards";

    // The constant colours are copied into the shader values when a draw is prepared, not when the
    // combiners are set.
    m_Device->BeforeDrawCall(false);
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    ExpectVector(values.GetVector(BuiltinVector::FFTextureEnvColor0 + 1), Vector4f(0, 0.25f, 0, 1),
                 "texture environment colour 1");

    m_Device->DeleteTextureCombiners(combiners);
    // The function is global, so it is removed before the next test.
    SetApplyTextureStageFunction(nullptr);
}

// [SECTION] Matrices, lights, fog and material

TEST_F(GLES20DeviceTest, ViewResetsTheWorldAndTheProductFollows)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetScale(Vector3f(2, 2, 2));
    // The world matrix is set before the view on purpose: the view call must throw it away, so it
    // has to be set again below.
    m_Device->SetWorldMatrix(world);
    m_Device->SetViewMatrix(view);
    EXPECT_TRUE(m_Device->GetWorldMatrix()->IsIdentity()) << "a new view starts from the identity world";
    m_Device->SetWorldMatrix(world);
    const Matrix4x4f product = m_Device->GetWorldViewMatrix();
    EXPECT_TRUE(CompareApproximately(product, view * world));
    // The view's scale acts on the world's translation, turning (1, 2, 3) into (2, 4, 6). The
    // product in the other order would leave (1, 2, 3).
    EXPECT_EQ(product.GetPosition(), Vector3f(2, 4, 6));

    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    m_Device->SetProjectionMatrix(projection, true);
    EXPECT_TRUE(CompareApproximately(*m_Device->GetProjectionMatrix(), projection));
    // The addresses are equal, so on this device there is no second, converted projection that
    // could get out of step.
    EXPECT_EQ(m_Device->GetDeviceProjectionMatrix(), m_Device->GetProjectionMatrix());
    EXPECT_FALSE(m_Device->IsProjectionFlipped());
}

// A light is moved into eye space when it is set and not when something is drawn. A later view
// leaves it where it was, so a caller has to set the view before the lights.
TEST_F(GLES20DeviceTest, LightsArePlacedWithTheViewCurrentAtTheCall)
{
    Matrix4x4f oldView;
    oldView.SetTranslate(Vector3f(0, 0, -10));
    m_Device->SetViewMatrix(oldView);

    GfxVertexLight point;
    point.type = LightType::Point;
    point.position = Vector4f(1, 2, 3, 1);
    point.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    point.quadAtten = 25.0f / 100.0f;
    // The old view moves z from 3 to 3 - 10 = -7. The new view set next would add 5 to x, which
    // must not happen to this light.
    m_Device->SetLight(0, point);

    Matrix4x4f newView;
    newView.SetTranslate(Vector3f(5, 0, 0));
    m_Device->SetViewMatrix(newView);

    GfxVertexLight directional;
    directional.type = LightType::Directional;
    // With w 0 this is a direction, so the translation of the view does not change it. It is
    // stored negated, as (0, 0, -1).
    directional.position = Vector4f(0, 0, 1, 0);
    directional.color = ColorRGBAf(0.2f, 0.2f, 0.2f, 1);
    m_Device->SetLight(1, directional);

    GfxVertexLight spot;
    spot.type = LightType::Spot;
    spot.position = Vector4f(0, 1, 0, 1);
    spot.spotDirection = Vector4f(0, -1, 0, 0);
    // This is the full cone angle, so the checks below use the cosines of its half, 30 degrees,
    // and its quarter, 15 degrees.
    spot.spotAngle = 60.0f;
    spot.quadAtten = 0.1f;
    m_Device->SetLight(2, spot);

    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    ExpectVector(values.GetVector(BuiltinVector::LightPosition0), Vector4f(1, 2, -7, 1), "point, old view");
    ExpectVector(values.GetVector(BuiltinVector::LightColor0), Vector4f(1, 0.5f, 0.25f, 1), "point colour");
    ExpectVector(values.GetVector(BuiltinVector::LightAtten0), Vector4f(-1, 1, 0.25f, 0), "point attenuation");
    ExpectVector(values.GetVector(BuiltinVector::LightSpotDirection0), Vector4f(0, 0, 1, 0), "not a spot");
    ExpectVector(values.GetVector(BuiltinVector::LightPosition0 + 1), Vector4f(0, 0, -1, 0), "directional");
    ExpectVector(values.GetVector(BuiltinVector::LightPosition0 + 2), Vector4f(5, 1, 0, 1), "spot position");
    // The spot's direction is stored negated as well: (0, -1, 0) becomes (0, 1, 0).
    ExpectVector(values.GetVector(BuiltinVector::LightSpotDirection0 + 2), Vector4f(0, 1, 0, 0), "spot direction");
    const float cosHalf = std::cos(30.0f * 3.1415927f / 180.0f);
    const float cosQuarter = std::cos(15.0f * 3.1415927f / 180.0f);
    // The first component is the cosine at the cone's edge. The second scales the falloff: 1 /
    // (0.9659 - 0.8660) is about 10.01. Dividing by such a small difference enlarges rounding
    // errors, hence the wider tolerance.
    ExpectVector(values.GetVector(BuiltinVector::LightAtten0 + 2),
                 Vector4f(cosHalf, 1.0f / (cosQuarter - cosHalf), 0.1f, 0), "spot attenuation", 1e-4f);
    EXPECT_EQ(m_Device->GetFixedFunctionState().lightTypes[2], LightType::Spot);
}

// Indices and counts outside the device's four lights are ignored or clamped, so a bad index can
// never reach the values that follow the lights.
TEST_F(GLES20DeviceTest, LightIndicesAreLimitedToTheDeviceLights)
{
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    GfxVertexLight light;
    light.color = ColorRGBAf(1, 1, 1, 1);
    for (int i = 0; i < 4; ++i)
        m_Device->SetLight(i, light);
    // If index 4 were clamped to 3 instead of ignored, this default light would overwrite the
    // white one set by the loop.
    m_Device->SetLight(4, GfxVertexLight());
    m_Device->SetLight(-1, GfxVertexLight());
    ExpectVector(values.GetVector(BuiltinVector::LightColor0 + 3), Vector4f(1, 1, 1, 1), "index 4 is ignored");

    // A count above the limit is stored as 4, and no light is left to switch off.
    m_Device->DisableLights(10);
    EXPECT_EQ(m_Device->GetFixedFunctionState().lightCount, 4);
    ExpectVector(values.GetVector(BuiltinVector::LightColor0 + 3), Vector4f(1, 1, 1, 1), "nothing disabled");

    // The argument is the number of lights that stay. Lights 0 and 1 are kept, and 2 and 3 are
    // reset.
    m_Device->DisableLights(2);
    EXPECT_EQ(m_Device->GetFixedFunctionState().lightCount, 2);
    ExpectVector(values.GetVector(BuiltinVector::LightColor0 + 1), Vector4f(1, 1, 1, 1), "light 1 stays");
    for (int i = 2; i < 4; ++i)
    {
        ExpectVector(values.GetVector(BuiltinVector::LightColor0 + i), Vector4f(), "disabled colour");
        // A disabled light becomes black, but its position stays a unit direction along z and does
        // not turn into a zero vector.
        ExpectVector(values.GetVector(BuiltinVector::LightPosition0 + i), Vector4f(0, 0, 1, 0), "disabled position");
    }
    // Negative counts are treated as 0, which disables every light.
    m_Device->DisableLights(-3);
    EXPECT_EQ(m_Device->GetFixedFunctionState().lightCount, 0);
}

// Sets the fixed-function inputs through their own calls and checks the vectors a shader would
// read. Several of them are worked out only in BeforeDrawCall, so the checks come after it.
TEST_F(GLES20DeviceTest, DrawsReceiveMaterialFogAndAlphaValues)
{
    m_Device->SetFFLighting(true, false, ColorMaterialMode::Disabled);
    m_Device->SetMaterial(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f),
                          ColorRGBAf(0.9f, 1, 1, 0.1f), ColorRGBAf(0, 0, 0.5f, 0.5f), 2.0f);
    m_Device->EnableFog(FogMode::Linear, ColorRGBAf(0.5f, 0.5f, 1, 1), 2.0f, 12.0f, 0.3f);
    GfxBlendState cutout;
    cutout.alphaTest = CompareFunction::GreaterEqual;
    m_Device->SetBlendState(m_Device->CreateBlendState(cutout), 0.4f);
    m_Device->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    m_Device->SetAmbient(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    m_Device->BeforeDrawCall(false);

    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    // Only the diffuse colour keeps its alpha. Ambient, specular and emission are stored with
    // alpha 1, whatever was passed in.
    ExpectVector(values.GetVector(BuiltinVector::FFMaterialAmbient), Vector4f(0.1f, 0.2f, 0.3f, 1), "ambient");
    ExpectVector(values.GetVector(BuiltinVector::FFMaterialDiffuse), Vector4f(0.5f, 0.6f, 0.7f, 0.8f), "diffuse");
    ExpectVector(values.GetVector(BuiltinVector::FFMaterialSpecular), Vector4f(0.9f, 1, 1, 1), "specular");
    ExpectVector(values.GetVector(BuiltinVector::FFMaterialEmission), Vector4f(0, 0, 0.5f, 1), "emission");
    // The shininess of 2 is limited to 1 and then multiplied by 128. All four components carry the
    // result.
    ExpectVector(values.GetVector(BuiltinVector::FFMaterialShininess), Vector4f(128, 128, 128, 128),
                 "shininess clamped to 1 and scaled");
    ExpectVector(values.GetVector(BuiltinVector::FFFogColor), Vector4f(0.5f, 0.5f, 1, 1), "fog colour");
    // The first two terms scale the density for exponential fog: 1 / sqrt(ln 2) = 1.2011 for the
    // squared form and 1 / ln 2 = 1.4427 for the plain one. The linear part is -1 / (12 - 2) =
    // -0.1 and 12 / 10 = 1.2, which gives 1 at distance 2 and 0 at distance 12.
    ExpectVector(values.GetVector(BuiltinVector::FFFogParams),
                 Vector4f(0.3f * 1.2011224f, 0.3f * 1.442695f, -0.1f, 1.2f), "linear fog");
    ExpectVector(values.GetVector(BuiltinVector::FFAlphaTestReference), Vector4f(0.4f, 0.4f, 0.4f, 0.4f),
                 "alpha reference");
    ExpectVector(values.GetVector(BuiltinVector::FFColor), Vector4f(0.25f, 0.5f, 0.75f, 1), "constant colour");
    ExpectVector(values.GetVector(BuiltinVector::LightModelAmbient), Vector4f(0.1f, 0.1f, 0.1f, 1), "ambient");

    // Exponential fog has no linear part; a zero-length linear range none either.
    m_Device->EnableFog(FogMode::Exp2, ColorRGBAf(), 2.0f, 12.0f, 0.3f);
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(values.GetVector(BuiltinVector::FFFogParams).z, 0.0f);
    // Start and end are so close that dividing by their difference would give about 500000, so the
    // device treats the range as empty and stores 0.
    m_Device->EnableFog(FogMode::Linear, ColorRGBAf(), 5.0f, 5.00001f, 0.3f);
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(values.GetVector(BuiltinVector::FFFogParams).w, 0.0f);

    m_Device->DisableFog();
    // Switching fog off is a state in its own right and differs from Unset, so repeating it can be
    // recognised.
    EXPECT_EQ(m_Device->GetFogParams().mode, FogMode::Disabled);
    EXPECT_EQ(m_Device->GetFogParams().density, 0.0f);
}

// [SECTION] Targets, queries and refusals

TEST_F(GLES20DeviceTest, RenderTargetChangesAreCountedOnce)
{
    GfxBlendState blend;
    const DeviceBlendState* state = m_Device->CreateBlendState(blend);
    EXPECT_FALSE(m_Device->SetRenderTargets(nullptr, nullptr, 0)) << "already the main framebuffer";
    m_Device->SetBlendState(state, 0.0f);
    // No surface means the main framebuffer in both calls, yet a different third argument counts
    // as a change. Repeating the same value, with or without flags, does not.
    EXPECT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 1));
    EXPECT_FALSE(m_Device->SetRenderTargetsWithFlags(nullptr, nullptr, 1, 0xFF));
    EXPECT_EQ(m_Device->GetFrameStats().changes.renderTargetChanges, 1);
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), GetMainFramebufferName());

    GLES20CallRecorder recorder;
    // The target change does not reset the colour mask in the API, so setting the same blend state
    // afterwards has no mask to send.
    m_Device->SetBlendState(state, 0.0f);
    EXPECT_EQ(recorder.Count(GLES20Function::ColorMask), 0) << "the mask is unchanged in the API";
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), nullptr);
    EXPECT_TRUE(m_Device->IsRenderTargetSizeSupported(gGraphicsCaps.maxRenderTextureSize, 1));
    // The limit itself is allowed, and one pixel more is refused.
    EXPECT_FALSE(m_Device->IsRenderTargetSizeSupported(gGraphicsCaps.maxRenderTextureSize + 1, 1));
}

// The default format is read from the storage of the currently bound renderbuffer, so a screen
// with 16-bit colour gets render textures of the same kind.
TEST_F(GLES20DeviceTest, DefaultRenderTextureFormatFollowsTheBoundRenderbuffer)
{
    GLuint renderbuffer = 0;
    gGLES2.GenRenderbuffers(1, &renderbuffer);
    gGLES2.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    const std::pair<GLenum, RenderTextureFormat> cases[] = {
        {GL_RGBA4, RenderTexFormat::ARGB4444},
        {GL_RGB5_A1, RenderTexFormat::ARGB1555},
        {GL_RGB565, RenderTexFormat::RGB565},
        {GL_RGBA8_OES, RenderTexFormat::ARGB32},
    };
    for (const auto& [internalFormat, expected] : cases)
    {
        // New storage replaces the old one of the same renderbuffer, so the device must ask again
        // every time and cannot keep an earlier answer.
        gGLES2.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, 4, 4);
        EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), expected) << "internal format " << internalFormat;
    }
    // The binding is cleared first, which also sets up the last check: with nothing bound the
    // device answers ARGB32.
    gGLES2.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gGLES2.DeleteRenderbuffers(1, &renderbuffer);
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), RenderTexFormat::ARGB32) << "none bound";
}

TEST_F(GLES20DeviceTest, ViewportAndScissorAreKept)
{
    m_Device->SetViewport(1, 2, 30, 40);
    int viewport[4] = {};
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 40);
    // GL_VIEWPORT writes four integers, so the array must have room for all of them.
    GLint apiViewport[4] = {};
    gGLES2.GetIntegerv(GL_VIEWPORT, apiViewport);
    EXPECT_EQ(apiViewport[1], 2);

    GLES20CallRecorder recorder;
    m_Device->SetScissorRect(3, 4, 5, 6);
    // The rectangle changes but the scissor test is already on, so the new values are stored
    // without a second enable.
    m_Device->SetScissorRect(3, 4, 7, 8);
    EXPECT_EQ(recorder.Count(GLES20Function::Enable, {GL_SCISSOR_TEST}), 1) << "enabled once";
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    int scissor[4] = {};
    m_Device->GetScissorRect(scissor);
    EXPECT_EQ(scissor[2], 7);
    m_Device->DisableScissor();
    // The second call finds the test off and must not send another disable.
    m_Device->DisableScissor();
    EXPECT_EQ(recorder.Count(GLES20Function::Disable, {GL_SCISSOR_TEST}), 1);
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    EXPECT_FALSE(IsEnabled(GL_SCISSOR_TEST));
}

// The provider runs for every draw, and the device itself notices that the program it asks for is
// already bound: three calls, one bind and two skipped.
TEST_F(GLES20DeviceTest, ProgramBindsOfTheBoundProgramAreSkipped)
{
    UseColorProgram();
    m_Device->BeforeDrawCall(false);
    m_Device->BeforeDrawCall(false);
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(m_Provider->applyCount, 3);
    EXPECT_EQ(m_Device->GetFrameStats().redundant.programBindsSkipped, 2);
    // After this the device no longer knows what is bound, so the same program has to be sent
    // again.
    m_Device->InvalidateState();
    GLES20CallRecorder recorder;
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(recorder.Count(GLES20Function::UseProgram), 1) << "an invalidated device binds again";
}

TEST_F(GLES20DeviceTest, UnsupportedRequestsAreLogged)
{
    m_Device->UploadTexture3D(1, nullptr, 4, 4, 4, TexFormat::RGBA32, 1, 0);
    EXPECT_EQ(CountLogged("3D textures are not supported by OpenGLES!", LogType::Error), 1);

    // Valid units run from 0 to 7. Unit 3 is accepted without a message, and unit 8 is logged and
    // ignored, so exactly one error is counted.
    m_Device->ImmediateTexCoord(3, 0.25f, 0.5f);
    m_Device->ImmediateTexCoord(8, 9.0f, 9.0f);
    EXPECT_EQ(CountLogged("Invalid unit for texcoord", LogType::Error), 1);
    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
    m_Device->ImmediateVertex(0, 0, 0);
    const ImmediateVertex& vertex = m_Device->GetImmediateVertices().back();
    EXPECT_EQ(vertex.texCoords[3][0], 0.25f);
    // 9.0 is used by the refused call only, so finding it on a unit would mean that the bad index
    // was written somewhere after all.
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_NE(vertex.texCoords[unit][0], 9.0f) << "unit " << unit;
    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
    ForgetLogged();
}

namespace
{
    // Kept at namespace scope so that the reload routine can raise it without capturing anything.
    int s_TexturesReloaded = 0;

    // A provider that never binds a program and counts how often it is told to forget its cache.
    // Returning null tells the device that it has no matrix table for the draw.
    class CountingProvider : public GLES20DrawProgramProvider
    {
    public:
        const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                                   const Tintforge::PropertySheet* properties) override
        {
            return nullptr;
        }
        void ForgetCachedPrograms() override { ++forgotten; }

        int forgotten = 0;
    };
} // namespace

// Reloading stands for a lost context: textures are rebuilt through the installed routine, the
// provider drops its programs, and the stored state is invalidated, since nothing the device
// remembers about the API holds any longer.
TEST_F(GLES20DeviceTest, ReloadResourcesRebuildsAndForgets)
{
    ReloadResourceRoutines routines;
    routines.reloadAllTextures = [] { ++s_TexturesReloaded; };
    SetReloadResourceRoutines(routines);
    CountingProvider provider;
    // The device keeps a pointer to this local object, so it has to be taken out again before the
    // test ends.
    m_Device->SetDrawProgramProvider(&provider);
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = BlendMode::SrcAlpha;
    const DeviceBlendState* blend = m_Device->CreateBlendState(alphaBlend);
    m_Device->SetBlendState(blend, 0.0f);

    m_Device->ReloadResources();
    EXPECT_EQ(s_TexturesReloaded, 1);
    EXPECT_EQ(provider.forgotten, 1);
    EXPECT_EQ(m_Device->GetFogParams().mode, FogMode::Unset) << "the state was invalidated";
    GLES20CallRecorder recorder;
    // The blend object itself survives the reload, so the old pointer can still be used. Only the
    // record that it was current is gone, which is why its factors are sent again.
    m_Device->SetBlendState(blend, 0.0f);
    EXPECT_EQ(recorder.Count(GLES20Function::BlendFuncSeparate), 1);

    // A provider that binds nothing leaves the default table, in which no matrix is uploaded.
    m_Device->BeforeDrawCall(false);
    // The addresses are compared to show that the device falls back to its own default table and
    // not to a copy or to null.
    EXPECT_EQ(m_Device->GetDeviceMatrixParams(), &m_Device->GetDefaultDeviceMatrixParams());
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 0);
    m_Device->SetDrawProgramProvider(nullptr);
    // The routines are global, and empty ones keep later tests from calling the lambda above.
    SetReloadResourceRoutines(ReloadResourceRoutines());
}
