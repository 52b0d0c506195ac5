// Batching on a real headless device: the batch builder's indices, dynamic runs and their limits, static runs
// through the shared index buffer, the collector's flushing and what it draws at once, and a missing channel.

#include "Runtime/Camera/RenderLoops/BatchRendering.h"

#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "tests/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using GLES20TestSupport::kSize;

namespace
{
    /// Draws every fragment white, whatever the vertex carries.
    class WhiteProgramProvider : public GLES20DrawProgramProvider
    {
    public:
        // If the shaders fail to build, m_Program stays 0 and the matrix table stays empty. A test
        // must therefore check IsValid() before giving the provider to the device.
        WhiteProgramProvider()
        {
            m_Program =
                GLES20TestSupport::BuildProgram("attribute vec4 _glesVertex;\n"
                                                "uniform mat4 glstate_matrix_mvp;\n"
                                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n",
                                                "precision mediump float;\n"
                                                "void main() { gl_FragColor = vec4(1.0); }\n");
            if (m_Program != 0)
                FindDeviceMatrix(m_Table, "glstate_matrix_mvp",
                                 gGLES2.GetUniformLocation(m_Program, "glstate_matrix_mvp"), 4, 4);
        }
        // The GL entry points may be unloaded by the time the provider dies, so they are checked
        // before the call. A program of 0 needs no check of its own, because glDeleteProgram
        // ignores it.
        ~WhiteProgramProvider() override
        {
            if (AreGLES20FunctionsLoaded())
                gGLES2.DeleteProgram(m_Program);
        }
        bool IsValid() const { return m_Program != 0; }
        // Ignores the GPU program and property sheet it is handed: whatever the material asks for,
        // the draw runs with this program. The returned table belongs to the provider, so the
        // provider has to outlive the draw.
        const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram*,
                                                   const Tintforge::PropertySheet*) override
        {
            device.BindProgram(m_Program);
            return &m_Table;
        }

    private:
        GLuint m_Program = 0;
        DeviceMatrixParamTable m_Table;
    };

    // Binds each source to its default target. A test that uses a BatchCollector keeps the result
    // in a named variable, because the collector stores a pointer to the assignment between calls;
    // RenderMultiple takes a reference for one call, so a temporary will do there.
    ChannelAssigns Channels(std::initializer_list<ShaderChannel> sources)
    {
        ChannelAssigns channels;
        for (ShaderChannel source : sources)
            channels.Bind(source, GetDefaultTargetForChannel(source));
        return channels;
    }

    Matrix4x4f Translation(float x, float y)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(x, y, 0));
        return matrix;
    }
} // namespace

class BatchRenderingTest : public GLES20DrawTest
{
protected:
    // The base class may leave m_Device null. Nothing further is set up in that case, and TearDown
    // tests the same pointer so that it undoes just what was made here.
    void SetUp() override
    {
        GLES20DrawTest::SetUp();
        if (m_Device == nullptr)
            return;
        fixture = std::make_unique<RendererTestSupport::SceneFixture>();
        settings = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
        SetGameManager(ManagerSlot::kBuildSettings, settings);
        // Dynamic batching is switched on for each test, so a test that expects separate draws has
        // to bring about another reason for them or switch it off itself.
        settings->SetEnableDynamicBatching(true);
    }
    // The settings and the scene go before the base class tears down, while the device is still
    // there. Left to the unique_ptr's destructor, the scene would be released after the base
    // TearDown had run.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyObjectImmediate(settings);
            fixture.reset();
        }
        GLES20DrawTest::TearDown();
    }

    /// 300 vertices of one colour (position, colour, uv, normal): a quad of side 0.8 about the origin and
    /// degenerate triangles at its corner.
    Mesh* NewSmallQuad(const ColorRGBA32& color, int vertexCount = 300)
    {
        Mesh* mesh = fixture->NewMesh();
        // Every vertex starts at the lower-left corner and three are then moved to the other
        // corners, so vertexCount must be at least 4. The remaining vertices add to the count that
        // batching limits look at without changing the picture.
        std::vector<Vector3f> positions(static_cast<size_t>(vertexCount), Vector3f(-0.4f, -0.4f, 0));
        positions[1] = Vector3f(0.4f, -0.4f, 0);
        positions[2] = Vector3f(-0.4f, 0.4f, 0);
        positions[3] = Vector3f(0.4f, 0.4f, 0);
        std::vector<ColorRGBA32> colors(positions.size(), color);
        std::vector<Vector2f> uv(positions.size());
        std::vector<Vector3f> normals(positions.size(), Vector3f(0, 0, 1));
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetColors32(colors.data(), vertexCount);
        mesh->SetUV(uv.data(), vertexCount);
        mesh->SetNormals(normals.data(), vertexCount);
        std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
        // Uses up the spare vertices in threes, each triangle collapsed to a point. With 300
        // vertices, i runs from 4 to 295, which gives 98 triangles and 6 + 294 = 300 indices; with
        // 30 it runs to 25 and gives 30 indices.
        for (uint32_t i = 4; i + 2 < static_cast<uint32_t>(vertexCount); i += 3)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, false);
        return mesh;
    }

    /// A combined mesh of vertical bands across the view, red, green, then blue, one sub-mesh each: the band's two
    /// triangles, padded with degenerate ones to the index count.
    Mesh* NewBandMesh(int bandCount = 3, uint32_t indicesPerBand = 6)
    {
        Mesh* combined = fixture->NewMesh();
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colors;
        const ColorRGBA32 bands[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        // The bands share the view's width of 2 equally. Three bands are each 2/3 wide and meet at
        // x = -1/3 and 1/3; two bands are 1 wide and meet at 0.
        const float width = 2.0f / static_cast<float>(bandCount);
        for (int band = 0; band < bandCount; ++band)
        {
            const float left = -1.0f + static_cast<float>(band) * width;
            for (const Vector3f& corner : {Vector3f(left, -1, 0), Vector3f(left + width, -1, 0), Vector3f(left, 1, 0),
                                           Vector3f(left + width, 1, 0)})
            {
                positions.push_back(corner);
                // The last band is blue whatever the count, so two bands come out red and blue.
                // The table has three colours, so bandCount must not exceed 3.
                colors.push_back(bands[band == bandCount - 1 ? 2 : band]);
            }
        }
        combined->SetVertices(positions.data(), static_cast<int>(positions.size()));
        combined->SetColors32(colors.data(), static_cast<int>(colors.size()));
        combined->SetSubMeshCount(static_cast<uint32_t>(bandCount));
        for (uint32_t band = 0; band < static_cast<uint32_t>(bandCount); ++band)
        {
            // The bands live in one vertex array, four vertices each, so band 2 uses vertices 8 to
            // 11. Its indices address the whole array and do not start again at 0.
            const uint32_t b = band * 4;
            std::vector<uint32_t> indices = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            // Padding repeats the band's first vertex, which makes triangles without area. The
            // count should be a multiple of 3 and at least 6, since a smaller one would cut off
            // the visible triangles.
            indices.resize(indicesPerBand, b);
            combined->SetIndices(indices.data(), indicesPerBand, band, false);
        }
        return combined;
    }

    // The matrix and the transform type are passed separately, so a test can vary the type alone
    // while the objects stay where they are.
    BatchEntry Entry(MeshRenderer& renderer, const Matrix4x4f& matrix, int subset = 0,
                     int transformType = TransformType::kNoScale)
    {
        return MakeMeshBatchEntry(renderer, subset, matrix, transformType);
    }

    GfxFrameStats& Stats() { return m_Device->GetFrameStats(); }

    std::unique_ptr<RendererTestSupport::SceneFixture> fixture;
    // Held as a plain pointer and destroyed by hand in TearDown, unlike the scene.
    BuildSettings* settings = nullptr;
};

// Checks the append step on plain arrays, with no draw involved. Sub-mesh 0 covers vertices 10 to
// 14 and sub-mesh 1 covers 15 to 18, so neither starts at 0 and a missing rebase would show in the
// indices.
TEST_F(BatchRenderingTest, StripsAreJoinedAndIndicesRebasedOntoTheChunk)
{
    Mesh* mesh = fixture->NewMesh();
    std::vector<Vector3f> positions(20);
    mesh->SetVertices(positions.data(), 20);
    mesh->SetSubMeshCount(2);
    const uint32_t five[5] = {10, 11, 12, 13, 14};
    const uint32_t four[4] = {15, 16, 17, 18};
    mesh->SetIndices(five, 5, 0, true);
    mesh->SetIndices(four, 4, 1, true);
    const ChannelAssigns channels = Channels({ShaderChannel::Vertex});

    // The stride is 12 bytes, one position of three floats, because Vertex is the single channel
    // asked for.
    std::vector<uint8_t> vertices(200 * 12);
    std::vector<uint16_t> indices(64, 0xFFFF);
    uint8_t* vertexOut = vertices.data();
    uint16_t* indexOut = indices.data();
    int verticesWritten = 0;
    int indicesWritten = 0;
    AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, Matrix4x4f(), *mesh, mesh->GetSubMesh(0),
                      channels, 12);
    AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, Matrix4x4f(), *mesh, mesh->GetSubMesh(1),
                      channels, 12);
    ASSERT_EQ(indicesWritten, 12) << "5 + 1 repeated + 2 joining + 4";
    // The first strip becomes 0 to 4, and its last index is repeated because 5 is odd. The join
    // then repeats 4 and the next strip's first index, 5. The second strip's own indices so begin
    // at place 8, an even one, which keeps its triangles facing the same way.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}));
    EXPECT_EQ(verticesWritten, 9);
    EXPECT_EQ(vertexOut, vertices.data() + 9 * 12);

    // A sub-mesh whose first vertex is 10, appended after 100 vertices: every index is raised by 90.
    // The chunk's last index so far comes before the append.
    std::vector<uint16_t> later(9);
    later[0] = 99;
    // The join reads the index just before indexOut, so the output pointer has to stand inside an
    // array with that index in front of it. The first append above, made with indicesWritten at 0,
    // added no join.
    indexOut = later.data() + 1;
    verticesWritten = 100;
    indicesWritten = 1;
    vertexOut = vertices.data();
    AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, Translation(1, 2), *mesh,
                      mesh->GetSubMesh(0), channels, 12);
    // The array ends up as 99, 99, 100, 100 to 104, 104: the old index, two joining ones, the
    // strip's five and one more for its odd length. That fills the nine places exactly.
    ASSERT_EQ(indicesWritten, 1 + 2 + 5 + 1);
    EXPECT_EQ(later[1], 99) << "the previous index repeated";
    EXPECT_EQ(std::vector<uint16_t>(later.begin() + 3, later.begin() + 8),
              (std::vector<uint16_t>{100, 101, 102, 103, 104}));
    // Copied out with memcpy because the chunk is a plain byte array. The source position is the
    // origin, so the result is the translation itself.
    Vector3f moved;
    std::memcpy(&moved, vertices.data(), sizeof(moved));
    EXPECT_EQ(moved, Vector3f(1, 2, 0)) << "vertices go through the entry's matrix";
}

// The parts are appended in reverse order, 1 before 0. The result must keep that order and still
// hold the mesh's own vertex numbers, because a static run draws from the combined mesh's vertices
// and copies none.
TEST_F(BatchRenderingTest, StaticIndicesAreCopiedUnrebased)
{
    Mesh* mesh = fixture->NewTwoPartMesh();
    uint32_t unavailable = 0;
    VBO* vbo = mesh->GetSharedVBO(MeshChannel::kVertex, unavailable);
    ASSERT_NE(vbo, nullptr);
    IndexBufferData data;
    ASSERT_TRUE(vbo->GetIndexData(data));
    // The append does not check for space. Sixteen places are ample here for the six indices of
    // two triangles.
    std::vector<uint16_t> storage(16);
    StaticIndexBuffer buffer;
    buffer.indices = storage.data();
    EXPECT_EQ(AppendSubMeshIndices(buffer, mesh->GetSubMesh(1), data), 3u);
    EXPECT_EQ(AppendSubMeshIndices(buffer, mesh->GetSubMesh(0), data), 3u);
    EXPECT_EQ(std::vector<uint16_t>(storage.begin(), storage.begin() + buffer.count),
              (std::vector<uint16_t>{3, 4, 5, 0, 1, 2}));
}

// Draws the same two quads under several conditions and compares the counters and the picture.
// Merging may change the number of draws but not a pixel.
TEST_F(BatchRenderingTest, DynamicRunsMergeSmallCompatibleMeshes)
{
    UseColorProgram();
    struct Case
    {
        const char* name;
        std::initializer_list<ShaderChannel> channels;
        bool enabled;
        int secondType;
        int batches;
    };
    // Apart from the second case, each row stays within the limit of 900, counted as vertices
    // times channels: 300 x 3 = 900 and 300 x 2 = 600. A row that expects no batch therefore fails
    // to merge for the reason in its name and not for its size.
    const Case cases[] = {
        {"three channels", {ShaderChannel::Vertex, ShaderChannel::Color, ShaderChannel::TexCoord0}, true, 1, 1},
        {"four channels: 1,200 > 900",
         {ShaderChannel::Vertex, ShaderChannel::Color, ShaderChannel::TexCoord0, ShaderChannel::Normal},
         true,
         1,
         0},
        {"another transform type", {ShaderChannel::Vertex, ShaderChannel::Color}, true, 8, 0},
        {"switched off", {ShaderChannel::Vertex, ShaderChannel::Color}, false, 1, 0},
        {"a wanted channel missing", {ShaderChannel::Vertex, ShaderChannel::Color, ShaderChannel::Tangent}, true, 1, 0},
    };
    MeshRenderer& red = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(255, 0, 0, 255)));
    MeshRenderer& green = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(0, 255, 0, 255)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings->SetEnableDynamicBatching(c.enabled);
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        const ChannelAssigns channels = Channels(c.channels);
        // Shifted by half a unit, the quads cover x from -0.9 to -0.1 and from 0.1 to 0.9. They do
        // not overlap, so the pixels read below do not depend on draw order.
        const BatchEntry entries[2] = {Entry(red, Translation(-0.5f, 0)),
                                       Entry(green, Translation(0.5f, 0), 0, c.secondType)};
        Stats().ClearCounters();
        MeshRenderer::RenderMultiple(entries, 2, channels);
        EXPECT_EQ(Stats().batches.batches, c.batches);
        // A merged run counts both objects. Objects drawn one by one count as none, so the value
        // is 2 or 0.
        EXPECT_EQ(Stats().batches.batchedObjects, c.batches * 2);
        EXPECT_EQ(Stats().draws.calls, c.batches == 1 ? 1 : 2);
        // Batched or not, the picture is the same.
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 4, kSize / 2), Rgba(255, 0, 0, 255));
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 3 / 4, kSize / 2), Rgba(0, 255, 0, 255));
        // This pixel lies at x = 0, in the gap between the quads and beyond their height of 0.4.
        // It stays black unless a wrong index or matrix stretches a triangle over it.
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 2, kSize / 8), Rgba(0, 0, 0, 255));
    }
}

// Lists and strips need different primitive types, so one draw cannot hold both. The meshes are
// small and share channels and transform type, which leaves the topology as the difference between
// the two cases.
TEST_F(BatchRenderingTest, StripsBatchOnlyWithStrips)
{
    UseColorProgram();
    // A quad of side 0.8 about the origin drawn as a four-index strip.
    auto newStripQuad = [this](const ColorRGBA32& color)
    {
        Mesh* mesh = fixture->NewMesh();
        const Vector3f positions[4] = {{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {-0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}};
        const ColorRGBA32 colors[4] = {color, color, color, color};
        mesh->SetVertices(positions, 4);
        mesh->SetColors32(colors, 4);
        const uint32_t strip[4] = {0, 1, 2, 3};
        mesh->SetIndices(strip, 4, 0, true);
        return mesh;
    };
    struct Case
    {
        const char* name;
        bool firstIsStrip;
        int batches;
    };
    const Case cases[] = {
        {"a strip next to a list", false, 0},
        {"two strips", true, 1},
    };
    MeshRenderer& list = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(255, 0, 0, 255), 30));
    MeshRenderer& strip = fixture->AddRenderer(newStripQuad(ColorRGBA32(255, 0, 0, 255)));
    MeshRenderer& green = fixture->AddRenderer(newStripQuad(ColorRGBA32(0, 255, 0, 255)));
    const ChannelAssigns channels = Channels({ShaderChannel::Vertex, ShaderChannel::Color});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // The second entry is the green strip in both cases; just the first one changes. Both
        // choices for it are red quads of the same size, so the expected pixels stay the same.
        const BatchEntry entries[2] = {Entry(c.firstIsStrip ? strip : list, Translation(-0.5f, 0)),
                                       Entry(green, Translation(0.5f, 0))};
        Stats().ClearCounters();
        MeshRenderer::RenderMultiple(entries, 2, channels);
        EXPECT_EQ(Stats().batches.batches, c.batches);
        EXPECT_EQ(Stats().draws.calls, c.batches == 1 ? 1 : 2);
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 4, kSize / 2), Rgba(255, 0, 0, 255));
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 3 / 4, kSize / 2), Rgba(0, 255, 0, 255));
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 2, kSize / 8), Rgba(0, 0, 0, 255));
    }
}

TEST_F(BatchRenderingTest, ADynamicRunEndsBeforeItsVerticesWouldPass65535)
{
    // A program that reads positions alone lets the test ask for one channel. A sub-mesh of 900
    // vertices then comes to exactly 900 and may still be merged; with colour as well it would be
    // 1,800.
    WhiteProgramProvider program;
    ASSERT_TRUE(program.IsValid());
    // The device is given the address of a local object, which has to be taken back before the
    // test returns. The check for a valid program comes first because a failed ASSERT leaves the
    // test at once.
    m_Device->SetDrawProgramProvider(&program);
    // 100 one-triangle sub-meshes of 900 positions each. Sub-meshes 0 to 71 draw the lower-left half of the view
    // with vertices 0, 450 and 899, the later ones the upper-right half with vertices 1, 451 and 898; the others lie
    // far outside the view, so a wrapped index in a later entry would leave the upper-right half black.
    Mesh* mesh = fixture->NewMesh();
    // Each triangle uses vertices from near both ends of the array, so a sub-mesh of three indices
    // still spans about 900 vertices. The vertex limit is thus reached with very few indices.
    std::vector<Vector3f> positions(900, Vector3f(50, 50, 0));
    positions[0] = Vector3f(-1, -1, 0);
    positions[450] = Vector3f(1, -1, 0);
    positions[899] = Vector3f(-1, 1, 0);
    positions[1] = Vector3f(1, -1, 0);
    positions[451] = Vector3f(1, 1, 0);
    positions[898] = Vector3f(-1, 1, 0);
    mesh->SetVertices(positions.data(), 900);
    mesh->SetSubMeshCount(100);
    const uint32_t lowerLeft[3] = {0, 450, 899};
    const uint32_t upperRight[3] = {1, 451, 898};
    // Sub-meshes 0 to 71 are exactly the entries that fit in the first run, so the upper-right
    // half can be lit by nothing but what comes after the split.
    for (uint32_t i = 0; i < 100; ++i)
        mesh->SetIndices(i < 72 ? lowerLeft : upperRight, 3, i, false);
    MeshRenderer& renderer = fixture->AddRenderer(mesh);
    // 72 entries make 64,800 vertices, one more would make 65,700: the run ends after the 72nd.
    struct Case
    {
        int entries;
        int draws;
        int batchedObjects;
    };
    // A run of one object is drawn unbatched; 72 entries leave the upper-right half black.
    const Case cases[] = {{72, 1, 72}, {73, 2, 72}, {100, 2, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entries);
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        std::vector<BatchEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back(Entry(renderer, Matrix4x4f(), i));
        Stats().ClearCounters();
        MeshRenderer::RenderMultiple(entries.data(), entries.size(), Channels({ShaderChannel::Vertex}));
        EXPECT_EQ(Stats().draws.calls, c.draws);
        EXPECT_EQ(Stats().batches.batchedObjects, c.batchedObjects);
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 4, kSize / 4), Rgba(255, 255, 255, 255));
        const uint8_t later = c.entries > 72 ? 255 : 0;
        // The two pixels lie at (-0.5, -0.5) and (0.5, 0.5), each well inside one of the two
        // triangles and away from the diagonal between them.
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 3 / 4, kSize * 3 / 4), Rgba(later, later, later, 255));
    }
    // The loop uses expectations that do not end the test, so this line is reached even when one
    // fails. Without it the device would keep a pointer to the destroyed provider.
    m_Device->SetDrawProgramProvider(nullptr);
}

// The members are entered out of order and leave a gap: sub-meshes 2 and 0. Their vertices span
// the whole array, green's 4 to 7 included, but no index names those, so the middle band has to
// stay black.
TEST_F(BatchRenderingTest, StaticBatchMembersDrawInOneCallOverTheirVertexRange)
{
    UseColorProgram();
    // A combined mesh of three bands; the two members draw sub-meshes 2 and 0.
    Mesh* combined = NewBandMesh();
    MeshRenderer& first = fixture->AddRenderer(combined);
    first.SetSubsetIndex(0, 2);
    MeshRenderer& second = fixture->AddRenderer(combined);
    second.SetSubsetIndex(0, 0);
    ASSERT_EQ(first.GetStaticBatchIndex(), second.GetStaticBatchIndex());
    const BatchEntry entries[2] = {Entry(first, Matrix4x4f(), 2), Entry(second, Matrix4x4f(), 0)};
    Stats().ClearCounters();
    MeshRenderer::RenderMultiple(entries, 2, Channels({ShaderChannel::Vertex, ShaderChannel::Color}));
    EXPECT_EQ(Stats().draws.calls, 1);
    EXPECT_EQ(Stats().batches.batches, 1);
    EXPECT_EQ(Stats().batches.batchedObjects, 2);
    // Two triangles from each of the two bands; the green band's are not counted.
    EXPECT_EQ(Stats().batches.batchedTriangles, 4);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 6, kSize / 2), Rgba(255, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 2, kSize / 2), Rgba(0, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 5 / 6, kSize / 2), Rgba(0, 0, 255, 255));
}

// The run has to be cut before the copy, because AppendSubMeshIndices leaves making room to its
// caller. The buffer holds 98,304 / 2 = 49,152 indices, and three bands would need more than
// 60,000.
TEST_F(BatchRenderingTest, AStaticRunStopsBeforeTheSharedIndexBufferFills)
{
    UseColorProgram();
    // A combined mesh of three bands, each sub-mesh 20,001 indices: its band's two triangles, then degenerate
    // ones. Two fit in the 98,304-byte buffer (40,006 indices with the joins), a third would not.
    constexpr uint32_t kIndicesPerBand = 20001;
    // 20,001 is 3 x 6,667, so each band is made of whole triangles.
    Mesh* combined = NewBandMesh(3, kIndicesPerBand);
    std::vector<BatchEntry> entries;
    for (int band = 0; band < 3; ++band)
    {
        MeshRenderer& renderer = fixture->AddRenderer(combined);
        renderer.SetSubsetIndex(0, band);
        entries.push_back(Entry(renderer, Matrix4x4f(), band));
    }
    Stats().ClearCounters();
    MeshRenderer::RenderMultiple(entries.data(), entries.size(),
                                 Channels({ShaderChannel::Vertex, ShaderChannel::Color}));
    EXPECT_EQ(Stats().draws.calls, 2) << "the first two bands in one run, the third alone";
    EXPECT_EQ(Stats().batches.batches, 1);
    EXPECT_EQ(Stats().batches.batchedObjects, 2);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 6, kSize / 2), Rgba(255, 0, 0, 255));
    // Green and blue fall on either side of the cut. Seeing both shows that the band which did not
    // fit was drawn afterwards and not dropped.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 2, kSize / 2), Rgba(0, 255, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 5 / 6, kSize / 2), Rgba(0, 0, 255, 255));
}

// A subset index beyond the end is taken as the last sub-mesh, both for the bounds and for the
// draw. Here 7 stands for sub-mesh 1.
TEST_F(BatchRenderingTest, AStoredSubsetIndexPastTheLastSubMeshDrawsAndBoundsTheLastOne)
{
    UseColorProgram();
    // Two bands: red on the left as sub-mesh 0, blue on the right as sub-mesh 1. The file gave (0, 7).
    Mesh* combined = NewBandMesh(2);
    MeshRenderer& renderer = fixture->AddRenderer(combined);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 7);
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    // Both bands: x and y from -1 to 1.
    RendererTestSupport::ExpectVectorNear(bounds.m_Center, Vector3f(0, 0, 0));
    // With the red band alone the box would be centred at x = -0.5 with an extent of 0.5. The full
    // extent of 1 shows that index 7 brought in the blue band.
    RendererTestSupport::ExpectVectorNear(bounds.m_Extent, Vector3f(1, 1, 0));

    // The second entry carries the raw 7, as a caller reading the stored index would pass it. The
    // limit to the last sub-mesh is therefore applied behind this call and not by the test.
    const BatchEntry entries[2] = {Entry(renderer, Matrix4x4f(), 0), Entry(renderer, Matrix4x4f(), 7)};
    Stats().ClearCounters();
    MeshRenderer::RenderMultiple(entries, 2, Channels({ShaderChannel::Vertex, ShaderChannel::Color}));
    EXPECT_EQ(Stats().draws.calls, 1) << "one static run over both sub-meshes";
    EXPECT_EQ(Stats().batches.batchedTriangles, 4);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 4, kSize / 2), Rgba(255, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 3 / 4, kSize / 2), Rgba(0, 0, 255, 255));
}

// Follows the entry count and the draw counter together: two objects are held, the third has other
// channels and pushes them out as one run, then takes their place until Flush.
TEST_F(BatchRenderingTest, TheCollectorFlushesOnANewChannelAssignment)
{
    UseColorProgram();
    MeshRenderer& red = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(255, 0, 0, 255), 30));
    const ChannelAssigns positionAndColor = Channels({ShaderChannel::Vertex, ShaderChannel::Color});
    const ChannelAssigns withUV = Channels({ShaderChannel::Vertex, ShaderChannel::Color, ShaderChannel::TexCoord0});
    BatchCollector collector;
    Stats().ClearCounters();
    collector.Add(red, 0, &positionAndColor, Translation(-0.5f, 0), TransformType::kNoScale);
    collector.Add(red, 0, &positionAndColor, Translation(0.5f, 0), TransformType::kNoScale);
    EXPECT_EQ(collector.GetEntryCount(), 2u);
    EXPECT_EQ(Stats().draws.calls, 0) << "held back";
    collector.Add(red, 0, &withUV, Translation(0, 0.5f), TransformType::kNoScale);
    // The new object is held after the flush and does not join it, so one entry remains and not
    // zero or three.
    EXPECT_EQ(collector.GetEntryCount(), 1u);
    EXPECT_EQ(Stats().batches.batches, 1) << "the first two went out as one run";
    collector.Flush();
    EXPECT_EQ(collector.GetEntryCount(), 0u);
    EXPECT_EQ(Stats().draws.calls, 2);
    EXPECT_EQ(Stats().batches.batches, 1) << "a lone entry is drawn by itself";
}

// Coordinates generated on the CPU depend on each object's own transform, which a merged run no
// longer has. While the device needs them, Add must draw directly and leave nothing for Flush.
TEST_F(BatchRenderingTest, WhileCoordinatesAreGeneratedOnTheCPUEveryObjectDrawsAtOnce)
{
    UseColorProgram();
    MeshRenderer& red = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(255, 0, 0, 255), 30));
    MeshRenderer& green = fixture->AddRenderer(NewSmallQuad(ColorRGBA32(0, 255, 0, 255), 30));
    const ChannelAssigns channels = Channels({ShaderChannel::Vertex, ShaderChannel::Color});
    BatchCollector collector;

    // Object-space coordinates on unit 0 and no program of the pass's own: the device generates them per object.
    m_Device->SetTexture(0, 0, TextureDimension::Tex2D);
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::Object, true, Matrix4x4f());
    // Confirms that the state really asks for generation. Without this check the test could pass
    // or fail for reasons unrelated to it.
    ASSERT_TRUE(m_Device->NeedsPositionTexGen());
    Stats().ClearCounters();
    collector.Add(red, 0, &channels, Translation(-0.5f, 0), TransformType::kNoScale);
    EXPECT_EQ(collector.GetEntryCount(), 0u);
    EXPECT_EQ(Stats().draws.calls, 1) << "drawn at once";
    collector.Add(green, 0, &channels, Translation(0.5f, 0), TransformType::kNoScale);
    EXPECT_EQ(collector.GetEntryCount(), 0u);
    EXPECT_EQ(Stats().draws.calls, 2);
    collector.Flush();
    EXPECT_EQ(Stats().draws.calls, 2) << "nothing was held back";
    EXPECT_EQ(Stats().batches.batches, 0);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize / 4, kSize / 2), Rgba(255, 0, 0, 255));
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(kSize * 3 / 4, kSize / 2), Rgba(0, 255, 0, 255));

    // Normal-based generation counts as much; without any, objects are held back again.
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::SphereMap, true, Matrix4x4f());
    ASSERT_TRUE(m_Device->NeedsNormalTexGen());
    collector.Add(red, 0, &channels, Translation(-0.5f, 0), TransformType::kNoScale);
    EXPECT_EQ(collector.GetEntryCount(), 0u);
    EXPECT_EQ(Stats().draws.calls, 3);
    // Turning generation off needs no new collector: the next Add sees the device's current state.
    // The draw count stays at 3 while both objects wait.
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
    collector.Add(red, 0, &channels, Translation(-0.5f, 0), TransformType::kNoScale);
    collector.Add(green, 0, &channels, Translation(0.5f, 0), TransformType::kNoScale);
    EXPECT_EQ(collector.GetEntryCount(), 2u);
    EXPECT_EQ(Stats().draws.calls, 3);
    collector.Flush();
    // The counters have run on since they were cleared at the start, so this is the first and only
    // batch of the whole test.
    EXPECT_EQ(Stats().batches.batches, 1);
}

// The append does not give up on a mesh that lacks a channel. It reports the channel and still
// writes the rest, so the counts and pointers stay right for whatever is appended next.
TEST_F(BatchRenderingTest, AMissingChannelIsNamedOnTheConsoleAndLeftOut)
{
    // Positions only, appended for a pass that also reads normals (bit value 2 of the wanted mask 3).
    Mesh* mesh = fixture->NewMesh();
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, false);
    const ChannelAssigns channels = Channels({ShaderChannel::Vertex, ShaderChannel::Normal});

    // The stride of 24 bytes is 12 for the position and 12 for the normal. What the normal's bytes
    // hold afterwards is not checked.
    std::vector<uint8_t> vertices(3 * 24, 0xAB);
    std::vector<uint16_t> indices(3);
    uint8_t* vertexOut = vertices.data();
    uint16_t* indexOut = indices.data();
    int verticesWritten = 0;
    int indicesWritten = 0;
    ScopedConsoleCapture console;
    AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, Translation(1, 0), *mesh,
                      mesh->GetSubMesh(0), channels, 24);
    // The text must match exactly, so the message appears once for the sub-mesh and not once for
    // each of its three vertices.
    EXPECT_EQ(console.Finish(), "chns: 2 req: 3\n");

    // The merged draw still gets the mesh: its indices, its vertex count and its positions.
    EXPECT_EQ(verticesWritten, 3);
    EXPECT_EQ(indicesWritten, 3);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2}));
    // The pointer moves by the full stride, 72 bytes for three vertices, even though the mesh had
    // no normals. A shorter step would put the next mesh's vertices out of line with their
    // indices.
    EXPECT_EQ(vertexOut, vertices.data() + 3 * 24);
    Vector3f first;
    std::memcpy(&first, vertices.data(), sizeof(first));
    // The position (1, 2, 3) moved by 1 along x. The missing channel does not keep the matrix from
    // being applied to the positions.
    EXPECT_EQ(first, Vector3f(2, 2, 3));
}
