#pragma once
// Test helpers for level loading: an engine state with default managers in every slot and a build settings
// list of four scenes, synchronous loads through the background loader, and the cleanup of every object at the
// end. Included by tests only.

#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSetup.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace LoadingTest
{
    constexpr int32_t kRenderSettingsClassID = 104;
    constexpr int32_t kLightmapSettingsClassID = 157;
    constexpr int32_t kMaterialClassID = 21;
    constexpr int32_t kRigidbodyClassID = 54;
    constexpr int32_t kMonoBehaviourClassID = 114;
    constexpr int32_t kTransformClassID = 4;

    /// The index of the first call that matches, or -1.
    inline int CallIndex(const std::string& call)
    {
        const std::vector<std::string>& calls = ObjectTest::Calls();
        const auto found = std::find(calls.begin(), calls.end(), call);
        return found != calls.end() ? static_cast<int>(found - calls.begin()) : -1;
    }
    inline std::string Call(int32_t instanceID, const std::string& what)
    {
        return std::to_string(instanceID) + ":" + what;
    }

    /// The objects of one class that are registered now, by instance ID.
    inline std::vector<Object*> Registered(int32_t classID)
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, objects);
        std::sort(objects.begin(), objects.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        return objects;
    }
    /// The registered game object of that name, or null.
    inline Fenra::GameObject* FindGameObject(const std::string& name)
    {
        for (Object* object : Registered(Fenra::GameObject::kClassID))
        {
            if (name == object->GetName())
                return static_cast<Fenra::GameObject*>(object);
        }
        return nullptr;
    }

    /// Queues a level operation and waits for it the way start-up does: the operation, done, for the caller to
    /// release.
    inline PreloadLevelOperation* LoadLevelAndWait(const std::string& levelPath, const std::string& sharedAssetsPath,
                                                   int32_t levelIndex, LevelLoadMode mode)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel(levelPath, sharedAssetsPath, levelIndex, mode, true);
        GetPreloadManager().WaitForAllOperations();
        // The loader finishes completed operations at its next step.
        GetPreloadManager().UpdateStep();
        EXPECT_TRUE(operation->IsDone()) << levelPath;
        return operation;
    }

    /// Forgets the built-in resource list on entry and on exit. The list keeps the instance IDs of the persistent
    /// manager it was registered with, and every loading fixture brings a new manager: a test registers it afresh.
    class ScopedBuiltinResources
    {
    public:
        ScopedBuiltinResources() { CleanupBuiltinResources(); }
        ~ScopedBuiltinResources() { CleanupBuiltinResources(); }
        ScopedBuiltinResources(const ScopedBuiltinResources&) = delete;
        ScopedBuiltinResources& operator=(const ScopedBuiltinResources&) = delete;
    };

    class LevelFixture : public LoadingFixture
    {
    public:
        /// Scenes "Main" (0, "mainData"), "Arena" (1, "level0"), "Forest" (2, "level1"), "Cave" (3, "level2").
        LevelFixture()
        {
            ResetLoadingServices();
            CollectLevelManagers({});
            BuildSettings& buildSettings = GetBuildSettings();
            buildSettings.GetLevels() = {"Assets/Main.scene", "Assets/Arena.scene", "Assets/Forest.scene",
                                         "Assets/Cave.scene"};
            buildSettings.AfterLoad(AfterLoadMode::Default);
            GetLevelState().Reset(0);
            ObjectTest::Calls().clear();
            LevelWasLoadedCalls().clear();
        }
        ~LevelFixture()
        {
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
        }

        /// Queues a level operation and waits for it the way start-up does.
        void Load(const std::string& levelPath, const std::string& sharedAssetsPath, int32_t levelIndex,
                  LevelLoadMode mode)
        {
            PreloadLevelOperation* operation = LoadLevelAndWait(levelPath, sharedAssetsPath, levelIndex, mode);
            EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f) << levelPath;
            m_LevelManagerIDs = operation->GetLevelManagerIDs();
            m_LevelObjectIDs = operation->GetLevelObjectIDs();
            operation->Release();
        }

        const std::vector<int32_t>& LevelManagerIDs() const { return m_LevelManagerIDs; }
        const std::vector<int32_t>& LevelObjectIDs() const { return m_LevelObjectIDs; }

    private:
        ScopedPlayerPrefsFile m_Preferences;
        std::vector<int32_t> m_LevelManagerIDs;
        std::vector<int32_t> m_LevelObjectIDs;
    };
} // namespace LoadingTest
