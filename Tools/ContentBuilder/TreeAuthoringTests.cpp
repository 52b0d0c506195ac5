// Trees and wind author as plain fields: a terrain's tree kinds and placed trees (colours as the packed word or
// as four channels), wind zones and tree components; a placed tree of no kind is a build error.

#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The argument is pasted in as the second tree's index. The first tree always has index 0 and
    // there is one prototype, so "0" is the only index that builds, and any error is about tree 1.
    std::string TreeScene(const std::string& secondIndex)
    {
        // In each component pair, second is the component's id and first goes with its class: 4
        // for both Transforms, 193 for the Tree and 182 for the WindZone. The tree prototype's
        // prefab is GameObject 1, "Oak". Each tree writes one colour as a packed word and the
        // other as channels, so both forms are read in both colour fields.
        return R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Oak"
    m_Component: [{first: 4, second: 2}, {first: 193, second: 3}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Tree
    id: 3
    m_GameObject: 1
  - class: GameObject
    id: 4
    m_Name: "Wind"
    m_Component: [{first: 4, second: 5}, {first: 182, second: 6}]
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
  - class: WindZone
    id: 6
    m_GameObject: 4
    m_Mode: 1
    m_Radius: 35
    m_WindTurbulence: 0.25
  - class: TerrainData
    id: 7
    m_Name: "Grove"
    m_DetailDatabase:
      m_TreePrototypes: [{prefab: 1, bendFactor: 0.5}]
      m_TreeInstances:
        - {position: {x: 0.25, y: 0, z: 0.5}, widthScale: 1.5, heightScale: 2, color: {rgba: 4278255615},
           lightmapColor: {r: 1, g: 1, b: 1, a: 1}, index: 0}
        - {position: {x: 0.75, y: 0, z: 0.5}, widthScale: 1, heightScale: 1, color: {r: 0.5, g: 0, b: 1, a: 1},
           lightmapColor: {rgba: 4294967295}, index: )" +
               secondIndex + "}\n";
    }

    class TreeAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Returns whether the build succeeded and leaves its messages to the caller, since one
        // test wants none and the other looks for a certain one.
        bool Build(const std::string& scene, std::string& messages)
        {
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            return ContentTest::BuildData(sources, data, messages);
        }

        TemporaryFolder sources;
        TemporaryFolder data;
    };
} // namespace

TEST_F(TreeAuthoringTest, KindsTreesAndWindBuildAsWritten)
{
    std::string messages;
    ASSERT_TRUE(Build(TreeScene("0"), messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    TerrainData* terrain = mainData.FindFirst<TerrainData>();
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
    // The fractions in the scene, such as 0.5, 0.25 and 1.5, are exact in binary, so plain
    // equality works for the floats here.
    EXPECT_EQ(trees.GetTreePrototypes()[0].bendFactor, 0.5f);
    // The prefab must resolve to a loaded object before its name can be read, hence the ASSERT.
    ASSERT_NE(trees.GetTreePrototypes()[0].prefab.Get(), nullptr);
    EXPECT_STREQ(trees.GetTreePrototypes()[0].prefab->GetName(), "Oak");
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    const TreeInstance& first = trees.GetInstances()[0];
    EXPECT_EQ(first.position, Vector3f(0.25f, 0.0f, 0.5f));
    EXPECT_EQ(first.widthScale, 1.5f);
    EXPECT_EQ(first.heightScale, 2.0f);
    // 4278255615 = 0xFF00FFFF: bytes r, g, b, a = 255, 255, 0, 255 in memory order.
    EXPECT_EQ(first.color, ColorRGBA32(255, 255, 0, 255)) << "the packed word";
    EXPECT_EQ(first.lightmapColor, ColorRGBA32(255, 255, 255, 255)) << "four channels";
    // 0.5 * 255 is 127.5, which must round up; cutting off the fraction would give 127.
    EXPECT_EQ(trees.GetInstances()[1].color, ColorRGBA32(128, 0, 255, 255)) << "0.5 packs to 128";

    const WindZone* zone = mainData.FindFirst<WindZone>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetMode(), 1);
    EXPECT_EQ(zone->GetRadius(), 35.0f);
    EXPECT_EQ(zone->GetWindTurbulence(), 0.25f);
    EXPECT_EQ(zone->GetWindMain(), 1.0f) << "left out: the default";
    // The Tree component has no fields of its own in the scene, so it is enough that it was built
    // and loads.
    EXPECT_NE(mainData.FindFirst<Tree>(), nullptr);
}

TEST_F(TreeAuthoringTest, APlacedTreeOfNoKindIsAnErrorNamingIt)
{
    // With one prototype, 1 is the first index past the end and -1 the first below the range, so
    // both bounds are tried.
    for (const char* index : {"1", "-1"})
    {
        SCOPED_TRACE(index);
        std::string messages;
        EXPECT_FALSE(Build(TreeScene(index), messages));
        // The path must name element 1, since tree 0 is valid and has to be passed over.
        EXPECT_NE(messages.find("m_DetailDatabase.m_TreeInstances[1].index"), std::string::npos) << messages;
        // The range reads "0 to 0" because the last valid index is the count of 1 less 1.
        EXPECT_NE(messages.find(std::string("the tree's prototype index ") + index +
                                " is not one of the 1 tree prototypes (0 to 0)"),
                  std::string::npos)
            << messages;
    }
}
