// The tree renderer over a small terrain seen by one camera: which trees become meshes and which billboards, the
// far batch cut into meshes that 16-bit indices reach, the tree lights it publishes, and a renderer left inert or
// without its billboard shader.

#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // The Dependency line names the billboard shader by text, and it has to equal the name
    // declared in kRendererBillboardShader. The bark compiles without that shader present, so a
    // test can leave it out and see the lookup fail.
    const char* const kRendererBarkShader = R"(Shader "Test/TreeBark" {
	Properties { _Color ("Color", Color) = (1,1,1,1) }
	SubShader { Pass { Color [_Color] } }
	Dependency "BillboardShader" = "Hidden/TerrainEngine/BillboardTree"
})";
    // Stands in for the engine's billboard shader under the same name. Tests that use the plain
    // bark and don't make it still run, because the renderer logs the failed lookup and goes on.
    const char* const kRendererBillboardShader = R"(Shader "Hidden/TerrainEngine/BillboardTree" {
	Properties { _MainTex ("Base", 2D) = "white" {} }
	SubShader { Pass { SetTexture [_MainTex] { combine texture } } }
})";

    // Reads the whole file through the stream's buffer. A file that cannot be opened gives an
    // empty string here, not an error, so the trouble shows only when a shader is made from the
    // text.
    std::string BuiltinTreeShaderText(const char* file)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Counts the RGBA pixels whose green exceeds both red and blue by more than 40. A pixel of 26,
    // 204, 51 counts, since 204 is above 66 and 91; grey and white never do. The sums are done in
    // int, so 250 + 40 does not wrap.
    int TreeGreenPixels(const std::vector<uint8_t>& rgba)
    {
        int count = 0;
        // The bound i + 3 keeps a trailing partial pixel from being read past the end, and an
        // empty picture counts as 0.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i + 1] > rgba[i] + 40 && rgba[i + 1] > rgba[i + 2] + 40 ? 1 : 0;
        return count;
    }

    // Gives each test a camera at the near edge of a 64 x 64 m terrain. A test calls Plant to fill
    // the tree database, then MakeRenderer to build a renderer over it, then Render or Cull. Trees
    // planted after that reach an existing renderer only through ReloadTrees.
    class TreeRendererTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because it provides m_World, which the camera is added
            // to.
            RenderLoopTest::WorldTest::SetUp();
            camera = &m_World->AddCamera();
            // Far beyond the 1000 m tree distance the tests use at most, so a missing tree is due
            // to the distances under test and not to the far plane.
            camera->SetFar(5000.0f);
            data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            data->GetHeightmap().SetResolution(33);
            data->GetHeightmap().SetSize(Vector3f(64.0f, 10.0f, 64.0f));
        }
        // Takes things down in the reverse order of their use: the camera's queue, the renderer,
        // the lights, then the terrain data whose tree database the renderer was given a pointer
        // to. The base comes last, as the camera belongs to its world.
        void TearDown() override
        {
            ClearIntermediateRenderers(camera->GetIntermediateRenderers());
            renderer.reset();
            for (Fenra::GameObject* gameObject : m_Objects)
                DestroyGameObjectHierarchy(*gameObject);
            DestroyObjectImmediate(data);
            RenderLoopTest::WorldTest::TearDown();
        }

        /// One kind of tree, a square of the size with a material of the shader (and the texture as "_MainTex"),
        /// and the trees at the normalized places.
        void Plant(const std::vector<Vector2f>& places, const std::string& shader = kRendererBarkShader,
                   float size = 2.0f, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1), Texture2D* texture = nullptr)
        {
            Material& bark = m_World->MakeMaterial(shader, color);
            if (texture != nullptr)
                bark.SetTexture(FastPropertyName("_MainTex"), texture);
            // The prefab is a live renderer in the same world, so it is put 500 m down, out of the
            // camera's view. Otherwise it could show up in the pictures beside the trees planted
            // from it.
            MeshRenderer& prefab = m_World->AddRenderer(m_World->Square(size), Vector3f(0, -500, 0), {&bark});
            TreePrototype kind;
            kind.prefab = PPtr<Fenra::GameObject>(prefab.GetGameObject());
            TreeDatabase& trees = data->GetTreeDatabase();
            trees.GetTreePrototypes() = {kind};
            // Refreshed after the prototype list is replaced and before any renderer is built on
            // it, so that the database works from the new kind.
            trees.RefreshPrototypes();
            // Emptied so that a second Plant replaces the forest instead of adding to it; the far
            // batch test counts on exactly 20 trees after its second call.
            trees.GetInstances().clear();
            for (const Vector2f& place : places)
            {
                TreeInstance tree;
                // The place's y becomes the tree's z, both as fractions of the 64 m terrain. With
                // the renderer's offset, (0.5, 0.15625) stands at x = -32 + 32 = 0 and z = 10 + 10
                // = 20.
                tree.position = Vector3f(place.x, 0.0f, place.y);
                trees.GetInstances().push_back(tree);
            }
        }

        /// The renderer of the terrain placed so that its middle is 42 m ahead of the camera.
        TreeRenderer& MakeRenderer()
        {
            // The new renderer is constructed before the assignment destroys the old one, so both
            // exist for a moment. A reference returned by an earlier call is dead afterwards. The
            // terrain covers x from -32 to 32 and z from 10 to 74.
            renderer = std::make_unique<TreeRenderer>(&data->GetTreeDatabase(), Vector3f(-32.0f, -1.0f, 10.0f), -1);
            return *renderer;
        }

        // Adds a light with its rotation left as created, so it shines along +z and the direction
        // towards it is (0, 0, -1). The object is recorded in m_Objects, which TearDown destroys.
        Light& AddSun(const ColorRGBAf& color, float intensity)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Sun", {"Transform", "Light"});
            m_Objects.push_back(&gameObject);
            Light& light = *gameObject.GetComponent<Light>();
            light.SetColor(color);
            light.SetIntensity(intensity);
            return light;
        }

        static Vector4f Global(const char* name)
        {
            const Vector4f* value = Tintforge::GetGlobalProperties()->GetVector(FastPropertyName(name));
            // Minus one in all components marks a property that was never set, which keeps it
            // apart from the all-zero colour expected of an unused light slot.
            return value != nullptr ? *value : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
        }

        Camera* camera = nullptr;
        // Created in SetUp and destroyed explicitly in TearDown; it must outlive the renderer,
        // which points into its tree database.
        TerrainData* data = nullptr;
        std::unique_ptr<TreeRenderer> renderer;

    private:
        // The objects made by AddSun, which the fixture has to destroy itself.
        std::vector<Fenra::GameObject*> m_Objects;
    };
} // namespace

TEST_F(TreeRendererTest, TheNearestTreesUpToTheLimitAreMeshesAndTheRestBillboards)
{
    struct Case
    {
        const char* what;
        int32_t maxMeshTrees;
        size_t meshTrees;
    };
    const Case cases[] = {
        {"three as meshes", 3, 3},
        {"none as meshes", 0, 0},
        {"a negative limit is no limit", -1, 10},
    };
    std::vector<Vector2f> places;
    // The trees stand in a row 2.56 m apart, from x = -12.8 to 10.24 at z = 29.2. The sixth is
    // straight ahead at x = 0, with pairs such as x = -2.56 and 2.56 equally far on either side.
    for (int i = 0; i < 10; ++i)
        places.push_back(Vector2f(0.3f + 0.04f * static_cast<float>(i), 0.3f));
    Plant(places);
    TreeRenderer& trees = MakeRenderer();
    ASSERT_FALSE(trees.IsInert());
    ASSERT_TRUE(trees.GetImposter()->IsEnabled()) << "the test device renders into textures";
    for (const Case& c : cases)
    {
        // With a billboard distance of 500 m all ten trees are near enough to be meshes, so only
        // the limit can move any to the far list. With a limit of 3 the trees at x = 0 and 2.56 m
        // to either side stay.
        trees.Render(*camera, {}, 500.0f, 1000.0f, 5.0f, c.maxMeshTrees, 0);
        EXPECT_EQ(trees.GetMeshTrees().size(), c.meshTrees) << c.what;
        EXPECT_EQ(trees.GetFarTrees().size(), 10 - c.meshTrees) << c.what;
        // The order is checked with "not less than" because trees placed symmetrically about the
        // camera can have equal distances.
        for (size_t i = 1; i < trees.GetMeshTrees().size(); ++i)
            EXPECT_GE(trees.GetMeshTrees()[i - 1].sortDistance, trees.GetMeshTrees()[i].sortDistance)
                << c.what << ": drawn from the farthest";
        for (const TreeInstance& far : trees.GetFarTrees())
            for (const TreeInstance& mesh : trees.GetMeshTrees())
                EXPECT_GE(far.sortDistance, mesh.sortDistance) << c.what << ": the nearest stay meshes";
    }
    // The Render calls above left entries in the camera's queue; without emptying it, the check
    // that Cull queues nothing would count them.
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    trees.Cull(*camera, 500.0f, 1000.0f, 5.0f);
    EXPECT_EQ(trees.GetMeshTrees().size(), 10u) << "culling alone applies no mesh-tree limit";
    EXPECT_EQ(camera->GetIntermediateRenderers().GetRenderers().size(), 0u) << "and queues nothing";
    // The row is more than 29 m away, so a tree distance of 0.5 m drops every tree, even though
    // the limit of 50 would let all be meshes.
    trees.Render(*camera, {}, 5.0f, 0.5f, 5.0f, 50, 0);
    EXPECT_TRUE(trees.GetMeshTrees().empty()) << "all beyond a tree distance of half a metre";
    EXPECT_TRUE(trees.GetFarTrees().empty());
}

TEST_F(TreeRendererTest, TheFarBatchIsCutIntoMeshesOfAtMost16383Trees)
{
    // 16384 trees at one spot make one leaf; with no mesh trees allowed they are all in the far batch.
    Plant(std::vector<Vector2f>(16384, Vector2f(0.5f, 0.5f)));
    TreeRenderer& trees = MakeRenderer();
    ASSERT_TRUE(trees.GetImposter()->IsEnabled());
    // The trees are well inside the 500 m billboard distance, so it is the mesh limit of 0 that
    // sends all 16384 to the far batch: 16383 in the first mesh and one in the second.
    trees.Render(*camera, {}, 500.0f, 1000.0f, 0.0f, 0, 0);
    ASSERT_EQ(trees.GetFarTrees().size(), 16384u);
    const std::vector<Mesh*>& meshes = trees.GetFarBillboardMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->GetVertexCount(), 4 * 16383) << "the highest index is 65531";
    EXPECT_EQ(meshes[1]->GetVertexCount(), 4) << "the one left over";

    // Planting changes only the database; the renderer takes up the 20 trees at ReloadTrees. The
    // meshes reference from before is read again afterwards, so the renderer has to keep the same
    // list and refill its first mesh.
    Plant(std::vector<Vector2f>(20, Vector2f(0.5f, 0.5f)));
    trees.ReloadTrees();
    trees.Render(*camera, {}, 500.0f, 1000.0f, 0.0f, 0, 0);
    EXPECT_EQ(meshes[0]->GetVertexCount(), 4 * 20) << "rebuilt for the frame's trees";
}

TEST_F(TreeRendererTest, TheFirstFourLightsArePublishedAndAMissingOneIsPassedOver)
{
    Plant({Vector2f(0.5f, 0.5f)});
    TreeRenderer& trees = MakeRenderer();
    Light& warm = AddSun(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 0.5f);
    Light& cold = AddSun(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    // Checks that the light can be found by its instance ID before relying on it in Render, so a
    // failure of the test world is told apart from one of the renderer.
    ASSERT_EQ(InstanceIDToObject(warm.GetInstanceID()), &warm);
    ASSERT_NE(trees.GetRoot(), nullptr);
    // The nulls take no slot: warm, second in the list, goes to slot 0 and cold, fourth, to slot
    // 1. Warm's colour (1, 0.5, 0.25, 1) times its intensity 0.5 gives (0.5, 0.25, 0.125, 0.5),
    // alpha included.
    trees.Render(*camera, {nullptr, &warm, nullptr, &cold}, 500.0f, 1000.0f, 0.0f, 50, 0);
    EXPECT_EQ(Global("_TerrainTreeLightColors0"), Vector4f(0.5f, 0.25f, 0.125f, 0.5f)) << "scaled by intensity";
    EXPECT_EQ(Global("_TerrainTreeLightColors1"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f)) << "the next live light";
    EXPECT_EQ(Global("_TerrainTreeLightColors2"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << "unused slots are dark";
    EXPECT_EQ(Global("_TerrainTreeLightColors3"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Global("_TerrainTreeLightDirections0"), Vector4f(0.0f, 0.0f, -1.0f, 0.0f)) << "towards the light";

    // The limit of four counts entries of the list, nulls among them. Four nulls use it up, so
    // warm in fifth place is not reached and slot 0 goes dark.
    trees.Render(*camera, {nullptr, nullptr, nullptr, nullptr, &warm}, 500.0f, 1000.0f, 0.0f, 50, 0);
    EXPECT_EQ(Global("_TerrainTreeLightColors0"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << "a fifth light is not read";
}

TEST_F(TreeRendererTest, WithoutTheBillboardShaderItSaysSoAndStillDraws)
{
    Plant({Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.6f)});
    {
        // The recorder lives only in this block, so the one entry expected here is kept apart from
        // the second half, which expects none.
        ScopedLogRecorder log;
        TreeRenderer& trees = MakeRenderer();
        const std::vector<RecordedLogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Unable to find Hidden/TerrainEngine/BillboardTree shader");
        EXPECT_EQ(entries[0].file, "Runtime/Terrain/TreeRenderer");
        // The logged line number is part of what is pinned, so it must stay 264 whatever happens
        // to the code around the call.
        EXPECT_EQ(entries[0].line, 264);
        ASSERT_NE(trees.GetBillboardMaterial(), nullptr) << "a material for no shader";
        trees.Render(*camera, {}, 500.0f, 1000.0f, 0.0f, 1, 0);
        // Only the sum is checked: both trees must be drawn, whichever of the two lists each is
        // in.
        EXPECT_EQ(trees.GetMeshTrees().size() + trees.GetFarTrees().size(), 2u);
    }
    // Made before the second renderer, since the shader is looked up while a renderer is being
    // constructed.
    m_World->shaders.MakeFromText(kRendererBillboardShader);
    ScopedLogRecorder log;
    TreeRenderer& trees = MakeRenderer();
    for (const RecordedLogEntry& entry : log.Entries())
        ADD_FAILURE() << "logged: " << entry.message << " at " << entry.file << ":" << entry.line;
    EXPECT_EQ(trees.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex")),
              static_cast<Texture*>(trees.GetImposter()->GetTexture()))
        << "billboards take their picture from the atlas";
}

TEST_F(TreeRendererTest, WithoutAKindThatHasMaterialsTheRendererIsInert)
{
    TreeDatabase& database = data->GetTreeDatabase();
    // A default prototype has no prefab and so no materials. One tree is planted all the same, so
    // the renderer is inert because of the kind and not because the forest is empty.
    database.GetTreePrototypes() = {TreePrototype()};
    database.RefreshPrototypes();
    database.GetInstances() = {TreeInstance()};
    TreeRenderer& trees = MakeRenderer();
    EXPECT_TRUE(trees.IsInert());
    // Every call from here to ReloadTrees must do nothing on an inert renderer; the null root and
    // the empty lists and queue below show that none of them built anything.
    trees.Render(*camera, {}, 500.0f, 1000.0f, 0.0f, 50, 0);
    trees.InjectTree(TreeInstance());
    trees.ReloadTrees();
    EXPECT_EQ(trees.GetRoot(), nullptr);
    EXPECT_TRUE(trees.GetMeshTrees().empty());
    EXPECT_EQ(camera->GetIntermediateRenderers().GetRenderers().size(), 0u) << "nothing queued";
    trees.SetLightmapIndex(3);
    EXPECT_EQ(trees.GetLightmapIndex(), 3) << "the lightmap index is kept all the same";
}

TEST_F(TreeRendererTest, AMeshTreeIsQueuedWithItsSevenOverridesAndTheSharedLightmapSlot)
{
    struct Case
    {
        int32_t lightmapIndex;
        int storedIndex;
    };
    // 254 is the slot every lightmapped tree shares; 255 (read back as -1) is none.
    const Case cases[] = {{3, 254}, {-1, -1}};
    Plant({Vector2f(0.5f, 0.3f)});
    for (const Case& c : cases)
    {
        // Emptied before MakeRenderer replaces the renderer that queued the entries, and so that
        // the count of one below holds for the second case too.
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        TreeRenderer& trees = MakeRenderer();
        trees.SetLightmapIndex(c.lightmapIndex);
        trees.Render(*camera, {}, 500.0f, 1000.0f, 0.0f, 50, 0);
        ASSERT_EQ(trees.GetMeshTrees().size(), 1u);
        const std::vector<IntermediateRenderer*>& queued = camera->GetIntermediateRenderers().GetRenderers();
        ASSERT_EQ(queued.size(), 1u) << "one sub-mesh, one material";
        EXPECT_EQ(queued[0]->GetLightmapIndex(), c.storedIndex) << c.lightmapIndex;
        const MaterialPropertyBlock* block = queued[0]->GetPropertyBlock();
        ASSERT_NE(block, nullptr);
        // The block is exactly full, so an eighth override would not fit at the present capacity.
        EXPECT_EQ(block->GetUsedBytes(), MaterialPropertyBlock::kCapacityBytes) << "the seven entries fill the block";
    }
}

// With the engine's own tree shaders on the device, a tree beyond the billboard distance is drawn from the picture
// the imposter took of its kind, about as large as the same tree drawn as a mesh; the picture was once drawn with
// the billboard shader itself, which left the atlas, and every far tree, empty.
TEST_F(TreeRendererTest, WithTheEngineShadersAFarTreeShowsItsKindsPictureAsLargeAsItsMesh)
{
    // Both shaders must exist before the renderer is made: one draws the billboards, the other
    // takes the picture of the kind that they show.
    m_World->shaders.MakeFromText(BuiltinTreeShaderText("TerrainBillboardTree.shader"));
    m_World->shaders.MakeFromText(BuiltinTreeShaderText("TerrainTreeImposterPicture.shader"));
    // A green 4 m square 10 m ahead of the camera, lit face on; the test world has no default white texture.
    Texture2D* white = CreateTexture2DInstance(AfterLoadMode::Default);
    white->InitTexture(2, 2, TexFormat::ARGB32, 0, 1);
    const std::vector<ColorRGBA32> texels(4, ColorRGBA32(255, 255, 255, 255));
    white->SetPixels32(texels.data(), 4, 0);
    white->Apply();
    // The place (0.5, 0) is the middle of the terrain's near edge, at world x = 0 and z = 10.
    Plant({Vector2f(0.5f, 0.0f)}, BuiltinTreeShaderText("TerrainTreeLit.shader"), 4.0f,
          ColorRGBAf(0.1f, 0.8f, 0.2f, 1.0f), white);
    Light& sun = AddSun(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    TreeRenderer& trees = MakeRenderer();
    ASSERT_TRUE(trees.GetImposter()->IsEnabled());
    // Draws one frame and returns its pixels. Only the billboard distance differs between shots:
    // the tree is 10 m away, so 5 m makes it a billboard and 50 m a mesh. With no cross-fade it is
    // never in between.
    const auto shot = [&](float billboardDistance)
    {
        trees.Render(*camera, {&sun}, billboardDistance, 100.0f, 0.0f, 50, 0);
        m_World->Frame();
        return GLES20TestSupport::ReadPixels(*m_Device);
    };
    const std::vector<uint8_t> billboard = shot(5.0f);
    ASSERT_EQ(trees.GetUsedCells().size(), 1u) << "the far cell drawn as its billboard mesh";
    ASSERT_TRUE(trees.GetMeshTrees().empty());
    const std::vector<uint8_t> mesh = shot(50.0f);
    ASSERT_EQ(trees.GetMeshTrees().size(), 1u);

    const int meshGreen = TreeGreenPixels(mesh);
    // This floor also guards the comparison below, which two empty pictures would pass with 0
    // against 0.
    EXPECT_GT(meshGreen, 200) << "the mesh tree covers about 22 x 22 pixels";
    // A third either way: if the mesh covers 484 pixels, the billboard may cover from 323 to 645.
    EXPECT_NEAR(TreeGreenPixels(billboard), meshGreen, meshGreen / 3) << "the billboard shows the same tree";
    // The queue and the renderer go before the texture their drawing uses is destroyed. TearDown
    // repeats both steps, which does no harm on an empty queue and a null pointer.
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    renderer.reset();
    DestroyObjectImmediate(white);
}

// A far cell's quads are drawn back to front from the camera's side of the cell: ordered by how far each tree
// stands along that side's axis. Ordering by the direction of the trees from the terrain's corner once drew a near
// tree before a farther one.
TEST_F(TreeRendererTest, AFarCellsQuadsAreOrderedBackToFrontFromTheCamerasSide)
{
    struct Case
    {
        const char* side;
        Vector3f position;
        float yawDegrees;
        // Tree numbers in the order they are planted, farthest first. Tree 0 stands at (25.6, 42),
        // tree 1 at (-25.6, 29.2) and tree 2 at (0, 54.8) in x and z. From the north, at z = 200,
        // the smallest z is farthest, which gives 1, 0, 2.
        std::vector<uint32_t> order;
    };
    // The trees stand at world x -25.6 ... 25.6 and z 29.2 ... 54.8; each camera looks at them from 150 m or more.
    const Case cases[] = {
        {"north", Vector3f(0.0f, 5.0f, 200.0f), 180.0f, {1, 0, 2}},
        {"south", Vector3f(0.0f, 5.0f, -150.0f), 0.0f, {2, 0, 1}},
        {"east", Vector3f(200.0f, 5.0f, 42.0f), -90.0f, {1, 2, 0}},
        {"west", Vector3f(-200.0f, 5.0f, 42.0f), 90.0f, {0, 2, 1}},
    };
    Plant({Vector2f(0.9f, 0.5f), Vector2f(0.1f, 0.3f), Vector2f(0.5f, 0.7f)});
    // One renderer serves all four cameras, so each case after the first must put the quads of an
    // already built leaf in a new order.
    TreeRenderer& trees = MakeRenderer();
    Transform& eye = *camera->GetGameObject()->GetComponent<Transform>();
    for (const Case& c : cases)
    {
        eye.SetPosition(c.position);
        eye.SetRotation(EulerToQuaternion(Vector3f(0.0f, c.yawDegrees * (3.14159265f / 180.0f), 0.0f)));
        // With a billboard distance of 1 m and cameras at 150 m or more, the whole leaf is far and
        // is drawn as its own mesh, not tree by tree through the far batch.
        trees.Render(*camera, {}, 1.0f, 1000.0f, 0.0f, 50, 0);
        ASSERT_EQ(trees.GetUsedCells().size(), 1u) << c.side << ": the one leaf drawn whole";
        const Mesh* mesh = trees.GetUsedCells()[0]->billboardMesh;
        ASSERT_NE(mesh, nullptr) << c.side;
        ASSERT_EQ(mesh->GetIndexCount(), 18u) << c.side;
        std::vector<uint32_t> order;
        // Each quad has six indices into four vertices of its own, so its first index divided by 4
        // names the tree: vertices 4 to 7 belong to tree 1.
        for (size_t quad = 0; quad < 3; ++quad)
            order.push_back(mesh->GetIndex(6 * quad) / 4);
        EXPECT_EQ(order, c.order) << c.side << ": the farthest tree first";
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
}

// Two trees straight ahead of the camera, 10 m and 20 m away: squared distances of exactly 100 and 400, which the
// distances of each case meet without rounding. The billboard distance is lowered to the tree distance and the
// cross-fade kept within [0, tree distance - billboard distance]; a tree exactly at the mesh distance is a
// billboard, and one exactly at the tree distance is not drawn.
TEST_F(TreeRendererTest, TheDistancesAreClampedAndATreeOnABoundaryGoesToTheFartherSide)
{
    struct Case
    {
        const char* what;
        float billboardDistance;
        float treeDistance;
        float crossFadeLength;
        // The distances after clamping, which the getters must report; the ones above are passed
        // in as they are.
        float usedBillboardDistance;
        float usedCrossFade;
        size_t meshTrees;
        size_t farTrees;
    };
    // Traced for the cross-fade of 10: only 15 - 12 = 3 m is left, so the mesh distance is 15 m
    // and its square 225. The tree at 100 is a mesh; the one at 400 is also past the tree
    // distance, so it is in neither list.
    const Case cases[] = {
        {"the far tree at the mesh distance is a billboard", 20.0f, 100.0f, 0.0f, 20.0f, 0.0f, 1, 1},
        {"the mesh distance ends after the cross-fade", 15.0f, 100.0f, 5.0f, 15.0f, 5.0f, 1, 1},
        {"just inside the mesh distance both are meshes", 20.5f, 100.0f, 0.0f, 20.5f, 0.0f, 2, 0},
        {"the far tree at the tree distance is not drawn", 11.0f, 20.0f, 0.0f, 11.0f, 0.0f, 1, 0},
        {"just inside the tree distance it is a billboard", 11.0f, 20.5f, 0.0f, 11.0f, 0.0f, 1, 1},
        {"a billboard distance beyond the tree distance is lowered to it", 30.0f, 15.0f, 0.0f, 15.0f, 0.0f, 1, 0},
        {"a cross-fade past the tree distance ends there", 12.0f, 15.0f, 10.0f, 12.0f, 3.0f, 1, 0},
        {"a negative cross-fade is none", 12.0f, 100.0f, -5.0f, 12.0f, 0.0f, 1, 1},
    };
    // 0.15625 is 5/32, exact in binary, and 0.15625 x 64 is exactly 10. That puts the second tree
    // at z = 20 with no rounding, which the boundary cases depend on.
    Plant({Vector2f(0.5f, 0.0f), Vector2f(0.5f, 0.15625f)});
    TreeRenderer& trees = MakeRenderer();
    ASSERT_TRUE(trees.GetImposter()->IsEnabled()) << "without billboards the tree distance would be replaced";
    trees.Cull(*camera, 500.0f, 1000.0f, 0.0f);
    ASSERT_EQ(trees.GetMeshTrees().size(), 2u);
    // Exact comparison is intended: if either squared distance were off by a rounding step, the
    // cases on a boundary would test one side of it and not the boundary itself.
    for (const TreeInstance& tree : trees.GetMeshTrees())
        ASSERT_TRUE(tree.sortDistance == 100.0f || tree.sortDistance == 400.0f) << tree.sortDistance;
    for (const Case& c : cases)
    {
        // The same renderer is culled again for each case, so the lists must be replaced each time
        // and not added to.
        trees.Cull(*camera, c.billboardDistance, c.treeDistance, c.crossFadeLength);
        const float meshDistance = c.usedBillboardDistance + c.usedCrossFade;
        EXPECT_FLOAT_EQ(trees.GetTreeDistanceSqr(), c.treeDistance * c.treeDistance) << c.what;
        EXPECT_FLOAT_EQ(trees.GetBillboardDistanceSqr(), c.usedBillboardDistance * c.usedBillboardDistance) << c.what;
        EXPECT_FLOAT_EQ(trees.GetCrossFadeLength(), c.usedCrossFade) << c.what;
        EXPECT_FLOAT_EQ(trees.GetMeshDistanceSqr(), meshDistance * meshDistance) << c.what;
        EXPECT_TRUE(trees.GetUsedCells().empty()) << c.what << ": the leaf is near enough to look at each tree";
        EXPECT_EQ(trees.GetMeshTrees().size(), c.meshTrees) << c.what;
        EXPECT_EQ(trees.GetFarTrees().size(), c.farTrees) << c.what;
    }
}

// Of five lights the first four fill the four slots in order; a later frame with one light darkens the colours of
// the other three and leaves their directions as they were.
TEST_F(TreeRendererTest, OfFiveLightsTheFirstFourAreUsedAndOneLightLeavesTheOtherColoursDark)
{
    Plant({Vector2f(0.5f, 0.5f)});
    TreeRenderer& trees = MakeRenderer();
    const float kQuarterTurn = 3.14159265f / 2.0f;
    std::vector<Light*> lights;
    // The reds are 0.125, 0.25, 0.375 and 0.5 and the yaws 0, 90, 180 and 270 degrees, so a light
    // in the wrong slot shows in both its colour and its direction.
    for (int i = 0; i < 4; ++i)
    {
        Light& light = AddSun(ColorRGBAf(0.125f * static_cast<float>(i + 1), 0.0f, 0.0f, 1.0f), 1.0f);
        light.GetGameObject()->GetComponent<Transform>()->SetRotation(
            EulerToQuaternion(Vector3f(0.0f, kQuarterTurn * static_cast<float>(i), 0.0f)));
        lights.push_back(&light);
    }
    // Green and pointing straight down, unlike the other four, so it would be noticed in any slot
    // it took in the first frame.
    Light& fifth = AddSun(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f);
    fifth.GetGameObject()->GetComponent<Transform>()->SetRotation(
        EulerToQuaternion(Vector3f(kQuarterTurn, 0.0f, 0.0f)));
    lights.push_back(&fifth);

    // Compares with a tolerance, because the rotations come from a rounded pi and leave tiny
    // remainders where the expected direction has a zero.
    const auto expectNear = [](const Vector4f& actual, const Vector4f& expected, const std::string& what)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], 1e-5f) << what << ", component " << k;
    };
    // Each light shines along its forward axis: the slots hold the direction towards it.
    const Vector4f towards[4] = {Vector4f(0.0f, 0.0f, -1.0f, 0.0f), Vector4f(-1.0f, 0.0f, 0.0f, 0.0f),
                                 Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Vector4f(1.0f, 0.0f, 0.0f, 0.0f)};
    trees.Render(*camera, lights, 500.0f, 1000.0f, 0.0f, 50, 0);
    for (int j = 0; j < 4; ++j)
    {
        const std::string slot = std::to_string(j);
        expectNear(Global(("_TerrainTreeLightColors" + slot).c_str()),
                   Vector4f(0.125f * static_cast<float>(j + 1), 0.0f, 0.0f, 1.0f), "colour " + slot);
        expectNear(Global(("_TerrainTreeLightDirections" + slot).c_str()), towards[j], "direction " + slot);
    }

    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    // Alone in the list, the former fifth light now takes slot 0. It shines downwards, so the
    // direction towards it is (0, 1, 0).
    trees.Render(*camera, {&fifth}, 500.0f, 1000.0f, 0.0f, 50, 0);
    expectNear(Global("_TerrainTreeLightColors0"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f), "the one light's colour");
    expectNear(Global("_TerrainTreeLightDirections0"), Vector4f(0.0f, 1.0f, 0.0f, 0.0f), "overhead");
    // The darkened colours are compared exactly, since they are set to zero and not computed. The
    // directions must still match the first frame, so a slot counts as unused by its colour alone.
    for (int j = 1; j < 4; ++j)
    {
        const std::string slot = std::to_string(j);
        EXPECT_EQ(Global(("_TerrainTreeLightColors" + slot).c_str()), Vector4f(0.0f, 0.0f, 0.0f, 0.0f))
            << "colour " << slot << " is dark";
        expectNear(Global(("_TerrainTreeLightDirections" + slot).c_str()), towards[j], "direction " + slot + " kept");
    }
}
