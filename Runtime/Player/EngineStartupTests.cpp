// The engine's start and stop as the player runs them, in a process of their own.

#include "Runtime/Player/EngineStartup.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LoadingTest;

namespace
{
    // The list is a function-local static because the hooks below are lambdas without captures and
    // need a place to write that they can reach by name. It outlives the test body, so it has to
    // be cleared before each stretch that is to be checked.
    std::vector<std::string>& ServiceCalls()
    {
        static std::vector<std::string> s_Calls;
        return s_Calls;
    }

    /// The unloading hooks of the loading table record their names.
    void RecordServiceCalls()
    {
        ServiceCalls().clear();
        // This is a reference to the process-wide table, so the assignments take effect at once
        // and the entries not named here keep their values. ResetLoadingServices at the end of the
        // test undoes them.
        LoadingServices& services = GetLoadingServices();
        services.flushTextMeshCache = [] { ServiceCalls().push_back("flush text"); };
        services.destroyStaticBatchTransform = [] { ServiceCalls().push_back("~batch transform"); };
        services.releasePooledRenderTextures = [] { ServiceCalls().push_back("~pooled textures"); };
    }
} // namespace

// A fresh process runs start-up and shutdown once, with only the engine's real classes: LeakSanitizer checks
// that teardown leaves nothing behind.
TEST(EngineStartup, StartUpAndShutdownOfTheWholeEngine)
{
    ScopedPlayerPrefsFile preferences;
    RecordServiceCalls();
    // A fatal assertion, since everything after it needs the registered classes and the services.
    ASSERT_TRUE(InitializeEngine());
    EXPECT_NE(GetRenderBufferManagerPtr(), nullptr);
    EXPECT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_NE(GetGUIManagerPtr(), nullptr);
    EXPECT_NE(GUIClip::GetGUIClipState(), nullptr);

    TemporaryFolder folder;
    SetBaseDirectory(folder.Path());
    // The manager is made after the class registry and owned by the test. It must outlive
    // ShutdownEngine, which still works with its instance IDs, and is deleted by hand further
    // down.
    auto* manager = new PathNamePersistentManager(2);
    {
        FileBuilder mainData;
        mainData.Create(PlayerSettings::kClassID, 1);
        mainData.Create(InputManager::kClassID, 2);
        mainData.Create(RenderManager::kClassID, 7);
        mainData.Create(BuildSettings::kClassID, 12);
        mainData.Create(QualitySettings::kClassID, 14);
        mainData.CreateGameObject("Start", 18);
        mainData.Write(folder / "mainData");
    }
    // The order follows the player's: the settings are preloaded from the file before the graphics
    // half starts, and the remaining global managers are loaded after it.
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "");
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_NE(GetJobScheduler(), nullptr);
    EXPECT_EQ(GetBuiltinResourceManager().GetResources().size(), 110u);
    Shader* defaultShader = Shader::GetDefault();
    EXPECT_NE(defaultShader, nullptr);
    // The static flag makes this call return before any step is repeated, so the default shader
    // keeps its address and the resource count stays at 110 instead of growing.
    EXPECT_TRUE(InitializeEngineGraphics()) << "a second call does nothing";
    EXPECT_EQ(Shader::GetDefault(), defaultShader) << "the same default shader";
    EXPECT_EQ(GetBuiltinResourceManager().GetResources().size(), 110u);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");

    GetLevelState().Reset(0);
    CollectLevelManagers({});
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene, true);
    // The load is waited for before the test gives up its reference, and the operation pointer is
    // not used after Release.
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    EXPECT_NE(FindGameObject("Start"), nullptr);

    // Drops whatever the hooks recorded during loading, so that the comparison below sees the
    // calls of the teardown alone.
    ServiceCalls().clear();
    // The preload manager is stopped, then deleted, before ShutdownEngine unloads the objects its
    // operations work on.
    StopPreloadManager();
    DeletePreloadManager();
    ShutdownEngine();
    EXPECT_TRUE(GetBuiltinResourceManager().GetResources().empty())
        << "the list's instance IDs go with this persistent manager; the next start registers it again";
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"~batch transform", "flush text", "~pooled textures"}))
        << "unloading the objects reaches these through the loading table";
    EXPECT_EQ(GetRenderBufferManagerPtr(), nullptr);
    EXPECT_EQ(GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(GUIClip::GetGUIClipState(), nullptr);
    EXPECT_EQ(Object::FindAllDerivedObjects(Object::kClassID, nullptr), 0);
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetJobScheduler(), nullptr);
    delete manager;
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    SetBaseDirectory("");
    // Both the base directory and the hooks are process-wide and would otherwise stay set after
    // the test.
    ResetLoadingServices();
}
