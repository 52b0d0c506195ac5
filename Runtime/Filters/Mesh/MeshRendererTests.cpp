/*
 * Checks which mesh a renderer draws as its scale, mesh and batch membership change, and that a
 * privately scaled copy shades like geometry stretched beforehand. Most tests need no drawing:
 * they change the transform or the mesh, ask GetMeshForRendering for the result and then look at
 * the copy. That order matters, because GetScaledMesh only reports a copy that exists already. The
 * last test renders two squares in one frame and compares their pixels, with normals written out
 * as colours.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using RendererTestSupport::ExpectVectorNear;

namespace
{
    Transform& TransformOf(MeshRenderer& renderer)
    {
        return *renderer.GetGameObject()->GetComponent<Transform>();
    }

    class MeshRendererTest : public ::testing::Test
    {
    protected:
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
    // Only the direction is compared, so the copy's normals need not have unit length.
    ExpectVectorNear(Normalize(copy->GetNormals()[0]), expected);

    // The same scale, and one that moves by less than 0.00001, keep the copy as it is.
    const Vector3f vertexBefore = copy->GetVertices()[2];
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2.000005f, 1));
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    // Compared exactly: a rebuild at 2.000005 would move y by 0.000005, which a near comparison
    // could let through.
    EXPECT_EQ(copy->GetVertices()[2], vertexBefore) << "not rebuilt";
    TransformOf(renderer).SetLocalScale(Vector3f(1, 3, 1));
    // The step from 2 to 3 is past the tolerance, yet the pointer stays the same: the existing
    // copy is refilled, not replaced.
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    ExpectVectorNear(copy->GetVertices()[2], Vector3f(0, 3, 0));

    // A uniform scale stays in the matrix: the copy goes.
    const int32_t copyID = copy->GetInstanceID();
    TransformOf(renderer).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(renderer.GetMeshForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    // Looked up by the ID taken earlier, since the copy pointer no longer refers to a live object.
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
    // The scale stays at 2, so only the mesh change can cause the rebuild: vertex 0 moves to y = 5
    // and comes out at 5 x 2 = 10.
    mesh->SetVertices(moved, 6);
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);
    ExpectVectorNear(copy->GetVertices()[0], Vector3f(0, 10, 0));
}

TEST_F(MeshRendererTest, ADeletedMeshIsNeverTouchedAgain)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 2, 1));
    // Makes the copy exist before the mesh goes, so the checks below also cover a renderer that
    // had one to draw.
    ASSERT_NE(renderer.GetMeshForRendering(), nullptr);
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshForRendering(), nullptr);
    // Starts as a non-zero box so that the comparison fails if GetLocalAABB leaves it unwritten.
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB()) << "without a mesh: a zero box";
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
}

TEST_F(MeshRendererTest, AStaticBatchMemberNeverGetsACopy)
{
    Mesh* mesh = fixture.NewTwoPartMesh();
    MeshRenderer& renderer = fixture.AddRenderer(mesh);
    // This makes the renderer a static-batch member, so the uneven scale set next must not lead to
    // a copy.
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
    // The mesh arrives through the filter after registration, and UpdateAllDirtyRenderers is not
    // called again: the scene node's box has to follow from the assignment itself.
    renderer.GetGameObject()->GetComponent<MeshFilter>()->SetSharedMesh(fixture.NewTwoPartMesh());
    ExpectVectorNear(renderer.GetSceneNode().m_WorldAABB.m_Center, Vector3f(3, 0.5f, 0));
}

namespace
{
    /// Colours each fragment by its world-space normal: n x 0.5 + 0.5.
    const char* const kNormalColourShader =
        "Shader \"Test/Normals\" { SubShader { Pass { Program \"vp\" { SubProgram {\n"
        "\"!!GLES\n"
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec3 _glesNormal;\n"
        "uniform mat4 glstate_matrix_mvp;\n"
        "uniform mat4 _Object2World;\n"
        "varying lowp vec4 xlv_COLOR;\n"
        "void main() {\n"
        "  vec3 n = normalize(mat3(_Object2World) * _glesNormal);\n"
        "  xlv_COLOR = vec4(n * 0.5 + 0.5, 1.0);\n"
        "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "varying lowp vec4 xlv_COLOR;\n"
        "void main() { gl_FragColor = xlv_COLOR; }\n"
        "#endif\n"
        "\" } } } } }\n";

    class MeshRendererDrawTest : public RenderLoopTest::WorldTest
    {
    protected:
        /// A unit square facing the camera whose normals all are `normal`, its positions scaled by `scale`.
        Mesh* Square(const Vector3f& scale, const Vector3f& normal)
        {
            Mesh* mesh = m_World->Square(1.0f);
            // Works on its own copy of the positions; the mesh changes only through SetVertices
            // below. The normal is not adjusted for the scale, so the caller passes the one it
            // wants.
            std::vector<Vector3f> positions = mesh->GetVertices();
            for (Vector3f& position : positions)
                position = Scale(position, scale);
            const Vector3f normals[4] = {normal, normal, normal, normal};
            mesh->SetVertices(positions.data(), 4);
            mesh->SetNormals(normals, 4);
            return mesh;
        }

        static std::vector<uint8_t> Rgb(const std::vector<uint8_t>& rgba) { return {rgba[0], rgba[1], rgba[2]}; }
    };
} // namespace

TEST_F(MeshRendererDrawTest, AScaledCopyLightsLikeTheMeshBakedAtThatScale)
{
    // Both squares share one material, so a difference in colour can come only from their meshes
    // and matrices.
    Material& material = m_World->MakeMaterial(kNormalColourShader);
    // Slanted normals: how a stretch along y turns them shows in green.
    const Vector3f slanted(0.0f, 0.6f, -0.8f);
    MeshRenderer& scaled = m_World->AddRenderer(Square(Vector3f(1, 1, 1), slanted), Vector3f(-1, 0, 3), {&material});
    TransformOf(scaled).SetLocalScale(Vector3f(1, 2, 1));
    // The same shape with the stretch baked in, and the normal a surface stretched by 2 along y has.
    const Vector3f stretched = Normalize(Vector3f(0.0f, 0.3f, -0.8f));
    m_World->AddRenderer(Square(Vector3f(1, 2, 1), stretched), Vector3f(1, 0, 3), {&material});
    m_World->AddCamera();
    m_World->Frame();
    ASSERT_NE(scaled.GetScaledMesh(), nullptr) << "drawn through its private copy";

    // Square centres at x = -1 and 1, three units ahead in the 60-degree view of 64 pixels.
    const std::vector<uint8_t> fromCopy = Rgb(Pixel(14, 32));
    // At depth 3 half the view is 3 x tan 30 = 1.73 wide, so x = 1 lands 32 / 1.73 = 18.5 pixels
    // from the middle: near column 14 on the left and 50 on the right.
    const std::vector<uint8_t> baked = Rgb(Pixel(50, 32));
    // Repeats the shader's n x 0.5 + 0.5 and rounds to a byte. The stretched y of 0.351 gives 172
    // and the unturned 0.6 gives 204, a gap of 32 against the limit of 20 below.
    auto channel = [](float n) { return static_cast<uint8_t>((n * 0.5f + 0.5f) * 255.0f + 0.5f); };
    GLES20ProgramTestSupport::ExpectPixelNear(baked, {channel(0), channel(stretched.y), channel(stretched.z)}, 2);
    GLES20ProgramTestSupport::ExpectPixelNear(fromCopy, baked, 1);
    // Normals carried through the unscaled matrix as they were would show the unturned slant.
    EXPECT_GT(std::abs(fromCopy[1] - channel(slanted.y)), 20);
}
