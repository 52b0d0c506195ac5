/*
 * Checks texture uploads, image readback and render surfaces of the ES 1.1 device. Pixel tests
 * upload or render a known colour, draw or read it and compare what comes back; others record the
 * API calls a device method makes and compare their counts and arguments. Expected errors are
 * matched by their logged text. The capability table is shared state, so tests that change it set
 * it back before they end.
 */
#include "Runtime/GfxDevice/opengles/GLES11TestFixture.h"
#include "Runtime/Utilities/LogInternal.h"

#include <vector>

namespace
{
    using F = GLES11Function;

    bool GLES11TextureConsoleReady()
    {
        return true;
    }
} // namespace

class GLES11TextureTest : public GLES11DeviceTest
{
protected:
    GLuint NewTexture()
    {
        GLuint name = 0;
        gGLES1.GenTextures(1, &name);
        return name;
    }

    /// Draws the texture over the whole target, replacing the colour, and reads the centre.
    std::vector<uint8_t> SampleCentre(GLuint texture)
    {
        m_Device->SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Point, TextureWrapMode::Clamp,
                                   1, false);
        m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
        // Replace mode drops the quad's own colour, so the pixel read back is the texture's.
        gGLES1.TexEnvi(GLES11::kTextureEnv, GLES11::kTextureEnvMode, GL_REPLACE);
        // Culling and the depth test are off, so neither the quad's winding nor earlier depth
        // contents can hide it.
        GfxRasterState noCulling;
        noCulling.cullMode = CullMode::Off;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCulling));
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{0, CompareFunction::Disabled}));
        m_Device->SetProjectionMatrix(Matrix4x4f(), true);
        m_Device->SetViewMatrix(Matrix4x4f());
        DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 1));
        return Pixel(GLES11TestSupport::kSize / 2, GLES11TestSupport::kSize / 2);
    }
};

TEST_F(GLES11TextureTest, ARGB4444PixelsAreRotatedIntoTheApiOrder)
{
    // Alpha 15, red 8 as stored; the API reads red 8, alpha 15.
    const uint16_t stored[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    const GLuint image = NewTexture();
    m_Device->UploadTexture2D(image, TextureDimension::Tex2D, reinterpret_cast<const uint8_t*>(stored), 2, 2,
                              TexFormat::ARGB16, 1, 0, 0);
    // Rotated left by four bits, 0xF800 becomes 0x800F. A 4-bit 8 widens to 8 * 17 = 136, which is
    // 0x88, and 15 widens to 0xFF.
    EXPECT_EQ(SampleCentre(image), (std::vector<uint8_t>{0x88, 0, 0, 0xFF}));

    const GLuint sub = NewTexture();
    // The texture starts as zeros, so the colour can come only from the partial upload, which has
    // to convert its pixels as well.
    const uint16_t blank[4] = {};
    m_Device->UploadTexture2D(sub, TextureDimension::Tex2D, reinterpret_cast<const uint8_t*>(blank), 2, 2,
                              TexFormat::ARGB16, 1, 0, 0);
    m_Device->UploadTextureSubData2D(sub, reinterpret_cast<const uint8_t*>(stored), 0, 0, 0, 2, 2, TexFormat::ARGB16);
    EXPECT_EQ(SampleCentre(sub), (std::vector<uint8_t>{0x88, 0, 0, 0xFF}));
}

TEST_F(GLES11TextureTest, UnsupportedCompressionIsDecodedAboveTheDeviceWithOneWarning)
{
    SetConsoleReadyQuery(&GLES11TextureConsoleReady);
    LogInternal::ForgetConsoleStream();
    ::testing::internal::CaptureStdout();
    const TextureUploadChoice choice = m_Device->ChooseTextureUpload(TexFormat::DXT5);
    const std::string console = ::testing::internal::GetCapturedStdout();
    // The query is global, so it is taken out again before other tests log anything.
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();
    EXPECT_TRUE(choice.decompress);
    EXPECT_EQ(choice.uploadFormat, TexFormat::RGBA32);
    // The whole output is compared, so a second warning would fail the test too.
    EXPECT_EQ(console, "WARNING: DXT texture format is not supported, decompressing texture\n");
    EXPECT_FALSE(m_Device->ChooseTextureUpload(TexFormat::DXT1).decompress) << "DXT1 is native here";

    // The device itself refuses a format it cannot take rather than sending what it cannot read.
    const uint8_t block[16] = {};
    GLES11CallRecorder& calls = RecordCalls();
    // A 4 x 4 DXT5 image is a single block of 16 bytes. The 12 in the logged text is the number of
    // that format.
    m_Device->UploadTexture2D(NewTexture(), TextureDimension::Tex2D, block, 4, 4, TexFormat::DXT5, 1, 0, 0);
    EXPECT_EQ(calls.Count(F::CompressedTexImage2D) + calls.Count(F::TexImage2D), 0);
    EXPECT_EQ(CountLogged("Format not supported: 12!"), 1);
}

TEST_F(GLES11TextureTest, LevelsAreSkippedAndRenumberedFromZero)
{
    // A 256 square has 9 levels down to 1. Without the first two, 7 remain and start at 256 >> 2 =
    // 64. In the second case only the 2048 level is over the limit.
    struct Case
    {
        int side, mipCount, skip, maxSize;
        int sentLevels, firstSide;
    } const cases[] = {
        {256, 9, 2, 16384, 7, 64},
        {2048, 12, 0, 1024, 11, 1024},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.maxTextureSize = c.maxSize;
        std::vector<uint8_t> chain(static_cast<size_t>(CalculateImageMipMapSize(c.side, c.side, TexFormat::Alpha8)));
        GLES11CallRecorder& calls = RecordCalls();
        m_Device->UploadTexture2D(NewTexture(), TextureDimension::Tex2D, chain.data(), c.side, c.side,
                                  TexFormat::Alpha8, c.mipCount, 0, c.skip);
        SCOPED_TRACE(c.side);
        EXPECT_EQ(calls.Count(F::TexImage2D), c.sentLevels);
        const std::vector<GLES11RecordedCall>& recorded = calls.GetCalls();
        int level = 0;
        for (const GLES11RecordedCall& call : recorded)
        {
            if (call.function != F::TexImage2D)
                continue;
            // The recorded arguments follow TexImage2D's own order: target, level, internal
            // format, width. From 64 the widths run 64, 32, 16, 8, 4, 2, 1.
            EXPECT_EQ(call.args[1], level) << "levels are numbered from 0";
            EXPECT_EQ(call.args[3], std::max(c.firstSide >> level, 1));
            ++level;
        }
        // The highest level is one less than the count: 6 for 7 levels.
        if (gGraphicsCaps.hasMipMaxLevel)
        {
            EXPECT_EQ(calls.Count(F::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, c.sentLevels - 1.0}),
                      1);
        }
    }
    // Without this the limit of 1024 would carry over into later tests.
    gGraphicsCaps.maxTextureSize = 16384;

    // The dimension is checked before the data pointer, so the error is logged although the data
    // is null.
    m_Device->UploadTexture2D(NewTexture(), TextureDimension::Tex3D, nullptr, 4, 4, TexFormat::RGBA32, 1, 0, 0);
    EXPECT_EQ(CountLogged("Incorrect texture dimension! (dimension = 3)"), 1);
}

TEST_F(GLES11TextureTest, ReadbackPastTheImageWritesOnlyInsideIt)
{
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // A 4 x 4 RGBA image inside a guarded buffer.
    constexpr int kGuard = 64;
    // There are 64 guard bytes on each side of the 64 image bytes. 0xAB differs from the 255 and 0
    // that reading a red target writes.
    std::vector<uint8_t> buffer(kGuard + 4 * 4 * 4 + kGuard, 0xAB);
    GfxPixelRows image;
    image.data = buffer.data() + kGuard;
    image.width = 4;
    image.height = 4;
    image.rowBytes = 16;
    image.format = TexFormat::RGBA32;
    // Only columns and rows 2 and 3 lie inside the image, so 2 x 2 of the 8 x 8 pixels are
    // written.
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 8, 8, 2, 2));
    for (int i = 0; i < kGuard; ++i)
    {
        EXPECT_EQ(buffer[i], 0xAB);
        EXPECT_EQ(buffer[buffer.size() - 1 - i], 0xAB);
    }
    // (2 * 4 + 2) * 4 = 40 is the red byte of the first pixel written.
    EXPECT_EQ(image.data[(2 * 4 + 2) * 4], 255) << "the clipped part was read";
    EXPECT_EQ(image.data[0], 0xAB) << "outside the destination rectangle nothing changed";
    // Nothing of this rectangle falls inside the image, which still counts as success.
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 2, 2, 100, 100));
}

TEST_F(GLES11TextureTest, RenderSurfacesRefuseWhatThisApiCannotRender)
{
    // Starting at -1 shows that a refused request writes the size too.
    int64_t size = -1;
    EXPECT_EQ(
        m_Device->CreateRenderColorSurface(NewTexture(), 16, 16, RenderTexFormat::ARGB32, true, true, false, size),
        nullptr);
    EXPECT_EQ(size, 0);

    struct Case
    {
        DepthBufferFormat format;
        bool depth24;
        double storage;
        int64_t bytes;
    } const cases[] = {{DepthBufferFormat::Depth24, true, GL_DEPTH_COMPONENT24_OES, 16 * 16 * 4},
                       {DepthBufferFormat::Depth24, false, GL_DEPTH_COMPONENT16, 16 * 16 * 2},
                       {DepthBufferFormat::Depth16, true, GL_DEPTH_COMPONENT16, 16 * 16 * 2}};
    // Depth24 takes 4 bytes a pixel, 1024 in all, and falls back to 16 bits and 512 bytes where
    // the context lacks 24-bit depth. Depth16 stays at 16 bits even where 24 are available.
    for (const Case& c : cases)
    {
        gGraphicsCaps.gles11.hasDepth24 = c.depth24;
        GLES11CallRecorder& calls = RecordCalls();
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, c.format, true, false, size);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(calls.Count(F::RenderbufferStorageOES, {GL_RENDERBUFFER, c.storage, 16, 16}), 1);
        EXPECT_EQ(size, c.bytes);
        m_Device->DestroyRenderSurface(depth, size);
        // Destroying also clears the caller's handle, which is passed by reference.
        EXPECT_EQ(depth, nullptr);
    }
    gGraphicsCaps.gles11.hasDepth24 = true;
}

TEST_F(GLES11TextureTest, ARenderTextureDrawnIntoIsSampledBack)
{
    const GLuint texture = NewTexture();
    int64_t colorSize = 0;
    int64_t depthSize = 0;
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(texture, 16, 16, RenderTexFormat::ARGB32, true, false, false, colorSize);
    RenderSurfaceHandle depth =
        m_Device->CreateRenderDepthSurface(0, 16, 16, DepthBufferFormat::Depth16, true, false, depthSize);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(colorSize, 16 * 16 * 4);

    EXPECT_TRUE(m_Device->SetRenderTargets(color, depth, 0));
    EXPECT_FALSE(m_Device->SetRenderTargets(color, depth, 0)) << "the same targets again change nothing";
    m_Device->SetViewport(0, 0, 16, 16);
    m_Device->Clear(ClearFlags::Color | ClearFlags::Depth, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(Pixel(8, 8), (std::vector<uint8_t>{0, 0, 255, 255}));

    // The texture must stop being the render target before it is sampled, because reading a
    // texture while drawing into it is undefined.
    EXPECT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0));
    m_Device->SetViewport(0, 0, GLES11TestSupport::kSize, GLES11TestSupport::kSize);
    // With the screen cleared to black, the blue read next can come only from the texture.
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(SampleCentre(texture), (std::vector<uint8_t>{0, 0, 255, 255}));

    // Destroying the surface that is being rendered into goes back to the screen.
    EXPECT_TRUE(m_Device->SetRenderTargets(color, depth, 0));
    m_Device->DestroyRenderSurface(color, colorSize);
    EXPECT_EQ(CountLogged("RenderTexture warning: Destroying active render texture. Switching to main context."), 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), nullptr);
    GLint bound = -1;
    gGLES1.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The main framebuffer's name need not be 0, so the context is asked for it.
    EXPECT_EQ(static_cast<uint32_t>(bound), m_Setup.context->GetMainFramebuffer());
    m_Device->DestroyRenderSurface(depth, depthSize);
    // Both surfaces have to give back the bytes they added to the statistics.
    EXPECT_EQ(m_Device->GetFrameStats().renderSurfaceBytes, 0);
}
