/*
 * Exercises opening, unloading and background loading of bundles with real loading services and
 * bundles built in memory. A typical test decodes bundle bytes into a stream, hands it to
 * LoadAssetBundle and then compares the returned objects, the open files and the recorded log. The
 * fixture resets the services around each test and demands at the end that the objects read from
 * files are the same as before. A test must therefore unload its bundle and destroy the objects it
 * chose to keep.
 */
#include "Runtime/Misc/AssetBundleUtility.h"

#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AssetBundleTestSupport.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <set>

using namespace BundleTest;
namespace Writer = StreamedBundleWriter;

namespace
{
    // Streams are reference counted and an open bundle can hold its own reference, so the test
    // gives back its share with Release instead of deleting the stream.
    struct StreamReleaser
    {
        void operator()(FenraWebStream* stream) const { stream->Release(); }
    };
    using StreamPtr = std::unique_ptr<FenraWebStream, StreamReleaser>;

    class AssetBundleUtilityTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetLoadingServices();
            // Taken after the reset, so it describes the state the test itself starts from;
            // TearDown compares against it.
            m_FileObjectsBefore = LoadedFileObjects();
        }
        void TearDown() override
        {
            DeletePreloadManager();
            ResetLoadingServices();
            // An object read from a file that outlives this test's persistent manager keeps an instance ID that the
            // next test's manager hands out again for the same file.
            EXPECT_EQ(LoadedFileObjects(), m_FileObjectsBefore) << "every object the test read from a file is gone";
        }

        /// The instance IDs of the objects in memory that were read from files (those take positive IDs).
        static std::set<int32_t> LoadedFileObjects()
        {
            std::vector<int32_t> ids;
            Object::FindAllDerivedObjects(Object::kClassID, &ids);
            // A set makes the comparison in TearDown independent of the order in which the objects
            // are found.
            std::set<int32_t> fileObjects;
            for (int32_t id : ids)
                if (id > 0)
                    fileObjects.insert(id);
            return fileObjects;
        }

        // The returned pointer gives its reference back at the end of the scope, also when an
        // ASSERT leaves the test early.
        static StreamPtr Stream(const std::string& bundle) { return StreamPtr(DecodedStream(bundle)); }
        // Returns the messages of all recorded entries without looking at their mode, so warnings
        // are in the list too. The script mismatch test relies on this.
        std::vector<std::string> Errors() const
        {
            std::vector<std::string> errors;
            for (const RecordedLogEntry& entry : m_Log.Entries())
                errors.push_back(entry.message);
            return errors;
        }

        LoadingTest::LoadingFixture m_Loading;
        ScopedLogRecorder m_Log;
        std::set<int32_t> m_FileObjectsBefore;
    };
} // namespace

TEST_F(AssetBundleUtilityTest, OpensTheBundleOnceAndLoadsItsAssetsWithTheirPreloadRange)
{
    // The stream is declared before the bundle is opened and lives to the end of the test, so its
    // contents and its stored instance ID stay available for the second load.
    StreamPtr stream = Stream(HeroBundle());
    AssetBundle* bundle = LoadAssetBundle(stream.get(), "hero");
    ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(m_Loading.Manager().IsStreamOpen(kIndexFile));
    EXPECT_STREQ(bundle->GetName(), "hero bundle") << "the bundle's own object, read from its first file";
    EXPECT_EQ(bundle->GetStreamedBundle(), stream.get());
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    EXPECT_EQ(LoadAssetBundle(stream.get(), "hero"), bundle) << "asked again, the same bundle";

    const int32_t companionID = m_Loading.Manager().InstanceIDForFileReference(kIndexFile, 3);
    // Checked before the hero is loaded, so that finding the companion afterwards can only be the
    // work of the preload range.
    EXPECT_EQ(InstanceIDToObject(companionID), nullptr);
    // The object is called "Hero", and other tests ask for "hero": the capitals here show that the
    // lookup ignores case.
    Object* hero = bundle->LoadAssetByName("HERO", kTexture2D);
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");
    ASSERT_NE(InstanceIDToObject(companionID), nullptr) << "the preload range is read with the asset";
    EXPECT_STREQ(InstanceIDToObject(companionID)->GetName(), "Companion");
    EXPECT_EQ(bundle->GetMainAsset(), hero);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    // Deletes the hero and the companion along with the bundle; left in memory, they would fail
    // the comparison in TearDown.
    UnloadAssetBundle(*bundle, true);
}

TEST_F(AssetBundleUtilityTest, RefusesASecondBundleWithTheSameFiles)
{
    StreamPtr first = Stream(HeroBundle());
    // A separate stream of the same bytes. It carries no ID of an open bundle, so the load gets as
    // far as the check of the file names instead of returning the first bundle.
    StreamPtr second = Stream(HeroBundle());
    AssetBundle* bundle = LoadAssetBundle(first.get(), "first");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(LoadAssetBundle(second.get(), "http://127.0.0.1/second.fenra3d"), nullptr);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"The asset bundle 'http://127.0.0.1/second.fenra3d' can't be loaded "
                                       "because another asset bundle with the same files are already loaded"});
    UnloadAssetBundle(*bundle, true);
    m_Log.Clear();
    // Uses the stream that was refused before, which shows that the refusal left it fit for
    // another attempt.
    AssetBundle* again = LoadAssetBundle(second.get(), "second");
    ASSERT_NE(again, nullptr) << "once the first is unloaded";
    UnloadAssetBundle(*again, true);
}

TEST_F(AssetBundleUtilityTest, LevelBundleOpensAsAnEmptyBundleWithItsFilesAvailable)
{
    // Neither file offers an AssetBundle object, so LoadAssetBundle creates one in memory. Both
    // files must still be registered, not just the first, whose name marks the kind of bundle.
    StreamPtr stream = Stream(Writer::Bundle(
        {{"BuildPlayer-Forest", AssetFileBytes("forest")}, {"BuildPlayer-Forest.sharedAssets", AssetFileBytes("s")}}));
    AssetBundle* bundle = LoadAssetBundle(stream.get(), "forest");
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_EQ(bundle->GetHideFlags(), 4u);
    EXPECT_TRUE(m_Loading.Manager().IsStreamOpen("BuildPlayer-Forest"));
    EXPECT_TRUE(m_Loading.Manager().IsStreamOpen("BuildPlayer-Forest.sharedAssets"));
    EXPECT_EQ(LoadAssetBundle(stream.get(), "forest"), bundle);

    // No object was read from these files, so nothing is left behind although loaded objects are
    // to be kept. The bundle itself is still destroyed, by its ID.
    UnloadAssetBundle(*bundle, false);
    // The stream keeps the old ID, but it no longer finds an object. LoadAssetBundle depends on
    // this to open the same stream again.
    EXPECT_EQ(InstanceIDToObject(stream->GetAssetBundleInstanceID()), nullptr);
    EXPECT_FALSE(m_Loading.Manager().IsStreamOpen("BuildPlayer-Forest"));
    EXPECT_FALSE(m_Loading.Manager().IsStreamOpen("BuildPlayer-Forest.sharedAssets"));
}

TEST_F(AssetBundleUtilityTest, RefusesStreamsThatAreNoBundles)
{
    // The description goes into the failure message, so that a failing pass of the loop can be
    // told apart.
    struct Case
    {
        const char* what;
        std::string bundle;
        const char* error;
    };
    // Both streams decode without trouble and are refused for their directory: one has no first
    // file, the other has a first file with neither of the accepted prefixes.
    const std::vector<Case> cases = {
        {"an empty directory", Writer::Bundle(std::vector<Writer::File>{}),
         "The fenra3d file is not a valid asset bundle."},
        {"a first file of another kind", Writer::Bundle({{"sharedassets0.assets", AssetFileBytes("a")}}),
         "The fenra3d file is not a valid asset bundle."},
    };
    for (const Case& c : cases)
    {
        // Cleared in every pass, because the whole list of messages is compared with a single
        // expected one.
        m_Log.Clear();
        StreamPtr stream = Stream(c.bundle);
        EXPECT_EQ(LoadAssetBundle(stream.get(), "x"), nullptr) << c.what;
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error}) << c.what;
    }
    m_Log.Clear();
    // Null is caught by the first check, before any directory is looked at, hence the more general
    // message.
    EXPECT_EQ(LoadAssetBundle(nullptr, "x"), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to load asset bundle"});
}

TEST_F(AssetBundleUtilityTest, FileThatDoesNotOpenLeavesNoFileOfTheAttemptOpen)
{
    // The good file comes first and the bad one second, so the failure happens at index 1 and the
    // rollback has index 0 to close. In the other order nothing would have been opened yet.
    StreamPtr broken =
        Stream(Writer::Bundle({{kIndexFile, IndexFileBytes()}, {"CustomAssetBundle-hero.more", "not an object file"}}));
    EXPECT_EQ(LoadAssetBundle(broken.get(), "broken"), nullptr);
    // Guards back() below, which is undefined on an empty vector. Only the last message is
    // compared, so opening the bad file is free to log messages of its own first.
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "The asset bundle 'broken' can't be loaded because it was not built with the right "
                               "version or build target.");
    EXPECT_FALSE(m_Loading.Manager().IsStreamOpen(kIndexFile)) << "the files the attempt opened are closed again";

    // So a good build of the same bundle is not refused as "already loaded".
    m_Log.Clear();
    StreamPtr good = Stream(HeroBundle());
    AssetBundle* bundle = LoadAssetBundle(good.get(), "good");
    EXPECT_NE(bundle, nullptr);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    if (bundle != nullptr)
        UnloadAssetBundle(*bundle, true);
}

TEST_F(AssetBundleUtilityTest, BundleBuiltAgainstOtherScriptLayoutsIsRefusedAndUnloaded)
{
    ScopedScripts scripts;
    // The loaded script has the hash 0x11 while the bundle's record says 0x22. A script that was
    // not loaded would count as compatible, so it has to be added for the mismatch to appear.
    scripts.Add("Walker", "", 0x11);

    StreamPtr stream = Stream(HeroBundle({{"Walker", "", "Game.dll", 0x22}}));
    EXPECT_EQ(LoadAssetBundle(stream.get(), "walkers"), nullptr);
    // The order matters: CheckScriptCompatibility warns about the script first, then
    // LoadAssetBundle reports the bundle. The hashes are printed as eight hexadecimal digits, so
    // 0x11 becomes 00000011.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "Properties hash for script Walker does not match. Supported: 00000011, loading: 00000022\n",
                  "The asset bundle 'walkers' couldn't be loaded because it references scripts that are not "
                  "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error."}));
    // The refusal comes after the files were registered and the bundle object was read, so both
    // have to be undone: the file is closed and the stored ID finds nothing.
    EXPECT_FALSE(m_Loading.Manager().IsStreamOpen(kIndexFile));
    EXPECT_EQ(InstanceIDToObject(stream->GetAssetBundleInstanceID()), nullptr);
}

TEST_F(AssetBundleUtilityTest, UnloadingWithObjectsDeletesThemAndWithoutKeepsThemUntied)
{
    // Both passes open the same file names, so the second also shows that the first closed its
    // files.
    for (bool withObjects : {true, false})
    {
        StreamPtr stream = Stream(HeroBundle());
        AssetBundle* bundle = LoadAssetBundle(stream.get(), "hero");
        ASSERT_NE(bundle, nullptr);
        Object* hero = bundle->LoadAssetByName("hero", kTexture2D);
        ASSERT_NE(hero, nullptr);
        // The IDs are noted while the objects exist. After an unload with objects the pointers
        // dangle, and only a lookup by ID can tell whether an object is gone.
        const int32_t heroID = hero->GetInstanceID();
        const int32_t companionID = m_Loading.Manager().InstanceIDForFileReference(kIndexFile, 3);
        ASSERT_NE(InstanceIDToObject(companionID), nullptr) << "read with the hero";
        const int32_t bundleID = bundle->GetInstanceID();

        UnloadAssetBundle(*bundle, withObjects);
        EXPECT_EQ(InstanceIDToObject(bundleID), nullptr);
        EXPECT_FALSE(m_Loading.Manager().IsStreamOpen(kIndexFile));
        for (int32_t id : {heroID, companionID})
        {
            if (withObjects)
                EXPECT_EQ(InstanceIDToObject(id), nullptr) << id;
            else
            {
                ASSERT_NE(InstanceIDToObject(id), nullptr) << id << ": loaded assets stay usable";
                EXPECT_EQ(m_Loading.Manager().GetPathName(id), "") << id << ": but no longer belong to a file";
                // Objects that were kept no longer go away with a bundle, so the test destroys
                // them itself; TearDown would otherwise count them as left over.
                DestroyObjectImmediate(InstanceIDToObject(id));
            }
        }
    }
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(AssetBundleUtilityTest, UnloadingABundleWithoutFilesReportsAndChangesNothing)
{
    // Created directly, with neither a stream nor a record of cached files, so UnloadAssetBundle
    // finds no file names and returns early.
    auto* bundle = static_cast<AssetBundle*>(Object::CreateByClassID(AssetBundle::kClassID));
    UnloadAssetBundle(*bundle, true);
    const std::vector<RecordedLogEntry> entries = m_Log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Resource file has already been unloaded.");
    // The path and line are the fixed values handed to the log, not the place of the call.
    EXPECT_EQ(entries[0].file, "Runtime/Misc/SaveAndLoadHelper");
    EXPECT_EQ(entries[0].line, 1055);
    EXPECT_EQ(InstanceIDToObject(bundle->GetInstanceID()), bundle) << "still there";
    // UnloadAssetBundle would only report again and leave the bundle alone, so it is destroyed
    // directly.
    DestroyObjectImmediate(bundle);
}

TEST_F(AssetBundleUtilityTest, CreateRequestOpensTheBundleOnTheLoader)
{
    // Kept in a named string for the whole test, because the request is given a pointer into it.
    const std::string bytes = HeroBundle();
    const int32_t loaderPriority = GetPreloadManager().GetThreadPriority();
    auto* request = new AssetBundleCreateRequest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // UpdatePreloading has to be called from here for the load to move on. The limit of 2000
    // rounds turns a load that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 2000 && !request->IsDone(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.002);
    }
    ASSERT_TRUE(request->IsDone());
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    AssetBundle* bundle = CastToAssetBundle(InstanceIDToObject(request->GetResult()));
    ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(Errors());
    EXPECT_NE(bundle->LoadAssetByName("hero", kTexture2D), nullptr);
    EXPECT_EQ(request->GetStream()->GetFeederPriority(), static_cast<ThreadPriority>(loaderPriority))
        << "the decoder runs at the loader's priority";
    // Comes before the request is released, and closes the files so that their names are free for
    // the next test.
    UnloadAssetBundle(*bundle, true);
    request->Release();
}

TEST_F(AssetBundleUtilityTest, CreateRequestOfBytesThatAreNoBundleIsDoneAtOnce)
{
    const std::string whole = HeroBundle();
    struct Case
    {
        std::string bytes;
        const char* error;
    };
    // The first case cuts the bundle off after 20 bytes. The second replaces the first 10 bytes
    // with 10 others, so the length stays right and only the beginning is wrong.
    for (const Case& c : {Case{whole.substr(0, 20), "Asset bundle is incomplete"},
                          Case{"NotABundle" + whole.substr(10), "Error parsing asset bundle"}})
    {
        m_Log.Clear();
        auto* request = new AssetBundleCreateRequest(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // There is no update loop before this check: the request has to be finished when its
        // constructor returns.
        EXPECT_TRUE(request->IsDone()) << c.error;
        EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetResult(), 0);
        EXPECT_EQ(request->GetStream(), nullptr);
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued()) << "never queued";
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        request->Release();
    }
}

TEST_F(AssetBundleUtilityTest, AsyncLoadReadsTheAssetsPreloadRangeOnTheLoader)
{
    // An empty name stands for the main asset, which is the hero here.
    for (const char* name : {"HERO", ""})
    {
        StreamPtr stream = Stream(HeroBundle());
        AssetBundle* bundle = LoadAssetBundle(stream.get(), "hero");
        ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(Errors());
        const int32_t companionID = m_Loading.Manager().InstanceIDForFileReference(kIndexFile, 3);
        // The companion must be absent at the start of each pass, or its presence after the load
        // would prove nothing.
        ASSERT_EQ(InstanceIDToObject(companionID), nullptr);
        PreloadManagerOperation* operation = LoadAssetBundleAssetAsync(*bundle, name);
        // Bounded like the loop of the create request test, so a stuck operation fails the check
        // below.
        for (int i = 0; i < 2000 && !operation->IsDone(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.002);
        }
        EXPECT_TRUE(operation->IsDone()) << "'" << name << "'";
        EXPECT_NE(InstanceIDToObject(companionID), nullptr) << "'" << name << "': the companion is read";
        // The test holds the one reference it was given and has to return it, whether or not the
        // load finished.
        operation->Release();
        // Unloading with objects resets the scene for the second name: the same files can be
        // opened again and the companion is no longer in memory.
        UnloadAssetBundle(*bundle, true);
    }
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(AssetBundleUtilityTest, AsyncLoadWithNothingToReadIsDoneAtOnce)
{
    StreamPtr stream = Stream(HeroBundle());
    AssetBundle* bundle = LoadAssetBundle(stream.get(), "hero");
    ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(Errors());
    // Loads the hero directly first, so that the later background load of "hero" finds it in
    // memory.
    ASSERT_NE(bundle->LoadAssetByName("hero", kTexture2D), nullptr);
    // A range that lies outside the preload table (a malformed bundle), for an asset not in memory.
    AssetInfo outside;
    // Index 5 with size 3 asks for the entries 5, 6 and 7.
    outside.preloadIndex = 5;
    outside.preloadSize = 3;
    // The asset must not be in memory, or the load would end at that check and never look at the
    // range.
    outside.asset = PPtr<Object>::FromInstanceID(m_Loading.Manager().InstanceIDForFileReference(kIndexFile, 9));
    bundle->GetContainer().insert({"outside", outside});
    // Each name leaves LoadAssetBundleAssetAsync by a different return: the asset is loaded
    // already, the name has no entry, or the preload list comes out empty.
    for (const char* name : {"hero", "no such asset", "outside"})
    {
        PreloadManagerOperation* operation = LoadAssetBundleAssetAsync(*bundle, name);
        // UpdatePreloading is not called in this test, so the operation must be done as soon as it
        // is returned.
        EXPECT_TRUE(operation->IsDone()) << name;
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued()) << name << " is never queued";
        operation->Release();
    }
    UnloadAssetBundle(*bundle, true);
}
