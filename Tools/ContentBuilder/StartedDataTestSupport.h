#pragma once
// Test-only: a data folder built from text sources beside the game's built-in resources and started on the
// headless device the way the player starts it: the global managers, the built-in resources file, the first scene
// through the background loader. The scene's renderers register with the culling scene, its cameras render
// through the real render loop, and primitives take their mesh and material from the built-in resources.
// Included by tests only.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/RendererServices.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ContentTest
{
    /// The start of a scene source: a camera at the origin looking along +z and clearing to opaque black, path
    /// IDs 1 to 3.
    inline const char* const kSceneWithBlackCamera = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Main Camera"
    m_Component: [2, 3]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
    m_ClearFlags: 2
    m_BackGroundColor: {r: 0, g: 0, b: 0, a: 1}
)";
} // namespace ContentTest

class StartedDataDeviceTest : public GLES20DrawTest
{
protected:
    /// The test's own sources; "ProjectSettings.yaml" names the scenes.
    virtual std::map<std::string, std::string> Sources() const = 0;
    /// The built-in resources folder the sources are built with.
    virtual std::string BuiltinFolder() const { return ContentTest::BuiltinFolder(); }

    void SetUp() override
    {
        ResetLoadingServices();
        ContentTest::WriteTree(m_Sources, Sources());
        std::string messages;
        ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources.Path(), m_Loading.Folder(), messages, BuiltinFolder()))
            << messages;
        EXPECT_EQ(messages, "") << "every class reads back what was built for it";
        GLES20DrawTest::SetUp();
        if (IsSkipped())
            return;
        // As the engine's graphics start: the classes' late hooks (the renderers' message handlers and the mesh
        // filter's link to them) and the message tables with them.
        static const bool s_Handlers = []
        {
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
            return true;
        }();
        (void)s_Handlers;
        Tintforge::InitializeShaderLibrary();
        InitializeBuiltinTextures();
        InstallRendererServices();
        InstallPrimitiveServices();
        InstallSceneCulling();

        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        m_Loading.Manager().SetPathRemap("library/fenra default resources", m_Loading.File("fenra default resources"));
        InitializeBuiltinResources();
        GetLevelState().Reset(0);
        CollectLevelManagers({});
        LoadingTest::LoadLevelAndWait("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene)->Release();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize));
    }

    void TearDown() override
    {
        SetPrimitiveServices({});
        DeletePreloadManager();
        UnloadAllObjects();
        ResetLoadingServices();
        RegisterDefaultTagsAndLayers();
        if (m_Device != nullptr)
        {
            CleanupBuiltinTextures();
            Shader::ShutdownShaders();
        }
        GLES20DrawTest::TearDown();
    }

    /// One frame of the player: the renderers' scene updates, then the cameras cull and render.
    void Frame()
    {
        ReleaseInvisibleSlots(GetTimeManager().GetCullFrameCount() & 0xFFFF);
        GetTimeManager().IncreaseCullFrameCount();
        Renderer::UpdateAllDirtyRenderers();
        GetRenderManager().RenderCameras();
    }

    /// Clears to the colour, draws the material's first pass over the whole target and reads the centre.
    std::vector<uint8_t> DrawMaterialOver(const ColorRGBAf& background, Material& material)
    {
        m_Device->Clear(ClearFlags::All, background, 1.0f, 0);
        const Tintforge::ChannelBindings* channels = material.SetPass(0);
        EXPECT_NE(channels, nullptr);
        if (channels == nullptr)
            return {};
        MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
        return Pixel(GLES20TestSupport::kSize / 2, GLES20TestSupport::kSize / 2);
    }

    LoadingTest::LoadingFixture m_Loading;
    ScopedPlayerPrefsFile m_Preferences;
    TemporaryFolder m_Sources;
};
