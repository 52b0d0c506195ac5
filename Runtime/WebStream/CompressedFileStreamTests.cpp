/*
 * Checks LZMA decoding, directory parsing and the block store against bodies built by
 * StreamedBundleWriter. Most decoding tests compress known bytes, push them through Feed whole or
 * in pieces, and compare counts, error and recorded output with what went in. Bad input comes from
 * overwriting single bytes or announcing a size other than the real one. The directory tests feed
 * a bare LZMA header instead, because ParseDirectory checks file ends against the announced total.
 */
#include "Runtime/WebStream/CompressedFileStream.h"

#include "Runtime/WebStream/CompressedFileStreamMemory.h"
#include "tests/StreamedBundleWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
    namespace Writer = StreamedBundleWriter;
    namespace Errors = CompressedFileStreamErrors;

    // Keeps every decoded chunk and lists every file, so the decoder and the directory parser can be watched
    // without a real store.
    class RecordingStore final : public CompressedFileStream
    {
    public:
        bool WritesToCache() const override { return false; }

        std::vector<size_t> writes;
        std::string decoded;

    protected:
        void WriteDecompressed(const uint8_t* data, size_t count) override
        {
            writes.push_back(count);
            decoded.append(reinterpret_cast<const char*>(data), count);
        }
        void AddFile(const std::string& pathName, uint64_t start, uint64_t end) override
        {
            // The braces follow the field order of CompressedFileEntry, in which end comes before
            // start; the null pointer takes the place of memoryBlocks, as this store has no
            // blocks.
            m_Directory.push_back({pathName, end, nullptr, start});
        }
    };

    const uint8_t* TextBytes(const std::string& text)
    {
        return reinterpret_cast<const uint8_t*>(text.data());
    }

    // piece must be above zero or the loop never moves on. 10 bytes in pieces of 4 arrive as 4, 4
    // and 2.
    void FeedInPieces(CompressedFileStream& store, const std::string& body, size_t piece)
    {
        for (size_t at = 0; at < body.size(); at += piece)
            store.Feed(TextBytes(body) + at, std::min(piece, body.size() - at));
    }

    // A store whose LZMA header announced total: enough to run the directory parser against that total.
    void AnnounceTotal(CompressedFileStream& store, uint32_t total)
    {
        // Compressing nothing while announcing total gives a valid header; the cut drops the coded
        // data behind it, so nothing gets decoded.
        std::string header = Writer::Compress("", total).substr(0, CompressedFileStream::kLzmaHeaderSize);
        store.Feed(TextBytes(header), header.size());
    }

    // end is exclusive, and the blocks in the range must be allocated. Byte 250000 lies in block
    // 250000 / 102400 = 2 at offset 250000 - 204800 = 45200.
    std::string ReadFromBlocks(uint8_t* const* blocks, uint64_t start, uint64_t end)
    {
        std::string out;
        for (uint64_t at = start; at < end; ++at)
            out.push_back(
                char(blocks[at / CompressedFileStreamMemory::kBlockSize][at % CompressedFileStreamMemory::kBlockSize]));
        return out;
    }
} // namespace

TEST(CompressedFileStreamTest, DecodesTheBodyWhateverPiecesItArrivesIn)
{
    const std::string data = Writer::RepetitiveBytes(600000, 1);
    const std::string body = Writer::Compress(data);
    // Pieces of 1 and 5 bytes split the 13-byte LZMA header, and 13 delivers exactly the header
    // first. The 600000 decoded bytes exceed one output buffer, so input and output borders fall
    // at different points.
    for (size_t piece : {size_t(1), size_t(5), size_t(13), size_t(4096), body.size()})
    {
        RecordingStore store;
        FeedInPieces(store, body, piece);
        EXPECT_EQ(store.GetError(), nullptr) << "piece " << piece;
        EXPECT_TRUE(store.IsHeaderRead());
        EXPECT_EQ(store.GetTotal(), data.size());
        EXPECT_EQ(store.GetProduced(), data.size()) << "piece " << piece;
        EXPECT_TRUE(store.decoded == data) << "decoded bytes differ with pieces of " << piece;
    }
}

TEST(CompressedFileStreamTest, OutputChunksAreAtMostOneBufferAndTheLastEndsTheStream)
{
    struct Case
    {
        size_t size;
        std::vector<size_t> writes;
    };
    // The output buffer holds 262144 bytes. An exact fit must not be followed by an empty write,
    // one byte more needs a second write of 1, and 600000 leaves 600000 - 2 * 262144 = 75712 for
    // the last.
    const Case cases[] = {
        {100, {100}},
        {262144, {262144}},
        {262145, {262144, 1}},
        {600000, {262144, 262144, 75712}},
    };
    for (const Case& c : cases)
    {
        const std::string data = Writer::RandomBytes(c.size, 2);
        const std::string body = Writer::Compress(data);
        RecordingStore store;
        store.Feed(TextBytes(body), body.size());
        EXPECT_EQ(store.writes, c.writes) << "body of " << c.size << " bytes";
        EXPECT_EQ(store.GetError(), nullptr);
    }
}

TEST(CompressedFileStreamTest, OnlyTheLowHalfOfTheAnnouncedSizeCounts)
{
    const std::string data = Writer::RepetitiveBytes(5000, 3);
    // The size field has 64 bits and here holds 7 * 4294967296 + 5000, whose low 32 bits are 5000.
    // Taken whole, it would announce about 30 billion bytes.
    const std::string body = Writer::Compress(data, int64_t(data.size()) + (int64_t(7) << 32));
    RecordingStore store;
    store.Feed(TextBytes(body), body.size());
    EXPECT_EQ(store.GetTotal(), data.size());
    EXPECT_EQ(store.GetProduced(), data.size());
    EXPECT_EQ(store.GetError(), nullptr);
}

TEST(CompressedFileStreamTest, DecodingStopsAtTheAnnouncedSize)
{
    const std::string data = Writer::RepetitiveBytes(50000, 4);
    const std::string body = Writer::Compress(data, int64_t(data.size()) - 100);
    RecordingStore store;
    store.Feed(TextBytes(body), body.size());
    // The announced 49900 bytes are already out, so these coded bytes, taken from behind the
    // 13-byte header, must be dropped without changing the count or raising an error.
    store.Feed(TextBytes(body) + 13, 100);
    EXPECT_EQ(store.GetError(), nullptr) << "what follows the announced size is ignored";
    EXPECT_EQ(store.GetProduced(), data.size() - 100);
    EXPECT_TRUE(store.decoded == data.substr(0, data.size() - 100));
}

TEST(CompressedFileStreamTest, ABodyShorterThanAnnouncedEndsShortWithoutAnError)
{
    const std::string data = Writer::RepetitiveBytes(50000, 5);
    // 50100 bytes are announced and 50000 encoded. The store leaves the shortfall to its owner:
    // FenraWebStream::FinishDecoding compares GetProduced with GetTotal and sets kBadFileLength.
    const std::string body = Writer::Compress(data, int64_t(data.size()) + 100);
    RecordingStore store;
    store.Feed(TextBytes(body), body.size());
    EXPECT_EQ(store.GetError(), nullptr);
    EXPECT_EQ(store.GetProduced(), data.size());
    EXPECT_EQ(store.GetTotal(), data.size() + 100) << "the stream reports the missing bytes when the data ends";
}

TEST(CompressedFileStreamTest, TheHeaderMayArriveInPieces)
{
    const std::string data = Writer::RepetitiveBytes(3000, 6);
    const std::string body = Writer::Compress(data);
    RecordingStore store;
    store.Feed(TextBytes(body), 5);
    store.Feed(TextBytes(body) + 5, 7);
    EXPECT_FALSE(store.IsHeaderRead()) << "12 of 13 header bytes are not a header yet";
    EXPECT_EQ(store.GetError(), nullptr);
    store.Feed(TextBytes(body) + 12, body.size() - 12);
    EXPECT_TRUE(store.IsHeaderRead());
    EXPECT_TRUE(store.decoded == data);
}

TEST(CompressedFileStreamTest, BadBodiesSetTheirErrorAndStopDecoding)
{
    const std::string data = Writer::RepetitiveBytes(20000, 7);
    const std::string good = Writer::Compress(data);
    struct Case
    {
        const char* what;
        size_t at;
        char value;
        const char* error;
    };
    // LZMA packs its three settings into byte 0 as (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9
    // + 8 = 224, so 0xFF is out of range. Byte 13 is the first coded byte, which an LZMA encoder
    // writes as zero.
    const Case cases[] = {
        {"property byte past the largest literal, position and pos-bit values", 0, char(0xFF),
         Errors::kDecodeProperties},
        {"coded data whose range coder does not start at zero", 13, char(0xFF), Errors::kDecompressionFailure},
    };
    for (const Case& c : cases)
    {
        std::string body = good;
        body[c.at] = c.value;
        RecordingStore store;
        store.Feed(TextBytes(body), body.size());
        ASSERT_NE(store.GetError(), nullptr) << c.what;
        EXPECT_STREQ(store.GetError(), c.error) << c.what;
        const size_t produced = size_t(store.GetProduced());
        store.Feed(TextBytes(good) + 13, good.size() - 13);
        EXPECT_EQ(store.GetProduced(), produced) << "nothing is decoded after an error: " << c.what;
    }
}

TEST(CompressedFileStreamTest, ADictionaryLargerThanTheDataSetsNothingAsideForIt)
{
    // A header may ask for a 4 GiB dictionary; the decoder only ever needs as much as the data is long.
    const std::string data = Writer::RepetitiveBytes(20000, 8);
    std::string body = Writer::Compress(data);
    // Bytes 1 to 4 are the dictionary size, least significant byte first; four times 0xFF asks for
    // 4294967295 bytes against 20000 bytes of data.
    for (int i = 1; i < 5; ++i)
        body[i] = char(0xFF);
    RecordingStore store;
    store.Feed(TextBytes(body), body.size());
    EXPECT_EQ(store.GetError(), nullptr);
    EXPECT_TRUE(store.decoded == data);
}

TEST(CompressedFileStreamTest, ParseDirectoryReadsNamesOffsetsAndSizes)
{
    RecordingStore store;
    AnnounceTotal(store, 1000);
    // Offsets count from the start of the decoded body, directory included, so the first file
    // begins at directory.size() and the second where the first ends.
    const std::string directory = Writer::Directory({{"PKG-first", std::string(100, 'a')}, {"second.assets", "xyz"}});
    ASSERT_TRUE(store.ParseDirectory(TextBytes(directory), directory.size()));
    const auto& files = store.GetDirectory();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].pathName, "PKG-first");
    EXPECT_EQ(files[0].start, directory.size());
    EXPECT_EQ(files[0].end, directory.size() + 100);
    EXPECT_EQ(files[1].pathName, "second.assets");
    EXPECT_EQ(files[1].start, directory.size() + 100);
    EXPECT_EQ(files[1].end, directory.size() + 103);
    EXPECT_EQ(store.GetError(), nullptr);
}

TEST(CompressedFileStreamTest, ParseDirectoryRefusesBrokenAndUnsafeDirectories)
{
    const auto entry = Writer::DirectoryEntry;
    const auto count = Writer::U32;
    // Close to the top of the 32-bit range, so that an end computed in 32 bits goes wrong:
    // 0xFFFFFF00 + 0x200 is 0x100000100, which would wrap to 0x100 and pass as lying below total.
    // An entry at total - 10 with 11 bytes ends one past it.
    const uint32_t total = 0xFFFFFFF0u;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"no count", std::string("\0\0", 2)},
        {"a count larger than the entries", count(3) + entry("a", 0, 1) + entry("b", 1, 1)},
        {"a name without its NUL", count(1) + "abc"},
        {"an entry without its size", count(1) + entry("a", 0, 1).substr(0, 6)},
        {"a file past the decoded total", count(1) + entry("a", total - 10, 11)},
        {"an end that wraps in 32 bits", count(1) + entry("a", 0xFFFFFF00u, 0x200)},
        {"an empty name", count(1) + entry("", 0, 1)},
        {"a name with a folder", count(1) + entry("sub/file", 0, 1)},
        {"a name that climbs out", count(1) + entry("../../evil", 0, 1)},
        {"a backslash", count(1) + entry("a\\b", 0, 1)},
        {"a double dot", count(1) + entry("..", 0, 1)},
        {"the entry information file", count(1) + entry("__info", 0, 1)},
        {"the lock file", count(1) + entry("__lock", 0, 1)},
        {"a bad name after a good one", count(2) + entry("good", 0, 1) + entry("/etc/passwd", 1, 1)},
    };
    for (const Case& c : cases)
    {
        RecordingStore store;
        AnnounceTotal(store, total);
        EXPECT_FALSE(store.ParseDirectory(TextBytes(c.bytes), c.bytes.size())) << c.what;
        EXPECT_STREQ(store.GetError(), Errors::kReadDirectory) << c.what;
        // Entries before the bad one must not survive either: the last case starts with a valid
        // file and still has to leave the directory empty.
        EXPECT_TRUE(store.GetDirectory().empty()) << c.what;
    }
}

TEST(CompressedFileStreamTest, BundleFileNamesAreSingleSafeComponents)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    // Single dots are allowed, but two in a row are refused even inside a name. The embedded NUL
    // needs the explicit length 3, or the string would end after "a".
    const Case cases[] = {
        {"PKG-0123456789abcdef", true},
        {"BuildPlayer-Level1", true},
        {"sharedassets0.assets", true},
        {"a.b.c", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a..b", false},
        {"a/b", false},
        {"/abs", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"__info", false},
        {"__lock", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidBundleFileName(c.name), c.valid) << "'" << c.name << "'";
}

TEST(CompressedFileStreamMemoryTest, BlocksAreSetAsideAsDecodedBytesReachThem)
{
    // Random bytes hardly compress, so a third of the body decodes to roughly a third of the data:
    // past the end of small and short of the end of large. Repetitive bytes could come out almost
    // whole.
    const std::vector<Writer::File> files = {{"small", Writer::RandomBytes(1000, 9)},
                                             {"large", Writer::RandomBytes(700000, 10)}};
    const std::string decoded = Writer::DecodedBody(files);
    const std::string body = Writer::Compress(decoded);

    CompressedFileStreamMemory store;
    EXPECT_TRUE(store.RefreshDirectory()) << "nothing decoded yet is no failure";
    EXPECT_TRUE(store.GetDirectory().empty());

    store.Feed(TextBytes(body), body.size() / 3);
    const uint64_t produced = store.GetProduced();
    const uint64_t smallEnd = Writer::Directory(files).size() + 1000;
    ASSERT_GT(produced, smallEnd);
    ASSERT_LT(produced, decoded.size());

    ASSERT_EQ(store.GetBlockCount(), decoded.size() / CompressedFileStreamMemory::kBlockSize + 1);
    size_t allocated = 0;
    for (size_t i = 0; i < store.GetBlockCount(); ++i)
        allocated += store.GetBlocks()[i] != nullptr;
    // Rounds up to whole blocks: 233000 decoded bytes, for instance, need (233000 + 102399) /
    // 102400 = 3 of them, while the array has 7 entries for a total just over 701000.
    EXPECT_EQ(allocated,
              (produced + CompressedFileStreamMemory::kBlockSize - 1) / CompressedFileStreamMemory::kBlockSize)
        << "only the blocks the decoded bytes reached";

    ASSERT_TRUE(store.RefreshDirectory());
    ASSERT_EQ(store.GetDirectory().size(), 1u) << "only the complete file is listed";
    EXPECT_EQ(store.GetDirectory()[0].pathName, "small");

    store.Feed(TextBytes(body) + body.size() / 3, body.size() - body.size() / 3);
    ASSERT_EQ(store.GetProduced(), decoded.size());
    ASSERT_TRUE(store.RefreshDirectory());
    ASSERT_EQ(store.GetDirectory().size(), 2u);
    for (size_t i = 0; i < files.size(); ++i)
    {
        const CompressedFileEntry& entry = store.GetDirectory()[i];
        // Entries share the store's own block array instead of holding a copy, so a file stays
        // readable no longer than the store lives.
        EXPECT_EQ(entry.memoryBlocks, store.GetBlocks());
        EXPECT_TRUE(ReadFromBlocks(entry.memoryBlocks, entry.start, entry.end) == files[i].bytes) << entry.pathName;
    }
}

TEST(CompressedFileStreamMemoryTest, ABodyLargerThanTheMemoryLimitIsRefusedBeforeAnyAllocation)
{
    const uint64_t previous = CompressedFileStreamMemory::GetMemoryLimit();
    // The limit is shared by the whole process, so the old value is put back straight after the
    // feed. What counts against it is the announced 5000 bytes, not the compressed size.
    CompressedFileStreamMemory::SetMemoryLimit(4096);
    const std::string body = Writer::Compress(Writer::RepetitiveBytes(5000, 11));
    CompressedFileStreamMemory store;
    store.Feed(TextBytes(body), body.size());
    CompressedFileStreamMemory::SetMemoryLimit(previous);

    EXPECT_STREQ(store.GetError(), Errors::kTooLargeForMemory);
    EXPECT_EQ(store.GetBlocks(), nullptr);
    EXPECT_EQ(store.GetProduced(), 0u);
}
