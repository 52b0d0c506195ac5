/*
 * Runs the disk store against a fake download cache in a temporary folder and checks both what it
 * leaves on disk and what it reports to the cache. The tests compress a body, feed it whole or in
 * parts, and compare the temporary folder, the entry folder and the fake's records. They cover a
 * normal download, a full cache, corrupt directories, replacement of an entry, early ends and a
 * missing cache.
 */
#include "Runtime/WebStream/CompressedFileStreamDiskCache.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"
#include "tests/DownloadCacheAccessFake.h"
#include "tests/StreamedBundleWriter.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    namespace Writer = StreamedBundleWriter;
    namespace Errors = CompressedFileStreamErrors;

    const uint8_t* Bytes(const std::string& text)
    {
        return reinterpret_cast<const uint8_t*>(text.data());
    }

    // The marker keeps a missing file apart from an empty one and shows up in a failed comparison.
    std::string Contents(const std::string& path)
    {
        std::string text;
        return ReadStringFromFile(&text, path) ? text : std::string("<missing>");
    }

    // Strips the folder and one separator from each path, so folder must be given without a
    // trailing slash. The set makes the listing order irrelevant.
    std::set<std::string> Names(const std::string& folder)
    {
        std::set<std::string> paths;
        GetFolderContents(folder, paths);
        std::set<std::string> names;
        for (const std::string& path : paths)
            names.insert(path.substr(folder.size() + 1));
        return names;
    }

    class DiskCacheStoreTest : public ::testing::Test
    {
    protected:
        // The store's constructor already asks for the cache, so it has to be installed before a
        // test body runs. TearDown takes it out again before the fake is destroyed, so that no
        // later test finds a dangling pointer.
        void SetUp() override { SetDownloadCacheAccess(&m_Cache); }
        void TearDown() override { SetDownloadCacheAccess(nullptr); }

        // Must stay declared before m_Cache, whose initializer uses its path; it is then also
        // destroyed after the fake.
        TemporaryFolder m_Folder;
        DownloadCacheAccessFake m_Cache{m_Folder.Path()};
        const std::string m_Name = "http://127.0.0.1/bundles/level.fenra3d";
    };
} // namespace

TEST_F(DiskCacheStoreTest, WritesEveryFileAndMovesTheFolderIntoPlace)
{
    // Random bytes hardly compress, so the body is about as long as the decoded data. With some
    // 601,000 decoded bytes and an output buffer of 262144, the third file spans several chunks
    // while the first two fit in the first one.
    const std::vector<Writer::File> files = {{"PKG-first", Writer::RandomBytes(1000, 1)},
                                             {"PKG-second", Writer::RandomBytes(10, 2)},
                                             {"PKG-third", Writer::RandomBytes(600000, 3)}};
    const std::string body = Writer::Compress(Writer::DecodedBody(files));

    // The console setup is made before the capture and undone after it, so that it does not reach
    // other tests.
    ConsoleReadyQuery alwaysReady = []() { return true; };
    SetConsoleReadyQuery(alwaysReady);
    LogInternal::ForgetConsoleStream();
    testing::internal::CaptureStdout();
    {
        // The store has a block of its own so that its destructor runs before the entry is
        // examined: the moved folder has to survive it.
        CompressedFileStreamDiskCache store(m_Name, 3);
        // A copy is needed, because Complete clears the member that the getter returns by
        // reference.
        const std::string temporary = store.GetTemporaryFolder();
        ASSERT_FALSE(temporary.empty());
        EXPECT_TRUE(IsPathLocked(temporary)) << "the download marks its folder in use";

        // The first decoded chunk holds the first two files whole and the start of the third.
        store.Feed(Bytes(body), 300000);
        ASSERT_EQ(store.GetError(), nullptr);
        // At least one full output buffer has to be decoded, or the file checks below would look
        // at data not yet written.
        ASSERT_GE(store.GetProduced(), CompressedFileStream::kOutputBufferSize);
        EXPECT_TRUE(Contents(temporary + "/PKG-first") == files[0].bytes) << "closed at its last byte";
        EXPECT_TRUE(Contents(temporary + "/PKG-second") == files[1].bytes) << "opened and closed in the same chunk";

        store.Feed(Bytes(body) + 300000, body.size() - 300000);
        ASSERT_EQ(store.GetProduced(), store.GetTotal());
        store.Complete();
        EXPECT_EQ(store.GetError(), nullptr);
        EXPECT_FALSE(IsDirectoryCreated(temporary));
    }
    const std::string console = testing::internal::GetCapturedStdout();
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();

    const std::string entry = m_Cache.GetEntryFolder(m_Name, 3);
    // The exact set also proves that "__lock" did not travel along with the folder.
    EXPECT_EQ(Names(entry), (std::set<std::string>{"PKG-first", "PKG-second", "PKG-third", "__info"}));
    for (const Writer::File& file : files)
        EXPECT_TRUE(Contents(entry + "/" + file.name) == file.bytes) << file.name;
    EXPECT_EQ(Contents(entry + "/__info"), "PKG-first\nPKG-second\nPKG-third\n");

    ASSERT_EQ(m_Cache.added.size(), 1u);
    EXPECT_EQ(m_Cache.added[0].first, entry);
    // The reported size leaves out the bundle's directory but includes the information file: its
    // three lines take 10 + 11 + 10 = 31 bytes, so 1000 + 10 + 600000 + 31 = 601041.
    EXPECT_EQ(m_Cache.added[0].second, int64_t(1000 + 10 + 600000 + Contents(entry + "/__info").size()));
    EXPECT_EQ(console, m_Name + " cached to " + entry + "\n");
}

TEST_F(DiskCacheStoreTest, AFullCacheIsAskedForSpaceFirst)
{
    const std::string decoded = Writer::DecodedBody({{"PKG-a", Writer::RandomBytes(5000, 4)}});
    const std::string body = Writer::Compress(decoded);
    // Leaves 4000 bytes free, less than the 5000 bytes of the file plus its directory, so both
    // rounds have to ask for space.
    m_Cache.maximum = 6000;
    m_Cache.used = 2000;
    for (bool freed : {false, true})
    {
        m_Cache.freeSucceeds = freed;
        m_Cache.freeRequests.clear();
        CompressedFileStreamDiskCache store(m_Name, 1);
        store.Feed(Bytes(body), body.size());
        // One request for the full decoded size: the space check happens on the first chunk only.
        EXPECT_EQ(m_Cache.freeRequests, std::vector<int64_t>{int64_t(decoded.size())});
        if (freed)
        {
            EXPECT_EQ(store.GetError(), nullptr);
            // Complete has not run, so the file is still in the temporary folder. It can be read
            // in full because the store closes it at its last byte.
            EXPECT_EQ(Contents(store.GetTemporaryFolder() + "/PKG-a").size(), 5000u);
        }
        else
        {
            EXPECT_STREQ(store.GetError(), Errors::kNotEnoughCacheSpace);
            // The space check comes before the directory is read, so only the lock file exists.
            EXPECT_EQ(Names(store.GetTemporaryFolder()), std::set<std::string>{"__lock"}) << "nothing written";
        }
    }
}

TEST_F(DiskCacheStoreTest, CorruptOrUnsafeDirectoriesWriteNothing)
{
    const auto entry = Writer::DirectoryEntry;
    // Puts the count and the raw entries in front of 4000 random bytes, so a case can hold a
    // directory that a proper writer would not produce.
    auto withFiles = [&](const std::string& entries, uint32_t count)
    {
        std::string decoded;
        Writer::PutU32(decoded, count);
        decoded += entries;
        decoded += Writer::RandomBytes(4000, 5);
        return decoded;
    };
    struct Case
    {
        const char* what;
        std::string decoded;
    };
    // The three bad names have the range [100, 110), which lies within the data, so only the name
    // can be the reason for refusal. The overlapping files are [100, 600) and [300, 800). The last
    // case ends at 100100, far past the roughly 4000 decoded bytes.
    const Case cases[] = {
        {"a name that climbs out of the folder", withFiles(entry("../escape", 100, 10), 1)},
        {"a name with a folder", withFiles(entry("sub/escape", 100, 10), 1)},
        {"a name that would replace the entry information", withFiles(entry("__info", 100, 10), 1)},
        {"files that overlap", withFiles(entry("a", 100, 500) + entry("b", 300, 500), 2)},
        {"a file past the end", withFiles(entry("a", 100, 100000), 1)},
    };
    for (const Case& c : cases)
    {
        std::string temporary;
        {
            CompressedFileStreamDiskCache store(m_Name, 1);
            temporary = store.GetTemporaryFolder();
            const std::string body = Writer::Compress(c.decoded);
            store.Feed(Bytes(body), body.size());
            EXPECT_STREQ(store.GetError(), Errors::kReadDirectory) << c.what;
            EXPECT_EQ(Names(temporary), std::set<std::string>{"__lock"}) << c.what;
            // Completing after an error must do nothing; the checks after the loop would show an
            // entry made here.
            store.Complete();
        }
        EXPECT_FALSE(IsDirectoryCreated(temporary)) << "a failed store removes its folder: " << c.what;
        EXPECT_FALSE(IsFileCreated(m_Folder / "Temp/escape")) << c.what;
        EXPECT_FALSE(IsFileCreated(m_Folder / "escape")) << c.what;
    }
    EXPECT_TRUE(m_Cache.added.empty());
    EXPECT_FALSE(IsDirectoryCreated(m_Cache.GetEntryFolder(m_Name, 1)));
}

TEST_F(DiskCacheStoreTest, AnExistingEntryIsReplaced)
{
    // The old entry holds a file that the new bundle lacks, so the check of the names tells
    // replacement from merging.
    const std::string entry = m_Cache.GetEntryFolder(m_Name, 2);
    ASSERT_TRUE(CreateDirectoryRecursive(entry));
    ASSERT_TRUE(WriteBytesToFile("old", 3, entry + "/PKG-old"));

    const std::string body = Writer::Compress(Writer::DecodedBody({{"PKG-new", "new bytes"}}));
    CompressedFileStreamDiskCache store(m_Name, 2);
    store.Feed(Bytes(body), body.size());
    store.Complete();
    EXPECT_EQ(store.GetError(), nullptr);
    EXPECT_EQ(Names(entry), (std::set<std::string>{"PKG-new", "__info"}));
    EXPECT_EQ(Contents(entry + "/PKG-new"), "new bytes");
}

TEST_F(DiskCacheStoreTest, FailuresLeaveNoEntry)
{
    const std::string body = Writer::Compress(Writer::DecodedBody({{"PKG-a", Writer::RandomBytes(300000, 6)}}));
    struct Case
    {
        const char* what;
        bool failInfo;
        bool complete;
        const char* error;
    };
    // The first case feeds half the body and does not complete; its null error means that no text
    // is compared. The second feeds everything, and the fake then fails to write the information.
    const Case cases[] = {
        {"the store goes before the data is complete", false, false, nullptr},
        {"the entry information cannot be written", true, true, Errors::kWriteCacheHeader},
    };
    for (const Case& c : cases)
    {
        m_Cache.failInfo = c.failInfo;
        std::string temporary;
        {
            CompressedFileStreamDiskCache store(m_Name, 4);
            temporary = store.GetTemporaryFolder();
            store.Feed(Bytes(body), c.complete ? body.size() : body.size() / 2);
            if (c.complete)
                store.Complete();
            if (c.error != nullptr)
            {
                EXPECT_STREQ(store.GetError(), c.error) << c.what;
            }
        }
        // Checked after the block, since it is the destructor that removes the folder.
        EXPECT_FALSE(IsDirectoryCreated(temporary)) << c.what;
        EXPECT_FALSE(IsDirectoryCreated(m_Cache.GetEntryFolder(m_Name, 4))) << c.what;
        EXPECT_TRUE(m_Cache.added.empty()) << c.what;
    }
}

TEST_F(DiskCacheStoreTest, WithoutADownloadCacheNothingCanBeStored)
{
    // Undoes SetUp. Without a cache there is no temporary folder, so the constructor itself sets
    // the error and Feed must leave the produced count at 0.
    SetDownloadCacheAccess(nullptr);
    CompressedFileStreamDiskCache store(m_Name, 1);
    EXPECT_STREQ(store.GetError(), Errors::kWriteCacheFile);
    const std::string body = Writer::Compress("abc");
    store.Feed(Bytes(body), body.size());
    EXPECT_EQ(store.GetProduced(), 0u);
}
