// A scene written as text with render settings (fog, ambient, a skybox material) and a camera carrying a skybox
// component of its own: the builder makes a data folder, the loaded camera renders on a headless device and its
// skybox is its own while the component is on, and the scene's sky shows once the component is off.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

    /// Six passes: +z red, -z green, +x blue, -x yellow, +y cyan, -y white.
    const char* const kBoxShader = "Shader \"Test/Box\" { SubShader {\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (1,0,0,1) combine constant } }\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (0,1,0,1) combine constant } }\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (0,0,1,1) combine constant } }\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (1,1,0,1) combine constant } }\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (0,1,1,1) combine constant } }\n"
                                   " Pass { Cull Off SetTexture[_D] { constantColor (1,1,1,1) combine constant } }\n"
                                   "} }\n";
    /// One pass: the single quad ahead, grey from its colour property. Sky shaders draw without culling: the quad
    /// faces away from the eye.
    const char* const kPlainShader =
        "Shader \"Test/Plain\" { Properties { _Tint (\"Tint\", Color) = (0.5,0.5,0.5,1) } SubShader { Pass { Cull "
        "Off SetTexture[_D] { constantColor [_Tint] combine constant } } } }\n";

    const char* const kSkyboxScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Main Camera"
    m_Component: [{first: 4, second: 2}, {first: 20, second: 3}, {first: 45, second: 4}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
    m_ClearFlags: 1
  - class: Skybox
    id: 4
    m_GameObject: 1
    m_Enabled: 1
    m_CustomSkybox: 6
  - class: Shader
    id: 5
    import: Shaders/Box.shader
  - class: Material
    id: 6
    m_Name: "Box Sky"
    import: {shader: "Test/Box"}
  - class: Shader
    id: 7
    import: Shaders/Plain.shader
  - class: Material
    id: 8
    m_Name: "Plain Sky"
    import: {shader: "Test/Plain"}
  - class: RenderSettings
    id: 9
    m_Fog: true
    m_FogDensity: 0.25
    m_AmbientLight: {r: 0.4, g: 0.2, b: 0.1, a: 1}
    m_SkyboxMaterial: 8
)";

    class SkyboxAuthoringTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(m_Sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                               {"Scene.yaml", kSkyboxScene},
                                               {"Shaders/Box.shader", kBoxShader},
                                               {"Shaders/Plain.shader", kPlainShader}});
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources, m_Data, messages)) << messages;
            EXPECT_EQ(messages, "");
            GLES20DrawTest::SetUp();
            if (IsSkipped())
                return;
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
            m_Window = std::make_unique<CameraTest::Cameras>(
                Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize));
        }
        void TearDown() override
        {
            SetGameManager(ManagerSlot::kRenderSettings, nullptr);
            m_MainData.reset();
            m_Window.reset();
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        /// The main data with every object's after-load hook run in path-ID order, as loading does.
        const ContentTest::LoadedObjectFile& LoadMainData()
        {
            m_MainData = std::make_unique<ContentTest::LoadedObjectFile>(m_Data / "mainData");
            for (const ObjectTableEntry& entry : m_MainData->File().GetObjectTable())
            {
                if (Object* object = m_MainData->Get(entry.pathID))
                    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            }
            return *m_MainData;
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        std::unique_ptr<CameraTest::Cameras> m_Window;
        std::unique_ptr<ContentTest::LoadedObjectFile> m_MainData;
    };
} // namespace

TEST_F(SkyboxAuthoringTest, TheBuiltCameraTakesItsOwnSkyThenDrawsTheScenes)
{
    const ContentTest::LoadedObjectFile& mainData = LoadMainData();
    auto* settings = mainData.FindFirst<RenderSettings>();
    auto* camera = mainData.FindFirst<Camera>();
    auto* skybox = mainData.FindFirst<Skybox>();
    ASSERT_TRUE(settings != nullptr && camera != nullptr && skybox != nullptr);
    SetGameManager(ManagerSlot::kRenderSettings, settings);

    EXPECT_TRUE(settings->GetFog());
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.25f);
    EXPECT_EQ(settings->GetAmbientLight(), ColorRGBAf(0.4f, 0.2f, 0.1f, 1.0f));
    ASSERT_NE(settings->GetSkyboxMaterial(), nullptr);
    EXPECT_EQ(std::string(settings->GetSkyboxMaterial()->GetName()), "Plain Sky");
    ASSERT_NE(skybox->GetMaterial(), nullptr);
    EXPECT_EQ(std::string(skybox->GetMaterial()->GetName()), "Box Sky");
    EXPECT_EQ(camera->GetSkyboxMaterial(), skybox->GetMaterial());
    EXPECT_EQ(std::string(skybox->GetMaterial()->GetShader()->GetName()), "Test/Box");
    EXPECT_EQ(skybox->GetMaterial()->GetPassCount(), 6);

    // As the player renders it: the camera enters the render manager's lists when its scene is awake. The camera
    // looks down +z, so its own box shows the red face ahead, unfogged although the scene has fog.
    camera->AddToUpdateLists();
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 0.0f, 0);
    m_Window->Manager().RenderCameras();
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255)) << "the camera's own sky";

    skybox->SetEnabled(false);
    EXPECT_EQ(camera->GetSkyboxMaterial(), settings->GetSkyboxMaterial()) << "the scene's, with the component off";
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 0.0f, 0);
    m_Window->Manager().RenderCameras();
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(32, 32), Rgba(128, 128, 128, 255));
}
