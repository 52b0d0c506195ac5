/*
 * Fills a table of manager objects from a data file at start-up and takes everything apart at the
 * end. Both loaders read a slot's object, check its class and store it; the full load then has
 * CollectGlobalManagers empty the slots and fill them again from the registered objects, so that
 * count decides what they finally hold. Failures come back as text, and an empty string means
 * success. Unloading works in stages, from scene objects to managers.
 */
#include "Runtime/Misc/EngineSetup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StringFormat.h"

#include <vector>

namespace
{
    // The settings the window and the graphics device need before anything else.
    constexpr int32_t kPreloadedSlots[] = {ManagerSlot::kPlayerSettings, ManagerSlot::kInputManager,
                                           ManagerSlot::kBuildSettings, ManagerSlot::kRenderManager,
                                           ManagerSlot::kQualitySettings};

    Object* ReadManager(const std::string& path, int32_t slot)
    {
        PersistentManager& manager = GetPersistentManager();
        return PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference(path, slot + 1)).Get();
    }

    // The slot must have an expected class; both loaders skip -1 before they get here.
    bool IsManagerOfSlot(const Object* object, int32_t slot)
    {
        return Object::IsKindOf(object, GetGameManagerTable().expectedClassIDs[slot]);
    }

    /// Instance IDs of the registered objects that pass the filter; deleting by ID again later skips those that
    /// went with another.
    template <class Filter> std::vector<int32_t> RegisteredObjects(int32_t classID, Filter filter)
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, objects);
        std::vector<int32_t> instanceIDs;
        for (Object* object : objects)
        {
            if (filter(*object))
                instanceIDs.push_back(object->GetInstanceID());
        }
        return instanceIDs;
    }

    void DeleteRegistered(const std::vector<int32_t>& instanceIDs)
    {
        for (int32_t instanceID : instanceIDs)
            Object::DeleteWithAllocator(InstanceIDToObject(instanceID));
    }
} // namespace

std::string PreloadGlobalManagers(const std::string& path)
{
    // The first failure returns at once and earlier slots keep their managers. The order is that
    // of the array, not of the slot numbers: if slot 6 fails, slot 11 is already filled and slot
    // 13 is not.
    for (int32_t slot : kPreloadedSlots)
    {
        // A slot whose class this build lacks stays empty, as PlayerLoadGlobalManagers leaves it.
        if (GetGameManagerTable().expectedClassIDs[slot] == -1)
            continue;
        Object* manager = ReadManager(path, slot);
        if (!IsManagerOfSlot(manager, slot))
            return FormatString("Could not preload global game manager #%i", slot);
        SetGameManager(slot, manager);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerTable& table = GetGameManagerTable();
    for (int32_t slot = 0; slot < ManagerSlot::kGlobalManagerCount; ++slot)
    {
        const int32_t classID = table.expectedClassIDs[slot];
        if (classID == -1)
        {
            SetGameManager(slot, nullptr);
            continue;
        }
        // The stored class is checked before the object is read. A global manager of the wrong
        // class is an error, while an empty place or an object of another kind leads to a default
        // manager.
        const int32_t storedClassID = GetPersistentManager().GetSerializedClassID(path, slot + 1);
        if (Object::IsDerivedFromClassID(storedClassID, GlobalGameManager::kClassID))
        {
            Object* manager = ReadManager(path, slot);
            if (!IsManagerOfSlot(manager, slot))
                return FormatString("Could not load global game manager #%i\n", slot);
            SetGameManager(slot, manager);
        }
        else
            SetGameManager(slot, CreateDefaultManager(classID));
    }

    const std::string report = CollectGlobalManagers();
    if (!report.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", report.c_str());
    // Reached only when the report is empty, so the floor is set after the managers have their
    // instance IDs.
    GetPersistentManager().SetInstanceIDFloor();
    return std::string();
}

std::string CollectGlobalManagers()
{
    std::vector<Object*> candidates;
    Object::FindAllDerivedObjectPointers(GameManager::kClassID, candidates);

    std::string report;
    ManagerTable& table = GetGameManagerTable();
    for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; ++slot)
    {
        // Emptied first, so a slot with no match or with several stays null instead of keeping an
        // old pointer.
        SetGameManager(slot, nullptr);
        const int32_t classID = table.expectedClassIDs[slot];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int32_t count = 0;
        for (Object* candidate : candidates)
        {
            if (Object::IsDerivedFromClassID(candidate->GetDynamicClassID(), classID))
            {
                // With several matches this holds the last one, but it is used only when the count
                // is 1.
                found = candidate;
                ++count;
            }
        }
        // Level manager slots are filled by the same count but left out of the text.
        const bool reported = slot < ManagerSlot::kGlobalManagerCount;
        if (count == 1)
            SetGameManager(slot, found);
        else if (count > 1 && reported)
            report += " Too many instances of " + Object::ClassIDToString(classID);
        else if (count == 0 && reported)
            report += " Missing " + Object::ClassIDToString(classID);
    }
    return report;
}

void UnloadAllObjects()
{
    auto isSceneObject = [](Object& object)
    { return !object.IsPersistent() && (object.GetHideFlags() & kHideFlagDontSave) == 0; };
    // Objects flagged with kHideFlagDontSave survive this round and go in the next, which collects
    // its IDs anew. Persistent game objects are in neither round and are deleted further down.
    for (int32_t instanceID : RegisteredObjects(Fenra::GameObject::kClassID, isSceneObject))
        DestroyObjectOrComponent(InstanceIDToObject(instanceID));
    for (int32_t instanceID :
         RegisteredObjects(Fenra::GameObject::kClassID, [](Object& object) { return !object.IsPersistent(); }))
        DestroyObjectOrComponent(InstanceIDToObject(instanceID));

    LoadingServices& services = GetLoadingServices();
    services.destroyStaticBatchTransform();

    // Held until the last deletion below is done; no return lies between lock and unlock.
    Object::LockInstanceIDMap();
    services.flushTextMeshCache();
    services.releasePooledRenderTextures();
    auto isNoManager = [](Object& object) { return !Object::IsKindOf(&object, GameManager::kClassID); };
    // The same two steps as for the scene: objects without the flag go first, then the flagged
    // ones, while managers stay.
    DeleteRegistered(
        RegisteredObjects(Object::kClassID, [&](Object& object)
                          { return isNoManager(object) && (object.GetHideFlags() & kHideFlagDontSave) == 0; }));
    DeleteRegistered(RegisteredObjects(Object::kClassID, isNoManager));
    // Slot 0, the player settings, goes last: the console writes while it exists.
    for (int32_t slot = ManagerSlot::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetGameManager(slot);
        if (manager == nullptr)
            continue;
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), false);
        // The slot is emptied before the deletion, so the table does not point to a manager being
        // destroyed.
        SetGameManager(slot, nullptr);
        Object::DeleteWithAllocator(manager);
    }
    // Takes the manager of slot 0 and those that sit in no slot, such as two of one class, for
    // which CollectGlobalManagers leaves the slot null.
    DeleteRegistered(RegisteredObjects(Object::kClassID, [](Object&) { return true; }));
    Object::UnlockInstanceIDMap();
}
