#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/Filters/RendererTestSupport.h"

#include <gtest/gtest.h>

using RendererTestSupport::ExpectVectorNear;

namespace
{
    class MeshRendererTest : public ::testing::Test
    {
    protected:
        Transform& TransformOf(MeshRenderer& renderer) { return *renderer.GetGameObject()->GetComponent<Transform>(); }

        RendererTestSupport::SceneFixture fixture;
    };
} // namespace

TEST_F(MeshRendererTest, ANonUniformScaleDrawsAPrivateScaledCopy)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    EXPECT_EQ(renderer.GetMeshForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);

    // Slanted normals show whether the copy's normals went through the scale correctly.
    const Vector3f slanted[6] = {{0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f},
                                 {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}};
    mesh->SetNormals(slanted, 6);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshForRendering();
    ASSERT_NE(copy, mesh);
    ASSERT_EQ(copy, renderer.GetScaledMesh());
    EXPECT_EQ(copy->GetHideFlags(), 13u);
    ExpectVectorNear(copy->GetVertices()[2], Vector3f(0, 2, 0));
    // The normal of a surface stretched along y by 2: (0, 0.6 / 2, 0.8), normalised.
    const Vector3f expected = Normalize(Vector3f(0, 0.3f, 0.8f));
    ExpectVectorNear(Normalize(copy->GetNormals()[0]), expected);

    // The same scale, and one that moves by less than 0.00001, keep the copy as it is.
    const Vector3f vertexBefore = copy->GetVertices()[2];
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2.000005f, 1));
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    EXPECT_EQ(copy->GetVertices()[2], vertexBefore) << "not rebuilt";
    TransformOf(renderer).SetLocalScale(Vector3f(1, 3, 1));
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    ExpectVectorNear(copy->GetVertices()[2], Vector3f(0, 3, 0));

    // A uniform scale stays in the matrix: the copy goes.
    const int32_t copyID = copy->GetInstanceID();
    TransformOf(renderer).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(renderer.GetMeshForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(InstanceIDToObject(copyID), nullptr) << "the copy was destroyed";
}

TEST_F(MeshRendererTest, AModifiedMeshRebuildsTheCopy)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshForRendering();
    ASSERT_NE(copy, mesh);
    const Vector3f moved[6] = {{0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {6, 0, 0}, {4, 1, 0}};
    mesh->SetVertices(moved, 6);
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    ExpectVectorNear(copy->GetVertices()[0], Vector3f(0, 10, 0));
}

TEST_F(MeshRendererTest, ADeletedMeshIsNeverTouchedAgain)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2, 1));
    ASSERT_NE(renderer.GetMeshForRendering(), nullptr);
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshForRendering(), nullptr);
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB()) << "without a mesh: a zero box";
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
}

TEST_F(MeshRendererTest, AStaticBatchMemberNeverGetsACopy)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    renderer.SetSubsetIndex(0, 1);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_EQ(renderer.GetMeshForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
}

TEST_F(MeshRendererTest, AnotherMeshMovesTheBoundsOfARegisteredRenderer)
{
    MeshRenderer& renderer = fixture.AddRenderer(nullptr);
    Renderer::UpdateAllDirtyRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(renderer.GetSceneNode().m_WorldAABB, AABB());
    renderer.GetGameObject()->GetComponent<MeshFilter>()->SetSharedMesh(fixture.NewTwoPartMesh());
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Center, Vector3f(3, 0.5f, 0));
}
