// Frames rendered for real on the headless context and read back.

#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using GLES20TestSupport::kSize;

namespace
{
    // The channels are whole multiples of 1/255, so the clear colour converts to the bytes 51, 102
    // and 204 without rounding and the pixels can be compared exactly.
    const ColorRGBAf kClearColor(51 / 255.0f, 102 / 255.0f, 204 / 255.0f, 1.0f);
    const ColorRGBAf kQuadColor(1.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<uint8_t> kClearBytes = Rgba(51, 102, 204, 255);
    const std::vector<uint8_t> kQuadBytes = Rgba(255, 0, 255, 255);
} // namespace

TEST_F(GLES20DeviceTest, ClearReadsBackExactly)
{
    m_Device->BeginFrame();
    m_Device->Clear(ClearFlags::All, kClearColor, 1.0f, 0);
    // The pixels are read before PresentFrame, because a presented back buffer need not keep its
    // contents.
    const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device);
    // This is an assertion and not an expectation, because the loop below steps through the bytes
    // four at a time and relies on whole pixels.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));
    // Mismatches are summed and checked once, so a bad clear reports one number and not a failure
    // for every pixel.
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        wrong += std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4) != kClearBytes ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "every pixel holds the clear colour";
    m_Device->EndFrame();
    m_Device->PresentFrame();
    m_Device->FinishRendering();

    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 0, 0, 4, nullptr)) << "nothing to read into";
}

// glClear obeys the colour, depth and stencil write masks. The test therefore sets a state that
// blocks each buffer, clears all three, and proves the depth and stencil results through quads
// that pass or fail against the cleared values.
TEST_F(GLES20DeviceTest, ClearRestoresTheWriteMasksItNeeds)
{
    UseColorProgram();
    GfxBlendState redOnly;
    redOnly.renderTargetWriteMask = ColorWriteMask::Red;
    m_Device->SetBlendState(m_Device->CreateBlendState(redOnly), 0.0f);
    GfxDepthState noWrite;
    noWrite.depthWrite = 0;
    noWrite.depthFunc = CompareFunction::Less;
    m_Device->SetDepthState(m_Device->CreateDepthState(noWrite));
    GfxStencilState writesNothing;
    writesNothing.stencilEnable = 1;
    writesNothing.writeMask = 0;
    m_Device->SetStencilState(m_Device->CreateStencilState(writesNothing), 0);

    // All three buffers are cleared in full although the states mask them.
    m_Device->Clear(ClearFlags::All, kClearColor, 0.25f, 1);
    // With the red-only mask still in force the clear could change no channel but red, so a match
    // on all four bytes shows that the mask was opened for the clear.
    EXPECT_EQ(Pixel(10, 10), kClearBytes);

    // Depth 0.25 in the buffer: a quad at depth 0.5 fails "less", one at 0 passes.
    GfxDepthState less;
    less.depthFunc = CompareFunction::Less;
    // Depth writes stay off so that the quads leave 0.25 in the buffer. If the quad at depth 0
    // stored its own depth, the green quad further down would fail "less" against 0 and hide what
    // the stencil test does.
    less.depthWrite = 0;
    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    GfxStencilState equalOne;
    equalOne.stencilEnable = 1;
    // Both faces get the same comparison, so the result does not depend on the winding of the
    // quad.
    equalOne.stencilFuncFront = CompareFunction::Equal;
    equalOne.stencilFuncBack = CompareFunction::Equal;
    m_Device->SetStencilState(m_Device->CreateStencilState(equalOne), 1);
    // The default blend state opens all channels again. Under the red-only mask the quad would
    // leave (255, 102, 204) and not the expected (255, 0, 255).
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    // Clip-space z maps to depth as (z + 1) / 2, so z 0 gives 0.5 and z -1 gives 0.
    DrawQuad(0.0f, kQuadColor);
    EXPECT_EQ(Pixel(10, 10), kClearBytes) << "depth 0.5 is behind the cleared 0.25";
    DrawQuad(-1.0f, kQuadColor);
    EXPECT_EQ(Pixel(10, 10), kQuadBytes) << "depth 0 passes, and the stencil holds the cleared 1";

    // Only the stencil flag is passed, so the colour and the depth 0.25 stay. The green quad still
    // passes the depth test, which leaves the stencil as the one thing that can reject it.
    m_Device->Clear(ClearFlags::Stencil, kClearColor, 1.0f, 0);
    DrawQuad(-1.0f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(Pixel(10, 10), kQuadBytes) << "stencil cleared to 0 fails \"equal 1\"";
}

TEST_F(GLES20DeviceTest, ImmediateQuadsRenderTheirColorAndCount)
{
    UseColorProgram();
    m_Device->Clear(ClearFlags::All, kClearColor, 1.0f, 0);
    GfxFrameStats& stats = m_Device->GetFrameStats();
    // The counters start from zero here, and the reference stays bound to the device's own
    // statistics, so the checks below see later draws without fetching them again.
    stats.ClearCounters();

    // Left half only.
    DrawQuad(0.0f, kQuadColor, -1.0f, -1.0f, 0.0f, 1.0f);
    // The quad spans clip x -1 to 0, which is columns 0 to 31 of 64. Column 5 lies inside it and
    // column 59 outside.
    EXPECT_EQ(Pixel(5, 40), kQuadBytes);
    EXPECT_EQ(Pixel(kSize - 5, 40), kClearBytes);
    EXPECT_EQ(stats.draws.calls, 1);
    EXPECT_EQ(stats.draws.vertices, 4);
    // A quad is submitted as two triangles, and the primitive counter below counts those
    // triangles, not the quad.
    EXPECT_EQ(stats.draws.triangles, 2);
    EXPECT_EQ(stats.draws.primitives, 2);
    // A short submit may take less than one timer tick, so zero is a valid result.
    EXPECT_GE(stats.draws.submitTicks, 0);
    EXPECT_TRUE(m_Device->GetImmediateVertices().empty()) << "the buffer is emptied after drawing";

    // The value starts at 1, so a query that wrote nothing would fail the check and not pass by
    // accident.
    GLint enabled = 1;
    gGLES2.GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "attributes are disabled after an immediate draw";

    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
    m_Device->ImmediateEnd();
    EXPECT_EQ(stats.draws.calls, 1) << "an empty buffer draws nothing";

    // The immediate colour is clamped and truncated to bytes.
    m_Device->ImmediateColor(2.0f, -1.0f, 0.5f, 0.999f);
    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
    m_Device->ImmediateVertex(0, 0, 0);
    // The last vertex is fetched again after each ImmediateVertex call, so every check reads the
    // vertex just added.
    const ImmediateVertex& vertex = m_Device->GetImmediateVertices().back();
    EXPECT_EQ(vertex.color[0], 255);
    EXPECT_EQ(vertex.color[1], 0);
    // 0.5 * 255 = 127.5 and 0.999 * 255 = 254.745 both lose their fraction. Rounding would give
    // 128 and 255.
    EXPECT_EQ(vertex.color[2], 127);
    EXPECT_EQ(vertex.color[3], 254);

    // One coordinate for every texture image unit at once.
    m_Device->ImmediateTexCoordAll(0.5f, 0.25f);
    // A vertex takes the colour and coordinates current at this call, so the setters have to come
    // before it.
    m_Device->ImmediateVertex(0, 0, 0);
    const ImmediateVertex& textured = m_Device->GetImmediateVertices().back();
    for (int unit = 0; unit < gGraphicsCaps.maxTextureImageUnits; ++unit)
    {
        EXPECT_EQ(textured.texCoords[unit][0], 0.5f) << "unit " << unit;
        EXPECT_EQ(textured.texCoords[unit][1], 0.25f) << "unit " << unit;
    }

    // The constant colour becomes the immediate colour too.
    m_Device->SetColor(ColorRGBAf(0, 1, 0, 0.5f));
    m_Device->ImmediateVertex(0, 0, 0);
    const ImmediateVertex& colored = m_Device->GetImmediateVertices().back();
    // The alpha 0.5 goes through the same truncation as above: 127.5 becomes 127.
    EXPECT_EQ(std::vector<uint8_t>(colored.color, colored.color + 4), Rgba(0, 255, 0, 127));
    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
}

// Immediate batches longer than 252 vertices are split into several draw calls. 252 divides by 2,
// 3 and 4, so a cut never falls inside a line, triangle or quad. The test reads the size of each
// piece from the recorded calls and compares the totals with the statistics.
TEST_F(GLES20DeviceTest, LongImmediatePrimitivesAreDrawnInPieces)
{
    UseColorProgram();
    struct Case
    {
        GfxPrimitiveType mode;
        int vertices;
        // Quads go through an index buffer and the other modes do not, so each case names the call
        // whose count argument is collected.
        GLES20Function drawFunction;
        std::vector<int> pieces; // vertex or index counts of each draw
        // Quads are counted here as two triangles each.
        int primitives;
    };
    // 301 quad vertices make 75 whole quads and one vertex is dropped: 63 quads give 378 indices
    // and 12 give 72. The strip draws 252 vertices, then the 2 carried over plus the remaining 48,
    // so 250 + 48 = 298 triangles. Six quad vertices hold one quad, and two are left over.
    const Case cases[] = {
        {GfxPrimitiveType::Triangles, 300, GLES20Function::DrawArrays, {252, 48}, 100},
        {GfxPrimitiveType::Quads, 301, GLES20Function::DrawElements, {378, 72}, 75 * 2},
        // A strip carries its last two vertices into the next piece, so no joining triangle is lost.
        {GfxPrimitiveType::TriangleStrip, 300, GLES20Function::DrawArrays, {252, 50}, 298},
        {GfxPrimitiveType::Lines, 10, GLES20Function::DrawArrays, {10}, 5},
        {GfxPrimitiveType::Quads, 6, GLES20Function::DrawElements, {6}, 2},
    };
    for (const Case& c : cases)
    {
        GfxFrameStats& stats = m_Device->GetFrameStats();
        stats.ClearCounters();
        // The recorder lives for one pass of the loop, so its list holds the calls of one case.
        GLES20CallRecorder recorder;
        m_Device->ImmediateBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i)
            m_Device->ImmediateVertex(static_cast<float>(i % 7) * 0.1f, static_cast<float>(i % 5) * 0.1f, 0.0f);
        m_Device->ImmediateEnd();

        std::vector<int> pieces;
        for (const GLES20RecordedCall& call : recorder.GetCalls())
        {
            // The count is the third argument of glDrawArrays (mode, first, count) but the second
            // of glDrawElements (mode, count, type, indices).
            if (call.function == c.drawFunction)
                pieces.push_back(
                    static_cast<int>(call.function == GLES20Function::DrawArrays ? call.args[2] : call.args[1]));
        }
        const std::string label =
            "mode " + std::to_string(static_cast<int>(c.mode)) + ", " + std::to_string(c.vertices) + " vertices";
        EXPECT_EQ(pieces, c.pieces) << label;
        EXPECT_EQ(stats.draws.calls, static_cast<int>(c.pieces.size())) << label;
        EXPECT_EQ(stats.draws.primitives, c.primitives) << label;
    }
}

TEST_F(GLES20DeviceTest, LongStripsKeepEveryTriangle)
{
    UseColorProgram();
    m_Device->Clear(ClearFlags::Color, kClearColor, 1.0f, 0);
    // A horizontal band drawn as one strip of 300 vertices from left to right; a lost joining triangle would
    // leave a gap where the first piece ends.
    m_Device->ImmediateColor(kQuadColor.r, kQuadColor.g, kQuadColor.b, kQuadColor.a);
    m_Device->ImmediateBegin(GfxPrimitiveType::TriangleStrip);
    for (int i = 0; i < 300; ++i)
    {
        // The integer division gives both vertices of a pair the same x. Pairs 0 to 149 run from
        // -1 to exactly 1, so the band reaches both screen edges.
        const float x = -1.0f + 2.0f * static_cast<float>(i / 2) / 149.0f;
        m_Device->ImmediateVertex(x, i % 2 == 0 ? -0.5f : 0.5f, 0.0f);
    }
    m_Device->ImmediateEnd();
    // One row of pixels through the middle is enough: its centres lie at y 0.0156, well inside the
    // band from -0.5 to 0.5.
    const std::vector<uint8_t> row = GLES20TestSupport::ReadPixels(*m_Device, 0, kSize / 2, kSize, 1);
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(std::vector<uint8_t>(row.begin() + x * 4, row.begin() + x * 4 + 4), kQuadBytes) << "x " << x;
}

// Each case draws a quad at depth 0.5 over a buffer cleared to 1.0. Less passes (0.5 < 1), Greater
// fails, and Disabled draws because no test takes place.
TEST_F(GLES20DeviceTest, DepthCompareNeverDrawsNothing)
{
    UseColorProgram();
    struct Case
    {
        CompareFunction function;
        bool drawn;
    };
    const Case cases[] = {
        {CompareFunction::Disabled, true}, {CompareFunction::Never, false},   {CompareFunction::Always, true},
        {CompareFunction::Less, true},     {CompareFunction::Greater, false},
    };
    for (const Case& c : cases)
    {
        // The clear is repeated for each case, since the quad of the case before may have left
        // both its colour and its depth.
        m_Device->Clear(ClearFlags::Color | ClearFlags::Depth, kClearColor, 1.0f, 0);
        GfxDepthState depth;
        depth.depthFunc = c.function;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        DrawQuad(0.0f, kQuadColor);
        EXPECT_EQ(Pixel(30, 30), c.drawn ? kQuadBytes : kClearBytes) << "compare " << static_cast<int>(c.function);
    }
}

TEST_F(GLES20DeviceTest, BlendingAndWriteMasksReachThePixels)
{
    UseColorProgram();
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GfxBlendState alphaBlend = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
    // The alpha factors keep the destination alpha at 255. With the colour factors it would become
    // 0.2 * 0.2 + 1 * 0.8 = 0.84.
    alphaBlend.srcBlendAlpha = BlendMode::Zero;
    alphaBlend.dstBlendAlpha = BlendMode::One;
    m_Device->SetBlendState(m_Device->CreateBlendState(alphaBlend), 0.0f);
    DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 0.2f));
    const std::vector<uint8_t> blended = Pixel(20, 20);
    // The vertex alpha is 0.2 as a byte (51 / 255).
    EXPECT_EQ(blended, Rgba(51, 51, 51, 255));

    // The default factors switch blending off, so the white quad would overwrite the pixel. The
    // mask lets only green through: red and blue stay 51, and alpha stays 255 although the quad
    // has alpha 0.
    GfxBlendState greenOnly;
    greenOnly.renderTargetWriteMask = ColorWriteMask::Green;
    m_Device->SetBlendState(m_Device->CreateBlendState(greenOnly), 0.0f);
    DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 0));
    EXPECT_EQ(Pixel(20, 20), Rgba(51, 255, 51, 255));
}

TEST_F(GLES20DeviceTest, TheModelViewProjectionPlacesGeometry)
{
    UseColorProgram();
    m_Device->Clear(ClearFlags::Color, kClearColor, 1.0f, 0);
    // A quad of half the screen's width, moved into the right half by the world matrix and scaled back into
    // view by the projection.
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -2.0f, 2.0f, -1.0f, 1.0f);
    m_Device->SetProjectionMatrix(projection, true);
    m_Device->SetViewMatrix(Matrix4x4f());
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    // The world matrix is set after the view, because SetViewMatrix resets the world to the
    // identity. In the other order the quad would cover clip x -0.5 to 0.5, which includes the
    // pixel expected to stay clear.
    m_Device->SetWorldMatrix(world);
    DrawQuad(0.0f, kQuadColor, -1.0f, -2.0f, 1.0f, 2.0f);

    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), kClearBytes) << "left half untouched";
    EXPECT_EQ(Pixel(kSize * 3 / 4, kSize / 2), kQuadBytes) << "right half covered";
    ASSERT_NE(m_Device->GetDeviceMatrixParams(), nullptr);
    // A uniform location of -1 means that no such uniform exists, so any other value shows that
    // the draw found the program's MVP matrix.
    EXPECT_NE(m_Device->GetDeviceMatrixParams()->params[static_cast<int>(DeviceMatrix::MVP)].location, -1);
}

TEST_F(GLES20DeviceTest, EyeLinearTextureMatricesFollowTheModelView)
{
    UseColorProgram(GLES20TestSupport::ColorProgramProvider::Output::TextureMatrix0);
    m_Device->Clear(ClearFlags::Color, kClearColor, 1.0f, 0);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.5f, 0.25f, 0.0f));
    m_Device->SetViewMatrix(view);
    Matrix4x4f projection;
    // The projection undoes the view's translation, so the quad's corners are also its clip
    // coordinates while eye space stays shifted by (0.5, 0.25).
    projection.SetTranslate(Vector3f(-0.5f, -0.25f, 0.0f));
    m_Device->SetProjectionMatrix(projection, false);
    // The unit needs a texture to count as in use. Units past that count get the identity matrix.
    m_Device->SetTexture(0, 1, TextureDimension::Tex2D);
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::EyeLinear, false, half);

    // The colour at a pixel is half the eye-space position there: red = (x + 0.5) / 2, green = (y + 0.25) / 2.
    DrawQuad(0.0f, kQuadColor, -0.5f, -0.25f, 0.5f, 0.75f);
    // The view applies first and the scale second. The world is the identity here, so the view
    // alone is the model-view matrix.
    const Matrix4x4f expected = half * view;
    EXPECT_TRUE(CompareApproximately(m_Device->GetUploadedTextureMatrix(0), expected, 1e-6f));
    const std::vector<uint8_t> centre = Pixel(kSize / 2, kSize / 2);
    // Pixel centre (32.5 / 64 * 2 - 1) = 0.015625 in clip space, so eye x = 0.515625.
    EXPECT_NEAR(centre[0], 0.515625f / 2 * 255, 1.5f);
    // Eye y is 0.015625 + 0.25 = 0.265625, and half of it gives a byte near 33.9. The tolerance
    // covers interpolation and the conversion to bytes.
    EXPECT_NEAR(centre[1], 0.265625f / 2 * 255, 1.5f);
}

TEST_F(GLES20DeviceTest, TextureGenerationModesBuildTheirMatrices)
{
    // The texture-matrix uniform of the test program is registered for unit 0 only, so unit 0 carries each case.
    UseColorProgram(GLES20TestSupport::ColorProgramProvider::Output::TextureMatrix0);
    Matrix4x4f view;
    // The quaternion turns by 45 degrees about y, and the scale of 2 combines with the world's 4
    // to 8. The different factors show which scale each mode divides out.
    view.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.38268343f, 0, 0.92387953f), Vector3f(2, 2, 2));
    Matrix4x4f world;
    world.SetScale(Vector3f(4, 4, 4));
    Matrix4x4f unit;
    unit.SetTranslate(Vector3f(0.1f, 0.2f, 0.0f));
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    const Matrix4x4f modelView = view * world;
    Matrix4x4f noTranslation = modelView;
    // The sphere and cube modes transform directions, which a translation must not move.
    noTranslation.SetPosition(Vector3f(0, 0, 0));

    Matrix4x4f sphereBias;
    // This divides out the combined scale of 8 and maps -1..1 to 0..1: a unit normal along x comes
    // out as 8 * 0.5 / 8 + 0.5 = 1. Z is dropped, as the lookup is two-dimensional.
    sphereBias[0] = 0.5f / 8.0f;
    sphereBias[5] = 0.5f / 8.0f;
    sphereBias[10] = 0.0f;
    sphereBias[12] = 0.5f;
    sphereBias[13] = 0.5f;
    Matrix4x4f cube = noTranslation;
    // Elements 0 to 11 are the three axis columns. Dividing them by the world's scale of 4 leaves
    // the view's scale of 2.
    for (int i = 0; i < 12; ++i)
        cube[i] /= 4.0f;

    struct Case
    {
        TexGenMode mode;
        Matrix4x4f expected;
    };
    // None and Object use the unit's matrix alone, while the two cube modes leave it out
    // altogether.
    const Case cases[] = {
        {TexGenMode::None, unit},
        {TexGenMode::Object, unit},
        {TexGenMode::EyeLinear, unit * modelView},
        {TexGenMode::SphereMap, unit * sphereBias * noTranslation},
        {TexGenMode::CubeReflect, cube},
        {TexGenMode::CubeNormal, cube},
    };
    m_Device->SetTexture(0, 1, TextureDimension::Tex2D);
    for (const Case& c : cases)
    {
        m_Device->SetTextureTransform(0, TextureDimension::Tex2D, c.mode, false, unit);
        // This resolves and uploads the matrices without drawing, so the result can be read back
        // directly.
        m_Device->BeforeDrawCall(false);
        EXPECT_TRUE(CompareApproximately(m_Device->GetUploadedTextureMatrix(0), c.expected, 1e-5f))
            << "mode " << static_cast<int>(c.mode);
    }

    m_Device->SetTextureTransform(0, TextureDimension::Tex2D, static_cast<TexGenMode>(9), false, unit);
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(CountLogged("Unknown TexGen mode 9", LogType::Error), 1);
    ForgetLogged();

    // Past the units in use: the identity.
    m_Device->InvalidateState();
    m_Device->BeforeDrawCall(false);
    EXPECT_TRUE(m_Device->GetUploadedTextureMatrix(0).IsIdentity());
}

TEST_F(GLES20DeviceTest, FrameStatisticsCountAFrameAndClear)
{
    UseColorProgram();
    GfxFrameStats& stats = m_Device->GetFrameStats();
    stats.ClearCounters();
    m_Device->BeginFrame();
    m_Device->Clear(ClearFlags::All, kClearColor, 1.0f, 0);
    m_Device->SetTexture(0, 3, TextureDimension::Tex2D);
    m_Device->SetTexture(1, 4, TextureDimension::Tex2D);
    // Textures are compared per unit, so this bind is redundant even though unit 1 was bound in
    // between.
    m_Device->SetTexture(0, 3, TextureDimension::Tex2D);
    m_Device->SetRenderTargets(nullptr, nullptr, 2);
    for (int i = 0; i < 3; ++i)
        DrawQuad(0.0f, kQuadColor);
    // The three vertices of each triangle share one y, so these triangles cover no pixels. The
    // counters go by the vertices submitted, not by what becomes visible.
    m_Device->ImmediateBegin(GfxPrimitiveType::Triangles);
    for (int i = 0; i < 6; ++i)
        m_Device->ImmediateVertex(static_cast<float>(i % 3) * 0.5f - 0.5f, static_cast<float>(i / 3) * 0.2f, 0);
    m_Device->ImmediateEnd();
    m_Device->EndFrame();
    m_Device->PresentFrame();

    // Three quads and one triangle batch make four draws. The counters are read after
    // PresentFrame, so ending a frame must not reset them.
    EXPECT_EQ(stats.draws.calls, 4);
    EXPECT_EQ(stats.draws.vertices, 3 * 4 + 6);
    EXPECT_EQ(stats.draws.triangles, 3 * 2 + 2);
    EXPECT_EQ(stats.changes.textureBinds, 2);
    EXPECT_EQ(stats.redundant.textureBindsSkipped, 1);
    EXPECT_EQ(stats.changes.renderTargetChanges, 1);
    // The first draw binds the program and the other three find it bound.
    EXPECT_EQ(stats.redundant.programBindsSkipped, 3) << "one program for four draws";

    stats.ClearCounters();
    EXPECT_EQ(stats.draws.calls, 0);
    EXPECT_EQ(stats.changes.textureBinds, 0);
}

// On renderers whose alpha test misbehaves near zero, "greater" with a reference of 0.01 or less is dropped.
struct AlphaTestCase
{
    // This becomes part of the test's name, where only letters, digits and underscores are
    // allowed, so the references are written without a decimal point.
    const char* name;
    const char* renderer;
    float reference;
    // True where the test is dropped and the almost transparent quad appears.
    bool drawn;
};

// GoogleTest finds this function through the type's namespace and prints the parameter with it.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const AlphaTestCase& c, std::ostream* os)
{
    *os << c.renderer << ", reference " << c.reference;
}

class GLES20AlphaTestNearZero : public GLES20DeviceTest, public ::testing::WithParamInterface<AlphaTestCase>
{
protected:
    // The device is created here with the parameter's renderer name, because the alpha test
    // workaround is chosen from the name seen during the probe.
    void SetUp() override
    {
        GLES20ProbeOptions options;
        options.rendererOverride = GetParam().renderer;
        CreateDevice(options);
    }
};

TEST_P(GLES20AlphaTestNearZero, GreaterWithATinyReference)
{
    const AlphaTestCase& c = GetParam();
    EXPECT_EQ(gGraphicsCaps.rendererName, c.renderer);
    UseColorProgram();
    m_Device->Clear(ClearFlags::Color, kClearColor, 1.0f, 0);
    GfxBlendState cutout;
    cutout.alphaTest = CompareFunction::Greater;
    m_Device->SetBlendState(m_Device->CreateBlendState(cutout), c.reference);
    // An alpha byte of 1 (1 / 255), below every reference here.
    DrawQuad(0.0f, ColorRGBAf(1, 0, 1, 1.5f / 255.0f));
    const std::vector<uint8_t> pixel = Pixel(30, 30);
    // Alpha is left out of the comparison: a drawn quad stores its own alpha, so it would differ
    // from the clear colour's 255 for a reason this test does not check.
    const std::vector<uint8_t> color(pixel.begin(), pixel.begin() + 3);
    const std::vector<uint8_t> expected =
        c.drawn ? std::vector<uint8_t>{255, 0, 255} : std::vector<uint8_t>{51, 102, 204};
    EXPECT_EQ(color, expected) << c.renderer << " with reference " << c.reference;
}

std::string AlphaTestCaseName(const ::testing::TestParamInfo<AlphaTestCase>& info)
{
    return info.param.name;
}

// 0.01 and 0.02 on the same renderer mark the limit, which is inclusive. The third name has
// "PowerVR" in the middle, so a comparison with the start of the name would miss it. The last case
// keeps the alpha test on a renderer that needs no workaround.
INSTANTIATE_TEST_SUITE_P(Renderers, GLES20AlphaTestNearZero,
                         ::testing::Values(AlphaTestCase{"PowerVRReference001", "PowerVR SGX 535", 0.01f, true},
                                           AlphaTestCase{"PowerVRReference002", "PowerVR SGX 535", 0.02f, false},
                                           AlphaTestCase{"OtherPowerVRReference0005", "Imagination PowerVR SGX 543",
                                                         0.005f, true},
                                           AlphaTestCase{"OtherRendererReference001", "llvmpipe", 0.01f, false}),
                         AlphaTestCaseName);
