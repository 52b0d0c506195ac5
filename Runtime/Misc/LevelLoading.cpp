/*
 * Carries out the main-thread steps that swap, start or extend a scene once its objects have been
 * read. Objects arrive as lists of instance IDs; the manager table and the registry of live
 * objects are the state these functions share. A replacing load needs DestroyCurrentScene first
 * and then PlayerLoadSceneFile, because slots are refilled from whatever managers are still
 * registered. The first scene clears only the level managers, and an additive level leaves the
 * table alone and merges just its lightmaps.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/EngineSetup.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Log.h"

#include <map>

namespace
{
    constexpr int32_t kRendererClassID = 25;
    constexpr int32_t kMonoBehaviourClassID = 114;
    constexpr int32_t kMonoScriptClassID = 115;
    constexpr int32_t kLightmapSettingsClassID = 157;
    const char* const kMainData = "mainData";

    bool IsLevelManagerSlot(int32_t slot)
    {
        return slot >= ManagerSlot::kGlobalManagerCount && slot < ManagerSlot::kManagerCount;
    }

    void CloseLevelFile(const std::string& levelPath)
    {
        PersistentManager& manager = GetPersistentManager();
        if (!manager.IsStreamLoaded(levelPath))
            manager.UnloadStream(levelPath);
    }

    void DestroyLevelManagers()
    {
        // The IDs are gathered in full before the first destruction, so changes to the manager
        // table during the loop cannot disturb the iteration.
        for (int32_t instanceID : CollectLevelManagerIDs())
            DestroyObjectOrComponent(InstanceIDToObject(instanceID));
    }

    /// What follows every load of a scene: physics, the calls waiting for a level, the quality level.
    void FinishSceneLoad()
    {
        if (Object* physics = GetGameManager(ManagerSlot::kPhysicsManager))
            physics->AfterLoad(AfterLoadMode::Default);
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->Update(DelayedCallMode::kLevelLoaded);
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->ApplyCurrentLevel(-1, false);
    }
} // namespace

Object* CreateDefaultManager(int32_t classID)
{
    Object* manager = Object::CreateByClassID(classID);
    if (manager == nullptr)
        return nullptr;
    // No file data fills this object, so Reset supplies the values that AfterLoad then works from.
    manager->Reset();
    manager->AfterLoad(AfterLoadMode::Default);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

void CollectLevelManagers(const std::vector<int32_t>& managerIDs)
{
    for (int32_t instanceID : managerIDs)
    {
        // The Get() call is the point of this loop: it brings the manager in. The slots below are
        // filled from the registry, not from this list, so a bad ID is only logged and its slot
        // can still get a default.
        if (!Object::IsKindOf(PPtr<Object>::FromInstanceID(instanceID).Get(), GameManager::kClassID))
            FENRA_ERROR("manager == NULL");
    }

    std::map<int32_t, std::vector<Object*>> byClass;
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(GameManager::kClassID, managers);
    // Grouping uses the exact dynamic class, so an instance of a derived class does not count for
    // a slot that expects its base.
    for (Object* manager : managers)
        byClass[manager->GetDynamicClassID()].push_back(manager);

    ManagerTable& table = GetGameManagerTable();
    for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; ++slot)
    {
        const int32_t classID = table.expectedClassIDs[slot];
        if (classID == -1)
            continue;
        // The slot is empty while a default is built, so Reset and AfterLoad cannot reach the
        // previous occupant through the table. It stays null if the class cannot be created, hence
        // the null checks wherever a manager is fetched.
        SetGameManager(slot, nullptr);
        const auto found = byClass.find(classID);
        if (found == byClass.end())
        {
            SetGameManager(slot, CreateDefaultManager(classID));
            continue;
        }
        std::vector<Object*>& candidates = found->second;
        if (candidates.size() > 1)
            FENRA_ERROR("Multiple managers are loaded of type: " + Object::ClassIDToString(classID));
        SetGameManager(slot, *std::min_element(candidates.begin(), candidates.end()));
    }
}

// Slots below kGlobalManagerCount are left out, which is what lets global managers outlive a
// scene. An empty slot contributes no ID.
std::vector<int32_t> CollectLevelManagerIDs()
{
    std::vector<int32_t> instanceIDs;
    for (int32_t slot = ManagerSlot::kGlobalManagerCount; slot < ManagerSlot::kManagerCount; ++slot)
    {
        Object* manager = GetGameManager(slot);
        if (IsLevelManagerSlot(slot) && Object::IsKindOf(manager, LevelGameManager::kClassID))
            instanceIDs.push_back(manager->GetInstanceID());
    }
    return instanceIDs;
}

void DestroyCurrentScene()
{
    GetLoadingServices().flushCullingScene();

    // Holds IDs instead of pointers, because destroying a parent also frees its children and would
    // leave their pointers dangling.
    std::vector<int32_t> sceneObjects;
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(Fenra::GameObject::kClassID, gameObjects);
        for (Object* object : gameObjects)
        {
            // The flag is tested as a bit: hide flags 5 (4 + 1) still spare the object, while hide
            // flags 1 put it on the list.
            if (!object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontSave) == 0)
                sceneObjects.push_back(object->GetInstanceID());
        }
    }
    // Children go with their parents, so later IDs may be gone already; the second pass catches what a
    // destruction message brought back.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int32_t instanceID : sceneObjects)
        {
            Object* object = InstanceIDToObject(instanceID);
            // Looking the ID up again skips objects that are already gone, and the IsDestroying
            // test keeps a destruction in progress from being started twice.
            if (Object::IsKindOf(object, Fenra::GameObject::kClassID) &&
                !static_cast<Fenra::GameObject*>(object)->IsDestroying())
                DestroyObjectOrComponent(object);
        }
    }

    DestroyLevelManagers();
    if (GameManager* physics = static_cast<GameManager*>(GetGameManager(ManagerSlot::kPhysicsManager)))
        physics->OnSceneDestroyed();
}

void PlayerLoadSceneFile(const std::string& levelPath, const std::vector<int32_t>& managerIDs)
{
    LoadingServices& services = GetLoadingServices();
    services.resetInput();
    // Each listed manager integrates as it is dereferenced: level managers are awake before anything else.
    CollectLevelManagers(managerIDs);
    GetPersistentManager().IntegrateAllThreadedObjects();
    CloseLevelFile(levelPath);
    CollectGlobalManagers();
    // Must follow the integration: before it, the new level's objects are not there to hold
    // references to the assets they use.
    GarbageCollectSharedAssets(true);
    ResetSceneSystemsAfterLoad();
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplyCurrentLevel(-1, false);
}

void PlayerLoadMainData(const std::vector<int32_t>& managerIDs)
{
    GetLoadingServices().resetInput();
    // The defaults start-up made before the first scene give way to the scene's own managers.
    DestroyLevelManagers();
    // A default still registered here would be a second candidate for its slot, and the choice by
    // lowest address could prefer it to the scene's own manager.
    CollectLevelManagers(managerIDs);
    GetPersistentManager().IntegrateAllThreadedObjects();
    CloseLevelFile(kMainData);
    FinishSceneLoad();
}

void PlayerLoadAdditiveLevel(const std::string& levelPath, const std::vector<int32_t>& levelObjectIDs)
{
    LoadingServices& services = GetLoadingServices();
    Object* additive = nullptr;
    // Only the first lightmap settings object among the level's objects is used.
    for (int32_t instanceID : levelObjectIDs)
    {
        Object* object = InstanceIDToObject(instanceID);
        if (Object::IsKindOf(object, kLightmapSettingsClassID))
        {
            additive = object;
            break;
        }
    }

    if (additive != nullptr)
    {
        Object* current = GetGameManager(ManagerSlot::kLightmapSettings);
        if (services.getLightmapCount(additive) > 0)
        {
            // Read before appendLightmaps enlarges the current list. With 3 lightmaps present, the
            // new ones land from position 3 on, so a renderer's index 0 becomes 3 and 2 becomes 5.
            // With none present the indices already fit and the shift is skipped.
            const int32_t offset = current != nullptr ? services.getLightmapCount(current) : 0;
            if (offset > 0)
            {
                // Terrain components are recognised by their script asset and shift their own
                // index on a message, since they are script components and not renderers.
                Object* terrainScript = GetBuiltinResourceManager().GetResource(kMonoScriptClassID, "Terrain");
                for (int32_t instanceID : levelObjectIDs)
                {
                    Object* object = InstanceIDToObject(instanceID);
                    if (Object::IsKindOf(object, kRendererClassID))
                        services.shiftLightmapIndex(object, offset);
                    else if (Object::IsKindOf(object, kMonoBehaviourClassID) && terrainScript != nullptr &&
                             services.getScript(object) == terrainScript)
                        static_cast<Fenra::Component*>(object)->SendMessageToSelf(kShiftLightmapIndex,
                                                                                  MessageData::FromInt(offset));
                }
            }
            if (current != nullptr)
                services.appendLightmaps(current, additive);
        }
        // Destroyed even when it holds no lightmaps; left registered, it would compete for the
        // lightmap slot at the next CollectLevelManagers.
        DestroyObjectOrComponent(additive);
    }

    CloseLevelFile(levelPath);
}

// Serves loads that replace a scene. The first scene goes through FinishSceneLoad instead, which
// shares the physics and delayed-call steps but not the cache, device and collection steps.
void ResetSceneSystemsAfterLoad()
{
    LoadingServices& services = GetLoadingServices();
    services.flushTextMeshCache();
    services.releaseRenderTextureSurfaces();
    services.invalidateDeviceState();
    services.collectGarbage();
    services.updateSceneAfterLoad();
    if (Object* physics = GetGameManager(ManagerSlot::kPhysicsManager))
        physics->AfterLoad(AfterLoadMode::Default);
    // Comes last so that the waiting calls run after the scene update and the physics manager's
    // AfterLoad.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(DelayedCallMode::kLevelLoaded);
}
