/*
 * Checks how the culling scene and a renderer's node stay in step: registering fills the node, a
 * move marks the slot, disabling gives the slot back, and replacing the scene unregisters the
 * renderer. The culler's side is played by two recording callbacks installed through
 * SetSceneSlotServices, so no cull runs; a test puts a slot into the node by hand and reads what
 * the callbacks recorded. Registration happens in Renderer::UpdateAllDirtyRenderers, so it has to
 * run after a renderer is added and before the scene is looked at.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    struct SlotCalls
    {
        std::vector<std::pair<SceneSlot*, bool>> released;
        std::vector<SceneSlot*> dirtied;
    };

    // The service lambdas capture nothing, so they reach the record through this static and not
    // through the fixture.
    SlotCalls& Calls()
    {
        static SlotCalls s_Calls;
        return s_Calls;
    }

    class SceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The record outlives a test; without this the counts of an earlier test would add up.
            Calls() = SlotCalls();
            SceneSlotServices services;
            services.release = [](SceneSlot* slot, bool removing) { Calls().released.push_back({slot, removing}); };
            services.markTransformDirty = [](SceneSlot* slot) { Calls().dirtied.push_back(slot); };
            SetSceneSlotServices(services);
        }
        // Runs before the members are destroyed, so what the scene does while `fixture` goes down
        // is no longer recorded.
        void TearDown() override { SetSceneSlotServices(SceneSlotServices()); }

        /// A registered renderer that a camera sees: its node holds the test's slot.
        MeshRenderer& VisibleRenderer()
        {
            MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
            Renderer::UpdateAllDirtyRenderers();
            EXPECT_TRUE(renderer.IsInScene());
            // This slot is a member of the fixture and not from the pool, so the release callback
            // may record it but not free it.
            renderer.GetSceneNode().m_Slot = &slot;
            return renderer;
        }

        RendererTestSupport::SceneFixture fixture;
        SceneSlot slot;
    };
} // namespace

TEST_F(SceneTest, AddingTakesBoundsAndLayerFromTheRenderer)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh(), Vector3f(0, 0, 4));
    renderer.GetGameObject()->SetLayer(5);
    Renderer::UpdateAllDirtyRenderers();
    const SceneNode& node = renderer.GetSceneNode();
    EXPECT_EQ(node.m_Renderer, &renderer);
    EXPECT_EQ(node.m_Layer, 5);
    EXPECT_EQ(node.m_Slot, nullptr);
    EXPECT_EQ(node.m_PVSIndex, -1);
    RendererTestSupport::ExpectVectorNear(node.m_WorldAABB.m_Center, Vector3f(3, 0.5f, 4));
    EXPECT_EQ(fixture.Scene().GetRendererCount(), 1u);
}

TEST_F(SceneTest, AMoveOfAVisibleRendererDirtiesItsSlot)
{
    MeshRenderer& renderer = VisibleRenderer();
    renderer.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
    // No update runs between the move and this check, so the slot has to be marked from within
    // SetPosition.
    ASSERT_EQ(Calls().dirtied.size(), 1u);
    EXPECT_EQ(Calls().dirtied[0], &slot);
    EXPECT_TRUE(Calls().released.empty());
}

TEST_F(SceneTest, RemovingAVisibleRendererGivesItsSlotBackSilently)
{
    MeshRenderer& renderer = VisibleRenderer();
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(renderer.GetSceneNode().m_Slot, nullptr);
    ASSERT_EQ(Calls().released.size(), 1u);
    EXPECT_EQ(Calls().released[0].first, &slot);
    EXPECT_TRUE(Calls().released[0].second) << "the slot goes as removed: no \"OnBecameInvisible\" is owed";
    EXPECT_EQ(fixture.Scene().GetRendererCount(), 0u);
}

TEST_F(SceneTest, DestroyingTheSceneLeavesItsRenderersUnregistered)
{
    MeshRenderer& renderer = fixture.AddRenderer(fixture.NewTwoPartMesh());
    Renderer::UpdateAllDirtyRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    Fenra::Scene& replacement = fixture.ReplaceScene();
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_TRUE(renderer.IsInScene()) << "it joins the new scene";
    EXPECT_EQ(replacement.GetRendererCount(), 1u);
}
