// The network manager's prefab map authors as a list of prefab references (`networkPrefabs`), each keyed by a
// GUID its file's path gives, so that every data folder built from one tree agrees on the keys.

#include "Runtime/Network/NetworkManager.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/NetworkPrefabKey.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
    // Its root game object has id 1, which is what the "Prefabs/Ball.yaml:1" references in the
    // tests below name. A change to that id has to be carried into them.
    const char* const kBallPrefab = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Ball"
    m_Component: [2]
    m_IsActive: 0
  - class: Transform
    id: 2
    m_GameObject: 1
)";

    // The lines land inside the NetworkManager entry as they are, so a caller indents them by four
    // spaces and ends each with a newline. Id 2 has to stay free in the shared one-scene settings.
    std::string SettingsWithPrefabs(const std::string& lines)
    {
        return std::string(ContentTest::kOneSceneSettings) + "  - class: NetworkManager\n    id: 2\n" + lines;
    }

    // Runs a whole build in its constructor and asserts nothing, so a test can expect either
    // outcome: the result is in `built` and the reason in `messages`. The folders are members, so
    // the built files can be read for as long as the object lives.
    struct BuiltPrefabMap
    {
        explicit BuiltPrefabMap(const std::string& managerLines)
        {
            ObjectTest::StartClassRegistry();
            // The scene holds no reference to the ball, so nothing in it brings the prefab into
            // the build.
            ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", SettingsWithPrefabs(managerLines)},
                                             {"Prefabs/Ball.yaml", kBallPrefab},
                                             {"Scene.yaml", "objects:\n  - class: RenderSettings\n    id: 1\n"}});
            built = ContentTest::BuildData(sources, data, messages);
        }

        TemporaryFolder sources;
        TemporaryFolder data;
        std::string messages;
        bool built = false;
    };
} // namespace

TEST(NetworkPrefabAuthoringTest, TheKeyIsTheStableHashOfThePrefabsPath)
{
    // The first 16 bytes of SHA-256("Prefabs/Ball.yaml"), as little-endian words.
    const std::array<uint32_t, 4> expected = {0x75e81d94u, 0xc76b2722u, 0xceb72b09u, 0x3214f7feu};
    // The literal pins both the hash and the byte order. Its first word 0x75e81d94 stands for the
    // bytes 94 1d e8 75, so the hash's hex text begins "941de875". One more character in the path
    // has to give another key.
    EXPECT_EQ(NetworkPrefabKey("Prefabs/Ball.yaml"), expected);
    EXPECT_NE(NetworkPrefabKey("Prefabs/Ball2.yaml"), expected);
}

TEST(NetworkPrefabAuthoringTest, ListedPrefabsBuildIntoTheMapUnderTheirKeys)
{
    const BuiltPrefabMap built("    networkPrefabs: [\"Prefabs/Ball.yaml:1\"]\n");
    ASSERT_TRUE(built.built) << built.messages;
    ContentTest::LoadedObjectFile mainData(built.data / "mainData");
    NetworkManager* manager = mainData.FindFirst<NetworkManager>();
    ASSERT_NE(manager, nullptr);
    // An ASSERT, because begin() is dereferenced below and an empty map has no first entry.
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    const std::array<uint32_t, 4> key = NetworkPrefabKey("Prefabs/Ball.yaml");
    // Only the key is compared, word by word; what the stored prefab pointer resolves to is not
    // checked here.
    const GUID& stored = manager->GetAssetToPrefab().begin()->first;
    for (size_t word = 0; word < 4; ++word)
        EXPECT_EQ(stored.data[word], key[word]) << "word " << word;
}

TEST(NetworkPrefabAuthoringTest, AMissingOrMalformedPrefabIsABuildError)
{
    struct Case
    {
        const char* name;
        const char* lines;
        // A fragment looked for anywhere in the build's messages, so the text around it may change
        // but this wording may not.
        const char* message;
    };
    // Prefabs/Gone.yaml is missing because BuiltPrefabMap writes only Ball.yaml. A prefab listed
    // twice would give one key twice, as the key comes from the path alone. In the last row an
    // empty m_AssetToPrefab is enough to clash: it is the presence of both fields that counts, not
    // their content.
    const Case cases[] = {
        {"a missing prefab", "    networkPrefabs: [\"Prefabs/Gone.yaml:1\"]\n", "Prefabs/Gone.yaml"},
        {"no root id", "    networkPrefabs: [\"Prefabs/Ball.yaml\"]\n",
         "expected a prefab reference \"file:id\" naming its root game object"},
        {"listed twice", "    networkPrefabs: [\"Prefabs/Ball.yaml:1\", \"Prefabs/Ball.yaml:1\"]\n",
         "the prefab 'Prefabs/Ball.yaml' is listed twice"},
        {"not a list", "    networkPrefabs: \"Prefabs/Ball.yaml:1\"\n",
         "'networkPrefabs' is a list of prefab references"},
        {"both forms", "    networkPrefabs: [\"Prefabs/Ball.yaml:1\"]\n    m_AssetToPrefab: []\n",
         "give the prefab map either as networkPrefabs or as m_AssetToPrefab, not both"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BuiltPrefabMap built(c.lines);
        // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
        EXPECT_FALSE(built.built);
        EXPECT_NE(built.messages.find(c.message), std::string::npos) << built.messages;
    }
}

// The dump lists the prefabs again wherever that builds the same map: each named through the external reference of
// the file its key was derived from. Elsewhere the map stays as stored, and every dump builds back the same bytes.
TEST(NetworkPrefabAuthoringTest, TheDumpListsThePrefabsWhereTheListBuildsTheSameMap)
{
    ObjectTest::StartClassRegistry();
    struct Case
    {
        const char* name;
        // Owned text, since some rows are joined at run time from the key strings; a pointer into
        // such a temporary would dangle.
        std::string manager;
        /// The line the hand-written dump gives the map; empty where it stays m_AssetToPrefab.
        const char* listed;
    };
    // Spells the ball's key as the GUID's fields in decimal, so that a row can write the map out
    // by hand. The first word, 0x75e81d94, gives {"data[0]": 1978146196, and the other three
    // follow in the same way.
    const std::array<uint32_t, 4> ball = NetworkPrefabKey("Prefabs/Ball.yaml");
    std::string ballKey;
    for (size_t word = 0; word < ball.size(); ++word)
        ballKey += (word == 0 ? "{\"data[" : ", \"data[") + std::to_string(word) + "]\": " + std::to_string(ball[word]);
    ballKey += "}";
    const std::string otherKey = "{\"data[0]\": 1, \"data[1]\": 2, \"data[2]\": 3, \"data[3]\": 4}";
    // The list is all or nothing: one key that its path does not give keeps the whole map as
    // stored, even beside a key that fits. A prefab of this file has no path to derive a key from,
    // and an empty map stays m_AssetToPrefab. The literal in the last row is split after \xdf
    // because a hex escape takes every hex digit that follows, and the "b" of "bs" is one.
    const Case cases[] = {
        {"listed", "    networkPrefabs: [\"Prefabs/Ball.yaml:1\", \"Prefabs/Crate.yaml:7\"]\n",
         "    networkPrefabs: [\"Prefabs/Ball.yaml:1\", \"Prefabs/Crate.yaml:7\"]\n"},
        {"the map written out with the keys the paths give",
         "    m_AssetToPrefab:\n      - first: " + ballKey + "\n        second: \"Prefabs/Ball.yaml:1\"\n",
         "    networkPrefabs: [\"Prefabs/Ball.yaml:1\"]\n"},
        {"a key its path does not give",
         "    m_AssetToPrefab:\n      - first: " + otherKey + "\n        second: \"Prefabs/Ball.yaml:1\"\n", ""},
        {"one of two keys its path does not give",
         "    m_AssetToPrefab:\n      - first: " + ballKey +
             "\n        second: \"Prefabs/Ball.yaml:1\"\n"
             "      - first: " +
             otherKey + "\n        second: \"Prefabs/Crate.yaml:7\"\n",
         ""},
        {"a prefab of this file", "    m_AssetToPrefab:\n      - first: " + ballKey + "\n        second: 1\n", ""},
        {"an empty map", "    m_AssetToPrefab: []\n", ""},
        // A path that is no text is dumped as binary, which a list entry does not read: found by the fuzzer.
        {"a path that is no text",
         "    networkPrefabs: [\"Prefabs/Ball.yaml:1\", \"Prefa\xdf\xdf"
         "bs/Crate.yaml:7\"]\n",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Game object 1 is there for the row whose prefab is in this file. Ball.yaml and
        // Crate.yaml are never written: BuildSingleObjectFile makes an external reference from the
        // path without opening the file.
        const std::string source = "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Ball\"\n"
                                   "  - class: NetworkManager\n    id: 2\n" +
                                   c.manager;
        ClassCatalog catalog;
        BuildDiagnostics diagnostics;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(BuildSingleObjectFileFromText(source, "ProjectSettings.yaml", catalog, diagnostics, bytes))
            << diagnostics.FormatAll();
        for (const DumpForm form : {DumpForm::HandWritten, DumpForm::Flat})
        {
            std::string text;
            ASSERT_TRUE(DumpObjectFile(bytes, "mainData", catalog, diagnostics, text, form)) << diagnostics.FormatAll();
            // The flat form never lists, whatever the row says, so there each case expects
            // m_AssetToPrefab.
            const bool listed = form == DumpForm::HandWritten && c.listed[0] != '\0';
            if (listed)
                EXPECT_NE(text.find(c.listed), std::string::npos) << text;
            else
                EXPECT_EQ(text.find("networkPrefabs"), std::string::npos) << text;
            // Exactly one of the two forms may appear, since a source that gives both is a build
            // error.
            EXPECT_EQ(text.find("m_AssetToPrefab") == std::string::npos, listed) << text;
            std::vector<uint8_t> rebuilt;
            ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", catalog, diagnostics, rebuilt))
                << diagnostics.FormatAll() << text;
            // Compares bytes, not text, so a dump that reads well but loses a key or changes the
            // order of the external references still fails.
            EXPECT_EQ(rebuilt, bytes) << text;
        }
    }
}

// A data folder's manager names its prefabs in the built files, whose paths give other keys: the dump keeps the map
// as stored, and it builds back the same bytes.
TEST(NetworkPrefabAuthoringTest, ADataFoldersMapIsDumpedAsStored)
{
    const BuiltPrefabMap built("    networkPrefabs: [\"Prefabs/Ball.yaml:1\"]\n");
    ASSERT_TRUE(built.built) << built.messages;
    const std::vector<uint8_t> bytes = ContentTest::ReadBytes(built.data / "mainData");
    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    std::string text;
    ASSERT_TRUE(DumpObjectFile(bytes, built.data / "mainData", catalog, diagnostics, text, DumpForm::HandWritten))
        << diagnostics.FormatAll();
    // The same list that the single-file test above gets back stays a map here, because the path
    // of the reference is now that of a built file and hashes to another key.
    EXPECT_NE(text.find("m_AssetToPrefab"), std::string::npos) << text;
    EXPECT_EQ(text.find("networkPrefabs"), std::string::npos) << text;
    std::vector<uint8_t> rebuilt;
    ASSERT_TRUE(BuildSingleObjectFileFromText(text, "mainData", catalog, diagnostics, rebuilt))
        << diagnostics.FormatAll() << text;
    EXPECT_EQ(rebuilt, bytes) << text;
}
