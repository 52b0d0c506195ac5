// GUI textures and DrawGUITexture on a real headless OpenGL ES 2.0 device with the shipped GUI texture shader:
// placement, nine slices, texture scales for data that is not a power of two, colours, and what reaches the
// device.

#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIDrawTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include <gtest/gtest.h>

#include <memory>

using GLES20ProgramTestSupport::ExpectPixelNear;

namespace
{
    // The pass outputs the vertex colour and ignores the texture, so a pixel shows the exact bytes
    // the element put into its vertices.
    const char* const kPrimaryColorShader =
        "Shader \"Test/PrimaryColor\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always BindChannels { "
        "Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord } "
        "SetTexture [_MainTex] { combine primary } } } }";

    class GUITextureTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skipped test still runs TearDown, which therefore has to cope with no cameras, no
            // world and possibly no device.
            if (IsSkipped())
                return;
            cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
            // GUIShaderText is virtual and is called here rather than in a constructor, so a
            // derived fixture's override takes effect.
            world = std::make_unique<GUIDrawTest::World>(GUIShaderText());
        }
        void TearDown() override
        {
            // Objects go in reverse order of creation and before the world, whose textures the
            // elements point at. Looking them up by ID skips those a test has already destroyed.
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            {
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            }
            world.reset();
            cameras.reset();
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }
        virtual std::string GUIShaderText() const { return std::string(); }

        /// A GUI texture on an active game object at the world position and scale.
        GUITexture& AddElement(const Vector3f& position, const Vector3f& scale)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            // The transform has no parent, so these local values are also the world position and
            // scale that GetElementScreenRect reads.
            transform->SetLocalPosition(position);
            transform->SetLocalScale(scale);
            // The element comes without a texture and draws nothing until the test sets one. Its
            // colour is the half grey from Reset, with which a white texture is expected to come
            // out as 255.
            auto* element = ObjectTest::Create<GUITexture>(GUITexture::kClassID);
            element->Reset();
            gameObject->AddComponentInternal(element);
            gameObject->Activate();
            return *element;
        }

        /// Under the projection the immediate GUI sets: pixels with y growing downwards from the top-left.
        void LoadGUIProjection(float width, float height)
        {
            Matrix4x4f projection;
            projection.SetOrtho(0.0f, width, height, 0.0f, -1.0f, 100.0f);
            m_Device->SetProjectionMatrix(projection, true);
            m_Device->SetViewMatrix(Matrix4x4f());
        }

        static Vector4f MainTexScaleOffset(const Tintforge::PropertySheet& sheet)
        {
            const Tintforge::TexEnvEntry* entry = sheet.GetTexEnvEntry(FastPropertyName("_MainTex"));
            const Vector4f* value = entry != nullptr ? entry->scaleOffset.Resolve() : nullptr;
            // A missing entry or scale gives -1 in all four parts, which matches no expected
            // scale, so the comparison fails instead of a null pointer being read.
            return value != nullptr ? *value : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
        }

        std::unique_ptr<CameraTest::Cameras> cameras;
        std::unique_ptr<GUIDrawTest::World> world;

    private:
        std::vector<int32_t> m_GameObjects;
    };

    // A fixture of its own is needed because the shader is chosen during SetUp, before a test body
    // runs.
    class GUITexturePrimaryColorTest : public GUITextureTest
    {
    protected:
        std::string GUIShaderText() const override { return kPrimaryColorShader; }
    };

    const Rectf kTextureCameraRect(0.0f, 0.0f, 480.0f, 320.0f);
} // namespace

TEST_F(GUITextureTest, TheElementRectangleComesFromPositionScaleAndInset)
{
    struct Case
    {
        Vector3f position;
        Vector3f scale;
        Rectf inset;
        Rectf expected;
    };
    // The first case has no scale, so the inset alone sizes it: 240 - 32 = 208 and 160 - 32 = 128.
    // The third runs from (0.25 - 0.25) * 480 + 10 = 10 to 0.5 * 480 + 10 = 250 across, and from
    // -0.25 * 320 = -80 to 80 + 20 = 100 up. Its z of 3 has no effect. These values are exact in
    // floating point, so they can be compared for equality.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-32.0f, -32.0f, 64.0f, 64.0f}, {208.0f, 128.0f, 64.0f, 64.0f}},
        {{0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, {}, kTextureCameraRect},
        {{0.25f, 0.0f, 3.0f}, {0.5f, 0.5f, 1.0f}, {10.0f, 0.0f, 0.0f, 20.0f}, {10.0f, -80.0f, 240.0f, 180.0f}},
    };
    for (const Case& c : cases)
    {
        GUITexture& element = AddElement(c.position, c.scale);
        element.SetPixelInset(c.inset);
        const Rectf r = element.GetElementScreenRect(kTextureCameraRect);
        EXPECT_EQ(r, c.expected) << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
    }
}

TEST_F(GUITextureTest, AnInsetElementDrawsTexturedPixelsExactlyOverItsRectangle)
{
    world->Target(480, 320);
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    element.SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    element.SetTexture(world->MakeTexture(4, 4, &GUIDrawTest::White));
    element.RenderGUIElement(kTextureCameraRect);

    const std::vector<uint8_t> white = Rgba(255, 255, 255, 255);
    const std::vector<uint8_t> black = Rgba(0, 0, 0, 255);
    // The rectangle covers pixels 208 to 271 and 128 to 191 inclusive. The checks sit on both
    // sides of its edges, so a shift of one pixel in either direction fails.
    ExpectPixelNear(Pixel(208, 128), white);
    ExpectPixelNear(Pixel(271, 191), white);
    ExpectPixelNear(Pixel(240, 160), white);
    EXPECT_EQ(Pixel(207, 128), black);
    EXPECT_EQ(Pixel(272, 191), black);
    EXPECT_EQ(Pixel(208, 127), black);
    EXPECT_EQ(Pixel(271, 192), black);
}

TEST_F(GUITextureTest, AFullScaleElementCoversTheViewport)
{
    world->Target(480, 320);
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element.SetTexture(world->MakeTexture(4, 4, &GUIDrawTest::White));
    element.RenderGUIElement(kTextureCameraRect);
    // Scale 1 around 0.5 runs from 0 to the full size, so the four corner pixels of the target
    // must be filled.
    for (const auto& [x, y] : {std::pair{0, 0}, {479, 0}, {0, 319}, {479, 319}})
        ExpectPixelNear(Pixel(x, y), Rgba(255, 255, 255, 255));
}

TEST_F(GUITextureTest, BordersKeepTheirCornerTexelsPixelExact)
{
    world->Target(480, 320);
    // At position 0 with scale 0 the rectangle is the inset itself, 100 x 40 pixels from the
    // corner.
    GUITexture& element = AddElement(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    element.SetPixelInset(Rectf(0.0f, 0.0f, 100.0f, 40.0f));
    element.SetBorders(8, 8, 8, 8);
    element.SetTexture(world->MakeTexture(32, 32, &GUIDrawTest::WhereTexel));
    element.RenderGUIElement(kTextureCameraRect);

    // The corner cells map pixel i of the cell onto texel i of the texture's corner (u 0..0.25, 0.75..1).
    for (int i = 0; i < 8; ++i)
    {
        // j takes only 0 and 7, the first and last row of a corner cell, while i walks along its
        // whole width.
        for (int j = 0; j < 8; j += 7)
        {
            // The expected red is the texel's column times 8 and the green its row times 8, at
            // most 31 * 8 = 248. Neighbouring texels thus differ by 8, and the tolerance of 2
            // cannot hide a shift by one texel.
            const uint8_t lowR = static_cast<uint8_t>(i * 8);
            const uint8_t lowG = static_cast<uint8_t>(j * 8);
            const uint8_t highR = static_cast<uint8_t>((24 + i) * 8);
            const uint8_t highG = static_cast<uint8_t>((24 + j) * 8);
            ExpectPixelNear(Pixel(i, j), Rgba(lowR, lowG, 0, 255), 2);
            // The right cells start at pixel 100 - 8 = 92 and the upper ones at 40 - 8 = 32; both
            // begin at texel 32 - 8 = 24.
            ExpectPixelNear(Pixel(92 + i, j), Rgba(highR, lowG, 0, 255), 2);
            ExpectPixelNear(Pixel(i, 32 + j), Rgba(lowR, highG, 0, 255), 2);
            ExpectPixelNear(Pixel(92 + i, 32 + j), Rgba(highR, highG, 0, 255), 2);
        }
    }
    // The middle stretches texels 8..23 over 84 pixels; outside the rectangle nothing is drawn.
    const std::vector<uint8_t> middle = Pixel(50, 20);
    // Pixel 50 lies about halfway across the 84 stretched pixels, near texel 16 and a red of about
    // 128. The bounds are 8 * 8 and 24 * 8, the ends of the middle part.
    EXPECT_GT(middle[0], 64);
    EXPECT_LT(middle[0], 192);
    EXPECT_EQ(Pixel(100, 20), Rgba(0, 0, 0, 255));
    EXPECT_EQ(Pixel(50, 40), Rgba(0, 0, 0, 255));
}

TEST_F(GUITextureTest, DataThatIsNotAPowerOfTwoScalesMainTexToTheFilledPart)
{
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    Texture2D* texture = world->MakeTexture(100, 50, &GUIDrawTest::White);
    // The expected scale is 100 / 128 = 50 / 64 = 0.78125, which holds only for this allocation,
    // so the allocation is checked first.
    ASSERT_EQ(texture->GetGLWidth(), 128);
    ASSERT_EQ(texture->GetGLHeight(), 64);
    element.SetTexture(texture);
    ASSERT_NE(element.GetPropertySheet(), nullptr);
    EXPECT_EQ(MainTexScaleOffset(*element.GetPropertySheet()), Vector4f(0.78125f, 0.78125f, 0.0f, 0.0f));
}

TEST_F(GUITextureTest, ASizeOrMipLimitChangeBetweenDrawsRebuildsTheSheet)
{
    world->Target(64, 64);
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    Texture2D* texture = world->MakeTexture(5, 3, &GUIDrawTest::White, true);
    element.SetTexture(texture);
    // Level 0 holds 5 of 8 texels across and 3 of 4 up.
    EXPECT_EQ(MainTexScaleOffset(*element.GetPropertySheet()), Vector4f(0.625f, 0.75f, 0.0f, 0.0f));

    // Nothing tells the element about the new limit; the draw has to notice it. The limit is
    // static and shared with other tests, so it goes back to 0 right after the draw, while the
    // sheet keeps what that draw built.
    Texture::SetMasterTextureLimit(1, false);
    element.RenderGUIElement(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    Texture::SetMasterTextureLimit(0, false);
    EXPECT_EQ(MainTexScaleOffset(*element.GetPropertySheet()), Vector4f(0.5f, 0.5f, 0.0f, 0.0f))
        << "level 1: 2 of 4 texels across, 1 of 2 up";

    // The resize also happens behind the element's back. At level 0 the new data fills 6 of 8
    // texels across and 3 of 4 up, so both scales become 0.75.
    ASSERT_TRUE(texture->Resize(6, 3, TexFormat::RGBA32, false));
    texture->Apply();
    element.RenderGUIElement(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    EXPECT_EQ(MainTexScaleOffset(*element.GetPropertySheet()), Vector4f(0.75f, 0.75f, 0.0f, 0.0f));
}

namespace
{
    /// A power-of-two texture that carries a UV scale of its own, as render textures and atlases do.
    class ScaledTexture : public Texture2D
    {
    public:
        ScaledTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}
        // Writes the base class's fields directly, so a sheet built earlier would not show the
        // change. The test calls it before the texture is given to an element or drawn.
        void SetUVScale(float x, float y)
        {
            m_UVScaleX = x;
            m_UVScaleY = y;
        }
    };
} // namespace

TEST_F(GUITextureTest, APowerOfTwoTextureIsUnscaledOnTheElementButKeepsItsUVScaleWhenDrawnDirectly)
{
    auto* texture = world->Keep(ObjectTest::CreateUnregistered<ScaledTexture>());
    ASSERT_TRUE(texture->InitTexture(8, 8, TexFormat::RGBA32, 0, 1));
    texture->ApplyKeepingMipMaps();
    texture->SetUVScale(0.5f, 0.25f);

    // The element sets 1 by 1 for an 8 x 8 texture and leaves its UV scale out.
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element.SetTexture(texture);
    EXPECT_EQ(MainTexScaleOffset(*element.GetPropertySheet()), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));

    world->Target(64, 64);
    LoadGUIProjection(64.0f, 64.0f);
    DrawGUITexture(Rectf(0.0f, 0.0f, 16.0f, 16.0f), texture, ColorRGBA32(128, 128, 128, 128), nullptr);
    // The immediate draw was given no material, so it wrote the texture's scale into the shared
    // material's own sheet, where it can still be read after the draw.
    Material* material = GUITexture::GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(MainTexScaleOffset(material->GetProperties()), Vector4f(0.5f, 0.25f, 0.0f, 0.0f));
}

TEST_F(GUITextureTest, DrawGUITextureDrawsTwoTrianglesPerPassWithoutBordersAndEighteenWithAny)
{
    world->Target(64, 64);
    LoadGUIProjection(64.0f, 64.0f);
    Texture2D* texture = world->MakeTexture(32, 32, &GUIDrawTest::White);
    struct Case
    {
        int left, right, top, bottom;
        int triangles;
    };
    // One nonzero border on one side is enough to switch from the quad to the full grid. Grid
    // cells with no width or height still count, so the total is 18 and not fewer.
    const Case cases[] = {{0, 0, 0, 0, 2}, {8, 8, 8, 8, 18}, {0, 0, 1, 0, 18}, {0, 3, 0, 0, 18}};
    for (const Case& c : cases)
    {
        // Counters are cleared for each case, otherwise the triangles of earlier cases would add
        // up.
        m_Device->GetFrameStats().ClearCounters();
        DrawGUITexture(Rectf(4.0f, 4.0f, 40.0f, 40.0f), texture, c.left, c.right, c.top, c.bottom,
                       ColorRGBA32(128, 128, 128, 128), nullptr);
        EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 1) << "the GUI texture shader has one pass";
        EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, c.triangles) << c.left << c.right << c.top << c.bottom;
    }
}

TEST_F(GUITextureTest, UnderTheGUIProjectionARectangleAtTheTopLandsOnTheTopRowsUpright)
{
    world->Target(64, 64);
    LoadGUIProjection(64.0f, 64.0f);
    // Pixel counts rows from the bottom, so GUI rows 0 to 15 of the 64 are pixel rows 63 down to
    // 48.
    DrawGUITexture(Rectf(0.0f, 0.0f, 64.0f, 16.0f), world->MakeTexture(4, 4, &GUIDrawTest::RedBelowGreen),
                   ColorRGBA32(128, 128, 128, 128), nullptr);
    // The texture's top row at the top of the screen.
    ExpectPixelNear(Pixel(10, 63), Rgba(0, 255, 0, 255));
    // Row 48 is the last one inside the rectangle and shows the red lower part; with the image
    // upside down it would be green.
    ExpectPixelNear(Pixel(10, 48), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(10, 47), Rgba(0, 0, 0, 255)) << "nothing below the rectangle";
}

TEST_F(GUITextureTest, ANullTextureIsReportedAndDrawsNothing)
{
    world->Target(64, 64);
    LoadGUIProjection(64.0f, 64.0f);
    m_Device->GetFrameStats().ClearCounters();
    // The call passes through all three overloads, and the error must still be logged just once.
    // The colour is opaque white, so a draw that did happen would show on the black target.
    DrawGUITexture(Rectf(0.0f, 0.0f, 64.0f, 64.0f), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_EQ(CountLogged("DrawGUITexture: texture is null", LogType::Error), 1);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 0);
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 0, 0, 255));
}

TEST_F(GUITextureTest, TheLayerDrawsItsCamerasElementsBackToFront)
{
    world->Target(480, 320);
    Camera& camera = cameras->AddWithTransform();
    auto* layer = ObjectTest::Create<GUILayer>(GUILayer::kClassID);
    camera.GetGameObject()->AddComponentInternal(layer);
    // The front element is made first, so drawing in order of creation would hide it under the
    // back one. The larger z has to be drawn later for the checks below to hold.
    GUITexture& front = AddElement(Vector3f(0.5f, 0.5f, 2.0f), Vector3f(0.5f, 0.5f, 1.0f));
    GUITexture& back = AddElement(Vector3f(0.5f, 0.5f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    front.SetTexture(world->MakeTexture(4, 4, &GUIDrawTest::RedBelowGreen));
    back.SetTexture(world->MakeTexture(4, 4, &GUIDrawTest::White));
    layer->Render();
    // The front element covers 120 to 360 across and 80 to 240 up, so this pixel belongs to the
    // back one alone.
    ExpectPixelNear(Pixel(10, 10), Rgba(255, 255, 255, 255));
    // The front element over the back one.
    ExpectPixelNear(Pixel(240, 100), Rgba(255, 0, 0, 255));
    // The front texture changes colour at its middle, row 160: row 100 is in its red half and row
    // 220 in its green half.
    ExpectPixelNear(Pixel(240, 220), Rgba(0, 255, 0, 255));
}

TEST_F(GUITexturePrimaryColorTest, TheElementColourBecomesRoundedClampedBytes)
{
    world->Target(64, 64);
    GUITexture& element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element.SetTexture(world->MakeTexture(4, 4, &GUIDrawTest::White));
    struct Case
    {
        float value;
        uint8_t byte;
    };
    // 0.5 * 255 is 127.5 and rounds up to 128; cutting it off would give 127. Values below 0 and
    // above 1 must clamp, not wrap around in the byte.
    for (const Case c : {Case{1.0f, 255}, Case{0.5f, 128}, Case{-1.0f, 0}, Case{2.0f, 255}})
    {
        element.SetColor(ColorRGBAf(c.value, c.value, c.value, c.value));
        element.RenderGUIElement(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
        // The test shader asks for no blending, so each draw replaces the pixel, alpha included,
        // and the target needs no clearing between cases.
        EXPECT_EQ(Pixel(32, 32), Rgba(c.byte, c.byte, c.byte, c.byte)) << c.value;
    }
}
