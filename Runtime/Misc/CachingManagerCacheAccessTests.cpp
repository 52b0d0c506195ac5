/*
 * Runs whole downloads through a web stream into a real cache on disk and checks what is left
 * there. The fixture builds a manager over a temporary Documents folder with a clock the tests
 * set, then registers the access object that leads the stream's storage to that manager. The tests
 * cover a stored bundle, one that needs an eviction and one that finds no room.
 */
#include "Runtime/Misc/CachingManagerCacheAccess.h"

#include "Runtime/Misc/CacheTestSupport.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SHA1HexString.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/WebStream/FenraWebStream.h"
#include "tests/StreamedBundleWriter.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace CacheTest;

namespace
{
    namespace Writer = StreamedBundleWriter;

    // The query is no part of the entry name: with version 4 the hashed text is "Level.fenra3d@4".
    const char* const kBundleUrl = "http://127.0.0.1:8080/bundles/Level.fenra3d?session=7";

    class CachingManagerCacheAccessTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Now = kStartTime;
            // Waiting here keeps the scan from finding, and counting a second time, entries a test
            // adds itself.
            ASSERT_TRUE(WaitUntilReady(m_Manager->GetCurrentCache()));
            SetDownloadCacheAccess(&m_Access);
        }
        // Unregistered before the fixture's members go, since the registered object is one of
        // them.
        void TearDown() override { SetDownloadCacheAccess(nullptr); }

        /// Streams the bundle into the cache as a download stored under (URL, version) does.
        const char* Download(const std::string& bundle, int32_t version)
        {
            FenraWebStream* stream = new FenraWebStream(kBundleUrl, version);
            stream->Retain();
            stream->AddData(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size(), true);
            stream->WaitForCompletion();
            const char* error = stream->GetError();
            stream->Release();
            return error;
        }

        std::string Shared() const { return m_Documents / "FenraCache/Shared"; }

        // Declaration order matters: the manager is built over the folder and the access over the
        // manager, and they are destroyed in reverse, so the folder goes last.
        TemporaryFolder m_Documents;
        std::unique_ptr<CachingManager> m_Manager = std::make_unique<CachingManager>(m_Documents.Path(), Clock);
        CachingManagerCacheAccess m_Access{*m_Manager};
    };
} // namespace

TEST_F(CachingManagerCacheAccessTest, StoredDownloadBecomesTheEntryOfItsUrlAndVersion)
{
    const std::vector<Writer::File> files = {{"PKG-level", Writer::RepetitiveBytes(5000, 1)},
                                             {"PKG-level.resS", Writer::RandomBytes(700, 2)}};
    ASSERT_EQ(Download(Writer::Bundle(files), 4), nullptr);

    // 15 is the length of the hashed text: 13 characters of file name and 2 of "@4".
    const std::string entry = Shared() + "/" + SHA1HexString("Level.fenra3d@4", 15);
    EXPECT_EQ(m_Manager->GetCacheEntryFolder(kBundleUrl, 4), entry);
    EXPECT_TRUE(m_Manager->IsVersionCached(kBundleUrl, 4));
    EXPECT_FALSE(m_Manager->IsVersionCached(kBundleUrl, 3));
    EXPECT_EQ(ReadFile(entry + "/PKG-level"), files[0].bytes);
    EXPECT_EQ(ReadFile(entry + "/PKG-level.resS"), files[1].bytes);

    std::vector<std::string> names;
    ASSERT_TRUE(CachingManager::ReadCacheEntryInfo(entry, nullptr, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"PKG-level", "PKG-level.resS"}));
    // The files and the entry's "__info" are counted.
    EXPECT_EQ(m_Manager->GetSpaceOccupied(), int64_t(5000 + 700 + ReadFile(entry + "/__info").size()));
    // Nothing of the download is left in "Temp".
    EXPECT_TRUE(std::filesystem::is_empty(m_Documents / "FenraCache/Temp"));
}

TEST_F(CachingManagerCacheAccessTest, DownloadMakesRoomByEvictingTheOldestEntries)
{
    AddEntry(*m_Manager, Shared() + "/older", kStartTime - 200, 3000);
    AddEntry(*m_Manager, Shared() + "/newer", kStartTime - 100, 3000);
    // 6000 of 8000 bytes are in use, so 2000 are free; evicting "older" raises that to 5000,
    // enough for 4000.
    m_Manager->SetMaximumAvailableDiskSpace(8000);

    // 4000 decoded bytes need the older entry's room, not the newer one's.
    ASSERT_EQ(Download(Writer::Bundle({{"PKG-big", Writer::RandomBytes(3980, 3)}}), 1), nullptr);
    EXPECT_FALSE(Exists(Shared() + "/older"));
    EXPECT_TRUE(Exists(Shared() + "/newer"));
    EXPECT_TRUE(m_Manager->IsVersionCached(kBundleUrl, 1));
}

TEST_F(CachingManagerCacheAccessTest, DownloadThatCannotFitIsNotStored)
{
    AddEntry(*m_Manager, Shared() + "/locked", kStartTime - 200, 3000);
    // Another open of the entry's file holds a lock, as another process reading it would.
    File holder;
    ASSERT_TRUE(holder.Open(Shared() + "/locked/PKG-locked", FileMode::Read));
    ASSERT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));
    // 2000 bytes are free and the only entry is locked, so room for about 4000 can't be made.
    m_Manager->SetMaximumAvailableDiskSpace(5000);

    EXPECT_STREQ(Download(Writer::Bundle({{"PKG-big", Writer::RandomBytes(3980, 4)}}), 1),
                 CompressedFileStreamErrors::kNotEnoughCacheSpace);
    EXPECT_TRUE(Exists(Shared() + "/locked")) << "an entry in use is never evicted";
    EXPECT_FALSE(m_Manager->IsVersionCached(kBundleUrl, 1));
}
