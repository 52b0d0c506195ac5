// GUI text on a real headless OpenGL ES 2.0 device: placement of pixel-correct and scaled text, the pixel offset,
// the font and material it draws with, the default font's messages, and texts longer than 16-bit indices reach.

#include "Runtime/Camera/RenderLayers/GUIText.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIDrawTestSupport.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    // The constant colour replaces the texture's, so a glyph lights its whole quad and the pixel
    // checks can compare edges with the computed rectangle.
    const char* const kWhiteShader = "Shader \"Test/White\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always "
                                     "SetTexture [_MainTex] { constantColor (1,1,1,1) combine constant } } } }";
    // The same pass in another colour, to tell which material drew.
    const char* const kGreenShader = "Shader \"Test/Green\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always "
                                     "SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }";

    /// The test's glyphs: 'A' and 'B' each 10 wide and 10 high below the pen, lines 10 apart.
    constexpr float kGlyphSize = 10.0f;

    // DefaultFontLookup is a plain function pointer, so a lambda passed as one cannot capture the
    // fixture; the font travels through this static instead.
    Font*& LookedUpFont()
    {
        static Font* s_Font = nullptr;
        return s_Font;
    }

    // Gives each test a 480 by 320 camera setup and a recorded font with a white material. The
    // default font lookup returns LookedUpFont, which stays null until a test sets it, so a test
    // that falls back to the default font has to say which one.
    class GUITextTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base set-up only returns to here, so it must be checked before
            // anything is built on the device.
            if (IsSkipped())
                return;
            cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
            world = std::make_unique<GUIDrawTest::World>();
            fonts = std::make_unique<FontTest::Objects>();
            font = fonts->RecordFont({'A', 'B'}, kGlyphSize, kGlyphSize);
            // Equal to the glyph height, so consecutive lines touch without a gap or an overlap.
            font->m_LineSpacing = kGlyphSize;
            font->SetMaterial(MakeMaterial(kWhiteShader));
            GUIText::SetDefaultFontLookup([] { return LookedUpFont(); });
        }
        void TearDown() override
        {
            // Comes first because it also drops the cached default font, which may be one of the
            // fonts destroyed below.
            GUIText::SetDefaultFontLookup(nullptr);
            LookedUpFont() = nullptr;
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            {
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            }
            // The font uses a material that the world keeps, so the fonts go before the world, and
            // both go after the elements that refer to them.
            fonts.reset();
            world.reset();
            cameras.reset();
            // TearDown also runs after a skipped SetUp, when there may be no device.
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        Material* MakeMaterial(const char* shaderText)
        {
            return world->Keep(Material::CreateMaterialFromShader(world->shaders.MakeFromText(shaderText), 0));
        }

        // The position is a fraction of the viewport, so 0.5 is the middle. The element has its
        // text and font before its game object is activated.
        GUIText& AddText(const std::string& text, const Vector3f& position, const Vector3f& scale = {1, 1, 1})
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            transform->SetLocalPosition(position);
            transform->SetLocalScale(scale);
            auto* element = ObjectTest::Create<GUIText>(GUIText::kClassID);
            element->Reset();
            element->SetText(text);
            element->SetFont(font);
            gameObject->AddComponentInternal(element);
            gameObject->Activate();
            return *element;
        }

        /// The bounds the generator gives the text in the test font, unscaled.
        AABB LayoutBounds(const std::string& text, float characterSize, bool pixelCorrect)
        {
            TextMeshGenerator generator;
            generator.SetFont(font);
            generator.SetText(text);
            generator.settings.characterSize = characterSize;
            generator.settings.lineSpacing = 1.0f;
            generator.settings.pixelCorrection = pixelCorrect;
            // Sized by bytes, which equals the number of units for the ASCII text used here.
            std::vector<TextVertex> vertices(text.size() * 4);
            std::vector<uint16_t> indices(text.size() * 6);
            return generator.Generate(vertices.data(), indices.data()).bounds;
        }

        /// Whether any pixel of the row span [x0, x1) x [y0, y1) of the target is not black.
        bool AnyLit(int x0, int y0, int x1, int y1)
        {
            x0 = std::max(x0, 0);
            y0 = std::max(y0, 0);
            // An empty span counts as unlit without reading pixels. A rectangle that starts at x 0
            // leaves such a span on its left, and that check then passes.
            if (x1 <= x0 || y1 <= y0)
                return false;
            const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device, x0, y0, x1 - x0, y1 - y0);
            // Four bytes to a pixel; alpha is ignored, so opaque black is unlit.
            for (size_t i = 0; i < pixels.size(); i += 4)
            {
                if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0)
                    return true;
            }
            return false;
        }

        /// Nothing lit outside the rectangle within the target, and its inside lit.
        void ExpectLitExactlyInside(const Rectf& r, int width, int height)
        {
            // The casts cut fractions off, so the rectangle should lie on whole pixels for the
            // edges to be exact.
            const int x0 = static_cast<int>(r.x);
            const int y0 = static_cast<int>(r.y);
            const int x1 = static_cast<int>(r.GetXMax());
            const int y1 = static_cast<int>(r.GetYMax());
            // One lit pixel is enough for the inside. The four strips that follow cover the rest
            // of the target between them: full width below and above, and the rectangle's own rows
            // to the left and right.
            EXPECT_TRUE(AnyLit(x0, y0, x1, y1));
            EXPECT_FALSE(AnyLit(0, 0, width, y0)) << "below";
            EXPECT_FALSE(AnyLit(0, y1, width, height)) << "above";
            EXPECT_FALSE(AnyLit(0, y0, x0, y1)) << "left";
            EXPECT_FALSE(AnyLit(x1, y0, width, y1)) << "right";
        }

        std::unique_ptr<CameraTest::Cameras> cameras;
        std::unique_ptr<GUIDrawTest::World> world;
        std::unique_ptr<FontTest::Objects> fonts;
        Font* font = nullptr;

    private:
        std::vector<int32_t> m_GameObjects;
    };

    // The same size as the window in the camera setup, so measuring by the window and drawing by
    // the camera's rectangle agree.
    const Rectf kCameraRect(0.0f, 0.0f, 480.0f, 320.0f);
} // namespace

TEST_F(GUITextTest, PixelCorrectTextIsPlacedOnTheRoundedPixelAndDrawnThere)
{
    world->Target(480, 320);
    GUIText& text = AddText("AB", Vector3f(0.5f, 0.5f, 0.0f));
    // Less than half a pixel, so rounding must make it vanish: 240.3 goes back to 240.
    text.SetPixelOffset(Vector2f(0.3f, 0.0f));
    const AABB layout = LayoutBounds("AB", 1.0f, true);
    const Rectf r = text.GetElementScreenRect(kCameraRect);
    // floor(240 + 0.3 + 0.5) and floor(160 + 0.5).
    EXPECT_EQ(r, Rectf(layout.GetMin().x + 240.0f, layout.GetMin().y + 160.0f, 2.0f * kGlyphSize, kGlyphSize));

    text.RenderGUIElement(kCameraRect);
    ExpectLitExactlyInside(r, 480, 320);
}

TEST_F(GUITextTest, ScaledTextUsesATenthOfTheFontSizeAndAFiftiethOfTheViewportPerUnit)
{
    // Measuring takes its size from the manager's window and not from the rectangle passed in, so
    // both are set to 200 by 100.
    cameras->Manager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    const Rectf cameraRect(0.0f, 0.0f, 200.0f, 100.0f);
    struct Case
    {
        Vector3f scale;
        float width;
    };
    // "AB" is 20 font units wide: at 0.1 that is 2 text units, times 0.05 x scale of the 200-pixel window.
    const Case cases[] = {{{1, 1, 1}, 20.0f}, {{2, 1, 1}, 40.0f}, {{0.5f, 3, 1}, 10.0f}};
    // The last case also scales y by 3 to show that the width ignores it: 2 * 0.05 * 0.5 * 200 =
    // 10.
    for (const Case& c : cases)
    {
        GUIText& text = AddText("AB", Vector3f(0.5f, 0.5f, 0.0f), c.scale);
        text.SetPixelCorrect(false);
        EXPECT_FLOAT_EQ(text.GetElementScreenRect(cameraRect).width, c.width) << c.scale.x;
    }
}

TEST_F(GUITextTest, APixelOffsetMovesTheDrawnAndTheHitRectangle)
{
    cameras->Manager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    const Rectf cameraRect(0.0f, 0.0f, 200.0f, 100.0f);
    world->Target(200, 100);
    // At scale 4 the text is 2 * 0.05 * 4 * 200 = 80 pixels wide and 1 * 0.05 * 4 * 100 = 20 high,
    // large enough to be checked in pixels.
    GUIText& text = AddText("AB", Vector3f(0.25f, 0.5f, 0.0f), Vector3f(4.0f, 4.0f, 1.0f));
    text.SetPixelCorrect(false);
    const Rectf before = text.GetElementScreenRect(cameraRect);
    text.SetPixelOffset(Vector2f(10.0f, 0.0f));
    const Rectf after = text.GetElementScreenRect(cameraRect);
    EXPECT_NEAR(after.x - before.x, 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(after.y, before.y);
    // Five pixels into the old rectangle is five pixels left of the moved one, so this point must
    // now miss.
    EXPECT_FALSE(text.HitTest(Vector2f(before.x + 5.0f, before.y + 1.0f), cameraRect));
    EXPECT_TRUE(text.HitTest(Vector2f(after.x + 5.0f, after.y + 1.0f), cameraRect));

    text.RenderGUIElement(cameraRect);
    ExpectLitExactlyInside(after, 200, 100);
}

TEST_F(GUITextTest, AnEmptyTextDrawsNothingAndHasAnEmptyRectangle)
{
    world->Target(64, 64);
    GUIText& text = AddText("", Vector3f(0.5f, 0.5f, 0.0f));
    // Cleared just before the draw, so the count below belongs to this call alone.
    m_Device->GetFrameStats().ClearCounters();
    text.RenderGUIElement(kCameraRect);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 0);
    EXPECT_EQ(text.GetElementScreenRect(kCameraRect), Rectf());
}

TEST_F(GUITextTest, TheFontsMaterialDrawsWithoutOneOfItsOwnAndAnOwnMaterialWins)
{
    world->Target(480, 320);
    GUIText& text = AddText("A", Vector3f(0.5f, 0.5f, 0.0f));
    const Rectf r = text.GetElementScreenRect(kCameraRect);
    // The middle of the single glyph, away from its edges.
    const int x = static_cast<int>(r.x + r.width / 2);
    const int y = static_cast<int>(r.y + r.height / 2);
    EXPECT_EQ(text.GetMaterial(), font->GetMaterial());
    text.RenderGUIElement(kCameraRect);
    EXPECT_EQ(Pixel(x, y), Rgba(255, 255, 255, 255));

    Material* green = MakeMaterial(kGreenShader);
    text.SetMaterial(green);
    EXPECT_EQ(text.GetMaterial(), green);
    // Draws over the white glyph without a clear; the shader always passes the depth test, so the
    // second colour replaces the first.
    text.RenderGUIElement(kCameraRect);
    EXPECT_EQ(Pixel(x, y), Rgba(0, 255, 0, 255));
}

TEST_F(GUITextTest, WithoutAFontTheDefaultOneDrawsAndAMissingOneIsReportedOnce)
{
    GUIText& text = AddText("A", Vector3f(0.5f, 0.5f, 0.0f));
    text.SetFont(nullptr);
    // SetUp emptied the default font cache, so the GetFont below has to go through the lookup and
    // finds this font.
    LookedUpFont() = font;
    EXPECT_EQ(text.GetFont(), font);
    EXPECT_EQ(text.GetFontAndMaterial(), std::make_pair(font, static_cast<Material*>(font->GetMaterial())));

    struct Case
    {
        GUIText::DefaultFontLookup lookup;
        const char* message;
    };
    // Never given a material, which is what the second case needs.
    Font* bare = fonts->RecordFont({'A'}, kGlyphSize);
    const Case cases[] = {{[]() -> Font* { return nullptr; }, "Couldn't load default font!"},
                          {[]() -> Font* { return LookedUpFont(); }, "Couldn't load default font material!"}};
    for (const Case& c : cases)
    {
        // Forgets the default font cached above and the earlier report. Otherwise the first case
        // would still find a font, and the second would give no message.
        GUIText::SetDefaultFontLookup(c.lookup);
        LookedUpFont() = bare;
        ForgetLogged();
        EXPECT_EQ(text.GetFontAndMaterial(),
                  std::make_pair(static_cast<Font*>(nullptr), static_cast<Material*>(nullptr)));
        // Measuring needs the font again and fails a second time, which must not add a message.
        EXPECT_EQ(text.GetElementScreenRect(kCameraRect), Rectf());
        EXPECT_EQ(CountLogged(c.message, LogType::Log), 1) << c.message << ": once";
    }
}

TEST_F(GUITextTest, ATextLongerThanSixteenBitIndicesReachIsCutAndReportedOnce)
{
    world->Target(480, 320);
    // One-pixel glyphs one pixel apart, so that the whole text would fit the target: 100 lines of 199 glyphs and
    // a line feed, 20,000 units that would need 80,000 vertices. The first 16,384 units are 81 whole lines and
    // 184 glyphs of the 82nd.
    font = fonts->RecordFont({'A'}, 1.0f, 1.0f);
    // The fixture's font has been replaced before AddText is called, because AddText hands that
    // font to the element.
    font->m_LineSpacing = 1.0f;
    font->SetMaterial(MakeMaterial(kWhiteShader));
    std::string longText;
    while (longText.size() < 20000)
        longText += std::string(199, 'A') + "\n";
    GUIText& text = AddText(longText, Vector3f(0.0f, 1.0f, 0.0f));
    // The expected rectangle depends on this anchor: the text starts at the position, the window's
    // top left corner, and runs right and down from there.
    text.SetAnchor(0);
    ForgetLogged();
    const Rectf r = text.GetElementScreenRect(kCameraRect);
    EXPECT_EQ(r, Rectf(0.0f, 320.0f - 82.0f, 199.0f, 82.0f))
        << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
    // The measurement above and these two draws each go through SetupLayout, and only the first of
    // the three may warn.
    text.RenderGUIElement(kCameraRect);
    text.RenderGUIElement(kCameraRect);
    EXPECT_EQ(CountLogged("only the first 16384 are drawn", LogType::Warning), 1);

    ExpectLitExactlyInside(r, 480, 320);
    // Rows count up from the bottom, so the 82nd line is row 320 - 82 = 238 and the 81st is row
    // 239 above it.
    const int lastRow = 320 - 82;
    EXPECT_TRUE(AnyLit(0, lastRow + 1, 199, lastRow + 2)) << "the 81st line is whole";
    // The 184 glyphs of the cut line fill columns 0 to 183, so column 183 is the last one lit and
    // column 184 starts the dark remainder.
    EXPECT_TRUE(AnyLit(183, lastRow, 184, lastRow + 1)) << "the 16,384th unit is drawn";
    EXPECT_FALSE(AnyLit(184, lastRow, 199, lastRow + 1)) << "and nothing after it";
}
