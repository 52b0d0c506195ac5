// Meshes on a real device: the lazy upload of the mesh's buffer and the sub-mesh draw, on the headless context.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

using GLES20TestSupport::kSize;

namespace
{
    ChannelAssigns PositionAndColor()
    {
        ChannelAssigns channels;
        channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        channels.Bind(ShaderChannel::Color, VertexComponent::Color);
        return channels;
    }

    // Exact comparison without tolerance: a matrix that was saved and put back must match bit for
    // bit, while one that was recomputed might not.
    bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (a.Get(row, column) != b.Get(row, column))
                    return false;
        return true;
    }

    // Counts full and partial buffer writes together, so zero means that neither kind took place.
    int Uploads(const GLES20CallRecorder& recorder)
    {
        return recorder.Count(GLES20Function::BufferData) + recorder.Count(GLES20Function::BufferSubData);
    }
} // namespace

class MeshDrawTest : public GLES20DrawTest
{
protected:
    void SetUp() override
    {
        GLES20DrawTest::SetUp();
        ObjectTest::StartClassRegistry();
    }
    // Meshes go before the base fixture's teardown, because a mesh that was drawn has a buffer on
    // the device.
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            Object::DeleteWithAllocator(mesh);
        m_Meshes.clear();
        GLES20DrawTest::TearDown();
    }

    // The fixture keeps the pointer and deletes the mesh in TearDown, so a test must not delete
    // it.
    Mesh* NewMesh()
    {
        m_Meshes.push_back(ObjectTest::Create<Mesh>(Mesh::kClassID));
        return m_Meshes.back();
    }

    /// Two clip-space triangles per sub-mesh: sub-mesh i covers the i-th third of the target, left to right.
    Mesh* NewThreeBandMesh()
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colors;
        const ColorRGBA32 bandColors[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        for (int band = 0; band < 3; ++band)
        {
            // Clip space is 2 wide, so each band takes 2/3 of it: band 1 runs from -1/3 to 1/3.
            const float left = -1.0f + band * (2.0f / 3.0f);
            const float right = left + 2.0f / 3.0f;
            for (const Vector3f& corner :
                 {Vector3f(left, -1, 0), Vector3f(right, -1, 0), Vector3f(left, 1, 0), Vector3f(right, 1, 0)})
            {
                positions.push_back(corner);
                colors.push_back(bandColors[band]);
            }
        }
        mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
        mesh->SetColors32(colors.data(), static_cast<int>(colors.size()));
        // Makes the three sub-meshes before SetIndices fills them by number.
        mesh->SetSubMeshCount(3);
        for (uint32_t band = 0; band < 3; ++band)
        {
            const uint32_t b = band * 4;
            // Four corners per band, none shared with its neighbours, so colours don't blend
            // across an edge. Band 1 gives 4, 5, 6 and 6, 5, 7, both counter-clockwise.
            const uint32_t indices[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            mesh->SetIndices(indices, 6, band, false);
        }
        return mesh;
    }

    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshDrawTest, UploadsAreLazyAndCoverEveryChannelAskedSoFar)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetVertices(positions, 3);
    mesh->SetUV(uv, 3);
    const uint16_t indices[3] = {0, 1, 2};
    mesh->SetIndices16(indices, 3, 0, false);

    // Starts non-zero, so the check for 0 proves that the call wrote the result.
    uint32_t unavailable = 0xFF;
    VBO* vbo = mesh->GetSharedVBO(MeshChannel::kVertex | MeshChannel::kUV1, unavailable);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(unavailable, 0u) << "uv feeds the second set";
    EXPECT_EQ(vbo->GetStride(), 12u + 8u) << "position and uv1 (from uv)";
    EXPECT_FALSE(mesh->AreVerticesDirty());

    EXPECT_TRUE(mesh->GetColors().empty());
    // Asks for colour alone, yet the mesh itself changes: its empty colour channel is filled, one
    // white entry per vertex.
    mesh->GetSharedVBO(MeshChannel::kColor, unavailable);
    EXPECT_EQ(unavailable, 0u);
    ASSERT_EQ(mesh->GetColors().size(), 3u) << "a colourless mesh is filled with white";
    EXPECT_EQ(mesh->GetColors()[2], ColorRGBA32(255, 255, 255, 255));
    // 24 bytes: position and uv1 remain although this call didn't name them. A buffer cut down to
    // the latest request would have to be rebuilt whenever two users with different needs took
    // turns.
    EXPECT_EQ(vbo->GetStride(), 12u + 4u + 8u) << "the earlier channels stay in the upload";

    // Started after the earlier uploads, so only the next request is counted.
    GLES20CallRecorder recorder;
    EXPECT_EQ(mesh->GetSharedVBO(MeshChannel::kVertex, unavailable), vbo);
    EXPECT_EQ(Uploads(recorder), 0) << "a subset with nothing dirty uploads nothing";

    // The same number of positions again dirties the vertices only, and keeps the bounds.
    const AABB bounds = mesh->GetBounds();
    mesh->SetVertices(positions, 3);
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_FALSE(mesh->AreIndicesDirty());
    EXPECT_EQ(mesh->GetBounds().m_Extent, bounds.m_Extent);

    // Emptying a channel dirties the vertices, so the next upload reports it missing.
    mesh->GetSharedVBO(MeshChannel::kVertex, unavailable);
    EXPECT_TRUE(mesh->SetUV(nullptr, 0));
    EXPECT_TRUE(mesh->AreVerticesDirty());
    // Unlike colour, a missing uv is not filled in but reported. Only its bit is set, as positions
    // are still there.
    mesh->GetSharedVBO(MeshChannel::kVertex | MeshChannel::kUV, unavailable);
    EXPECT_EQ(unavailable, MeshChannel::kUV);
}

TEST_F(MeshDrawTest, GrowingVerticesDirtiesBoth)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    mesh->SetVertices(positions, 3);
    const uint16_t indices[3] = {0, 1, 2};
    mesh->SetIndices16(indices, 3, 0, false);
    uint32_t unavailable = 0;
    ASSERT_NE(mesh->GetSharedVBO(MeshChannel::kVertex, unavailable), nullptr);
    ASSERT_FALSE(mesh->AreVerticesDirty());
    ASSERT_FALSE(mesh->AreIndicesDirty());
    // Going from 3 to 5 vertices marks the indices as well, although no index changed. Setting the
    // same number again, as in the test above, leaves them clean.
    mesh->SetVertices(positions, 5);
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_TRUE(mesh->AreIndicesDirty());
}

TEST_F(MeshDrawTest, AnIndexPastTheLastSubMeshDrawsTheLastOne)
{
    UseColorProgram();
    Mesh* mesh = NewThreeBandMesh();
    // Index 7 of three sub-meshes is taken as 2, the blue band. The three pixels are the middles
    // of the bands, so the black ones show that the others were not drawn.
    DrawMeshSubset(PositionAndColor(), *mesh, 7);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 6, kSize / 2), Rgba(0, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 2, kSize / 2), Rgba(0, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 5 / 6, kSize / 2), Rgba(0, 0, 255, 255));
}

TEST_F(MeshDrawTest, DrawMeshNowDrawsEverySubMeshAndRestoresTheMatrices)
{
    UseColorProgram();
    Mesh* mesh = NewThreeBandMesh();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.25f, 0, 0));
    m_Device->SetViewMatrix(view);
    // Copied by value, because the getter returns a pointer to the device's own matrix, which the
    // draw may change.
    const Matrix4x4f world = *m_Device->GetWorldMatrix();
    // Sub-mesh -1 stands for all of them.
    DrawMeshNowMatrix(PositionAndColor(), *mesh, Matrix4x4f(), -1);
    EXPECT_TRUE(SameMatrix(*m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(*m_Device->GetWorldMatrix(), world));
    // Shifted a quarter of the way right by the view: the left edge stays clear.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(1, kSize / 2), Rgba(0, 0, 0, 255));
    // The view moves the red band to -0.75 up to about -0.08, which is 0.125 to 0.46 of the width,
    // so one third falls well inside it. Two thirds falls inside green in the same way.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 3, kSize / 2), Rgba(255, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 2 / 3, kSize / 2), Rgba(0, 255, 0, 255));
}

TEST_F(MeshDrawTest, DrawMeshNowDrawsThroughTheViewAScriptGaveTheCurrentCamera)
{
    UseColorProgram();
    Mesh* mesh = NewThreeBandMesh();
    CameraTest::Cameras cameras(Rectf(0.0f, 0.0f, static_cast<float>(kSize), static_cast<float>(kSize)));
    Camera& camera = cameras.AddWithTransform();
    Matrix4x4f scriptView;
    scriptView.SetTranslate(Vector3f(-0.25f, 0, 0));
    // Set directly on the camera and different from what its transform would give, so the picture
    // tells which of the two was used.
    camera.SetWorldToCameraMatrix(scriptView);
    cameras.Manager().SetCurrentCamera(&camera);
    // Read once the camera is current, so the later comparison covers the draw itself.
    const Matrix4x4f deviceView = *m_Device->GetViewMatrix();
    DrawMeshNowMatrix(PositionAndColor(), *mesh, Matrix4x4f(), -1);
    cameras.Manager().SetCurrentCamera(nullptr);
    EXPECT_TRUE(SameMatrix(*m_Device->GetViewMatrix(), deviceView)) << "the device's view is restored";
    // Shifted a quarter of the way left by the camera's view, not its transform's: the right edge stays clear.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize - 2, kSize / 2), Rgba(0, 0, 0, 255));
    // Just left of one third, this pixel would be red without the shift. Moved by -0.25, green
    // covers about 0.21 to 0.54 of the width and reaches it.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 3 - 2, kSize / 2), Rgba(0, 255, 0, 255));
}
