/*
 * Runs the unloading pass on objects read from a small asset file and checks which of them are
 * still registered afterwards. Objects are named by their path ID in "shared.assets": Load reads
 * one in, while IDOf gives only its instance ID, so a test can ask whether an object is loaded
 * without bringing it back. For wrappers, a fake managed heap of static tables replaces the handle
 * functions and the collection service; it has to be installed before a wrapper is attached, so
 * that the handle comes from its table.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace LoadingTest;

namespace
{
    constexpr int32_t kSharedTextureClassID = 28;

    /// A managed heap of wrappers: script variables hold some; a collection frees every other wrapper that only
    /// weak handles reach.
    struct FakeManagedHeap
    {
        struct Handle
        {
            // Null once a collection has freed the wrapper; the handle itself stays in the table
            // until it is released.
            ScriptingObjectLayout* target;
            bool weak;
        };
        static inline std::map<uint32_t, Handle> handles;
        static inline std::set<ScriptingObjectLayout*> scriptVariables;
        // Starts at 1, which leaves 0 to mean no handle, and is not reset by Install, so a number
        // is never handed out twice.
        static inline uint32_t next = 1;
        static inline int collections = 0;

        static void Install()
        {
            handles.clear();
            scriptVariables.clear();
            collections = 0;
            ScriptingGCHandleFunctions functions;
            functions.newStrongPinned = [](ScriptingObjectLayout* object) { return Add(object, false); };
            functions.newWeakTrackResurrection = [](ScriptingObjectLayout* object) { return Add(object, true); };
            functions.getTarget = [](uint32_t handle)
            {
                // An unknown or released handle gives null, the same answer as a weak handle whose
                // target was collected.
                const auto found = handles.find(handle);
                return found != handles.end() ? found->second.target : nullptr;
            };
            functions.free = [](uint32_t handle) { handles.erase(handle); };
            SetScriptingGCHandleFunctions(functions);
            GetLoadingServices().collectGarbage = &Collect;
        }
        static void Uninstall() { SetScriptingGCHandleFunctions(ScriptingGCHandleFunctions()); }
        static uint32_t Add(ScriptingObjectLayout* object, bool weak)
        {
            handles[next] = {object, weak};
            return next++;
        }
        // The strong set must be complete before any weak handle is judged, since one wrapper can
        // have both kinds. A wrapper with only a weak handle loses it, while one that is also in
        // scriptVariables keeps it. No memory is freed, because the wrappers belong to the tests.
        static void Collect()
        {
            ++collections;
            std::set<ScriptingObjectLayout*> strong = scriptVariables;
            for (const auto& [id, handle] : handles)
            {
                if (!handle.weak)
                    strong.insert(handle.target);
            }
            for (auto& [id, handle] : handles)
            {
                if (handle.weak && strong.count(handle.target) == 0)
                    handle.target = nullptr;
            }
        }
    };

    // The logger's remembered stream is dropped before the capture and again at the end, so that
    // neither side writes to a stream kept from the other.
    class ConsoleCapture
    {
    public:
        ConsoleCapture()
        {
            LogInternal::ForgetConsoleStream();
            ::testing::internal::CaptureStdout();
        }
        // Call this exactly once per capture: reading the text also ends the redirection of
        // standard output.
        std::string Text() { return ::testing::internal::GetCapturedStdout(); }
        ~ConsoleCapture() { LogInternal::ForgetConsoleStream(); }
    };

    /// "shared.assets": textures 1 and 2, a material 3 marked "don't save" at run time by the tests, a prefab
    /// game object 4 with an asset user 5, and another prefab 6 with an asset user 7.
    void WriteAssets(LevelFixture& fixture)
    {
        FileBuilder shared;
        shared.Create(kSharedTextureClassID, 1).SetName("Used");
        shared.Create(kSharedTextureClassID, 2).SetName("Unused");
        shared.Create(kMaterialClassID, 3).SetName("Kept");
        shared.CreateGameObject("Prefab", 4, {AssetUser::kClassID}, false);
        shared.CreateGameObject("Forgotten prefab", 6, {AssetUser::kClassID}, false);
        fixture.Write(shared, "shared.assets");
    }

    Object* Load(LevelFixture& fixture, int32_t pathID)
    {
        return PPtr<Object>::FromInstanceID(fixture.Manager().InstanceIDForFileReference("shared.assets", pathID))
            .Get();
    }

    int32_t IDOf(LevelFixture& fixture, int32_t pathID)
    {
        return fixture.Manager().InstanceIDForFileReference("shared.assets", pathID);
    }

    // Makes m_Mesh the reference under test from the scene to the object. The tests put a texture
    // or a prefab game object there, since the trace follows the reference whatever its class.
    AssetUser& CreateSceneUser(Object* used)
    {
        Fenra::GameObject& gameObject = CreateGameObject("User", {"Transform"});
        AssetUser& user = *static_cast<AssetUser*>(::AddComponent(gameObject, AssetUser::kClassID));
        user.m_Mesh = used;
        return user;
    }
} // namespace

TEST(GarbageCollectSharedAssets, WhatTheSceneReachesSurvivesAndTheRestIsReadAgainLater)
{
    LevelFixture fixture;
    WriteAssets(fixture);
    Object* used = Load(fixture, 1);
    ASSERT_NE(Load(fixture, 2), nullptr);
    Object* prefab = Load(fixture, 4);
    // The components 5 and 7 are loaded explicitly, so that a null result later means unloaded and
    // not merely never read.
    ASSERT_NE(Load(fixture, 5), nullptr);
    ASSERT_NE(Load(fixture, 6), nullptr);
    ASSERT_NE(Load(fixture, 7), nullptr);
    Object* kept = Load(fixture, 3);
    kept->SetHideFlags(kHideFlagDontSave);
    CreateSceneUser(used);
    // The reference leads to the prefab's game object; its component 5 can survive only if the
    // trace goes on from there.
    AssetUser& prefabUser = CreateSceneUser(prefab);
    Fenra::GameObject* child = &CreateGameObject("Child", {"Transform"});
    // The parent's transform is marked without being followed, so the child must survive as a root
    // and not through this link.
    child->GetComponent<Transform>()->SetParent(prefabUser.GetGameObject()->GetComponent<Transform>());

    GarbageCollectSharedAssets(true);

    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 1)), used) << "referenced from a scene component";
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 2)), nullptr) << "nothing references it";
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 3)), kept) << "\"don't save\" objects are roots";
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 4)), prefab) << "a referenced prefab survives";
    EXPECT_NE(InstanceIDToObject(IDOf(fixture, 5)), nullptr) << "with its components";
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 6)), nullptr) << "an unreferenced prefab goes";
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 7)), nullptr) << "with its components";
    EXPECT_NE(InstanceIDToObject(child->GetInstanceID()), nullptr) << "children are roots of their own";

    Object* again = Load(fixture, 2);
    ASSERT_NE(again, nullptr) << "an unloaded asset is read again from its file";
    EXPECT_STREQ(again->GetName(), "Unused");
    EXPECT_EQ(again->GetInstanceID(), IDOf(fixture, 2)) << "under the same instance ID";
}

TEST(GarbageCollectSharedAssets, PrintsHowManyObjectsWentAndClosesTheFilesReadFromDisk)
{
    LevelFixture fixture;
    WriteAssets(fixture);
    ASSERT_NE(Load(fixture, 1), nullptr);
    ASSERT_NE(Load(fixture, 2), nullptr);
    // Counted after both textures are in; nothing refers to either, so the pass must lower the
    // count by exactly 2.
    const int32_t before = Object::FindAllDerivedObjects(Object::kClassID, nullptr);
    {
        ConsoleCapture console;
        GarbageCollectSharedAssets(true);
        const int32_t after = Object::FindAllDerivedObjects(Object::kClassID, nullptr);
        EXPECT_EQ(after, before - 2);
        EXPECT_EQ(console.Text(),
                  "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(after) +
                      ".\nUnloading 1 Unused Serialized files (Serialized files now loaded: 0 / "
                      "Dirty serialized files: 0)\n");
    }
    // With both textures gone, the stream they were read through has to be closed as well.
    EXPECT_FALSE(fixture.Manager().IsStreamOpen("shared.assets"));
    {
        ConsoleCapture console;
        GarbageCollectSharedAssets(true);
        // Searching backwards from position 0 makes this a test of how the text begins, so the
        // object count that follows does not matter.
        EXPECT_EQ(console.Text().rfind("\nUnloading 0 unused Assets", 0), 0u) << "nothing left to unload";
    }
}

TEST(GarbageCollectSharedAssets, StoresOfReferencesKeepNothingAlive)
{
    LevelFixture fixture;
    WriteAssets(fixture);
    Object* texture = Load(fixture, 1);
    ResourceManager& resources = GetResourceManager();
    // The only reference to the texture sits in the resource manager, which is a root but opts out
    // of tracing, so its container is not followed.
    resources.GetContainer().insert({"textures/used", PPtr<Object>(texture)});
    EXPECT_TRUE(resources.SkipsReferenceTracing());

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 1)), nullptr);
    // The entry holds an instance ID and not a pointer, so it outlives the texture. The different
    // capitals also show that the lookup ignores case.
    EXPECT_EQ(resources.GetPathRange("Textures/Used").first->second.GetInstanceID(), IDOf(fixture, 1))
        << "the store still names it";
    EXPECT_NE(resources.GetPathRange("textures/used").first->second.Get(), nullptr) << "and reads it again";
}

TEST(GarbageCollectSharedAssets, ObjectsHeldByScriptVariablesSurviveUntilDropped)
{
    LevelFixture fixture;
    WriteAssets(fixture);
    FakeManagedHeap::Install();
    Object* texture = Load(fixture, 1);
    // Object and wrapper are linked both ways by hand: the wrapper carries the ID and pointer, and
    // the object gets its handle from the fake heap. The wrapper lives on the stack, so it must
    // outlast both passes.
    ScriptingObjectLayout wrapper{};
    wrapper.instanceID = texture->GetInstanceID();
    wrapper.cachedPtr = texture;
    Object::SetCachedScriptingObject(texture, &wrapper);
    // No scene object refers to the texture, so this entry alone must carry it through the
    // collection.
    FakeManagedHeap::scriptVariables.insert(&wrapper);

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 1)), texture) << "a script variable holds it";
    EXPECT_EQ(FakeManagedHeap::collections, 1) << "one managed collection per pass";
    EXPECT_NE(texture->GetScriptingHandle(), 0u) << "the strong handle is back";
    EXPECT_FALSE(FakeManagedHeap::handles[texture->GetScriptingHandle()].weak);

    // Now only the handle that the pass makes weak leads to the wrapper, so the collection clears
    // it and the texture stays unmarked.
    FakeManagedHeap::scriptVariables.clear();
    GarbageCollectSharedAssets(true);
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 1)), nullptr) << "dropped by the script, unloaded";
    Object* again = Load(fixture, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetName(), "Used");
    FakeManagedHeap::Uninstall();
}

TEST(GarbageCollectSharedAssets, AnUnattachedUnreferencedScriptHearsItsDisableMessagesBeforeItGoes)
{
    LevelFixture fixture;
    // Static because the service is a plain function pointer, so the lambda cannot capture a
    // local; cleared below in case the test runs more than once in a process.
    static std::vector<int32_t> s_Disabled;
    s_Disabled.clear();
    GetLoadingServices().callDisableMessages = [](Object* script) { s_Disabled.push_back(script->GetInstanceID()); };
    // Has neither a game object nor a reference to it, which is the case the sweep deletes after
    // the disable messages.
    Object* loose = Object::CreateByClassID(kMonoBehaviourClassID);
    // Kept aside because the pass deletes the object, after which its pointer may not be read.
    const int32_t looseID = loose->GetInstanceID();
    Fenra::GameObject& holder = CreateGameObject("Holder", {"Transform"});
    Fenra::Component* attached = ObjectTest::Create<Fenra::Component>(kMonoBehaviourClassID);
    // The holder is a scene root, so this script is reached as its component and must get no
    // disable message.
    holder.AddComponentInternal(attached);

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(s_Disabled, std::vector<int32_t>{looseID});
    EXPECT_EQ(InstanceIDToObject(looseID), nullptr);
    EXPECT_EQ(InstanceIDToObject(attached->GetInstanceID()), attached) << "a script of the scene stays";
}

TEST(GarbageCollectSharedAssets, TheQueuedOperationRunsThePassOnTheMainThreadAtTheHandOver)
{
    LevelFixture fixture;
    WriteAssets(fixture);
    ASSERT_NE(Load(fixture, 2), nullptr);
    PreloadManagerOperation* operation = QueueUnloadUnusedAssets();
    // Queueing alone must change nothing: the operation is not done and the unused texture is
    // still loaded.
    EXPECT_FALSE(operation->IsDone());
    EXPECT_NE(InstanceIDToObject(IDOf(fixture, 2)), nullptr);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(InstanceIDToObject(IDOf(fixture, 2)), nullptr);
    // Gives back the reference that queueing handed to the caller, so it comes after the last look
    // at the operation.
    operation->Release();
}
