// Render surfaces on a real headless context: rendering into them, reading them back and switching targets.

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TextureTestSupport.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GLES20TestSupport::DrawTexture;
using GLES20TestSupport::PixelAt;

namespace
{
    // Asks the context itself, not the device's own bookkeeping, so a test sees what GL really has
    // bound. A name that GL rejects leaves value at 0.
    GLint FramebufferInteger(GLenum name)
    {
        GLint value = 0;
        gGLES2.GetIntegerv(name, &value);
        return value;
    }

    // Looks at whatever framebuffer is bound to GL_FRAMEBUFFER at that moment, so SetRenderTargets
    // has to come first. An attachment point with nothing on it reports the object type GL_NONE,
    // which is 0; the depth format test relies on this to see that there is no stencil.
    GLint Attachment(GLenum attachment, GLenum parameter)
    {
        GLint value = 0;
        gGLES2.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
        return value;
    }

    // Installed through SetConsoleReadyQuery while the mip-map test captures stdout, and taken out
    // again right after.
    bool ConsoleAlwaysReady()
    {
        return true;
    }

    /// Surfaces made through the device and destroyed with it, so each test leaves no render surface behind.
    struct Surfaces
    {
        // A reference has no default, so each test writes Surfaces target{*m_Device} and the other
        // members start as null and 0. The device must outlive the struct: locals of a test body
        // are destroyed before TearDown runs.
        GfxDeviceGLES20& device;
        RenderSurfaceHandle color = nullptr;
        RenderSurfaceHandle depth = nullptr;
        // Both sizes are filled in by the create calls and handed back on destruction, where the
        // device's renderSurfaceBytes total falls by them.
        int64_t colorSize = 0;
        int64_t depthSize = 0;

        // Runs on an early return from a failed ASSERT too. Handles may be null here, for instance
        // after a test has destroyed the colour surface itself, and a surface may still be the
        // active target, as at the end of the cube face test.
        ~Surfaces()
        {
            device.DestroyRenderSurface(color, colorSize);
            device.DestroyRenderSurface(depth, depthSize);
        }
    };
} // namespace

// Adds to the device fixture a second program provider for showing textures, and remembers the
// main framebuffer. Tests draw with the colour program, switch targets through the device, and
// check the outcome by GL queries, recorded calls or pixels read back.
class GLES20RenderTextureTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again before anything here uses the device.
        if (IsSkipped())
            return;
        UseColorProgram();
        m_TextureProgram = std::make_unique<GLES20TestSupport::TextureProgramProvider>();
        // A fatal failure in SetUp keeps the test body from running, but TearDown still follows.
        ASSERT_TRUE(m_TextureProgram->IsValid());
        // Read before any test switches targets. The value is taken from the context and not
        // assumed to be 0, and later checks compare the binding with it.
        m_Main = FramebufferInteger(GL_FRAMEBUFFER_BINDING);
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no device. The
        // device holds a plain pointer to the provider, so it is detached before the reset below
        // destroys it.
        if (m_Device != nullptr)
            m_Device->SetDrawProgramProvider(nullptr);
        // Released before the base TearDown, while the fixture's device and context have not yet
        // been taken down.
        m_TextureProgram.reset();
        GLES20DeviceTest::TearDown();
    }

    /// A colour texture surface and a depth renderbuffer of one size.
    void MakeTarget(Surfaces& surfaces, int size, RenderTextureFormat format = RenderTexFormat::ARGB32,
                    DepthBufferFormat depth = DepthBufferFormat::Depth16, bool mipMap = false)
    {
        surfaces.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), size, size, format, true,
                                                            false, mipMap, surfaces.colorSize);
        // Texture ID 0 asks for a renderbuffer; a real ID would give a depth texture instead.
        surfaces.depth = m_Device->CreateRenderDepthSurface(0, size, size, depth, true, false, surfaces.depthSize);
        ASSERT_NE(surfaces.color, nullptr);
        ASSERT_NE(surfaces.depth, nullptr);
    }

    /// Shows a texture on the main framebuffer and reads it back.
    std::vector<uint8_t> ShowTexture(TextureID texture, int size, bool mipMaps = false)
    {
        // Does not switch targets itself: the caller must have left the surface that owns the
        // texture, because sampling a texture while rendering into it is undefined in GL. The
        // colour provider goes back afterwards, so later DrawQuad calls find the program they had
        // before.
        m_Device->SetDrawProgramProvider(m_TextureProgram.get());
        std::vector<uint8_t> pixels = DrawTexture(*m_Device, texture, size, size, mipMaps);
        m_Device->SetDrawProgramProvider(m_Provider.get());
        return pixels;
    }

    std::unique_ptr<GLES20TestSupport::TextureProgramProvider> m_TextureProgram;
    // Framebuffer binding found in SetUp, which the device must return to when both targets are
    // null.
    GLint m_Main = 0;
};

TEST_F(GLES20RenderTextureTest, ColorAndDepthSurfacesRenderIntoTheTexture)
{
    Surfaces target{*m_Device};
    MakeTarget(target, 32);
    // ARGB32 takes 4 bytes a pixel and Depth16 takes 2, so the sizes are 4096 and 2048, and the
    // frame statistics must show their sum, 6144.
    EXPECT_EQ(target.colorSize, 32 * 32 * 4);
    EXPECT_EQ(target.depthSize, 32 * 32 * 2);
    EXPECT_EQ(m_Device->GetFrameStats().renderSurfaceBytes, 32 * 32 * 6);

    ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    EXPECT_NE(FramebufferInteger(GL_FRAMEBUFFER_BINDING), m_Main) << "the device's own framebuffer";
    EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), target.color);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), target.depth);

    // Depth works: the nearer quad stays in front of the later, farther one.
    m_Device->SetViewport(0, 0, 32, 32);
    // Depth is cleared to 1.0, the far end, so the first quad at any pixel passes the Less test.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    GfxDepthState less;
    less.depthFunc = CompareFunction::Less;
    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    // The green quad at depth 0.0 covers only the lower left quarter, pixels 0 to 15 each way. The
    // blue one at 0.5 covers everything but loses there, so (4, 4) stays green and (28, 28), where
    // only the clear came before, turns blue. Without a working depth buffer both would be blue.
    DrawQuad(0.0f, ColorRGBAf(0, 1, 0, 1), -1.0f, -1.0f, 0.0f, 0.0f);
    DrawQuad(0.5f, ColorRGBAf(0, 0, 1, 1), -1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(Pixel(4, 4), Rgba(0, 255, 0, 255));
    EXPECT_EQ(Pixel(28, 28), Rgba(0, 0, 255, 255));

    ASSERT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
    EXPECT_EQ(FramebufferInteger(GL_FRAMEBUFFER_BINDING), m_Main);
    // The Less state would otherwise stay in force for the quad that ShowTexture draws on the main
    // framebuffer, whose depth this test has not cleared.
    GfxDepthState always;
    always.depthFunc = CompareFunction::Disabled;
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    const std::vector<uint8_t> shown = ShowTexture(target.color->textureID, 32);
    // Expecting the same colours at the same coordinates also proves that the image is not flipped
    // between rendering and sampling.
    EXPECT_EQ(PixelAt(shown, 32, 4, 4), Rgba(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(shown, 32, 28, 28), Rgba(0, 0, 255, 255));
}

TEST_F(GLES20RenderTextureTest, SettingTheSameTargetsTwiceChangesNothing)
{
    Surfaces target{*m_Device};
    MakeTarget(target, 16);
    // Changes are counted relative to this value, so it does not matter how many happened during
    // setup.
    const int before = m_Device->GetFrameStats().changes.renderTargetChanges;
    EXPECT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    // Starts after the first switch, so it sees only the repeated one, which must return false
    // without a single GL call.
    GLES20CallRecorder recorder;
    EXPECT_FALSE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    EXPECT_EQ(recorder.GetTotalCount(), 0u);
    EXPECT_EQ(m_Device->GetFrameStats().changes.renderTargetChanges, before + 1);
    EXPECT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
    EXPECT_FALSE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
    // Four calls, two real changes: one to the surfaces and one back to the main framebuffer.
    // Repeating the null pair counts as little as repeating the surfaces.
    EXPECT_EQ(m_Device->GetFrameStats().changes.renderTargetChanges, before + 2);
}

TEST_F(GLES20RenderTextureTest, ColorFormatsRenderTheirOwnPrecision)
{
    struct Case
    {
        RenderTextureFormat format;
        int bytesPerPixel;
        // Expected RGBA bytes after the value has been rounded to the format and widened to 8
        // bits. In RGB565, red 0.5 becomes 16 of 31, read back as 132, and green 0.25 becomes 16
        // of 63, read back as 65. In ARGB4444, alpha 0.6 is 9 of 15, which gives 153. A format
        // without alpha reads 255, and the single alpha bit of ARGB1555 rounds 0.6 up to 255.
        std::vector<uint8_t> cleared;
    };
    // Clearing to (0.5, 0.25, 1, 0.6): each format keeps what its bits can hold.
    const Case cases[] = {
        {RenderTexFormat::ARGB32, 4, {128, 64, 255, 153}},
        {RenderTexFormat::RGB565, 2, {132, 65, 255, 255}},
        {RenderTexFormat::ARGB4444, 2, {136, 68, 255, 153}},
        {RenderTexFormat::ARGB1555, 2, {132, 66, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        // Formats that the context cannot render are passed over, so the test may cover fewer
        // cases on some devices.
        if (!gGraphicsCaps.renderTextureFormatSupported[c.format])
            continue;
        Surfaces target{*m_Device};
        MakeTarget(target, 8, c.format);
        EXPECT_EQ(target.colorSize, 8 * 8 * c.bytesPerPixel);
        ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
        EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        m_Device->Clear(ClearFlags::Color, ColorRGBAf(0.5f, 0.25f, 1.0f, 0.6f), 1.0f, 0);
        const std::vector<uint8_t> pixel = Pixel(3, 3);
        // One step is about 8 in a 5-bit channel and 17 in a 4-bit one, so a tolerance of 4 allows
        // for small conversion differences but not for a whole step in those channels.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(pixel[channel], c.cleared[channel], 4) << "channel " << channel;
        // Leaves the surfaces before the end of the loop body destroys them, so that no active
        // surface is destroyed, which would log a warning.
        m_Device->SetRenderTargets(nullptr, nullptr, 0);
    }
}

TEST_F(GLES20RenderTextureTest, DepthSurfaceFormats)
{
    struct Case
    {
        const char* name;
        DepthBufferFormat format;
        bool texture;
        // Written into the global capabilities before the surfaces are made, to steer the choice
        // between a packed and a plain 24-bit format.
        bool packedDepthStencil;
        // Depth24 counts as 4 bytes whether or not stencil shares the pixel.
        int64_t bytesPerPixel;
        // Only Depth24 with packed support brings a stencil, and then it has the same object type
        // as the depth attachment. Depth16 has none even where packing is available.
        GLenum stencilAttachment; // object type attached as stencil
    };
    const Case cases[] = {
        {"16-bit renderbuffer", DepthBufferFormat::Depth16, false, true, 2, GL_NONE},
        {"24-bit packed renderbuffer", DepthBufferFormat::Depth24, false, true, 4, GL_RENDERBUFFER},
        {"24-bit renderbuffer", DepthBufferFormat::Depth24, false, false, 4, GL_NONE},
        {"16-bit texture", DepthBufferFormat::Depth16, true, true, 2, GL_NONE},
        {"24-bit packed texture", DepthBufferFormat::Depth24, true, true, 4, GL_TEXTURE},
        // Without packed depth-stencil a 24-bit depth texture takes unsigned int data.
        {"24-bit texture", DepthBufferFormat::Depth24, true, false, 4, GL_NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.hasPackedDepthStencil = c.packedDepthStencil;
        // GetError hands out one recorded error per call, so it is called until none is left. The
        // check after creation then speaks only of the two surfaces made in this round.
        while (gGLES2.GetError() != GL_NO_ERROR)
        {
        }
        Surfaces target{*m_Device};
        target.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, RenderTexFormat::ARGB32,
                                                          true, false, false, target.colorSize);
        target.depth = m_Device->CreateRenderDepthSurface(c.texture ? m_Device->CreateTextureID() : 0, 16, 16, c.format,
                                                          true, false, target.depthSize);
        ASSERT_NE(target.depth, nullptr);
        EXPECT_EQ(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the format and type pair is valid";
        EXPECT_EQ(target.depthSize, 16 * 16 * c.bytesPerPixel);
        // Exactly one of the two names is set: a texture or a renderbuffer, as the case asked.
        EXPECT_EQ(target.depth->textureID != 0, c.texture);
        EXPECT_EQ(target.depth->renderbuffer != 0, !c.texture);

        ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
        EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  c.texture ? GL_TEXTURE : GL_RENDERBUFFER);
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  static_cast<GLint>(c.stencilAttachment));
        m_Device->SetRenderTargets(nullptr, nullptr, 0);
    }
}

TEST_F(GLES20RenderTextureTest, RequestsTheContextCannotServeGiveNoSurface)
{
    // Starts at -1 so that the 0 expected below shows that the failing call wrote it.
    int64_t size = -1;
    // The capabilities are switched off one after another and stay off, so each request must be
    // acceptable in every respect except the one under test. That is why the sizes after this
    // block are powers of two.
    gGraphicsCaps.npotLevel = 0;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 300, 200, RenderTexFormat::ARGB32, false,
                                                 false, false, size),
              nullptr)
        << "300 x 200 needs non-power-of-two textures";
    EXPECT_EQ(size, 0);
    EXPECT_EQ(m_Device->CreateRenderDepthSurface(0, 300, 200, DepthBufferFormat::Depth16, false, false, size), nullptr);

    // Counterpart to the refusals: with npotLevel still 0, a 256 x 256 surface is made.
    Surfaces powerOfTwo{*m_Device};
    powerOfTwo.color = m_Device->CreateRenderColorSurface(
        m_Device->CreateTextureID(), 256, 256, RenderTexFormat::ARGB32, true, false, false, powerOfTwo.colorSize);
    EXPECT_NE(powerOfTwo.color, nullptr);

    gGraphicsCaps.renderTextureFormatSupported[RenderTexFormat::RGB565] = false;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, RenderTexFormat::RGB565, true,
                                                 false, false, size),
              nullptr);
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 2, true, false, false, size),
              nullptr)
        << "a format this device does not render";

    gGraphicsCaps.hasDepthTextures = false;
    EXPECT_EQ(m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 16, 16, DepthBufferFormat::Depth16, true,
                                                 false, size),
              nullptr);
    // Comes last because it rules out even a plain ARGB32 surface, which would hide the reasons
    // tested above.
    gGraphicsCaps.canRenderToTexture = false;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, RenderTexFormat::ARGB32, true,
                                                 false, false, size),
              nullptr);
}

TEST_F(GLES20RenderTextureTest, ADepthTypeColorSurfaceIsNeverWritten)
{
    // The probe of this device does not list the depth format; stand in for a context that does.
    gGraphicsCaps.renderTextureFormatSupported[RenderTexFormat::Depth] = true;
    Surfaces target{*m_Device};
    // A texture ID is passed in, yet the surface comes back with textureID 0 and a renderbuffer.
    // The depth values go to the separate depth texture, and the renderbuffer fills the colour
    // attachment.
    target.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, RenderTexFormat::Depth, true,
                                                      false, false, target.colorSize);
    target.depth = m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 16, 16, DepthBufferFormat::Depth16,
                                                      true, false, target.depthSize);
    ASSERT_NE(target.color, nullptr);
    EXPECT_EQ(target.color->textureID, 0u) << "a stand-alone 4-4-4-4 renderbuffer";
    EXPECT_NE(target.color->renderbuffer, 0u);
    // Counted at 4 bytes a pixel, 1024 in all.
    EXPECT_EQ(target.colorSize, 16 * 16 * 4);

    ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_RENDERBUFFER);
    GLES20CallRecorder recorder;
    m_Device->Clear(ClearFlags::All, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The caller asked for all buffers, but the colour bit must be gone from the mask that reaches
    // GL.
    EXPECT_EQ(recorder.Count(GLES20Function::Clear, {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), 1);
    // A blend state normally brings its own colour write mask. With this surface active the device
    // must send all zeros instead, whatever the state says.
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    EXPECT_EQ(recorder.Count(GLES20Function::ColorMask, {0, 0, 0, 0}), 1);
}

TEST_F(GLES20RenderTextureTest, AColorSurfaceWithoutTextureIsARenderbuffer)
{
    Surfaces target{*m_Device};
    // With texture ID 0 the colour surface gets a renderbuffer, so it can be rendered into and
    // read back but not sampled.
    target.color =
        m_Device->CreateRenderColorSurface(0, 16, 16, RenderTexFormat::ARGB4444, true, false, false, target.colorSize);
    target.depth =
        m_Device->CreateRenderDepthSurface(0, 16, 16, DepthBufferFormat::Depth16, true, false, target.depthSize);
    ASSERT_NE(target.color, nullptr);
    EXPECT_NE(target.color->renderbuffer, 0u);
    ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Compared exactly, since 0 and 1 survive the rounding to 4 bits unchanged.
    EXPECT_EQ(Pixel(5, 5), Rgba(0, 255, 0, 255));

    // A depth surface of format "none" has no buffer at all.
    int64_t size = -1;
    // The handle is valid even though nothing stands behind it, so callers can tell "no depth
    // wanted" from a failed request, which gives null. It is not held by a Surfaces and has to be
    // destroyed by hand below.
    RenderSurfaceHandle none =
        m_Device->CreateRenderDepthSurface(0, 16, 16, DepthBufferFormat::None, true, false, size);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->renderbuffer, 0u);
    EXPECT_EQ(size, 0);
    m_Device->DestroyRenderSurface(none, size);
}

TEST_F(GLES20RenderTextureTest, DestroyingTheActiveSurfaceSwitchesToTheMainFramebuffer)
{
    Surfaces target{*m_Device};
    MakeTarget(target, 16);
    ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    // Kept because the destroy call sets the handle to null, after which the ID can no longer be
    // read from it.
    const TextureID texture = target.color->textureID;
    m_Device->DestroyRenderSurface(target.color, target.colorSize);
    EXPECT_EQ(target.color, nullptr);
    EXPECT_EQ(CountLogged("RenderTexture warning: Destroying active render texture. Switching to main context.",
                          LogType::Warning),
              1);
    EXPECT_EQ(FramebufferInteger(GL_FRAMEBUFFER_BINDING), m_Main);
    // Both active surfaces are gone although only the colour one was destroyed: the device leaves
    // the pair as a whole.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), nullptr);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), nullptr);
    EXPECT_FALSE(m_Device->IsValidTextureID(texture)) << "its texture went with it";
    // Only the depth surface still counts, 16 x 16 x 2 = 512 bytes.
    EXPECT_EQ(m_Device->GetFrameStats().renderSurfaceBytes, target.depthSize);

    m_Device->DestroyRenderSurface(target.depth, target.depthSize);
    // The shorter text still matches the first warning, so a count of 1 means that destroying the
    // depth surface added none.
    EXPECT_EQ(CountLogged("Destroying active render texture", LogType::Warning), 1) << "the depth was no longer active";
    EXPECT_EQ(m_Device->GetFrameStats().renderSurfaceBytes, 0);
}

TEST_F(GLES20RenderTextureTest, AMipMappedRenderTextureRegeneratesItsChainWhenLeft)
{
    gGraphicsCaps.hasMipMapRenderTextures = true;
    // The query is replaced and the console stream forgotten before the capture begins, and the
    // capture begins before MakeTarget, because the warning is logged during creation. The same
    // two steps afterwards undo the setting for later tests.
    SetConsoleReadyQuery(&ConsoleAlwaysReady);
    LogInternal::ForgetConsoleStream();
    ::testing::internal::CaptureStdout();
    Surfaces target{*m_Device};
    MakeTarget(target, 32, RenderTexFormat::ARGB32, DepthBufferFormat::Depth16, true);
    const std::string console = ::testing::internal::GetCapturedStdout();
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();
    EXPECT_NE(console.find("WARNING: Render target created with mip-map chain - potential performance penalty!\n"),
              std::string::npos);
    // The smaller levels add a third, rounded down: 4096 + 1365 = 5461 bytes.
    EXPECT_EQ(target.colorSize, 32 * 32 * 4 + 32 * 32 * 4 / 3);

    ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, 0));
    m_Device->Clear(ClearFlags::All, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
    // Starts after rendering, so the one GenerateMipmap counted below belongs to leaving the
    // surface.
    GLES20CallRecorder recorder;
    ASSERT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
    EXPECT_EQ(recorder.Count(GLES20Function::GenerateMipmap, {GL_TEXTURE_2D}), 1);
    // Level 3 (4 x 4) holds what was rendered into level 0.
    const std::vector<uint8_t> level3 = ShowTexture(target.color->textureID, 4, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PixelAt(level3, 4, i % 4, i / 4), Rgba(255, 0, 255, 255)) << "pixel " << i;
}

TEST_F(GLES20RenderTextureTest, WithoutMipMapSupportTheChainIsDropped)
{
    gGraphicsCaps.hasMipMapRenderTextures = false;
    Surfaces target{*m_Device};
    MakeTarget(target, 32, RenderTexFormat::ARGB32, DepthBufferFormat::Depth16, true);
    // The request is not refused: the surface is made without the chain, and its size lacks the
    // extra third.
    EXPECT_FALSE(target.color->mipMap);
    EXPECT_EQ(target.colorSize, 32 * 32 * 4);
}

TEST_F(GLES20RenderTextureTest, CubeSurfacesRenderIntoTheChosenFace)
{
    Surfaces target{*m_Device};
    target.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, RenderTexFormat::ARGB32, true,
                                                      true, false, target.colorSize);
    target.depth =
        m_Device->CreateRenderDepthSurface(0, 8, 8, DepthBufferFormat::Depth16, true, false, target.depthSize);
    ASSERT_NE(target.color, nullptr);
    // All six faces count: 8 x 8 x 4 = 256 bytes each, 1536 together.
    EXPECT_EQ(target.colorSize, 8 * 8 * 4 * 6);
    for (int face = 0; face < 6; ++face)
    {
        // The handles stay the same from turn to turn, so the true result shows that another face
        // alone is a change of target.
        ASSERT_TRUE(m_Device->SetRenderTargets(target.color, target.depth, face));
        // The six face constants of GL are consecutive, starting at positive X, so the face index
        // can be added.
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
                  GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Red differs per face in steps of 51: face 2 is cleared to 0.4, which is read back as
        // 102.
        m_Device->Clear(ClearFlags::Color, ColorRGBAf(face / 5.0f, 0, 1, 1), 1.0f, 0);
    }
    // Read in a second pass, after every face has been written. Had the face been ignored, all of
    // them would now show the last colour, with red at 255.
    for (int face = 0; face < 6; ++face)
    {
        m_Device->SetRenderTargets(target.color, target.depth, face);
        EXPECT_EQ(Pixel(2, 2), Rgba(static_cast<uint8_t>(face * 51), 0, 255, 255)) << "face " << face;
    }
}

TEST_F(GLES20RenderTextureTest, GrabCopiesARectangleOfTheCurrentTarget)
{
    // A pattern on the main framebuffer: red left of x = 4, green right of it.
    m_Device->SetViewport(0, 0, GLES20TestSupport::kSize, GLES20TestSupport::kSize);
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Turns pixel column 4 into clip space, where the width kSize runs from -1 to 1, so the red
    // quad ends exactly between columns 3 and 4.
    const float four = 4.0f / GLES20TestSupport::kSize * 2.0f - 1.0f;
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 1), -1.0f, -1.0f, four, 1.0f);

    Surfaces target{*m_Device};
    MakeTarget(target, 8);
    // MakeTarget does not bind its surfaces, so the main framebuffer is still the source. The
    // rectangle starts at (2, 3) and is 6 wide and 20 high; its height must be cut to 8, as GL
    // rejects a copy that reaches beyond the texture.
    m_Device->GrabIntoRenderTexture(target.color, target.depth, 2, 3, 6, 20);
    // The rectangle lands at the texture's origin, cut to its 8 x 8.
    const std::vector<uint8_t> grabbed = ShowTexture(target.color->textureID, 8);
    // Texture column x comes from source column x + 2, so columns 0 and 1 are red and 2 to 5
    // green. Columns 6 and 7 lie outside the copied width and are not checked. Row 7 is the last
    // one that the cut leaves.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(PixelAt(grabbed, 8, x, 7), x < 2 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255)) << "column " << x;

    GLES20CallRecorder recorder;
    m_Device->GrabIntoRenderTexture(nullptr, target.depth, 0, 0, 4, 4);
    EXPECT_EQ(recorder.Count(GLES20Function::CopyTexSubImage2D), 0) << "nothing without a colour surface";
}

TEST_F(GLES20RenderTextureTest, ACubeSurfaceWithoutAFaceKeepsTheBoundFaceOrTakesTheFirst)
{
    Surfaces cube{*m_Device};
    cube.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, RenderTexFormat::ARGB32, true,
                                                    true, false, cube.colorSize);
    cube.depth = m_Device->CreateRenderDepthSurface(0, 16, 16, DepthBufferFormat::Depth16, true, false, cube.depthSize);
    ASSERT_NE(cube.color, nullptr);
    ASSERT_NE(cube.depth, nullptr);
    const GLint kFace = GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE;

    // Not bound yet: no face means the first.
    ASSERT_TRUE(m_Device->SetRenderTargets(cube.color, cube.depth, -1));
    EXPECT_EQ(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, kFace), GL_TEXTURE_CUBE_MAP_POSITIVE_X);

    // Bound at a face: binding it again without one stays at that face, and changes nothing.
    ASSERT_TRUE(m_Device->SetRenderTargets(cube.color, cube.depth, 3));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, kFace), GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3);
    // Here -1 resolves to the bound face 3, so the request equals the current state and returns
    // false. Falling back to the first face would silently move rendering away from face 3.
    EXPECT_FALSE(m_Device->SetRenderTargets(cube.color, cube.depth, -1));
    EXPECT_EQ(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, kFace), GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3);
    EXPECT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
}
