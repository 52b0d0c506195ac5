#include "Tools/ContentBuilder/ObjectFileBuilder.h"

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/FuzzSeedFiles.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    class ObjectFileBuilderTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override { RegisterDefaultTagsAndLayers(); }

        std::vector<uint8_t> Build(const std::string& text)
        {
            BuildDiagnostics diagnostics;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(BuildSingleObjectFileFromText(text, "source.yaml", m_Catalog, diagnostics, bytes))
                << diagnostics.FormatAll();
            return bytes;
        }

        std::string Dump(const std::vector<uint8_t>& bytes)
        {
            BuildDiagnostics diagnostics;
            std::string text;
            EXPECT_TRUE(DumpObjectFile(bytes, "file", m_Catalog, diagnostics, text)) << diagnostics.FormatAll();
            return text;
        }

        ClassCatalog m_Catalog;
    };

    TEST_F(ObjectFileBuilderTest, OneGameObjectGivesTheseBytes)
    {
        const std::vector<uint8_t> bytes = Build(R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Go"
    m_Layer: 9
    m_Tag: 20000
    m_IsActive: 1
)");
        const std::vector<uint8_t> expected = {
            // Header, big-endian: metadata size 49, file size 99, version 9, data offset 80, little-endian data.
            0x00, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x50, //
            0x00, 0x00, 0x00, 0x00,
            // Metadata: "3.4.0f5", platform 9, no type trees, 32-bit path IDs, one object.
            '3', '.', '4', '.', '0', 'f', '5', 0x00,        //
            0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
            0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, //
            // Path ID 1 at 0, 19 bytes, type 1, class 1, not destroyed.
            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, //
            0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                         //
            // No external references, the empty trailing text, then zeros up to the data offset.
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
            // The game object: no components, layer 9, name "Go" padded to 4, tag 20000, active.
            0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'G', 'o', 0x00, 0x00, //
            0x20, 0x4e, 0x01};
        EXPECT_EQ(bytes, expected);
    }

    // Every shape a source can write, on real classes: nested lists of structures with texts and bools, lists of
    // references, external references by name (one not UTF-8) and as stored pairs, references to an object the
    // file does not hold and to one of the wrong class, escapes, the exact bits of a float, and fields left to
    // their defaults.
    const char* const kEveryShape = R"(externals:
  - "sharedassets0.assets"
  - {path: "library/fenra default resources", type: 3, guid: [1, 2, 3, 0xffffffff], asset: "Assets/x"}
objects:
  - class: InputManager
    id: 1
    m_Axes:
      - m_Name: "Tab\t\"quoted\" \\ é ✓"
        descriptiveName: !!binary "/wA="
        descriptiveNegativeName: ""
        negativeButton: "left"
        positiveButton: "right"
        altNegativeButton: ""
        altPositiveButton: ""
        gravity: !bits 0x7fc00001
        dead: -0
        sensitivity: 1e-45
        snap: true
        invert: false
        type: 2
        axis: 3
        joyNum: 0
  - class: GameObject
    id: 2
    m_Component:
      - {first: 4, second: 3}
      - {first: 4, second: "sharedassets0.assets:7"}
      - {first: 4, second: {fileID: 2, pathID: 10102}}
      - {first: 4, second: {fileID: 9, pathID: 1}}
      - {first: 4, second: "library/fenra default resources:4"}
      - {first: 4, second: !!binary "/3g6NQ=="}
      - {first: 4, second: {fileID: 0, pathID: 77}}
      - {first: 4, second: {fileID: 0, pathID: 1}}
    m_Name: "Root"
  - class: Transform
    id: 3
    m_GameObject: 2
  - class: TagManager
    id: 4
    tags: ["A", "B", ""]
    User Layer 31: "Last"
  - class: QualitySettings
    id: 5
    Fastest: {vSyncCount: 2, shadowDistance: .inf}
    Fast: {shadowDistance: -.inf}
    Simple: {shadowDistance: 3.4028235e+38}
)";

    TEST_F(ObjectFileBuilderTest, DumpThenBuildGivesTheSameBytes)
    {
        const std::vector<uint8_t> original = Build(kEveryShape);
        ASSERT_FALSE(original.empty());
        const std::string dumped = Dump(original);
        EXPECT_EQ(Build(dumped), original) << dumped;
        EXPECT_NE(dumped.find("- {first: 4, second: {fileID: 0, pathID: 77}}"), std::string::npos) << dumped;
        EXPECT_NE(dumped.find("- {first: 4, second: {fileID: 0, pathID: 1}}"), std::string::npos) << dumped;
        EXPECT_NE(dumped.find("- {first: 4, second: 3}"), std::string::npos) << dumped;
        EXPECT_NE(dumped.find("- {first: 4, second: !!binary \"/3g6NQ==\"}"), std::string::npos) << dumped;
        // And the text is stable: dumping the rebuilt file prints it again.
        EXPECT_EQ(Dump(Build(dumped)), dumped);
    }

    TEST_F(ObjectFileBuilderTest, ReferencesByNameJoinTheExternalsInOrderOfFirstUse)
    {
        const std::vector<uint8_t> bytes = Build(R"(objects:
  - class: GameObject
    id: 1
    m_Component: [{first: 4, second: "b:5"}, {first: 4, second: "a:6"}, {first: 4, second: "b:7"}]
)");
        TemporaryFolder folder;
        folder.Write("file", std::string(bytes.begin(), bytes.end()));
        ContentTest::LoadedObjectFile file(folder / "file");
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(file.File().GetExternalReferences().size(), 2u);
        EXPECT_EQ(file.File().GetExternalReferences()[0].pathName, "b");
        EXPECT_EQ(file.File().GetExternalReferences()[1].pathName, "a");
        const std::string dumped = Dump(bytes);
        EXPECT_NE(dumped.find("- {first: 4, second: \"a:6\"}"), std::string::npos) << dumped;
    }

    TEST_F(ObjectFileBuilderTest, AValueTheClassStoresDifferentlyIsAWarningOnItsField)
    {
        BuildDiagnostics diagnostics;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(BuildSingleObjectFileFromText(R"(objects:
  - class: InputManager
    id: 1
    m_Axes:
      - m_Name: "Jump"
        descriptiveName: ""
        descriptiveNegativeName: ""
        negativeButton: ""
        positiveButton: "spcae"
        altNegativeButton: ""
        altPositiveButton: ""
        gravity: 1
        dead: 0
        sensitivity: 1
        snap: false
        invert: false
        type: 0
        axis: 0
        joyNum: 0
)",
                                                  "input.yaml", m_Catalog, diagnostics, bytes))
            << diagnostics.FormatAll();
        ASSERT_EQ(diagnostics.Entries().size(), 1u) << diagnostics.FormatAll();
        const BuildDiagnostic& warning = diagnostics.Entries()[0];
        EXPECT_FALSE(warning.isError);
        EXPECT_EQ(warning.line, 9);
        EXPECT_EQ(warning.context, "InputManager 1, m_Axes[0].positiveButton");
    }

    TEST_F(ObjectFileBuilderTest, TheDumpRefusesObjectsItCannotDescribe)
    {
        std::vector<uint8_t> bytes = Build("objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Go\"\n");
        ASSERT_EQ(bytes.size(), 99u);
        // The name's length now claims more bytes than the object holds.
        bytes[80 + 8] = 0x7f;
        BuildDiagnostics diagnostics;
        std::string text;
        EXPECT_FALSE(DumpObjectFile(bytes, "file", m_Catalog, diagnostics, text));
        EXPECT_NE(diagnostics.FormatAll().find("GameObject 1: the stored bytes do not follow the class's fields"),
                  std::string::npos)
            << diagnostics.FormatAll();

        bytes.resize(40);
        BuildDiagnostics rejected;
        EXPECT_FALSE(DumpObjectFile(bytes, "file", m_Catalog, rejected, text));
        EXPECT_NE(rejected.FormatAll().find("does not accept"), std::string::npos);
    }

    TEST_F(ObjectFileBuilderTest, TheDumpLeavesOutEntriesTheEngineNeverReads)
    {
        const std::vector<uint8_t> twoObjects = Build("objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"A\"\n"
                                                      "  - class: GameObject\n    id: 2\n    m_Name: \"B\"\n");
        // The second table entry: header, version text, platform, type-tree flag, long-ID flag, count, entry 1.
        const size_t secondEntry = 20 + 8 + 4 + 4 + 4 + 4 + 20;
        ASSERT_EQ(twoObjects[secondEntry], 2);
        struct Case
        {
            const char* name;
            size_t offset;
            uint8_t value;
            const char* warning;
        };
        const Case cases[] = {
            {"destroyed", secondEntry + 18, 1, "marked destroyed"},
            {"a second entry under path ID 1", secondEntry, 1, "a second entry under this path ID"},
        };
        for (const Case& row : cases)
        {
            std::vector<uint8_t> bytes = twoObjects;
            bytes[row.offset] = row.value;
            BuildDiagnostics diagnostics;
            std::string text;
            ASSERT_TRUE(DumpObjectFile(bytes, "file", m_Catalog, diagnostics, text)) << row.name;
            EXPECT_NE(diagnostics.FormatAll().find(row.warning), std::string::npos) << diagnostics.FormatAll();
            EXPECT_NE(text.find("m_Name: \"A\""), std::string::npos) << text;
            EXPECT_EQ(text.find("m_Name: \"B\""), std::string::npos) << text;
            EXPECT_EQ(Dump(Build(text)), text) << row.name;
        }
    }

    TEST_F(ObjectFileBuilderTest, AComponentListEntryOfAnotherClassDumpsAsItsStoredPair)
    {
        const std::vector<uint8_t> built = Build("objects:\n  - class: GameObject\n    id: 1\n    m_Component: [2]\n"
                                                 "  - class: Transform\n    id: 2\n    m_GameObject: 1\n");
        // The list's one entry: class 4, then the reference (file 0, path 2). A damaged file says Camera (20).
        const std::vector<uint8_t> entry = {4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
        const auto at = std::search(built.begin(), built.end(), entry.begin(), entry.end());
        ASSERT_NE(at, built.end());
        std::vector<uint8_t> bytes = built;
        bytes[static_cast<size_t>(at - built.begin())] = 20;

        // Named by its id, the component would have to be a Camera; the stored pair says what the file holds.
        const std::string text = Dump(bytes);
        EXPECT_NE(text.find("- {first: 20, second: {fileID: 0, pathID: 2}}"), std::string::npos) << text;
        EXPECT_EQ(Build(text), bytes) << text;
        EXPECT_EQ(Dump(Build(text)), text);
    }

    class BuiltFileRoundTrip : public ObjectFileBuilderTest, public ::testing::WithParamInterface<const char*>
    {
    };

    // Every file of a data folder dumps to text that builds the same bytes.
    TEST_P(BuiltFileRoundTrip, DumpThenBuildGivesTheSameBytes)
    {
        TemporaryFolder sources;
        sources.Write("ProjectSettings.yaml", "objects:\n  - class: BuildSettings\n    id: 1\n"
                                              "    levels: [\"A.yaml\", \"B.yaml\"]\n");
        sources.Write("A.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"A\"\n"
                                "    m_Component: [{first: 4, second: 2}]\n"
                                "  - class: Transform\n    id: 2\n    m_GameObject: \"Shared.yaml:1\"\n");
        sources.Write("B.yaml", "objects:\n  - class: Transform\n    id: 1\n    m_GameObject: \"Shared.yaml:1\"\n");
        sources.Write("Shared.yaml", "objects:\n  - class: GameObject\n    id: 1\n"
                                     "    m_Component: [{first: 4, second: \"BuiltinResources.yaml:10102\"}]\n");
        TemporaryFolder builtin;
        builtin.Write("BuiltinResources.yaml", "objects:\n  - class: Transform\n    id: 10102\n");
        BuildDiagnostics diagnostics;
        std::vector<OutputFile> files;
        ASSERT_TRUE(BuildDataFolderFiles(sources.Path(), builtin.Path(), m_Catalog, diagnostics, files))
            << diagnostics.FormatAll();
        const auto file = std::find_if(files.begin(), files.end(),
                                       [](const OutputFile& output) { return output.path == GetParam(); });
        ASSERT_NE(file, files.end());
        const std::string dumped = Dump(file->bytes);
        EXPECT_EQ(Build(dumped), file->bytes) << dumped;
    }

    INSTANTIATE_TEST_SUITE_P(Files, BuiltFileRoundTrip,
                             ::testing::Values("mainData", "level0", "sharedassets0.assets", "sharedassets1.assets",
                                               "fenra default resources"),
                             [](const ::testing::TestParamInfo<const char*>& info)
                             {
                                 std::string name = info.param;
                                 std::replace_if(
                                     name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                                 return name;
                             });

    // [SECTION] The dump fuzzer's seeds
    //
    // The object-file dump fuzzer's seeds (FuzzCorpus/ObjectFileDump/): what the builder makes of the source-text
    // seeds (FuzzCorpus/SourceText/), and four of those files with one stored value changed into what no source can
    // write. The committed seeds must be what these make now (FENRA_WRITE_FUZZ_SEEDS=1 rewrites them), and each must
    // take the fuzzer's whole way: dumped, built again, and dumped to the same text.

    const std::string kCorpus = std::string(FENRA_SOURCE_DIR) + "/Tools/ContentBuilder/FuzzCorpus";

    std::string SourceSeed(const std::string& name)
    {
        std::ifstream in(kCorpus + "/SourceText/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The builder writes no type trees and 32-bit path IDs, so the object table starts at a fixed offset with its
    // count, then one entry an object: path ID, offset into the data, size, type (32 bits each), class ID and
    // destroyed flag (16 bits each), little-endian. The data's offset is the header's fourth word, big-endian.
    constexpr size_t kDataOffsetAt = 12;
    constexpr size_t kObjectCountAt = 0x28;
    constexpr size_t kFirstEntryAt = 0x2c;
    constexpr size_t kEntrySize = 20;
    constexpr size_t kOffsetAt = 4;
    constexpr size_t kDestroyedAt = 18;

    uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
    {
        uint32_t value = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    uint32_t ReadBigEndianU32(const std::vector<uint8_t>& bytes, size_t at)
    {
        return at + 4 <= bytes.size() ? uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                            uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3])
                                      : 0;
    }

    /// The offset of the table entry of that path ID; fails the test when the table holds none.
    size_t EntryOf(const std::vector<uint8_t>& file, uint32_t pathID)
    {
        const uint32_t count = ReadU32(file, kObjectCountAt);
        for (uint32_t i = 0; i < count; ++i)
        {
            const size_t entry = kFirstEntryAt + i * kEntrySize;
            if (ReadU32(file, entry) == pathID)
                return entry;
        }
        ADD_FAILURE() << "no object table entry for path ID " << pathID;
        return 0;
    }

    struct Seed
    {
        const char* name;
        std::vector<uint8_t> bytes;
        /// What shows this seed's case: a line of the dumped text, or a message of the dump; empty for none.
        const char* dumpShows;
    };

    // The fixture's Build and Dump are ObjectFileBuilderTest's.
    class ObjectFileDumpSeeds : public ObjectFileBuilderTest
    {
    protected:
        std::vector<Seed> Seeds()
        {
            const std::vector<uint8_t> everyShapeFile = Build(SourceSeed("every-shape.yaml"));
            const std::vector<uint8_t> mainData = Build(SourceSeed("main-data.yaml"));

            // Where an object's stored bytes begin.
            auto dataOf = [](const std::vector<uint8_t>& file, uint32_t pathID)
            { return ReadBigEndianU32(file, kDataOffsetAt) + ReadU32(file, EntryOf(file, pathID) + kOffsetAt); };

            // The game object's first component entry, {first: 4, second: 3} (its count, then class ID, file ID
            // and path ID), names class 12 for its Transform: the dump keeps such a pair as stored.
            std::vector<uint8_t> otherEntryClass = everyShapeFile;
            const size_t firstEntry = dataOf(otherEntryClass, 2) + 4;
            EXPECT_EQ(ReadU32(otherEntryClass, firstEntry), 4u) << "the Transform's entry comes first";
            EXPECT_EQ(ReadU32(otherEntryClass, firstEntry + 8), 3u);
            otherEntryClass[firstEntry] = 12;

            // The Transform's game object reference (its first field: file ID, path ID) names the input manager.
            std::vector<uint8_t> otherReferenceClass = everyShapeFile;
            const size_t gameObjectPathID = dataOf(otherReferenceClass, 3) + 4;
            EXPECT_EQ(ReadU32(otherReferenceClass, gameObjectPathID), 2u) << "m_GameObject comes first";
            otherReferenceClass[gameObjectPathID] = 1;

            // The game object marked destroyed: the engine never reads it, and neither does the dump.
            std::vector<uint8_t> destroyed = everyShapeFile;
            destroyed[EntryOf(destroyed, 2) + kDestroyedAt] = 1;

            // A second entry under the path ID of the one before it: the engine reads the first.
            std::vector<uint8_t> duplicate = mainData;
            const size_t second = EntryOf(duplicate, 22);
            std::memcpy(duplicate.data() + second, duplicate.data() + second - kEntrySize, 4);

            // User layer 9's name, "Walkers", with two bytes that are not UTF-8: the dump writes the name as
            // binary and the walker's layer as its number, which builds back into the same bytes.
            std::vector<uint8_t> binaryLayerName = mainData;
            const std::string layerName = "Walkers";
            const auto named =
                std::search(binaryLayerName.begin(), binaryLayerName.end(), layerName.begin(), layerName.end());
            EXPECT_NE(named, binaryLayerName.end()) << "main data names user layer 9";
            if (named != binaryLayerName.end())
            {
                named[2] = 0x94;
                named[3] = 0x9c;
            }

            return {
                {"every-shape", everyShapeFile, ""},
                {"layer-name-not-utf8", binaryLayerName, "m_Layer: 9"},
                {"game-object", Build(SourceSeed("game-object.yaml")), ""},
                {"mainData", mainData, ""},
                {"component-entry-of-another-class", otherEntryClass, "- {first: 12, second: {fileID: 0, pathID: 3}}"},
                {"reference-of-another-class", otherReferenceClass, "m_GameObject: {fileID: 0, pathID: 1}"},
                {"destroyed-object", destroyed, "object 2: marked destroyed; left out"},
                {"duplicate-path-id", duplicate, "a second entry under this path ID, which nothing reads; left out"},
            };
        }
    };

    TEST_F(ObjectFileDumpSeeds, CommittedSeedsAreWhatTheirSourcesMakeNow)
    {
        for (const Seed& seed : Seeds())
        {
            ASSERT_FALSE(seed.bytes.empty()) << seed.name;
            EXPECT_EQ(CommittedFuzzSeed(kCorpus + "/ObjectFileDump", seed.name, seed.bytes), seed.bytes)
                << seed.name << " differs from what its source makes (FENRA_WRITE_FUZZ_SEEDS=1 rewrites it)";
        }
    }

    TEST_F(ObjectFileDumpSeeds, EverySeedDumpsBuildsAndDumpsAgainToTheSameText)
    {
        for (const Seed& seed : Seeds())
        {
            BuildDiagnostics diagnostics;
            std::string dumped;
            ASSERT_TRUE(DumpObjectFile(seed.bytes, "file", m_Catalog, diagnostics, dumped)) << seed.name << "\n"
                                                                                            << diagnostics.FormatAll();
            const std::string messages = diagnostics.FormatAll();
            EXPECT_TRUE(dumped.find(seed.dumpShows) != std::string::npos ||
                        messages.find(seed.dumpShows) != std::string::npos)
                << seed.name << ": " << seed.dumpShows << "\n"
                << messages << dumped;

            std::vector<uint8_t> built;
            ASSERT_TRUE(BuildSingleObjectFileFromText(dumped, "dumped", m_Catalog, diagnostics, built))
                << seed.name << "\n"
                << diagnostics.FormatAll();
            std::string again;
            ASSERT_TRUE(DumpObjectFile(built, "file", m_Catalog, diagnostics, again)) << seed.name;
            EXPECT_EQ(again, dumped) << seed.name;
        }
    }
} // namespace
