/*
 * Drives the ES 1.1 buffers through a real device, checking them by counting recorded API calls
 * and by reading pixels back. The tests share one quad and one wiring: vertices are uploaded, then
 * indices, then DrawVBO ties both to the device state. Recording starts after the set-up whose
 * calls must stay out of the counts. Some tests change the process-wide gGLES1 table or
 * gGraphicsCaps, and must put the old value back before the next user of it runs.
 */
#include "Runtime/GfxDevice/opengles/GLES11TestFixture.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <vector>

namespace
{
    using F = GLES11Function;

    void GL_APIENTRY GLES11FailingGenBuffers(GLsizei count, GLuint* names)
    {
        for (GLsizei i = 0; i < count; ++i)
            names[i] = 0;
    }

    /// A quad facing +z from -1..1 with normals, colours and texture coordinates.
    struct GLES11QuadMesh
    {
        // Under identity matrices these corners span the whole viewport. They run
        // counter-clockwise seen from +z, the side the normals face.
        float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        float normals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        uint8_t colors[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Both triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
        // corners.
        uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

        VertexBufferData Vertices() const
        {
            // The channels point into this mesh rather than at copies, so the mesh has to outlive
            // whatever reads the returned data.
            VertexBufferData data;
            data.channels[static_cast<int>(ShaderChannel::Vertex)] = positions;
            data.channels[static_cast<int>(ShaderChannel::Normal)] = normals;
            data.channels[static_cast<int>(ShaderChannel::Color)] = colors;
            data.channels[static_cast<int>(ShaderChannel::TexCoord0)] = uvs;
            data.vertexCount = 4;
            return data;
        }
        IndexBufferData Indices() const { return {indices, 2, 6}; }
    };

    ChannelAssigns GLES11MeshWiring(bool withUV1 = false)
    {
        ChannelAssigns channels;
        channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        channels.Bind(ShaderChannel::Normal, VertexComponent::Normal);
        channels.Bind(ShaderChannel::Color, VertexComponent::Color);
        channels.Bind(ShaderChannel::TexCoord0, VertexComponent::TexCoord0);
        if (withUV1)
            channels.Bind(ShaderChannel::TexCoord0, static_cast<VertexComponent>(7));
        return channels;
    }
} // namespace

// Three buffers get the same vertices and differ only in where these end up: client memory, a
// failed API buffer, and a working one. Only the failed one may report a loss.
TEST_F(GLES11DeviceTest, BufferLossFollowsTheStreamKindAndTheApiBuffer)
{
    GLES11QuadMesh mesh;
    GLESVBO dynamicBuffer;
    dynamicBuffer.SetStreamKind(VBOStreamKind::Dynamic);
    dynamicBuffer.UpdateVertexData(mesh.Vertices());
    EXPECT_FALSE(dynamicBuffer.IsVertexBufferLost()) << "client memory is never lost";
    EXPECT_EQ(dynamicBuffer.GetVertexBuffer(), 0u);

    // The real entry goes back right after the one upload that should fail; left in place, it
    // would make the third buffer fail as well.
    auto generate = gGLES1.GenBuffers;
    gGLES1.GenBuffers = &GLES11FailingGenBuffers;
    GLESVBO failed;
    failed.UpdateVertexData(mesh.Vertices());
    gGLES1.GenBuffers = generate;
    EXPECT_TRUE(failed.IsVertexBufferLost());

    GLESVBO uploaded;
    uploaded.UpdateVertexData(mesh.Vertices());
    EXPECT_FALSE(uploaded.IsVertexBufferLost());
    // Position 12, normal 12, colour 4 and texture coordinates 8 bytes make 36 per vertex, so 144
    // for the four.
    EXPECT_EQ(uploaded.GetRuntimeMemorySize(), 4 * (12 + 12 + 4 + 8));
}

// The same draw is issued twice with only the index upload in between, so the missing indices
// alone explain why the first one reaches no DrawElements.
TEST_F(GLES11DeviceTest, DrawingBeforeTheIndicesDrawsNothing)
{
    GLES11QuadMesh mesh;
    GLESVBO buffer;
    buffer.UpdateVertexData(mesh.Vertices());
    GLES11CallRecorder& calls = RecordCalls();
    buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(calls.Count(F::DrawElements), 0);
    buffer.UpdateIndexData(mesh.Indices());
    buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
    // The three values are the leading arguments of glDrawElements: mode, count and index type.
    // The index pointer stays unchecked.
    EXPECT_EQ(calls.Count(F::DrawElements, {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}), 1);
}

TEST_F(GLES11DeviceTest, PositionTexGenFeedsPositionsWithoutAVertexArrayObject)
{
    GLES11QuadMesh mesh;
    GLESVBO buffer;
    buffer.UpdateVertexData(mesh.Vertices());
    buffer.UpdateIndexData(mesh.Indices());
    GLuint name = 0;
    // Unit 1 gets a texture of its own, because the generation under test is set up on that unit
    // while the wiring feeds only unit 0 from the mesh.
    gGLES1.GenTextures(1, &name);
    m_Device->SetTexture(1, name, TextureDimension::Tex2D);
    m_Device->SetTextureTransform(1, TextureDimension::Tex2D, TexGenMode::EyeLinear, true, Matrix4x4f());
    ASSERT_TRUE(m_Device->NeedsPositionTexGen());

    GLES11CallRecorder& calls = RecordCalls();
    buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(calls.Count(F::GenVertexArraysOES), 0);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 0u);
    // Three floats per vertex mark the array as positions, as the mesh's own texture coordinates
    // have two. The stride is that of the whole interleaved vertex.
    EXPECT_EQ(calls.Count(F::TexCoordPointer, {3, GL_FLOAT, static_cast<double>(buffer.GetStride())}), 1);
    // Texture-coordinate bits start at 5, so unit 1 is bit 6.
    EXPECT_NE(GetEnabledClientArraysGLES() & (1u << 6), 0u) << "unit 1 reads positions";

    // Without generation the wiring is cached in a vertex array object, where the context has working ones.
    if (!gGraphicsCaps.gles11.hasVertexArrayObject)
        return;
    m_Device->SetTextureTransform(1, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
    // Drops the pointer calls of the draw with generation, which would otherwise add to the counts
    // below.
    calls.Clear();
    buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
    buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(calls.Count(F::GenVertexArraysOES), 1);
    EXPECT_EQ(calls.Count(F::VertexPointer), 1) << "the second draw binds the cached set-up";
}

TEST_F(GLES11DeviceTest, TwoUnitContextsNeverTouchTheArraysAbove)
{
    // Lowered before the draw so that the wiring asks for more units than the context offers. The
    // value is global and is raised again at the end; the EXPECT checks in between don't leave the
    // test early, so that line is reached.
    gGraphicsCaps.maxTextureCoords = 2;
    GLES11QuadMesh mesh;
    GLESVBO buffer;
    buffer.SetStreamKind(VBOStreamKind::Dynamic);
    buffer.UpdateVertexData(mesh.Vertices());
    buffer.UpdateIndexData(mesh.Indices());
    ChannelAssigns wiring = GLES11MeshWiring();
    // Feeds the one texture-coordinate channel to units 1 to 7 as well, so units 2 to 7 lie above
    // the limit of two.
    for (int unit = 1; unit < 8; ++unit)
        wiring.Bind(ShaderChannel::TexCoord0,
                    static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + unit));
    GLES11CallRecorder& calls = RecordCalls();
    buffer.DrawVBO(wiring, 0, 6, false, 2, 0, 4, 0);
    // Invalidating the state switches the client arrays off, which brings that path under the same
    // limit as the draw.
    m_Device->InvalidateState();
    for (int unit = 2; unit < 8; ++unit)
        EXPECT_EQ(calls.Count(F::ClientActiveTexture, {static_cast<double>(GL_TEXTURE0 + unit)}), 0) << unit;
    EXPECT_EQ(calls.Count(F::ClientActiveTexture, {GL_TEXTURE1}), 3) << "switched on, pointed, switched off";
    gGraphicsCaps.maxTextureCoords = 8;
}

TEST_F(GLES11DeviceTest, UnmappingAfterAReadUploadsNothing)
{
    GLES11QuadMesh mesh;
    GLESVBO buffer;
    buffer.UpdateVertexData(mesh.Vertices());
    GLES11CallRecorder& calls = RecordCalls();
    VertexStreamData stream;
    // The return value of a read mapping is the distance in bytes between two vertices.
    EXPECT_EQ(buffer.MapVertexStreamForRead(stream), static_cast<int>(buffer.GetStride()));
    ASSERT_NE(stream.channels[0], nullptr);
    // The first float of the position channel is the x of the first corner, -1.
    EXPECT_EQ(static_cast<float*>(stream.channels[0])[0], -1.0f);
    buffer.UnmapVertexStream();
    EXPECT_EQ(calls.Count(F::BufferData), 0);
    // A writable mapping after the read one has to upload again, which shows that the skipped
    // upload covers a single unmap and doesn't stick to the buffer.
    buffer.MapVertexStream(stream);
    buffer.UnmapVertexStream();
    EXPECT_EQ(calls.Count(F::BufferData), 1);
}

TEST_F(GLES11DeviceTest, DrawsALitTexturedMesh)
{
    // A 2 x 2 texture: green everywhere.
    GLuint texture = 0;
    gGLES1.GenTextures(1, &texture);
    const uint8_t green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    m_Device->UploadTexture2D(texture, TextureDimension::Tex2D, green, 2, 2, TexFormat::RGBA32, 1, 0, 0);
    m_Device->SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Point, TextureWrapMode::Clamp, 1,
                               false);
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState()));
    GfxRasterState noCulling;
    noCulling.cullMode = CullMode::Off;
    // With culling off, the quad's winding can't decide whether it shows.
    m_Device->SetRasterState(m_Device->CreateRasterState(noCulling));
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);

    GLES11QuadMesh mesh;
    GLESVBO buffer;
    buffer.UpdateVertexData(mesh.Vertices());
    buffer.UpdateIndexData(mesh.Indices());
    // Sets the complete lighting state on each call and varies only the light's z, so a difference
    // between the two pixels comes from the light direction. The pixel is read before the next
    // draw covers it.
    auto drawLit = [&](float lightZ)
    {
        m_Device->SetFFLighting(true, false, ColorMaterialMode::Disabled);
        m_Device->SetMaterial(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
                              ColorRGBAf(0, 0, 0, 1), 0.0f);
        m_Device->SetAmbient(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        GfxVertexLight light;
        light.type = LightType::Directional;
        // A w of 0 makes this a direction instead of a place.
        light.position = Vector4f(0.0f, 0.0f, lightZ, 0.0f);
        light.color = ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f);
        m_Device->SetLight(0, light);
        m_Device->DisableLights(1);
        m_Device->SetTexture(0, texture, TextureDimension::Tex2D);
        m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
        m_Device->SetProjectionMatrix(Matrix4x4f(), true);
        m_Device->SetViewMatrix(Matrix4x4f());
        m_Device->SetWorldMatrix(Matrix4x4f());
        buffer.DrawVBO(GLES11MeshWiring(), 0, 6, false, 2, 0, 4, 0);
        return Pixel(32, 32);
    };
    // Lit from the front (the light shines along -z towards the quad's face), then from behind.
    const std::vector<uint8_t> front = drawLit(-1.0f);
    const std::vector<uint8_t> back = drawLit(1.0f);
    EXPECT_EQ(front[0], 0);
    EXPECT_EQ(front[2], 0);
    EXPECT_NEAR(front[1], 255, 2) << "ambient 0.2 + diffuse 0.8 times the green texel";
    // From behind, the diffuse term is clamped to zero and 0.2 * 255 = 51 remains.
    EXPECT_NEAR(back[1], 51, 2) << "only the ambient light";
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls >= 2, true);
}

// Follows a chunk through its required order: get the memory, fill it, release it with the count
// written, then draw.
TEST_F(GLES11DeviceTest, DynamicChunksDrawQuadsFromClientMemory)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(
        dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::Color, 4, 0, DynamicVBOMode::Quads, &vertices, nullptr));
    // Mirrors the interleaved layout of the requested channels, position then colour, 16 bytes per
    // vertex. Changing the channel mask means changing this struct too.
    struct ChunkVertex
    {
        float position[3];
        uint8_t color[4];
    };
    ChunkVertex* out = static_cast<ChunkVertex*>(vertices);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        out[i] = {{corners[i][0], corners[i][1], 0.0f}, {255, 0, 0, 255}};
    dynamic.ReleaseChunk(4, 0);
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GfxRasterState noCulling;
    noCulling.cullMode = CullMode::Off;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCulling));
    ChannelAssigns wiring;
    wiring.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    wiring.Bind(ShaderChannel::Color, VertexComponent::Color);
    GLES11CallRecorder& calls = RecordCalls();
    // The count is in triangles: the one quad is drawn as two, which gives the six indices
    // expected below.
    dynamic.DrawChunk(wiring, 2);
    EXPECT_EQ(calls.Count(F::DrawElements, {GL_TRIANGLES, 6}), 1);
    EXPECT_EQ(calls.Count(F::GenVertexArraysOES), 0);
    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{255, 0, 0, 255}));
}
