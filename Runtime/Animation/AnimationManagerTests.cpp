/*
 * Sets the clock by hand, runs the manager's update and checks which components moved and which
 * list holds them. The shared fixture plays a straight "walk" line whose x equals the seconds
 * played, so a position can be compared directly with the clock. Membership of the frame and fixed
 * lists is the state under test: culling type, visibility, claimed renderers and the physics flag
 * change it as soon as they are set. The renderer tests add a second component below the first,
 * because a claim depends on which component reaches a renderer first.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include <gtest/gtest.h>

using AnimationTest::ComponentFixture;
using ObjectTest::LogRecorder;

namespace
{
    class AnimationManagerTest : public ComponentFixture
    {
    protected:
        void SetUp() override
        {
            ComponentFixture::SetUp();
            AddLine("walk", 0.0f, 10.0f, 10.0f);
            m_Animation->Play("walk", Animation::kStopSameLayer);
        }
        /// One frame's animation step at the time.
        void Frame(double time)
        {
            // The clock goes first, because the update reads the current time from the time
            // manager and hands that to the components.
            m_Time->SetTime(time);
            m_Manager->Update();
        }
    };
} // namespace

TEST_F(AnimationManagerTest, AlwaysAnimateKeepsGoingUnseen)
{
    EXPECT_EQ(m_Animation->GetCullingType(), Animation::kCullAlwaysAnimate);
    EXPECT_FALSE(m_Animation->IsVisible());
    Frame(0.5);
    EXPECT_NEAR(X(), 0.5f, 1e-4f);
    Frame(1.0);
    EXPECT_NEAR(X(), 1.0f, 1e-4f);
}

TEST_F(AnimationManagerTest, UserBoundsSwitchToTypeThreeAndLocalBoundsFollowTheType)
{
    // No user box has been set and the component is not culled by one, so the bounds are empty.
    EXPECT_EQ(m_Animation->GetLocalBounds().m_Extent, Vector3f(0, 0, 0));
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // Setting the box is enough to change the culling type; no separate call is made for it.
    m_Animation->SetUserBounds(box);
    EXPECT_EQ(m_Animation->GetCullingType(), Animation::kCullBasedOnUserBounds);
    EXPECT_EQ(m_Animation->GetLocalBounds().m_Center, box.m_Center);
    EXPECT_EQ(m_Animation->GetLocalBounds().m_Extent, box.m_Extent);
    // The box given above no longer counts once the type changes, so the extent falls back to
    // zero.
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(m_Animation->GetLocalBounds().m_Extent, Vector3f(0, 0, 0));
}

TEST_F(AnimationManagerTest, ACulledComponentWaitsAndComingIntoViewUpdatesInThatFrame)
{
    // The component is unseen when its type changes to user bounds, so it leaves the list here,
    // before any update runs.
    m_Animation->SetUserBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList());
    Frame(0.5);
    EXPECT_EQ(X(), 0.0f) << "unseen: not updated";
    // Only the clock moves and the manager is not updated, so the x of 2 below can come only from
    // becoming visible.
    m_Time->SetTime(2.0);
    m_Animation->SetVisible(true);
    EXPECT_NEAR(X(), 2.0f, 1e-4f) << "it jumps to where it would have been";
    EXPECT_TRUE(m_Manager->IsInFrameList(m_Animation->GetManagerNode()));
    m_Animation->SetVisible(false);
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList());
}

TEST_F(AnimationManagerTest, ANestedRendererCullingComponentFallsBackToAlwaysAnimateAndSaysSoOnce)
{
    // The outer component claims the whole hierarchy, so the inner one finds its renderer taken.
    auto* outerRenderer = static_cast<Renderer*>(::AddComponent(*m_Root->GetGameObject(), MeshRenderer::kClassID));
    ASSERT_NE(outerRenderer, nullptr);
    Transform& child = m_Hierarchy.Node("Arm", m_Root);
    ASSERT_NE(::AddComponent(*child.GetGameObject(), MeshRenderer::kClassID), nullptr);
    // The claim walks depth first from the root, so it takes the root's renderer and then the one
    // on Arm.
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(m_Animation->GetCullingType(), Animation::kCullBasedOnRenderers);
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList()) << "no renderer seen";

    auto* inner = static_cast<Animation*>(::AddComponent(*child.GetGameObject(), Animation::kClassID));
    // The inner component needs a state to be listed at all, so it gets a clip before its list
    // membership is checked.
    inner->AddClip(*AnimationTest::LineClip("wave", 0.0f, 1.0f), "wave", Animation::kWholeClipFirst,
                   Animation::kWholeClipLast, false);
    Keep(static_cast<AnimationClip*>(inner->GetClips()[0]));
    ASSERT_EQ(inner->GetStateCount(), 1);
    EXPECT_TRUE(inner->GetManagerNode().IsInList());
    LogRecorder log;
    // The claim meets Arm's renderer, which already belongs to the outer component, and fails. The
    // inner component then goes back to animating unseen.
    inner->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(inner->GetCullingType(), Animation::kCullAlwaysAnimate);
    EXPECT_EQ(log.Count("Multiple visibility culling animations in the same hierarchy, animation culling for "
                        "animation component in Arm will be turned off."),
              1);
    EXPECT_TRUE(inner->GetManagerNode().IsInList()) << "it animates like type 0";
    EXPECT_EQ(outerRenderer->GetCullingAnimation(), m_Animation) << "the first claim stands";
    DestroyObjectOrComponent(inner);
}

TEST_F(AnimationManagerTest, AnimatePhysicsRunsInFixedStepsOnlyAndTogglingMovesItAtOnce)
{
    EXPECT_TRUE(m_Manager->IsInFrameList(m_Animation->GetManagerNode()));
    m_Animation->SetAnimatePhysics(true);
    EXPECT_TRUE(m_Manager->IsInFixedList(m_Animation->GetManagerNode()));
    EXPECT_FALSE(m_Manager->IsInFrameList(m_Animation->GetManagerNode()));

    // No fixed step is running here, so the manager walks the frame list, which no longer holds
    // the component.
    Frame(0.5);
    EXPECT_EQ(X(), 0.0f) << "the frame step leaves it alone";
    int32_t steps = 0;
    // While a fixed step runs, the same update call picks the fixed list. The loop ends when the
    // time manager has no further step to take.
    while (m_Time->StepFixedTime())
    {
        m_Manager->Update();
        ++steps;
    }
    EXPECT_GT(steps, 0);
    // The last update used the time of the last fixed step, so x is compared with that and not
    // with the frame time of 0.5.
    EXPECT_NEAR(X(), static_cast<float>(m_Time->GetFixedTime()), 1e-4f);

    m_Animation->SetAnimatePhysics(false);
    EXPECT_TRUE(m_Manager->IsInFrameList(m_Animation->GetManagerNode()));
}

TEST_F(AnimationManagerTest, TheHierarchysRenderersAreClaimedOnceAndUnseenRenderersCullTheComponent)
{
    auto* outerRenderer = static_cast<Renderer*>(::AddComponent(*m_Root->GetGameObject(), MeshRenderer::kClassID));
    Transform& child = m_Hierarchy.Node("Arm", m_Root);
    auto* innerRenderer = static_cast<Renderer*>(::AddComponent(*child.GetGameObject(), MeshRenderer::kClassID));
    ASSERT_NE(outerRenderer, nullptr);
    ASSERT_NE(innerRenderer, nullptr);

    // One call on the root component claims both renderers, its own and the child's.
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(outerRenderer->GetCullingAnimation(), m_Animation);
    EXPECT_EQ(innerRenderer->GetCullingAnimation(), m_Animation);
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList()) << "no renderer was seen";

    auto* inner = static_cast<Animation*>(::AddComponent(*child.GetGameObject(), Animation::kClassID));
    inner->AddClip(*AnimationTest::LineClip("wave", 0.0f, 1.0f), "wave", Animation::kWholeClipFirst,
                   Animation::kWholeClipLast, false);
    Keep(static_cast<AnimationClip*>(inner->GetClips()[0]));
    ASSERT_EQ(inner->GetStateCount(), 1);
    LogRecorder log;
    inner->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(inner->GetCullingType(), Animation::kCullAlwaysAnimate);
    EXPECT_EQ(log.CountContaining("Multiple visibility culling animations in the same hierarchy"), 1u);
    EXPECT_EQ(innerRenderer->GetCullingAnimation(), m_Animation) << "the first claim stands";

    // Leaving renderer culling releases the claims. The component is listed again without any
    // renderer having been seen.
    m_Animation->SetCullingType(Animation::kCullAlwaysAnimate);
    EXPECT_EQ(outerRenderer->GetCullingAnimation(), nullptr);
    EXPECT_EQ(innerRenderer->GetCullingAnimation(), nullptr);
    EXPECT_TRUE(m_Animation->GetManagerNode().IsInList());
    DestroyObjectOrComponent(inner);
}
