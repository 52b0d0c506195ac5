// Mesh buffers and the dynamic buffer, drawn for real on the headless context through the device's own programs.

#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using GLES20TestSupport::kSize;

namespace
{
    // The same opaque black in two forms, as the value to clear with and as the bytes Pixel reads
    // back. They have to change together, or the checks on uncovered pixels fail.
    const ColorRGBAf kVBOClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<uint8_t> kVBOClearBytes = Rgba(0, 0, 0, 255);

    // A triangle over the lower-left half of the target, in clip space.
    struct TriangleMesh
    {
        // The long edge runs along x + y = 0, so pixel (8, 8) is covered and (kSize - 8, kSize -
        // 8) is not. The cases probe those two points.
        float positions[9] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
        // All three corners share one colour, so interpolation gives the same value across the
        // triangle and a pixel can be compared exactly.
        uint8_t colors[12] = {200, 40, 10, 255, 200, 40, 10, 255, 200, 40, 10, 255};
        float uvs[6] = {0, 0, 1, 0, 0, 1};
        uint16_t indices[3] = {0, 1, 2};

        // The returned data only points into this mesh. A buffer hands these same pointers out
        // again on a read mapping, so the mesh has to outlive the buffer's use of them. Without
        // colours the pointer stays null, which makes the channel absent.
        VertexBufferData Data(bool withColors = true) const
        {
            VertexBufferData data;
            data.channels[static_cast<int>(ShaderChannel::Vertex)] = positions;
            if (withColors)
                data.channels[static_cast<int>(ShaderChannel::Color)] = colors;
            // Set with or without colours. MappingAStaticBufferFailsAndKeepsItsData expects the
            // same tag back from a read mapping.
            data.channelTags[static_cast<int>(ShaderChannel::Color)] = 7;
            data.vertexCount = 3;
            return data;
        }

        IndexBufferData Indices() const
        {
            IndexBufferData data;
            data.indices = indices;
            data.bytesPerIndex = 2;
            data.count = 3;
            return data;
        }
    };

    // This wiring asks for colours even when the mesh has none. The missing-channel mask passed to
    // the draw is what tells the buffer so.
    ChannelAssigns PositionAndColor()
    {
        ChannelAssigns channels;
        channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        channels.Bind(ShaderChannel::Color, VertexComponent::Color);
        return channels;
    }

    // Asks the API itself, where GetEnabledVertexAttributesGLES20 reports the device's shadow. The
    // value starts at -1, so a query that writes nothing cannot pass for "disabled" (0) or
    // "enabled" (1).
    GLint AttributeValue(GLuint location, GLenum what)
    {
        GLint value = -1;
        gGLES2.GetVertexAttribiv(location, what, &value);
        return value;
    }
} // namespace

// Draws one triangle through either a mesh buffer or the device's dynamic buffer, with the same
// wiring in both, so a case can interleave the two paths and see what state one leaves for the
// other.
class GLES20VBOTest : public GLES20DrawTest
{
protected:
    // The stream kind is set before the first upload because it decides how many API buffers that
    // upload fills: three for Dynamic, one otherwise.
    std::unique_ptr<VBO> MakeTriangleBuffer(const TriangleMesh& mesh, VBOStreamKind kind = VBOStreamKind::Static)
    {
        std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
        vbo->SetStreamKind(kind);
        vbo->UpdateVertexData(mesh.Data());
        vbo->UpdateIndexData(mesh.Indices());
        return vbo;
    }

    // Draws the three indices from byte 0 as one triangle over vertices 0 to 2. The missing mask
    // names channels the wiring reads but the mesh lacks; it is also part of what selects a cached
    // set-up.
    void DrawTriangle(VBO& vbo, uint32_t missing = 0)
    {
        vbo.DrawVBO(PositionAndColor(), 0, 3, false, 1, 0, 3, missing);
    }

    /// One strip of three zeroed vertices through the device's dynamic buffer.
    void DrawDynamicTriangle()
    {
        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // An ASSERT in a helper returns from the helper only, so after a failure here the calling
        // case carries on without the draw.
        ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::Color, 3, 0, DynamicVBOMode::TriangleStrip,
                                     &vertices, &indices));
        // 16 bytes a vertex: 12 of position and 4 of colour. With all three vertices at the origin
        // the strip has no area, so it changes vertex input state and the counters but colours no
        // pixel.
        std::memset(vertices, 0, 3 * 16);
        dynamic.ReleaseChunk(3, 0);
        dynamic.DrawChunk(PositionAndColor(), 1);
    }

    // A running count since the counters were last cleared, so cases compare it before and after a
    // draw instead of expecting an absolute number.
    int DrawCalls() const { return m_Device->GetFrameStats().draws.calls; }

    /// Kept to the end of a case: buffers it made and element buffers it left bound.
    std::vector<std::unique_ptr<VBO>> m_Kept;
    std::vector<GLuint> m_Scribbled;
};

TEST_F(GLES20VBOTest, StaticTriangleLandsOnItsPixels)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh);
    GLES2VBO& buffer = static_cast<GLES2VBO&>(*vbo);
    // 12 bytes of position plus 4 of colour. The colour offset below is therefore 12 past the
    // reserved bytes: 32 + 12 = 44.
    EXPECT_EQ(vbo->GetStride(), 16u);
    EXPECT_EQ(buffer.GetChannelOffset(ShaderChannel::Vertex), GLES2VBO::kReservedBytes);
    EXPECT_EQ(buffer.GetChannelOffset(ShaderChannel::Color), GLES2VBO::kReservedBytes + 12);
    // 32 reserved bytes, 48 of vertices and 6 of indices make 86. The stream is counted once,
    // although a CPU copy and an API buffer both hold it.
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 32 + 3 * 16 + 3 * 2);
    EXPECT_FALSE(vbo->IsVertexBufferLost());

    m_Device->GetFrameStats().ClearCounters();
    DrawTriangle(*vbo);
    EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255)) << "inside the triangle";
    EXPECT_EQ(Pixel(kSize - 8, kSize - 8), kVBOClearBytes) << "outside it";
    const GfxFrameStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.draws.calls, 1);
    EXPECT_EQ(stats.draws.triangles, 1);
    EXPECT_EQ(stats.draws.vertices, 3);
    EXPECT_TRUE(m_Device->GetFixedFunctionState().vertexColorsActive);

    // Positions and uv0 only: stride 20, uv0 right after the position.
    VertexBufferData data;
    data.channels[static_cast<int>(ShaderChannel::Vertex)] = mesh.positions;
    data.channels[static_cast<int>(ShaderChannel::TexCoord0)] = mesh.uvs;
    data.vertexCount = 3;
    // A second upload may change the layout: 12 bytes of position and 8 of uv0 give stride 20. A
    // present channel starts at byte 32 or later, so offset 0 can only mean that the channel is
    // absent.
    vbo->UpdateVertexData(data);
    EXPECT_EQ(vbo->GetStride(), 20u);
    EXPECT_EQ(buffer.GetChannelOffset(ShaderChannel::TexCoord0), 32u + 12u);
    EXPECT_EQ(buffer.GetChannelOffset(ShaderChannel::Color), 0u) << "absent channels have offset 0";
}

TEST_F(GLES20VBOTest, MissingColorsFallBackToTheConstantColor)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    vbo->UpdateVertexData(mesh.Data(false));
    vbo->UpdateIndexData(mesh.Indices());
    // Green appears nowhere in the mesh data, so a green pixel can only come from the constant
    // colour.
    m_Device->SetColor(ColorRGBAf(0, 1, 0, 1));

    // The pass reads colours the mesh does not have: attribute 1 stays off and the draw has no vertex colours.
    DrawTriangle(*vbo, ChannelMask::Color);
    EXPECT_FALSE(m_Device->GetFixedFunctionState().vertexColorsActive);
    EXPECT_EQ(Pixel(8, 8), Rgba(0, 255, 0, 255)) << "the generated program uses the constant colour";

    // The same through the dynamic buffer, which never uses vertex array objects: the shadow shows it.
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // A chunk with positions only is packed at 12 bytes a vertex, the layout of mesh.positions, so
    // its 36 bytes can be copied in one go.
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 3, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    std::memcpy(vertices, mesh.positions, sizeof(mesh.positions));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(PositionAndColor(), 1);
    // Bit 0 stands for attribute location 0, the position. The two queries below check that the
    // API agrees with the shadow: location 1, the colour, is off and location 0 is on.
    EXPECT_EQ(GetEnabledVertexAttributesGLES20(), 1u) << "only the position attribute is on";
    EXPECT_EQ(AttributeValue(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
    EXPECT_EQ(AttributeValue(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
}

TEST_F(GLES20VBOTest, DynamicChunksDrawInEveryMode)
{
    // Matches the layout of a chunk with positions and colours, 12 + 4 = 16 bytes and no padding,
    // so whole vertices can be copied straight into the mapped area.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    // A quad over the left half as four vertices (strip order 0 1 2 3, quad order 0 1 3 2 becomes 0 1 2 3 below).
    const Vertex strip[4] = {{{-1, -1, 0}, {0, 0, 255, 255}},
                             {{0, -1, 0}, {0, 0, 255, 255}},
                             {{-1, 1, 0}, {0, 0, 255, 255}},
                             {{0, 1, 0}, {0, 0, 255, 255}}};
    // Swapping the last two strip vertices turns the zigzag into a walk round the outline: (-1,
    // -1), (0, -1), (0, 1), (-1, 1).
    const Vertex quad[4] = {strip[0], strip[1], strip[3], strip[2]};
    // Two triangles sharing the edge between vertices 1 and 2; together they cover the same quad
    // as the strip.
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    const uint16_t stripIndices[4] = {0, 1, 2, 3};
    struct Case
    {
        DynamicVBOMode mode;
        const Vertex* vertices;
        const uint16_t* indices;
        int indexCount;
    };
    const Case cases[] = {
        {DynamicVBOMode::Triangles, strip, triangles, 6},
        {DynamicVBOMode::TriangleStrip, strip, nullptr, 0},
        {DynamicVBOMode::Quads, quad, nullptr, 0},
        {DynamicVBOMode::IndexedTriangleStrip, strip, stripIndices, 4},
    };
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Each mode starts from a cleared target. Otherwise the blue left by the previous mode
        // would satisfy the coverage check even if this one drew nothing.
        m_Device->Clear(ClearFlags::Color, kVBOClearColor, 1.0f, 0);
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(
            dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::Color, 4, c.indexCount, c.mode, &vertices, &indices));
        EXPECT_TRUE(dynamic.IsLocked());
        std::memcpy(vertices, c.vertices, sizeof(Vertex) * 4);
        ASSERT_EQ(indices != nullptr, c.indices != nullptr) << "only indexed modes get an index area";
        if (c.indices != nullptr)
            std::memcpy(indices, c.indices, sizeof(uint16_t) * c.indexCount);
        // The release closes the chunk and fixes how many vertices and indices the draw uses, so
        // it has to come between the writes and DrawChunk.
        dynamic.ReleaseChunk(4, c.indexCount);
        EXPECT_FALSE(dynamic.IsLocked());
        m_Device->GetFrameStats().ClearCounters();
        // Two primitives in each mode: the single quad of four vertices is passed as 2 as well,
        // and the statistics below expect 2 for it.
        dynamic.DrawChunk(PositionAndColor(), 2);
        EXPECT_EQ(Pixel(8, 32), Rgba(0, 0, 255, 255)) << "the left half is covered";
        EXPECT_EQ(Pixel(kSize - 8, 32), kVBOClearBytes) << "the right half is not";
        EXPECT_EQ(m_Device->GetFrameStats().draws.primitives, 2);
        EXPECT_EQ(m_Device->GetFrameStats().draws.vertices, 4);
    }
}

TEST_F(GLES20VBOTest, DynamicChunkEdgeCases)
{
    DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO());
    EXPECT_EQ(dynamic.GetVertexAreaSize(), DynamicGLES2VBO::kInitialVertexAreaBytes);
    EXPECT_EQ(dynamic.GetIndexAreaSize(), DynamicGLES2VBO::kInitialIndexAreaBytes);
    void* vertices = nullptr;
    void* indices = nullptr;

    // Zero maximum vertices still reserves eight; a release never counts more than was reserved.
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 0, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    // Clears the eight reserved vertices at 12 bytes each, 96 bytes. The release then claims nine
    // and is held to eight, which as a strip make 8 - 2 = 6 triangles.
    std::memset(vertices, 0, 8 * 12);
    dynamic.ReleaseChunk(9, 0);
    m_Device->GetFrameStats().ClearCounters();
    dynamic.DrawChunk(PositionAndColor(), 6);
    EXPECT_EQ(m_Device->GetFrameStats().draws.vertices, 8);
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::All, 0, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    // Releasing with no vertices drops the channel mask to 0 although the chunk was requested with
    // every channel.
    dynamic.ReleaseChunk(0, 0);
    EXPECT_EQ(dynamic.GetChannelMask(), 0u) << "no vertices: nothing to draw";

    // A big chunk grows the areas; they never shrink again.
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::All, 2000, 9000, DynamicVBOMode::Triangles, &vertices, &indices));
    // 2000 vertices at 60 bytes need 120000 bytes, and 9000 two-byte indices need 18000. The
    // checks are lower bounds, so the areas may grow by more than was asked.
    EXPECT_GE(dynamic.GetVertexAreaSize(), 2000u * 60u);
    EXPECT_GE(dynamic.GetIndexAreaSize(), 18000u);
    dynamic.ReleaseChunk(0, 0);
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 3, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    // A request for three vertices after the large chunk still finds the large area.
    EXPECT_GE(dynamic.GetVertexAreaSize(), 2000u * 60u);
    dynamic.ReleaseChunk(0, 0);

    // Vertices but no indices: an indexed triangle chunk draws nothing, a strip draws.
    TriangleMesh mesh;
    // Three indices are reserved but the release below reports none, so the draw is skipped and
    // the call count stays put. The strip that follows needs no indices and adds one call.
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 3, 3, DynamicVBOMode::Triangles, &vertices, &indices));
    std::memcpy(vertices, mesh.positions, sizeof(mesh.positions));
    dynamic.ReleaseChunk(3, 0);
    const int before = DrawCalls();
    dynamic.DrawChunk(PositionAndColor(), 1);
    EXPECT_EQ(DrawCalls(), before);
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 3, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    std::memcpy(vertices, mesh.positions, sizeof(mesh.positions));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(PositionAndColor(), 1);
    EXPECT_EQ(DrawCalls(), before + 1);

    // Impossible requests fail and leave no chunk open.
    EXPECT_FALSE(dynamic.GetChunk(ChannelMask::Vertex, -1, 0, DynamicVBOMode::Triangles, &vertices, &indices));
    EXPECT_FALSE(dynamic.IsLocked());
}

TEST_F(GLES20VBOTest, AttributesSwitchOnlyOnChange)
{
    // The dynamic buffer is asked for at every draw (DrawDynamicTriangle): invalidating the state deletes it.
    DrawDynamicTriangle();
    // Recording starts after the first draw, which has already enabled attributes 0 and 1. The
    // second draw then has nothing to switch and only sets the position and colour pointers again.
    GLES20CallRecorder recorder;
    DrawDynamicTriangle();
    EXPECT_EQ(recorder.Count(GLES20Function::EnableVertexAttribArray), 0) << "the same layout enables nothing";
    EXPECT_EQ(recorder.Count(GLES20Function::DisableVertexAttribArray), 0);
    EXPECT_EQ(recorder.Count(GLES20Function::VertexAttribPointer), 2) << "the pointers move with the chunk";

    // Invalidating the device state disables everything and forgets the shadow.
    m_Device->InvalidateState();
    EXPECT_EQ(GetEnabledVertexAttributesGLES20(), 0u);
    // Drops the calls that InvalidateState made itself, so the two enables counted below, position
    // and colour, belong to the draw alone.
    recorder.Clear();
    DrawDynamicTriangle();
    EXPECT_EQ(recorder.Count(GLES20Function::EnableVertexAttribArray), 2);
}

TEST_F(GLES20VBOTest, TextureCoordinateGenerationFeedsPositionsAndNormals)
{
    TriangleMesh mesh;
    const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    VertexBufferData data = mesh.Data();
    data.channels[static_cast<int>(ShaderChannel::Normal)] = normals;
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(mesh.Indices());
    m_Device->SetTexture(0, 0, TextureDimension::Tex2D);
    m_Device->SetTexture(1, 0, TextureDimension::Tex2D);
    // Eye-linear generation on unit 0 is fed from the positions, sphere mapping on unit 1 from the
    // normals. The mesh has no texture coordinates of its own, so attributes 3 and 4 can only be
    // enabled through generation.
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::EyeLinear, true, Matrix4x4f());
    m_Device->SetTextureTransform(1, TextureDimension::Tex2D, TexGenMode::SphereMap, true, Matrix4x4f());
    ASSERT_TRUE(m_Device->NeedsPositionTexGen());

    DrawTriangle(*vbo);
    const GLES2VBO& buffer = static_cast<const GLES2VBO&>(*vbo);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 0u) << "generated coordinates are never cached";
    EXPECT_EQ(AttributeValue(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    // Texture coordinates of unit u use attribute 3 + u. Three components point to the positions,
    // where a uv pair would have two.
    EXPECT_EQ(AttributeValue(3, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3) << "unit 0 reads the positions";
    EXPECT_EQ(AttributeValue(4, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    // Position, normal and colour take 12 + 12 + 4 = 28 bytes, and the generated attribute steps
    // through the stream with that stride.
    EXPECT_EQ(AttributeValue(4, GL_VERTEX_ATTRIB_ARRAY_STRIDE), static_cast<GLint>(vbo->GetStride()));
    // 0x18 is bits 3 and 4, the attributes of units 0 and 1. The mask leaves out position and
    // colour, which may be on as well.
    EXPECT_EQ(GetEnabledVertexAttributesGLES20() & 0x18u, 0x18u);
}

TEST_F(GLES20VBOTest, ReuploadDeletesTheCachedVertexArrays)
{
    if (!gGraphicsCaps.gles20.hasVertexArrayObject)
        GTEST_SKIP() << "The context has no vertex array objects";
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh);
    GLES2VBO& buffer = static_cast<GLES2VBO&>(*vbo);
    DrawTriangle(*vbo);
    // The second draw has the same wiring and the same missing channels, so it finds the set-up of
    // the first and the count stays at 1.
    DrawTriangle(*vbo);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 1u) << "one set-up per wiring";
    // Enabled flags belong to the bound vertex array object. A draw through a cached set-up
    // therefore leaves the default state, which the shadow describes, as it was.
    EXPECT_EQ(GetEnabledVertexAttributesGLES20(), 0u) << "the default attribute state is untouched";

    // Turns 200, 40 and 10 into 100 and keeps alpha at 255, so a draw that still read the old data
    // would show the old colour.
    for (uint8_t& byte : mesh.colors)
        byte = byte == 255 ? 255 : 100;
    // An upload can move channels or drop them, so the set-ups recorded for the earlier layout are
    // deleted with it and the next draw builds a new one.
    vbo->UpdateVertexData(mesh.Data());
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 0u);
    DrawTriangle(*vbo);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 1u);
    EXPECT_EQ(Pixel(8, 8), Rgba(100, 100, 100, 255)) << "the new set-up reads the new data";

    // Missing channels are part of the set-up.
    DrawTriangle(*vbo, ChannelMask::Color);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 2u);

    // Client-side indices have their own set-ups.
    vbo->DrawCustomIndexed(PositionAndColor(), mesh.indices, 3, false, 1, 0, 3, 3, 0);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 3u);
    EXPECT_EQ(Pixel(8, 8), Rgba(100, 100, 100, 255));
}

TEST_F(GLES20VBOTest, AMeshDrawLeavesItsVertexArrayBoundUntilReleased)
{
    if (!gGraphicsCaps.gles20.hasVertexArrayObject)
        GTEST_SKIP() << "The context has no vertex array objects";
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh);
    DrawTriangle(*vbo);
    // Remembered so that the draw after the release can be shown to bind the same object again:
    // releasing unbinds the set-up but does not delete it.
    const GLint array = GLES20TestSupport::BoundVertexArray();
    EXPECT_NE(array, 0) << "the draw's set-up stays bound";

    GLES20CallRecorder recorder;
    DrawTriangle(*vbo);
    EXPECT_EQ(recorder.Count(GLES20Function::BindVertexArrayOES), 0) << "the same set-up is not bound again";
    EXPECT_EQ(recorder.Count(GLES20Function::DrawElements), 1);
    EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255));

    m_Device->ReleaseApiBindings();
    EXPECT_EQ(GLES20TestSupport::BoundVertexArray(), 0);
    recorder.Clear();
    m_Device->ReleaseApiBindings();
    EXPECT_EQ(recorder.GetTotalCount(), 0u) << "nothing is bound, so a second release calls nothing";
    DrawTriangle(*vbo);
    EXPECT_EQ(GLES20TestSupport::BoundVertexArray(), array) << "the next draw binds its set-up again";

    // With the shadow off every draw binds its set-up.
    m_Device->SetStateShadowing(false);
    recorder.Clear();
    DrawTriangle(*vbo);
    DrawTriangle(*vbo);
    EXPECT_EQ(recorder.Count(GLES20Function::BindVertexArrayOES), 2);
    m_Device->SetStateShadowing(true);
}

TEST_F(GLES20VBOTest, AMeshDrawsCorrectlyAfterWhateverCameBetweenItsDraws)
{
    if (!gGraphicsCaps.gles20.hasVertexArrayObject)
        GTEST_SKIP() << "The context has no vertex array objects";
    // Each case runs between two draws of the same mesh, whose vertex array object the first draw left bound.
    // Were that object still bound while the case changes vertex input state, the second draw would read the
    // case's wiring and leave the target clear.
    TriangleMesh mesh;
    TriangleMesh other;
    // Indices that draw nothing: uploaded into another mesh, they must not become this mesh's.
    for (uint16_t& index : other.indices)
        index = 0;
    struct Case
    {
        const char* what;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"API calls outside the device, after it released its bindings",
         [this]()
         {
             // Code outside the device may change vertex input only after this release. With the
             // mesh's object still bound, the changes would be recorded into that object.
             m_Device->ReleaseApiBindings();
             const GLuint scribbled = GLES20TestSupport::ScribbleOverVertexInput();
             m_Scribbled.push_back(scribbled);
         }},
        {"the default array rebound outside the device, then the device state invalidated",
         [this]()
         {
             // This rebind bypasses the device, so its idea of the bound object is out of date
             // until InvalidateState makes it forget. Without that, the next draw would skip its
             // bind and read the default array.
             gGLES2.BindVertexArrayOES(0);
             m_Device->InvalidateState();
             // The pixel checks count on a viewport over the full target, so it is set again after
             // the device state was reset.
             m_Device->SetViewport(0, 0, kSize, kSize);
         }},
        {"the device state recreated",
         [this]()
         {
             m_Device->ReloadResources();
             m_Device->SetViewport(0, 0, kSize, kSize);
         }},
        {"another mesh's indices uploaded", [this, &other]() { m_Kept.push_back(MakeTriangleBuffer(other)); }},
        {"an immediate-mode draw",
         [this]()
         {
             m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
             for (int i = 0; i < 3; ++i)
                 m_Device->ImmediateVertex(2.0f, 2.0f, 0.0f);
             m_Device->ImmediateEnd();
         }},
        {"a dynamic-buffer draw", [this]() { DrawDynamicTriangle(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh buffer for each case, so a set-up spoiled or rebuilt in one case cannot affect
        // the next.
        std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh);
        DrawTriangle(*vbo);
        // The precondition of the case: with no object left bound, nothing between the draws could
        // disturb it and the check would prove nothing.
        ASSERT_NE(GLES20TestSupport::BoundVertexArray(), 0);
        c.between();
        // Wipes the first draw, so the colour at (8, 8) can only come from the second.
        m_Device->Clear(ClearFlags::Color, kVBOClearColor, 1.0f, 0);
        DrawTriangle(*vbo);
        EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255)) << "the mesh draws through its own set-up";
        EXPECT_EQ(Pixel(kSize - 8, kSize - 8), kVBOClearBytes);
        // The scribbled buffers are released only after the second draw, which has to cope with
        // the state they left behind.
        for (GLuint scribbled : m_Scribbled)
            GLES20TestSupport::ReleaseScribbledBuffer(*m_Device, scribbled);
        m_Scribbled.clear();
        m_Kept.clear();
    }
}

TEST_F(GLES20VBOTest, ThirtyTwoBitIndicesAreConvertedAndOversizedOnesRefused)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    vbo->UpdateVertexData(mesh.Data());
    const uint32_t wide[3] = {0, 1, 2};
    IndexBufferData indices;
    indices.indices = wide;
    indices.bytesPerIndex = 4;
    indices.count = 3;
    vbo->UpdateIndexData(indices);

    IndexBufferData kept;
    ASSERT_TRUE(vbo->GetIndexData(kept));
    EXPECT_EQ(kept.bytesPerIndex, 2) << "the buffer keeps the converted indices";
    ASSERT_EQ(kept.count, 3);
    EXPECT_EQ(static_cast<const uint16_t*>(kept.indices)[2], 2);
    // The converted indices are counted at 3 * 2 = 6 bytes, not the 12 bytes that were passed in.
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 32 + 48 + 6);
    DrawTriangle(*vbo);
    EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255)) << "drawn with the right triangle";

    // 16 bits reach 65535. A single index above that refuses the whole upload, and the indices
    // converted earlier are dropped too, so the buffer ends up with a count of 0 and a null
    // pointer.
    const uint32_t tooLarge[3] = {0, 70000, 2};
    indices.indices = tooLarge;
    vbo->UpdateIndexData(indices);
    EXPECT_EQ(CountLogged("70000 does not fit in 16 bits", LogType::Error), 1);
    ASSERT_TRUE(vbo->GetIndexData(kept));
    EXPECT_EQ(kept.count, 0);
    EXPECT_EQ(kept.indices, nullptr);

    m_Device->Clear(ClearFlags::Color, kVBOClearColor, 1.0f, 0);
    const int before = DrawCalls();
    // Asks for 3 indices, bytes 0 to 6, of an empty index buffer. The draw is refused with an
    // error instead of reading past the end.
    DrawTriangle(*vbo);
    EXPECT_EQ(DrawCalls(), before) << "a range past the uploaded indices is not drawn";
    EXPECT_EQ(CountLogged("outside the 0 bytes of uploaded indices", LogType::Error), 1);
    EXPECT_EQ(Pixel(8, 8), kVBOClearBytes);
}

TEST_F(GLES20VBOTest, MappingAStaticBufferFailsAndKeepsItsData)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh);
    VertexStreamData stream;
    EXPECT_FALSE(vbo->MapVertexStream(stream));
    EXPECT_FALSE(vbo->IsMapped());
    EXPECT_EQ(CountLogged("Only vertex buffers that are rewritten every frame can be mapped", LogType::Error), 1);
    for (void* channel : stream.channels)
        EXPECT_EQ(channel, nullptr) << "no offsets handed out as addresses";

    // Reading still works, and the next unmap uploads nothing.
    EXPECT_EQ(vbo->MapVertexStreamForRead(stream), 0) << "the owner's separate arrays";
    EXPECT_TRUE(vbo->IsMapped());
    EXPECT_EQ(stream.channels[static_cast<int>(ShaderChannel::Vertex)], mesh.positions);
    EXPECT_EQ(stream.channelTags[static_cast<int>(ShaderChannel::Color)], 7u);
    // Counts API calls from here on. A read mapping changes nothing, so its unmap must not touch
    // the API at all.
    GLES20CallRecorder recorder;
    vbo->UnmapVertexStream();
    EXPECT_FALSE(vbo->IsMapped());
    EXPECT_EQ(recorder.GetTotalCount(), 0u);

    // The CPU copy is intact: after losing its API storage the buffer comes back with the same triangle.
    vbo->Unload();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_EQ(vbo->MapVertexStreamForRead(stream), 16) << "without API storage, the interleaved copy";
    const float* position = static_cast<const float*>(stream.channels[static_cast<int>(ShaderChannel::Vertex)]);
    // The stride of 16 bytes is 4 floats, so index 4 is the x of the second vertex, which the mesh
    // places at 1.
    EXPECT_EQ(position[4], 1.0f) << "second vertex x, one stride on";
    vbo->UnmapVertexStream();
    vbo->Recreate();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    DrawTriangle(*vbo);
    EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255));
}

TEST_F(GLES20VBOTest, KeptArraysFollowEveryUpload)
{
    TriangleMesh first;
    TriangleMesh second;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(first);
    VertexStreamData stream;
    vbo->MapVertexStreamForRead(stream);
    // Unmapping at once is enough here: the case only compares the addresses handed out, which
    // point to the owner's arrays and not to mapped API memory.
    vbo->UnmapVertexStream();
    EXPECT_EQ(stream.channels[static_cast<int>(ShaderChannel::Color)], first.colors);

    // The owner dropped its colours and moved its positions: readers see that, not the freed arrays.
    vbo->UpdateVertexData(second.Data(false));
    vbo->MapVertexStreamForRead(stream);
    vbo->UnmapVertexStream();
    EXPECT_EQ(stream.channels[static_cast<int>(ShaderChannel::Vertex)], second.positions);
    EXPECT_EQ(stream.channels[static_cast<int>(ShaderChannel::Color)], nullptr);
    EXPECT_EQ(static_cast<GLES2VBO&>(*vbo).GetChannelMask(), ChannelMask::Vertex);
}

TEST_F(GLES20VBOTest, DynamicStreamsRotateThroughThreeBuffers)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> vbo = MakeTriangleBuffer(mesh, VBOStreamKind::Dynamic);
    GLES2VBO& buffer = static_cast<GLES2VBO&>(*vbo);
    // With the buffers named A, B and C, this is A. Each map moves on by one, so the four frames
    // below draw from B, C, A and B.
    const GLuint first = buffer.GetCurrentVertexBuffer();
    GfxFrameStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.changes.vertexBufferUploads, 3) << "each of the three buffers is filled";

    std::vector<GLuint> seen;
    // Three frames return to the first buffer; the fourth shows that the cycle repeats.
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        VertexStreamData stream;
        ASSERT_TRUE(vbo->MapVertexStream(stream));
        EXPECT_TRUE(vbo->IsMapped());
        ASSERT_NE(stream.channels[static_cast<int>(ShaderChannel::Color)], nullptr);
        EXPECT_EQ(stream.channels[static_cast<int>(ShaderChannel::Normal)], nullptr);
        EXPECT_EQ(stream.vertexCount, 3);
        // Each frame writes its own colour through the mapping.
        const uint8_t shade = static_cast<uint8_t>(60 * (frame + 1));
        uint8_t* color = static_cast<uint8_t*>(stream.channels[static_cast<int>(ShaderChannel::Color)]);
        float* position = static_cast<float*>(stream.channels[static_cast<int>(ShaderChannel::Vertex)]);
        for (int vertex = 0; vertex < 3; ++vertex)
        {
            // The destination advances 4 floats a vertex, the stride of 16 bytes, while the source
            // is packed at 3. Both channels are written in full because the rotated buffer need
            // not hold the previous frame's contents.
            std::memcpy(position + vertex * 4, mesh.positions + vertex * 3, 12);
            const uint8_t rgba[4] = {shade, shade, shade, 255};
            std::memcpy(color + vertex * 16, rgba, 4);
        }
        vbo->UnmapVertexStream();
        EXPECT_FALSE(vbo->IsMapped());
        seen.push_back(buffer.GetCurrentVertexBuffer());
        DrawTriangle(*vbo);
        EXPECT_EQ(Pixel(8, 8), Rgba(shade, shade, shade, 255));
    }
    EXPECT_NE(seen[0], first);
    EXPECT_NE(seen[1], seen[0]);
    EXPECT_NE(seen[2], seen[1]);
    EXPECT_EQ(seen[2], first) << "three buffers, in turn";
    EXPECT_EQ(seen[3], seen[0]);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 0u) << "a rotating buffer caches no set-up";

    // A context loss: the buffer comes back from the CPU copy it kept through every mapping. Mapped API
    // memory never reaches that copy; without buffer mapping the frames were written into it.
    VBO::RecreateAllVBOs();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    DrawTriangle(*vbo);
    if (gGraphicsCaps.gles20.hasMapBuffer)
        EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255)) << "the last full upload";
    else
        EXPECT_EQ(Pixel(8, 8), Rgba(240, 240, 240, 255)) << "the last frame";
}

TEST_F(GLES20VBOTest, ReloadResourcesRecreatesEveryBuffer)
{
    TriangleMesh mesh;
    std::unique_ptr<VBO> a = MakeTriangleBuffer(mesh);
    std::unique_ptr<VBO> b(m_Device->CreateVBO());
    // A lower bound, since the device may own buffers besides these two.
    EXPECT_GE(VBO::GetLiveCount(), 2);
    m_Device->GetFrameStats().ClearCounters();

    m_Device->ReloadResources();
    const GfxFrameStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.changes.vertexBufferUploads, 1) << "only the buffer with data is uploaded";
    EXPECT_EQ(stats.changes.indexBufferUploads, 1);
    // A buffer that was never given data has no API storage to bring back, so it still counts as
    // lost after the reload.
    EXPECT_TRUE(b->IsVertexBufferLost());
    m_Device->SetViewport(0, 0, kSize, kSize);
    DrawTriangle(*a);
    EXPECT_EQ(Pixel(8, 8), Rgba(200, 40, 10, 255));

    // Compared relative to the current count, because other live buffers are in the same list.
    const int live = VBO::GetLiveCount();
    b.reset();
    EXPECT_EQ(VBO::GetLiveCount(), live - 1) << "a deleted buffer leaves the list";
}
