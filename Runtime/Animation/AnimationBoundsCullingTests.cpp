// Animation components culled by bounds or by their renderers, with real cameras culling the scene: a component
// animates while a camera sees its box (or one of its renderers) and waits while none does.

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Filters/RendererTestSupport.h"

#include <gtest/gtest.h>

using AnimationTest::ComponentFixture;

namespace
{
    constexpr float kAhead = 10.0f;
    constexpr float kBehind = -10.0f;

    /// The walker's child "Body" moves along x by one unit a second; a camera at the origin looks along +z.
    class AnimationBoundsCullingTest : public ComponentFixture
    {
    protected:
        void SetUp() override
        {
            ComponentFixture::SetUp();
            InstallSceneCulling();
            m_Body = &m_Hierarchy.Node("Body", m_Root);
            Add(AnimationTest::LineClip("walk", 0.0f, 10.0f, 10.0f, "m_LocalPosition.x", "Body"));
            m_Cameras.AddWithTransform();
            m_Root->SetPosition(Vector3f(0.0f, 0.0f, kAhead));
        }

        /// One player frame at the time: the animation step, then the cameras' culling.
        void Frame(double time)
        {
            m_Time->SetTime(time);
            m_Manager->Update();
            ReleaseInvisibleSlots(m_Time->GetCullFrameCount() & 0xFFFF);
            m_Time->IncreaseCullFrameCount();
            m_Cameras.Manager().RenderCameras();
        }

        float BodyX() const { return m_Body->GetLocalPosition().x; }
        size_t Listed() { return m_Scene.Scene().GetBoundsCulledAnimations().size(); }

        RendererTestSupport::SceneFixture m_Scene;
        CameraTest::Cameras m_Cameras{Rectf(0.0f, 0.0f, 64.0f, 64.0f)};
        Transform* m_Body = nullptr;
    };
} // namespace

TEST_F(AnimationBoundsCullingTest, LeavingEveryCameraStopsTheSamplingAndComingBackResumesIt)
{
    m_Animation->SetUserBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_EQ(Listed(), 1u);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList()) << "not seen yet";

    Frame(0.5);
    EXPECT_NEAR(BodyX(), 0.5f, 1e-4f) << "coming into view updates it in that frame";
    Frame(1.0);
    EXPECT_NEAR(BodyX(), 1.0f, 1e-4f);

    m_Root->SetPosition(Vector3f(0.0f, 0.0f, kBehind));
    Frame(2.0);
    EXPECT_NEAR(BodyX(), 2.0f, 1e-4f) << "what the last frame saw still animates";
    Frame(3.0);
    EXPECT_FALSE(m_Animation->IsVisible()) << "no camera saw it in the frame before";
    Frame(4.0);
    Frame(5.0);
    EXPECT_NEAR(BodyX(), 3.0f, 1e-4f) << "unseen, it is not sampled";

    m_Root->SetPosition(Vector3f(0.0f, 0.0f, kAhead));
    Frame(6.0);
    EXPECT_TRUE(m_Animation->IsVisible());
    EXPECT_NEAR(BodyX(), 6.0f, 1e-4f) << "back in view it jumps to where it would have been";
    Frame(6.5);
    EXPECT_NEAR(BodyX(), 6.5f, 1e-4f);
}

TEST_F(AnimationBoundsCullingTest, ClipBoundsAreTakenInTheTransformsSpace)
{
    // The clip's box lies 20 units behind its root: with the root ahead of the camera, the box is behind it.
    static_cast<AnimationClip*>(m_Animation->GetClips()[0])->SetBounds(AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1)));
    m_Animation->SetCullingType(Animation::kCullBasedOnClipBounds);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    Frame(0.5);
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_EQ(BodyX(), 0.0f);

    m_Root->SetPosition(Vector3f(0.0f, 0.0f, 30.0f));
    Frame(1.0);
    EXPECT_TRUE(m_Animation->IsVisible());
    EXPECT_NEAR(BodyX(), 1.0f, 1e-4f);
}

TEST_F(AnimationBoundsCullingTest, TheSceneForgetsAComponentThatCullsOtherwiseOrIsDestroyed)
{
    m_Animation->SetUserBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_EQ(Listed(), 1u);
    m_Animation->SetCullingType(Animation::kCullAlwaysAnimate);
    EXPECT_EQ(Listed(), 0u);

    m_Animation->SetCullingType(Animation::kCullBasedOnUserBounds);
    ASSERT_EQ(Listed(), 1u);
    DestroyObjectOrComponent(m_Animation);
    EXPECT_EQ(Listed(), 0u) << "no entry is left pointing at the destroyed component";
    Frame(1.0);
}

TEST_F(AnimationBoundsCullingTest, ARendererCulledComponentAnimatesWhileACameraSeesItsRenderer)
{
    // A unit triangle on the walker's body, which the clip moves along x.
    Mesh* mesh = m_Scene.NewMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, false);
    Fenra::GameObject& body = *m_Body->GetGameObject();
    ASSERT_NE(::AddComponent(body, MeshFilter::kClassID), nullptr);
    body.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* renderer = static_cast<Renderer*>(::AddComponent(body, MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    Renderer::UpdateAllDirtyRenderers();

    m_Animation->Play("walk", Animation::kStopSameLayer);
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(renderer->GetCullingAnimation(), m_Animation);
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList()) << "not seen yet";

    Frame(0.5);
    EXPECT_TRUE(m_Animation->IsVisible()) << "the camera saw the renderer";
    EXPECT_NEAR(BodyX(), 0.5f, 1e-4f) << "coming into view updates it in that frame";

    m_Root->SetPosition(Vector3f(0.0f, 0.0f, kBehind));
    Frame(1.0);
    Frame(2.0);
    EXPECT_FALSE(m_Animation->IsVisible()) << "no camera saw the renderer in the frame before";
    const float unseenX = BodyX();
    Frame(3.0);
    EXPECT_EQ(BodyX(), unseenX) << "unseen, it is not sampled";
}
