/*
 * Tests instance-ID assignment, lookup, loading and deletion, the references that resolve through
 * those IDs, and the handle link between an object and its managed wrapper. A fake provider makes
 * objects on request and records what it was asked, so a test can check both the object it gets
 * back and whether the provider was consulted. The fixture installs that provider before the test
 * body, and afterwards destroys the objects still loaded under the IDs it kept. The map, the
 * packed list and the run-time ID counter belong to the process and carry over from one test to
 * the next, so exact counts and IDs depend on earlier tests having cleaned up.
 */
#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/InstanceIDInternal.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace ObjectTest;

namespace
{
    /// Files as the instance-ID services see them: objects it can make on demand, and what it was told.
    class FakeFiles : public PersistentObjectProvider
    {
    public:
        // The request is recorded before availability is checked, so an empty list proves the
        // provider was not asked at all, not merely that it had nothing to give.
        Object* LoadObject(int32_t instanceID) override
        {
            loads.push_back(instanceID);
            return MakeIfAvailable(instanceID);
        }
        // Kept apart from loads so that a test can tell which path a lookup took. The list has no
        // lock: a test that loads from a worker joins it before reading.
        Object* LoadObjectThreaded(int32_t instanceID) override
        {
            threadedLoads.push_back(instanceID);
            return MakeIfAvailable(instanceID);
        }
        // Leaves no record, so availability queries do not disturb the load lists.
        bool IsObjectAvailable(int32_t instanceID) override { return available.count(instanceID) != 0; }
        // Records the call and changes nothing else. The flag tells the callers apart:
        // DestroyObjectImmediate passes true, UnloadObjectByInstanceID false.
        void MakeObjectUnpersistent(int32_t instanceID, bool markDestroyed) override
        {
            unpersisted.emplace_back(instanceID, markDestroyed);
        }

        std::map<int32_t, int32_t> available; // instance ID -> class ID
        std::vector<int32_t> loads;
        std::vector<int32_t> threadedLoads;
        std::vector<std::pair<int32_t, bool>> unpersisted;

    private:
        // Creates in the default mode, which enters the object in the map, so the next lookup of
        // the same ID finds it without another load. An ID that is not listed gives null.
        Object* MakeIfAvailable(int32_t instanceID)
        {
            auto found = available.find(instanceID);
            return found != available.end() ? Object::CreateByClassID(found->second, instanceID) : nullptr;
        }
    };

    // Holds the provider and the IDs to clean up. googletest builds a new fixture for each test,
    // so the recorded calls start out empty.
    class InstanceIDTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            Object::SetPersistentObjectProvider(&m_Files);
        }
        // Objects go first, while the provider is still installed, because destroying a persistent
        // one calls it. The provider must then be cleared: it is a member of this fixture, and the
        // global pointer would outlive it.
        void TearDown() override
        {
            // IDs are kept instead of pointers so that an object the test has already destroyed
            // resolves to null, which DestroyObjectImmediate ignores.
            for (int32_t instanceID : m_Created)
                DestroyObjectImmediate(InstanceIDToObject(instanceID));
            Object::SetPersistentObjectProvider(nullptr);
        }
        // An ID of 0 asks for the next run-time ID; any other value is used as given. Creation
        // must succeed, since Keep reads the object's ID straight away.
        Object* Make(int32_t classID, int32_t instanceID = 0)
        {
            Object* object = Object::CreateByClassID(classID, instanceID);
            Keep(object);
            return object;
        }

        /// Destroyed at the end of the test, if still loaded then.
        void Keep(Object* object) { m_Created.push_back(object->GetInstanceID()); }

        FakeFiles m_Files;
        std::vector<int32_t> m_Created;
    };

    constexpr int32_t kTexture2DClassID = 28;
    constexpr int32_t kBoxColliderClassID = 65;
} // namespace

TEST(InstanceIDHash, IsJenkinsIntegerHash)
{
    // The negative case goes through the cast to unsigned: -12 is hashed as 0xfffffff4. ID 0 does
    // not hash to 0, because the first step already turns it into 0x7ed55d16.
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, 0x6b4ed927u},   {1, 0xb48681b6u},     {2, 0xe267b84cu},
        {-12, 0x8a5e3b9bu}, {10000, 0xf4d2674du}, {0x7fffffff, 0xeb5744b1u},
    };
    for (const auto& [id, hash] : cases)
        EXPECT_EQ(InstanceIDHash()(id), hash) << id;
}

TEST_F(InstanceIDTest, RuntimeIDsCountDownFromMinusTwelveAndDropBelowTheFloor)
{
    // Puts the counter at -10, and each assignment subtracts 2 before using it, hence -12 and -14.
    // Run-time objects left by an earlier test could still hold these IDs, and the map would then
    // refuse the new entries.
    InstanceIDInternal::ResetRuntimeInstanceIDCounter();
    EXPECT_EQ(Make(Fenra::GameObject::kClassID)->GetInstanceID(), -12);
    EXPECT_EQ(Make(Fenra::GameObject::kClassID)->GetInstanceID(), -14);
    // The counter stands at -14, above the floor, so it drops to -10000 and the next ID is -10002.
    // The second call finds -10002 already below the floor and leaves it, giving -10004.
    Object::SetRuntimeInstanceIDFloor(-10000);
    EXPECT_EQ(Make(Fenra::GameObject::kClassID)->GetInstanceID(), -10002);
    // The floor never raises the counter.
    Object::SetRuntimeInstanceIDFloor(-10000);
    EXPECT_EQ(Make(Fenra::GameObject::kClassID)->GetInstanceID(), -10004);
}

TEST_F(InstanceIDTest, ReservedAndNullIDsNeverResolve)
{
    Make(Fenra::GameObject::kClassID);
    // 0 is the null reference, while -1 and -2 are the keys the map uses to mark empty and deleted
    // buckets, so no object can be entered under them.
    for (int32_t id : {0, -1, -2})
    {
        EXPECT_EQ(InstanceIDToObject(id), nullptr) << id;
        EXPECT_EQ(Object::FindObjectByInstanceIDLocked(id), nullptr) << id;
        EXPECT_EQ(PPtr<Object>::FromInstanceID(id).Get(), nullptr) << id;
    }
    EXPECT_TRUE(m_Files.loads.empty()) << "0 and negative IDs are never read from files";
}

TEST_F(InstanceIDTest, MapIsSizedUpFrontAndKeepsItsSizeWhenObjectsGo)
{
    // The map asks for room for 65,535 objects; at no more than half full that takes 131,072
    // buckets, which is 0x20000. A rebuild in an earlier test would have kept the same size.
    EXPECT_EQ(InstanceIDInternal::GetMapBucketCount(), 0x20000u);
    std::vector<Object*> objects;
    for (int i = 0; i < 2000; ++i)
        objects.push_back(Object::CreateByClassID(Fenra::GameObject::kClassID));
    for (Object* object : objects)
        DestroyObjectImmediate(object);
    // dense_hash_map does not resize on erase but considers it at the next insert, so the size has
    // to be checked after one more object is made.
    Make(Fenra::GameObject::kClassID);
    EXPECT_EQ(InstanceIDInternal::GetMapBucketCount(), 0x20000u);
}

TEST_F(InstanceIDTest, MapKeepsItsSizeWhileManyLevelsOfObjectsComeAndGo)
{
    // Eighty levels of 2,000 objects each, made and destroyed in turn: well over twice as many erased entries as
    // the table has buckets to fill before it is rebuilt, while one object stays loaded throughout.
    Object* survivor = Make(Fenra::GameObject::kClassID);
    const int32_t survivorID = survivor->GetInstanceID();
    // Counting from zero erases, the first rebuild comes at level 32: 64,000 erased, 1,536 live
    // entries and the new one make 65,537, just over half of 131,072. The count then restarts, and
    // a second rebuild follows at level 64.
    for (int level = 0; level < 80; ++level)
    {
        std::vector<Object*> objects;
        for (int i = 0; i < 2000; ++i)
            objects.push_back(Object::CreateByClassID(Fenra::GameObject::kClassID));
        // When a rebuild falls in the middle of a level, the first object was copied into the new
        // table and the last was inserted after the swap, so the pair covers both sides of it.
        for (Object* object : {objects.front(), objects.back()})
            ASSERT_EQ(InstanceIDToObject(object->GetInstanceID()), object) << "level " << level;
        for (Object* object : objects)
            DestroyObjectImmediate(object);
        // This entry is older than the rebuilds in the loop, so it resolves only if each of them
        // carries the live entries over.
        ASSERT_EQ(InstanceIDToObject(survivorID), survivor) << "level " << level;
    }
    EXPECT_EQ(InstanceIDInternal::GetMapBucketCount(), 0x20000u);
}

TEST_F(InstanceIDTest, SecondObjectUnderAnIDLeavesTheFirstEntryInPlace)
{
    Object* first = Make(Fenra::GameObject::kClassID, 500);
    ASSERT_EQ(InstanceIDToObject(500), first);
    // The insert is refused, so this object gets neither a map entry nor a place in the list. No
    // lookup by ID can reach it, which is why it is deleted through its pointer.
    Object* second = Object::CreateByClassID(Fenra::GameObject::kClassID, 500);
    EXPECT_EQ(InstanceIDToObject(500), first);
    // Deleting the object that was never entered must not take the first one's entry with it.
    Object::DeleteObjectLocked(second);
    EXPECT_EQ(InstanceIDToObject(500), first);
}

TEST_F(InstanceIDTest, CreationModesDecideWhetherTheObjectEntersTheMap)
{
    Object* normal = Make(Fenra::GameObject::kClassID, 600);
    EXPECT_EQ(InstanceIDToObject(600), normal);

    // In this mode the object has its ID but no map entry until RegisterInstanceID is called.
    Object* threaded =
        Object::CreateByClassID(Fenra::GameObject::kClassID, 602, nullptr, ObjectCreationMode::FromLoadingThread);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(threaded->GetInstanceID(), 602);
    EXPECT_EQ(InstanceIDToObject(602), nullptr) << "entered later, when integrated";
    Object::RegisterInstanceID(threaded);
    EXPECT_EQ(InstanceIDToObject(602), threaded);
    // Clean-up finds objects through the map, so it can destroy this one only because it has been
    // registered by then.
    Keep(threaded);

    // The caller takes the map lock around the creation, and the mode tells the creation that it
    // is already held.
    Object::LockInstanceIDMap();
    Object* locked =
        Object::CreateByClassID(Fenra::GameObject::kClassID, 0, nullptr, ObjectCreationMode::InstanceIDLockHeld);
    Object::UnlockInstanceIDMap();
    Keep(locked);
    // Only the sign is checked, as the exact value depends on how many run-time IDs earlier tests
    // used.
    EXPECT_LT(locked->GetInstanceID(), 0);
    EXPECT_EQ(InstanceIDToObject(locked->GetInstanceID()), locked);
}

TEST_F(InstanceIDTest, CachedReferenceThatResolvesToNothingStaysNull)
{
    CachedPPtr<Object> reference;
    // No object has ID 14 and the provider lists nothing, so Get finds nothing and overwrites the
    // stored ID with 0. That answer is final: an object made later under 14 is not seen.
    reference.SetInstanceID(14);
    EXPECT_TRUE(reference.HoldsInstanceID());
    EXPECT_EQ(reference.GetInstanceID(), 14);
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_FALSE(reference.HoldsInstanceID()) << "the word became 0";
    EXPECT_EQ(reference.GetInstanceID(), 0);

    Make(Fenra::GameObject::kClassID, 14);
    EXPECT_EQ(reference.Get(), nullptr) << "a resolved reference is not looked up again";
}

TEST_F(InstanceIDTest, CachedReferenceKeepsNegativeIDsAndPointerSizedWords)
{
    static_assert(sizeof(CachedPPtr<Object>) == sizeof(void*));
    Object* object = Make(Fenra::GameObject::kClassID);
    CachedPPtr<Fenra::GameObject> reference;
    // One pointer-sized word holds either an ID or, once resolved, a pointer. The ID here is
    // negative, so its sign must survive being stored there.
    reference.SetInstanceID(object->GetInstanceID());
    EXPECT_EQ(reference.GetInstanceID(), object->GetInstanceID());
    EXPECT_EQ(reference.Get(), object);
    EXPECT_FALSE(reference.HoldsInstanceID());
    EXPECT_EQ(reference.GetInstanceID(), object->GetInstanceID()) << "a held pointer still answers its ID";
}

TEST_F(InstanceIDTest, ReferencesLoadFileObjectsButNotDestroyedRuntimeObjects)
{
    m_Files.available[20] = Fenra::GameObject::kClassID;
    PPtr<Fenra::GameObject> fileReference = PPtr<Fenra::GameObject>::FromInstanceID(20);
    // The first Get misses the map and asks the provider, whose new object enters the map; the
    // second Get finds it there.
    Fenra::GameObject* loaded = fileReference.Get();
    ASSERT_NE(loaded, nullptr);
    Keep(loaded);
    EXPECT_EQ(m_Files.loads, std::vector<int32_t>{20});
    EXPECT_EQ(fileReference.Get(), loaded);
    EXPECT_EQ(m_Files.loads.size(), 1u) << "a loaded object is found without the files";

    Object* runtime = Object::CreateByClassID(Fenra::GameObject::kClassID);
    PPtr<Object> runtimeReference(runtime);
    // Destruction removes the map entry, and LoadObjectByInstanceID refuses IDs of 0 or below, so
    // the reference reads as null without a request to the provider.
    DestroyObjectImmediate(runtime);
    EXPECT_EQ(runtimeReference.Get(), nullptr);
    EXPECT_EQ(m_Files.loads.size(), 1u) << "negative IDs are not asked of the files";
}

TEST_F(InstanceIDTest, TypedReferenceToAnObjectOfAnotherClassIsNullAndReportedOnce)
{
    LogRecorder log;
    Object* texture = Make(kTexture2DClassID);
    PPtr<Fenra::Component> reference = PPtr<Fenra::Component>::FromInstanceID(texture->GetInstanceID());
    // Three reads fail, two here and one through the cached reference, yet they leave a single log
    // entry: the two kinds of reference share the record of what has been reported.
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(reference.Get(), nullptr);
    CachedPPtr<Fenra::Component> cached;
    cached.SetInstanceID(texture->GetInstanceID());
    EXPECT_EQ(cached.Get(), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "A reference to a Component finds a Texture2D (instance ID " +
                                            std::to_string(texture->GetInstanceID()) +
                                            "); the reference reads as null.");
    EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());

    // Derived classes pass: a box collider is a component, and anything is an Object.
    Object* collider = Make(kBoxColliderClassID);
    EXPECT_EQ(PPtr<Fenra::Component>(static_cast<Fenra::Component*>(collider)).Get(), collider);
    // The same texture resolves through a reference to its base type, and the log does not grow.
    EXPECT_EQ(PPtr<Object>::FromInstanceID(texture->GetInstanceID()).Get(), texture);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(InstanceIDTest, AnObjectLoadedAgainUnderItsInstanceIDIsReportedAgain)
{
    // A level unloaded and loaded again gives its objects the same instance IDs; a deleted object's report must
    // not silence the next one's (nor stay in memory after it).
    LogRecorder log;
    for (int load = 0; load < 2; ++load)
    {
        Object* texture = Object::CreateByClassID(kTexture2D, 40);
        EXPECT_EQ(PPtr<Fenra::Component>::FromInstanceID(40).Get(), nullptr);
        EXPECT_EQ(PPtr<Fenra::Component>::FromInstanceID(40).Get(), nullptr);
        // Removing the object from the map also calls PPtrDetail::ForgetObject(40), which lets the
        // next object under this ID be reported. Two loads with two failed reads each thus give
        // two entries, not one or four.
        DestroyObjectImmediate(texture);
    }
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, log.Entries()[1].message);
    EXPECT_EQ(log.Entries()[1].instanceID, 40);
}

TEST_F(InstanceIDTest, ReferenceTypeNamesNameTheClass)
{
    EXPECT_STREQ(PPtr<Fenra::GameObject>::GetTypeString(), "PPtr<GameObject>");
    EXPECT_STREQ(CachedPPtr<Fenra::Component>::GetTypeString(), "PPtr<Component>");
    // Compares the addresses, not the text, so it holds only if both calls return the same stored
    // string.
    EXPECT_EQ(PPtr<Object>::GetTypeString(), PPtr<Object>::GetTypeString()) << "built once and kept";
}

TEST_F(InstanceIDTest, DestroyMarksPersistentObjectsDestroyedButUnloadDoesNot)
{
    Object* persistent = Object::CreateByClassID(Fenra::GameObject::kClassID, 40);
    // DestroyObjectImmediate tells the provider only about persistent objects, so without this the
    // {40, true} record would be absent.
    Object::SetPersistent(persistent, true);
    EXPECT_TRUE(persistent->IsPersistent());
    DestroyObjectImmediate(persistent);
    EXPECT_EQ(InstanceIDToObject(40), nullptr);

    Object::CreateByClassID(Fenra::GameObject::kClassID, 42);
    // Unloading goes by ID and tells the provider whether or not the object is marked persistent;
    // this one never was.
    UnloadObjectByInstanceID(42);
    EXPECT_EQ(InstanceIDToObject(42), nullptr);

    Object* runtime = Object::CreateByClassID(Fenra::GameObject::kClassID);
    DestroyObjectImmediate(runtime);
    DestroyObjectImmediate(nullptr);

    const std::vector<std::pair<int32_t, bool>> expected = {{40, true}, {42, false}};
    EXPECT_EQ(m_Files.unpersisted, expected) << "a run-time object is not the files' business";
}

TEST_F(InstanceIDTest, AvailabilityAndLoadedFilters)
{
    Object* loaded = Make(Fenra::GameObject::kClassID, 60);
    m_Files.available[62] = Fenra::GameObject::kClassID;
    EXPECT_TRUE(Object::IsInstanceIDAvailable(60));
    EXPECT_TRUE(Object::IsInstanceIDAvailable(62));
    EXPECT_FALSE(Object::IsInstanceIDAvailable(64));
    EXPECT_FALSE(Object::IsInstanceIDAvailable(0));

    // ID 60 appears twice and both places are cleared. 62 stays because only loaded objects count
    // here, not ones the provider could load. Entries are zeroed in place, so {60, 62, 60, 64}
    // becomes {0, 62, 0, 64}.
    int32_t ids[] = {60, 62, loaded->GetInstanceID(), 64};
    Object::ClearLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 62);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], 64);
}

TEST_F(InstanceIDTest, FindAllDerivedObjectsWalksTheMap)
{
    Object* box = Make(kBoxColliderClassID);
    Object* texture = Make(kTexture2DClassID);
    std::vector<int32_t> ids;
    // The exact count relies on no object of a matching class being left over from another test,
    // since the list is shared by the whole process.
    EXPECT_EQ(Object::FindAllDerivedObjects(56, &ids), 1);
    EXPECT_EQ(ids, std::vector<int32_t>{box->GetInstanceID()});
    std::vector<Object*> named;
    EXPECT_GE(Object::FindAllDerivedObjectPointers(130, named), 1);
    EXPECT_NE(std::find(named.begin(), named.end(), texture), named.end());
    EXPECT_EQ(std::find(named.begin(), named.end(), box), named.end());
}

// The finds walk a packed list of the mapped objects: taking objects out of its middle and its end, a second object
// under a mapped ID and an object registered twice leave it holding each mapped object exactly once.
TEST_F(InstanceIDTest, FindsSeeEachMappedObjectOnceAfterDeletionsAndRefusedEntries)
{
    std::vector<Object*> boxes;
    for (int i = 0; i < 6; i++)
        boxes.push_back(Object::CreateByClassID(kBoxColliderClassID, 0));
    Object* duplicate = Object::CreateByClassID(kBoxColliderClassID, boxes[2]->GetInstanceID());
    // The ID is already mapped, so the call returns before it touches the object's list index or
    // adds it to the list a second time.
    Object::RegisterInstanceID(boxes[3]);
    Object::DeleteObjectLocked(duplicate);
    // With the six boxes alone in the list, removing 1 moves 5 into its place: 0 5 2 3 4. Removing
    // 5 moves 4 there: 0 4 2 3. Removing 0 moves 3 to the front: 3 4 2. Each step works only if
    // the moved box's index was updated.
    for (int i : {1, 5, 0})
        DestroyObjectImmediate(boxes[i]);
    Object* late = Make(kBoxColliderClassID);

    std::vector<int32_t> found;
    EXPECT_EQ(Object::FindAllDerivedObjects(kBoxColliderClassID, &found), 4);
    // Filling gaps from the end changes the list's order, so both sides are sorted before they are
    // compared.
    std::sort(found.begin(), found.end());
    std::vector<int32_t> expected = {boxes[2]->GetInstanceID(), boxes[3]->GetInstanceID(), boxes[4]->GetInstanceID(),
                                     late->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    for (int i : {2, 3, 4})
        DestroyObjectImmediate(boxes[i]);
    // The find appends to the vector, so the earlier results have to be cleared first.
    found.clear();
    EXPECT_EQ(Object::FindAllDerivedObjects(kBoxColliderClassID, &found), 1);
    EXPECT_EQ(found, std::vector<int32_t>{late->GetInstanceID()});
}

TEST_F(InstanceIDTest, OtherThreadsLookUpUnderTheLockAndReadOnTheirOwnThread)
{
    m_Files.available[80] = Fenra::GameObject::kClassID;
    Object* found = nullptr;
    // Off the main thread the map is searched under its lock, and a miss goes to
    // LoadObjectThreaded instead of LoadObject. The join makes both the result and the provider's
    // list readable here.
    std::thread worker([&] { found = FindOrLoadObjectByInstanceID(80); });
    worker.join();
    ASSERT_NE(found, nullptr);
    Keep(found);
    EXPECT_EQ(m_Files.threadedLoads, std::vector<int32_t>{80});
    EXPECT_TRUE(m_Files.loads.empty());

    EXPECT_EQ(FindOrLoadObjectByInstanceID(80), found) << "the object is in the map now";
    m_Files.available[82] = Fenra::GameObject::kClassID;
    Object* mainThread = FindOrLoadObjectByInstanceID(82);
    Keep(mainThread);
    EXPECT_EQ(m_Files.loads, std::vector<int32_t>{82});
}

// [SECTION] The managed wrapper

namespace
{
    // The handle functions below capture nothing and so keep their state here; SetUp resets it for
    // each test.
    std::vector<std::string> s_HandleCalls;
    std::map<uint32_t, ScriptingObjectLayout*> s_Handles;
    // Starts at 1 because a scripting handle of 0 means the object has none.
    uint32_t s_NextHandle = 1;

    // Strong and weak handles draw on one counter, so a number identifies a single handle within a
    // test and the log shows the order of calls, as in "strong1", "weak2", "free1".
    uint32_t NewHandle(ScriptingObjectLayout* object, const char* kind)
    {
        const uint32_t handle = s_NextHandle++;
        s_Handles[handle] = object;
        s_HandleCalls.push_back(std::string(kind) + std::to_string(handle));
        return handle;
    }

    // Adds fake garbage-collector handles to the fixture. The wrappers in these tests are locals,
    // so the link must be gone before the body ends: destroying a linked object writes to its
    // wrapper.
    class ScriptingLinkTest : public InstanceIDTest
    {
    protected:
        void SetUp() override
        {
            InstanceIDTest::SetUp();
            s_HandleCalls.clear();
            s_Handles.clear();
            s_NextHandle = 1;
            ScriptingGCHandleFunctions functions;
            functions.newStrongPinned = [](ScriptingObjectLayout* o) { return NewHandle(o, "strong"); };
            functions.newWeakTrackResurrection = [](ScriptingObjectLayout* o) { return NewHandle(o, "weak"); };
            functions.getTarget = [](uint32_t handle) { return s_Handles[handle]; };
            functions.free = [](uint32_t handle)
            {
                s_Handles.erase(handle);
                s_HandleCalls.push_back("free" + std::to_string(handle));
            };
            SetScriptingGCHandleFunctions(functions);
        }
        // The fake functions are taken out before the base class destroys the remaining objects
        // and clears the provider, the reverse of the order in SetUp.
        void TearDown() override
        {
            SetScriptingGCHandleFunctions(ScriptingGCHandleFunctions());
            InstanceIDTest::TearDown();
        }
    };
} // namespace

TEST(ScriptingObjectLayout, InstanceIDFollowsTheHeaderThenAPointer)
{
    // With 64-bit pointers the offsets are 16 and 24: the ID's slot is padded to the width of a
    // pointer.
    EXPECT_EQ(offsetof(ScriptingObjectLayout, instanceID), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(ScriptingObjectLayout, cachedPtr), 2 * sizeof(void*) + sizeof(void*));
}

TEST_F(ScriptingLinkTest, WrapperIsHeldStronglyAndUnlinkedOnRelease)
{
    Object* object = Make(Fenra::GameObject::kClassID);
    ScriptingObjectLayout wrapper{{nullptr, nullptr}, object->GetInstanceID(), object};
    Object::SetCachedScriptingObject(object, &wrapper);
    EXPECT_EQ(object->GetCachedScriptingObject(), &wrapper);
    EXPECT_EQ(object->GetScriptingHandle(), 1u);

    // Passing null releases the link from both sides: the wrapper's pointer is cleared, and the
    // handle is freed and reset to 0.
    Object::SetCachedScriptingObject(object, nullptr);
    EXPECT_EQ(wrapper.cachedPtr, nullptr) << "the wrapper no longer points at the object";
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetScriptingHandle(), 0u);
    EXPECT_EQ(s_HandleCalls, (std::vector<std::string>{"strong1", "free1"}));
}

TEST_F(ScriptingLinkTest, DestroyingTheObjectUnlinksItsWrapper)
{
    Object* object = Object::CreateByClassID(Fenra::GameObject::kClassID);
    ScriptingObjectLayout wrapper{{nullptr, nullptr}, object->GetInstanceID(), object};
    Object::SetCachedScriptingObject(object, &wrapper);
    // The wrapper outlives its object here, so destruction itself has to clear the pointer back
    // and free the handle.
    DestroyObjectImmediate(object);
    EXPECT_EQ(wrapper.cachedPtr, nullptr);
    EXPECT_EQ(s_HandleCalls, (std::vector<std::string>{"strong1", "free1"}));
}

TEST_F(ScriptingLinkTest, WeakHandleIsRestoredWhileTheWrapperLives)
{
    Object* object = Make(Fenra::GameObject::kClassID);
    ScriptingObjectLayout wrapper{{nullptr, nullptr}, object->GetInstanceID(), object};
    Object::SetCachedScriptingObject(object, &wrapper);
    Object::MakeScriptingHandleWeak(object);
    EXPECT_EQ(object->GetCachedScriptingObject(), &wrapper);
    EXPECT_TRUE(Object::RestoreStrongScriptingHandle(object));
    // The weak handle is made before the strong one is freed, so the wrapper is never without a
    // handle on the way down. On the way back the weak handle is freed first, and its target must
    // be read before that.
    EXPECT_EQ(s_HandleCalls, (std::vector<std::string>{"strong1", "weak2", "free1", "free2", "strong3"}));
    EXPECT_EQ(object->GetScriptingHandle(), 3u);

    // The collector took the wrapper: nothing to restore.
    Object::MakeScriptingHandleWeak(object);
    // Clearing the target of the current weak handle, number 4 by now, imitates a collected
    // wrapper. The restore then fails and drops the handle, which leaves the last call with
    // nothing to look at.
    s_Handles[object->GetScriptingHandle()] = nullptr;
    EXPECT_FALSE(Object::RestoreStrongScriptingHandle(object));
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetScriptingHandle(), 0u);
    EXPECT_FALSE(Object::RestoreStrongScriptingHandle(object)) << "no handle, nothing to do";
}
