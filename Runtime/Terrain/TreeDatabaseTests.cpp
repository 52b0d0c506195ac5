// The tree database: removing, validating and placing trees with their notices, the render records built from
// the prototypes' prefabs and the messages of the records that cannot be built, and the tree component that hands
// the wind to its renderer. On the headless device: the records' materials need their shaders compiled.

#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Expected as the source name in the log entries checked below. It carries no file extension,
    // so the comparison is with exactly this text.
    const char* const kPath = "Runtime/Terrain/TreeDatabase";

    // Gives the records something to read: a _Cutoff of 0.25, from which 0.5 / 0.25 = 2 is
    // expected, and a "BillboardShader" dependency that the imposter copy of a material is
    // expected to switch to.
    const char* const kBarkShader = R"(Shader "Test/Bark" {
	Properties { _Color ("Color", Color) = (1,1,1,1) _Cutoff ("Cutoff", Float) = 0.25 }
	SubShader { Pass { Color [_Color] } }
	Dependency "BillboardShader" = "Test/Billboard"
})";
    const char* const kBillboardShader = R"(Shader "Test/Billboard" { SubShader { Pass { Color (1,1,1,1) } } })";
    // Has neither _Color nor _Cutoff and names no billboard shader, so a material of it exercises
    // the fallback values and the warning.
    const char* const kPlainShader = R"(Shader "Test/Plain" { SubShader { Pass { Color (1,1,1,1) } } })";

    /// The flags of every "OnTerrainChanged" the users' transforms heard.
    std::vector<int32_t> gTreeNotices;

    // Registered for the Transform class in SetUp, so a notice is recorded when a game object
    // using the terrain data receives it. The integer in the message is the change flag the tests
    // compare.
    void RecordNotice(Fenra::Component*, int32_t, MessageData& data)
    {
        gTreeNotices.push_back(data.GetInt());
    }

    // Gives each test a terrain data with one listening user and three shaders, and destroys
    // whatever the test made through Keep. A test that creates objects another way has to destroy
    // them itself.
    class TreeDatabaseTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip in the base SetUp only leaves the base function, so this one has to return by
            // itself. data then stays null, which TearDown checks for.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            // The static initializer runs once per process, however many tests use the fixture.
            // Both registrations have to come before BuildTables, since the tables are built from
            // what is registered at that moment.
            static const bool s_Handlers = []
            {
                // Building the tables uses up what was registered: the engine's handlers go in again.
                MessageHandler::RegisterMessageHandler(Transform::kClassID, kTerrainChanged, &RecordNotice,
                                                       MessageData::kInt);
                Tree::RegisterMessages();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Handlers;
            // The shaders must exist before a test calls MakeMaterial, which looks them up by
            // name.
            m_Shaders = std::make_unique<ShaderTest::ShaderWorld>();
            m_Shaders->MakeFromText(kBarkShader);
            m_Shaders->MakeFromText(kBillboardShader);
            m_Shaders->MakeFromText(kPlainShader);

            data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            // 33 samples a side is what the height test fills. The size of 10 in y is what turns a
            // world height into the 0 to 1 range of a tree's y: a height of 5 is 0.5.
            data->GetHeightmap().SetResolution(33);
            data->GetHeightmap().SetSize(Vector3f(32.0f, 10.0f, 32.0f));
            Fenra::GameObject& user = Keep(CreateGameObject("Terrain", {"Transform"}));
            // Without a user there would be no transform to hear the notices, and gTreeNotices
            // would stay empty in every test.
            data->AddUser(&user);
            trees = &data->GetTreeDatabase();
            // The list is global and outlives a test, and the setup above may have added to it.
            // Clearing last lets a test compare the whole list.
            gTreeNotices.clear();
        }
        void TearDown() override
        {
            // The terrain data goes first, while the prefabs, meshes and shaders its records were
            // built from still exist.
            if (data != nullptr)
                DestroyObjectImmediate(data);
            // Works from the newest object to the oldest, so a prefab goes before the mesh and
            // materials made for it. Looking each ID up again skips objects that are already gone,
            // where a stored pointer would dangle.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                if (Object* object = InstanceIDToObject(*it))
                {
                    // A game object is destroyed together with its components and children; meshes
                    // and materials are destroyed singly.
                    if (auto* gameObject = dynamic_cast<Fenra::GameObject*>(object))
                        DestroyGameObjectHierarchy(*gameObject);
                    else
                        DestroyObjectImmediate(object);
                }
            // Released after the loop, because the materials destroyed there still refer to these
            // shaders.
            m_Shaders.reset();
            GLES20DeviceTest::TearDown();
        }

        // Puts the object on the list TearDown works through and hands it back, so that creating
        // and registering fit in one expression. Only the instance ID is stored, so a test may
        // destroy the object earlier.
        template <class T> T& Keep(T& object)
        {
            m_Objects.push_back(object.GetInstanceID());
            return object;
        }

        Material* MakeMaterial(const char* shaderName)
        {
            // Made with hide flags 0, so the 13 expected on a record's materials can't have come
            // from the source material.
            Material* material =
                Material::CreateMaterialFromShader(m_Shaders->mapper->FindShader(shaderName), HideFlags(0));
            return &Keep(*material);
        }

        /// A mesh whose bounds are the box.
        Mesh* MakeMesh(const AABB& bounds, int subMeshes = 1)
        {
            Mesh& mesh = Keep(*ObjectTest::Create<Mesh>(Mesh::kClassID));
            mesh.Reset();
            mesh.SetSubMeshCount(static_cast<uint32_t>(subMeshes));
            // The box is set directly and no vertices are added, so a test chooses the measures of
            // a tree freely.
            mesh.SetBounds(bounds);
            return &mesh;
        }

        /// A prefab with a mesh filter of the mesh and a mesh renderer of the materials.
        Fenra::GameObject& MakePrefab(const char* name, Mesh* mesh, const std::vector<Material*>& materials)
        {
            Fenra::GameObject& prefab = Keep(CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"}));
            prefab.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = prefab.GetComponent<MeshRenderer>();
            // The slots have to exist before they are filled. A null entry in the list still takes
            // a slot, which is how a prefab with a missing material is made.
            renderer->SetMaterialCount(static_cast<int>(materials.size()));
            for (size_t i = 0; i < materials.size(); ++i)
                renderer->SetMaterial(PPtr<Material>(materials[i]), static_cast<int>(i));
            return prefab;
        }

        // A null prefab is allowed and gives a kind whose record cannot be built.
        static TreePrototype Kind(Fenra::GameObject* prefab, float bend = 0.0f)
        {
            TreePrototype kind;
            kind.prefab = PPtr<Fenra::GameObject>(prefab);
            kind.bendFactor = bend;
            return kind;
        }

        // The arguments run x, z, index, y, because most tests leave y at 0. Positions are
        // fractions of the terrain: 0.5 is its middle, whatever its size.
        static TreeInstance At(float x, float z, int32_t index = 0, float y = 0.0f)
        {
            TreeInstance tree;
            tree.position = Vector3f(x, y, z);
            tree.index = index;
            return tree;
        }

        TerrainData* data = nullptr;
        TreeDatabase* trees = nullptr;

    private:
        std::unique_ptr<ShaderTest::ShaderWorld> m_Shaders;
        // Instance IDs in the order of creation; TearDown relies on that order.
        std::vector<int32_t> m_Objects;
    };
} // namespace

// [SECTION] Instances

TEST_F(TreeDatabaseTest, RemovingTreesByPlaceAndKind)
{
    struct Case
    {
        const char* what;
        Vector2f position;
        float radius;
        int32_t kind;
        int32_t removed;
    };
    // Trees at x = 0.125, 0.25, 0.375 (kind 0, 1, 0) on z = 0.5: every distance below is exact.
    const Case cases[] = {
        {"nothing within the radius", Vector2f(0.9f, 0.9f), 0.05f, -1, 0},
        {"a tree exactly at the radius goes", Vector2f(0.625f, 0.5f), 0.25f, -1, 1},
        {"only the kind asked for", Vector2f(0.25f, 0.5f), 0.5f, 0, 2},
        {"kind -1 is every kind", Vector2f(0.25f, 0.5f), 0.5f, -1, 3},
        {"radius 0 takes only trees exactly there", Vector2f(0.25f, 0.5f), 0.0f, -1, 1},
        {"a kind nobody has takes nothing", Vector2f(0.25f, 0.5f), 1.0f, 7, 0},
    };
    // Two kinds make the indices 0 and 1 of the trees below valid. They are written straight into
    // the list, so no records are built for them.
    trees->GetTreePrototypes() = {TreePrototype(), TreePrototype()};
    for (const Case& c : cases)
    {
        // Each case starts again from the same three trees, as the case before may have removed
        // some. The notices are cleared after this, so only RemoveTrees can add one.
        trees->GetInstances() = {At(0.125f, 0.5f, 0), At(0.25f, 0.5f, 1), At(0.375f, 0.5f, 0)};
        gTreeNotices.clear();
        // For the second case the distances from x = 0.625 are 0.5, 0.375 and 0.25, so with radius
        // 0.25 only the last tree goes, and only if the comparison includes the radius itself.
        EXPECT_EQ(trees->RemoveTrees(c.position, c.radius, c.kind), c.removed) << c.what;
        EXPECT_EQ(trees->GetInstances().size(), static_cast<size_t>(3 - c.removed)) << c.what;
        // Three removed trees still give a single entry, so the notice belongs to the call and not
        // to the tree. The flag for changed tree instances is 2.
        EXPECT_EQ(gTreeNotices, c.removed == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{2})
            << c.what << ": one notice when trees went, none otherwise";
    }
}

TEST_F(TreeDatabaseTest, EveryChangeOfTheTreesIsClampedIntoTheTerrainAndTheKinds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    trees->GetTreePrototypes() = {TreePrototype(), TreePrototype()};
    // The first tree is too low in x, too high in y and z and past the last kind; the second is
    // too low in y and kind; the third has NaN in x and y. NaN fails every ordered comparison, so
    // a plain pair of limit checks could let it through.
    trees->GetInstances() = {At(-0.5f, 1.5f, 5, 2.0f), At(0.25f, 0.75f, -3, -1.0f), At(nan, 0.5f, 1, nan)};
    // The trees were edited in place through GetInstances, which sends nothing. This call is what
    // clamps them and sends the one notice checked at the end.
    trees->SetTreeInstances();
    const std::vector<TreeInstance>& placed = trees->GetInstances();
    EXPECT_EQ(placed[0].position, Vector3f(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(placed[0].index, 1) << "beyond the kinds: the last";
    EXPECT_EQ(placed[1].position, Vector3f(0.25f, 0.0f, 0.75f));
    EXPECT_EQ(placed[1].index, 0) << "negative: the first";
    EXPECT_EQ(placed[2].position, Vector3f(0.0f, 0.0f, 0.5f)) << "what is not a number goes to 0";
    EXPECT_EQ(gTreeNotices, std::vector<int32_t>{2});

    // With no kinds the last index is 0 - 1 = -1. Index 3 lies above it and ends there, while -2
    // is below zero and goes to 0.
    trees->GetTreePrototypes().clear();
    trees->GetInstances() = {At(0.5f, 0.5f, 3), At(0.5f, 0.5f, -2)};
    EXPECT_EQ(trees->ValidateTrees(), 0);
    EXPECT_EQ(trees->GetInstances()[0].index, -1) << "no kinds";
    EXPECT_EQ(trees->GetInstances()[1].index, 0);
}

TEST_F(TreeDatabaseTest, AddedAndRecalculatedTreesStandOnTheHeightmap)
{
    // One value for each of the 33 x 33 samples, all the same, so the ground is level and the
    // place of a tree doesn't matter.
    std::vector<float> heights(33 * 33, 0.5f);
    ASSERT_TRUE(data->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false));
    // Read back from the heightmap and divided by the terrain's height of 10, so the trees are
    // compared with the stored ground. That only has to be near 0.5, not equal to it.
    const float ground = data->GetHeightmap().GetInterpolatedHeight(0.3f, 0.6f) / 10.0f;
    ASSERT_NEAR(ground, 0.5f, 1e-3f);
    trees->GetTreePrototypes() = {TreePrototype()};

    // Drops anything the height edit may have sent, so the notice checked below is the one from
    // AddTree.
    gTreeNotices.clear();
    // The y of 0.9 is deliberately wrong: AddTree has to replace it with the ground height.
    trees->AddTree(At(0.3f, 0.6f, 0, 0.9f));
    ASSERT_EQ(trees->GetInstances().size(), 1u);
    EXPECT_FLOAT_EQ(trees->GetInstances()[0].position.y, ground) << "whatever y was given";
    EXPECT_EQ(gTreeNotices, std::vector<int32_t>{2});

    // One tree is moved off the ground and another is added with a kind past the only one. Both
    // edits bypass AddTree, so only RecalculateTreePositions can put them right.
    trees->GetInstances()[0].position.y = 0.1f;
    trees->GetInstances().push_back(At(0.3f, 0.6f, 4, 0.0f));
    trees->RecalculateTreePositions();
    for (const TreeInstance& tree : trees->GetInstances())
        EXPECT_FLOAT_EQ(tree.position.y, ground);
    EXPECT_EQ(trees->GetInstances()[1].index, 0) << "validated too";
}

TEST_F(TreeDatabaseTest, TreesReadFromAFileAreValidatedAfterLoading)
{
    // As a file can hold them: an index past the one kind and a position off the terrain.
    trees->GetTreePrototypes() = {TreePrototype()};
    // Written straight into the list, so nothing has clamped these values before AfterLoad runs.
    trees->GetInstances() = {At(1.5f, -0.25f, 9)};
    // The single kind has no prefab, and building its record logs a message. It is collected here
    // but not checked, as the test is about the trees.
    ObjectTest::LogRecorder log;
    data->AfterLoad(AfterLoadMode::Default);
    ASSERT_EQ(trees->GetInstances().size(), 1u);
    EXPECT_EQ(trees->GetInstances()[0].index, 0) << "the render records are never read past";
    EXPECT_EQ(trees->GetInstances()[0].position, Vector3f(1.0f, 0.0f, 0.0f));
    // A kind without a prefab still gets a record. Records and kinds therefore match by index, and
    // a validated tree index is a valid record index too.
    EXPECT_EQ(trees->GetRenderData().size(), 1u);
}

// [SECTION] Render records

TEST_F(TreeDatabaseTest, ARecordTakesItsMeasuresAndTwoCopiesOfEveryMaterial)
{
    Material* bark = MakeMaterial("Test/Bark");
    bark->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    Material* plain = MakeMaterial("Test/Plain");
    // Bounds from (-1, 0, -2) to (3, 8, 1).
    Mesh* mesh = MakeMesh(AABB(Vector3f(1.0f, 4.0f, -0.5f), Vector3f(2.0f, 4.0f, 1.5f)), 2);
    // The order of the materials sets the slots: bark is 0 and plain is 1 in each list of the
    // record.
    Fenra::GameObject& prefab = MakePrefab("Oak", mesh, {bark, plain});

    ObjectTest::LogRecorder log;
    gTreeNotices.clear();
    // Setting the kinds also rebuilds the records, and that is announced by flag 8 instead of the
    // 2 used for changed trees.
    trees->SetTreePrototypes({Kind(&prefab, 0.75f)});
    EXPECT_EQ(gTreeNotices, std::vector<int32_t>{8}) << "one refresh";
    ASSERT_EQ(trees->GetRenderData().size(), 1u);
    const TreePrototypeRenderData& record = *trees->GetRenderData()[0];
    EXPECT_EQ(record.mesh.Get(), mesh);
    EXPECT_FLOAT_EQ(record.height, 8.0f);
    EXPECT_FLOAT_EQ(record.topY, 8.0f);
    // The expected width is 1.9 x 3 = 5.7, which gives an aspect of 5.7 / 8 = 0.7125. The imposter
    // uses the aspect as the proportion of the kind's cell in the atlas.
    EXPECT_FLOAT_EQ(record.width, 1.9f * 3.0f);
    EXPECT_FLOAT_EQ(record.aspect, 1.9f * 3.0f / 8.0f);
    EXPECT_EQ(record.bendFactor, 0.75f);
    EXPECT_EQ(record.localBounds, mesh->GetBounds());

    // The material, color and cutoff lists run in parallel by slot, and the imposter reads them
    // with one index. A list of another length would make it read past an end, so the sizes are
    // asserted first.
    ASSERT_EQ(record.materials.size(), 2u);
    ASSERT_EQ(record.imposterMaterials.size(), 2u);
    EXPECT_EQ(record.materialColors[0], ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(record.materialColors[1], ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)) << "no _Color";
    EXPECT_FLOAT_EQ(record.halfOverCutoff[0], 2.0f) << "0.5 / 0.25";
    EXPECT_EQ(record.halfOverCutoff[1], 1.0f) << "no _Cutoff";
    for (size_t j = 0; j < 2; ++j)
    {
        ASSERT_NE(record.materials[j], nullptr);
        ASSERT_NE(record.imposterMaterials[j], nullptr);
        // The copies must be separate objects, because the imposter writes its own color, cutoff
        // and bend matrix into its copy while it renders the atlas.
        EXPECT_NE(record.materials[j], record.imposterMaterials[j]);
        EXPECT_EQ(record.materials[j]->GetHideFlags(), 13u);
        EXPECT_EQ(record.imposterMaterials[j]->GetHideFlags(), 13u);
    }
    EXPECT_EQ(record.materials[0]->GetShader(), bark->GetShader());
    EXPECT_EQ(record.imposterMaterials[0]->GetShader()->GetName(), std::string("Test/Billboard"));
    EXPECT_EQ(record.imposterMaterials[1]->GetShader(), plain->GetShader()) << "keeps its own shader";

    // The plain material names no billboard shader: one message for it, nothing else.
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "The tree Oak must use the Nature/Soft Occlusion shader. Otherwise "
                                  "billboarding/lighting will not work correctly.");
    // The source name and line are part of the expected entry, so moving the logging call changes
    // what has to be written here.
    EXPECT_EQ(entries[0].file, kPath);
    EXPECT_EQ(entries[0].line, 63);
    EXPECT_EQ(entries[0].mode, LogMode::Log);
    EXPECT_EQ(entries[0].instanceID, prefab.GetInstanceID());

    // Rebuilding destroys the old copies at once.
    const int32_t oldCopy = record.materials[0]->GetInstanceID();
    const int32_t oldImposter = record.imposterMaterials[1]->GetInstanceID();
    // The IDs above are read before this call, because it destroys the materials they belong to.
    // The reference record must not be used after it either.
    trees->RefreshPrototypes();
    EXPECT_EQ(InstanceIDToObject(oldCopy), nullptr);
    EXPECT_EQ(InstanceIDToObject(oldImposter), nullptr);
}

TEST_F(TreeDatabaseTest, AFlatMeshCountsAsSquare)
{
    // The box has no extent in y, so its height is 0 and width / height has no usable result.
    Mesh* flat = MakeMesh(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 2.0f)));
    Fenra::GameObject& prefab = MakePrefab("Leaf", flat, {MakeMaterial("Test/Bark")});
    trees->SetTreePrototypes({Kind(&prefab)});
    const TreePrototypeRenderData& record = *trees->GetRenderData()[0];
    EXPECT_EQ(record.height, 0.0f);
    // A NaN aspect would pass through std::min(aspect, 1.0f) in TreeImposter::LayoutAtlas and make
    // the sum, and with it every cell, NaN.
    EXPECT_EQ(record.aspect, 1.0f) << "not NaN, which would spoil the atlas layout";
}

TEST_F(TreeDatabaseTest, RecordsThatCannotBeBuiltSayWhyAndStayEmpty)
{
    Mesh* mesh = MakeMesh(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    // Has a mesh but no renderer, the opposite of the next prefab. Both are expected to give the
    // same message from the same line.
    Fenra::GameObject& bare = Keep(CreateGameObject("Stump", {"Transform", "MeshFilter"}));
    bare.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    Fenra::GameObject& noMesh = MakePrefab("Ghost", nullptr, {MakeMaterial("Test/Bark")});
    // The first material is valid and only the second is missing, so the test shows that one gap
    // leaves the whole record without materials, not just that slot.
    Fenra::GameObject& holed = MakePrefab("Holed", mesh, {MakeMaterial("Test/Bark"), nullptr});

    struct Case
    {
        const char* what;
        Fenra::GameObject* prefab;
        int32_t line;
        std::string message;
        bool hasMesh;
    };
    const Case cases[] = {
        {"no prefab", nullptr, 27, "A tree couldn't be loaded because the prefab is missing", false},
        {"no renderer", &bare, 36,
         "The tree Stump couldn't be instanced because the prefab contains no valid mesh renderer", false},
        {"no mesh", &noMesh, 36,
         "The tree Ghost couldn't be instanced because the prefab contains no valid mesh renderer", false},
        {"a missing material", &holed, 45,
         "The tree Holed couldn't be instanced because one of the materials is missing", true},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps the entries of the earlier cases out of the count.
        ObjectTest::LogRecorder log;
        trees->SetTreePrototypes({Kind(c.prefab)});
        const std::vector<RecordedLogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].message, c.message) << c.what;
        EXPECT_EQ(entries[0].file, kPath) << c.what;
        EXPECT_EQ(entries[0].line, c.line) << c.what;
        EXPECT_EQ(entries[0].mode, LogMode::Log) << c.what;
        // The entry points at the prefab that caused it; with no prefab the ID is 0.
        EXPECT_EQ(entries[0].instanceID, c.prefab != nullptr ? c.prefab->GetInstanceID() : 0) << c.what;
        const TreePrototypeRenderData& record = *trees->GetRenderData()[0];
        // All four lists have to be empty together. The imposter skips a record whose imposter
        // materials are empty, so a half filled one would be drawn with lists that don't match.
        EXPECT_TRUE(record.materials.empty() && record.imposterMaterials.empty() && record.materialColors.empty() &&
                    record.halfOverCutoff.empty())
            << c.what;
        // Only the missing material leaves a mesh behind: the mesh is already in the record when
        // the materials are found incomplete.
        EXPECT_EQ(record.mesh.Get() != nullptr, c.hasMesh) << c.what;
    }

    ObjectTest::LogRecorder log;
    // The kind set by the last case is still there, so index 0 is valid and the error can't come
    // from a bad index.
    trees->RemoveTreePrototype(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "only implemented in editor");
    EXPECT_EQ(log.Entries()[0].line, 252);
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    EXPECT_EQ(trees->GetTreePrototypes().size(), 1u) << "nothing removed";
}

// [SECTION] The tree component

TEST_F(TreeDatabaseTest, ATreeGivesItsRendererTheWindAndNothingElse)
{
    // Creating the wind zone is enough to make it count: the expected force below is computed from
    // the global list of zones.
    Fenra::GameObject& wind = Keep(CreateGameObject("Wind", {"Transform", "WindZone"}));
    (void)wind;
    Mesh* mesh = MakeMesh(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    Fenra::GameObject& oak = MakePrefab("Oak", mesh, {MakeMaterial("Test/Bark")});
    AddComponent(oak, Tree::kClassID);
    Tree* tree = oak.GetComponent<Tree>();
    ASSERT_NE(tree, nullptr);
    // A single bit is set, so the component answers one message only.
    EXPECT_EQ(tree->GetSupportedMessages(), 16u);
    EXPECT_EQ(tree->GetTreeData(), nullptr);

    MeshRenderer* renderer = oak.GetComponent<MeshRenderer>();
    // An entry left from before. If the wind were appended instead of replacing the block's
    // content, the size check below would fail.
    renderer->GetPropertyBlock().AddFloat(FastPropertyName("_Stale"), 3.0f);
    // Delivered through the tables built in SetUp. Without Tree::RegisterMessages there the
    // component would not hear it.
    oak.SendMessage(kOnWillRenderObject);
    const MaterialPropertyBlock& block = renderer->GetPropertyBlock();
    // Asserted before the bytes are read, so the copies below stay inside the block.
    ASSERT_EQ(block.GetUsedBytes(), MaterialPropertyBlock::kVectorRecordBytes) << "exactly one entry";
    int32_t name = 0;
    int32_t kind = -1;
    Vector4f value;
    // A vector entry is read as a 4-byte name index, a 4-byte kind and then four floats from byte
    // 8. Copying the bytes avoids reading them through a pointer of another type.
    std::memcpy(&name, block.GetData(), 4);
    std::memcpy(&kind, block.GetData() + 4, 4);
    std::memcpy(&value, block.GetData() + 8, 16);
    EXPECT_EQ(name, FastPropertyName("_Wind").index);
    EXPECT_EQ(kind, MaterialPropertyBlock::kVectorRecord);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // Computed with the engine's own function for the renderer's world bounds, so the test checks
    // that the right value reaches the renderer, not the wind formula.
    const Vector4f expected = ComputeTotalWindForce(GetWindZoneList(), bounds);
    EXPECT_EQ(value, expected);
    // Without this the comparison would also pass if both sides were zero because the zone was
    // never counted.
    EXPECT_GT(value.w, 0.0f) << "the zone blows";

    // Without a mesh renderer the message changes nothing.
    Fenra::GameObject& bare = Keep(CreateGameObject("Sapling", {"Transform", "Tree"}));
    // Must neither crash nor add the missing renderer.
    bare.SendMessage(kOnWillRenderObject);
    EXPECT_EQ(bare.GetComponent<MeshRenderer>(), nullptr);
}
