/*
 * Checks the caching manager against real folders: entry names and paths, the scan at opening,
 * expiry, eviction order, file locks, the cache index and the process-wide manager. Most tests lay
 * out files under a temporary Documents folder, open a manager over it, wait for its scan and then
 * compare both the manager's answers and the disk. Time comes from a shared test clock that stands
 * still unless a test moves it. What is prepared before the manager opens is seen by its scan and
 * cleanup; what is written afterwards is not counted until it is added.
 */
#include "Runtime/Misc/CachingManager.h"

#include "Runtime/Misc/CacheInfoFile.h"
#include "Runtime/Misc/CacheTestSupport.h"
#include "Runtime/Misc/SHA1HexString.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/WebStream/DownloadCacheAccess.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>
#include <string>

using namespace CacheTest;

namespace
{
    // Hashes the text directly, so expected names don't depend on the function under test.
    std::string Sha1(const std::string& text)
    {
        return SHA1HexString(text.data(), text.size());
    }

    class CachingManagerTest : public ::testing::Test
    {
    protected:
        // The clock value is shared by the tests and some of them move it, so each starts from the
        // same moment.
        void SetUp() override { s_Now = kStartTime; }

        /// A manager over the test's Documents folder whose "Shared" cache has finished its scan.
        std::unique_ptr<CachingManager> OpenManager()
        {
            // Built on request and not in SetUp, because the constructor already cleans "Temp" and
            // starts the scan: a test must be able to lay out its files first.
            auto manager = std::make_unique<CachingManager>(m_Documents.Path(), Clock);
            // EXPECT and not ASSERT, since gtest's fatal assertions only compile in functions that
            // return void.
            EXPECT_TRUE(WaitUntilReady(manager->GetCurrentCache()));
            return manager;
        }

        std::string Root() const { return m_Documents / "FenraCache"; }
        std::string Shared() const { return Root() + "/Shared"; }

        TemporaryFolder m_Documents;
    };
} // namespace

TEST_F(CachingManagerTest, EntryFoldersLieUnderTheDocumentsFolder)
{
    auto manager = OpenManager();
    EXPECT_EQ(manager->GetRoot(), Root());
    EXPECT_EQ(manager->GetCachePath("", false), Root());
    EXPECT_EQ(manager->GetCurrentCache().GetName(), "Shared");
    // Server and folders of the URL leave no trace in the path; version 3 adds "@3" to the hashed
    // name, version 0 adds nothing.
    EXPECT_EQ(manager->GetCacheEntryFolder("http://example.com/bundles/level.bundle", 3),
              Shared() + "/" + Sha1("level.bundle@3"));
    EXPECT_EQ(manager->GetCacheEntryFolder("http://example.com/bundles/level.bundle", 0),
              Shared() + "/" + Sha1("level.bundle"));
    EXPECT_FALSE(Exists(Shared())) << "looking up a path creates nothing";

    EXPECT_EQ(manager->GetCachePath("Shared/deep/er", true), Shared() + "/deep/er");
    EXPECT_TRUE(std::filesystem::is_directory(Shared() + "/deep/er"));
    // A plain file takes the place of the parent folder, so "blocker/below" can't be created.
    PutFile(Root() + "/blocker", "a file");
    EXPECT_EQ(manager->GetCachePath("blocker/below", true), "") << "a folder that cannot be made gives no path";
}

TEST_F(CachingManagerTest, EntryNamesDependOnFileNameAndVersionOnly)
{
    struct Case
    {
        const char* url;
        int32_t version;
        std::string hashed;
    };
    // The hashed text is spelled out for each case: everything from the first "?" is dropped, a
    // URL without a slash counts as the file name itself, and a negative version is appended like
    // any other nonzero one.
    const Case cases[] = {
        {"http://a.example/x/level.bundle", 0, "level.bundle"},
        {"http://a.example/x/level.bundle?session=1", 0, "level.bundle"},
        {"https://b.example/other/folder/level.bundle?v=2&k=3", 0, "level.bundle"},
        {"http://a.example/x/level.bundle", 3, "level.bundle@3"},
        {"http://a.example/x/level.bundle?q", -2, "level.bundle@-2"},
        {"level.bundle", 1, "level.bundle@1"},
    };
    for (const Case& c : cases)
    {
        const std::string name = GetCacheEntryName(c.url, c.version);
        EXPECT_EQ(name, Sha1(c.hashed)) << c.url << " version " << c.version;
        // A SHA-1 digest has 20 bytes, hence 40 hexadecimal digits, here in lower case.
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{40}"))) << name;
    }
    EXPECT_NE(GetCacheEntryName("http://a.example/level.bundle", 0),
              GetCacheEntryName("http://a.example/level.bundle", 3));
}

TEST_F(CachingManagerTest, OpeningRenewsTheStoredExpiration)
{
    // The stored expiration is still 100 seconds ahead, so the cache is alive and the later value
    // can only come from renewal.
    PutFile(Shared() + "/" + kCacheInfoFileName, "4102444900\n1\n0\n");
    MakeEntry(Shared() + "/" + Sha1("a.bundle"), {"PKG-a"}, kStartTime - 500);
    MakeEntry(Shared() + "/" + Sha1("b.bundle"), {"PKG-b"}, kStartTime - 100);

    auto manager = OpenManager();
    const int64_t expected = kStartTime + kMaximumCacheExpirationDelay;
    EXPECT_EQ(manager->GetCurrentCache().GetExpirationTime(), expected);
    EXPECT_EQ(ReadFile(Shared() + "/__info"), FormatNamedCacheInfo(expected, kStartTime - 500))
        << "expiration, layout 1, last use of the least recently used entry";
    // The same content as literal text, so a change in the formatting helper can't go unnoticed:
    // 4102444800 + 12960000 = 4115404800, and the last line is the older entry's time, 500 seconds
    // before the start.
    EXPECT_EQ(ReadFile(Shared() + "/__info"), "4115404800\n1\n4102444300\n");
}

TEST_F(CachingManagerTest, ScanCountsEntriesAndDeletesExpiredOnes)
{
    const std::string fresh = Shared() + "/" + Sha1("fresh.bundle");
    const std::string stale = Shared() + "/" + Sha1("stale.bundle");
    const std::string unreadable = Shared() + "/" + Sha1("unreadable.bundle");
    // The size is per file: two files of 300 bytes give the 600 used below, to which the entry's
    // "__info" is added.
    MakeEntry(fresh, {"PKG-a", "PKG-b"}, kStartTime - 10, 300);
    // Its age is 12960001 seconds, one more than the delay allows.
    MakeEntry(stale, {"PKG-c"}, kStartTime - kMaximumCacheExpirationDelay - 1, 300);
    PutFile(unreadable + "/PKG-d", std::string(50, 'x'));
    // Valid entry info begins with -1; the 5 makes this one unreadable, so the entry gets no
    // last-use time.
    PutFile(unreadable + "/__info", "5\n1\n1\nPKG-d\n");
    // A file directly in the cache folder is no entry, and the expected total leaves its bytes
    // out.
    PutFile(Shared() + "/loose-file", "not an entry");

    auto manager = OpenManager();
    const int64_t freshSize = 600 + static_cast<int64_t>(ReadFile(fresh + "/__info").size());
    const int64_t unreadableSize = 50 + static_cast<int64_t>(ReadFile(unreadable + "/__info").size());
    EXPECT_FALSE(Exists(stale)) << "unused for longer than the expiration delay";
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(unreadable)) << "an unreadable entry is kept until space is needed";
    EXPECT_EQ(manager->GetSpaceOccupied(), freshSize + unreadableSize);

    // The unreadable entry has no time, so it is the first to go.
    manager->SetMaximumAvailableDiskSpace(freshSize + unreadableSize);
    // The maximum equals the bytes in use, so nothing is free and a single byte already forces one
    // eviction.
    EXPECT_TRUE(manager->FreeCacheSpace(manager->GetCurrentCache(), 1));
    EXPECT_FALSE(Exists(unreadable));
    EXPECT_TRUE(Exists(fresh));
}

TEST_F(CachingManagerTest, CacheOpenedWithoutScanIsReadyAndEmpty)
{
    // On disk before either cache opens, so only the missing scan can explain why the second one
    // reports 0 bytes.
    MakeEntry(Shared() + "/" + Sha1("a.bundle"), {"PKG-a"}, kStartTime);
    auto manager = OpenManager();
    NamedCache other;
    manager->OpenNamedCache(other, "Shared", false);
    EXPECT_TRUE(other.IsReady());
    EXPECT_EQ(other.GetSpaceUsed(), 0);
    EXPECT_GT(manager->GetSpaceOccupied(), 0) << "the scanned cache counted the entry";
    manager->CloseNamedCache(other);
}

TEST_F(CachingManagerTest, ExpirationDelayIsAtMost150Days)
{
    // The cache's "__info" is written only when its folder exists, and opening a manager doesn't
    // create it.
    ASSERT_TRUE(CreateDirectoryRecursive(Shared()));
    auto manager = OpenManager();
    // Started after opening, so only messages from the setter are counted.
    ScopedLogRecorder log;

    // Moving the clock shows that the new expiration counts from the call and not from the
    // opening.
    s_Now = kStartTime + 50;
    manager->SetCacheExpirationDelay(20000000);
    EXPECT_EQ(manager->GetCacheExpirationDelay(), 12960000);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Cache expiration may not be higher then 12960000");
    EXPECT_EQ(entries[0].file, "Runtime/Misc/CachingManager");
    // The reported source position is checked along with the text, so a message logged under
    // another position fails here.
    EXPECT_EQ(entries[0].line, 341);
    EXPECT_EQ(LogModeToLogType(entries[0].mode), LogType::Error);
    // With no entries in the cache, the last-use value is 0.
    EXPECT_EQ(ReadFile(Shared() + "/__info"), FormatNamedCacheInfo(kStartTime + 50 + 12960000, 0));

    log.Clear();
    manager->SetCacheExpirationDelay(1000);
    EXPECT_EQ(manager->GetCacheExpirationDelay(), 1000);
    EXPECT_TRUE(log.Entries().empty());
    // A shorter delay brings the expiration forward, from 12960050 to 1050 seconds after the
    // start.
    EXPECT_EQ(manager->GetCurrentCache().GetExpirationTime(), kStartTime + 50 + 1000);
    EXPECT_EQ(ReadFile(Shared() + "/__info"), FormatNamedCacheInfo(kStartTime + 50 + 1000, 0));
}

TEST_F(CachingManagerTest, FreeingSpaceDeletesOnlyWhatIsNeededOldestFirst)
{
    auto manager = OpenManager();
    NamedCache& cache = manager->GetCurrentCache();
    // Counted newest first: the order comes from the times, not from the order of arrival.
    const std::string newer = AddEntry(*manager, Shared() + "/newer", kStartTime - 100, 600);
    const std::string older = AddEntry(*manager, Shared() + "/older", kStartTime - 200, 600);
    manager->SetMaximumAvailableDiskSpace(1500);
    // 1500 allowed minus 2 x 600 in use.
    EXPECT_EQ(manager->GetSpaceFree(), 300);

    // 300 bytes are free and 500 are wanted. Deleting the older entry leaves 900 free, so eviction
    // stops before the newer one.
    EXPECT_TRUE(manager->FreeCacheSpace(cache, 500));
    EXPECT_FALSE(Exists(older));
    EXPECT_TRUE(Exists(newer));
    EXPECT_EQ(manager->GetSpaceOccupied(), 600);
    EXPECT_EQ(manager->GetSpaceFree(), 900);

    // A request for exactly the free amount counts as fitting.
    EXPECT_TRUE(manager->FreeCacheSpace(cache, 900)) << "already fits: nothing more is deleted";
    EXPECT_TRUE(Exists(newer));
}

TEST_F(CachingManagerTest, FreeingSpacePassesOverLockedEntriesAndForgetsVanishedOnes)
{
    auto manager = OpenManager();
    NamedCache& cache = manager->GetCurrentCache();
    const std::string vanished = AddEntry(*manager, Shared() + "/vanished", kStartTime - 300, 400);
    const std::string locked = AddEntry(*manager, Shared() + "/locked", kStartTime - 200, 400);
    const std::string free = AddEntry(*manager, Shared() + "/free", kStartTime - 100, 400);
    // The folder is removed behind the manager's back, so its 400 bytes stay counted until
    // eviction comes across the entry.
    std::filesystem::remove_all(vanished);
    // Three entries of 400 bytes fill the cache completely.
    manager->SetMaximumAvailableDiskSpace(1200);

    // flock locks belong to the open file, so a second open in this process sees the lock as another process would.
    File holder;
    ASSERT_TRUE(holder.Open(locked + "/PKG-locked", FileMode::Read));
    ASSERT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));

    // In order of age: the vanished entry is dropped and gives back 400 bytes, the locked one is
    // passed over, and the newest is deleted for the other 400.
    EXPECT_TRUE(manager->FreeCacheSpace(cache, 800));
    EXPECT_TRUE(Exists(locked)) << "in use elsewhere";
    EXPECT_FALSE(Exists(free));
    EXPECT_EQ(manager->GetSpaceOccupied(), 400);

    // 800 bytes are free and 1000 are wanted, so the call fails and the locked entry stays
    // counted.
    EXPECT_FALSE(manager->FreeCacheSpace(cache, 1000)) << "only the locked entry is left";
    EXPECT_TRUE(Exists(locked));
    EXPECT_EQ(manager->GetSpaceOccupied(), 400);

    // Closing the file releases its lock, and the entry that was passed over can now be evicted.
    holder.Close();
    EXPECT_TRUE(manager->FreeCacheSpace(cache, 1000));
    EXPECT_FALSE(Exists(locked));
    EXPECT_EQ(manager->GetSpaceOccupied(), 0);
}

TEST_F(CachingManagerTest, TouchedEntryBecomesTheMostRecentlyUsed)
{
    auto manager = OpenManager();
    NamedCache& cache = manager->GetCurrentCache();
    const std::string first = AddEntry(*manager, Shared() + "/first", kStartTime - 200, 100);
    const std::string second = AddEntry(*manager, Shared() + "/second", kStartTime - 100, 100);
    // Without this, "first" would be the oldest and go first; now "second" is, 100 seconds behind
    // it.
    manager->TouchCacheEntry(cache, first, kStartTime);
    manager->SetMaximumAvailableDiskSpace(200);

    // The cache is full at 200 bytes, so 100 more cost exactly one entry.
    EXPECT_TRUE(manager->FreeCacheSpace(cache, 100));
    EXPECT_TRUE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

TEST_F(CachingManagerTest, VersionQueriesAndMarkingAsUsed)
{
    auto manager = OpenManager();
    const std::string url = "http://example.com/b/level.bundle?t=1";
    const std::string folder = manager->GetCacheEntryFolder(url, 3);
    // Written after the scan and never added to the cache, so the version queries have to be
    // answered from the entry folder on disk.
    MakeEntry(folder, {"PKG-a", "PKG-b"}, kStartTime - 100);

    EXPECT_TRUE(manager->IsVersionCached(url, 3));
    // Another server and folder with the same file name lead to the same entry.
    EXPECT_TRUE(manager->IsVersionCached("https://mirror.example/level.bundle", 3));
    EXPECT_FALSE(manager->IsVersionCached(url, 0));
    EXPECT_FALSE(manager->IsVersionCached(url, 4));

    // Moved so that the new stamp differs from both the entry's old time and the start time.
    s_Now = kStartTime + 7;
    EXPECT_TRUE(manager->MarkCacheEntryUsed(url, 3));
    int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(CachingManager::ReadCacheEntryInfo(folder, &time, &names));
    EXPECT_EQ(time, kStartTime + 7);
    // Stamping rewrites the whole info, so the file names must be read first and written back
    // unchanged.
    EXPECT_EQ(names, (std::vector<std::string>{"PKG-a", "PKG-b"}));
    EXPECT_FALSE(manager->MarkCacheEntryUsed(url, 4)) << "not cached";
    // A failed mark must not leave a folder behind that looks like an entry.
    EXPECT_FALSE(Exists(manager->GetCacheEntryFolder(url, 4)));
}

TEST_F(CachingManagerTest, BrokenEntryInfoIsNotCached)
{
    auto manager = OpenManager();
    struct Case
    {
        const char* what;
        const char* info;
    };
    // Each text breaks one rule of valid info: the leading -1, a count that matches the names that
    // follow, or names that stay inside the entry folder.
    const Case cases[] = {
        {"older layout", "5\n4102444000\n1\nPKG-a\n"},
        {"count mismatch", "-1\n4102444000\n2\nPKG-a\n"},
        {"name leaving the folder", "-1\n4102444000\n1\n../../victim\n"},
        {"absolute name", "-1\n4102444000\n1\n/etc/passwd\n"},
    };
    for (const Case& c : cases)
    {
        // The cases share one entry folder; each overwrites the info of the one before.
        const std::string folder = manager->GetCacheEntryFolder("http://e.example/x.bundle", 1);
        PutFile(folder + "/__info", c.info);
        EXPECT_FALSE(manager->IsVersionCached("http://e.example/x.bundle", 1)) << c.what;
        EXPECT_FALSE(manager->MarkCacheEntryUsed("http://e.example/x.bundle", 1)) << c.what;
        EXPECT_EQ(ReadFile(folder + "/__info"), c.info) << c.what << ": an invalid entry is not rewritten";
    }
}

TEST_F(CachingManagerTest, EntryInfoFilesAreWrittenWithTheirSize)
{
    const std::string folder = m_Documents / "entry";
    ASSERT_TRUE(CreateDirectory(folder));
    const size_t written = CachingManager::WriteCacheEntryInfo(folder, {"PKG-a"}, kStartTime);
    // In order: the layout mark -1, the last use, the number of files, then one name per line.
    EXPECT_EQ(ReadFile(folder + "/__info"), "-1\n4102444800\n1\nPKG-a\n");
    // The result counts the bytes of the info itself, here 3 + 11 + 2 + 6 = 22, and not those of
    // the bundle's files.
    EXPECT_EQ(written, ReadFile(folder + "/__info").size());

    // Refused in turn: a name that leaves the folder, an empty list of names and an empty folder
    // path.
    EXPECT_EQ(CachingManager::WriteCacheEntryInfo(folder, {"../PKG-a"}, kStartTime), 0u);
    EXPECT_EQ(CachingManager::WriteCacheEntryInfo(folder, {}, kStartTime), 0u);
    EXPECT_EQ(CachingManager::WriteCacheEntryInfo("", {"PKG-a"}, kStartTime), 0u);
    EXPECT_EQ(ReadFile(folder + "/__info"), "-1\n4102444800\n1\nPKG-a\n") << "refused writes leave the file alone";
}

TEST_F(CachingManagerTest, LeftoverDownloadsAreCleanedUnlessStillLocked)
{
    const std::string temp = Root() + "/Temp";
    // Laid out before the manager opens, because the cleanup runs in its constructor. "released"
    // has a lock file that nobody holds, which protects it no more than having none.
    PutFile(temp + "/no-lock/PKG-a", "x");
    PutFile(temp + "/released/__lock", "");
    PutFile(temp + "/released/PKG-a", "x");
    PutFile(temp + "/running/__lock", "");
    PutFile(temp + "/running/PKG-a", "x");
    PutFile(temp + "/stray-file", "x");
    File holder;
    // The lock belongs to this open file and lasts as long as "holder" keeps it open, so it is
    // still held during the cleanup.
    ASSERT_TRUE(holder.Open(temp + "/running/__lock", FileMode::Write));
    ASSERT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));

    auto manager = OpenManager();
    EXPECT_FALSE(Exists(temp + "/no-lock"));
    EXPECT_FALSE(Exists(temp + "/released"));
    EXPECT_FALSE(Exists(temp + "/stray-file"));
    EXPECT_TRUE(Exists(temp + "/running/PKG-a")) << "a download still holds its lock";

    const std::string first = manager->GetTempCacheFolder();
    const std::string second = manager->GetTempCacheFolder();
    EXPECT_EQ(DeleteLastPathNameComponent(first), temp);
    // The folder's name is a GUID written as 32 hexadecimal digits without dashes.
    EXPECT_TRUE(std::regex_match(GetLastPathNameComponent(first), std::regex("[0-9a-f]{32}"))) << first;
    EXPECT_NE(first, second);
    // The folder exists when its path is returned, so a download can write into it at once.
    EXPECT_TRUE(std::filesystem::is_directory(first));
}

TEST_F(CachingManagerTest, DeletingACacheFolderRefusesWhatIsInUse)
{
    auto manager = OpenManager();
    MakeEntry(Shared() + "/entry", {"PKG-a"}, kStartTime);
    MakeEntry(Root() + "/Other/entry", {"PKG-b"}, kStartTime);
    File holder;
    // One locked file deep inside the folder is enough to protect the whole named cache.
    ASSERT_TRUE(holder.Open(Root() + "/Other/entry/PKG-b", FileMode::Read));
    ASSERT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));

    ScopedLogRecorder log;
    EXPECT_FALSE(manager->DeleteCacheFolder("Other"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Cannot delete cache folder, because it is in use.");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Misc/CachingManager");
    EXPECT_EQ(log.Entries()[0].line, 569);
    EXPECT_TRUE(Exists(Root() + "/Other/entry/PKG-b"));

    // The entry was written after the scan, so it is counted by hand; otherwise the 0 expected
    // after clearing would prove nothing.
    manager->AddCacheEntry(manager->GetCurrentCache(), Shared() + "/entry", 100);
    EXPECT_TRUE(manager->ClearNamedCache());
    EXPECT_FALSE(Exists(Shared()));
    EXPECT_EQ(manager->GetSpaceOccupied(), 0);
    EXPECT_TRUE(manager->ClearNamedCache()) << "nothing left to delete is still clean";
}

TEST_F(CachingManagerTest, DeletingRefusesNamesThatAreNotCacheFolders)
{
    auto manager = OpenManager();
    // These files make the refused names point at real content, so a name let through would show
    // as a missing file. "../outside" leads from the root to this folder. They are written after
    // opening, or the cleanup would already have emptied "Temp".
    PutFile(m_Documents / "outside/keep", "x");
    PutFile(Root() + "/Temp/download/PKG-a", "x");
    PutFile(Root() + "/Shared/entry/PKG-a", "x");
    const char* refused[] = {"", ".", "..", "../outside", "Shared/entry", "/tmp", "Temp"};
    for (const char* name : refused)
    {
        // A new recorder for each name, so that each refusal is seen to log exactly one message.
        ScopedLogRecorder log;
        EXPECT_FALSE(manager->DeleteCacheFolder(name)) << "\"" << name << "\"";
        EXPECT_EQ(log.Entries().size(), 1u) << "\"" << name << "\"";
    }
    EXPECT_TRUE(Exists(m_Documents / "outside/keep"));
    EXPECT_TRUE(Exists(Root() + "/Temp/download/PKG-a"));
    EXPECT_TRUE(Exists(Root() + "/Shared/entry/PKG-a"));
}

TEST_F(CachingManagerTest, CacheIndexListsLiveCachesAndDeletesExpiredOnes)
{
    MakeEntry(Shared() + "/entry", {"PKG-a"}, kStartTime, 100);
    MakeEntry(Root() + "/Other/entry", {"PKG-b"}, kStartTime, 250);
    MakeEntry(Root() + "/Old/entry", {"PKG-c"}, kStartTime);
    // One second past expiration. "Other" has no such file, so its expiration is worked out from
    // the current time.
    PutFile(Root() + "/Old/__info", FormatNamedCacheInfo(kStartTime - 1, 0));
    PutFile(Root() + "/loose-file", "x");
    auto manager = OpenManager();
    // Put there after opening, since the constructor deletes unlocked downloads; it shows that the
    // index neither lists nor deletes "Temp".
    PutFile(Root() + "/Temp/download/PKG-d", "x");

    const std::vector<std::unique_ptr<NamedCache>>& index = manager->GetCacheIndex();
    // Of "Old", "Other", "Shared", "Temp" and the loose file, only "Other" and "Shared" are live
    // caches.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0]->GetName(), "Other");
    EXPECT_EQ(index[1]->GetName(), "Shared");
    EXPECT_FALSE(Exists(Root() + "/Old")) << "past its expiration time";
    EXPECT_TRUE(Exists(Root() + "/Temp/download/PKG-d"));
    // Each listed cache is scanned on its own thread, so its size is final only once it is ready.
    for (const std::unique_ptr<NamedCache>& cache : index)
        ASSERT_TRUE(WaitUntilReady(*cache)) << cache->GetName();
    EXPECT_EQ(index[0]->GetSpaceUsed(), 250 + static_cast<int64_t>(ReadFile(Root() + "/Other/entry/__info").size()));
    EXPECT_EQ(index[1]->GetSpaceUsed(), manager->GetSpaceOccupied()) << "each cache scanned its own folder";
    EXPECT_EQ(index[0]->GetExpirationTime(), kStartTime + kMaximumCacheExpirationDelay);
    EXPECT_EQ(&manager->GetCacheIndex(), &index) << "built once";

    manager->ClearCacheIndex();
    // Expired only now: the index already built would not notice, so it takes the rebuild to
    // delete "Other" and leave "Shared" alone.
    PutFile(Root() + "/Other/__info", FormatNamedCacheInfo(kStartTime - 1, 0));
    EXPECT_EQ(manager->GetCacheIndex().size(), 1u) << "built again after being cleared";
    EXPECT_FALSE(Exists(Root() + "/Other"));
}

TEST_F(CachingManagerTest, ExpiredEntryStillInUseIsKept)
{
    const std::string entry = Shared() + "/" + Sha1("old.bundle");
    // Ten seconds past the delay, so without the lock the scan would delete it.
    MakeEntry(entry, {"PKG-a"}, kStartTime - kMaximumCacheExpirationDelay - 10);
    File holder;
    ASSERT_TRUE(holder.Open(entry + "/PKG-a", FileMode::Read));
    // A shared lock, as several readers may hold at once, protects the entry as well as an
    // exclusive one does.
    ASSERT_TRUE(holder.Lock(FileLockOperation::Shared, false));

    auto manager = OpenManager();
    EXPECT_TRUE(Exists(entry + "/PKG-a"));
    EXPECT_GT(manager->GetSpaceOccupied(), 0) << "it occupies space, so it is counted";
}

TEST_F(CachingManagerTest, WithoutDocumentsFolderNothingIsWritten)
{
    TemporaryFolder base;
    // Relative paths are resolved against this empty folder for the duration of the test, so a
    // stray write would show up in it.
    SetBaseDirectory(base.Path());
    CachingManager manager("", Clock);
    EXPECT_TRUE(WaitUntilReady(manager.GetCurrentCache()));
    EXPECT_EQ(manager.GetRoot(), "");
    EXPECT_EQ(manager.GetCachePath("Shared", true), "");
    EXPECT_EQ(manager.GetTempCacheFolder(), "");
    EXPECT_EQ(manager.GetCacheEntryFolder("http://e.example/x.bundle", 1), "");
    EXPECT_FALSE(manager.IsVersionCached("http://e.example/x.bundle", 1));
    // Renewing the expiration normally writes the cache's "__info"; without a root it must write
    // nothing.
    manager.SetCacheExpirationDelay(100);
    EXPECT_TRUE(manager.GetCacheIndex().empty());
    EXPECT_TRUE(std::filesystem::is_empty(base.Path())) << "relative paths would have landed in the data folder";
    // The base directory is shared by the process, so it is reset for the tests that follow.
    SetBaseDirectory("");
}

TEST_F(CachingManagerTest, ProcessManagerUsesTheApplicationDocumentsFolder)
{
    // The environment has to be set before the first GetCachingManager call, because the root is
    // fixed when the manager is made.
    ASSERT_EQ(setenv("XDG_DATA_HOME", m_Documents.Path().c_str(), 1), 0);
    ASSERT_EQ(setenv("HOME", (m_Documents / "home").c_str(), 1), 0);
    CachingManager& manager = GetCachingManager();
    EXPECT_EQ(&GetCachingManager(), &manager);
    EXPECT_EQ(manager.GetRoot(), m_Documents / (GetApplicationFolderName() + "/FenraCache"));
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_NE(GetDownloadCacheAccess(), nullptr) << "downloads stored into the cache go into its folders";
    EXPECT_EQ(manager.GetMaximumAvailableDiskSpace(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(manager.GetCacheExpirationDelay(), 12960000);
    EXPECT_TRUE(WaitUntilReady(manager.GetCurrentCache()));
    manager.SetEnabled(false);
    // Read back through a new call, which shows that the setting lives in the one shared manager.
    EXPECT_FALSE(GetCachingManager().GetEnabled());
}
