/*
 * Checks how a renderer keeps its scene node, bounds, layer, lightmap index and sub-mesh indices
 * in step with its game object. Most tests build a mesh renderer through the fixture, change it,
 * and call Renderer::UpdateAllDirtyRenderers to let queued renderers enter the scene, since
 * joining is deferred while leaving is not. Expected bounds follow from the two-part mesh, whose
 * sub-meshes span x 0..1 and x 4..6. The fixture is a member of the test class, so every test
 * starts with its own scene and object lists.
 */
#include "Runtime/Filters/Renderer.h"

#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/Mesh/LocalBounds.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

using RendererTestSupport::ExpectVectorNear;

namespace
{
    class RendererTest : public ::testing::Test
    {
    protected:
        // Searches a copy of the scene's list for the renderer's address and compares the result
        // with the renderer's own flag. A mismatch is reported without ending the test, and the
        // list decides the returned value.
        bool IsRegistered(Renderer& renderer)
        {
            const std::vector<BaseRenderer*> registered = fixture.Registered();
            const bool listed = std::find(registered.begin(), registered.end(), &renderer) != registered.end();
            EXPECT_EQ(listed, renderer.IsInScene()) << "the node is in the scene's list exactly when registered";
            return listed;
        }

        ::RendererTestSupport::SceneFixture fixture;
    };
} // namespace

TEST_F(RendererTest, ANewRendererJoinsTheSceneOnlyAtTheNextUpdate)
{
    // Adding the components queues the renderer but does not register it, so its position and mesh
    // can still be set before its bounds are first computed.
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh(), Vector3f(10, 0, 0));
    EXPECT_FALSE(IsRegistered(renderer));
    EXPECT_TRUE(renderer.IsInUpdateList());
    Renderer::UpdateAllDirtyRenderers();
    ASSERT_TRUE(IsRegistered(renderer));
    EXPECT_FALSE(renderer.IsInUpdateList());
    // The mesh spans x 0..6, y 0..1: centred at (13, 0.5) once moved to x 10.
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Center, Vector3f(13, 0.5f, 0));
    // Extents are half sizes: 6 / 2 in x and 1 / 2 in y.
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Extent, Vector3f(3, 0.5f, 0));
}

TEST_F(RendererTest, LeavingTheSceneIsImmediateAndComingBackWaitsForTheUpdate)
{
    struct Case
    {
        const char* name;
        void (*leave)(Renderer&);
        void (*comeBack)(Renderer&);
    };
    // Three independent ways out of the scene, each paired with its reverse. The lambdas capture
    // nothing, so they convert to the plain function pointers of Case.
    const Case cases[] = {
        {"disabled", [](Renderer& r) { r.SetEnabled(false); }, [](Renderer& r) { r.SetEnabled(true); }},
        {"hidden", [](Renderer& r) { r.SetVisible(false); }, [](Renderer& r) { r.SetVisible(true); }},
        {"deactivated", [](Renderer& r) { r.GetGameObject()->Deactivate(DeactivateMode::Normal); },
         [](Renderer& r) { r.GetGameObject()->Activate(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new renderer for each case keeps the state left by one way of leaving out of the next.
        MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
        Renderer::UpdateAllDirtyRenderers();
        ASSERT_TRUE(IsRegistered(renderer));

        c.leave(renderer);
        EXPECT_FALSE(IsRegistered(renderer));
        EXPECT_FALSE(renderer.IsInUpdateList());
        // An update in between must not bring the renderer back, since leaving also keeps it out
        // of the update list.
        Renderer::UpdateAllDirtyRenderers();
        EXPECT_FALSE(IsRegistered(renderer));

        c.comeBack(renderer);
        EXPECT_FALSE(IsRegistered(renderer)) << "coming back only queues the renderer";
        EXPECT_TRUE(renderer.IsInUpdateList());
        Renderer::UpdateAllDirtyRenderers();
        EXPECT_TRUE(IsRegistered(renderer));
    }
}

TEST_F(RendererTest, AMoveWhileUnregisteredOnlySetsTransformDirty)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
    Renderer::UpdateAllDirtyRenderers();
    renderer.SetEnabled(false);
    // Copied, not referenced, so that a change to the node would show in the comparison below.
    const AABB before = renderer.GetSceneNode().m_WorldAABB;

    renderer.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0, 20, 0));
    EXPECT_TRUE(renderer.IsTransformDirty());
    EXPECT_EQ(renderer.GetSceneNode().m_WorldAABB, before) << "nothing is computed while unregistered";

    // Enabling queues the renderer again, and the update then works off the pending move: the mesh
    // centre y 0.5 plus 20 gives 20.5.
    renderer.SetEnabled(true);
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_FALSE(renderer.IsTransformDirty());
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Center, Vector3f(3, 20.5f, 0));

    // Registered, a move updates the node at once.
    renderer.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0, -20, 0));
    // No update call is needed here: 0.5 - 20 gives -19.5 right after the move.
    EXPECT_FALSE(renderer.IsTransformDirty());
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Center, Vector3f(3, -19.5f, 0));
}

TEST_F(RendererTest, LayersChangedReachesTheNode)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
    Renderer::UpdateAllDirtyRenderers();
    renderer.GetGameObject()->SetLayer(9);
    EXPECT_EQ(renderer.GetSceneNode().m_Layer, 9);

    // While the renderer is disabled, a layer change is only marked. The node keeps 9 until the
    // renderer is registered again, and then takes 4.
    renderer.SetEnabled(false);
    renderer.GetGameObject()->SetLayer(4);
    EXPECT_TRUE(renderer.IsLayerDirty());
    EXPECT_EQ(renderer.GetSceneNode().m_Layer, 9);
    renderer.SetEnabled(true);
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_FALSE(renderer.IsLayerDirty());
    EXPECT_EQ(renderer.GetSceneNode().m_Layer, 4);
}

TEST_F(RendererTest, LightmapIndexReadsBackThroughOneTable)
{
    struct Case
    {
        int set;
        int read;
        bool lightmapped;
        bool logs;
    };
    // 0 to 253 are real lightmaps. 254 reads back as itself but does not count as lightmapped, and
    // 255 reads back as -1, the same as setting -1. Values outside -1..255 are logged and also end
    // up as -1.
    const Case cases[] = {
        {-1, -1, false, false},  {0, 0, true, false},    {253, 253, true, false}, {254, 254, false, false},
        {255, -1, false, false}, {256, -1, false, true}, {-2, -1, false, true},
    };
    MeshRenderer& renderer = fixture.AddRenderer(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // Starting from 7 shows that the value read afterwards comes from the call under test. The
        // recorder is made after this call, so it counts messages of the tested call alone.
        renderer.SetLightmapIndex(7);
        ScopedLogRecorder log;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(renderer.GetLightmapIndex(), c.read);
        EXPECT_EQ(renderer.IsLightmapped(), c.lightmapped);
        EXPECT_EQ(log.Count("Lightmap index must be less than 256"), c.logs ? 1 : 0);
    }
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterials)
{
    MeshRenderer& renderer = fixture.AddRenderer(nullptr);
    ASSERT_EQ(renderer.GetMaterialCount(), 1) << "a new renderer has one material slot";
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetSubsetIndex(0), 0) << "without subset indices material i draws sub-mesh i";

    renderer.SetMaterialCount(2);
    // Setting entry 1 on an empty list also creates entry 0, which gets its own index, hence {0,
    // 5}.
    renderer.SetSubsetIndex(1, 5);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(renderer.GetSubsetIndex(1), 5);

    // Growing keeps the entries already set and gives new ones their own index, here 2 and 3.
    // Shrinking cuts the list from the end.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 5, 2, 3})) << "added entries draw their own";
    renderer.SetMaterialCount(1);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0}));
}

TEST_F(RendererTest, AStaticBatchMemberWithoutRootUsesTheHiddenIdentityTransform)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh(), Vector3f(5, 5, 5));
    Transform& own = *renderer.GetGameObject()->GetComponent<Transform>();
    EXPECT_EQ(&renderer.GetTransformForRendering(), &own);

    // Setting a subset index is what makes the renderer a static batch member. Its vertices then
    // count as already placed, so its own position of (5, 5, 5) must no longer be applied; with
    // it, the centre below would be (10, 5.5, 5).
    renderer.SetSubsetIndex(0, 1);
    Transform& identity = renderer.GetTransformForRendering();
    EXPECT_NE(&identity, &own);
    EXPECT_EQ(identity.GetHideFlags(), 13u);
    ExpectVectorNear(identity.GetPosition(), Vector3f());
    AABB world;
    renderer.GetWorldAABB(world);
    // Sub-mesh 1, where the combined mesh put it.
    ExpectVectorNear(world.m_Center, Vector3f(5, 0.5f, 0));

    // Once a root is given, its transform takes the place of the shared identity one.
    Fenra::GameObject& root = fixture.AddGameObject({"Transform"});
    root.GetComponent<Transform>()->SetPosition(Vector3f(0, 100, 0));
    renderer.SetStaticBatchRoot(root.GetComponent<Transform>());
    EXPECT_EQ(&renderer.GetTransformForRendering(), root.GetComponent<Transform>());
}

TEST_F(RendererTest, StaticBatchBoundsCoverEveryMaterialsSubMeshClamped)
{
    struct Case
    {
        std::vector<uint32_t> subsets;
        Vector3f center;
        Vector3f extent;
    };
    // Sub-mesh 0 spans x 0..1, sub-mesh 1 x 4..6; an index past the last sub-mesh reads the last one.
    const Case cases[] = {
        {{1}, {5, 0.5f, 0}, {1, 0.5f, 0}},
        {{0, 1}, {3, 0.5f, 0}, {3, 0.5f, 0}},
        {{0, 7}, {3, 0.5f, 0}, {3, 0.5f, 0}},
        {{7, 7}, {5, 0.5f, 0}, {1, 0.5f, 0}},
    };
    for (const Case& c : cases)
    {
        MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
        renderer.SetMaterialCount(static_cast<int>(c.subsets.size()));
        for (size_t i = 0; i < c.subsets.size(); ++i)
            renderer.SetSubsetIndex(static_cast<int>(i), static_cast<int>(c.subsets[i]));
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        SCOPED_TRACE(::testing::PrintToString(c.subsets));
        ExpectVectorNear(bounds.m_Center, c.center);
        ExpectVectorNear(bounds.m_Extent, c.extent);
        // A static batch member is identified by the instance ID of the mesh it draws.
        EXPECT_EQ(renderer.GetStaticBatchIndex(), renderer.GetCachedMesh()->GetInstanceID());
    }
}

TEST_F(RendererTest, GameObjectBoundsComeFromTheRendererThenTheMeshFilter)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh, Vector3f(0, 0, 10));
    renderer.SetMaterialCount(1);
    // Turns the renderer into a static batch member, so the object's z of 10 must not show up in
    // the bounds.
    renderer.SetSubsetIndex(0, 1);
    AABB world;
    EXPECT_TRUE(GetWorldBoundsOfGameObject(*renderer.GetGameObject(), world));
    // The renderer's bounds: a static member's sub-mesh.
    ExpectVectorNear(world.m_Center, Vector3f(5, 0.5f, 0));

    Fenra::GameObject& filterOnly = fixture.AddGameObject({"Transform", "MeshFilter"});
    filterOnly.GetComponent<Transform>()->SetPosition(Vector3f(0, 0, 10));
    filterOnly.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    EXPECT_TRUE(GetWorldBoundsOfGameObject(filterOnly, world));
    // The whole mesh through the object's matrix.
    ExpectVectorNear(world.m_Center, Vector3f(3, 0.5f, 10));
    AABB local;
    EXPECT_TRUE(GetLocalBoundsOfGameObject(filterOnly, local));
    ExpectVectorNear(local.m_Center, Vector3f(3, 0.5f, 0));

    Fenra::GameObject& neither = fixture.AddGameObject({"Transform"});
    // Starts from a box that is not the default, so the comparison below proves that a failed
    // query resets its output. For the local query, the box left by the previous object does the
    // same.
    world = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetWorldBoundsOfGameObject(neither, world));
    EXPECT_EQ(world, AABB());
    EXPECT_FALSE(GetLocalBoundsOfGameObject(neither, local));
    EXPECT_EQ(local, AABB());
}

TEST_F(RendererTest, TheSlotOfANonUniformlyScaledRendererCarriesTheScaleInItsBounds)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh(), Vector3f(1, 2, 3));
    renderer.GetGameObject()->GetComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    SceneSlot slot;
    renderer.UpdateTransformInfo(slot, SceneSlotFlags::kDirtyAll);
    // With scale (1, 2, 1) the matrix keeps only rotation and position, and the bounds take the
    // factor: centre y 0.5 becomes 1 and extent y 0.5 becomes 1. The bounds stay in local space,
    // so the position (1, 2, 3) appears only in the matrix.
    EXPECT_NE(slot.transformType & TransformType::kNonUniformScale, 0);
    EXPECT_FLOAT_EQ(slot.inverseScale, 1.0f);
    EXPECT_FLOAT_EQ(slot.worldMatrix.Get(1, 1), 1.0f) << "the matrix carries no scale";
    EXPECT_FLOAT_EQ(slot.worldMatrix.Get(1, 3), 2.0f);
    ExpectVectorNear(slot.bounds.m_Center, Vector3f(3, 1, 0));
    ExpectVectorNear(slot.bounds.m_Extent, Vector3f(3, 1, 0));

    renderer.GetGameObject()->GetComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    renderer.UpdateTransformInfo(slot, SceneSlotFlags::kDirtyAll);
    // The inverse of the uniform scale 2.
    EXPECT_FLOAT_EQ(slot.inverseScale, 0.5f);
    // A uniform scale stays in the matrix.
    ExpectVectorNear(slot.bounds.m_Extent, Vector3f(3, 0.5f, 0));
}
