/*
 * Tests the object-file reader against two sources of bytes: files made by SerializedFileWriter,
 * for round trips and targeted damage, and files assembled field by field by RawFile, for older
 * versions, big-endian data and odd tables. Both are opened from memory through Open, and objects
 * are read through ReadInto, which runs a struct's Transfer over the stored bytes. A LogRecorder
 * catches the messages, so many tests check the exact number and text of messages as well as the
 * result. The byte vector behind an open file has to stay alive and unmoved while that file is
 * read.
 */
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFuzzSupport.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

using namespace SerializeTest;

namespace
{
    constexpr int16_t kSampleClassID = 42;

    /// Builds object files of any version, byte order and path-ID width, for what the writer never produces.
    struct RawFile
    {
        struct Entry
        {
            // Wide enough for the 8-byte form; with longPathIDs off only the low 4 bytes are
            // written.
            uint64_t pathID;
            // Counts from the data offset in version 9 and from the start of the file in earlier
            // versions.
            uint32_t start;
            uint32_t size;
            uint16_t classID;
            uint16_t destroyed;
        };

        // The defaults describe a file the reader accepts: current version, matching engine
        // version and platform, no type trees. A test changes just the field it is about, so a
        // rejection can be traced to that field.
        uint32_t version = 9;
        bool bigEndian = false;
        bool longPathIDs = false;
        std::string engineVersion = "3.4.0f5";
        uint32_t platform = 9;
        uint32_t typeTreeFlag = 0;
        std::vector<Entry> entries;
        std::vector<ExternalReference> references;
        std::vector<uint8_t> data;

        // Writes the low `size` bytes of the value in the file's byte order. 0x1234 in 2 bytes
        // becomes 34 12 in a little-endian file and 12 34 in a big-endian one.
        void Put(std::vector<uint8_t>& out, uint64_t value, int size) const
        {
            for (int i = 0; i < size; i++)
                out.push_back(static_cast<uint8_t>(value >> (8 * (bigEndian ? size - 1 - i : i))));
        }
        void PutString(std::vector<uint8_t>& out, const std::string& text) const
        {
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
        }
        // The header is big-endian whatever order the metadata has, so this ignores bigEndian. It
        // overwrites bytes in place, because the sizes are known only after the rest of the file
        // has been assembled.
        static void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint32_t value)
        {
            for (int i = 0; i < 4; i++)
                out[at + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
        }

        // The layout grew with the version: 5 added the GUID, the type and a string at the end, 6
        // the asset path, 7 the engine version and the flag for long path IDs, 8 the target
        // platform. Each version test below must match what the reader expects, since a field too
        // many or too few shifts everything after it.
        std::vector<uint8_t> Metadata() const
        {
            std::vector<uint8_t> m;
            if (version >= 7)
                PutString(m, engineVersion);
            if (version >= 8)
                Put(m, platform, 4);
            Put(m, typeTreeFlag, 4);
            if (version >= 7)
                Put(m, longPathIDs ? 1 : 0, 4);
            Put(m, entries.size(), 4);
            for (const Entry& e : entries)
            {
                Put(m, e.pathID, longPathIDs ? 8 : 4);
                Put(m, e.start, 4);
                Put(m, e.size, 4);
                // The class ID goes out twice, first as the 4-byte type ID and then as the 2-byte
                // class ID. With a 4-byte path ID an entry thus takes 4 + 4 + 4 + 4 + 2 + 2 = 20
                // bytes.
                Put(m, e.classID, 4);
                Put(m, e.classID, 2);
                Put(m, e.destroyed, 2);
            }
            Put(m, references.size(), 4);
            for (const ExternalReference& r : references)
            {
                if (version >= 6)
                    PutString(m, r.assetPath);
                if (version >= 5)
                {
                    for (uint32_t word : r.guid)
                        Put(m, word, 4);
                    Put(m, static_cast<uint32_t>(r.type), 4);
                }
                PutString(m, r.pathName);
            }
            // From version 5 on the metadata ends with one more string after the references. Left
            // empty, it is a single NUL byte.
            if (version >= 5)
                PutString(m, "");
            return m;
        }

        std::vector<uint8_t> Build() const
        {
            const std::vector<uint8_t> metadata = Metadata();
            std::vector<uint8_t> file(20, 0);
            if (version >= 9)
            {
                file.insert(file.end(), metadata.begin(), metadata.end());
                // Rounds up to a multiple of 16. One object without references has 49 bytes of
                // metadata, so the header and metadata end at 69 and the data starts at 80 after
                // 11 zero bytes.
                const uint32_t dataOffset = static_cast<uint32_t>((file.size() + 15) / 16 * 16);
                file.resize(dataOffset, 0);
                file.insert(file.end(), data.begin(), data.end());
                PutBigEndian(file, 0, static_cast<uint32_t>(metadata.size()));
                PutBigEndian(file, 12, dataOffset);
                file[16] = bigEndian ? 1 : 0;
            }
            else
            {
                // Object positions count from the start of the file: the data follows the header directly.
                file.insert(file.end(), data.begin(), data.end());
                // In this layout the byte order is not in the header but in the byte just before
                // the metadata, and the metadata size below counts it. For one 8-byte object in
                // version 8, the size is 49 + 1 = 50 and the file 78 bytes long, so the metadata
                // block is found at 78 - 50 = 28.
                file.push_back(bigEndian ? 1 : 0);
                file.insert(file.end(), metadata.begin(), metadata.end());
                PutBigEndian(file, 0, static_cast<uint32_t>(metadata.size() + 1));
            }
            // Set last, because the size must cover everything appended in either branch.
            PutBigEndian(file, 4, static_cast<uint32_t>(file.size()));
            PutBigEndian(file, 8, version);
            return file;
        }
    };

    /// A file of one 8-byte object at path ID 1: two SInt32 values 11 and 22 (little-endian).
    RawFile OneObject(uint32_t version)
    {
        RawFile raw;
        raw.version = version;
        raw.data = {11, 0, 0, 0, 22, 0, 0, 0};
        // Before version 9 positions count from the file start, where the 20-byte header lies.
        raw.entries = {{1, version >= 9 ? 0u : 20u, 8, kSampleClassID, 0}};
        return raw;
    }

    // The starting values differ from what a failed read leaves behind, so a test can tell a field
    // that was read as empty or zero from one that was not touched.
    struct StringThenInt
    {
        std::string text = "old";
        int32_t after = -1;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(text, "text");
            transfer.Transfer(after, "after");
        }
    };

    // Starts at -1, a value the test files do not store here, so an untouched field can be told
    // from one that was read.
    struct TwoInts
    {
        int32_t a = -1;
        int32_t b = -1;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(a, "a");
            transfer.Transfer(b, "b");
        }
    };

    /// Opens `bytes` as a file in memory; the bytes must outlive the file.
    bool Open(SerializedFile& file, std::vector<uint8_t>& bytes, uint32_t options = 0)
    {
        // The reader takes a list of block pointers, so one contiguous vector is cut at every
        // 102400 bytes: 250000 bytes give pointers at 0, 102400 and 204800. The pointers lead into
        // `bytes` itself, so resizing or reassigning it invalidates them.
        std::vector<uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += MemoryCacherReadBlocks::kBlockSize)
            blocks.push_back(bytes.data() + at);
        return file.InitFromMemory(blocks, bytes.size(), 0, options);
    }

    // True means that a live entry was found, not that its data fitted: a size mismatch is only
    // logged, so tests look at the log for that.
    template <class T> bool ReadInto(SerializedFile& file, int32_t pathID, T& value, const char* className = "Sample")
    {
        return file.ReadStoredObject(pathID, 0, className, kSampleClassID,
                                     [&](BinaryReadTransfer& transfer) { value.Transfer(transfer); });
    }

    std::vector<uint8_t> WrittenSamples(SerializedFileWriter& writer, std::vector<Sample>& samples)
    {
        // Out of order on purpose of the table check: the samples go in as 5, 1, 3 and the table
        // must come back as 1, 3, 5. ExpectSamplesReadBack repeats this list, and samples[i]
        // belongs to pathIDs[i] in both.
        const int32_t pathIDs[] = {5, 1, 3};
        for (int i = 0; i < 3; i++)
        {
            samples.push_back(FilledSample(i));
            // A later push_back may move the vector's elements, so this reference holds only for
            // the current round, and the callback has to run within AddObject.
            Sample& sample = samples.back();
            EXPECT_TRUE(writer.AddObject(pathIDs[i], kSampleClassID,
                                         [&](BinaryWriteTransfer& transfer) { sample.Transfer(transfer); }));
        }
        ExternalReference shared;
        shared.pathName = "sharedassets0.assets";
        shared.assetPath = "Assets/Shared";
        shared.type = 2;
        shared.guid[0] = 0xDEADBEEF;
        shared.guid[3] = 7;
        writer.AddExternalReference(shared);
        // Leaves the asset path, GUID and type at their defaults, next to a reference that sets
        // them all.
        ExternalReference resources;
        resources.pathName = "library/fenra default resources";
        writer.AddExternalReference(resources);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        return bytes;
    }

    void ExpectSamplesReadBack(SerializedFile& file, const std::vector<Sample>& samples)
    {
        const int32_t pathIDs[] = {5, 1, 3};
        for (int i = 0; i < 3; i++)
        {
            Sample read;
            EXPECT_TRUE(ReadInto(file, pathIDs[i], read));
            EXPECT_EQ(read, samples[i]) << "path ID " << pathIDs[i];
        }
    }
} // namespace

TEST(SerializedFile, WriterOutputReadsBackFromMemoryAndDisk)
{
    LogRecorder log;
    RuleResolver resolver;
    SerializedFileWriter writer;
    std::vector<Sample> samples;
    std::vector<uint8_t> bytes = WrittenSamples(writer, samples);

    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_EQ(file.GetObjectTable().size(), 3u);
    EXPECT_EQ(file.GetObjectTable()[0].pathID, 1) << "the table is in ascending path-ID order";
    EXPECT_EQ(file.GetObjectTable()[2].pathID, 5);
    EXPECT_EQ(file.GetHighestID(), 5);
    EXPECT_EQ(file.GetClassID(3), kSampleClassID);
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    EXPECT_EQ(file.GetEngineVersion(), "3.4.0f5");
    EXPECT_FALSE(file.IsSwapped());
    for (const ObjectTableEntry& entry : file.GetObjectTable())
        EXPECT_EQ(entry.byteStart % 8, 0u) << "objects start on 8-byte boundaries";
    const ObjectTableEntry& last = file.GetObjectTable()[2];
    EXPECT_EQ(last.byteStart + last.byteSize, bytes.size()) << "the last object ends exactly at the data end";
    ASSERT_EQ(file.GetExternalReferences().size(), 2u);
    const ExternalReference& shared = file.GetExternalReferences()[0];
    EXPECT_EQ(shared.pathName, "sharedassets0.assets");
    EXPECT_EQ(shared.assetPath, "Assets/Shared");
    EXPECT_EQ(shared.type, 2);
    EXPECT_EQ(shared.guid[0], 0xDEADBEEFu);
    EXPECT_EQ(shared.guid[3], 7u);
    EXPECT_EQ(file.GetExternalReferences()[1].pathName, "library/fenra default resources");
    ExpectSamplesReadBack(file, samples);

    TemporaryFolder folder;
    const std::string path = folder / "level0";
    ASSERT_TRUE(writer.WriteToFile(path));
    SerializedFile onDisk;
    ASSERT_TRUE(onDisk.InitFromFile(path, {}, 16, 2, 0)) << "tiny blocks: every object crosses blocks";
    ExpectSamplesReadBack(onDisk, samples);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SerializedFile, RejectsBadHeadersWithAMessageAndWithoutReadingFurther)
{
    SerializedFileWriter writer;
    std::vector<Sample> samples;
    // Stays undamaged; each case works on its own copy, so only one thing is wrong at a time.
    const std::vector<uint8_t> good = WrittenSamples(writer, samples);
    auto header = [&](size_t at)
    { return uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3]; };
    const uint32_t metadataSize = header(0);
    const uint32_t fileSize = header(4);
    // Metadata: "3.4.0f5\0", platform, type-tree flag, long-ID flag, count, then 20-byte entries.
    const size_t countAt = 20 + 8 + 12;
    // The offsets come to 40 for the object count, 92 for the size field of the third entry (past
    // two 20-byte entries and its own path ID and start) and 104 for the reference count. They
    // hold only while the writer uses 4-byte path IDs and this engine version string.
    const size_t lastSizeAt = countAt + 4 + 2 * 20 + 8;
    const size_t referenceCountAt = countAt + 4 + 3 * 20;
    uint32_t lastSize = 0;
    for (int i = 0; i < 4; i++)
        lastSize |= uint32_t(good[lastSizeAt + i]) << (8 * i);

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    auto setBig = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
    };
    auto setLittle = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    // The expected messages also show which check catches a value. A metadata size of 0xFFFFFFFF
    // is refused as such, while one equal to the file size is reported through the data offset,
    // which then lies inside the metadata. The object count 0x40000000 is a case for 64-bit
    // arithmetic: times 20 bytes it is 5 x 2^32, which would wrap to 0 in 32 bits and seem to fit.
    const Case cases[] = {
        {"version 1", [&](auto& b) { setBig(b, 8, 1); }, "Format version 1 is not supported."},
        {"version 10", [&](auto& b) { setBig(b, 8, 10); }, "Format version 10 is not supported."},
        {"metadata size 0xFFFFFFFF", [&](auto& b) { setBig(b, 0, 0xFFFFFFFF); }, "Metadata size 4294967295"},
        {"file size one too large", [&](auto& b) { setBig(b, 4, fileSize + 1); }, "size field says"},
        {"file size one too small", [&](auto& b) { setBig(b, 4, fileSize - 1); }, "size field says"},
        {"data offset beyond the file", [&](auto& b) { setBig(b, 12, fileSize + 1); }, "Data offset"},
        {"data offset inside the metadata", [&](auto& b) { setBig(b, 12, 20 + metadataSize - 1); }, "Data offset"},
        {"metadata larger than the file", [&](auto& b) { setBig(b, 0, fileSize); }, "Data offset"},
        {"byte order 2", [&](auto& b) { b[16] = 2; }, "Byte order 2"},
        {"object one byte past the data end", [&](auto& b) { setLittle(b, lastSizeAt, lastSize + 1); },
         "lies outside the object data"},
        {"object count beyond the metadata", [&](auto& b) { setLittle(b, countAt, 0x40000000); },
         "object table claims"},
        {"reference count beyond the metadata", [&](auto& b) { setLittle(b, referenceCountAt, 0xFFFFFFFF); },
         "external references"},
        {"shorter than a header", [&](auto& b) { b.resize(19); }, "shorter than its 20-byte header"},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the count of 1 below belongs to this case alone.
        LogRecorder log;
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        SerializedFile file;
        EXPECT_FALSE(Open(file, bytes)) << c.what;
        // Matters most for the reference count, which lies behind the object table in the
        // metadata: entries already read must be dropped again.
        EXPECT_TRUE(file.GetObjectTable().empty()) << c.what << ": nothing of the file stays in use";
        EXPECT_TRUE(file.GetExternalReferences().empty()) << c.what;
        ASSERT_EQ(log.Count(), 1u) << c.what;
        EXPECT_NE(log.Messages()[0].find(c.message), std::string::npos) << c.what << ": " << log.Messages()[0];
        // rfind with position 0 can match only at the start, so this tests the prefix. A file
        // opened from memory has no path and is reported as "none".
        EXPECT_EQ(log.Messages()[0].rfind("Invalid serialized file. File: \"none\". ", 0), 0u) << log.Messages()[0];
    }
}

TEST(SerializedFile, VersionEightKeepsItsMetadataAtTheEnd)
{
    LogRecorder log;
    std::vector<uint8_t> bytes = OneObject(8).Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));
    TwoInts value;
    EXPECT_TRUE(ReadInto(file, 1, value));
    EXPECT_EQ(value.a, 11);
    EXPECT_EQ(value.b, 22);
    EXPECT_EQ(log.Count(), 0u);

    RawFile otherTarget = OneObject(8);
    // The reader expects platform 9. Version 8 is the oldest layout in which RawFile stores a
    // platform at all.
    otherTarget.platform = 7;
    bytes = otherTarget.Build();
    SerializedFile rejected;
    EXPECT_FALSE(Open(rejected, bytes));
    ASSERT_EQ(log.Count(), 1u);
    const std::string message = log.Messages()[0];
    EXPECT_EQ(message.rfind("The file can not be loaded because it was created for another build target", 0), 0u);
    const std::string tail = "File's Build target is: 7\n";
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
}

TEST(SerializedFile, VersionSixHasNoEngineVersionAndIsRejectedUnlessReadAsHidden)
{
    LogRecorder log;
    // Version 6 stores no engine version, so the comparison sees an empty string, and the message
    // ends in "Actual version: .".
    std::vector<uint8_t> bytes = OneObject(6).Build();
    SerializedFile file;
    EXPECT_FALSE(Open(file, bytes));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Invalid serialized file version. File: \"none\". Expected version: 3.4.0f5. Actual version: .");

    log.Clear();
    SerializedFile hidden;
    // The same bytes open once they are read as hidden, since that option lifts the engine version
    // requirement.
    ASSERT_TRUE(Open(hidden, bytes, TransferFlag::ReadAsHidden));
    TwoInts value;
    EXPECT_TRUE(ReadInto(hidden, 1, value));
    EXPECT_EQ(value.b, 22);
    EXPECT_EQ(log.Count(), 0u);

    RawFile empty = OneObject(6);
    empty.entries.clear();
    bytes = empty.Build();
    SerializedFile noObjects;
    EXPECT_TRUE(Open(noObjects, bytes)) << "the version only matters for files that hold objects";
}

TEST(SerializedFile, OlderVersionsReadTheirReferenceLayouts)
{
    // Each version stands for one reference layout: 2 has only the path name, 5 adds GUID and
    // type, 6 adds the asset path, and 7 keeps that but changes the fields ahead of the table. All
    // are read as hidden because those below 7 carry no engine version.
    for (uint32_t version : {2u, 5u, 6u, 7u})
    {
        RawFile raw = OneObject(version);
        ExternalReference reference;
        reference.pathName = "level1";
        reference.assetPath = "Assets/Level";
        reference.guid[1] = 0x1234;
        reference.type = 3;
        // Stored twice so that the second can be checked: it comes out right only if the first was
        // read with exactly its own length.
        raw.references = {reference, reference};
        std::vector<uint8_t> bytes = raw.Build();
        SerializedFile file;
        ASSERT_TRUE(Open(file, bytes, TransferFlag::ReadAsHidden)) << "version " << version;
        ASSERT_EQ(file.GetExternalReferences().size(), 2u) << "version " << version;
        const ExternalReference& read = file.GetExternalReferences()[1];
        EXPECT_EQ(read.pathName, "level1") << "version " << version;
        EXPECT_EQ(read.assetPath, version >= 6 ? "Assets/Level" : "") << "version " << version;
        EXPECT_EQ(read.guid[1], version >= 5 ? 0x1234u : 0u) << "version " << version;
    }
}

TEST(SerializedFile, LongPathIDsUseTheirLowHalf)
{
    for (bool bigEndian : {false, true})
    {
        RawFile raw = OneObject(9);
        raw.longPathIDs = true;
        raw.bigEndian = bigEndian;
        // The upper half is set to 1 and must be dropped. In the little-endian file the low half
        // comes first (05 00 00 00 01 00 00 00), in the big-endian file last, so taking the first
        // four bytes would give 1 there instead of 5.
        raw.entries[0].pathID = (uint64_t(1) << 32) | 5;
        std::vector<uint8_t> bytes = raw.Build();
        SerializedFile file;
        ASSERT_TRUE(Open(file, bytes)) << (bigEndian ? "big-endian" : "little-endian");
        ASSERT_EQ(file.GetObjectTable().size(), 1u);
        EXPECT_EQ(file.GetObjectTable()[0].pathID, 5);
        EXPECT_TRUE(file.IsAvailable(5));
    }
}

TEST(SerializedFile, PathIDsOutsideOneToTwoPowerTwentyEightRejectTheFile)
{
    struct Case
    {
        // As signed 32-bit values 0xFFFFFFFF is -1 and 0x80000000 is -2147483648, both below 1. In
        // the last case the 64-bit value is cut to its low half, 2^28, which is one past the
        // highest accepted ID.
        uint64_t stored;
        bool longPathIDs;
        bool accepted;
    };
    // Stored path IDs become signed 32-bit values; only 1 .. 2^28 - 1 can take a range of instance IDs.
    const Case cases[] = {
        {1, false, true},
        {(1u << 28) - 1, false, true},
        {0, false, false},
        {0xFFFFFFFFu, false, false},
        {1u << 28, false, false},
        {0x80000000u, false, false},
        {(uint64_t(7) << 32) | (1u << 28), true, false},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        RawFile raw = OneObject(9);
        raw.longPathIDs = c.longPathIDs;
        raw.entries[0].pathID = c.stored;
        std::vector<uint8_t> bytes = raw.Build();
        SerializedFile file;
        EXPECT_EQ(Open(file, bytes), c.accepted) << "stored path ID " << c.stored;
        EXPECT_EQ(file.GetObjectTable().empty(), !c.accepted) << "stored path ID " << c.stored;
        EXPECT_EQ(log.CountContaining("has a path ID outside 1 to 268435455"), c.accepted ? 0u : 1u)
            << "stored path ID " << c.stored;
    }
}

TEST(SerializedFile, ObjectEndingExactlyAtTheDataEndIsAccepted)
{
    // The two layouts end their data in different places. In version 8 it ends at 28, where the
    // byte-order byte and metadata follow, so a 9-byte object would still lie inside the 78-byte
    // file; comparing with the file size alone would miss it. In version 9 the data end is the end
    // of the file.
    for (uint32_t version : {8u, 9u})
    {
        RawFile raw = OneObject(version);
        std::vector<uint8_t> bytes = raw.Build();
        SerializedFile file;
        EXPECT_TRUE(Open(file, bytes)) << "version " << version;

        LogRecorder log;
        raw.entries[0].size = 9;
        bytes = raw.Build();
        SerializedFile tooLong;
        EXPECT_FALSE(Open(tooLong, bytes)) << "version " << version << ": one byte past the data end";
        EXPECT_EQ(log.CountContaining("lies outside the object data"), 1u);
    }
}

TEST(SerializedFile, BigEndianFileParsesButItsObjectsReadNothing)
{
    LogRecorder log;
    RawFile raw = OneObject(9);
    raw.bigEndian = true;
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));
    EXPECT_TRUE(file.IsSwapped());
    // The table is converted from the file's byte order, so the size is 8 and not 0x08000000. Only
    // the objects' field data stays unread.
    EXPECT_EQ(file.GetObjectTable()[0].byteSize, 8u);
    TwoInts value;
    // Still true, because the entry is live. The callback is skipped for swapped data, which
    // leaves 0 of 8 bytes read and so causes the mismatch message.
    EXPECT_TRUE(ReadInto(file, 1, value, "TwoInts"));
    EXPECT_EQ(value.a, -1) << "nothing is read";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Mismatched serialization in the builtin class 'TwoInts'. (Read 0 bytes but expected 8 bytes)");
}

TEST(SerializedFile, SizeMismatchIsReportedAndTheValuesStay)
{
    RawFile raw = OneObject(9);
    // Four zero bytes more than TwoInts reads, so the fields get their values and only the length
    // check fails.
    raw.data.resize(12, 0);
    raw.entries[0].size = 12;
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));

    LogRecorder log;
    TwoInts value;
    EXPECT_TRUE(ReadInto(file, 1, value, "TwoInts"));
    EXPECT_EQ(value.a, 11);
    EXPECT_EQ(value.b, 22);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Mismatched serialization in the builtin class 'TwoInts'. (Read 8 bytes but expected 12 bytes)");

    log.Clear();
    // The stored entry still has class ID 42. The different wording follows from the name and
    // class ID passed in here.
    file.ReadStoredObject(1, 0, "MonoBehaviour", 114, [&](BinaryReadTransfer& transfer) { value.Transfer(transfer); });
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("A script behaviour has a different serialization layout when loading. (Read 8 "
                                      "bytes but expected 12 bytes)\nDid you #ifdef FENRA_EDITOR",
                                      0),
              0u);
}

TEST(SerializedFile, CorruptObjectDataReadsAsZerosWithOneMessage)
{
    RawFile raw = OneObject(9);
    raw.data = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}; // a string claiming 2^31-1 bytes
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));

    LogRecorder log;
    StringThenInt value;
    EXPECT_TRUE(ReadInto(file, 1, value, "StringThenInt"));
    EXPECT_EQ(value.text, "");
    // Neither the initial -1 nor the stored bytes 1, 2, 3, 4: after the impossible length, later
    // reads give zeros.
    EXPECT_EQ(value.after, 0);
    // The corruption is reported once, although a second field is read after it. The size check
    // then adds its own message, as only the 4 length bytes were consumed.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Messages()[0], std::string("The file 'none") + kCorruptionTail);
    EXPECT_EQ(log.Messages()[1],
              "Mismatched serialization in the builtin class 'StringThenInt'. (Read 4 bytes but expected 8 bytes)");
}

TEST(SerializedFile, TypeTreeFlagOnlyWarns)
{
    LogRecorder log;
    RawFile raw = OneObject(9);
    // Only the flag is set and no type trees follow it, so the object table directly behind it
    // must still be found in its place.
    raw.typeTreeFlag = 1;
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    EXPECT_TRUE(Open(file, bytes));
    EXPECT_EQ(file.GetObjectTable().size(), 1u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");
}

TEST(SerializedFile, DestroyingKeepsTheTableSorted)
{
    RawFile raw = OneObject(9);
    raw.entries = {{2, 0, 4, 1, 0}, {8, 4, 4, 1, 0}};
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));

    // Adds an entry for 5 that is already destroyed, placed between 2 and 8. The false answer says
    // that it did not exist before, not that nothing changed.
    EXPECT_FALSE(file.DestroyObject(5)) << "5 was not in the table";
    EXPECT_FALSE(file.IsAvailable(5));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_TRUE(file.DestroyObject(8));
    EXPECT_FALSE(file.IsAvailable(8));
    EXPECT_TRUE(file.IsAvailable(2));
    std::vector<int32_t> order;
    for (const ObjectTableEntry& entry : file.GetObjectTable())
        order.push_back(entry.pathID);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 5, 8}));
    EXPECT_EQ(file.GetClassID(7), -1);
    TwoInts value;
    // ReadStoredObject answers false before it runs the callback, so the value keeps its -1.
    EXPECT_FALSE(ReadInto(file, 8, value)) << "a destroyed object is not read";
    EXPECT_EQ(value.a, -1);
}

TEST(SerializedFile, UnorderedTableIsSortedForLookups)
{
    RawFile raw = OneObject(9);
    // Path ID 9 is stored ahead of 4, each with its own class ID. Sorting has to move whole
    // entries, or the two lookups below would give each other's class.
    raw.entries = {{9, 0, 4, 3, 0}, {4, 4, 4, 5, 0}};
    std::vector<uint8_t> bytes = raw.Build();
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes));
    EXPECT_EQ(file.GetClassID(4), 5);
    EXPECT_EQ(file.GetClassID(9), 3);
}

TEST(SerializedFileWriter, RefusesWhatTheFormatCannotHold)
{
    LogRecorder log;
    SerializedFileWriter writer;
    EXPECT_TRUE(writer.AddObjectData(1, 1, {1, 2, 3, 4}));
    // The repeated path ID is the reason for the refusal. The next two calls try the values just
    // outside the range, 0 and 2^28.
    EXPECT_FALSE(writer.AddObjectData(1, 1, {}));
    EXPECT_EQ(log.CountContaining("Path ID 1 is written twice"), 1u);
    EXPECT_FALSE(writer.AddObjectData(0, 1, {}));
    EXPECT_FALSE(writer.AddObjectData(1 << 28, 1, {}));
    EXPECT_EQ(log.CountContaining("lies outside 1 to 268435455"), 2u);

    ExternalReference bad;
    // The explicit length keeps the NUL inside the string. Names are stored up to a NUL byte, so
    // this one would be read back as "a" and the rest taken for the next field; the writer reports
    // it when the file is written.
    bad.pathName = std::string("a\0b", 3);
    writer.AddExternalReference(bad);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(writer.WriteToMemory(bytes));
    EXPECT_EQ(log.CountContaining("NUL byte"), 1u);
}

TEST(SerializedFileFuzzSeeds, AreWhatTheWriterMakesNow)
{
    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Serialize/FuzzCorpus/SerializedFile";
    for (const SerializedFileFuzz::Seed& seed : SerializedFileFuzz::MakeSeeds())
    {
        const std::vector<uint8_t> committed = CommittedFuzzSeed(folder, seed.name, seed.bytes);
        EXPECT_EQ(committed, seed.bytes) << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";

        // Every seed is a file the reader accepts.
        std::vector<uint8_t> bytes = seed.bytes;
        // Opened from a copy, because Open takes bytes it may point into as writable while the
        // seed is const. This covers the header and metadata; the objects themselves are not read
        // here.
        SerializedFile file;
        EXPECT_TRUE(Open(file, bytes)) << seed.name;
    }
}
