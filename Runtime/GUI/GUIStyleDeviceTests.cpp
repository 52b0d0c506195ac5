// Style drawing on a real headless OpenGL ES 2.0 device with the shipped GUI clip shaders: backgrounds and text
// show tinted inside the GUI clip rectangle and leave every pixel outside it untouched.

#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderLayers/GUIDrawTestSupport.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // The screen and the render target share this size, so one GUI unit is one pixel and the
    // expected edges below can be whole numbers.
    constexpr int kTarget = 64;

    // Held at file level because GUIShaderLookup is a plain function pointer and cannot capture
    // the fixture. The pointers do not own the shaders; TearDown clears them once the world that
    // made them is gone.
    struct InstalledGUIShaders
    {
        Shader* clip = nullptr;
        Shader* clipText = nullptr;
    };
    InstalledGUIShaders s_Shaders;

    Shader* LookUpInstalled(const char* name)
    {
        if (std::strcmp(name, "Internal-GUITextureClip.shader") == 0)
            return s_Shaders.clip;
        if (std::strcmp(name, "Internal-GUITextureClipText.shader") == 0)
            return s_Shaders.clipText;
        // Any other name yields null, and the material that asked for it is then null too.
        return nullptr;
    }

    class GUIStyleDeviceTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base SetUp only leaves that function, so this one has to return as
            // well before it touches a device.
            if (IsSkipped())
                return;
            Tintforge::InitializeShaderLibrary();
            world = std::make_unique<GUIDrawTest::World>();
            s_Shaders.clip = world->shaders.MakeFromText(
                GUIDrawTest::ReadSourceFile("BuiltinResources/Shaders/Internal-GUITextureClip.shader"));
            s_Shaders.clipText = world->shaders.MakeFromText(
                GUIDrawTest::ReadSourceFile("BuiltinResources/Shaders/Internal-GUITextureClipText.shader"));
            // Installing the lookup also forgets the materials made so far, so none built from an
            // earlier test's shaders is reused.
            SetGUIShaderLookup(&LookUpInstalled);
            CreateScreenManager();
            GetScreenManager().SetSize(kTarget, kTarget);
            GUIClip::InitializeGUIClip();
            m_Time = world->Keep(ObjectTest::Create<TimeManager>(TimeManager::kClassID));
            m_Time->Reset();
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            TextMeshGenerator2::Flush();
            world->Target(kTarget, kTarget);
            white = world->MakeTexture(4, 4, &GUIDrawTest::White);
        }

        void TearDown() override
        {
            // gtest runs TearDown after a skipped SetUp too; without a device there is nothing
            // below to undo.
            if (m_Device != nullptr)
            {
                // The cached meshes go first, while the fonts and the device they were laid out
                // for still exist.
                TextMeshGenerator2::Flush();
                SetGameManager(ManagerSlot::kTimeManager, nullptr);
                // The colours are static, so a red tint set by one test would otherwise carry over
                // into the next.
                GUIStyle::SetColors(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
                SetGUIShaderLookup(nullptr);
                // The clip texture lives for the process; tests of one process each start with a new device.
                if (Texture2D* texture = GetGUIClipTexture())
                    Object::DeleteWithAllocator(texture);
                GUIClip::CleanupGUIClip();
                ReleaseScreenManager();
                // The font refers to the white texture, which comes from the world, so the fonts
                // are released before it.
                m_Fonts.reset();
                world.reset();
                CleanupBuiltinTextures();
                s_Shaders = InstalledGUIShaders();
            }
            GLES20DrawTest::TearDown();
        }

        /// Begins a repaint pass with one group at the absolute rectangle.
        void BeginGroup(const Rectf& group)
        {
            // After these two calls drawing is local to the group: with a group at (16, 8), local
            // (0, 0) is target pixel (16, 8). A test ends the pass itself, with the group still
            // pushed.
            GUIClip::Begin(m_Event, InputEventType::Repaint);
            GUIClip::Push(m_Event, InputEventType::Repaint, group, Vector2f(0, 0), Vector2f(0, 0), false);
        }

        /// Upper-case letters of 10 x 10 pixels whose texture is opaque white.
        Font* WhiteFont()
        {
            m_Fonts = std::make_unique<FontTest::Objects>();
            std::vector<int32_t> codes;
            for (int32_t c = 'A'; c <= 'Z'; ++c)
                codes.push_back(c);
            Font* font = m_Fonts->RecordFont(codes, 10.0f);
            font->m_LineSpacing = 12.0f;
            // With an opaque white texture a glyph is a solid quad, so its pixels have exactly the
            // text colour and can be compared for equality.
            font->SetTexture(white);
            return font;
        }

        /// The pixel at (x, y) counted from the top-left corner, as the GUI counts.
        std::vector<uint8_t> GUIPixel(int x, int y) { return Pixel(x, kTarget - 1 - y); }

        /// Every pixel of the target: `inside` where the rectangle covers it, opaque black elsewhere.
        void ExpectOnlyInside(const Rectf& r, const std::vector<uint8_t>& inside)
        {
            const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device, 0, 0, kTarget, kTarget);
            for (int y = 0; y < kTarget; ++y)
            {
                for (int x = 0; x < kTarget; ++x)
                {
                    // Rows are read from the bottom up while the GUI counts from the top: GUI row
                    // 0 is row 63 of the buffer, and each pixel takes four bytes.
                    const uint8_t* p = &pixels[((kTarget - 1 - y) * kTarget + x) * 4];
                    const std::vector<uint8_t> actual(p, p + 4);
                    // Right and bottom edges are exclusive: Rectf(16, 8, 24, 20) covers columns 16
                    // to 39 and rows 8 to 27.
                    const bool in = x >= r.x && x < r.GetXMax() && y >= r.y && y < r.GetYMax();
                    // A fatal assertion in a helper ends only the helper, so the first wrong pixel
                    // is reported and the calling test goes on.
                    ASSERT_EQ(actual, in ? inside : Rgba(0, 0, 0, 255)) << x << ", " << y;
                }
            }
        }

        /// The GUI columns holding a pixel of the colour.
        std::vector<int> ColumnsOf(const std::vector<uint8_t>& colour)
        {
            const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device, 0, 0, kTarget, kTarget);
            std::vector<int> columns;
            for (int x = 0; x < kTarget; ++x)
            {
                for (int y = 0; y < kTarget; ++y)
                {
                    // No vertical flip is needed here, since only the column of a match counts.
                    const uint8_t* p = &pixels[(y * kTarget + x) * 4];
                    if (std::vector<uint8_t>(p, p + 4) == colour)
                    {
                        columns.push_back(x);
                        // One match is enough. The result is therefore ascending without
                        // duplicates, and front and back are the leftmost and rightmost coloured
                        // columns.
                        break;
                    }
                }
            }
            return columns;
        }

        std::unique_ptr<GUIDrawTest::World> world;
        Texture2D* white = nullptr;
        InputEvent m_Event;

    private:
        TimeManager* m_Time = nullptr;
        std::unique_ptr<FontTest::Objects> m_Fonts;
    };
} // namespace

TEST_F(GUIStyleDeviceTest, ABackgroundShowsTintedOnlyInsideTheClipRectangle)
{
    BeginGroup(Rectf(16, 8, 24, 20));
    GUIStyle style;
    style.states[GUIStyle::kNormal].background = white;
    GUIStyle::SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    // Far larger than the group, in its local coordinates.
    style.Draw(Rectf(-16, -8, 64, 64), GUIContent{}, false, false, false, false);
    // Local (-16, -8) is the target's top-left corner, so without clipping the 64 x 64 background
    // would fill the whole target. White texture times red tint gives pure red.
    ExpectOnlyInside(Rectf(16, 8, 24, 20), Rgba(255, 0, 0, 255));
    GUIClip::EndThroughException();
}

TEST_F(GUIStyleDeviceTest, TextShowsInItsColourAndIsCutAtTheClipRectangle)
{
    GUIStyle style;
    style.font = WhiteFont();
    // No state has a background, so the draw falls back to kNormal and takes its text colour from
    // there.
    style.states[GUIStyle::kNormal].textColor = ColorRGBAf(0, 1, 0, 1);
    const std::vector<uint16_t> units(6, 'A');
    const UTF16String text(units.data(), static_cast<int32_t>(units.size()));

    // Sixty pixels of text starting at the group's left edge; the group is 24 wide.
    BeginGroup(Rectf(16, 8, 24, 30));
    style.Draw(Rectf(0, 0, 100, 20), GUIContent{&text, nullptr}, false, false, false, false);
    const std::vector<int> columns = ColumnsOf(Rgba(0, 255, 0, 255));
    ASSERT_FALSE(columns.empty()) << "the text is drawn";
    EXPECT_EQ(columns.front(), 16);
    // The text would run from 16 to 75, but the group ends at 16 + 24 = 40, which makes 39 the
    // last column.
    EXPECT_EQ(columns.back(), 39) << "nothing right of the group";
    GUIClip::EndThroughException();
}

TEST_F(GUIStyleDeviceTest, ClippingStylesCutOverflowingContentToTheirContentAreaAndRestoreTheRectangle)
{
    GUIStyle style;
    style.font = WhiteFont();
    style.states[GUIStyle::kNormal].textColor = ColorRGBAf(0, 1, 0, 1);
    style.padding = RectOffset{2, 2, 2, 2};
    style.clipping = 1;
    const std::vector<uint16_t> units(6, 'A');
    const UTF16String text(units.data(), static_cast<int32_t>(units.size()));

    // The group covers the whole target, so any cut seen below comes from the style's own
    // clipping.
    BeginGroup(Rectf(0, 0, kTarget, kTarget));
    const Rectf before = GetGUIClipRect();
    style.Draw(Rectf(10, 10, 24, 20), GUIContent{&text, nullptr}, false, false, false, false);
    // Drawing narrows the clip rectangle to the content area for a while; if it stayed narrowed,
    // controls drawn later would be cut as well.
    EXPECT_EQ(GetGUIClipRect(), before);
    const std::vector<int> columns = ColumnsOf(Rgba(0, 255, 0, 255));
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), 12);
    // The content area runs from 10 + 2 = 12 to 34 - 2 = 32, exclusive, while the unclipped text
    // would reach column 71.
    EXPECT_EQ(columns.back(), 31) << "cut at the padding's inner edge";
    GUIClip::EndThroughException();
}
