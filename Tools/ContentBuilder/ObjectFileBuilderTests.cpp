#include "Tools/ContentBuilder/ObjectFileBuilder.h"

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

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
                                     "    m_Component: [{first: 4, second: \"DefaultResources.yaml:10102\"}]\n");
        sources.Write("DefaultResources.yaml", "objects:\n  - class: Transform\n    id: 10102\n");
        BuildDiagnostics diagnostics;
        std::vector<OutputFile> files;
        ASSERT_TRUE(BuildDataFolderFiles(sources.Path(), m_Catalog, diagnostics, files)) << diagnostics.FormatAll();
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
} // namespace
