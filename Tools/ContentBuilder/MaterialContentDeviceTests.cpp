// Materials from text sources to pixels: the builder makes a data folder from a picture, a shader and a material
// written as text, and a headless device draws a quad with the loaded material. Each quarter of the screen shows
// its texel times the material's colour, exactly: the texels are chosen so that every product is whole.
//
// The build runs in a child process (ContentTest::BuildDataInChild).

#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
    const char* const kUnlitShader = "Shader \"Test/Unlit\" {\n"
                                     "\tProperties {\n"
                                     "\t\t_Color (\"Color\", Color) = (1,1,1,1)\n"
                                     "\t\t_MainTex (\"Base\", 2D) = \"white\" {}\n"
                                     "\t}\n"
                                     "\tSubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] "
                                     "combine texture * constant } } }\n"
                                     "}\n";
    const char* const kMaterialScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Root"
    m_Component: [2]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Texture2D
    id: 3
    m_Name: "Quarters"
    import: Textures/Quarters.png
    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 1, m_MipBias: 0, m_WrapMode: 1}
  - class: Shader
    id: 4
    import: Shaders/Unlit.shader
  - class: Material
    id: 5
    m_Name: "Halved"
    import:
      shader: "Test/Unlit"
      _Color: [0.5, 1, 1, 1]
      _MainTex: {texture: 3}
)";

    /// The texels by screen quarter: bottom left, bottom right, top left, top right. Red values are even.
    const uint8_t kTexels[4][4] = {{200, 10, 20, 255}, {100, 50, 250, 255}, {0, 254, 128, 255}, {254, 254, 254, 255}};

    std::string Quarters()
    {
        ImageFileTest::PNGFile file;
        file.width = 2;
        file.height = 2;
        file.colorType = PNG_COLOR_TYPE_RGBA;
        // A file's first row is the top of the picture.
        for (int quarter : {2, 3, 0, 1})
            file.samples.insert(file.samples.end(), kTexels[quarter], kTexels[quarter] + 4);
        const std::vector<uint8_t> bytes = ImageFileTest::WritePNG(file);
        return std::string(bytes.begin(), bytes.end());
    }

    class MaterialContentTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(m_Sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                               {"Scene.yaml", kMaterialScene},
                                               {"Textures/Quarters.png", Quarters()},
                                               {"Shaders/Unlit.shader", kUnlitShader}});
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources, m_Data, messages, ContentTest::BuiltinFolder()))
                << messages;
            GLES20DrawTest::SetUp();
            if (IsSkipped())
                return;
            // The white default texture of unassigned slots.
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
        }
        void TearDown() override
        {
            m_Files.clear();
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        /// Opens a built file and gives its objects their after-load hooks in path-ID order, as loading does.
        const ContentTest::LoadedObjectFile& Load(const std::string& name)
        {
            m_Files.push_back(std::make_unique<ContentTest::LoadedObjectFile>(m_Data / name));
            const ContentTest::LoadedObjectFile& file = *m_Files.back();
            for (const ObjectTableEntry& entry : file.File().GetObjectTable())
            {
                if (Object* object = file.Get(entry.pathID))
                    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            }
            return file;
        }

        /// The centre pixel of each quarter, in the order of kTexels.
        void ExpectQuarters(const ColorRGBAf& color)
        {
            const int low = GLES20TestSupport::kSize / 4;
            const int high = GLES20TestSupport::kSize * 3 / 4;
            const int at[4][2] = {{low, low}, {high, low}, {low, high}, {high, high}};
            for (int q = 0; q < 4; ++q)
            {
                const float factors[4] = {color.r, color.g, color.b, color.a};
                std::vector<uint8_t> expected;
                for (int c = 0; c < 4; ++c)
                    expected.push_back(static_cast<uint8_t>(kTexels[q][c] * factors[c]));
                EXPECT_EQ(Pixel(at[q][0], at[q][1]), expected) << "quarter " << q;
            }
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        std::vector<std::unique_ptr<ContentTest::LoadedObjectFile>> m_Files;
    };
} // namespace

TEST_F(MaterialContentTest, TheBuiltMaterialDrawsItsTexelsTimesItsColour)
{
    const ContentTest::LoadedObjectFile& mainData = Load("mainData");
    Material* material = mainData.FindFirst<Material>();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), Shader::GetDefault()) << "the shader named in the source";
    ASSERT_NE(material->GetTexture(FastPropertyName("_MainTex")), nullptr);

    const Tintforge::ChannelBindings* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    ExpectQuarters(ColorRGBAf(0.5f, 1, 1, 1));

    // An owner's instance with its own colour draws with it and leaves the shared material as it was.
    Material* owner = Material::CreateEmpty(0);
    Material* instance = Material::InstantiateForOwner(material, owner);
    ASSERT_NE(instance, material);
    instance->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0.5f, 1, 1));
    channels = instance->SetPass(0);
    ASSERT_NE(channels, nullptr);
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    ExpectQuarters(ColorRGBAf(1, 0.5f, 1, 1));
    EXPECT_EQ(material->GetColor(FastPropertyName("_Color")), ColorRGBAf(0.5f, 1, 1, 1));
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(0.5f, 1, 1, 1));
    DestroyObjectImmediate(instance);
    DestroyObjectImmediate(owner);
}

TEST_F(MaterialContentTest, TheBuiltInDefaultMaterialDrawsLitByTheAmbientLight)
{
    const ContentTest::LoadedObjectFile& resources = Load("fenra default resources");
    Material* material = resources.Get<Material>(10302);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(std::string(material->GetShader()->GetName()), "Diffuse");
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), nullptr) << "the white default draws";

    // The fixed-function subshader (what a device without programs draws), with no lights: ambient times the
    // colour, doubled by the combiner. The quad has no normals, which the per-pixel subshader's lighting needs.
    m_Device->GetBuiltinParamValues().SetVector(BuiltinVector::LightModelAmbient, Vector4f(0.25f, 0.5f, 0.125f, 1));
    ASSERT_GE(material->GetShader()->GetSubShaderCount(), 2);
    const Tintforge::ChannelBindings* channels = material->SetPassWithShader(0, material->GetShader(), 1);
    ASSERT_NE(channels, nullptr);
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(32, 32), Rgba(128, 255, 64, 255), 2);
}
