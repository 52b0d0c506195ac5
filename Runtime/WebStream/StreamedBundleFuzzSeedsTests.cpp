// The fuzzers' seed files are made by our bundle writer. Run with FENRA_WRITE_FUZZ_SEEDS=1 to write them again;
// otherwise this checks that every checked-in seed is still what its fuzzer should start from: headers parse,
// directories read, bundles decode whole.

#include "PlatformDependent/Linux/HttpStatusLine.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/WebStream/CompressedFileStreamMemory.h"
#include "Runtime/WebStream/FenraWebStream.h"
#include "tests/FuzzSeedFiles.h"
#include "tests/StreamedBundleWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
    namespace Writer = StreamedBundleWriter;

    // Chooses which check CheckSeed runs. Two kinds may share a corpus folder, as headers and
    // directories do, so the folder does not tell the kind.
    enum class SeedKind
    {
        Header,
        Directory,
        Bundle,
        StatusLine,
    };

    // The corpus is a folder relative to the source root and the name is the file in it. The bytes
    // are made only when make is called.
    struct Seed
    {
        const char* corpus;
        const char* name;
        SeedKind kind;
        std::function<std::string()> make;
    };

    // At namespace scope, so the makers below can use it without capturing anything.
    const std::vector<Writer::File> kFiles = {{"PKG-a1b2c3", Writer::RepetitiveBytes(1500, 1)},
                                              {"BuildPlayer-Level1", Writer::RepetitiveBytes(900, 2)},
                                              {"sharedassets0.assets", Writer::RandomBytes(300, 3)}};

    // Builds the table anew on each call. The folder and name pointers refer to string literals,
    // so they stay valid after this returns. The makers use fixed contents and fixed numbers for
    // the generated bytes. A new seed needs an entry here and then a run that writes the files.
    std::vector<Seed> Seeds()
    {
        const char* bundle = "Runtime/WebStream/FuzzCorpus/StreamedBundle";
        const char* compressed = "Runtime/WebStream/FuzzCorpus/CompressedFileStream";
        const char* status = "PlatformDependent/Linux/FuzzCorpus/HttpStatusLine";
        return {
            {bundle, "header-v2", SeedKind::Header,
             []()
             {
                 Writer::Header header;
                 header.levels = {{1200, 4000}};
                 return Writer::HeaderBytes(header);
             }},
            {bundle, "header-v1-padded", SeedKind::Header,
             []()
             {
                 Writer::Header header;
                 header.formatVersion = 1;
                 // Leaves a gap of 12 bytes between the last field and the body, so the header
                 // size and the end of the fields differ.
                 header.padding = 12;
                 header.levels = {{1200, 4000}};
                 return Writer::HeaderBytes(header);
             }},
            {bundle, "header-three-levels", SeedKind::Header,
             []()
             {
                 Writer::Header header;
                 // Two of the three levels are needed, so being ready and being complete are
                 // different states for this bundle.
                 header.levelsNeeded = 2;
                 header.levels = {{100, 1000}, {900, 5000}, {1500, 9000}};
                 return Writer::HeaderBytes(header);
             }},
            {bundle, "directory-three-files", SeedKind::Directory, []() { return Writer::DecodedBody(kFiles); }},
            {bundle, "directory-one-file", SeedKind::Directory,
             []() {
                 return Writer::DecodedBody({{"PKG-only", "bytes"}});
             }},
            {compressed, "bundle-three-files", SeedKind::Bundle, []() { return Writer::Bundle(kFiles); }},
            {compressed, "bundle-two-levels", SeedKind::Bundle,
             []()
             {
                 const std::vector<Writer::File> files = {{"PKG-first", Writer::RepetitiveBytes(600, 4)},
                                                          {"PKG-second", Writer::RepetitiveBytes(700, 5)}};
                 const std::string decoded = Writer::DecodedBody(files);
                 const std::string body = Writer::Compress(decoded);
                 Writer::Header header;
                 header.levelsNeeded = 1;
                 header.field32 = uint32_t(body.size() / 2); // where the fuzzer splits the body
                 // The second file is the last 700 decoded bytes, so decoded size - 700 is where
                 // the first file ends. The compressed end is simply half the body, since the
                 // exact place where the first file's data ends in the LZMA stream is not known.
                 header.levels = {{uint32_t(body.size() / 2), uint32_t(decoded.size() - 700)},
                                  {uint32_t(body.size()), uint32_t(decoded.size())}};
                 return Writer::Bundle(body, 0, header);
             }},
            {compressed, "bundle-empty-file", SeedKind::Bundle,
             []() {
                 // A file of no bytes starts and ends at the same position but must still be
                 // listed in the directory.
                 return Writer::Bundle({{"PKG-empty", ""}});
             }},
            {status, "ok", SeedKind::StatusLine, []() { return std::string("HTTP/1.1 200 OK\r\n"); }},
            {status, "not-found", SeedKind::StatusLine, []() { return std::string("HTTP/1.0 404 Not Found\r\n"); }},
            {status, "http2", SeedKind::StatusLine, []() { return std::string("HTTP/2 500\r\n"); }},
        };
    }

    const uint8_t* SeedBytes(const std::string& text)
    {
        return reinterpret_cast<const uint8_t*>(text.data());
    }

    // A store that keeps no decoded bytes, so that ParseDirectory can be run straight on a seed
    // without any compressed body.
    class DirectoryOnly final : public CompressedFileStream
    {
    public:
        // The store learns its decoded total from the LZMA header. Feeding just that header sets
        // the total and leaves nothing to decode.
        explicit DirectoryOnly(uint32_t total)
        {
            // The data is empty but total is announced as its size. Everything behind the header
            // is cut off, so no compressed byte reaches the decoder.
            const std::string header = Writer::Compress("", total).substr(0, kLzmaHeaderSize);
            Feed(SeedBytes(header), header.size());
        }
        bool WritesToCache() const override { return false; }

    protected:
        void WriteDecompressed(const uint8_t*, size_t) override {}
        void AddFile(const std::string& pathName, uint64_t start, uint64_t end) override
        {
            // There are no blocks behind these entries, so the pointer is null and only names and
            // positions may be used.
            m_Directory.push_back({pathName, end, nullptr, start});
        }
    };

    // The ASSERT below leaves only this function, so a bad bundle seed does not keep the following
    // seeds from being checked.
    void CheckSeed(const Seed& seed, const std::string& bytes)
    {
        switch (seed.kind)
        {
            case SeedKind::Header:
            {
                StreamedBundleHeader header;
                EXPECT_EQ(FenraWebStream::ParseHeader(header, SeedBytes(bytes), SeedBytes(bytes) + bytes.size()),
                          StreamedBundleParseResult::Parsed)
                    << seed.name;
                break;
            }
            case SeedKind::Directory:
            {
                // A directory seed is a whole decoded body, directory and file contents together,
                // so its own size is the total that its entries must fit.
                DirectoryOnly store(uint32_t(bytes.size()));
                EXPECT_TRUE(store.ParseDirectory(SeedBytes(bytes), bytes.size())) << seed.name;
                EXPECT_FALSE(store.GetDirectory().empty()) << seed.name;
                break;
            }
            case SeedKind::Bundle:
            {
                StreamedBundleHeader header;
                // An ASSERT and not an EXPECT, because the header size read here decides where the
                // body starts below.
                ASSERT_EQ(FenraWebStream::ParseHeader(header, SeedBytes(bytes), SeedBytes(bytes) + bytes.size()),
                          StreamedBundleParseResult::Parsed)
                    << seed.name;
                CompressedFileStreamMemory store;
                // Feeds the whole body in one call on this thread, so there is no feeder to wait
                // for and the results can be read at once.
                store.Feed(SeedBytes(bytes) + header.headerSize, bytes.size() - header.headerSize);
                EXPECT_EQ(store.GetError(), nullptr) << seed.name;
                // An absent error is not enough: a body that stops early must show up as fewer
                // bytes than announced.
                EXPECT_EQ(store.GetProduced(), store.GetTotal()) << seed.name;
                // The memory store's directory is brought up to date by this call, so it has to
                // come before GetDirectory.
                EXPECT_TRUE(store.RefreshDirectory()) << seed.name;
                EXPECT_FALSE(store.GetDirectory().empty()) << seed.name;
                break;
            }
            case SeedKind::StatusLine:
                // Only acceptance is checked, not the code. One seed has neither a minor version
                // nor a reason text and must be accepted as well.
                EXPECT_TRUE(ParseHttpStatusLine(bytes.data(), bytes.size()).has_value()) << seed.name;
                break;
        }
    }
} // namespace

TEST(StreamedBundleFuzzSeedsTest, EverySeedIsWhatItsFuzzerStartsFrom)
{
    for (const Seed& seed : Seeds())
    {
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/" + seed.corpus;
        // The seed is made on each run, also when nothing is written, because the helper takes the
        // fresh bytes along with the folder and name.
        const std::string made = seed.make();
        const std::vector<uint8_t> stored =
            CommittedFuzzSeed(folder, seed.name, std::vector<uint8_t>(made.begin(), made.end()));
        // Stops at the first missing file, since the later checks would only fail on empty bytes.
        ASSERT_FALSE(stored.empty()) << folder << "/" << seed.name << " is missing; run with FENRA_WRITE_FUZZ_SEEDS=1";
        // Checks the stored bytes and not the fresh ones, because the stored file is what a fuzzer
        // reads.
        CheckSeed(seed, std::string(stored.begin(), stored.end()));
    }
}
