/*
 * Runs cached requests end to end against a cache in a temporary folder and, where a download is
 * needed, a local web server. The fixture points the environment at the temporary folder, empties
 * and enables the cache, and writes the bundle to be served. Tests either let a request fill the
 * cache or plant an entry with CacheEntry, then poll with RunUntilDone and look at the error, the
 * source and the bundle. Each loaded bundle has to be unloaded again, by UnloadAssetBundle or
 * Cancel, because a second bundle with the same file name is refused.
 */
#include "Runtime/Export/WWWCached.h"

#include "Runtime/Misc/AssetBundleTestSupport.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CacheTestSupport.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"
#include "tests/TestWebServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace BundleTest;

namespace
{
    struct Releaser
    {
        // Requests are reference counted, so the smart pointer gives back its reference instead of
        // deleting the object.
        void operator()(WWW* request) const { request->Release(); }
    };
    using RequestPtr = std::unique_ptr<WWWCached, Releaser>;

    /// An environment variable a test sets, put back to its old value (or unset again) at the end of the test.
    class ScopedEnvironmentVariable
    {
    public:
        explicit ScopedEnvironmentVariable(const char* name) : m_Name(name)
        {
            // The value is copied, since the pointer from getenv may become invalid once the
            // variable is set again.
            if (const char* old = std::getenv(name))
                m_Old = old;
        }
        ~ScopedEnvironmentVariable()
        {
            // An empty optional means that the variable did not exist, which is different from one
            // holding an empty string, so it is removed and not set to empty.
            if (m_Old)
                setenv(m_Name.c_str(), m_Old->c_str(), 1);
            else
                unsetenv(m_Name.c_str());
        }
        ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
        ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

        // A failed ASSERT returns from this function only. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        void Set(const std::string& value) { ASSERT_EQ(setenv(m_Name.c_str(), value.c_str(), 1), 0) << m_Name; }

    private:
        std::string m_Name;
        std::optional<std::string> m_Old;
    };

    class WWWCachedTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetLoadingServices();
            // The process's cache manager keeps the Documents folder of its first use to the end of the process,
            // so the suite has one folder for the whole process; the variables that name it are put back after.
            ASSERT_NO_FATAL_FAILURE(m_DataHome.Set(Documents().Path()));
            ASSERT_NO_FATAL_FAILURE(m_Home.Set(Documents() / "home"));
            CachingManager& cache = GetCachingManager();
            // A store or a lookup made before the cache is ready would take another path: IsDone
            // starts a plain download when the cache is not ready.
            ASSERT_TRUE(CacheTest::WaitUntilReady(cache.GetCurrentCache()));
            // Every test starts from an empty, enabled cache, whatever the tests before it stored or switched off.
            ASSERT_TRUE(cache.ClearNamedCache());
            cache.SetEnabled(true);
            ASSERT_TRUE(WriteBytesToFile(m_Bundle.data(), m_Bundle.size(), m_Served / "hero.fenra3d"));
        }
        void TearDown() override
        {
            DeletePreloadManager();
            ResetLoadingServices();
            CachingManager& cache = GetCachingManager();
            // The test that disables the cache may stop at a failed assertion before it switches
            // it on again, so it is done here too.
            cache.SetEnabled(true);
            EXPECT_TRUE(cache.ClearNamedCache());
        }

        /// The Documents folder of the process's cache, removed at process exit.
        static const TemporaryFolder& Documents()
        {
            // Built on first use and shared by all tests of the process, in line with the lifetime
            // of the cache manager.
            static const TemporaryFolder s_Documents;
            return s_Documents;
        }

        static RequestPtr Request(const std::string& url, int32_t version)
        {
            auto* request = new WWWCached(url.c_str(), version);
            // This is the first reference, which Releaser gives back.
            request->Retain();
            return RequestPtr(request);
        }
        // Polls as a frame loop would, stepping transfers and the background loader between polls.
        // 4000 rounds of 0.002 seconds allow about 8 seconds of waiting; after that it returns
        // false, so a stuck request fails its test instead of hanging the run.
        static bool RunUntilDone(WWW& request)
        {
            for (int i = 0; i < 4000; ++i)
            {
                if (request.IsDone())
                    return true;
                WWW::WaitForTransfers(0.002);
                GetPreloadManager().UpdatePreloading();
            }
            return false;
        }
        /// The served bundle's address; every address of the server ends in the same file name, "file".
        std::string Url(const TestWebServer& server) const { return server.Url("/file?name=hero.fenra3d"); }
        /// Puts the bundle into the cache as a finished download leaves it.
        void CacheEntry(const std::string& url, int32_t version)
        {
            const std::string folder = GetCachingManager().GetCacheEntryFolder(url, version);
            // The content depends on m_Scripts at this moment, so a test that needs script records
            // fills m_Scripts before calling this.
            CacheTest::PutFile(folder + "/" + kIndexFile, IndexFileBytes(m_Scripts));
            // The info is written after the file it lists. A result of 0 counts as failure.
            ASSERT_GT(CachingManager::WriteCacheEntryInfo(folder, {kIndexFile}, GetCachingManager().Now()), 0u);
        }

        // Members are destroyed in reverse order, so these two restore the environment after the
        // served folder and the loading fixture are gone.
        ScopedEnvironmentVariable m_DataHome{"XDG_DATA_HOME"};
        ScopedEnvironmentVariable m_Home{"HOME"};
        TemporaryFolder m_Served;
        LoadingTest::LoadingFixture m_Loading;
        std::vector<AssetBundleScriptInfo> m_Scripts;
        const std::string m_Bundle = HeroBundle();
    };
} // namespace

// Covers the whole round: lookup misses, download is stored, bundle is loaded from the cache, and
// a second request hits.
TEST_F(WWWCachedTest, MissIsDownloadedIntoTheCacheAndThenServedFromIt)
{
    std::string url;
    {
        // The inner scope ends the server's life, so the second request cannot be answered by a
        // download.
        TestWebServer server({"--root", m_Served.Path()});
        url = Url(server);
        RequestPtr request = Request(url, 3);
        ASSERT_TRUE(RunUntilDone(*request));
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_TRUE(request->IsFromCache()) << "stored into the cache on the way, then loaded from it";
        EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
        EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 3));
        AssetBundle* bundle = GetWWWAssetBundle(*request);
        ASSERT_NE(bundle, nullptr);
        ASSERT_NE(bundle->GetCachedFiles(), nullptr);
        // The version recorded with the cached files has to be the requested one, 3.
        EXPECT_EQ(bundle->GetCachedFiles()->version, 3);
        EXPECT_NE(bundle->LoadAssetByName("hero", kTexture2D), nullptr);
        // Without this the second request would end with the duplicate file error, as its bundle
        // holds the same file.
        UnloadAssetBundle(*bundle, true);
    }

    // With the server gone, the same URL and version still come, from the cache alone.
    RequestPtr again = Request(url, 3);
    ASSERT_TRUE(RunUntilDone(*again));
    EXPECT_EQ(again->GetError(), nullptr);
    // No inner request was ever created, or it has been released; together with the missing server
    // this shows a pure hit.
    EXPECT_EQ(again->GetDownload(), nullptr);
    EXPECT_FALSE(again->IsFromCache()) << "a hit, not a download into the cache";
    AssetBundle* bundle = GetWWWAssetBundle(*again);
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->LoadAssetByName("hero", kTexture2D), nullptr);
    UnloadAssetBundle(*bundle, true);
}

// URL and version together form the key: an entry at version 1 does not satisfy a request for
// version 2, and storing version 2 leaves version 1 in place.
TEST_F(WWWCachedTest, UrlCachedAtAnotherVersionIsDownloadedAgain)
{
    TestWebServer server({"--root", m_Served.Path()});
    const std::string url = Url(server);
    CacheEntry(url, 1);
    RequestPtr request = Request(url, 2);
    ASSERT_TRUE(RunUntilDone(*request));
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_TRUE(request->IsFromCache());
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 1));
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 2));
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetCachedFiles()->version, 2);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(WWWCachedTest, WithTheCacheDisabledItIsAPlainDownload)
{
    TestWebServer server({"--root", m_Served.Path()});
    const std::string url = Url(server);
    // Has to come before the request is made, since the constructor chooses between cache and
    // download.
    GetCachingManager().SetEnabled(false);
    RequestPtr request = Request(url, 1);
    // The download exists right after construction, without any poll, because no lookup comes
    // first.
    ASSERT_NE(request->GetDownload(), nullptr);
    ASSERT_TRUE(RunUntilDone(*request));
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_FALSE(request->IsFromCache());
    // With no cache load involved, progress is passed through from the inner request.
    EXPECT_FLOAT_EQ(request->GetProgress(), request->GetDownload()->GetProgress());
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 1));
    AssetBundle* bundle = GetWWWAssetBundle(*request);
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->GetStreamedBundle(), nullptr) << "opened from the download's own stream";
    UnloadAssetBundle(*bundle, true);
    GetCachingManager().SetEnabled(true);
}

// Nothing listens at this address in the test. The planted entry makes the request a hit, so no
// download is started.
TEST_F(WWWCachedTest, DataAccessorsRefuse)
{
    CacheEntry("http://127.0.0.1/data/file", 1);
    RequestPtr request = Request("http://127.0.0.1/data/file", 1);
    // Recording starts after the request exists, so that the four refusals are the only entries
    // expected.
    ScopedLogRecorder log;
    EXPECT_EQ(request->GetData(), nullptr);
    EXPECT_EQ(request->GetPartialData(), nullptr);
    EXPECT_EQ(request->GetSize(), 0u);
    EXPECT_EQ(request->GetPartialSize(), 0u);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 4u);
    for (const RecordedLogEntry& entry : entries)
        EXPECT_EQ(entry.message, "WWWCached data can only be accessed using the assetBundle property!");
    EXPECT_EQ(request->GetType(), WWW::kTypeCached);
    // The load is run to its end and then cancelled, which unloads the bundle so that later tests
    // can load the same file.
    ASSERT_TRUE(RunUntilDone(*request));
    request->Cancel();
}

TEST_F(WWWCachedTest, DisposingBeforeTheBundleWasTakenUnloadsIt)
{
    CacheEntry("http://127.0.0.1/data/file", 1);
    RequestPtr request = Request("http://127.0.0.1/data/file", 1);
    ASSERT_TRUE(RunUntilDone(*request));
    // The file being registered as loaded shows that the bundle is in memory before Cancel, which
    // gives the check after it a meaning.
    EXPECT_TRUE(m_Loading.Manager().IsStreamLoaded(kIndexFile));
    request->Cancel();
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(m_Loading.Manager().IsStreamLoaded(kIndexFile)) << "the cached bundle went with the request";

    // A bundle a script took stays.
    RequestPtr taken = Request("http://127.0.0.1/data/file", 1);
    ASSERT_TRUE(RunUntilDone(*taken));
    AssetBundle* bundle = taken->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    // GetAssetBundle has marked the bundle as taken, so this must leave it registered under its
    // instance ID.
    taken->Cancel();
    EXPECT_EQ(CastToAssetBundle(InstanceIDToObject(bundle->GetInstanceID())), bundle);
    UnloadAssetBundle(*bundle, true);
}

// The loaded Walker script has the value 0x11 and the bundle records 0x22 for it, so the
// compatibility check fails although the file itself loads.
TEST_F(WWWCachedTest, CachedBundleOfOtherScriptLayoutsEndsWithTheCompatibilityError)
{
    ScopedScripts scripts;
    scripts.Add("Walker", "", 0x11);
    m_Scripts = {{"Walker", "", "Game.dll", 0x22}};
    const std::string url = "http://127.0.0.1/walkers/file";
    CacheEntry(url, 1);

    RequestPtr request = Request(url, 1);
    ASSERT_TRUE(RunUntilDone(*request));
    ASSERT_NE(request->GetError(), nullptr);
    EXPECT_STREQ(request->GetError(),
                 "The asset bundle 'http://127.0.0.1/walkers/file' couldn't be loaded because it references scripts "
                 "that are not compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.");
    // The refused bundle is still loaded and was not taken, so Cancel is what unloads it.
    request->Cancel();
}

// The file is first loaded from a stream, so the cached copy clashes with it by name. The request
// must end with that error and not try a download.
TEST_F(WWWCachedTest, FileAlreadyLoadedFromAnotherBundleEndsWithTheDuplicateError)
{
    FenraWebStream* stream = DecodedStream(m_Bundle);
    AssetBundle* other = LoadAssetBundle(stream, "other");
    ASSERT_NE(other, nullptr);
    CacheEntry("http://127.0.0.1/data/file", 1);

    RequestPtr request = Request("http://127.0.0.1/data/file", 1);
    ASSERT_TRUE(RunUntilDone(*request));
    ASSERT_NE(request->GetError(), nullptr);
    EXPECT_STREQ(request->GetError(),
                 "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    EXPECT_EQ(request->GetDownload(), nullptr) << "no download in place of the refused bundle";
    // The bundle is unloaded before its stream is released, as it was opened from that stream.
    UnloadAssetBundle(*other, true);
    stream->Release();
}
