// The network manager's prefab map authors as a list of prefab references (`networkPrefabs`), each keyed by a
// GUID its file's path gives, so that every data folder built from one tree agrees on the keys.

#include "Runtime/Network/NetworkManager.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/NetworkPrefabKey.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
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

    std::string SettingsWithPrefabs(const std::string& lines)
    {
        return std::string(ContentTest::kOneSceneSettings) + "  - class: NetworkManager\n    id: 2\n" + lines;
    }

    struct BuiltPrefabMap
    {
        explicit BuiltPrefabMap(const std::string& managerLines)
        {
            ObjectTest::StartClassRegistry();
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
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    const std::array<uint32_t, 4> key = NetworkPrefabKey("Prefabs/Ball.yaml");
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
        const char* message;
    };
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
        EXPECT_FALSE(built.built);
        EXPECT_NE(built.messages.find(c.message), std::string::npos) << built.messages;
    }
}
