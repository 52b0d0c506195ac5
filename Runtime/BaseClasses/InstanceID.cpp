// Instance IDs: the run-time ID counter, the process-wide map from instance ID to object and its lock, lookups,
// and deletion by instance ID.

#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/InstanceIDInternal.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <sparsehash/dense_hash_map>

#include <vector>

namespace
{
    using InstanceIDMap = google::dense_hash_map<int32_t, Object*, InstanceIDHash>;

    constexpr int32_t kEmptyKey = -1;
    constexpr int32_t kDeletedKey = -2;
    // Sized so that a typical scene never makes the map grow while a level loads: the table keeps at most half
    // its buckets full, so this many objects fit in 131072 buckets.
    constexpr size_t kExpectedObjects = 0x20000 / 2 - 1;

    // Built on first use and never destroyed, so objects created during static initialisation or deleted at exit
    // still find them.
    void Configure(InstanceIDMap& map)
    {
        map.set_empty_key(kEmptyKey);
        map.set_deleted_key(kDeletedKey);
        // Never shrunk: a level unloaded and the next one loaded would otherwise make it grow all over again.
        map.min_load_factor(0.0f);
    }

    InstanceIDMap& GetMap()
    {
        static InstanceIDMap* s_Map = []
        {
            InstanceIDMap* map = new InstanceIDMap(kExpectedObjects);
            Configure(*map);
            return map;
        }();
        return *s_Map;
    }

    // An erased entry stays behind as a deleted marker until the table is rebuilt, which the library does when live
    // entries and markers together fill half the buckets. A table that may not shrink is then also doubled, so
    // every level loaded and unloaded would in time double it again, without bound. Rebuilding it at its own size
    // just before that point drops the markers and keeps the size for as long as the live objects fit. Counts the
    // erases since the last rebuild: at least the markers there are, as an insert may reuse one.
    size_t s_ErasedSinceRebuild = 0;

    // Every object in the map, packed: each knows its place (Object::m_ListIndex), and one taken out is replaced by
    // the last.
    std::vector<Object*>& GetList()
    {
        static std::vector<Object*>* s_List = new std::vector<Object*>;
        return *s_List;
    }

    /// True when the entry was made; an entry the ID already has stays.
    bool InsertIntoMap(int32_t instanceID, Object* object)
    {
        InstanceIDMap& map = GetMap();
        if (s_ErasedSinceRebuild > 0 && map.size() + s_ErasedSinceRebuild + 1 > map.bucket_count() / 2)
        {
            InstanceIDMap rebuilt(map.bucket_count() / 2 - 1);
            Configure(rebuilt);
            rebuilt.insert(map.begin(), map.end());
            map.swap(rebuilt);
            s_ErasedSinceRebuild = 0;
        }
        return map.insert(InstanceIDMap::value_type(instanceID, object)).second;
    }
    Mutex& GetLock()
    {
        static Mutex* s_Lock = new Mutex();
        return *s_Lock;
    }
    // Run-time objects count down from here: the first gets -12.
    constexpr int32_t kFirstRuntimeInstanceID = -10;
    int32_t s_LowestRuntimeInstanceID = kFirstRuntimeInstanceID;
    PersistentObjectProvider* s_Provider = nullptr;

    bool IsReservedKey(int32_t instanceID)
    {
        return instanceID == kEmptyKey || instanceID == kDeletedKey;
    }
} // namespace

// [SECTION] Assignment and registration

void Object::AssignNewInstanceID(Object* object)
{
    MutexAutoLock lock(GetLock());
    AssignNewInstanceIDUnlocked(object);
}

void Object::InsertIntoInstanceIDMap(Object* object)
{
    if (!InsertIntoMap(object->m_InstanceID, object))
        return;
    std::vector<Object*>& list = GetList();
    object->m_ListIndex = static_cast<uint32_t>(list.size());
    list.push_back(object);
}

void Object::AssignNewInstanceIDUnlocked(Object* object)
{
    s_LowestRuntimeInstanceID -= 2;
    object->m_InstanceID = s_LowestRuntimeInstanceID;
    InsertIntoInstanceIDMap(object);
}

void Object::RegisterInstanceID(Object* object)
{
    MutexAutoLock lock(GetLock());
    RegisterInstanceIDUnlocked(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    const int32_t instanceID = object->m_InstanceID;
    if (instanceID == 0 || IsReservedKey(instanceID))
    {
        FENRA_ERROR(FormatString("Instance ID %d cannot name an object; the object is not registered.", instanceID));
        return;
    }
    // insert keeps an existing entry.
    InsertIntoInstanceIDMap(object);
}

void Object::RemoveFromInstanceIDMap(Object* object)
{
    const int32_t instanceID = object->m_InstanceID;
    if (instanceID == 0 || IsReservedKey(instanceID))
        return;
    {
        MutexAutoLock lock(GetLock());
        InstanceIDMap& map = GetMap();
        InstanceIDMap::iterator found = map.find(instanceID);
        if (found == map.end() || found->second != object)
            return;
        map.erase(found);
        ++s_ErasedSinceRebuild;
        std::vector<Object*>& list = GetList();
        if (object->m_ListIndex < list.size() && list[object->m_ListIndex] == object)
        {
            Object* last = list.back();
            list[object->m_ListIndex] = last;
            last->m_ListIndex = object->m_ListIndex;
            list.pop_back();
        }
        object->m_ListIndex = kNotListed;
    }
    PPtrDetail::ForgetObject(instanceID);
}

void Object::LockInstanceIDMap()
{
    GetLock().Lock();
}

void Object::UnlockInstanceIDMap()
{
    GetLock().Unlock();
}

void Object::SetRuntimeInstanceIDFloor(int32_t floor)
{
    MutexAutoLock lock(GetLock());
    if (s_LowestRuntimeInstanceID > floor)
        s_LowestRuntimeInstanceID = floor;
}

void Object::SetPersistentObjectProvider(PersistentObjectProvider* provider)
{
    s_Provider = provider;
}

PersistentObjectProvider* Object::GetPersistentObjectProvider()
{
    return s_Provider;
}

// [SECTION] Lookups

Object* Object::LookupInstanceIDUnlocked(int32_t instanceID)
{
    // The reserved keys are never IDs; find answers absent for them anyway.
    const InstanceIDMap& map = GetMap();
    InstanceIDMap::const_iterator found = map.find(instanceID);
    return found != map.end() ? found->second : nullptr;
}

Object* Object::FindObjectByInstanceIDLocked(int32_t instanceID)
{
    MutexAutoLock lock(GetLock());
    return LookupInstanceIDUnlocked(instanceID);
}

bool Object::IsInstanceIDAvailable(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (LookupInstanceIDUnlocked(instanceID) != nullptr)
        return true;
    return s_Provider != nullptr && s_Provider->IsObjectAvailable(instanceID);
}

void Object::ClearLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (LookupInstanceIDUnlocked(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

int32_t Object::FindAllDerivedObjects(int32_t classID, std::vector<int32_t>* instanceIDs)
{
    int32_t count = 0;
    for (Object* object : GetList())
    {
        if (!IsDerivedFromClassID(object->GetDynamicClassID(), classID))
            continue;
        ++count;
        if (instanceIDs != nullptr)
            instanceIDs->push_back(object->m_InstanceID);
    }
    return count;
}

int32_t Object::FindAllDerivedObjectPointers(int32_t classID, std::vector<Object*>& objects)
{
    int32_t count = 0;
    for (Object* object : GetList())
    {
        if (!IsDerivedFromClassID(object->GetDynamicClassID(), classID))
            continue;
        ++count;
        objects.push_back(object);
    }
    return count;
}

Object* LoadObjectByInstanceID(int32_t instanceID)
{
    if (instanceID <= 0 || s_Provider == nullptr)
        return nullptr;
    return s_Provider->LoadObject(instanceID);
}

Object* FindOrLoadObjectByInstanceID(int32_t instanceID)
{
    if (CurrentThread::IsMainThread())
    {
        Object* object = InstanceIDToObject(instanceID);
        return object != nullptr ? object : LoadObjectByInstanceID(instanceID);
    }
    Object* object = Object::FindObjectByInstanceIDLocked(instanceID);
    if (object != nullptr || instanceID <= 0 || s_Provider == nullptr)
        return object;
    return s_Provider->LoadObjectThreaded(instanceID);
}

// [SECTION] Deletion

void Object::DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    MutexAutoLock lock(GetLock());
    DeleteWithAllocator(object);
}

void DestroyObjectImmediate(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && s_Provider != nullptr)
        s_Provider->MakeObjectUnpersistent(object->GetInstanceID(), true);
    Object::DeleteObjectLocked(object);
}

void UnloadObjectByInstanceID(int32_t instanceID)
{
    if (s_Provider != nullptr)
        s_Provider->MakeObjectUnpersistent(instanceID, false);
    Object::DeleteObjectLocked(InstanceIDToObject(instanceID));
}

void InstanceIDInternal::ResetRuntimeInstanceIDCounter()
{
    MutexAutoLock lock(GetLock());
    s_LowestRuntimeInstanceID = kFirstRuntimeInstanceID;
}

size_t InstanceIDInternal::GetMapBucketCount()
{
    return GetMap().bucket_count();
}

size_t InstanceIDInternal::GetMapSize()
{
    MutexAutoLock lock(GetLock());
    return GetMap().size();
}
