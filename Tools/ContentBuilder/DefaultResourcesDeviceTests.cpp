// The game's built-in resources on a headless device: the font and GUI shaders compile to drawable passes, text
// laid out with the built-in font puts the atlas's glyphs on the pixels the layout gives them, and the GUI
// shaders draw inside the GUI clip rectangle only.

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using GLES20TestSupport::kSize;

    // The smallest scene tree the build below is given: one active GameObject (id 1) and its
    // Transform (id 2), each naming the other's id. The tests look at nothing in it, since they
    // read the default resources file that the same build writes.
    const char* const kRootScene = "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Root\"\n"
                                   "    m_Component: [2]\n    m_IsActive: 1\n"
                                   "  - class: Transform\n    id: 2\n    m_GameObject: 1\n";

    // These are path IDs inside the default resources file, passed to Resource(). They have to
    // stay equal to the IDs stored there, because the tests look objects up by number and check
    // names afterwards.
    constexpr int32_t kFontID = 10102;
    constexpr int32_t kFontMaterialID = 10100;
    constexpr int32_t kFontShaderID = 10101;
    constexpr int32_t kAtlasID = 10103;
    constexpr int32_t kClipShaderID = 9000;
    constexpr int32_t kClipTextShaderID = 9001;
    constexpr int32_t kBlitShaderID = 9003;

    // Each test gets its own data build, device and loaded copy of the resources file. The helpers
    // make temporary materials and textures, and record them in m_Made so that TearDown can
    // destroy them.
    class DefaultResourcesDeviceTest : public GLES20DrawTest
    {
    protected:
        // The order matters: the data is built first, then the device is made, then the subsystems
        // start, and the resource objects are loaded and woken last. A failed build ends SetUp
        // before the base class has run.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(
                m_Sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kRootScene}});
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources, m_Data, messages, ContentTest::BuiltinFolder()))
                << messages;
            GLES20DrawTest::SetUp();
            // A skip inside the base SetUp returns from that function alone, so it has to be
            // checked again here. After this return m_Resources is still null, which TearDown
            // accepts.
            if (IsSkipped())
                return;
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
            CreateScreenManager();
            // The screen is given the size of the render target, so one GUI unit is one pixel. The
            // clip test compares pixel positions with GUI rectangles directly and relies on this.
            GetScreenManager().SetSize(kSize, kSize);
            GUIClip::InitializeGUIClip();
            m_Resources = std::make_unique<ContentTest::LoadedObjectFile>(m_Data / "fenra default resources");
            ASSERT_TRUE(m_Resources->IsOpen());
            // Walks the file's whole object table rather than the few IDs the tests name, so
            // objects that the font or its material refer to are woken as well. Entries for which
            // Get gives null are passed over.
            for (const ObjectTableEntry& entry : m_Resources->File().GetObjectTable())
            {
                if (Object* object = m_Resources->Get(entry.pathID))
                    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            }
        }

        // Undoes SetUp from the end backwards. The objects in m_Made go first because the
        // materials among them were created from shaders of the resources file, and the base class
        // takes down the device last.
        void TearDown() override
        {
            for (Object* object : m_Made)
                DestroyObjectImmediate(object);
            m_Resources.reset();
            // A SetUp that stopped at the build has no device and started none of these
            // subsystems, so there is nothing to release. The clip texture is tested on its own
            // because just one of the tests creates it.
            if (m_Device != nullptr)
            {
                // The clip texture lives for the process; each test starts with a new device.
                if (Texture2D* texture = GetGUIClipTexture())
                    Object::DeleteWithAllocator(texture);
                GUIClip::CleanupGUIClip();
                ReleaseScreenManager();
                CleanupBuiltinTextures();
            }
            GLES20DrawTest::TearDown();
        }

        template <class T> T* Resource(int32_t pathID) const { return m_Resources->Get<T>(pathID); }

        // Makes a new material on each call, even for the same shader, so a test can set
        // properties without touching the loaded resources. TearDown destroys it; the caller must
        // not.
        Material* MaterialOf(int32_t shaderID)
        {
            Material* material = Material::CreateMaterialFromShader(Resource<Shader>(shaderID), 0);
            m_Made.push_back(material);
            return material;
        }

        /// A point-sampled RGBA texture of one colour.
        Texture2D* SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        {
            Texture2D* texture = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
            texture->Reset();
            m_Made.push_back(texture);
            // EXPECT is used because gtest's ASSERT macros return without a value, which does not
            // compile in a function that returns a pointer.
            EXPECT_TRUE(texture->InitTexture(2, 2, TexFormat::RGBA32, 0, 1));
            uint8_t* texels = texture->GetRawImageData();
            // Two by two texels of four bytes each make the 16 bytes written here. They must be in
            // place before UploadTexture hands them to the device.
            for (int i = 0; i < 4; ++i)
            {
                const uint8_t texel[4] = {r, g, b, a};
                std::memcpy(texels + i * 4, texel, 4);
            }
            texture->SetFilterMode(static_cast<int32_t>(TextureFilterMode::Point));
            texture->UploadTexture(false);
            return texture;
        }

        /// A quad in GUI coordinates of the topmost clip entry, with one vertex colour and UVs 0 to 1.
        void DrawGUIQuad(const Rectf& rect, const ColorRGBAf& color)
        {
            // The caller must have set a material pass already; this sends geometry and no more.
            // Colour is set once for the quad, while each texture coordinate is set just before
            // the vertex that takes it.
            m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
            m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
            // The corners go round the edge: top left, top right, bottom right, bottom left, with
            // y growing downwards. Swapping two of them would make the quad cross itself.
            m_Device->ImmediateTexCoordAll(0, 0);
            m_Device->ImmediateVertex(rect.x, rect.y, 0);
            m_Device->ImmediateTexCoordAll(1, 0);
            m_Device->ImmediateVertex(rect.x + rect.width, rect.y, 0);
            m_Device->ImmediateTexCoordAll(1, 1);
            m_Device->ImmediateVertex(rect.x + rect.width, rect.y + rect.height, 0);
            m_Device->ImmediateTexCoordAll(0, 1);
            m_Device->ImmediateVertex(rect.x, rect.y + rect.height, 0);
            m_Device->ImmediateEnd();
        }

        /// Every pixel of the target, counted from the top-left corner as the GUI counts.
        std::vector<std::vector<uint8_t>> GUIPixels()
        {
            // Reads the whole target once as RGBA bytes, four per pixel, then splits them into one
            // small vector per pixel so that a test can compare a pixel with an expected colour in
            // one step.
            const std::vector<uint8_t> bytes = GLES20TestSupport::ReadPixels(*m_Device, 0, 0, kSize, kSize);
            std::vector<std::vector<uint8_t>> pixels(kSize * kSize);
            for (int y = 0; y < kSize; ++y)
            {
                for (int x = 0; x < kSize; ++x)
                {
                    // Rows come back from the bottom up, so GUI row 0 is read from row kSize - 1
                    // and GUI row kSize - 1 from row 0. Columns keep their order.
                    const size_t at = (static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4;
                    pixels[y * kSize + x].assign(bytes.begin() + at, bytes.begin() + at + 4);
                }
            }
            return pixels;
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        std::unique_ptr<ContentTest::LoadedObjectFile> m_Resources;
        // Objects the current test created and TearDown must destroy. Objects that come from
        // m_Resources do not belong here.
        std::vector<Object*> m_Made;
    };

    // The shaders the font material and the immediate GUI look up by their fixed IDs.
    TEST_F(DefaultResourcesDeviceTest, TheFontAndGUIShadersCompileToADrawablePass)
    {
        struct Row
        {
            int32_t pathID;
            const char* name;
        };
        // Each row pairs an ID with the name the shader must carry, so a resource stored under the
        // wrong number fails even when it compiles.
        const Row rows[] = {{kFontShaderID, "Fenra/Font"},
                            {kClipShaderID, "Hidden/Internal-GUITextureClip"},
                            {kClipTextShaderID, "Hidden/Internal-GUITextureClipText"},
                            {kBlitShaderID, "Hidden/Internal-GUITextureBlit"}};
        for (const Row& row : rows)
        {
            Shader* shader = Resource<Shader>(row.pathID);
            ASSERT_NE(shader, nullptr) << row.pathID;
            EXPECT_EQ(std::string(shader->GetName()), row.name);
            EXPECT_TRUE(shader->IsSupported()) << row.name;
            // A shader left with the default parsed shader counts as not compiled, so this is
            // checked besides IsSupported.
            EXPECT_FALSE(Shader::IsDefaultParsedShader(shader->GetParsedShader())) << row.name << " compiled";
            // With exactly one pass in the first subshader, SetPass(0) below exercises everything
            // it draws with.
            EXPECT_EQ(shader->GetPassCount(0), 1) << row.name;
            EXPECT_NE(MaterialOf(row.pathID)->SetPass(0), nullptr) << row.name;
        }
    }

    TEST_F(DefaultResourcesDeviceTest, TheBuiltinFontDrawsWithItsOwnMaterialOnTheAtlas)
    {
        Font* font = Resource<Font>(kFontID);
        Material* material = Resource<Material>(kFontMaterialID);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(material, nullptr);
        // The objects are compared by address. The font must refer to the very material, shader
        // and atlas loaded from this file, and an equal copy would fail.
        EXPECT_EQ(font->GetMaterial(), material);
        EXPECT_EQ(std::string(material->GetName()), "Arial.ttf");
        EXPECT_EQ(material->GetShader(), Resource<Shader>(kFontShaderID));
        EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), Resource<Texture2D>(kAtlasID));
        // A white tint leaves the glyph coverage unscaled. The next test depends on it when it
        // compares drawn pixels with raw atlas bytes.
        EXPECT_EQ(material->GetColor(FastPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
    }

    // "Hello" laid out with the built-in font and drawn with its material, white on black: every pixel a glyph
    // quad covers shows the atlas texel the quad maps onto it, and nothing shows outside the quads.
    TEST_F(DefaultResourcesDeviceTest, HelloShowsTheAtlasGlyphsWhereTheLayoutPutsThem)
    {
        Font* font = Resource<Font>(kFontID);
        Texture2D* atlas = Resource<Texture2D>(kAtlasID);
        Material* material = Resource<Material>(kFontMaterialID);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(atlas, nullptr);
        ASSERT_NE(material, nullptr);
        // Alpha8 means one byte per texel, which lets the check below index the atlas data as row
        // times width plus column.
        ASSERT_EQ(atlas->GetTextureFormat(), TexFormat::Alpha8);

        TextMeshGenerator generator;
        generator.SetFont(font);
        // Snaps the glyph quads to whole pixels. Without it a pixel could blend neighbouring
        // texels and the texel comparison would not hold.
        generator.settings.pixelCorrection = true;
        generator.SetText("Hello");
        // Room for five letters with four corners and two triangles each: 20 vertices and 30
        // indices. Generate writes into these buffers directly, so a longer text needs larger
        // ones.
        std::vector<TextVertex> vertices(4 * 5);
        std::vector<uint16_t> indices(6 * 5);
        const TextMeshResult result = generator.Generate(vertices.data(), indices.data());
        ASSERT_EQ(result.vertexCount, 20);
        ASSERT_EQ(result.indexCount, 30);

        // The block's top-left corner (anchor 0 is the origin) goes 4 pixels in from the target's top-left.
        const float left = 4.0f;
        // Layout y grows upwards here and the lines of text hang below the origin, so the top edge
        // is an offset from the bottom of the target, four pixels short of its height.
        const float top = static_cast<float>(kSize - 4);
        // SetPass selects the shader and also returns the channel bindings that DrawChunk needs,
        // so it has to come before the draw.
        const Tintforge::ChannelBindings* channels = material->SetPass(0);
        ASSERT_NE(channels, nullptr);
        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        void* outVertices = nullptr;
        void* outIndices = nullptr;
        // The chunk is filled as an array of TextVertex, so the channels asked for here must match
        // that type's memory layout: a position followed by one UV pair.
        ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::TexCoord0, result.vertexCount,
                                     result.indexCount, DynamicVBOMode::Triangles, &outVertices, &outIndices));
        auto* clip = static_cast<TextVertex*>(outVertices);
        for (int i = 0; i < result.vertexCount; ++i)
        {
            clip[i] = vertices[i];
            // Turns target pixels into clip space, where -1 to 1 spans the target. On a target 64
            // pixels wide, pixel 4 would become 4 / 64 * 2 - 1 = -0.875. The untouched vertices
            // are kept for the check below.
            clip[i].position.x = (vertices[i].position.x + left) / kSize * 2.0f - 1.0f;
            clip[i].position.y = (vertices[i].position.y + top) / kSize * 2.0f - 1.0f;
        }
        std::memcpy(outIndices, indices.data(), result.indexCount * sizeof(uint16_t));
        // The chunk is handed back before drawing, with the counts really written. After this the
        // two output pointers must not be used. The 30 indices make the 10 triangles drawn next.
        dynamic.ReleaseChunk(result.vertexCount, result.indexCount);
        dynamic.DrawChunk(*channels, result.indexCount / 3);

        // This read keeps the bottom-up row order, because the layout's y also counts upwards.
        // GUIPixels would turn the picture over.
        const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device, 0, 0, kSize, kSize);
        std::vector<bool> covered(kSize * kSize, false);
        const int atlasWidth = atlas->GetDataWidth();
        const int atlasHeight = atlas->GetDataHeight();
        const uint8_t* texels = atlas->GetRawImageData();
        int inked = 0;
        for (int glyph = 0; glyph < 5; ++glyph)
        {
            // Opposite corners of the quad: from them each pixel centre maps to a texel.
            const TextVertex& a = vertices[glyph * 4];
            const TextVertex& c = vertices[glyph * 4 + 2];
            // Corner a may lie on either side of corner c, so the smaller and larger values are
            // sorted out here, while the mapping to texels further down keeps the signed
            // difference.
            const float x0 = std::min(a.position.x, c.position.x) + left;
            const float x1 = std::max(a.position.x, c.position.x) + left;
            const float y0 = std::min(a.position.y, c.position.y) + top;
            const float y1 = std::max(a.position.y, c.position.y) + top;
            ASSERT_EQ(x0, std::floor(x0)) << "pixel correction puts quads on whole pixels";
            ASSERT_EQ(y0, std::floor(y0));
            // The size of the quad in pixels must equal the size of its UV area in texels. Just
            // then does each pixel centre fall on one texel centre, so that filtering cannot
            // change the value.
            ASSERT_NEAR(x1 - x0, std::fabs(c.uv.x - a.uv.x) * atlasWidth, 1e-3) << "one texel per pixel";
            ASSERT_NEAR(y1 - y0, std::fabs(c.uv.y - a.uv.y) * atlasHeight, 1e-3);
            // The upper ends are left out, so a quad from 4 to 12 covers pixels 4 to 11.
            for (int py = static_cast<int>(y0); py < static_cast<int>(y1); ++py)
            {
                for (int px = static_cast<int>(x0); px < static_cast<int>(x1); ++px)
                {
                    ASSERT_TRUE(px >= 0 && px < kSize && py >= 0 && py < kSize) << "the text fits the target";
                    // How far the pixel centre lies from corner a towards corner c, from 0 to 1.
                    // For a quad eight pixels wide with a at its left, the first pixel gives 0.5 /
                    // 8 = 0.0625; over eight texels that is half a texel, and floor picks the
                    // first one.
                    const float s = (px + 0.5f - (a.position.x + left)) / (c.position.x - a.position.x);
                    const float t = (py + 0.5f - (a.position.y + top)) / (c.position.y - a.position.y);
                    const int tx = static_cast<int>(std::floor((a.uv.x + s * (c.uv.x - a.uv.x)) * atlasWidth));
                    const int ty = static_cast<int>(std::floor((a.uv.y + t * (c.uv.y - a.uv.y)) * atlasHeight));
                    const uint8_t coverage = texels[ty * atlasWidth + tx];
                    // White text over black shows the coverage itself in each colour channel, so
                    // reading red is enough.
                    const uint8_t shown = pixels[(static_cast<size_t>(py) * kSize + px) * 4];
                    // A difference of two steps allows for rounding in sampling and blending.
                    EXPECT_NEAR(shown, coverage, 2) << "glyph " << glyph << " at " << px << ", " << py;
                    inked += coverage > 128 ? 1 : 0;
                    covered[py * kSize + px] = true;
                }
            }
        }
        // An empty atlas would match a black target at each pixel and pass the comparison above.
        // Counting texels above half coverage rules that out.
        EXPECT_GT(inked, 60) << "five glyphs leave ink";
        for (int i = 0; i < kSize * kSize; ++i)
        {
            if (!covered[i])
            {
                ASSERT_EQ(pixels[i * 4], 0) << "nothing outside the glyph quads, pixel " << i;
            }
        }
    }

    // Each GUI shader over a quad larger than the clip group: inside the group the texture (or the text colour)
    // tinted, outside the target exactly as it was.
    TEST_F(DefaultResourcesDeviceTest, TheGUIShadersDrawInsideTheClipRectangleOnly)
    {
        Texture2D* texture = SolidTexture(200, 100, 40, 255);
        // A glyph texture of full coverage. With 255 in all four texels the text shader must give
        // the plain text colour, with no blending to reckon with.
        Texture2D* glyphs = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
        glyphs->Reset();
        m_Made.push_back(glyphs);
        ASSERT_TRUE(glyphs->InitTexture(2, 2, TexFormat::Alpha8, 0, 1));
        std::memset(glyphs->GetRawImageData(), 255, 4);
        glyphs->UploadTexture(false);

        struct Case
        {
            int32_t shaderID;
            Texture2D* mainTexture;
            ColorRGBAf vertexColor;
            ColorRGBAf textColor;
            std::vector<uint8_t> inside;
        };
        // Expected bytes are the texture or text colour times the tint: 200 * 0.5 = 100 in red for
        // the first row, 255 * 0.5 = 127.5, taken as 128, in green for the second, and 100 * 0.5 =
        // 50 in green for the third.
        const Case cases[] = {
            {kClipShaderID, texture, ColorRGBAf(0.5f, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), {100, 100, 40, 255}},
            {kClipTextShaderID, glyphs, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 0.5f, 0, 1), {255, 128, 0, 255}},
            {kBlitShaderID, texture, ColorRGBAf(1, 0.5f, 1, 1), ColorRGBAf(1, 1, 1, 1), {200, 50, 40, 255}},
        };
        // The same blue as the clear colour below, in bytes. The two must be changed together, as
        // pixels outside the clip are compared with it exactly.
        const std::vector<uint8_t> background = {0, 0, 255, 255};
        for (const Case& c : cases)
        {
            // Clearing for each case keeps one shader's pixels from being counted against the
            // next.
            m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
            Material* material = MaterialOf(c.shaderID);
            material->SetTexture(FastPropertyName("_MainTex"), c.mainTexture);
            material->SetColor(FastPropertyName("_Color"), c.textColor);
            InitializeGUIClipTexture();
            InputEvent event;
            event.type = InputEventType::Repaint;
            GUIClip::Begin(event, InputEventType::Repaint);
            // The group covers x from 10 to 29 and y from 12 to 27 in the target. Both offsets are
            // zero, so its content starts at its own corner.
            GUIClip::Push(event, InputEventType::Repaint, Rectf(10, 12, 20, 16), Vector2f(0, 0), Vector2f(0, 0), false);
            ASSERT_NE(material->SetPass(0), nullptr) << c.shaderID;
            // These coordinates count from the group's corner, so the quad starts at (0, 2) in the
            // target and reaches to (50, 52). It passes the group on all four sides, which gives
            // each edge of the clip something to cut.
            DrawGUIQuad(Rectf(-10, -10, 50, 50), c.vertexColor);
            GUIClip::EndThroughException();

            const std::vector<std::vector<uint8_t>> pixels = GUIPixels();
            int wrongInside = 0;
            int drawnOutside = 0;
            for (int y = 0; y < kSize; ++y)
            {
                for (int x = 0; x < kSize; ++x)
                {
                    // The pushed rectangle with its far edges left out: 10 + 20 = 30 and 12 + 16 =
                    // 28.
                    const bool inside = x >= 10 && x < 30 && y >= 12 && y < 28;
                    const std::vector<uint8_t>& pixel = pixels[y * kSize + x];
                    if (!inside)
                    {
                        drawnOutside += pixel != background ? 1 : 0;
                        continue;
                    }
                    for (size_t channel = 0; channel < 4; ++channel)
                    {
                        // One step of tolerance lets 127.5 come out as 127 or 128. The bytes are
                        // promoted to int before the subtraction, so a smaller pixel value gives a
                        // negative difference and does not wrap.
                        if (std::abs(pixel[channel] - c.inside[channel]) > 1)
                        {
                            // Leaves the channel loop at the first mismatch, so a pixel counts
                            // once however many channels differ.
                            ++wrongInside;
                            break;
                        }
                    }
                }
            }
            EXPECT_EQ(drawnOutside, 0) << "shader " << c.shaderID << ": pixels outside the clip rectangle changed";
            // The message prints pixel (20, 20), the middle of the clip rectangle, as a sample of
            // what was drawn.
            EXPECT_EQ(wrongInside, 0) << "shader " << c.shaderID << ": inside shows "
                                      << static_cast<int>(pixels[20 * kSize + 20][0]) << ", "
                                      << static_cast<int>(pixels[20 * kSize + 20][1]) << ", "
                                      << static_cast<int>(pixels[20 * kSize + 20][2]) << ", "
                                      << static_cast<int>(pixels[20 * kSize + 20][3]);
        }
    }
} // namespace
