/*
 * Exercises the handles between native objects and managed ones against a running Mono runtime:
 * linking, resolving, racing, destruction and assembly reload, then native record handles, lists,
 * finds by type, arrays and boxed booleans. The fixture starts the native class registry, then the
 * script host, and loads the engine and test assemblies. Objects made through NewGameObject are
 * noted by ID and destroyed after each test. Several checks read the managed object's memory
 * through Layout to see both ends of a link.
 */
#include "Runtime/Scripting/ScriptingObjects.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/MonoLayouts.h"

#include <atomic>
#include <thread>

using namespace ScriptHostTesting;

namespace
{
    // The engine's own class registry and messages, with the engine and test assemblies loaded over them.
    class ScriptingObjectsTest : public ScriptHostTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ScriptHostTest::SetUp();
            NativeClassTables::FillFromEngine();
            LoadTestAssemblies();
            // Drops what start-up logged, so that the log checks see only the messages of the test
            // itself.
            Entries().clear();
        }

        void TearDown() override
        {
            // Tests destroy some themselves: go by ID, which no longer resolves for those.
            for (int32_t instanceID : m_CreatedIDs)
                DestroyObjectImmediate(InstanceIDToObject(instanceID));
            ScriptHostTest::TearDown();
        }

        // The ID is noted for TearDown, so a test needs no clean-up of its own.
        Fenra::GameObject* NewGameObject(const char* name, bool active = true)
        {
            Fenra::GameObject* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            gameObject->SetName(name);
            if (active)
                gameObject->Activate();
            m_CreatedIDs.push_back(gameObject->GetInstanceID());
            return gameObject;
        }

        static ScriptingObjectLayout* Layout(MonoObject* managed)
        {
            return reinterpret_cast<ScriptingObjectLayout*>(managed);
        }

        MonoReflectionType* TypeOf(int32_t classID)
        {
            return mono_type_get_object(mono_domain_get(),
                                        mono_class_get_type(m_Manager->ClassIDToScriptClass(classID)));
        }

        std::vector<int32_t> m_CreatedIDs;
    };

    TEST_F(ScriptingObjectsTest, OneWrapperPerObject)
    {
        Fenra::GameObject* gameObject = NewGameObject("Wrapped");
        MonoObject* first = ObjectToManagedWrapper(gameObject);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ObjectToManagedWrapper(gameObject), first) << "the second request gives the same object";
        EXPECT_EQ(InstanceIDToManagedWrapper(gameObject->GetInstanceID()), first);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(first)), "GameObject");
        EXPECT_EQ(Layout(first)->instanceID, gameObject->GetInstanceID());
        EXPECT_EQ(Layout(first)->cachedPtr, gameObject);
        EXPECT_EQ(gameObject->GetCachedScriptingObject(), Layout(first));
        EXPECT_NE(gameObject->GetScriptingHandle(), 0u) << "the native object holds its wrapper with a GC handle";
        EXPECT_EQ(InstanceIDToManagedWrapper(0), nullptr);
        EXPECT_EQ(ObjectToManagedWrapper(nullptr), nullptr);
    }

    // Eight threads ask for the same object's first wrapper at once, in twenty rounds with a new
    // object each, to hit the moment between the check for a wrapper and the linking of one.
    // Losing threads make a spare wrapper and must still return the winner's.
    TEST_F(ScriptingObjectsTest, RacingThreadsEndWithOneWrapper)
    {
        constexpr int kThreads = 8;
        for (int round = 0; round < 20; ++round)
        {
            Fenra::GameObject* gameObject = NewGameObject("Raced");
            std::atomic<int> ready{0};
            MonoObject* results[kThreads] = {};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
            {
                threads.emplace_back(
                    [&, t]
                    {
                        // A thread has to be attached before it touches managed objects; attaching
                        // ahead of the barrier keeps that cost from spreading the starts.
                        MonoThread* thread = mono_thread_attach(mono_get_root_domain());
                        ready.fetch_add(1);
                        // Spins until all eight have arrived, so that the requests below overlap
                        // as much as possible.
                        while (ready.load() < kThreads)
                        {
                        }
                        results[t] = ObjectToManagedWrapper(gameObject);
                        mono_thread_detach(thread);
                    });
            }
            for (std::thread& thread : threads)
                thread.join();
            // The wrapper is pinned by the native object's handle, so raw addresses from different
            // threads can be compared.
            for (int t = 0; t < kThreads; ++t)
                EXPECT_EQ(results[t], results[0]) << "thread " << t << " of round " << round;
            EXPECT_EQ(gameObject->GetCachedScriptingObject(), Layout(results[0]));
        }
    }

    TEST_F(ScriptingObjectsTest, ConvertersResolveByPointerThenByID)
    {
        Fenra::GameObject* gameObject = NewGameObject("Resolved");
        MonoObject* managed = ObjectToManagedWrapper(gameObject);
        EXPECT_EQ(ManagedWrapperToObject(managed), gameObject) << "by the cached pointer";
        EXPECT_EQ(ManagedWrapperToObjectOfClass<Fenra::GameObject>(managed), gameObject);
        EXPECT_EQ(ManagedWrapperToObjectOfClass<Fenra::Component>(managed), nullptr) << "a converter tests the class";

        // Without the pointer, resolving has to take the instance ID path; the pointer is then put
        // back so that the link is whole again for destruction.
        Layout(managed)->cachedPtr = nullptr;
        EXPECT_EQ(ManagedWrapperToObject(managed), gameObject) << "by the instance ID when no pointer is cached";
        Layout(managed)->cachedPtr = gameObject;

        EXPECT_EQ(ManagedWrapperToObject(nullptr), nullptr);
        // MonoObjectNew runs no constructor, so both the ID and the pointer are still zero.
        EXPECT_EQ(ManagedWrapperToObject(MonoObjectNew(m_Manager->ClassIDToScriptClass(1))), nullptr)
            << "a handle never linked (ID 0)";
    }

    TEST_F(ScriptingObjectsTest, DestroyedObjectsNoLongerResolve)
    {
        Fenra::GameObject* gameObject = NewGameObject("Destroyed");
        const int32_t instanceID = gameObject->GetInstanceID();
        MonoObject* managed = ObjectToManagedWrapper(gameObject);
        MonoObject* other = ObjectToManagedWrapper(NewGameObject("Other"));
        EXPECT_FALSE(CompareBaseObjectsNative(managed, other));
        EXPECT_TRUE(CompareBaseObjectsNative(managed, managed));

        // After this the handle outlives its object: the pointer is null but the ID is not 0, so
        // ManagedWrapperToObject still tries a lookup by ID and gets null from it.
        DestroyObjectImmediate(gameObject);
        EXPECT_EQ(Layout(managed)->cachedPtr, nullptr) << "destruction clears the cached pointer";
        EXPECT_EQ(Layout(managed)->instanceID, instanceID) << "and keeps the ID";
        EXPECT_EQ(ManagedWrapperToObject(managed), nullptr);
        EXPECT_TRUE(CompareBaseObjectsNative(managed, nullptr)) << "a destroyed object equals null";
        EXPECT_FALSE(CompareBaseObjectsNative(managed, other)) << "and differs from a live one";
        EXPECT_TRUE(CompareBaseObjectsNative(nullptr, nullptr));
    }

    TEST_F(ScriptingObjectsTest, ScriptComponentsGetNoWrapperFromTheEngine)
    {
        // Made without a script instance, so there is no cached handle to return and the request
        // reaches the test for the script component's class.
        Object* script = ObjectTest::Create(NativeClassTables::kMonoBehaviourClassID);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(ObjectToManagedWrapper(script), nullptr) << "a script component's handle is its script instance";
        DestroyObjectImmediate(script);
    }

    TEST_F(ScriptingObjectsTest, LoadingAssembliesAgainUnlinksEveryWrapper)
    {
        Fenra::GameObject* gameObject = NewGameObject("Relinked");
        MonoObject* before = ObjectToManagedWrapper(gameObject);
        // A live script component during the reload is what the error expected at the end reports;
        // its ID is noted for TearDown.
        Object* script = ObjectTest::Create(NativeClassTables::kMonoBehaviourClassID);
        m_CreatedIDs.push_back(script->GetInstanceID());

        // Loads the same list again; the native object survives this, while its link to the old
        // wrapper does not.
        m_Manager->LoadAssemblies(m_Manager->GetAssembliesToLoad());
        EXPECT_EQ(Layout(before)->cachedPtr, nullptr) << "the old wrapper lets go";
        EXPECT_EQ(gameObject->GetCachedScriptingObject(), nullptr);
        MonoObject* after = ObjectToManagedWrapper(gameObject);
        EXPECT_NE(after, before) << "a new wrapper is made on the next request";
        EXPECT_TRUE(Logged("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0", LogType::Error));
    }

    // gcHandle is the slot NativeRefToManagedObject fills; 0 says that no handle has been made.
    struct NativeRecord
    {
        int value = 0;
        uint32_t gcHandle = 0;
    };

    TEST_F(ScriptingObjectsTest, HandleObjectsOfNativeRecords)
    {
        MonoClass* klass = m_Manager->FindEngineClass("AsyncOperation", false);
        NativeRecord record;
        EXPECT_EQ(NativeRefToManagedObject(nullptr, record.gcHandle, klass), nullptr);
        MonoObject* first = NativeRefToManagedObject(&record, record.gcHandle, klass);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(record.gcHandle, 0u) << "the record holds its handle object";
        EXPECT_EQ(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(first)->nativePtr, &record);
        EXPECT_EQ(NativeRefToManagedObject(&record, record.gcHandle, klass), first) << "while it lives, the same one";
        // NativeRefToManagedObject leaves the handle to the record's owner, so the test frees it.
        mono_gchandle_free(record.gcHandle);
    }

    TEST_F(ScriptingObjectsTest, ListItemsField)
    {
        // The type code of an ArrayList is not that of a generic instance, so the first condition
        // already refuses it.
        MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections", "ArrayList");
        EXPECT_EQ(GetListItemsField(mono_type_get_type(mono_class_get_type(list)), list), nullptr)
            << "a list that is no generic List`1";

        // A writable array, since Mono's parser takes a non-const string and may change it.
        char name[] = "System.Collections.Generic.List`1[System.Int32]";
        MonoType* type = mono_reflection_type_from_name(name, mono_get_corlib());
        ASSERT_NE(type, nullptr);
        MonoClass* listOfInt = mono_class_from_mono_type(type);
        MonoClassField* items = GetListItemsField(mono_type_get_type(mono_class_get_type(listOfInt)), listOfInt);
        ASSERT_NE(items, nullptr);
        EXPECT_STREQ(mono_field_get_name(items), "_items");
        // The same class that passed above, now refused by the type code alone.
        EXPECT_EQ(GetListItemsField(MONO_TYPE_CLASS, listOfInt), nullptr) << "the type code must say generic";
    }

    TEST_F(ScriptingObjectsTest, FindsByMode)
    {
        // Active passes every mode. Inactive and Asset are missing from SceneObjects, and Hidden,
        // though active, shows up only with All. The results list the latest object first, which
        // matches ascending order because later objects here get lower IDs.
        Fenra::GameObject* active = NewGameObject("Active");
        Fenra::GameObject* inactive = NewGameObject("Inactive", false);
        Fenra::GameObject* asset = NewGameObject("Asset", false);
        Object::SetPersistent(asset, true);
        Fenra::GameObject* hidden = NewGameObject("Hidden");
        hidden->SetHideFlags(4);

        auto names = [](MonoArray* array)
        {
            std::vector<std::string> result;
            for (size_t i = 0; i < GetManagedArrayLengthOrZero(array); ++i)
                result.push_back(ManagedWrapperToObject(mono_array_get(array, MonoObject*, i))->GetName());
            return result;
        };
        MonoReflectionType* type = TypeOf(Fenra::GameObject::kClassID);
        EXPECT_EQ(names(FindAllObjectsOfType(type, FindObjectsMode::SceneObjects)), std::vector<std::string>{"Active"});
        EXPECT_EQ(names(FindAllObjectsOfType(type, FindObjectsMode::IncludingAssets)),
                  (std::vector<std::string>{"Asset", "Inactive", "Active"}))
            << "assets and inactive objects too, in ascending ID order, but not hidden ones";
        EXPECT_EQ(names(FindAllObjectsOfType(type, FindObjectsMode::All)),
                  (std::vector<std::string>{"Hidden", "Asset", "Inactive", "Active"}));
        EXPECT_EQ(
            mono_object_get_class(reinterpret_cast<MonoObject*>(FindAllObjectsOfType(type, FindObjectsMode::All))),
            mono_array_class_get(m_Manager->ClassIDToScriptClass(1), 1))
            << "an array of the requested type";
        (void)active;
        (void)inactive;
    }

    // Each refusal gives a null array and an error in the log: one for a missing type, one for a
    // real type outside the engine's object classes, with its name in the message.
    TEST_F(ScriptingObjectsTest, FindsRefuseTypesThatAreNoEngineObjects)
    {
        EXPECT_EQ(FindAllObjectsOfType(nullptr, FindObjectsMode::SceneObjects), nullptr);
        EXPECT_TRUE(Logged("FindAllObjectsOfType: Invalid Type", LogType::Error));
        MonoReflectionType* stringType =
            mono_type_get_object(mono_domain_get(), mono_class_get_type(mono_get_string_class()));
        EXPECT_EQ(FindAllObjectsOfType(stringType, FindObjectsMode::SceneObjects), nullptr);
        EXPECT_TRUE(Logged("FindAllObjectsOfType: The type has to be derived from FenraEngine.Object. Type is String.",
                           LogType::Error));
    }

    TEST_F(ScriptingObjectsTest, Arrays)
    {
        MonoArray* plain = CreateScriptingArray(mono_get_int32_class(), 3);
        EXPECT_EQ(GetManagedArrayLength(plain), 3u);
        const int32_t values[] = {4, 5, 6};
        MonoArray* copy = CreateScriptingArrayCopy(values, 3, mono_get_int32_class());
        ASSERT_EQ(GetManagedArrayLength(copy), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(mono_array_get(copy, int32_t, i), values[i]);
        // The null source wins over the count of 3.
        EXPECT_EQ(GetManagedArrayLength(CreateScriptingArrayCopy(nullptr, 3, mono_get_int32_class())), 0u);
        EXPECT_EQ(GetManagedArrayLengthOrZero(nullptr), 0u);

        MonoArray* grid = CreateManagedArray2D(2, 3, mono_get_single_class());
        EXPECT_EQ(mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(grid))), 2);
        // The length covers all dimensions: 2 * 3 = 6 here and 2 * 3 * 4 = 24 for the cube.
        EXPECT_EQ(GetManagedArrayLength(grid), 6u);
        MonoArray* cube = CreateManagedArray3D(2, 3, 4, mono_get_single_class());
        EXPECT_EQ(mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(cube))), 3);
        EXPECT_EQ(GetManagedArrayLength(cube), 24u);
    }

    TEST_F(ScriptingObjectsTest, BoxedBooleans)
    {
        MonoBoolean yes = 1;
        MonoBoolean no = 0;
        // Nonzero like true, but boxed as Int32, so the class test must refuse it.
        int32_t one = 1;
        EXPECT_TRUE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
        EXPECT_FALSE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
        EXPECT_FALSE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)))
            << "only a Boolean counts";
        EXPECT_FALSE(IsManagedBooleanTrue(nullptr));
    }
} // namespace
