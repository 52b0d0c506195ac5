// The procedural classes author as their plain fields, the package and the baked pixels as base64 bytes, and
// reference each other inside the file.

#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/ProceduralTexture.h"
#include "Runtime/Shaders/SubstanceArchive.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // "AQIDBAU=" is 1 2 3 4 5; the baked data is one RGBA texel 255 0 128 255 ("/wCA/w==").
    const char* const kProceduralScene = R"(objects:
  - class: SubstanceArchive
    id: 1
    m_Name: "Bricks"
    m_PackageData: !!binary "AQIDBAU="
  - class: ProceduralMaterial
    id: 2
    m_Name: "Bricks"
    m_SubstancePackage: 1
    m_MaximumSize: 8
    m_Textures: [3]
    m_Flags: 5
    m_Inputs:
      - name: "mortar"
        type: 1
        value: {"scalar[0]": 0.5, "scalar[1]": 0, "scalar[2]": 0, "scalar[3]": 0, texture: 0}
        internalType: 0
        internalIndex: 3
        minimum: 0
        maximum: 1
        step: 0.1
        flags: 8
        alteredTexturesUID: [1, 2]
        enumValues: [{value: 0, text: "thin"}, {value: 1, text: "thick"}]
  - class: ProceduralTexture
    id: 3
    m_Name: "Bricks_Diffuse"
    m_SubstanceMaterial: 2
    m_SubstanceTextureUID: 77
    Format: 1
    m_BakedParameters: {width: 1, height: 1, mipLevels: 1, textureFormat: 4}
    m_BakedData: !!binary "/wCA/w=="
)";
} // namespace

// Builds the scene, loads the result and follows the references in both directions. The material
// lists texture 3 before that object appears in the text, so a forward reference has to resolve
// too.
TEST(ProceduralAuthoringTest, TheThreeClassesBuildFromTheirFields)
{
    // There is no fixture here, so the test starts the registry itself before it builds.
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kProceduralScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const auto* archive = mainData.FindFirst<SubstanceArchive>();
    const auto* material = mainData.FindFirst<ProceduralMaterial>();
    const auto* texture = mainData.FindFirst<ProceduralTexture>();
    ASSERT_NE(archive, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    // Eight base64 characters with one padding sign decode to five bytes.
    EXPECT_EQ(archive->GetPackageData(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // The authored id 1 has become a reference to the very object the file holds, so the pointers
    // are equal.
    EXPECT_EQ(material->m_SubstancePackage.Get(), archive);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(material->m_Textures.size(), 1u);
    EXPECT_EQ(material->m_Textures[0].Get(), texture);
    EXPECT_EQ(material->m_MaximumSize, 8);
    EXPECT_EQ(material->m_Flags, 5u);
    ASSERT_EQ(material->m_Inputs.size(), 1u);
    const SubstanceInput& input = material->m_Inputs[0];
    EXPECT_EQ(input.name, "mortar");
    // The quoted key "scalar[0]" fills the first element of the array.
    EXPECT_FLOAT_EQ(input.value.scalar[0], 0.5f);
    EXPECT_FLOAT_EQ(input.step, 0.1f);
    // Authored as a list, held as a set, so order and repeats carry no meaning.
    EXPECT_EQ(input.alteredTexturesUID, (std::set<uint32_t>{1, 2}));
    ASSERT_EQ(input.enumValues.size(), 2u);
    // Looking at the second entry shows that the list keeps its authored order.
    EXPECT_EQ(input.enumValues[1].text, "thick");
    EXPECT_EQ(texture->m_SubstanceMaterial.Get(), material);
    EXPECT_EQ(texture->m_SubstanceTextureUID, 77u);
    // This field is authored as "Format", without the m_ prefix of its neighbours.
    EXPECT_EQ(texture->m_Format, 1);
    EXPECT_EQ(texture->m_BakedParameters.textureFormat, 4);
    // The single texel takes four bytes; "/wCA/w==" has two padding signs, which leaves four of
    // six.
    EXPECT_EQ(texture->m_BakedData, (std::vector<uint8_t>{255, 0, 128, 255}));
}
