/*
 * Runs the first step of loading a cached bundle against a real CachingManager in a temporary
 * folder and a registry kept in memory. A test typically lays out an entry on disk, calls
 * RegisterCachedBundleFiles and looks at the result, the names left open in the registry and,
 * where it matters, the stamp on disk. Time comes from the shared test clock, so a test sets the
 * moment of use itself.
 */
#include "Runtime/Misc/CachedBundleFiles.h"

#include "Runtime/Misc/CacheTestSupport.h"
#include "Runtime/Misc/CachingManager.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace CacheTest;

namespace
{
    // Stands in for the persistent manager: which names are open, from which path.
    class FakeRegistry : public CachedBundleFileRegistry
    {
    public:
        bool IsFileLoaded(const std::string& name) override { return m_Open.count(name) != 0; }
        bool AddExternalStream(const std::string& name, const std::string& path) override
        {
            if (m_Failing.count(name) != 0)
                return false;
            m_Open[name] = path;
            return true;
        }
        void RemoveFile(const std::string& name) override { m_Open.erase(name); }

        std::map<std::string, std::string> m_Open;
        // Names for which AddExternalStream reports failure, to stop a registration partway.
        std::set<std::string> m_Failing;
    };

    const char* const kUrl = "http://example.com/bundles/level.bundle";

    class CachedBundleFilesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The clock is shared by the tests that use it, so a time moved by an earlier one must
            // be undone.
            s_Now = kStartTime;
            m_Manager = std::make_unique<CachingManager>(m_Documents.Path(), Clock);
            // A scan still running could find an entry the test puts on disk and count it a second
            // time beside AddEntry.
            ASSERT_TRUE(WaitUntilReady(m_Manager->GetCurrentCache()));
            m_Entry = m_Manager->GetCacheEntryFolder(kUrl, 2);
        }

        TemporaryFolder m_Documents;
        // Declared after m_Documents and so destroyed before it: the manager ends its scans while
        // the folder object is still there.
        std::unique_ptr<CachingManager> m_Manager;
        std::string m_Entry;
        FakeRegistry m_Registry;
    };
} // namespace

TEST_F(CachedBundleFilesTest, RegistersEveryFileAndStampsTheEntry)
{
    MakeEntry(m_Entry, {"PKG-main", "PKG-main.resS"}, kStartTime - 100);
    // Moved past the stored time, so that the stamp read back at the end can only come from the
    // load.
    s_Now = kStartTime + 30;

    CachedBundleFiles files;
    ASSERT_TRUE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files)) << files.error;
    EXPECT_EQ(files.error, "");
    EXPECT_FALSE(files.duplicateFile);
    EXPECT_EQ(files.entryFolder, m_Entry);
    EXPECT_EQ(files.fileNames, (std::vector<std::string>{"PKG-main", "PKG-main.resS"}));
    EXPECT_EQ(m_Registry.m_Open, (std::map<std::string, std::string>{{"PKG-main", m_Entry + "/PKG-main"},
                                                                     {"PKG-main.resS", m_Entry + "/PKG-main.resS"}}));
    int64_t time = 0;
    ASSERT_TRUE(CachingManager::ReadCacheEntryInfo(m_Entry, &time, nullptr));
    EXPECT_EQ(time, kStartTime + 30);
}

TEST_F(CachedBundleFilesTest, LoadingMakesTheEntryTheMostRecentlyUsed)
{
    NamedCache& cache = m_Manager->GetCurrentCache();
    AddEntry(*m_Manager, m_Entry, kStartTime - 200, 100);
    const std::string other = AddEntry(*m_Manager, m_Manager->GetCacheEntryFolder("http://example.com/other.bundle", 0),
                                       kStartTime - 100, 100);

    CachedBundleFiles files;
    ASSERT_TRUE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files)) << files.error;
    // Both entries together use the full 200, so asking for 100 free costs exactly one. By their
    // first times it would be m_Entry; the load's stamp puts the other one first.
    m_Manager->SetMaximumAvailableDiskSpace(200);
    EXPECT_TRUE(m_Manager->FreeCacheSpace(cache, 100));
    EXPECT_TRUE(Exists(m_Entry));
    EXPECT_FALSE(Exists(other));
}

TEST_F(CachedBundleFilesTest, ReportsEntriesThatCannotBeRead)
{
    struct Case
    {
        const char* what;
        const char* info; // nullptr: no entry at all
    };
    const Case cases[] = {
        {"not cached", nullptr},
        {"older layout", "3\n4102444000\n1\nPKG-main\n"},
        {"name outside the entry", "-1\n4102444000\n1\n../../../victim\n"},
    };
    for (const Case& c : cases)
    {
        // Written directly, as MakeEntry could not produce these texts. The uncached case stands
        // first in the table because the files of later cases stay on disk.
        if (c.info != nullptr)
            PutFile(m_Entry + "/__info", c.info);
        CachedBundleFiles files;
        EXPECT_FALSE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files)) << c.what;
        EXPECT_EQ(files.error, "Could not read __info file.") << c.what;
        EXPECT_FALSE(files.duplicateFile) << c.what;
        EXPECT_TRUE(m_Registry.m_Open.empty()) << c.what;
    }
}

TEST_F(CachedBundleFilesTest, WithoutCacheFolderTheErrorNamesTheUrl)
{
    // An empty Documents folder leaves the manager without a root, so it gives no entry folder.
    CachingManager noDocuments("", Clock);
    CachedBundleFiles files;
    EXPECT_FALSE(RegisterCachedBundleFiles(noDocuments, kUrl, 2, m_Registry, files));
    EXPECT_EQ(files.error, std::string("Cannot find cache folder for ") + kUrl);
}

TEST_F(CachedBundleFilesTest, FileOfAnotherBundleIsRefusedAndNothingStaysOpen)
{
    // The taken name sits in the middle: PKG-a is registered and must be closed again, PKG-c is
    // not reached.
    MakeEntry(m_Entry, {"PKG-a", "PKG-shared", "PKG-c"}, kStartTime);
    m_Registry.m_Open["PKG-shared"] = "/elsewhere/PKG-shared";

    CachedBundleFiles files;
    EXPECT_FALSE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files));
    EXPECT_EQ(files.error,
              "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    EXPECT_TRUE(files.duplicateFile);
    EXPECT_EQ(m_Registry.m_Open, (std::map<std::string, std::string>{{"PKG-shared", "/elsewhere/PKG-shared"}}))
        << "the other bundle's file stays; this attempt's are closed again";
}

TEST_F(CachedBundleFilesTest, FailedRegistrationIsUndoneSoARetryCanSucceed)
{
    MakeEntry(m_Entry, {"PKG-a", "PKG-b", "PKG-c"}, kStartTime);
    m_Registry.m_Failing.insert("PKG-b");

    CachedBundleFiles files;
    EXPECT_FALSE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files));
    EXPECT_EQ(files.error, "Cannot load cached AssetBundle.");
    EXPECT_FALSE(files.duplicateFile);
    EXPECT_TRUE(m_Registry.m_Open.empty()) << "PKG-a was registered by the failed attempt and closed again";

    m_Registry.m_Failing.clear();
    // Had PKG-a stayed open, this attempt would be refused as a duplicate of its own file.
    EXPECT_TRUE(RegisterCachedBundleFiles(*m_Manager, kUrl, 2, m_Registry, files)) << files.error;
    EXPECT_EQ(m_Registry.m_Open.size(), 3u);
}
