// One-frame mesh renderers on the headless device: what they draw and for which cameras, how long they live, and
// what a destroyed mesh or a bad index leaves of them. Pixels of the 64 x 64 window are read back after a frame.

#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    const char* const kFlatShader = "Shader \"Test/Flat\" {\n"
                                    " Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
                                    " SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] "
                                    "combine constant } } }\n"
                                    "}\n";

    const std::vector<uint8_t> kBlack{0, 0, 0};
    const std::vector<uint8_t> kRed{255, 0, 0};
    const std::vector<uint8_t> kGreen{0, 255, 0};

    /// Window pixels of the centres of things at x = -1.2, 0 and 1.2, four units ahead of a full-window camera.
    constexpr int kLeftX = 15;
    constexpr int kCentreX = 32;
    constexpr int kRightX = 48;
    constexpr int kMiddleY = 32;

    class MeshIntermediateRendererTest : public RenderLoopTest::WorldTest
    {
    protected:
        void TearDown() override
        {
            // Whatever a test left queued goes before its meshes and cameras.
            ClearIntermediateRenderersAtFrameEnd();
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A frame as the player runs it: the cameras render, then the frame's one-frame renderers go.
        void Frame()
        {
            m_World->Frame();
            m_Shot.clear();
            for (int x : {kLeftX, kCentreX, kRightX})
            {
                const std::vector<uint8_t> rgba = Pixel(x, kMiddleY);
                m_Shot.push_back({rgba[0], rgba[1], rgba[2]});
            }
            ClearIntermediateRenderersAtFrameEnd();
        }

        /// The left, centre and right pixels of the last frame.
        std::vector<uint8_t> Left() const { return m_Shot[0]; }
        std::vector<uint8_t> Centre() const { return m_Shot[1]; }
        std::vector<uint8_t> Right() const { return m_Shot[2]; }

        Material& Flat(const ColorRGBAf& color) { return m_World->MakeMaterial(kFlatShader, color); }

        static Matrix4x4f At(float x, float z = 4.0f)
        {
            Matrix4x4f matrix;
            matrix.SetTR(Vector3f(x, 0.0f, z), Quaternionf());
            return matrix;
        }

        /// Two unit squares four units ahead: sub-mesh 0 on the left (x = -1.2), sub-mesh 1 on the right (1.2).
        Mesh* TwoSquares()
        {
            Mesh* mesh = m_World->renderers.NewMesh();
            std::vector<Vector3f> positions;
            for (float x : {-1.2f, 1.2f})
                for (const Vector3f& corner : {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0),
                                               Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0)})
                    positions.push_back(corner + Vector3f(x, 0.0f, 0.0f));
            mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
            mesh->SetSubMeshCount(2);
            const uint32_t left[6] = {0, 2, 1, 1, 2, 3};
            const uint32_t right[6] = {4, 6, 5, 5, 6, 7};
            mesh->SetIndices(left, 6, 0, false);
            mesh->SetIndices(right, 6, 1, false);
            return mesh;
        }

        static MeshIntermediateRenderer* Queue(const Matrix4x4f& matrix, Mesh* mesh, Material& material,
                                               Camera* camera = nullptr, int layer = 0, int subMesh = 0)
        {
            MeshIntermediateRenderer* renderer =
                MeshIntermediateRenderer::Create(matrix, mesh, &material, layer, true, true, subMesh);
            AddIntermediateRenderer(renderer, camera);
            return renderer;
        }

        std::vector<std::vector<uint8_t>> m_Shot;
    };
} // namespace

TEST_F(MeshIntermediateRendererTest, ASubMeshIndexTheMeshDoesNotHaveDrawsSubMeshZero)
{
    struct Case
    {
        int given;
        int drawn;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}, {-1, 0}};
    Mesh* mesh = TwoSquares();
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    m_World->AddCamera();
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer = Queue(At(0.0f, 4.0f), mesh, red, nullptr, 0, c.given);
        EXPECT_EQ(renderer->GetSubMeshIndex(), c.drawn) << "given " << c.given;
        Frame();
        EXPECT_EQ(Left(), c.drawn == 0 ? kRed : kBlack) << "given " << c.given;
        EXPECT_EQ(Right(), c.drawn == 1 ? kRed : kBlack) << "given " << c.given;
    }
}

TEST_F(MeshIntermediateRendererTest, ALayerOutsideTheThirtyTwoIsLayerZero)
{
    struct Case
    {
        int given;
        int layer;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {31, 31}, {32, 0}, {40, 0}, {-3, 0}};
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer = Queue(At(0.0f), mesh, red, nullptr, c.given);
        EXPECT_EQ(renderer->GetLayer(), c.layer) << "given " << c.given;
        EXPECT_EQ(renderer->GetLayerMask(), 1u << c.layer) << "given " << c.given;
        EXPECT_EQ(renderer->GetSceneNode().m_Layer, c.layer) << "culling tests the same layer";
    }

    // A camera that sees layer 0 only draws the renderer given layer 40.
    ClearIntermediateRenderersAtFrameEnd();
    Camera& camera = m_World->AddCamera();
    camera.SetCullingMask(1u);
    Queue(At(0.0f), mesh, red, nullptr, 40);
    Frame();
    EXPECT_EQ(Centre(), kRed);
    camera.SetCullingMask(~1u);
    Queue(At(0.0f), mesh, red, nullptr, 40);
    Frame();
    EXPECT_EQ(Centre(), kBlack) << "a camera without layer 0 leaves it out";
}

TEST_F(MeshIntermediateRendererTest, AMeshDestroyedBeforeTheCamerasRenderDrawsNothing)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    m_World->AddCamera();
    MeshIntermediateRenderer* renderer = Queue(At(0.0f), mesh, red);
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(renderer->GetMesh(), nullptr) << "the mesh let its one-frame users go";
    AABB local;
    renderer->GetLocalAABB(local);
    EXPECT_EQ(local.m_Extent, Vector3f(0, 0, 0));
    Frame();
    EXPECT_EQ(Centre(), kBlack);
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);
}

TEST_F(MeshIntermediateRendererTest, ASceneWideRendererIsDrawnByEveryCameraOfTheFrameAndGoneInTheNext)
{
    Camera& left = m_World->AddCamera();
    left.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera& right = m_World->AddCamera();
    right.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));

    Queue(At(0.0f), mesh, red);
    EXPECT_EQ(GetSceneIntermediateRenderers().GetRenderers().size(), 1u);
    Frame();
    // Each half-window camera shows the square in its own centre.
    EXPECT_EQ(Pixel(16, kMiddleY), (std::vector<uint8_t>{255, 0, 0, 255})) << "the left camera";
    EXPECT_EQ(Pixel(48, kMiddleY), (std::vector<uint8_t>{255, 0, 0, 255})) << "the right camera";
    EXPECT_TRUE(GetSceneIntermediateRenderers().IsEmpty());
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);

    Frame();
    EXPECT_EQ(Pixel(16, kMiddleY), (std::vector<uint8_t>{0, 0, 0, 255})) << "not queued again, not drawn";
    EXPECT_EQ(Pixel(48, kMiddleY), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(MeshIntermediateRendererTest, ACameraBoundRendererIsDrawnByItsCameraOnly)
{
    Camera& left = m_World->AddCamera();
    left.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera& right = m_World->AddCamera();
    right.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    Mesh* mesh = m_World->Square(1.0f);
    Material& green = Flat(ColorRGBAf(0, 1, 0, 1));

    Queue(At(0.0f), mesh, green, &right);
    EXPECT_TRUE(GetSceneIntermediateRenderers().IsEmpty()) << "a camera's renderer is not the scene's";
    Frame();
    EXPECT_EQ(Pixel(16, kMiddleY), (std::vector<uint8_t>{0, 0, 0, 255})) << "the other camera";
    EXPECT_EQ(Pixel(48, kMiddleY), (std::vector<uint8_t>{0, 255, 0, 255})) << "its camera";
    EXPECT_TRUE(right.GetIntermediateRenderers().IsEmpty()) << "emptied at the end of its camera's render";
}

TEST_F(MeshIntermediateRendererTest, WorldBoundsAreTheMeshBoundsThroughTheMatrix)
{
    Mesh* mesh = TwoSquares();
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(3.0f, -2.0f, 7.0f), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f),
                  Vector3f(2.0f, 1.0f, 0.5f));
    MeshIntermediateRenderer* renderer = Queue(matrix, mesh, red);

    AABB expected;
    TransformAABBByMatrix(mesh->GetBounds(), matrix, expected);
    const AABB& world = renderer->GetSceneNode().m_WorldAABB;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(world.m_Center[axis], expected.m_Center[axis], 1e-5f) << "axis " << axis;
        EXPECT_NEAR(world.m_Extent[axis], expected.m_Extent[axis], 1e-5f) << "axis " << axis;
    }
    AABB asked;
    renderer->GetWorldAABB(asked);
    EXPECT_EQ(asked.m_Center, world.m_Center);

    // The slot the render loops read: the matrix as given, the mesh's own bounds, no scale to undo.
    SceneSlot& slot = *renderer->GetSceneNode().m_Slot;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(slot.worldMatrix[i], matrix[i]) << "matrix element " << i;
    EXPECT_EQ(slot.bounds.m_Center, mesh->GetBounds().m_Center);
    EXPECT_EQ(slot.bounds.m_Extent, mesh->GetBounds().m_Extent);
    EXPECT_EQ(slot.inverseScale, 1.0f);
    EXPECT_EQ(slot.owner, &renderer->GetSceneNode());

    Vector3f position;
    Quaternionf rotation;
    renderer->GetPositionAndRotation(position, rotation);
    EXPECT_EQ(position, Vector3f(3.0f, -2.0f, 7.0f));
}

TEST_F(MeshIntermediateRendererTest, APropertyBlockIsLaidOverTheMaterial)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    m_World->AddCamera();
    MaterialPropertyBlock block;
    block.AddVector(FastPropertyName("_Color"), Vector4f(0, 1, 0, 1));

    MeshIntermediateRenderer* renderer = Queue(At(0.0f), mesh, red);
    renderer->SetPropertyBlock(block);
    // The caller may reuse its block at once: the renderer keeps a copy.
    block.Clear();
    EXPECT_TRUE(renderer->HasCustomProperties());
    Frame();
    EXPECT_EQ(Centre(), kGreen);

    Queue(At(0.0f), mesh, red);
    Frame();
    EXPECT_EQ(Centre(), kGreen) << "the block's values stay in the shared material, as with mesh renderers";
}

TEST_F(MeshIntermediateRendererTest, ThePoolHandsItsElementsBackAndReusesThem)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    // More than one 65536-byte block of elements.
    const int count = 65536 / static_cast<int>(IntermediateRenderer::kPoolElementSize) * 2 + 3;
    IntermediateRenderer* last = nullptr;
    for (int i = 0; i < count; ++i)
        last = Queue(At(0.0f), mesh, red);
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), count);
    ClearIntermediateRenderersAtFrameEnd();
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);
    EXPECT_EQ(Queue(At(0.0f), mesh, red), last) << "the last element freed is the first reused";
}

TEST_F(MeshIntermediateRendererTest, RenderersOfACameraThatDidNotRenderGoAtTheFrameEnd)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    Camera& camera = m_World->AddCamera();
    camera.SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        Queue(At(0.0f), mesh, red, &camera);
    Frame();
    EXPECT_TRUE(camera.GetIntermediateRenderers().IsEmpty()) << "they do not pile up on a camera that never renders";
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);

    // Rendered by hand in the same frame, a disabled camera still draws them.
    Queue(At(0.0f), mesh, red, &camera);
    camera.CustomCull(camera.GetPosition(), nullptr, true, true);
    camera.Render(CameraRenderFlags::kRenderDisabled | CameraRenderFlags::kSetupTarget);
    EXPECT_EQ(Pixel(kCentreX, kMiddleY), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_TRUE(camera.GetIntermediateRenderers().IsEmpty());
}

TEST_F(MeshIntermediateRendererTest, WhatACameraQueuesAfterItsRenderWaitsForItsNextRender)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    Camera& camera = m_World->AddCamera();
    m_World->Frame();
    Queue(At(0.0f), mesh, red, &camera);
    ClearIntermediateRenderersAtFrameEnd();
    EXPECT_EQ(camera.GetIntermediateRenderers().GetRenderers().size(), 1u) << "its camera rendered in this frame";
    Frame();
    EXPECT_EQ(Centre(), kRed) << "drawn by the next render";
    EXPECT_TRUE(camera.GetIntermediateRenderers().IsEmpty());
}

TEST_F(MeshIntermediateRendererTest, ADestroyedCameraTakesItsRenderersWithIt)
{
    Mesh* mesh = m_World->Square(1.0f);
    Material& red = Flat(ColorRGBAf(1, 0, 0, 1));
    Camera& camera = m_World->AddCamera();
    Queue(At(0.0f), mesh, red, &camera);
    Queue(At(0.0f), mesh, red, &camera);
    DestroyGameObjectHierarchy(*camera.GetGameObject());
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);
    ClearIntermediateRenderersAtFrameEnd();
}
