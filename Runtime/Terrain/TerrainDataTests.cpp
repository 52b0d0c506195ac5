/*
 * Checks a terrain asset from its stored layout to its messages: the fields it describes, the
 * exact bytes it writes and reads back, the repair of a damaged heightmap after loading, and the
 * flags its users hear. The fixture registers a recording handler on the Transform class, so a
 * plain game object can act as a user, and what it hears lands in one shared log of ID and flag
 * pairs. Further globals let that handler change the user list in the middle of a walk or sample
 * the heightmap's width. The fixture resets these hooks between tests, since the handler is a free
 * function without state of its own.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainCollider.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
    /// (game object ID, flags) of every "OnTerrainChanged" a transform's object heard.
    std::vector<std::pair<int32_t, int32_t>> gTerrainDataHeard;
    /// When set, the first user told adds this game object as a user and removes the second user.
    TerrainData* gTerrainDataMutated = nullptr;
    // Read only while gTerrainDataMutated is set, so a test fills this and gTerrainDataRemoved
    // before it triggers an update.
    Fenra::GameObject* gTerrainDataAdded = nullptr;
    Fenra::GameObject* gTerrainDataRemoved = nullptr;
    /// When set, each message also records the heightmap's width as the handler found it.
    TerrainData* gTerrainDataWatched = nullptr;
    // One width per message heard while gTerrainDataWatched is set, in order of arrival. It is
    // emptied in TearDown, not in SetUp.
    std::vector<int32_t> gTerrainDataWidthsSeen;

    // Logs first and changes the users afterwards, so the message that triggers the change is
    // itself in the log. The receiver is a transform; the ID that is compared with the user set
    // comes from its game object.
    void RecordTerrainChanged(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        gTerrainDataHeard.emplace_back(receiver->GetGameObject()->GetInstanceID(), data.GetInt());
        if (gTerrainDataWatched != nullptr)
            gTerrainDataWidthsSeen.push_back(gTerrainDataWatched->GetHeightmap().GetWidth());
        if (gTerrainDataMutated != nullptr)
        {
            gTerrainDataMutated->AddUser(gTerrainDataAdded);
            gTerrainDataMutated->RemoveUser(gTerrainDataRemoved);
            // Disarms the hook, so the change happens once although further users are told in the
            // same walk.
            gTerrainDataMutated = nullptr;
        }
    }

    // Gives the direct children as "name:type" in tree order, so one vector comparison covers
    // names, types and field order together. Deeper levels are left out and need a call of their
    // own.
    std::vector<std::string> TerrainDataChildNames(const TypeTree& node)
    {
        std::vector<std::string> names;
        for (const TypeTree& child : node.m_Children)
            names.push_back(child.m_Name + ":" + child.m_Type);
        return names;
    }

    // Returns the first direct child with that name, or null. The pointer leads into the given
    // tree and is good as long as that tree is neither changed nor destroyed.
    const TypeTree* TerrainDataChild(const TypeTree& node, const char* name)
    {
        for (const TypeTree& child : node.m_Children)
            if (child.m_Name == name)
                return &child;
        return nullptr;
    }

    /// The little-endian bytes a stream holds for a run of 4-byte values.
    struct TerrainDataBytes
    {
        std::vector<uint8_t> bytes;
        // Copies the value in the machine's own byte order, which equals the stream's order on a
        // little-endian machine. Returning the object lets a test chain fields in the order of the
        // stream.
        TerrainDataBytes& Int(int32_t value)
        {
            uint8_t raw[4];
            std::memcpy(raw, &value, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
            return *this;
        }
        // Passes the bit pattern on as an integer, so 1.0f becomes the bytes 00 00 80 3F and the
        // comparison is exact.
        TerrainDataBytes& Float(float value)
        {
            int32_t raw;
            std::memcpy(&raw, &value, 4);
            return Int(raw);
        }
    };

    class TerrainDataTest : public PhysicsTest::World
    {
    protected:
        void RegisterTestHandlers() override
        {
            TerrainCollider::RegisterMessages();
            // The parameter type given here has to agree with the GetInt call by which the handler
            // takes out the flags.
            MessageHandler::RegisterMessageHandler(Transform::kClassID, kTerrainChanged, &RecordTerrainChanged,
                                                   MessageData::kInt);
        }
        void SetUp() override
        {
            PhysicsTest::World::SetUp();
            // Comes after the base set-up, so messages sent while the world is built would not
            // count.
            gTerrainDataHeard.clear();
            gTerrainDataMutated = nullptr;
        }
        void TearDown() override
        {
            // The hooks go before the base tears the world down: terrain data sends a message when
            // it is destroyed, and the handler would otherwise act on pointers left over from the
            // test.
            gTerrainDataMutated = nullptr;
            gTerrainDataWatched = nullptr;
            gTerrainDataWidthsSeen.clear();
            PhysicsTest::World::TearDown();
        }
        // Enters the new asset in the fixture's list. A test that deletes the asset itself has to
        // take it off that list first, as the destruction test does.
        TerrainData* NewTerrainData()
        {
            TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            assets.push_back(data);
            return data;
        }
    };
} // namespace

// Pins names, types and order, because changing one of them changes the stored format. The tree
// lists are missing at the top level, as DetailDatabase transfers them through its reference to
// the tree database.
TEST_F(TerrainDataTest, ANewAssetDescribesTheDefaultTablesWithTheTreeListsInsideTheDetailDatabase)
{
    TerrainData* data = NewTerrainData();
    TypeTree tree;
    GenerateTypeTree(*data, tree, 0);
    EXPECT_EQ(tree.m_Type, "TerrainData");
    EXPECT_EQ(TerrainDataChildNames(tree),
              (std::vector<std::string>{"m_Name:string", "m_SplatDatabase:SplatDatabase",
                                        "m_DetailDatabase:DetailDatabase", "m_Heightmap:Heightmap"}));
    const TypeTree* splats = TerrainDataChild(tree, "m_SplatDatabase");
    ASSERT_NE(splats, nullptr);
    EXPECT_EQ(TerrainDataChildNames(*splats),
              (std::vector<std::string>{"m_Splats:vector", "m_AlphaTextures:vector", "m_AlphamapResolution:SInt32",
                                        "m_BaseMapResolution:SInt32"}));
    const TypeTree* details = TerrainDataChild(tree, "m_DetailDatabase");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(TerrainDataChildNames(*details),
              (std::vector<std::string>{
                  "m_Patches:vector", "m_DetailPrototypes:vector", "m_PatchCount:SInt32", "m_PatchSamples:SInt32",
                  "m_RandomRotations:vector", "WavingGrassTint:ColorRGBA", "m_WavingGrassStrength:float",
                  "m_WavingGrassAmount:float", "m_WavingGrassSpeed:float", "m_TreeInstances:vector",
                  "m_TreePrototypes:vector", "m_PreloadTextureAtlasData:vector"}));
    const TypeTree* heights = TerrainDataChild(tree, "m_Heightmap");
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(TerrainDataChildNames(*heights),
              (std::vector<std::string>{"m_Heights:vector", "m_PrecomputedError:vector", "m_MinMaxPatchHeights:vector",
                                        "m_DefaultPhysicMaterial:PPtr<PhysicMaterial>", "m_Width:SInt32",
                                        "m_Height:SInt32", "m_Levels:SInt32", "m_Scale:Vector3f"}));

    // The element types of the lists: a detail prototype says version 2.
    const TypeTree* prototypes = TerrainDataChild(*details, "m_DetailPrototypes");
    ASSERT_NE(prototypes, nullptr);
    // The vector node holds one array node whose two children are the size and the element type,
    // so back() picks the element.
    const TypeTree& array = prototypes->m_Children.front();
    ASSERT_EQ(array.m_Children.size(), 2u);
    const TypeTree& prototype = array.m_Children.back();
    EXPECT_EQ(prototype.m_Type, "DetailPrototype");
    EXPECT_EQ(prototype.m_Version, 2);
    EXPECT_EQ(
        TerrainDataChildNames(prototype),
        (std::vector<std::string>{"prototype:PPtr<GameObject>", "prototypeTexture:PPtr<Texture2D>", "minWidth:float",
                                  "maxWidth:float", "minHeight:float", "maxHeight:float", "noiseSpread:float",
                                  "bendFactor:float", "healthyColor:ColorRGBA", "dryColor:ColorRGBA",
                                  "lightmapFactor:float", "renderMode:SInt32", "usePrototypeMesh:SInt32"}));
    const TypeTree& instance = TerrainDataChild(*details, "m_TreeInstances")->m_Children.front().m_Children.back();
    EXPECT_EQ(TerrainDataChildNames(instance),
              (std::vector<std::string>{"position:Vector3f", "widthScale:float", "heightScale:float", "color:ColorRGBA",
                                        "lightmapColor:ColorRGBA", "index:SInt32"}));
}

// Compares with bytes put together by hand, so a mistake made alike in writing and reading still
// shows; a round trip alone would hide it.
TEST_F(TerrainDataTest, ANewAssetWritesTheDefaultValuesAndReadsBackByteForByte)
{
    TerrainData* data = NewTerrainData();
    TerrainDataBytes expected;
    expected.Int(0);                                                  // empty name
    expected.Int(0).Int(0).Int(512).Int(512);                         // splats, alpha maps, resolutions
    // Two empty lists, a patch count of 0, 8 samples per patch side and an empty list of
    // rotations.
    expected.Int(0).Int(0).Int(0).Int(8).Int(0);                      // patches ... random rotations
    expected.Float(0.7f).Float(0.6f).Float(0.5f).Float(0.0f);         // waving grass tint
    expected.Float(0.5f).Float(0.5f).Float(0.5f);                     // strength, amount, speed
    expected.Int(0).Int(0).Int(0);                                    // trees, tree kinds, atlas textures
    // Three empty lists, two integers for the null material reference, then width, height and
    // levels.
    expected.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0); // heights ... levels
    expected.Float(1.0f).Float(1.0f).Float(1.0f);                     // scale
    EXPECT_EQ(SerializeTest::WriteValue(*data), expected.bytes);

    // A filled asset: heights (an odd count, padded), a detail prototype, a tree and its kind.
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(64.0f, 20.0f, 64.0f));
    // The run starts at x = 4 in row 9, so its third value, 1.0, lands on (6, 9), where the copy
    // must hold the raw height 32766.
    const float heights[] = {0.25f, 0.5f, 1.0f};
    ASSERT_TRUE(data->GetHeightmap().SetHeights(4, 9, 3, 1, heights, false));
    data->GetDetailDatabase().GetDetailPrototypes().emplace_back();
    TreeInstance tree;
    tree.position = Vector3f(0.25f, 0.0f, 0.75f);
    tree.index = 0;
    data->GetTreeDatabase().GetInstances().push_back(tree);
    data->GetTreeDatabase().GetTreePrototypes().emplace_back();
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*data);
    // The grid has 33 * 33 = 1089 samples, so without padding after the heights the total would
    // miss a multiple of four.
    EXPECT_EQ(bytes.size() % 4, 0u);

    TerrainData* copy = NewTerrainData();
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_EQ(copy->GetHeightmap().GetRawHeight(6, 9), 32766);
    EXPECT_EQ(copy->GetHeightmap().GetWidth(), 33);
    ASSERT_EQ(copy->GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_EQ(copy->GetTreeDatabase().GetInstances()[0].position, Vector3f(0.25f, 0.0f, 0.75f));
    ASSERT_EQ(copy->GetDetailDatabase().GetDetailPrototypes().size(), 1u);
    EXPECT_EQ(copy->GetDetailDatabase().GetDetailPrototypes()[0].renderMode, 2);
    // Tests the description against filled lists, whose elements have to be stepped through, which
    // the bytes of a default asset would not demand.
    TypeTree described;
    GenerateTypeTree(*copy, described, 0);
    EXPECT_TRUE(SerializeTest::TypeTreeDescribes(described, bytes));
}

// A user hears flag 8 two times in one load, so a handler must cope with a repeated refresh.
TEST_F(TerrainDataTest, LoadingTellsTheUsersRefreshAllTwiceAndValidatesTheHeightmap)
{
    TerrainData* data = NewTerrainData();
    data->GetHeightmap().SetResolution(65);
    Fenra::GameObject& user = NewObject("User");
    data->AddUser(&user);
    // Leaves just the messages of AfterLoad in the log.
    gTerrainDataHeard.clear();
    ScopedLogRecorder log;
    data->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(gTerrainDataHeard,
              (std::vector<std::pair<int32_t, int32_t>>{{user.GetInstanceID(), 8}, {user.GetInstanceID(), 8}}));
    EXPECT_EQ(CountErrors(log), 0);
    EXPECT_EQ(data->GetHeightmap().GetWidth(), 65);
    EXPECT_NE(data->GetHeightmap().GetNxHeightField(), nullptr);
}

// Damages one field at a time in otherwise good bytes. Reading still succeeds, as it takes the
// values as they come; AfterLoad finds the mismatch, logs it and resets the grid.
TEST_F(TerrainDataTest, ALoadedInconsistentHeightmapIsLoggedOnceAndMadeTheSmallestFlatGrid)
{
    TerrainData* source = NewTerrainData();
    source->GetHeightmap().SetResolution(65);
    const std::vector<uint8_t> good = SerializeTest::WriteValue(*source);
    // The heightmap's tail: width, height, levels, scale (3 floats) are the last 24 bytes.
    const size_t widthAt = good.size() - 24;
    // A grid of 65 has 2 levels, since 16 * 4 + 1 = 65. Width 64 does not fit that pattern, height
    // 129 fits it but differs from the width, and 3 levels would need a side of 129.
    const struct
    {
        const char* name;
        size_t offset;
        int32_t value;
    } cases[] = {{"width", widthAt, 64},
                 {"height", widthAt + 4, 129},
                 {"levels", widthAt + 8, 3},
                 {"levels above 8", widthAt + 8, 40},
                 {"negative levels", widthAt + 8, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        TerrainData* copy = NewTerrainData();
        ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
        ScopedLogRecorder log;
        copy->AfterLoad(AfterLoadMode::Default);
        EXPECT_EQ(CountErrors(log), 1);
        const Heightmap& heightmap = copy->GetHeightmap();
        EXPECT_EQ(heightmap.GetWidth(), 33);
        EXPECT_EQ(heightmap.GetHeight(), 33);
        EXPECT_EQ(heightmap.GetLevels(), 1);
        EXPECT_EQ(heightmap.GetSamples().size(), 33u * 33u);
        // The reset grid has 2 * 2 patches at level 0 and one at level 1, so 4 + 1 = 5 errors, and
        // with a minimum and a maximum per patch 10 heights.
        EXPECT_EQ(heightmap.GetPrecomputedErrors().size(), 5u);
        EXPECT_EQ(heightmap.GetMinMaxPatchHeights().size(), 10u);
        // (1, 1) is the far corner, so this also shows that the new grid can be read up to its
        // last sample.
        EXPECT_EQ(heightmap.GetInterpolatedHeight(1.0f, 1.0f), 0.0f);
    }
}

TEST_F(TerrainDataTest, UsersAreASetAndADestroyedUserIsSkippedWhileTheOthersAreTold)
{
    TerrainData* data = NewTerrainData();
    Fenra::GameObject& first = NewObject("First");
    Fenra::GameObject& second = NewObject("Second");
    data->AddUser(&first);
    data->AddUser(&first);
    EXPECT_EQ(data->GetUsers().size(), 1u);
    data->RemoveUser(&second);
    EXPECT_EQ(data->GetUsers().size(), 1u);
    EXPECT_TRUE(data->HasUser(&first));
    EXPECT_FALSE(data->HasUser(&second));
    data->AddUser(&second);

    Fenra::GameObject& gone = NewObject("Gone");
    const int32_t goneID = gone.GetInstanceID();
    data->AddUser(&gone);
    // Takes the object off the fixture's list before it is destroyed here, which works because it
    // is the newest one.
    objects.pop_back();
    DestroyGameObjectHierarchy(gone);
    gTerrainDataHeard.clear();
    data->UpdateUsers(2);
    // Sorted because users are told in ascending ID order, which need not be the order of
    // creation.
    std::vector<std::pair<int32_t, int32_t>> expected = {{first.GetInstanceID(), 2}, {second.GetInstanceID(), 2}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(gTerrainDataHeard, expected);
    EXPECT_EQ(data->GetUsers().count(goneID), 1u) << "an ID that resolves to nothing stays";
}

TEST_F(TerrainDataTest, UsersAddedOrRemovedByAHandlerDoNotDisturbTheWalk)
{
    TerrainData* data = NewTerrainData();
    Fenra::GameObject& first = NewObject("First");
    Fenra::GameObject& second = NewObject("Second");
    Fenra::GameObject& late = NewObject("Late");
    data->AddUser(&first);
    data->AddUser(&second);
    gTerrainDataMutated = data;
    gTerrainDataAdded = &late;
    // Picks the higher ID, which is told second, so the first handler call removes a user whose
    // turn is still to come. That user is told all the same, as the walk uses the IDs from its
    // start.
    gTerrainDataRemoved = first.GetInstanceID() < second.GetInstanceID() ? &second : &first;
    data->UpdateUsers(1);
    EXPECT_EQ(gTerrainDataHeard.size(), 2u) << "the users of the call's start are told, each once";
    EXPECT_TRUE(data->HasUser(&late));
    EXPECT_FALSE(data->HasUser(gTerrainDataRemoved));
}

TEST_F(TerrainDataTest, HeightChangesTellTheUsersOneAndDelayedOnesFour)
{
    TerrainData* data = NewTerrainData();
    Fenra::GameObject& user = NewObject("User");
    data->AddUser(&user);
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(10.0f, 10.0f, 10.0f));
    const float value = 0.5f;
    ASSERT_TRUE(data->GetHeightmap().SetHeights(1, 1, 1, 1, &value, false));
    ASSERT_TRUE(data->GetHeightmap().SetHeights(1, 1, 1, 1, &value, true));
    EXPECT_FALSE(data->GetHeightmap().SetHeights(40, 1, 1, 1, &value, true));
    const int32_t id = user.GetInstanceID();
    // SetResolution, SetSize and the immediate SetHeights give 1, the delayed SetHeights gives 4,
    // and the call at x = 40, outside the grid of 33, gives nothing.
    EXPECT_EQ(gTerrainDataHeard, (std::vector<std::pair<int32_t, int32_t>>{{id, 1}, {id, 1}, {id, 1}, {id, 4}}));
}

TEST_F(TerrainDataTest, DestructionTellsTheUsersWhileTheHeightmapStillExists)
{
    TerrainData* data = NewTerrainData();
    data->GetHeightmap().SetResolution(33);
    // Joins after SetResolution, so the message of that call is not heard and 256 stays the sole
    // entry.
    Fenra::GameObject& user = NewObject("User");
    data->AddUser(&user);
    // Keeps the fixture's list from holding a pointer to the asset that is deleted below.
    assets.pop_back();
    // Armed right before the deletion, so the handler reads the width while the destructor runs;
    // 33 shows that the members are still intact then.
    gTerrainDataWatched = data;
    Object::DeleteWithAllocator(data);
    gTerrainDataWatched = nullptr;
    EXPECT_EQ(gTerrainDataHeard, (std::vector<std::pair<int32_t, int32_t>>{{user.GetInstanceID(), 256}}));
    EXPECT_EQ(gTerrainDataWidthsSeen, (std::vector<int32_t>{33})) << "the heightmap was still whole";
}
