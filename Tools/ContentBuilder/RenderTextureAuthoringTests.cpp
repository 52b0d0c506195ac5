// Render textures author as plain fields, and a camera names one as its target.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Each m_Component entry is a pair whose `second` is the component's id in this file: 2 is the
    // Transform and 3 the Camera. Neither 300 nor 384 is a power of two although the flag is set,
    // so rounding during the build would change both sides and be noticed.
    const char* const kRenderTextureScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Mirror Camera"
    m_Component: [{first: 4, second: 2}, {first: 20, second: 3}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
    m_TargetTexture: 4
  - class: RenderTexture
    id: 4
    m_Name: "Mirror"
    m_Width: 300
    m_Height: 384
    m_DepthFormat: 1
    m_ColorFormat: 0
    m_IsPowerOfTwo: true
    m_TextureSettings: {m_FilterMode: 2, m_Aniso: 3, m_MipBias: 0, m_WrapMode: 0}
)";
} // namespace

TEST(RenderTextureAuthoringTest, ARenderTextureBuildsFromItsFieldsAndACameraTargetsIt)
{
    // The registry is started before the build, as the test has no fixture to do it.
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kRenderTextureScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const RenderTexture* texture = mainData.FindFirst<RenderTexture>();
    const Camera* camera = mainData.FindFirst<Camera>();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->GetName()), "Mirror");
    // Stored as authored; the power-of-two flag rounds the sides when the player loads it.
    EXPECT_EQ(texture->GetWidth(), 300);
    EXPECT_EQ(texture->GetHeight(), 384);
    // The flag must survive next to the unrounded sides, because the later rounding depends on it.
    EXPECT_TRUE(texture->IsPowerOfTwo());
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetAnisoLevel(), 3);
    EXPECT_EQ(texture->GetWrapMode(), 0);
    ASSERT_NE(camera, nullptr);
    // Compares addresses: the authored id 4 must lead to the texture loaded from this file, not to
    // an equal copy.
    EXPECT_EQ(camera->GetTargetTexture(), texture);
}
