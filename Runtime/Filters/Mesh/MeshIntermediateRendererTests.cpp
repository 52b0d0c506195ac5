/*
 * Checks one-frame renderers from creation through culling and drawing to their return to the
 * pool. RedSquare makes them, AddIntermediateRenderer queues them for one camera or for all, and
 * clearing the queues releases them. Tests that look at visibility run the world's frame directly
 * and inspect the cameras before the queues are emptied. The pool is static and carries over
 * between tests, so its size is compared only with an earlier reading.
 */
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    const char* const kUnlitRed = "Shader \"Test/UnlitRed\" { SubShader { Pass { Color (1,0,0,1) } } }";

    class MeshIntermediateRendererTest : public RenderLoopTest::WorldTest
    {
    protected:
        void TearDown() override
        {
            // Queued renderers are released while the world that made their mesh and material
            // still exists.
            ClearIntermediateRenderers();
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A red square 4 m in front of the origin, as a one-frame renderer.
        MeshIntermediateRenderer* RedSquare(int layer = 0)
        {
            // The square and its material are made on first use and shared by all later squares of
            // the same test.
            if (m_Square == nullptr)
            {
                m_Square = m_World->Square(2.0f);
                m_Material = &m_World->MakeMaterial(kUnlitRed);
            }
            Matrix4x4f matrix;
            matrix.SetTranslate(Vector3f(0.0f, 0.0f, 4.0f));
            return MeshIntermediateRenderer::Create(matrix, m_Square, m_Material, layer, false, true, 0);
        }

        // Compares slot addresses, so it has to be asked after the cameras have culled and before
        // the queues are cleared, while the renderer is still in use.
        static bool Sees(const Camera& camera, MeshIntermediateRenderer* renderer)
        {
            const std::vector<SceneSlot*>& visible = camera.GetVisibleRenderers();
            return std::find(visible.begin(), visible.end(), &renderer->GetSlot()) != visible.end();
        }

        /// The player's frame with the end of frame that empties the queues.
        void Frame()
        {
            m_World->Frame();
            ClearIntermediateRenderers();
        }

        Mesh* m_Square = nullptr;
        Material* m_Material = nullptr;
    };
} // namespace

TEST_F(MeshIntermediateRendererTest, OneQueuedForACameraIsDrawnByThatCameraOnlyOnceAndGoneTheNextFrame)
{
    Camera& a = m_World->AddCamera();
    Camera& b = m_World->AddCamera();
    // The greater depth makes B draw after A, so B's output would be the last to touch the pixel.
    b.SetDepth(1.0f);
    // B clears nothing and draws over A's picture: only A may put the square there.
    b.SetClearFlags(CameraClearFlags::Nothing);
    MeshIntermediateRenderer* square = RedSquare();
    AddIntermediateRenderer(square, &a);
    EXPECT_EQ(GetQueuedIntermediateRendererCount(), 1);

    // The world's own frame is used instead of Frame(), which would empty the queue before
    // visibility could be checked.
    m_World->Frame();
    EXPECT_TRUE(Sees(a, square));
    EXPECT_FALSE(Sees(b, square));
    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{255, 0, 0, 255}));
    ClearIntermediateRenderers();
    EXPECT_EQ(GetQueuedIntermediateRendererCount(), 0);

    // Nothing is queued now, so A sees nothing and its clear leaves the pixel black.
    Frame();
    EXPECT_TRUE(a.GetVisibleRenderers().empty());
    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(MeshIntermediateRendererTest, OneQueuedWithoutACameraIsSeenByEveryCameraWhoseMaskHasItsLayer)
{
    Camera& a = m_World->AddCamera();
    Camera& b = m_World->AddCamera();
    Camera& c = m_World->AddCamera();
    // Every bit but bit 8 is set, so C misses exactly the layer the square is on, while A and B
    // keep their default masks.
    c.SetCullingMask(~(1u << 8));
    MeshIntermediateRenderer* square = RedSquare(8);
    AddIntermediateRenderer(square, nullptr);
    m_World->Frame();
    EXPECT_TRUE(Sees(a, square));
    EXPECT_TRUE(Sees(b, square));
    EXPECT_FALSE(Sees(c, square));
}

TEST_F(MeshIntermediateRendererTest, ALayerOutsideTheMaskRangeIsZeroAndASubMeshOutOfRangeIsTheFirst)
{
    // Called for its side effect: it fills m_Square and m_Material, which the cases below pass to
    // Create themselves.
    RedSquare();
    const struct
    {
        int layer;
        int subMesh;
        int expectedLayer;
        // Layer 31 is the last one kept; 32 and -1 fall back to 0. The square has a single
        // sub-mesh, so sub-mesh 1 is already out of range, as is -2.
        int expectedSubMesh;
    } cases[] = {{5, 0, 5, 0}, {31, 0, 31, 0}, {32, 0, 0, 0}, {-1, 0, 0, 0}, {3, 1, 3, 0}, {3, -2, 3, 0}};
    for (const auto& c : cases)
    {
        MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(
            Matrix4x4f::identity, m_Square, m_Material, c.layer, true, true, c.subMesh);
        EXPECT_EQ(renderer->GetLayer(), c.expectedLayer) << c.layer;
        EXPECT_EQ(renderer->GetSubsetIndex(0), c.expectedSubMesh) << c.subMesh;
        // Queued so that TearDown's clearing gives the renderer back to the pool.
        AddIntermediateRenderer(renderer, nullptr);
    }
}

TEST_F(MeshIntermediateRendererTest, TheWorldBoundsAreTheMeshBoundsThroughTheMatrixAndThePoolIsReused)
{
    Camera& camera = m_World->AddCamera();
    // Warm the pool, then a steady stream of four a frame takes nothing new.
    for (int i = 0; i < 4; ++i)
        AddIntermediateRenderer(RedSquare(), &camera);
    Frame();
    // Read after a frame has returned all four renderers, so at least four are free and each later
    // frame of four can be served without growth.
    const int poolSize = MeshIntermediateRenderer::GetPoolSize();
    for (int frame = 0; frame < 3; ++frame)
    {
        for (int i = 0; i < 4; ++i)
            AddIntermediateRenderer(RedSquare(), &camera);
        Frame();
    }
    EXPECT_EQ(MeshIntermediateRenderer::GetPoolSize(), poolSize);
    MeshIntermediateRenderer* square = RedSquare();
    // The mesh is centred on its origin and 2 units wide: the matrix moves the centre to z = 4,
    // and half the width gives an extent of 1.
    EXPECT_NEAR(square->GetWorldBounds().m_Center.z, 4.0f, 1e-5f);
    EXPECT_NEAR(square->GetWorldBounds().m_Extent.x, 1.0f, 1e-5f);
    AddIntermediateRenderer(square, &camera);
}

TEST_F(MeshIntermediateRendererTest, LightmapIndicesOfMinusOneToTwoHundredFiftyFiveAreKeptOthersReadAsNone)
{
    ScopedLogRecorder log;
    const struct
    {
        int given;
        int read;
        // -1 is the regular value for no lightmap and passes silently. 256 and -2 also read back
        // as -1, but each logs one message.
        bool reported;
    } cases[] = {{-1, -1, false}, {0, 0, false},  {200, 200, false}, {253, 253, false},
                 {256, -1, true}, {-2, -1, true}, {1000, -1, true}};
    for (const auto& c : cases)
    {
        // The recorder keeps counting across cases, so each case is judged by the difference from
        // this value.
        const int before = log.Count("Lightmap index must be less than 256");
        MeshIntermediateRenderer* renderer = RedSquare();
        renderer->SetLightmapIndex(c.given);
        EXPECT_EQ(renderer->GetLightmapIndex(), c.read) << c.given;
        EXPECT_EQ(log.Count("Lightmap index must be less than 256") - before, c.reported ? 1 : 0) << c.given;
        AddIntermediateRenderer(renderer, nullptr);
    }
}
