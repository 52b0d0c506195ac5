// Procedural textures and materials on a real headless OpenGL ES 2.0 device: the baked pixels are uploaded under
// the texture's own ID, drawn through a procedural material like through any material, uploaded again after a
// device reset, and refused with one message when the data does not hold the chain its parameters describe.

#include "Runtime/Shaders/ProceduralTexture.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/MaterialTestSupport.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using GLES20ProgramTestSupport::ExpectPixelNear;

    // The pass multiplies the texture by _Color, so each expected channel is texel times colour:
    // 200 x 0.5 = 100. With Cull Off the quad shows whatever its winding.
    const char* const kUnlitShader = "Shader \"Test/Procedural Unlit\" {\n"
                                     "\tProperties {\n"
                                     "\t\t_Color (\"Color\", Color) = (1,1,1,1)\n"
                                     "\t\t_MainTex (\"Base\", 2D) = \"white\" {}\n"
                                     "\t}\n"
                                     "\tSubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] "
                                     "combine texture * constant } } }\n"
                                     "}\n";

    // Fixture that keeps track of the objects a test makes. Make and MakeShader append instance
    // IDs to m_Made, and TearDown destroys them in reverse, so a material goes before the texture
    // and shader it was given.
    class ProceduralTextureDeviceTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            GLES20DrawTest::SetUp();
            // When the base set-up skips the test, the shader library and the built-in textures
            // are not started.
            if (IsSkipped())
                return;
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
        }
        void TearDown() override
        {
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
                DestroyObjectImmediate(InstanceIDToObject(*it));
            // The built-in textures are released while the device still exists, which is why this
            // comes before the base tear-down.
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        // Creates an object of the class, brings it to its Reset state and notes its ID for
        // TearDown. A test that destroys such an object itself takes the ID out of m_Made.
        template <class T> T* Make(int32_t classID)
        {
            T* object = ObjectTest::Create<T>(classID);
            object->Reset();
            m_Made.push_back(object->GetInstanceID());
            return object;
        }

        /// A procedural texture whose baked 2 x 2 RGBA pixels are all `texel`; nearest filtering.
        ProceduralTexture* Baked(const std::vector<uint8_t>& texel)
        {
            auto* texture = Make<ProceduralTexture>(ProceduralTexture::kClassID);
            texture->SetName("Bricks_Diffuse");
            texture->m_BakedParameters = {2, 2, 1, TexFormat::RGBA32};
            // Four copies of a four-byte texel give the 16 bytes that one 2 x 2 RGBA32 level
            // needs.
            for (int i = 0; i < 4; ++i)
                texture->m_BakedData.insert(texture->m_BakedData.end(), texel.begin(), texel.end());
            texture->GetSettings().m_FilterMode = 0;
            return texture;
        }

        /// A full-screen quad through a material of the class on the test's unlit shader.
        void DrawWith(Texture* texture, const ColorRGBAf& color, int32_t classID = ProceduralMaterial::kClassID)
        {
            // Both material classes are used through Material, so the class ID alone picks which
            // one is made.
            auto* material = Make<Material>(classID);
            material->SetShader(m_Shader);
            material->SetTexture(FastPropertyName("_MainTex"), texture);
            material->SetColor(FastPropertyName("_Color"), color);
            DrawThrough(*material);
        }

        void DrawThrough(Material& material)
        {
            const Tintforge::ChannelBindings* channels = material.SetPass(0);
            // A failed assertion returns from this helper only; the calling test runs on.
            ASSERT_NE(channels, nullptr);
            MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
        }

        void MakeShader()
        {
            // The shader comes from a material built out of the text. Its ID is recorded ahead of
            // the holder's, so the reverse order of TearDown destroys the holder first.
            Material* holder = CreateMaterialFromShaderText(kUnlitShader, 0);
            ASSERT_NE(holder, nullptr);
            m_Shader = holder->GetShader();
            m_Made.push_back(m_Shader->GetInstanceID());
            m_Made.push_back(holder->GetInstanceID());
        }

        // Null until MakeShader runs, so a test that draws calls that first.
        Shader* m_Shader = nullptr;
        std::vector<int32_t> m_Made;
    };
} // namespace

TEST_F(ProceduralTextureDeviceTest, BakedPixelsUploadUnderTheTexturesIDAndDrawThroughAProceduralMaterial)
{
    MakeShader();
    ProceduralTexture* texture = Baked({200, 100, 50, 255});
    // Created after the fixture has made its own textures, so the single upload counted below
    // belongs to this load.
    GLES20CallRecorder recorder;
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 1);
    EXPECT_TRUE(m_Device->IsValidTextureID(texture->GetTextureID()));

    // The colour halves red alone: 200, 100, 50 is expected on screen as 100, 100, 50.
    DrawWith(texture, ColorRGBAf(0.5f, 1, 1, 1));
    ExpectPixelNear(Pixel(32, 32), {100, 100, 50, 255});
}

// A procedural material read from its stored form draws with the shader, texture and colour it stored, exactly
// as an ordinary material with the same properties.
TEST_F(ProceduralTextureDeviceTest, AStoredProceduralMaterialDrawsLikeAnOrdinaryMaterial)
{
    MakeShader();
    ProceduralTexture* texture = Baked({40, 200, 120, 255});
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    auto* stored = Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
    stored->SetShader(m_Shader);
    stored->SetTexture(FastPropertyName("_MainTex"), texture);
    stored->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0.5f, 1, 1));
    std::vector<uint8_t> bytes;
    // The properties pass through bytes into a second object, so the pixels drawn below come from
    // what was stored and not from the setters above.
    ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
    auto* loaded = Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
    loaded->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(loaded->GetShader(), m_Shader);
    EXPECT_EQ(loaded->GetTexture(FastPropertyName("_MainTex")), texture);

    DrawThrough(*loaded);
    const std::vector<uint8_t> procedural = Pixel(32, 32);
    // Green is the halved channel here: 200 x 0.5 = 100.
    ExpectPixelNear(procedural, {40, 100, 120, 255});
    // Clearing removes the first quad, so the second reading cannot pick up its pixels.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawWith(texture, ColorRGBAf(1, 0.5f, 1, 1), Material::kClassID);
    // An exact comparison, unlike the tolerant one above: the same shader, texture and colour must
    // give the same bytes with either class.
    EXPECT_EQ(Pixel(32, 32), procedural);
}

TEST_F(ProceduralTextureDeviceTest, ATextureWithoutBakedPixelsGetsNoDeviceTexture)
{
    auto* texture = Make<ProceduralTexture>(ProceduralTexture::kClassID);
    // The bytes are there on purpose: it is the baked width of 0, not missing data, that makes
    // UploadBakedData return, on load and on Reload alike.
    texture->m_BakedData = {1, 2, 3, 4};
    GLES20CallRecorder recorder;
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    texture->Reload();
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
    EXPECT_FALSE(m_Device->IsValidTextureID(texture->GetTextureID()));
}

// The first half changes the red byte of every texel from 10 to 250 and checks that the reset
// reads m_BakedData afresh. The second half records a single Reload to see the order of its device
// calls.
TEST_F(ProceduralTextureDeviceTest, ADeviceResetDeletesAndUploadsTheBakedPixelsAgain)
{
    MakeShader();
    ProceduralTexture* texture = Baked({10, 20, 30, 255});
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    const TextureID id = texture->GetTextureID();
    // New pixels show only once the reset uploads them.
    for (size_t i = 0; i < texture->m_BakedData.size(); i += 4)
        texture->m_BakedData[i] = 250;
    Texture::ReloadAllTextures();
    EXPECT_EQ(texture->GetTextureID(), id) << "the same ID";
    EXPECT_TRUE(texture->IsUploaded());
    DrawWith(texture, ColorRGBAf(1, 1, 1, 1));
    ExpectPixelNear(Pixel(32, 32), {250, 20, 30, 255});

    // The old device texture goes before the new upload.
    GLES20CallRecorder recorder;
    texture->Reload();
    ASSERT_EQ(recorder.Count(GLES20Function::DeleteTextures), 1);
    ASSERT_EQ(recorder.Count(GLES20Function::TexImage2D), 1);
    // One call of each kind was asserted, so each index below is set exactly once and the starting
    // zeros do not count.
    size_t deleted = 0;
    size_t uploaded = 0;
    for (size_t i = 0; i < recorder.GetCalls().size(); ++i)
    {
        if (recorder.GetCalls()[i].function == GLES20Function::DeleteTextures)
            deleted = i;
        if (recorder.GetCalls()[i].function == GLES20Function::TexImage2D)
            uploaded = i;
    }
    EXPECT_LT(deleted, uploaded);
}

TEST_F(ProceduralTextureDeviceTest, DestroyingTheTextureDeletesItsDeviceTexture)
{
    ProceduralTexture* texture = Baked({1, 2, 3, 4});
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    const TextureID id = texture->GetTextureID();
    // Without this check the false result at the end would also hold for an ID that never had a
    // texture.
    ASSERT_TRUE(m_Device->IsValidTextureID(id));
    // The texture was made last, so its ID is at the back; it is taken out because the test
    // destroys the object itself.
    m_Made.pop_back();
    DestroyObjectImmediate(texture);
    EXPECT_FALSE(m_Device->IsValidTextureID(id));
}

// Baked data comes from files: parameters it cannot hold are reported, naming the texture, and nothing is
// uploaded.
TEST_F(ProceduralTextureDeviceTest, BakedDataShortOfItsChainOrWithBadParametersIsNotUploaded)
{
    // A refused combination: the parameters go into the texture as they are, bytes is the length
    // of its data, and what names the case in a failure.
    struct Case
    {
        const char* what;
        TextureParameters baked;
        size_t bytes;
    };
    // One 2 x 2 RGBA32 level takes 16 bytes, so 15 fall short; a second level adds 4, so 16 fall
    // short of 20. Sides of 2 x 2 allow two levels, which makes 3 one too many.
    const Case cases[] = {
        {"one byte short", {2, 2, 1, TexFormat::RGBA32}, 15},
        {"a mip chain the data lacks", {2, 2, 2, TexFormat::RGBA32}, 16},
        {"an unknown format", {2, 2, 1, 99}, 64},
        {"no height", {2, 0, 1, TexFormat::RGBA32}, 64},
        {"a negative width", {-2, 2, 1, TexFormat::RGBA32}, 64},
        {"no levels", {2, 2, 0, TexFormat::RGBA32}, 64},
        {"more levels than the sides have", {2, 2, 3, TexFormat::RGBA32}, 64},
        {"sides no texture has", {65536, 65536, 1, TexFormat::Alpha8}, 64},
    };
    for (const Case& c : cases)
    {
        auto* texture = Make<ProceduralTexture>(ProceduralTexture::kClassID);
        texture->SetName("Bricks_Normal");
        texture->m_BakedParameters = c.baked;
        // Only the length matters to the check, so the fill value is arbitrary.
        texture->m_BakedData.assign(c.bytes, 7);
        // Both recorders are new in each round, so the one message and the absence of uploads
        // belong to this case alone.
        ScopedLogRecorder log;
        GLES20CallRecorder recorder;
        texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_FALSE(texture->IsUploaded()) << c.what;
        EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_NE(log.Entries()[0].message.find("'Bricks_Normal'"), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
    }
    // Exactly the chain's size, and more than it, upload.
    for (size_t bytes : {20u, 24u})
    {
        auto* texture = Make<ProceduralTexture>(ProceduralTexture::kClassID);
        // Two levels need 16 + 4 = 20 bytes: the first round fits exactly and the second has 4
        // bytes to spare.
        texture->m_BakedParameters = {2, 2, 2, TexFormat::RGBA32};
        texture->m_BakedData.assign(bytes, 7);
        ScopedLogRecorder log;
        texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_TRUE(texture->IsUploaded()) << bytes;
        EXPECT_TRUE(log.Entries().empty()) << bytes;
    }
}
