/*
 * Runs AwakeQueue on objects that append their instance ID to a shared list when AfterLoad is
 * called, then compares the list with the expected order. Each test clears the list first and
 * deletes its objects itself. The classes are imitated by reporting a chosen class ID, and a small
 * provider plays the part of the object files for IDs that have to be loaded again.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/AwakeQueue.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<int32_t> s_Awoken;

    /// An object of any class of the table that records its AfterLoad.
    template <class Base> class Awakened : public Base
    {
    public:
        Awakened(int32_t classID) : Base(&GetDefaultAllocator(), ObjectCreationMode::Normal), m_ClassID(classID) {}
        // The queue picks the bucket from this ID, so one C++ base can stand for any class that
        // the test needs.
        int32_t GetDynamicClassID() const override { return m_ClassID; }
        void AfterLoad(AfterLoadMode mode) override
        {
            // The mode given to the queue must reach the hook unchanged.
            EXPECT_EQ(mode, AfterLoadMode::LoadedOnLoadingThread);
            s_Awoken.push_back(this->GetInstanceID());
        }

    private:
        int32_t m_ClassID;
    };

    // Memory comes from the default allocator, the same one the constructor passes to the base, so
    // that DeleteWithAllocator can release it. The new ID is a runtime one, lower than those
    // handed out before.
    template <class Base> Object* Make(int32_t classID)
    {
        Object* object = new (GetDefaultAllocator().Allocate(sizeof(Awakened<Base>))) Awakened<Base>(classID);
        Object::AssignNewInstanceID(object);
        return object;
    }

    /// Loads "from its file" any positive ID it is asked for, as a plain asset.
    class ReloadingProvider : public PersistentObjectProvider
    {
    public:
        // The provider is installed for exactly its own lifetime, so it has to live until the
        // queue has run.
        ReloadingProvider() { Object::SetPersistentObjectProvider(this); }
        ~ReloadingProvider() override { Object::SetPersistentObjectProvider(nullptr); }
        Object* LoadObject(int32_t instanceID) override
        {
            Object* object =
                new (GetDefaultAllocator().Allocate(sizeof(Awakened<NamedObject>))) Awakened<NamedObject>(21);
            // The ID is set before registration because RegisterInstanceID receives nothing but
            // the object.
            object->SetInstanceID(instanceID);
            Object::RegisterInstanceID(object);
            // The list counts the loads and gives the test the pointers it has to delete; the
            // provider deletes none.
            loaded.push_back(object);
            return object;
        }
        Object* LoadObjectThreaded(int32_t instanceID) override { return LoadObject(instanceID); }
        bool IsObjectAvailable(int32_t) override { return true; }
        void MakeObjectUnpersistent(int32_t, bool) override {}
        std::vector<Object*> loaded;
    };
} // namespace

// The objects are made and added with the script first and the manager last, close to the reverse
// of the expected order, so neither creation order nor adding order could pass.
TEST(AwakeQueue, AwakesAssetsRigidBodiesGameObjectsTerrainDataThenScripts)
{
    ObjectTest::StartClassRegistry();
    s_Awoken.clear();
    Object* script = Make<Fenra::Component>(114);
    Object* collider = Make<Fenra::Component>(65);
    Object* terrain = Make<NamedObject>(156);
    Object* gameObject = Make<EditorExtension>(1);
    Object* body = Make<Fenra::Component>(54);
    Object* material = Make<NamedObject>(21);
    Object* manager = Make<GlobalGameManager>(5);

    AwakeQueue queue;
    queue.Reserve(8);
    for (Object* object : {script, collider, terrain, gameObject, body, material, manager})
        queue.Add(*object, 7, 1);
    // The script was added first but went to its own bucket, so the first entry here is the
    // collider.
    EXPECT_EQ(queue.GetBucket(AwakeQueue::Bucket::Components)[0].extra, 7u) << "the caller's word is kept";
    queue.AwakeAll(AfterLoadMode::LoadedOnLoadingThread);

    // Runtime IDs count down, so inside a bucket the later-made object comes first.
    const std::vector<int32_t> expected = {
        manager->GetInstanceID(),    material->GetInstanceID(), // data objects
        body->GetInstanceID(),                                  // rigid bodies
        gameObject->GetInstanceID(), collider->GetInstanceID(), // game objects and components, ascending IDs
        terrain->GetInstanceID(),                               // terrain data
        script->GetInstanceID(),                                // scripts
    };
    EXPECT_EQ(s_Awoken, expected);

    for (Object* object : {script, collider, terrain, gameObject, body, material, manager})
        Object::DeleteWithAllocator(object);
}

// The older object has the higher ID, so a sorted run would call the newer one first. The expected
// order comes out only if sorting is skipped.
TEST(AwakeQueue, UnsortedKeepsTheOrderOfAdding)
{
    ObjectTest::StartClassRegistry();
    s_Awoken.clear();
    Object* older = Make<Fenra::Component>(65);
    Object* newer = Make<Fenra::Component>(65);
    AwakeQueue queue;
    queue.Add(*older);
    queue.Add(*newer);
    queue.AwakeAllUnsorted(AfterLoadMode::LoadedOnLoadingThread);
    EXPECT_EQ(s_Awoken, (std::vector<int32_t>{older->GetInstanceID(), newer->GetInstanceID()}));
    Object::DeleteWithAllocator(older);
    Object::DeleteWithAllocator(newer);
}

TEST(AwakeQueue, DestroyedRuntimeObjectsAreSkippedAndFileObjectsLoadedAgain)
{
    ObjectTest::StartClassRegistry();
    ReloadingProvider provider;
    s_Awoken.clear();
    Object* runtime = Make<NamedObject>(21);
    Object* fromFile = Make<NamedObject>(21);
    Object::DeleteWithAllocator(fromFile);
    // Calling the provider directly gives a registered object with a positive ID, which marks it
    // as one that can be read from a file.
    fromFile = provider.LoadObject(10002); // as the loader would have made it
    Object* kept = Make<NamedObject>(21);

    AwakeQueue queue;
    queue.Add(*runtime);
    queue.Add(*fromFile);
    queue.Add(*kept);
    // Both are destroyed while their IDs are still queued, so the queue has to find out for itself
    // which one can come back.
    Object::DeleteWithAllocator(runtime);
    Object::DeleteWithAllocator(fromFile);
    // Forgets the first load, whose object is gone, so that the list holds only what AwakeAll
    // causes.
    provider.loaded.clear();
    queue.AwakeAll(AfterLoadMode::LoadedOnLoadingThread);

    ASSERT_EQ(provider.loaded.size(), 1u) << "only the positive ID is asked of the files";
    // Three entries give two calls: the destroyed runtime object resolves to nothing, the kept one
    // has a negative ID and sorts first, and 10002 follows once it is reloaded.
    EXPECT_EQ(s_Awoken, (std::vector<int32_t>{kept->GetInstanceID(), 10002}))
        << "file objects (positive IDs) come after runtime objects";
    Object::DeleteWithAllocator(kept);
    // The reloaded object is a new one made during the run, so it is reached through the
    // provider's list; `fromFile` still points to the destroyed one.
    Object::DeleteWithAllocator(provider.loaded[0]);
}
