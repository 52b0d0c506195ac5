/*
 * Tests how the manager turns pairs of file path and path ID into instance IDs, reads objects from
 * serialized files, and passes objects read for a loading thread on to the main thread. A typical
 * test writes small files with FileBuilder into the fixture's folder, asks the manager for an
 * instance ID and follows a PPtr, whose Get opens the stream and reads the object. The threaded
 * loads leave their objects as unregistered records, which the main thread registers by
 * integrating them. FileLoader and MutexHolder supply the second thread for tests of waiting and
 * locking, and the main thread has to integrate before it joins a FileLoader. Recorded calls lie
 * in one shared log, so tests that count them clear it after writing their files.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/CachedBundleFiles.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManagerFuzzSupport.h"
#include "Runtime/Serialize/PersistentManagerSeams.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Utilities/LogInternal.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <gtest/gtest.h>

#include "tests/FuzzSeedFiles.h"
#include "tests/StreamedBundleWriter.h"

#include <algorithm>
#include <atomic>
#include <limits>

using namespace LoadingTest;

namespace
{
    constexpr int32_t kMaterialClassID = 21;
    constexpr int32_t kTextureClassID = 28;
    // A component class the scene makes by class ID ("Tree"); while a SceneLoadingFixture lives, its objects are
    // recording stand-ins that note the calls they receive.
    constexpr int32_t kRecordingComponentClassID = 193;

    // The factory is a member of the derived class, so it starts after LoadingFixture is set up
    // and ends before LoadingFixture is torn down.
    class SceneLoadingFixture : public LoadingFixture
    {
        ObjectTest::ScopedRecordingFactory m_Recording{kRecordingComponentClassID};
    };

    /// "scene.level": a game object "Hero" (path ID 1) with a recording component (2), and an asset list (5) naming the
    /// material "Stone" of "shared.assets" (path ID 7), beside which lies a texture (8).
    void WriteScene(LoadingFixture& fixture, const std::string& name = "scene.level")
    {
        // Declared before the scene's builder and therefore destroyed after it: the scene's asset
        // list points to the material that this builder made, so the material must exist until the
        // scene is written.
        FileBuilder shared;
        Object& material = shared.Create(kMaterialClassID, 7);
        material.SetName("Stone");
        shared.Create(kTextureClassID, 8).SetName("Stone texture");
        fixture.Write(shared, "shared.assets");

        FileBuilder scene;
        // The component takes the path ID after the game object's, 2, and tests ask for it by that
        // number.
        scene.CreateGameObject("Hero", 1, {kRecordingComponentClassID});
        // A list of assets (path ID 5) that names the material in the other file.
        PreloadData& list = scene.Create<PreloadData>(PreloadData::kClassID, 5);
        list.m_Assets.push_back(&material);
        const int32_t sharedFile = scene.AddExternal("shared.assets");
        // Ties the material's instance ID in this process to path ID 7 of the external file, so
        // that the pointer in the list is written as a reference into "shared.assets" and not as
        // an object of the scene.
        scene.Name(material.GetInstanceID(), sharedFile, 7);
        fixture.Write(scene, name);
    }

    // Matches whole entries, which have the form instance ID, colon, call, such as "4:AfterLoad1".
    // Because the whole text must be equal, a search for ID 4 does not also count an entry of ID
    // 14.
    int32_t CountCalls(const std::string& call)
    {
        const std::vector<std::string>& calls = ObjectTest::Calls();
        return static_cast<int32_t>(std::count(calls.begin(), calls.end(), call));
    }

    /// Console text printed while it lives.
    class ConsoleCapture
    {
    public:
        ConsoleCapture()
        {
            SetConsoleReadyQuery([] { return true; });
            LogInternal::ForgetConsoleStream();
            ::testing::internal::CaptureStdout();
        }
        // Ends the capture that the constructor began, so call it once per instance. GoogleTest
        // permits a single stdout capture at a time, and a capture left open would block the next
        // one.
        std::string Text() { return ::testing::internal::GetCapturedStdout(); }
        ~ConsoleCapture() { LogInternal::ForgetConsoleStream(); }
    };
    /// A loading thread that reads a whole file and waits until the main thread has integrated it. Constructed,
    /// it has asked for integration (or is done already).
    class FileLoader
    {
    public:
        // The path is captured by value because the thread goes on after the constructor's
        // argument is gone. The manager is captured by reference and must outlive the thread.
        FileLoader(PersistentManager& manager, std::string path)
            : m_Thread(
                  [this, &manager, path]
                  {
                      // Null lists with a count of -1 ask for the whole file; a caller that wants
                      // certain objects passes their path IDs and a matching count.
                      manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false);
                      // Raises the integration request and blocks until the main thread has taken
                      // in the waiting records, so m_Done becomes true after integration and not
                      // just after reading.
                      manager.WaitForThreadedIntegration();
                      m_Done = true;
                  })
        {
            // Testing m_Done as well keeps this loop from running forever when the thread finishes
            // without a request that this side gets to see.
            while (!manager.IsIntegrationRequested() && !m_Done)
                Thread::Sleep(0.001);
        }
        bool IsDone() const { return m_Done; }
        // Call it once IsDone is true. The thread waits for the main thread to integrate, so a
        // main thread that joins earlier would wait for a thread that waits for it.
        void Join() { m_Thread.Join(); }

    private:
        // Stands before m_Thread because members are initialized in the order of declaration: the
        // thread starts inside m_Thread's initializer and writes this flag, which must already
        // exist by then.
        std::atomic<bool> m_Done{false};
        WorkerThread m_Thread;
    };

    /// Another thread holds the mutex from construction until Release.
    class MutexHolder
    {
    public:
        // Locks and unlocks on the worker thread, since a mutex has to be released by the thread
        // that holds it. The test's own thread then meets a mutex that is held by somebody else.
        explicit MutexHolder(Mutex& mutex)
            : m_Thread(
                  [this, &mutex]
                  {
                      mutex.Lock();
                      m_Holding = true;
                      while (!m_Release)
                          Thread::Sleep(0.001);
                      mutex.Unlock();
                  })
        {
            // The constructor returns once the lock is really held; without this wait a test could
            // run its check before the worker has taken the mutex.
            while (!m_Holding)
                Thread::Sleep(0.001);
        }
        // A test that calls Release itself makes it run a second time here. The flag is then
        // already true, and WorkerThread::Join has to accept the repeated call.
        ~MutexHolder() { Release(); }
        void Release()
        {
            m_Release = true;
            m_Thread.Join();
        }

    private:
        // Both flags stand before m_Thread, so they are initialized before the thread that uses
        // them starts.
        std::atomic<bool> m_Holding{false};
        std::atomic<bool> m_Release{false};
        WorkerThread m_Thread;
    };
} // namespace

// [SECTION] Paths and instance IDs

TEST(PersistentManager, PathsThatDifferOnlyInCaseShareOneFileIndex)
{
    LoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    const int32_t first = manager.PathToFileIndex("Data/Level1", true);
    EXPECT_EQ(manager.PathToFileIndex("data/LEVEL1", true), first);
    EXPECT_EQ(manager.PathToFileIndex("DATA/level1", false), first);
    EXPECT_EQ(manager.FileIndexToPath(first), "Data/Level1") << "the path list keeps the form first given";
    // With false the call just looks the path up: it returns -1 and uses up no index. The next
    // check depends on that, since "Data/Level2" must still get first + 1.
    EXPECT_EQ(manager.PathToFileIndex("Data/Level2", false), -1);
    EXPECT_EQ(manager.PathToFileIndex("Data/Level2", true), first + 1) << "indices are dense";

    const ExternalReference reference = manager.FileIndexToExternalReference(first);
    EXPECT_EQ(reference.pathName, "Data/Level1");
    EXPECT_EQ(reference.type, 0);
}

TEST(PersistentManager, FileObjectsTakeEvenIDsInTheOrderTheirPairsAreFirstMet)
{
    LoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    // IDs start at 2 and go up by 2 with every new pair, whatever the path ID is: ("a", 5) gets 2,
    // ("b", 1) gets 4 and ("a", 2) gets 6, although its path ID is lower than 5. The odd numbers
    // stay unused.
    EXPECT_EQ(manager.InstanceIDForFileReference("a", 5), 2);
    EXPECT_EQ(manager.InstanceIDForFileReference("b", 1), 4);
    EXPECT_EQ(manager.InstanceIDForFileReference("A", 5), 2) << "the same pair keeps its ID";
    EXPECT_EQ(manager.InstanceIDForFileReference("a", 2), 6);
    EXPECT_EQ(manager.GetPathName(4), "b");
    // 8 is the ID that the next new pair would get, so this asks for an ID just past those handed
    // out.
    EXPECT_EQ(manager.GetPathName(8), "") << "an ID no file object has";
}

TEST(PersistentManager, AfterTheFloorTheNextFileObjectGets10002AndRunTimeObjectsGoBelowMinus10000)
{
    LoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    // Moves the highest ID up to 10000, so the next file object gets 10000 + 2. Run-time objects
    // count downwards on the negative side, and so the two kinds cannot meet.
    manager.SetInstanceIDFloor();
    EXPECT_EQ(manager.InstanceIDForFileReference("mainData", 20), 10002);
    Object* runtime = Object::CreateByClassID(kMaterialClassID);
    // An upper bound and not an exact value, so the test does not depend on how many run-time
    // objects were made before this one.
    EXPECT_LE(runtime->GetInstanceID(), -10002);
    DestroyObjectImmediate(runtime);

    // The highest ID is 10002 by now. Setting it back to 10000 would hand out 10002 a second time,
    // to a different pair.
    manager.SetInstanceIDFloor();
    EXPECT_EQ(manager.InstanceIDForFileReference("mainData", 21), 10004) << "a higher ID is never lowered";
}

TEST(PersistentManager, PathRemapsKeepTheFirstTargetAndIgnoreCase)
{
    LoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    manager.SetPathRemap("library/fenra default resources", "/data/fenra default resources");
    // Names the same path in other letter case with another target. The first target must survive
    // this call, as the lookup below shows.
    manager.SetPathRemap("Library/Fenra Default Resources", "/elsewhere");
    EXPECT_EQ(manager.RemapToAbsolutePath("LIBRARY/fenra default resources"), "/data/fenra default resources");
    EXPECT_EQ(manager.RemapToAbsolutePath("level0"), fixture.File("level0")) << "others resolve in the data folder";

    manager.SetPathRemap("library/FENRA default resources", "");
    EXPECT_EQ(manager.RemapToAbsolutePath("library/fenra default resources"),
              fixture.File("library/fenra default resources"));
}

// [SECTION] File references

TEST(PersistentManager, ReadReferencesResolveThroughTheFileTables)
{
    LoadingFixture fixture;
    FileBuilder builder;
    builder.Create(kMaterialClassID, 1);
    // The three references get file IDs 1, 2 and 3 in this order; 0 stands for the file itself.
    // The first and third differ only in letter case, so file IDs 1 and 3 lead to one file index.
    builder.AddExternal("Other.assets");
    builder.AddExternal("elsewhere.assets");
    builder.AddExternal("other.assets");
    fixture.Write(builder, "main.assets");

    PersistentManager& manager = fixture.Manager();
    const int32_t main = manager.PathToFileIndex("main.assets", true);
    ASSERT_NE(manager.OpenStream(main), nullptr);
    const int32_t other = manager.PathToFileIndex("other.assets", false);
    ASSERT_GE(other, 0) << "opening a file gives its external references file indices";

    const std::vector<std::pair<int32_t, int32_t>> localToGlobal = manager.GetLocalToGlobalTable(main);
    const std::vector<std::pair<int32_t, int32_t>> expectedLocal = {
        {0, main}, {1, other}, {2, manager.PathToFileIndex("elsewhere.assets", false)}, {3, other}};
    EXPECT_EQ(localToGlobal, expectedLocal) << "both references to one path map to its one file index";
    // The table for writing has a single entry per file index. The other file is reachable by file
    // IDs 1 and 3, and the entry that stays is 3.
    const std::vector<std::pair<int32_t, int32_t>> globalToLocal = manager.GetGlobalToLocalTable(main);
    const auto otherEntry = std::find_if(globalToLocal.begin(), globalToLocal.end(),
                                         [&](const std::pair<int32_t, int32_t>& e) { return e.first == other; });
    ASSERT_NE(otherEntry, globalToLocal.end());
    EXPECT_EQ(otherEntry->second, 3) << "writing uses the later file ID";

    struct Case
    {
        int32_t fileID;
        int32_t pathID;
        int32_t expected;
    };
    // The two conversion functions take no file argument; they work on the file on top of the
    // manager's stack of active files. The push must come before the first conversion, and the pop
    // and unlock below undo both steps in reverse order.
    manager.Lock();
    manager.PushActiveFile(main);
    // File ID 0 means the active file, and 1 and 3 give the same instance ID for path ID 9. Path
    // ID 0 is a null reference whatever the file ID is. With three external references, 4 is one
    // past the end and -1 lies below the range, and both give 0 instead of reading outside the
    // table.
    const Case cases[] = {
        {0, 4, manager.InstanceIDForFileReference("main.assets", 4)},
        {1, 9, manager.InstanceIDForFileReference("other.assets", 9)},
        {3, 9, manager.InstanceIDForFileReference("other.assets", 9)},
        {2, 0, 0},
        {0, 0, 0},
        {4, 9, 0},
        {-1, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileAndPathIDToInstanceID(c.fileID, c.pathID), c.expected)
            << "file ID " << c.fileID << ", path ID " << c.pathID;

    int32_t fileID = -1;
    int32_t pathID = -1;
    InstanceIDToFileAndPathID(manager.InstanceIDForFileReference("other.assets", 9), fileID, pathID);
    EXPECT_EQ(fileID, 3);
    EXPECT_EQ(pathID, 9);
    // The file has three external references, so the new one becomes number 3 + 1 = 4 and changes
    // the open stream's list. The case above that expects file ID 4 to be out of range has to run
    // before this.
    InstanceIDToFileAndPathID(manager.InstanceIDForFileReference("new.assets", 2), fileID, pathID);
    EXPECT_EQ(fileID, 4) << "a file not yet referred to becomes the next external reference";
    EXPECT_EQ(pathID, 2);
    EXPECT_EQ(manager.OpenStream(main)->GetExternalReferences().back().pathName, "new.assets");
    // No object with this ID is made here. The pair (0, 0) reads back as instance ID 0, as one of
    // the cases above shows, so such a reference comes back as null.
    InstanceIDToFileAndPathID(-12, fileID, pathID);
    EXPECT_EQ(fileID, 0) << "a run-time object writes as (0, 0)";
    EXPECT_EQ(pathID, 0);
    manager.PopActiveFile();
    manager.Unlock();
}

// [SECTION] Loading on demand

TEST(PersistentManager, FollowingAReferenceReadsTheObjectsOfBothFiles)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    // WriteScene makes a recording component of its own while it builds the file, so the log is
    // cleared to count just the calls of the load.
    ObjectTest::Calls().clear();

    // Asking for the instance ID reads no object; the object is read when Get is called on the
    // reference.
    PPtr<Fenra::GameObject> hero =
        PPtr<Fenra::GameObject>::FromInstanceID(manager.InstanceIDForFileReference("scene.level", 1));
    ASSERT_NE(hero.Get(), nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");
    EXPECT_TRUE(hero->IsPersistent()) << "objects read on demand are persistent";
    ASSERT_EQ(hero->GetComponentCount(), 1);

    Fenra::Component* renderer = hero->GetComponentAtIndex(0);
    ASSERT_NE(renderer, nullptr);
    // The component was reached through the game object and never asked for by ID, yet it has the
    // ID that its pair of path and path ID gives. Both ways lead to the same object.
    EXPECT_EQ(renderer->GetInstanceID(), manager.InstanceIDForFileReference("scene.level", 2));
    EXPECT_EQ(renderer->GetGameObject(), hero.Get());
    EXPECT_EQ(CountCalls(std::to_string(renderer->GetInstanceID()) + ":AfterLoad1"), 1)
        << "an object read on the main thread gets AfterLoad with mode 1";

    PreloadData* list = PPtr<PreloadData>::FromInstanceID(manager.InstanceIDForFileReference("scene.level", 5)).Get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Assets.size(), 1u);
    const int32_t materialID = list->m_Assets[0].GetInstanceID();
    EXPECT_EQ(materialID, manager.InstanceIDForFileReference("shared.assets", 7))
        << "the reference names the object of the other file";
    EXPECT_EQ(InstanceIDToObject(materialID), nullptr) << "nothing is read before it is reached";
    Object* material = list->m_Assets[0].Get();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Stone");
    EXPECT_EQ(manager.GetPathName(materialID), "shared.assets");
    EXPECT_EQ(manager.GetSerializedClassID("shared.assets", 7), kMaterialClassID);
    // -1 stands both for a path ID that the file does not hold and for a file that cannot be
    // opened, so the result does not tell the two apart.
    EXPECT_EQ(manager.GetSerializedClassID("shared.assets", 9), -1);
    EXPECT_EQ(manager.GetSerializedClassID("missing.assets", 1), -1);
}

TEST(PersistentManager, AMissingFileReadsNothingAndIsTriedAgainLater)
{
    SceneLoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    // The pair gets its ID although no such file exists yet. The same ID is used again below once
    // the file is there, which shows that the failed read was not remembered.
    const int32_t materialID = manager.InstanceIDForFileReference("shared.assets", 7);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(materialID).Get(), nullptr);
    EXPECT_FALSE(manager.IsStreamOpen("shared.assets"));
    EXPECT_FALSE(manager.IsObjectAvailable(materialID));

    WriteScene(fixture);
    EXPECT_TRUE(manager.IsObjectAvailable(materialID));
    EXPECT_NE(PPtr<Object>::FromInstanceID(materialID).Get(), nullptr);
    EXPECT_TRUE(manager.IsStreamOpen("shared.assets"));
}

TEST(PersistentManager, DestroyingAFileObjectMarksItDestroyedInItsFile)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    const int32_t materialID = manager.InstanceIDForFileReference("shared.assets", 7);
    Object* material = PPtr<Object>::FromInstanceID(materialID).Get();
    ASSERT_NE(material, nullptr);

    // Destroying differs from unloading, which is tested further down: it removes the ID and also
    // marks path ID 7 as gone in the open stream, so that a later reference cannot bring the
    // object back.
    DestroyObjectImmediate(material);
    EXPECT_EQ(InstanceIDToObject(materialID), nullptr);
    EXPECT_FALSE(manager.GetRemapper().IsKnown(materialID)) << "the ID leaves the remapper";
    EXPECT_FALSE(manager.OpenStream(manager.PathToFileIndex("shared.assets", false))->IsAvailable(7));
    // The old ID was dropped, so the pair counts as new and gets another one. Having an ID does
    // not mean that there is something to read: the entry for path ID 7 stays destroyed.
    const int32_t again = manager.InstanceIDForFileReference("shared.assets", 7);
    EXPECT_NE(again, materialID);
    EXPECT_FALSE(manager.IsObjectAvailable(again));
    EXPECT_EQ(PPtr<Object>::FromInstanceID(again).Get(), nullptr) << "a destroyed entry reads nothing";

    // Unloading keeps the file entry: the object can be read again under a new ID.
    const int32_t textureID = manager.InstanceIDForFileReference("shared.assets", 8);
    ASSERT_NE(PPtr<Object>::FromInstanceID(textureID).Get(), nullptr);
    UnloadObjectByInstanceID(textureID);
    EXPECT_EQ(InstanceIDToObject(textureID), nullptr);
    EXPECT_NE(PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference("shared.assets", 8)).Get(), nullptr);
}

TEST(PersistentManager, ReloadFromDiskRestoresTheStoredValues)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    Object* material = PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference("shared.assets", 7)).Get();
    ASSERT_NE(material, nullptr);
    material->SetName("Changed");
    // The values are read into the existing object, so the pointer from before the reload is still
    // good for the check that follows.
    EXPECT_TRUE(manager.ReloadFromDisk(material));
    EXPECT_STREQ(material->GetName(), "Stone");

    ObjectTest::LogRecorder log;
    Object* runtime = Object::CreateByClassID(kMaterialClassID);
    EXPECT_FALSE(manager.ReloadFromDisk(runtime));
    EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1);
    DestroyObjectImmediate(runtime);

    // Unlike the run-time object above, this one has an ID that belongs to a path, but there is no
    // file behind it. The reload therefore gets past the first refusal and ends at the second one,
    // with its own message.
    const int32_t lostID = manager.InstanceIDForFileReference("lost.assets", 1);
    Object* lost = Object::CreateByClassID(kMaterialClassID, lostID);
    EXPECT_FALSE(manager.ReloadFromDisk(lost));
    EXPECT_EQ(log.Count("Trying to reload asset but can't find object on disk"), 1);
    Object::DeleteWithAllocator(lost);
}

TEST(PersistentManager, RemovingTheObjectsOfAPathForgetsTheirIDs)
{
    LoadingFixture fixture;
    PersistentManager& manager = fixture.Manager();
    const int32_t a = manager.InstanceIDForFileReference("a", 1);
    const int32_t b = manager.InstanceIDForFileReference("b", 1);
    // A second entry for the same path, with a far higher path ID. Of the three entries the
    // removal must take both of "a" and leave the one of "b", hence the count of 1 below.
    manager.InstanceIDForFileReference("a", 900);
    EXPECT_FALSE(manager.RemoveObjectsFromPath("unknown"));
    EXPECT_TRUE(manager.RemoveObjectsFromPath("A"));
    EXPECT_FALSE(manager.GetRemapper().IsKnown(a));
    EXPECT_TRUE(manager.GetRemapper().IsKnown(b));
    EXPECT_EQ(manager.GetRemapper().GetEntryCount(), 1u);
    EXPECT_GT(manager.InstanceIDForFileReference("a", 1), b) << "the pair takes a new ID";
}

TEST(PersistentManager, LoadedInstanceIDsAtPathListsOnlyLoadedObjects)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    const int32_t material = manager.InstanceIDForFileReference("shared.assets", 7);
    // Gives the texture an ID without loading it, so the result below shows that a known ID alone
    // is not enough to be listed.
    manager.InstanceIDForFileReference("shared.assets", 8);
    ASSERT_NE(PPtr<Object>::FromInstanceID(material).Get(), nullptr);
    std::set<int32_t> loaded;
    manager.GetLoadedInstanceIDsAtPath("shared.assets", loaded);
    EXPECT_EQ(loaded, std::set<int32_t>{material});
}

// [SECTION] Streams

TEST(PersistentManager, UnloadingUnusedStreamsKeepsStreamsFromMemoryAndExternalStreams)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();

    FileBuilder bundled;
    bundled.Create(kMaterialClassID, 3).SetName("From memory");
    // Puts 40 filler bytes in front of the file, so that the load has to honour its offset. The
    // last argument of the load is the size of the whole buffer, with those 40 bytes included.
    std::vector<uint8_t> bytes(40, 0xEE);
    const std::vector<uint8_t> file = bundled.Bytes();
    bytes.insert(bytes.end(), file.begin(), file.end());
    ASSERT_TRUE(manager.LoadStreamFromMemory("BuildPlayer-Arena", {bytes.data()}, 40, bytes.size()));
    EXPECT_TRUE(manager.IsStreamLoaded("BuildPlayer-Arena"));
    EXPECT_FALSE(manager.IsStreamLoaded("buildplayer-arena")) << "loaded streams compare exactly";

    FileBuilder cached;
    cached.Create(kTextureClassID, 4).SetName("From the cache");
    cached.Write(fixture.File("entry-file"));
    // The stream's name and the name of the file on disk differ: from here on its objects are
    // asked for under "PKG-entry".
    ASSERT_TRUE(manager.LoadExternalStream("PKG-entry", fixture.File("entry-file")));
    ObjectTest::LogRecorder log;
    // Loading the same name again counts as success but is logged. The expected text keeps the odd
    // spelling of the logged message and must change together with it.
    ASSERT_TRUE(manager.LoadExternalStream("PKG-entry", fixture.File("entry-file")));
    EXPECT_EQ(log.Count("Tryng to load a stream which is already loaded."), 1);
    EXPECT_FALSE(manager.LoadExternalStream("PKG-none", fixture.File("no-such-file")));

    ASSERT_NE(manager.OpenStreamAtPath("scene.level"), nullptr);
    ASSERT_NE(manager.OpenStreamAtPath("shared.assets"), nullptr);

    // Four streams are open at this point, as the failed "PKG-none" added none. The two files
    // opened by path are closed and the memory and external streams stay, which gives the 2 and 2
    // in the text. Capture starts after the files are opened, so that output from opening them
    // cannot get into the comparison.
    ConsoleCapture console;
    manager.UnloadUnusedStreams();
    EXPECT_EQ(console.Text(),
              "Unloading 2 Unused Serialized files (Serialized files now loaded: 2 / Dirty serialized files: 0)\n");
    EXPECT_FALSE(manager.IsStreamOpen("scene.level"));
    EXPECT_TRUE(manager.IsStreamOpen("BuildPlayer-Arena"));
    EXPECT_TRUE(manager.IsStreamOpen("PKG-entry"));

    // An object is read from each kept stream to show that the streams still work and are not
    // merely listed as open.
    Object* fromMemory = PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference("BuildPlayer-Arena", 3)).Get();
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_STREQ(fromMemory->GetName(), "From memory");
    Object* fromCache = PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference("PKG-entry", 4)).Get();
    ASSERT_NE(fromCache, nullptr);
    EXPECT_STREQ(fromCache->GetName(), "From the cache");

    manager.UnloadStream("BuildPlayer-Arena");
    EXPECT_FALSE(manager.IsStreamLoaded("BuildPlayer-Arena"));
    EXPECT_FALSE(manager.IsStreamOpen("BuildPlayer-Arena"));
    EXPECT_TRUE(manager.GetRemapper().IsKnown(fromMemory->GetInstanceID())) << "instance IDs stay assigned";
}

TEST(PersistentManager, CachedBundleFilesOpenAsExternalStreams)
{
    LoadingFixture fixture;
    FileBuilder cached;
    cached.Create(kTextureClassID, 4).SetName("Cached");
    cached.Write(fixture.File("PKG-one"));

    // The registry works on the fixture's manager: a stream added here can be read through a PPtr,
    // and removing the file closes the manager's stream as well.
    CachedBundleFileRegistry& registry = GetPersistentManagerBundleFileRegistry();
    EXPECT_FALSE(registry.IsFileLoaded("PKG-one"));
    ASSERT_TRUE(registry.AddExternalStream("PKG-one", fixture.File("PKG-one")));
    EXPECT_TRUE(registry.IsFileLoaded("PKG-one"));
    EXPECT_NE(PPtr<Object>::FromInstanceID(fixture.Manager().InstanceIDForFileReference("PKG-one", 4)).Get(), nullptr);
    registry.RemoveFile("PKG-one");
    EXPECT_FALSE(registry.IsFileLoaded("PKG-one"));
    EXPECT_FALSE(fixture.Manager().IsStreamOpen("PKG-one"));
}

TEST(PersistentManager, TheFilesOfAStreamedBundleOpenFromTheStreamsMemory)
{
    LoadingFixture fixture;
    std::string level;
    {
        // The inner scope destroys the builder and its objects before the bundle is loaded, so the
        // object found below must come from the stream.
        FileBuilder builder;
        builder.CreateGameObject("Bonus start", 1, {}, false);
        const std::vector<uint8_t> bytes = builder.Bytes();
        // Copies by range and not as a C string, because the file is binary and may contain zero
        // bytes.
        level.assign(bytes.begin(), bytes.end());
    }
    const std::string bundle = StreamedBundleWriter::Bundle({{"BuildPlayer-Bonus", level}});

    FenraWebStream* stream = new FenraWebStream(nullptr, 0);
    stream->Retain();
    // Set before any data arrives. The test never passes the level to the manager itself; once the
    // stream has completed, the manager knows the file under its name in the bundle.
    stream->SetRegisterFiles(true);
    stream->AddData(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size(), true);
    ASSERT_TRUE(stream->WaitForCompletion());

    PersistentManager& manager = fixture.Manager();
    EXPECT_TRUE(manager.IsStreamLoaded("BuildPlayer-Bonus"));
    // The level goes by the file's name without "BuildPlayer-".
    EXPECT_TRUE(IsStreamedLevelAvailable("Bonus"));
    Object* start = PPtr<Object>::FromInstanceID(manager.InstanceIDForFileReference("BuildPlayer-Bonus", 1)).Get();
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->GetName(), "Bonus start");
    // The reader points into the stream's blocks: it goes before the stream does.
    manager.UnloadStream("BuildPlayer-Bonus");
    stream->Release();
}

TEST(PersistentManagerFuzzSeeds, AreWhatTheWriterMakesNow)
{
    LoadingFixture fixture;
    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Serialize/FuzzCorpus/PersistentManager";
    // The fixture's manager is the installed file reference resolver. It is saved and put back
    // around MakeSeeds because the reads below resolve their references through it.
    FileReferenceResolver* previous = GetFileReferenceResolver();
    const std::vector<PersistentManagerFuzz::Seed> seeds = PersistentManagerFuzz::MakeSeeds();
    SetFileReferenceResolver(previous);
    // Fixes the number of seeds, so adding or removing one means changing this line too.
    ASSERT_EQ(seeds.size(), 7u);
    for (const PersistentManagerFuzz::Seed& seed : seeds)
    {
        const std::vector<uint8_t> committed = CommittedFuzzSeed(folder, seed.name, seed.bytes);
        EXPECT_EQ(committed, seed.bytes) << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";

        // This buffer is gone at the end of each pass of the loop, which is why the stream that
        // was loaded from it is unloaded as the last step of the pass.
        std::vector<uint8_t> bytes = seed.bytes;
        ASSERT_TRUE(fixture.Manager().LoadStreamFromMemory(seed.name, {bytes.data()}, 0, bytes.size())) << seed.name;
        std::vector<int32_t> pathIDs;
        fixture.Manager().OpenStreamAtPath(seed.name)->GetAllFileIDs(pathIDs);
        // Without this check a seed that holds no objects would pass, since the loop below would
        // have nothing to test.
        EXPECT_FALSE(pathIDs.empty()) << seed.name;
        for (int32_t pathID : pathIDs)
            EXPECT_NE(
                PPtr<Object>::FromInstanceID(fixture.Manager().InstanceIDForFileReference(seed.name, pathID)).Get(),
                nullptr)
                << seed.name << " path ID " << pathID;
        fixture.Manager().UnloadStream(seed.name);
    }
}

TEST(PersistentManager, InstallsItselfIntoTheSeamsAndLeavesThemWhenDeleted)
{
    LoadingFixture fixture;
    EXPECT_EQ(Object::GetPersistentObjectProvider(), &fixture.Manager());
    EXPECT_EQ(GetFileReferenceResolver(), &fixture.Manager());
    EXPECT_EQ(GetPersistentManagerPtr(), &fixture.Manager());
    // Deletes the manager while the fixture lives on, so the three global pointers can be compared
    // with null. One that kept its value would point to a deleted object.
    fixture.DeleteManager();
    EXPECT_EQ(Object::GetPersistentObjectProvider(), nullptr);
    EXPECT_EQ(GetFileReferenceResolver(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

// [SECTION] The loading thread

TEST(PersistentManager, ThreadLoadedObjectsStayInvisibleUntilIntegrated)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    ObjectTest::Calls().clear();

    std::vector<int32_t> ids(2, 0);
    const int32_t pathIDs[] = {1, 2};
    // Runs on the test's own thread, as the threaded calls do not need a second one. IDs come back
    // in the order of the path IDs asked for, so ids[0] is the game object and ids[1] its
    // component.
    manager.LoadFileCompletelyThreaded("scene.level", pathIDs, ids.data(), 2, false);
    ASSERT_TRUE(manager.HasThreadedObjects());
    EXPECT_EQ(ids[0], manager.InstanceIDForFileReference("scene.level", 1));
    EXPECT_EQ(InstanceIDToObject(ids[0]), nullptr) << "not registered before integration";
    EXPECT_TRUE(manager.IsObjectAvailable(ids[1]));

    // The limit is generous, so time is not what stops it: nobody has called
    // WaitForThreadedIntegration, and without that request this call leaves the records alone.
    // IntegrateAllThreadedObjects below needs no request.
    manager.IntegrateThreadedObjects(10.0f);
    EXPECT_TRUE(manager.HasThreadedObjects()) << "nothing is integrated while integration is not requested";
    EXPECT_EQ(InstanceIDToObject(ids[0]), nullptr);

    manager.IntegrateAllThreadedObjects();
    EXPECT_FALSE(manager.HasThreadedObjects());
    Object* hero = InstanceIDToObject(ids[0]);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->IsPersistent()) << "without preallocation objects stay tied to their file";
    EXPECT_EQ(CountCalls(std::to_string(ids[1]) + ":AfterLoad3"), 1)
        << "an integrated object gets AfterLoad with mode 3";
}

TEST(PersistentManager, AMainThreadReferenceIntegratesAThreadLoadedObjectAtOnce)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    ObjectTest::Calls().clear();
    const int32_t rendererID = manager.InstanceIDForFileReference("scene.level", 2);
    ASSERT_NE(manager.LoadObjectThreaded(rendererID), nullptr);
    EXPECT_EQ(manager.LoadObjectThreaded(rendererID), manager.LoadObjectThreaded(rendererID))
        << "the loading thread finds its own record";

    // Get finds the waiting record and registers that object instead of reading the file again.
    // The log therefore shows mode 3 once and mode 1 not at all, and no record is left.
    Object* renderer = PPtr<Object>::FromInstanceID(rendererID).Get();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(InstanceIDToObject(rendererID), renderer);
    EXPECT_FALSE(manager.HasThreadedObjects());
    EXPECT_EQ(CountCalls(std::to_string(rendererID) + ":AfterLoad3"), 1);
    EXPECT_EQ(CountCalls(std::to_string(rendererID) + ":AfterLoad1"), 0) << "it is not read a second time";
}

TEST(PersistentManager, IntegrationIsSpreadOverCallsWhileTheLoadingThreadWaits)
{
    LoadingFixture fixture;
    FileBuilder builder;
    for (int32_t pathID = 1; pathID <= 4; ++pathID)
        builder.Create(kMaterialClassID, pathID);
    fixture.Write(builder, "four.assets");
    PersistentManager& manager = fixture.Manager();

    // The constructor returns when the thread has asked for integration, so the first call in the
    // loop already has a record to take and the list starts with 1, not 0.
    FileLoader loader(manager, "four.assets");

    std::vector<size_t> registeredAfterEachCall;
    while (!loader.IsDone())
    {
        manager.IntegrateThreadedObjects(0.0f);
        size_t registered = 0;
        for (int32_t pathID = 1; pathID <= 4; ++pathID)
            registered += InstanceIDToObject(manager.InstanceIDForFileReference("four.assets", pathID)) ? 1 : 0;
        // Notes the count when it changes, so passes in which nothing new was registered leave no
        // trace. If one call took two records, the list would read 1, 3, 4 and the comparison
        // would fail.
        if (registeredAfterEachCall.empty() || registeredAfterEachCall.back() != registered)
            registeredAfterEachCall.push_back(registered);
        Thread::Sleep(0.001);
    }
    loader.Join();
    const std::vector<size_t> expected = {1, 2, 3, 4};
    EXPECT_EQ(registeredAfterEachCall, expected) << "a limit of 0 integrates exactly one record per call";
    EXPECT_FALSE(manager.IsIntegrationRequested()) << "the loading thread clears the request once all are in";
}

TEST(PersistentManager, IntegrationGoesOnWhileAnotherThreadHoldsTheMainMutex)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    FileLoader loader(manager, "shared.assets");
    // As the loading thread holds it for every read.
    MutexHolder holder(manager.GetMainMutex());
    // The holder keeps the main mutex during the whole loop. If integration needed that mutex, the
    // loader would never be done and the test would hang here instead of failing a check.
    while (!loader.IsDone())
    {
        manager.IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.001);
    }
    holder.Release();
    loader.Join();
    EXPECT_NE(InstanceIDToObject(manager.InstanceIDForFileReference("shared.assets", 7)), nullptr);
}

TEST(PersistentManager, IntegrationReturnsAtOnceWhenTheIntegrationMutexIsBusy)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    FileLoader loader(manager, "shared.assets");
    {
        // The loader has already asked for integration, so the busy mutex is the one thing that
        // keeps this call from registering objects. The end of the scope releases it and lets the
        // loop below finish.
        MutexHolder holder(manager.GetIntegrationMutex());
        manager.IntegrateThreadedObjects(1.0f);
        EXPECT_EQ(InstanceIDToObject(manager.InstanceIDForFileReference("shared.assets", 7)), nullptr)
            << "a busy integration mutex makes the frame skip integration";
        EXPECT_EQ(InstanceIDToObject(manager.InstanceIDForFileReference("shared.assets", 8)), nullptr);
    }
    while (!loader.IsDone())
    {
        manager.IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.001);
    }
    loader.Join();
    EXPECT_FALSE(manager.HasThreadedObjects());
}

TEST(PersistentManager, TheLoadingThreadReadsUnderTheMainMutex)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    const int32_t materialID = manager.InstanceIDForFileReference("shared.assets", 7);

    // Taken before the thread starts, so that the thread cannot read the object before the check.
    manager.Lock();
    std::atomic<bool> started{false};
    WorkerThread loader(
        [&]
        {
            started = true;
            manager.LoadObjectThreaded(materialID);
        });
    while (!started)
        Thread::Sleep(0.001);
    // Gives the thread time to get from setting the flag into the load. A slow thread cannot make
    // the next check fail, because no record can appear while the mutex is held here.
    Thread::Sleep(0.05);
    EXPECT_FALSE(manager.HasThreadedObjects()) << "the read waits while the main thread holds the main mutex";
    // Must come before the join: the thread needs this mutex to finish its read.
    manager.Unlock();
    loader.Join();
    EXPECT_TRUE(manager.HasThreadedObjects());
    manager.IntegrateAllThreadedObjects();
    EXPECT_NE(InstanceIDToObject(materialID), nullptr);
}

TEST(PersistentManager, ThreadedLoadsSkipObjectsThatAreLoadedOrListedTwice)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    const int32_t material = manager.InstanceIDForFileReference("shared.assets", 7);
    const int32_t texture = manager.InstanceIDForFileReference("shared.assets", 8);
    ASSERT_NE(PPtr<Object>::FromInstanceID(texture).Get(), nullptr);

    // One list with every case to skip: the texture is loaded already, the material appears twice
    // and 0 is the null ID. One new object should come out of it.
    const int32_t list[] = {material, texture, material, 0};
    manager.LoadObjectsThreaded(list, 4);
    manager.IntegrateAllThreadedObjects();
    Object* loaded = InstanceIDToObject(material);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Stone");
    EXPECT_FALSE(manager.HasThreadedObjects());

    // Looks for objects by class because the lookup by ID would not show a second copy. The
    // material that WriteScene built does not count, as it went with its builder.
    std::vector<Object*> materials;
    Object::FindAllDerivedObjectPointers(kMaterialClassID, materials);
    EXPECT_EQ(materials.size(), 1u) << "one object per ID, however often it is listed";
}

TEST(PersistentManager, APreallocatedFileTakesOneRangeAndIsForgottenAfterwards)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    // Uses up an ID first, so the range has to start above IDs that are already taken.
    manager.InstanceIDForFileReference("other", 1);
    const int32_t highest = manager.GetRemapper().GetHighestID();

    std::vector<int32_t> ids(2, 0);
    const int32_t pathIDs[] = {2, 1};
    manager.LoadFileCompletelyThreaded("scene.level", pathIDs, ids.data(), 2, true);
    // The path ID fixes the place in the range, not the order of the request. If the highest ID
    // was 2, path ID 2 gets 2 + 2 + 4 = 8 and path ID 1 gets 6. The highest ID ends at 8: the
    // range goes up to the highest path ID asked for and leaves out the asset list at path ID 5.
    EXPECT_EQ(ids[0], highest + 2 + 2 * 2);
    EXPECT_EQ(ids[1], highest + 2 + 2 * 1);
    EXPECT_EQ(manager.GetRemapper().GetHighestID(), highest + 2 + 2 * 2) << "the highest ID keeps its advance";
    EXPECT_EQ(manager.GetRemapper().GetPreallocatedFileIndex(), -1) << "the range is reset";
    manager.IntegrateAllThreadedObjects();

    Object* hero = InstanceIDToObject(ids[1]);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->IsPersistent()) << "a preallocated file's objects belong to the scene";
    // The remapper drops the pairs after the load, so the object lives on under its ID but no
    // longer leads back to a file, and the path lookup finds none.
    EXPECT_FALSE(manager.GetRemapper().IsKnown(ids[1]));
    EXPECT_EQ(manager.GetPathName(ids[1]), "");
}

TEST(PersistentManager, AFileThatDoesNotFitOneRangeLoadsItsObjectsOneByOne)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    PersistentManager& manager = fixture.Manager();
    // Near the top of the ID space a range for path IDs up to 2 no longer fits; single IDs still do.
    const int32_t highest = std::numeric_limits<int32_t>::max() - 1 - 4;
    manager.GetRemapper().RaiseHighestID(highest);
    ObjectTest::LogRecorder log;

    std::vector<int32_t> ids(2, 0);
    const int32_t pathIDs[] = {2, 1};
    manager.LoadFileCompletelyThreaded("scene.level", pathIDs, ids.data(), 2, true);
    EXPECT_EQ(log.Count("The objects of 'scene.level' do not fit one range of instance IDs; they are loaded one by "
                        "one."),
              1);
    // Path ID 2 is asked for first and so gets the lower ID, the reverse of the range in the test
    // above, where path ID 1 has the lower one.
    EXPECT_EQ(ids, (std::vector<int32_t>{highest + 2, highest + 4})) << "IDs in the order the pairs are met";
    manager.IntegrateAllThreadedObjects();

    Object* hero = InstanceIDToObject(ids[1]);
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");
    EXPECT_TRUE(hero->IsPersistent()) << "loaded one by one, the objects stay tied to their file";
    EXPECT_EQ(manager.GetPathName(ids[1]), "scene.level");
}

TEST(PersistentManager, TeardownDeletesObjectsThatWereNeverIntegrated)
{
    SceneLoadingFixture fixture;
    WriteScene(fixture);
    fixture.Manager().LoadFileCompletelyThreaded("shared.assets", nullptr, nullptr, -1, false);
    ASSERT_TRUE(fixture.Manager().HasThreadedObjects());
    // The records were never integrated, so nothing but the manager knows their objects, and it
    // has to delete them as it goes. The fixture's manager must not be used after this.
    fixture.DeleteManager();
    std::vector<Object*> materials;
    Object::FindAllDerivedObjectPointers(kMaterialClassID, materials);
    EXPECT_TRUE(materials.empty());
    // LeakSanitizer checks that the unregistered objects went too.
}
