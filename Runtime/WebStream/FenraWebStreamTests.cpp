/*
 * Checks the streamed bundle path from header bytes to readable files. The header tests call the
 * static parser directly on strings. The stream tests build a bundle with the writer, queue it
 * through AddData from the test thread, let the feeder decode it, and then look at levels,
 * progress, errors and the directory. The test thread plays the main thread, so levels move only
 * when a test calls WaitForCompletion, UpdateLevels or UpdateAllWebStreams. The live stream list,
 * the file registry and the cache access are global, so tests count relative to a starting value
 * and put back what they install.
 */
#include "Runtime/WebStream/FenraWebStream.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/WebStream/CompressedFileStreamMemory.h"
#include "tests/DownloadCacheAccessFake.h"
#include "tests/LogRecorder.h"
#include "tests/StreamedBundleWriter.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace
{
    namespace Writer = StreamedBundleWriter;
    using Result = StreamedBundleParseResult;

    const uint8_t* BytesOf(const std::string& text)
    {
        return reinterpret_cast<const uint8_t*>(text.data());
    }

    // Hands the parser the half-open range [data, data + size), so a cut string ends exactly where
    // the received bytes would.
    Result Parse(StreamedBundleHeader& header, const std::string& bytes)
    {
        return FenraWebStream::ParseHeader(header, BytesOf(bytes), BytesOf(bytes) + bytes.size());
    }

    // The stream's destructor is private, so the default deleter of unique_ptr would not compile;
    // giving back the reference is how the owner ends the stream.
    struct Releaser
    {
        void operator()(FenraWebStream* stream) const { stream->Release(); }
    };
    using StreamPtr = std::unique_ptr<FenraWebStream, Releaser>;

    // The count starts at 0 and Retain makes it 1, so the one Release by the deleter is the last
    // and destroys the stream.
    StreamPtr NewStream(const char* cacheName = nullptr, int32_t version = 0)
    {
        FenraWebStream* stream = new FenraWebStream(cacheName, version);
        stream->Retain();
        return StreamPtr(stream);
    }

    // Sends the end of the data as a separate empty call, so no call with bytes carries the final
    // mark. With 10000 bytes and a piece of 4096 the calls carry 4096, 4096, 1808 and then 0
    // bytes. An empty string gives the final call alone. The piece must not be 0, or the loop
    // would not advance.
    void AddInPieces(FenraWebStream& stream, const std::string& bytes, size_t piece)
    {
        for (size_t at = 0; at < bytes.size(); at += piece)
            stream.AddData(BytesOf(bytes) + at, std::min(piece, bytes.size() - at), false);
        stream.AddData(nullptr, 0, true);
    }

    // Every wait in these tests is bounded.
    bool WaitFor(const std::function<bool()>& condition, double seconds = 10.0)
    {
        // The steady clock does not jump when the system time is set, so the bound holds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            // The deadline is looked at only after the condition has failed, so a condition that
            // is already true succeeds even with a bound of 0 seconds.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Thread::Sleep(0.005);
        }
        return true;
    }

    // Rebuilds a file from the memory store, where a file may start in the middle of one block and
    // run on into the next. Position kBlockSize + 5 is byte 5 of block 1. An entry whose start
    // equals its end gives an empty string without touching a block.
    std::string ReadFromBlocks(const CompressedFileEntry& entry)
    {
        std::string out;
        for (uint64_t at = entry.start; at < entry.end; ++at)
            out.push_back(char(entry.memoryBlocks[at / CompressedFileStreamMemory::kBlockSize]
                                                 [at % CompressedFileStreamMemory::kBlockSize]));
        return out;
    }

    // The persistent manager's side of registering files, recorded.
    struct RegistryRecorder
    {
        // The registry takes plain function pointers, so its lambdas cannot capture; what they
        // record has to be static.
        inline static std::vector<std::string> s_Loaded;
        inline static std::vector<CompressedFileEntry> s_Calls;
        // The depth of the lock: 1 while it is held, and 0 again once each lock has had its
        // unlock.
        inline static int s_Locks = 0;

        // Clears the records first, because they are static and would otherwise carry over from an
        // earlier install in the same process.
        static void Install()
        {
            s_Loaded.clear();
            s_Calls.clear();
            s_Locks = 0;
            WebStreamFileRegistry registry;
            registry.lock = []() { ++s_Locks; };
            registry.unlock = []() { --s_Locks; };
            // Answers from the recorded paths, so a file counts as loaded from the moment
            // loadStreamFromMemory has taken it.
            registry.isStreamLoaded = [](const std::string& path)
            { return std::find(s_Loaded.begin(), s_Loaded.end(), path) != s_Loaded.end(); };
            registry.loadStreamFromMemory =
                [](const std::string& path, uint8_t* const* blocks, uint64_t start, uint64_t end)
            {
                EXPECT_EQ(s_Locks, 1) << "files are opened under the persistent manager's lock";
                s_Loaded.push_back(path);
                // The end comes before the start in CompressedFileEntry. Only the block pointer is
                // recorded, not the bytes, so ReadFromBlocks may be used on a call only while its
                // stream is alive.
                s_Calls.push_back({path, end, blocks, start});
                return true;
            };
            SetWebStreamFileRegistry(registry);
        }
        // A default registry has null in each member, which takes the recorder out again.
        static void Remove() { SetWebStreamFileRegistry(WebStreamFileRegistry()); }
    };

    // Made on first use: every test runs in a process of its own, and most of them never need these bytes.
    const std::vector<Writer::File>& ThreeFiles()
    {
        // The middle file is larger than a 131072-byte block and made of random bytes, which LZMA
        // can hardly shrink, so the bundle needs more than one queue block.
        static const std::vector<Writer::File> files = {{"PKG-one", Writer::RepetitiveBytes(3000, 1)},
                                                        {"PKG-two", Writer::RandomBytes(200000, 2)},
                                                        {"PKG-three", Writer::RepetitiveBytes(90000, 3)}};
        return files;
    }
} // namespace

TEST(StreamedBundleHeaderTest, ParsesEveryFieldOfBothFormatVersions)
{
    for (uint32_t version : {1u, 2u})
    {
        Writer::Header header;
        header.formatVersion = version;
        // Four different bytes show a wrong byte order: read little-endian, this would come out as
        // 0x04030201.
        header.field32 = 0x01020304;
        header.levelsNeeded = 1;
        header.levels = {{100, 1000}, {250, 5000}};
        header.extraField = 0xA0B0C0D0;
        // Padding makes the header size larger than the fields need, so the parser has to take the
        // body's start from the stored size and not from where its reading stopped.
        header.padding = 7;
        const std::string bytes = Writer::HeaderBytes(header) + "body";

        StreamedBundleHeader parsed;
        ASSERT_EQ(Parse(parsed, bytes), Result::Parsed) << "version " << version;
        EXPECT_TRUE(parsed.parsed);
        EXPECT_EQ(parsed.signature, "FenraWeb");
        EXPECT_EQ(parsed.formatVersion, version);
        // The test sets neither text, so both values are the defaults of the writer's header.
        EXPECT_EQ(parsed.text1, "fenra");
        EXPECT_EQ(parsed.text2, "3.4.0f5");
        EXPECT_EQ(parsed.field32, 0x01020304u);
        EXPECT_EQ(parsed.headerSize, bytes.size() - 4) << "the body starts after the padding";
        EXPECT_EQ(parsed.levelsNeeded, 1u);
        ASSERT_EQ(parsed.levels.size(), 2u);
        EXPECT_EQ(parsed.levels[1].compressedEnd, 250u);
        EXPECT_EQ(parsed.levels[1].decompressedEnd, 5000u);
        EXPECT_EQ(parsed.extraField, version >= 2 ? 0xA0B0C0D0u : 0u) << "version 1 has no extra field";
        // Level ends are positions, not lengths: the size is the header plus the last end, 250,
        // and not the sum 100 + 250.
        EXPECT_EQ(parsed.GetDeclaredFileSize(), parsed.headerSize + 250u);
    }
}

// Cuts the header at each length from 0 up to one byte short. With three levels the cuts also fall
// inside the level table. Invalid at one of them would turn away a good bundle that is merely
// still arriving.
TEST(StreamedBundleHeaderTest, EveryPrefixOfAHeaderIsIncomplete)
{
    Writer::Header header;
    header.levels = {{10, 20}, {30, 40}, {50, 60}};
    const std::string bytes = Writer::HeaderBytes(header);
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        StreamedBundleHeader parsed;
        EXPECT_EQ(Parse(parsed, bytes.substr(0, length)), Result::Incomplete) << "first " << length << " bytes";
        EXPECT_FALSE(parsed.parsed);
    }
    StreamedBundleHeader parsed;
    EXPECT_EQ(Parse(parsed, bytes), Result::Parsed);
}

TEST(StreamedBundleHeaderTest, ImpossibleHeadersAreInvalidBeforeAnythingIsSizedFromThem)
{
    // Builds a header with one level and lets the case spoil it. The 64 bytes behind it keep the
    // data from ending right at the header, so Invalid must come from the contradiction and not
    // from missing bytes.
    auto withHeader = [](const std::function<void(Writer::Header&)>& change)
    {
        Writer::Header header;
        header.levels = {{10, 20}};
        change(header);
        return Writer::HeaderBytes(header) + std::string(64, 'x');
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // In the second case the ninth byte should be NUL, so X already rules the bundle out. In the
    // last case a header size of 8 cannot even cover the signature and its NUL, which take 9
    // bytes.
    const Case cases[] = {
        {"another signature", "OtherWeb" + std::string(40, '\0')},
        {"a signature that goes on", "FenraWebX"},
        {"text that is no bundle at all", "<html><body>not found</body></html>"},
        {"more levels needed than there are", withHeader([](Writer::Header& h) { h.levelsNeeded = 2; })},
        {"a level count that no header holds", withHeader(
                                                   [](Writer::Header& h)
                                                   {
                                                       // At 8 bytes a level this count would ask for about
                                                       // 32 GiB, so it has to be refused before the vector
                                                       // is sized.
                                                       h.levelCountOverride = 0xFFFFFFFF;
                                                       h.levelsNeeded = 0;
                                                   })},
        {"a level table that runs past the header size", withHeader(
                                                             [](Writer::Header& h)
                                                             {
                                                                 // Five levels take 40 bytes where only 8 were
                                                                 // written. The 32 bytes too many are there in the
                                                                 // filler, so only the header size shows that the
                                                                 // table runs too far.
                                                                 h.levelCountOverride = 5;
                                                                 h.levelsNeeded = 0;
                                                             })},
        {"a header size smaller than its own fields", withHeader([](Writer::Header& h) { h.headerSizeOverride = 8; })},
    };
    for (const Case& c : cases)
    {
        StreamedBundleHeader parsed;
        EXPECT_EQ(Parse(parsed, c.bytes), Result::Invalid) << c.what;
        // Capacity is checked and not size, because a vector that was reserved or resized and then
        // cleared would still show its allocation.
        EXPECT_EQ(parsed.levels.capacity(), 0u) << "nothing sized: " << c.what;
    }

    StreamedBundleHeader parsed;
    EXPECT_EQ(Parse(parsed, "Fenr"), Result::Incomplete) << "the start of the signature may still become a bundle";
}

TEST(FenraWebStreamTest, DecodesABundleWhateverPiecesItArrivesIn)
{
    const std::string bundle = Writer::Bundle(ThreeFiles());
    StreamedBundleHeader header;
    ASSERT_EQ(Parse(header, bundle), Result::Parsed);
    // The sizes cover one single call, many calls per block, calls that fill a block exactly,
    // calls that end one byte before a block boundary and so straddle later ones, and calls larger
    // than a block.
    for (size_t piece :
         {bundle.size(), size_t(1000), FenraWebStream::kBlockSize, FenraWebStream::kBlockSize - 1, size_t(200000)})
    {
        const size_t liveBefore = GetLiveWebStreamCount();
        StreamPtr stream = NewStream();
        EXPECT_EQ(GetLiveWebStreamCount(), liveBefore + 1);
        AddInPieces(*stream, bundle, piece);
        // Joins the feeder and then updates the levels itself, so the checks below need no
        // UpdateLevels.
        ASSERT_TRUE(stream->WaitForCompletion()) << "pieces of " << piece << ": " << stream->GetError();

        EXPECT_TRUE(stream->IsFeederFinished());
        // The header's bytes are queued with the rest but do not count as consumed.
        EXPECT_EQ(stream->GetCompressedBytesConsumed(), int64_t(bundle.size() - header.headerSize))
            << "every body byte reaches the decoder once";
        EXPECT_EQ(stream->GetLevelsComplete(), 1);
        EXPECT_TRUE(stream->IsReady());
        EXPECT_FLOAT_EQ(stream->GetProgress(), 1.0f);
        EXPECT_EQ(GetLiveWebStreamCount(), liveBefore) << "a stream with all levels complete is no longer live";

        const auto& directory = stream->GetDirectory();
        ASSERT_EQ(directory.size(), ThreeFiles().size());
        for (size_t i = 0; i < ThreeFiles().size(); ++i)
        {
            EXPECT_EQ(directory[i].pathName, ThreeFiles()[i].name);
            // Compares inside EXPECT_TRUE so that a mismatch does not print up to 200000 bytes.
            EXPECT_TRUE(ReadFromBlocks(directory[i]) == ThreeFiles()[i].bytes) << ThreeFiles()[i].name;
        }
    }
}

TEST(FenraWebStreamTest, OnlyFullBlocksAreDecodedBeforeTheDataEnds)
{
    const std::string bundle = Writer::Bundle({{"PKG-small", "tiny"}});
    // The test depends on this: a bundle that filled a block would be decoded before the final
    // mark.
    ASSERT_LT(bundle.size(), FenraWebStream::kBlockSize);
    StreamPtr stream = NewStream();
    stream->AddData(BytesOf(bundle), bundle.size(), false);
    // Gives the feeder time to start too early. A slow machine can only hide such a mistake here,
    // never make a correct stream fail.
    Thread::Sleep(0.2);
    EXPECT_FALSE(stream->IsHeaderParsed()) << "the feeder waits for a full block or the end of the data";
    // The final mark carries no bytes; it alone releases the partly filled block.
    stream->AddData(nullptr, 0, true);
    ASSERT_TRUE(stream->WaitForCompletion());
    ASSERT_EQ(stream->GetDirectory().size(), 1u);
    EXPECT_EQ(ReadFromBlocks(stream->GetDirectory()[0]), "tiny");
}

TEST(FenraWebStreamTest, BadBundlesEndWithTheirErrorText)
{
    const std::string decoded = Writer::DecodedBody({{"PKG-a", Writer::RepetitiveBytes(20000, 4)}});
    const std::string body = Writer::Compress(decoded);
    Writer::Header paddedPastOneBlock;
    // Padding of a whole block, 131072 bytes, pushes the end of the header into the second block,
    // whatever the length of its fields.
    paddedPastOneBlock.padding = FenraWebStream::kBlockSize;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The first case announces 100 decoded bytes more than the body holds, in the LZMA data and in
    // the level alike, so only the end of the data shows that bytes are lacking. The 12-byte body
    // is cut inside the LZMA header, before anything can be decoded.
    const Case cases[] = {
        {"a body that decodes to fewer bytes than announced",
         Writer::Bundle(Writer::Compress(decoded, int64_t(decoded.size()) + 100), uint32_t(decoded.size() + 100)),
         FenraWebStreamErrors::kBadFileLength},
        {"no bundle header", "not a bundle at all", FenraWebStreamErrors::kParseHeader},
        {"a header that does not fit in the first block", Writer::Bundle(body, 0, paddedPastOneBlock),
         FenraWebStreamErrors::kParseHeader},
        {"no data at all", "", FenraWebStreamErrors::kParseHeader},
        {"a body shorter than its LZMA header", Writer::Bundle(body.substr(0, 12), 0),
         CompressedFileStreamErrors::kDecodeProperties},
        {"a directory entry that climbs out of its folder", Writer::Bundle({{"../PKG-escape", "bytes"}}),
         CompressedFileStreamErrors::kReadDirectory},
    };
    for (const Case& c : cases)
    {
        StreamPtr stream = NewStream();
        // For the empty case this makes only the final call, so the feeder ends without having
        // seen a byte.
        AddInPieces(*stream, c.bytes, 4096);
        EXPECT_FALSE(stream->WaitForCompletion()) << c.what;
        EXPECT_STREQ(stream->GetError(), c.error) << c.what;
        EXPECT_TRUE(stream->IsFeederFinished()) << c.what;
        // Updates once more after the failure, since a later frame must not count levels for a
        // stream that has an error.
        stream->UpdateLevels();
        EXPECT_EQ(stream->GetLevelsComplete(), 0) << "an error stops all progress: " << c.what;
        EXPECT_FALSE(stream->IsReady()) << c.what;
    }
}

TEST(FenraWebStreamTest, LevelsCompleteAsTheirBytesAreDecodedAndTheirFilesAreRegistered)
{
    // Random bytes hardly compress, so the large file's body stays well beyond the two blocks that
    // are sent first.
    const std::vector<Writer::File> files = {{"PKG-small", Writer::RandomBytes(1000, 5)},
                                             {"PKG-large", Writer::RandomBytes(600000, 6)}};
    const std::string decoded = Writer::DecodedBody(files);
    const std::string body = Writer::Compress(decoded);
    // The files follow the directory in the order listed, so the small file ends 1000 bytes behind
    // the directory.
    const uint32_t smallEnd = uint32_t(Writer::Directory(files).size() + 1000);
    Writer::Header header;
    header.levelsNeeded = 1;
    // The first number of a level feeds its progress and the second decides when it is complete.
    // The second level covers the whole body.
    header.levels = {{4000, smallEnd}, {uint32_t(body.size()), uint32_t(decoded.size())}};
    const std::string bundle = Writer::Bundle(body, 0, header);

    RegistryRecorder::Install();
    StreamPtr stream = NewStream();
    stream->SetRegisterFiles(true);
    // Two full blocks, 262144 bytes, without the final mark: enough for the small file and too
    // little for the large one.
    stream->AddData(BytesOf(bundle), 2 * FenraWebStream::kBlockSize, false);
    ASSERT_TRUE(WaitFor([&]() { return stream->GetStore().GetProduced() >= smallEnd; }));
    // The feeder may still be decoding the second block: read what the levels see once, then check against it.
    ASSERT_TRUE(WaitFor(
        [&]()
        {
            // Reading the header here is allowed because the wait above saw decoded bytes, which
            // exist only after the header was parsed. Once the count is reached, no full block is
            // left and it stands still until more data is added.
            return stream->GetCompressedBytesConsumed() ==
                   int64_t(2 * FenraWebStream::kBlockSize - stream->GetHeader().headerSize);
        }));
    stream->UpdateLevels();

    EXPECT_EQ(stream->GetLevelsComplete(), 1);
    EXPECT_TRUE(stream->IsReady()) << "one level is needed";
    // Far more than the level's 4000 compressed bytes are consumed by now, about 65 times as many,
    // so this also checks that progress stops at 1.
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(0), 1.0f);
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(1),
                    float(double(stream->GetCompressedBytesConsumed()) / double(body.size())));
    EXPECT_LT(stream->GetProgressForLevel(1), 1.0f);
    ASSERT_EQ(RegistryRecorder::s_Calls.size(), 1u) << "only the complete file is opened";
    EXPECT_EQ(RegistryRecorder::s_Calls[0].pathName, "PKG-small");
    EXPECT_TRUE(ReadFromBlocks(RegistryRecorder::s_Calls[0]) == files[0].bytes);

    // Here the last bytes and the final mark come in one call, unlike in AddInPieces.
    stream->AddData(BytesOf(bundle) + 2 * FenraWebStream::kBlockSize, bundle.size() - 2 * FenraWebStream::kBlockSize,
                    true);
    ASSERT_TRUE(stream->WaitForCompletion());
    EXPECT_EQ(stream->GetLevelsComplete(), 2);
    // The second update sees the small file complete again and has to skip it.
    EXPECT_EQ(RegistryRecorder::s_Loaded, (std::vector<std::string>{"PKG-small", "PKG-large"}))
        << "each file is opened once";
    EXPECT_EQ(RegistryRecorder::s_Locks, 0);
    RegistryRecorder::Remove();
}

TEST(FenraWebStreamTest, ProgressOfALevelOutsideTheTableLogsAndAnswersZero)
{
    Writer::Header header;
    // GetProgress asks for the last needed level, index levelsNeeded - 1, which is -1 here.
    header.levelsNeeded = 0;
    const std::string bundle = Writer::Bundle({{"PKG-a", "abc"}}, header);
    StreamPtr stream = NewStream();
    AddInPieces(*stream, bundle, bundle.size());
    ASSERT_TRUE(stream->WaitForCompletion());

    // Recording starts after the stream has completed, so the entries come from the three calls
    // below alone.
    ScopedLogRecorder log;
    EXPECT_EQ(stream->GetProgressForLevel(-1), 0.0f);
    EXPECT_EQ(stream->GetProgressForLevel(1), 0.0f) << "the level count itself is out of range";
    EXPECT_EQ(stream->GetProgress(), 0.0f) << "no level needed asks for level -1";
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const RecordedLogEntry& entry : entries)
    {
        // Message, file and line are compared exactly, so a change to any of them in the log call
        // needs a change here.
        EXPECT_EQ(entry.message, "GetProgressForLevel level index is out of range");
        EXPECT_EQ(entry.file, "PlatformDependent/CommonWebPlugin/FenraWebStream");
        EXPECT_EQ(entry.line, 129);
    }
}

TEST(FenraWebStreamTest, ACachedStreamCompletesItsLevelsOnceItIsStored)
{
    TemporaryFolder folder;
    DownloadCacheAccessFake cache(folder.Path());
    // Must come before the stream is made, because the stream chooses its store while it is
    // constructed.
    SetDownloadCacheAccess(&cache);
    const std::string bundle = Writer::Bundle(ThreeFiles());
    {
        // The inner scope destroys the stream before the cache access is taken away below.
        StreamPtr stream = NewStream("http://127.0.0.1/level.fenra3d", 7);
        EXPECT_TRUE(stream->GetStore().WritesToCache());
        AddInPieces(*stream, bundle, 50000);
        ASSERT_TRUE(stream->WaitForCompletion()) << stream->GetError();
        EXPECT_EQ(stream->GetLevelsComplete(), 1);
        EXPECT_EQ(stream->GetDirectory().size(), ThreeFiles().size());
    }
    SetDownloadCacheAccess(nullptr);

    const std::string entry = cache.GetEntryFolder("http://127.0.0.1/level.fenra3d", 7);
    for (const Writer::File& file : ThreeFiles())
    {
        std::string stored;
        ASSERT_TRUE(ReadStringFromFile(&stored, entry + "/" + file.name)) << file.name;
        EXPECT_TRUE(stored == file.bytes) << file.name;
    }
    // The three files together make one cache entry.
    ASSERT_EQ(cache.added.size(), 1u);
}

TEST(FenraWebStreamTest, ReleasingTheLastReferenceWhileDecodingStopsTheFeederFirst)
{
    // 16 MiB that shrink to a small bundle: quick to queue but long to decode, which leaves time
    // to release the stream in the middle.
    const std::string decoded = Writer::DecodedBody({{"PKG-big", Writer::RepetitiveBytes(16 << 20, 7)}});
    const std::string bundle = Writer::Bundle(Writer::Compress(decoded, -1, 0), uint32_t(decoded.size()));
    const size_t liveBefore = GetLiveWebStreamCount();
    StreamPtr stream = NewStream();
    AddInPieces(*stream, bundle, bundle.size());
    // Without this wait the release could come before decoding has begun, and the test would not
    // cover a busy feeder.
    ASSERT_TRUE(WaitFor([&]() { return stream->GetStore().GetProduced() > 0; }));
    EXPECT_FALSE(stream->IsFeederFinished()) << "still decoding when released";
    // Drops the only reference, so the stop, the join and the destruction all happen inside this
    // call.
    stream.reset();
    // The stream never completed its levels, so it was its destruction that took it off the live
    // list.
    EXPECT_EQ(GetLiveWebStreamCount(), liveBefore);
}

TEST(FenraWebStreamTest, UpdateAllWebStreamsUpdatesEveryLiveStream)
{
    const std::string bundle = Writer::Bundle(ThreeFiles());
    const size_t liveBefore = GetLiveWebStreamCount();
    StreamPtr first = NewStream();
    StreamPtr second = NewStream();
    AddInPieces(*first, bundle, 70000);
    AddInPieces(*second, bundle, bundle.size());
    // Polls the feeders and does not call WaitForCompletion, which would update the levels itself
    // and leave nothing for UpdateAllWebStreams to do.
    ASSERT_TRUE(WaitFor([&]() { return first->IsFeederFinished() && second->IsFeederFinished(); }));
    EXPECT_EQ(first->GetLevelsComplete(), 0) << "levels are counted on the main thread only";
    // Decoding to the end does not take a stream off the live list; the update that counts its
    // last level does.
    EXPECT_EQ(GetLiveWebStreamCount(), liveBefore + 2);

    UpdateAllWebStreams();
    EXPECT_EQ(first->GetLevelsComplete(), 1);
    EXPECT_EQ(second->GetLevelsComplete(), 1);
    EXPECT_EQ(GetLiveWebStreamCount(), liveBefore);
}
