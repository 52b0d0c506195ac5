// The built-in generated textures on a real headless OpenGL ES 2.0 device: drawn texel for texel and read back,
// bound to the built-in texture properties, and standing in for environments without a texture.

#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles20/GLES20TextureTestSupport.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using GLES20TestSupport::PixelAt;
    namespace TexDim = Tintforge::TexDim;

    // Each test runs on its own headless device with a fresh class registry and shader library.
    // SetUp deliberately stops short of InitializeBuiltinTextures, so a test can look at the state
    // before the textures exist or change the device caps that decide which ones are made.
    class BuiltinTexturesTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip in the base SetUp does not leave this function by itself, so without the
            // return the lines below would go on without a usable device.
            if (IsSkipped())
                return;
            // The caps are global and one test switches this flag off, so the value found here is
            // put back in TearDown, even if that test stops half way.
            m_HadCubemaps = gGraphicsCaps.hasCubemaps;
            ObjectTest::StartClassRegistry();
            // The built-in texture environments live in the shader library, so it has to be up
            // before any test makes the textures that are bound to them.
            Tintforge::InitializeShaderLibrary();
            m_Program = std::make_unique<GLES20TestSupport::TextureProgramProvider>();
            ASSERT_TRUE(m_Program->IsValid());
            m_Device->SetDrawProgramProvider(m_Program.get());
        }

        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                // Textures go first, while the shader library whose environments refer to them and
                // the device that holds their names are both still there.
                CleanupBuiltinTextures();
                Tintforge::CleanupShaderLibrary();
                gGraphicsCaps.hasCubemaps = m_HadCubemaps;
            }
            m_Program.reset();
            GLES20DeviceTest::TearDown();
        }

        /// The texels of [u0, u1) x [v0, v1) drawn over a width x height viewport with point sampling, bottom row
        /// first: with as many pixels as texels each pixel shows one texel.
        std::vector<uint8_t> DrawRegion(TextureID texture, float u0, float u1, float v0, float v1, int width,
                                        int height)
        {
            m_Device->SetViewport(0, 0, width, height);
            // Point sampling keeps neighbouring texels from blending, and clamping keeps the outer
            // edge of the region from picking up the opposite side of the texture.
            m_Device->SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Point,
                                       TextureWrapMode::Clamp, 1, false);
            m_Device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
            // The corners are fractions of the quad and serve twice: scaled into the [u0, u1) x
            // [v0, v1) region for the texture coordinates, and mapped from 0..1 to -1..1 for
            // positions that fill the viewport.
            const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            for (const float* corner : corners)
            {
                // Pixel centres land on texel centres when the counts match. For u 0.5 to 0.75 of
                // a 256-wide texture over 64 pixels, pixel 0 samples u = 0.5 + 0.25 x 0.5 / 64,
                // which is 128.5 texels in and so texel 128.
                m_Device->ImmediateTexCoordAll(u0 + (u1 - u0) * corner[0], v0 + (v1 - v0) * corner[1]);
                m_Device->ImmediateVertex(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 0.0f);
            }
            m_Device->ImmediateEnd();
            return GLES20TestSupport::ReadPixels(*m_Device, 0, 0, width, height);
        }

        /// Every pixel of a drawn texture is the colour.
        void ExpectEverywhere(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& rgba, const char* what)
        {
            for (size_t at = 0; at < pixels.size(); at += 4)
            {
                const std::vector<uint8_t> pixel(pixels.begin() + at, pixels.begin() + at + 4);
                // The assertion leaves only this helper, so a wrong texture reports its first bad
                // pixel and the calling test goes on to its next case.
                ASSERT_EQ(pixel, rgba) << what << " at pixel " << at / 4;
            }
        }

        // Goes from the property name through its built-in index to the environment bound there,
        // so a texture that was made but never bound to its property shows up as a wrong ID.
        static TextureID BuiltinID(const char* property)
        {
            return Tintforge::GetBuiltinTexEnv(FastPropertyName(property).BuiltinIndex())->GetEffectiveTextureID();
        }

        std::vector<Texture2D*> AllTextures() const
        {
            std::vector<Object*> objects;
            Object::FindAllDerivedObjectPointers(Texture2D::kClassID, objects);
            std::vector<Texture2D*> textures;
            // The cast holds because the search returns only objects of Texture2D or of classes
            // derived from it, which include Cubemap.
            for (Object* object : objects)
                textures.push_back(static_cast<Texture2D*>(object));
            return textures;
        }

        std::unique_ptr<GLES20TestSupport::TextureProgramProvider> m_Program;
        bool m_HadCubemaps = false;
    };
} // namespace

TEST_F(BuiltinTexturesTest, TheColourTexturesDrawTheirColours)
{
    InitializeBuiltinTextures();
    struct Case
    {
        const char* property;
        std::vector<uint8_t> rgba;
    };
    // The expected bytes include alpha: black and red are fully transparent, and the greys carry
    // 127 in all four channels. The property grey is therefore not the same colour as the default
    // 2D texture, which is 128.
    const Case cases[] = {
        {"bump", Rgba(127, 127, 255, 127)},
        {"white", Rgba(255, 255, 255, 255)},
        {"black", Rgba(0, 0, 0, 0)},
        {"red", Rgba(255, 0, 0, 0)},
        {"gray", Rgba(127, 127, 127, 127)},
        {"grey", Rgba(127, 127, 127, 127)},
        {"lightmap", Rgba(0, 0, 0, 0)},
        {"fenra_Lightmap", Rgba(0, 0, 0, 0)},
        {"fenra_LightmapInd", Rgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const TextureID id = BuiltinID(c.property);
        ASSERT_NE(id, 0u) << c.property;
        ExpectEverywhere(GLES20TestSupport::DrawTexture(*m_Device, id, 4, 4, false), c.rgba, c.property);
    }
    EXPECT_EQ(BuiltinID("fenra_LightmapInd"), GetBlackTextureID()) << "the default indirect lightmap is black";
    EXPECT_EQ(BuiltinID("white"), GetBuiltinWhiteTexture()->GetNativeTextureID());

    // "red" carries a mip chain down to 1x1; its smallest level is red too.
    Texture2D* red = nullptr;
    // There is no getter for the red texture, so it is found among all live textures by the native
    // ID its property is bound to.
    for (Texture2D* texture : AllTextures())
        red = texture->GetNativeTextureID() == BuiltinID("red") ? texture : red;
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->HasMipMap());
    // Three levels mean 4, 2 and 1 texels along the longer side.
    EXPECT_EQ(red->GetMipmapCount(), 3);
    // Squeezing the whole texture into a single pixel makes the sampler pick the smallest level,
    // so this reads the end of the chain and not the top image.
    EXPECT_EQ(GLES20TestSupport::DrawTexture(*m_Device, red->GetNativeTextureID(), 1, 1, true), Rgba(255, 0, 0, 0));
}

TEST_F(BuiltinTexturesTest, TheRampHaloAndAttenuationFollowTheirCurves)
{
    InitializeBuiltinTextures();

    // The ramp: column x is (x, x, x, x); 64 texels from column 128 on, both rows.
    const std::vector<uint8_t> ramp = DrawRegion(BuiltinID("grayscaleRamp"), 0.5f, 0.75f, 0.0f, 1.0f, 64, 2);
    EXPECT_EQ(PixelAt(ramp, 64, 0, 0), Rgba(128, 128, 128, 128));
    EXPECT_EQ(PixelAt(ramp, 64, 0, 1), Rgba(128, 128, 128, 128));
    EXPECT_EQ(PixelAt(ramp, 64, 63, 1), Rgba(191, 191, 191, 191));
    EXPECT_EQ(BuiltinID("greyscaleRamp"), BuiltinID("grayscaleRamp"));

    Texture2D* halo = GetBuiltinHaloTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureFormat(), TexFormat::Alpha8);
    EXPECT_EQ(halo->GetWrapMode(), 1) << "clamped";
    const std::vector<uint8_t> spot =
        GLES20TestSupport::DrawTexture(*m_Device, halo->GetNativeTextureID(), 64, 64, false);
    // The spot is centred on texel 32, not between 31 and 32, so distance is measured as (x - 32)
    // / 32. Texel 0 is then exactly at distance 1 and texel 48 at 0.5, where 1 - 0.5 x 0.5 gives
    // the 0.75 checked below.
    EXPECT_EQ(PixelAt(spot, 64, 32, 32)[3], 255) << "the centre";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}})
        EXPECT_EQ(PixelAt(spot, 64, x, y)[3], 0) << "corner " << x << ", " << y;
    EXPECT_EQ(PixelAt(spot, 64, 0, 32)[3], 0) << "the rim, distance 1";
    EXPECT_EQ(PixelAt(spot, 64, 48, 32)[3], 191) << "half way out: floor(0.75 x 255 + 0.5)";

    // No Alpha16 on this device: the 8-bit curve.
    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), TexFormat::Alpha8);
    EXPECT_EQ(attenuation->GetDataWidth(), 1024);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);
    const TextureID curve = attenuation->GetNativeTextureID();
    // A window of 0.0625 is 64 of the 1024 texels, one per pixel. Its first texel has u = 0, where
    // the curve 1 / (1 + 25u) is 1.
    EXPECT_EQ(PixelAt(DrawRegion(curve, 0.0f, 0.0625f, 0.0f, 1.0f, 64, 1), 64, 0, 0)[3], 255);
    EXPECT_EQ(PixelAt(DrawRegion(curve, 0.5f, 0.5625f, 0.0f, 1.0f, 64, 1), 64, 0, 0)[3], 19) << "1/13.5 at u 0.5";
    // The first window, texels 640 to 703, straddles the start of the fade at 0.64 x 1024 =
    // 655.36, so it checks both branches. The second, 960 to 1023, checks the tail down to the
    // last texel.
    for (int start : {640, 960})
    {
        const std::vector<uint8_t> texels =
            DrawRegion(curve, start / 1024.0f, (start + 64) / 1024.0f, 0.0f, 1.0f, 64, 1);
        for (int i = 0; i < 64; ++i)
        {
            const float u = static_cast<float>(start + i) / 1024.0f;
            // The fade falls in a straight line from 1 at u = 0.64 to 0 at u = 1, so at 0.82 it is
            // about one half. The divisor is the start minus 1, hence negative.
            const float fade = u >= 0.64000005f ? (u - 0.64000005f) / -0.35999995f + 1.0f : 1.0f;
            // Adding 0.5 before the floor rounds to the nearest byte. Texel 640 has u = 0.625, so
            // 255 / 16.625 is about 15.34 and the byte is 15.
            const int expected = static_cast<int>(std::floor(fade / (1.0f + 25.0f * u) * 255.0f + 0.5f));
            ASSERT_EQ(PixelAt(texels, 64, i, 0)[3], expected) << "texel " << start + i;
        }
    }
    EXPECT_EQ(LightAttenuationForRangeOne(1.0f), 0.0f) << "faded out at the range";
    // Past the range the line of the fade would go negative, so the function has to stop at 0.
    EXPECT_EQ(LightAttenuationForRangeOne(1.5f), 0.0f);
    EXPECT_FLOAT_EQ(LightAttenuationForRangeOne(0.64f), 1.0f / 17.0f) << "the fade starts just past 0.64";
}

TEST_F(BuiltinTexturesTest, PropertiesGetTheirTexelSizeAndEnvironmentsTheirDefaults)
{
    ASSERT_EQ(GetDefaultTextureIDForDimension(TexDim::Tex2D), 0u) << "nothing before start-up";
    InitializeBuiltinTextures();

    const int32_t whiteTexelSize = FastPropertyName("white_TexelSize").index;
    // A texel size vector holds 1/width, 1/height, width and height, so this also pins the white
    // texture at 4x4 and the next check pins the ramp at 256x2.
    EXPECT_EQ(GetProgramVector(nullptr, whiteTexelSize), Vector4f(0.25f, 0.25f, 4.0f, 4.0f));
    EXPECT_EQ(GetProgramVector(nullptr, FastPropertyName("grayscaleRamp_TexelSize").index),
              Vector4f(1.0f / 256.0f, 0.5f, 256.0f, 2.0f));

    const TextureID grey = GetDefaultTextureIDForDimension(TexDim::Tex2D);
    ASSERT_NE(grey, 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(TexDim::Any), grey);
    EXPECT_EQ(GetDefaultTextureIDForDimension(TexDim::Tex3D), 0u) << "no 3D textures on OpenGL ES";
    EXPECT_EQ(GetDefaultTextureIDForDimension(TexDim::None), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(TexDim::Tex1D), 0u);
    // A code beyond kTextureDimensionCodeCount must give 0 like the codes without a default, not
    // an index outside the table of codes.
    EXPECT_EQ(GetDefaultTextureIDForDimension(17), 0u);
    ExpectEverywhere(GLES20TestSupport::DrawTexture(*m_Device, grey, 16, 16, false), Rgba(128, 128, 128, 128),
                     "the default 2D texture");
    if (gGraphicsCaps.hasCubemaps)
    {
        EXPECT_NE(GetDefaultTextureIDForDimension(TexDim::Cube), 0u);
    }

    // An environment with nothing bound draws the default of its declared dimension, as 2D when it was none.
    struct Case
    {
        int declared;
        int dimension;
        TextureID texture;
        int drawnAs;
    };
    // The first case has no dimension of its own and must take the declared one. The 3D case gets
    // texture 0 but still reports 3D. The cube case takes its ID from the same lookup, so it holds
    // with or without cube map support.
    const Case cases[] = {
        {TexDim::Tex2D, TexDim::None, grey, TexDim::Tex2D},
        {TexDim::Any, TexDim::Any, grey, TexDim::Tex2D},
        {TexDim::Cube, TexDim::Cube, GetDefaultTextureIDForDimension(TexDim::Cube), TexDim::Cube},
        {TexDim::Tex3D, TexDim::Tex3D, 0, TexDim::Tex3D},
    };
    for (const Case& c : cases)
    {
        Tintforge::TexEnv env;
        env.SetDeclaredDimension(c.declared);
        env.SetDimension(c.dimension);
        Tintforge::TexEnvData data;
        env.PrepareData(-1, nullptr, data);
        EXPECT_EQ(data.textureID, c.texture) << "declared " << c.declared;
        EXPECT_EQ(data.GetDimension(), c.drawnAs) << "declared " << c.declared;
        // Read after PrepareData on purpose: the default it chose must be stored in the
        // environment as well as in the prepared data.
        EXPECT_EQ(env.GetEffectiveTextureID(), c.texture) << "the environment keeps it";
    }

    // A declared default "white" stands in through the device's built-in environment.
    Tintforge::TexEnv declared;
    declared.InitFromDescription("white", "", TexDim::Tex2D, 0);
    // Assigning texture 0 leaves the environment without a texture of its own, so the ID read next
    // can only come from the declared default.
    declared.AssignTexture(0, TexDim::Tex2D, nullptr, nullptr);
    EXPECT_EQ(declared.GetEffectiveTextureID(), BuiltinID("white"));
}

TEST_F(BuiltinTexturesTest, TheyAreMadeOnceHiddenAndWithoutCubeSupportThereIsNoCube)
{
    // Counts are compared with this starting number, so textures that already exist do not disturb
    // them.
    const size_t before = AllTextures().size();
    // Has to be cleared before the textures are made, because that is when the choice to make a
    // cube map is taken.
    gGraphicsCaps.hasCubemaps = false;
    InitializeBuiltinTextures();
    const std::vector<Texture2D*> made = AllTextures();
    EXPECT_EQ(made.size(), before + 9) << "nine images: no 3D texture and no cube map on this device";
    for (Texture2D* texture : made)
        EXPECT_EQ(texture->GetHideFlags(), 13u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(TexDim::Cube), 0u);

    InitializeBuiltinTextures();
    EXPECT_EQ(AllTextures().size(), made.size()) << "a second call makes nothing";

    // The pointers in `made` are dead from here on; only its size was used after the second call
    // above.
    CleanupBuiltinTextures();
    EXPECT_EQ(AllTextures().size(), before);
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(BuiltinID("white"), 0u) << "the built-in environments let go";

    gGraphicsCaps.hasCubemaps = m_HadCubemaps;
    // Making them again after the cleanup shows that the guard against a second call is reset
    // together with the textures.
    InitializeBuiltinTextures();
    if (!m_HadCubemaps)
        GTEST_SKIP() << "this context has no cube maps";
    // Ten and not nine because the cube map is itself a kind of Texture2D and turns up in the same
    // search.
    EXPECT_EQ(AllTextures().size(), before + 10) << "and the cube map when the device has them";
    TextureID cube = GetDefaultTextureIDForDimension(TexDim::Cube);
    EXPECT_NE(cube, 0u);
    std::vector<Object*> cubes;
    Object::FindAllDerivedObjectPointers(Cubemap::kClassID, cubes);
    ASSERT_EQ(cubes.size(), 1u);
    EXPECT_EQ(static_cast<Cubemap*>(cubes[0])->GetWrapMode(), 1) << "clamped";
}

TEST_F(BuiltinTexturesTest, AContextLossReloadsThem)
{
    InitializeBuiltinTextures();
    const TextureID white = BuiltinID("white");
    const TextureID grey = GetDefaultTextureIDForDimension(TexDim::Tex2D);
    // What a lost context leaves: the names no longer denote textures.
    m_Device->DeleteTexture(white);
    m_Device->DeleteTexture(grey);
    // Confirms that the deletions really invalidated the name; otherwise the checks after the
    // reload would pass without a reload.
    ASSERT_FALSE(m_Device->IsValidTextureID(white));

    // The reload must fill the same names again, since the environments and the default table hold
    // IDs and are not bound anew here.
    Texture::ReloadAllTextures();
    EXPECT_TRUE(m_Device->IsValidTextureID(white));
    EXPECT_EQ(BuiltinID("white"), white) << "the same names";
    // A valid name alone does not show that the image came back, so the pixels are drawn and
    // compared too.
    ExpectEverywhere(GLES20TestSupport::DrawTexture(*m_Device, white, 4, 4, false), Rgba(255, 255, 255, 255),
                     "white after the reload");
    ExpectEverywhere(GLES20TestSupport::DrawTexture(*m_Device, grey, 16, 16, false), Rgba(128, 128, 128, 128),
                     "grey after the reload");
}

// Plain arithmetic without a device, so this needs no fixture and runs even where the device tests
// are skipped.
TEST(GeneratedTextures, CubeFacesLookAlongTheirAxes)
{
    // Texel corner (0, 0) and the far corner of each face of a 2x2 cube.
    struct Case
    {
        int face;
        Vector3f corner;
        Vector3f middle;
    };
    // Faces run +X, -X, +Y, -Y, +Z, -Z. On a face of size 2, corner 0 lies at the edge and corner
    // 1 half way across, so (1, 1) is the middle and gives the bare axis. The directions are not
    // normalised: the edge corner of face 0 is (1, 1, 1).
    const Case cases[] = {
        {0, Vector3f(1, 1, 1), Vector3f(1, 0, 0)},   {1, Vector3f(-1, 1, -1), Vector3f(-1, 0, 0)},
        {2, Vector3f(-1, 1, -1), Vector3f(0, 1, 0)}, {3, Vector3f(-1, -1, 1), Vector3f(0, -1, 0)},
        {4, Vector3f(-1, 1, 1), Vector3f(0, 0, 1)},  {5, Vector3f(1, 1, -1), Vector3f(0, 0, -1)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CubemapTexelDirection(c.face, 0, 0, 2), c.corner) << "face " << c.face;
        EXPECT_EQ(CubemapTexelDirection(c.face, 1, 1, 2), c.middle) << "face " << c.face;
    }
}
