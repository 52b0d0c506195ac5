// GUI text in the built-in font: the data folder's own font, its material and the GUI texture shader, built from
// the game's sources, drawn through a GUI text that names no font of its own.

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace
{
    using GLES20TestSupport::kSize;

    /// A camera with a GUI layer and a label that names no font.
    const char* const kTextScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Eye"
    m_Component: [2, 3, 4]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
  - class: GUILayer
    id: 4
    m_GameObject: 1
    m_Enabled: 1
  - class: GameObject
    id: 5
    m_Name: "Label"
    m_Component: [6, 7]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
    m_LocalPosition: {x: 0.25, y: 0.5, z: 0}
  - class: GUIText
    id: 7
    m_GameObject: 5
    m_Enabled: 1
    m_Text: "Hi"
    m_Anchor: 4
    m_PixelOffset: {x: 3, y: -2}
    m_LineSpacing: 1.5
    m_PixelCorrect: true
)";
    // The id that the built-in resources give their text font; the tests look the font up by it in
    // the built file.
    constexpr int32_t kTextFontID = 10102;

    // Kept outside the fixture because the default-font lookup captures nothing and so cannot
    // reach fixture members. It returns the owning pointer by reference, so SetUp can fill it and
    // TearDown can empty it.
    std::unique_ptr<ContentTest::LoadedObjectFile>& Resources()
    {
        static std::unique_ptr<ContentTest::LoadedObjectFile> s_Resources;
        return s_Resources;
    }

    // Builds the data folder from a small scene and the game's built-in resources, loads those
    // resources on a GLES device and makes their font the default for GUI texts.
    class BuiltinFontGUITextTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(
                m_Sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kTextScene}});
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources, m_Data, messages, ContentTest::BuiltinFolder()))
                << messages;
            // A build can succeed and still warn, as the font importer does when m_Texture names
            // no texture, so the messages must be empty too.
            EXPECT_EQ(messages, "");
            GLES20DrawTest::SetUp();
            // A skip in the base SetUp only returns from that function, so this one has to stop by
            // itself. TearDown runs even then.
            if (IsSkipped())
                return;
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
            Resources() = std::make_unique<ContentTest::LoadedObjectFile>(m_Data / "fenra default resources");
            ASSERT_TRUE(Resources()->IsOpen());
            for (const ObjectTableEntry& entry : Resources()->File().GetObjectTable())
            {
                if (Object* object = Resources()->Get(entry.pathID))
                    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            }
            // The lookup reads Resources() when it is called, not now, so it must be removed
            // before that pointer is emptied.
            GUIText::SetDefaultFontLookup([] { return Resources()->Get<Font>(kTextFontID); });
            m_Cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, kSize, kSize));
        }

        // Releases things roughly in reverse of SetUp, with the device last. The null checks and
        // resets cover a SetUp that stopped early and left members unset.
        void TearDown() override
        {
            m_MainData.reset();
            // Comes before Resources() is reset, because the lambda dereferences that pointer.
            GUIText::SetDefaultFontLookup(nullptr);
            if (m_GameObject != nullptr)
                DestroyGameObjectHierarchy(*m_GameObject);
            m_Cameras.reset();
            Resources().reset();
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        // Makes an active object with a Transform and a GUIText that is given no font. Call it
        // once per test: m_GameObject holds one object, and TearDown destroys just that one.
        GUIText& AddText(const std::string& text)
        {
            m_GameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            m_GameObject->Reset();
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            m_GameObject->AddComponentInternal(transform);
            // The position is a fraction of the screen: on the 64-pixel target it is 0.1 x 64 =
            // 6.4 pixels from the left and 0.5 x 64 = 32 up. Starting near the left edge leaves
            // room for the text.
            transform->SetLocalPosition(Vector3f(0.1f, 0.5f, 0.0f));
            auto* element = ObjectTest::Create<GUIText>(GUIText::kClassID);
            element->Reset();
            element->SetText(text);
            element->SetAnchor(3);
            m_GameObject->AddComponentInternal(element);
            // Activated last, when both components are in place.
            m_GameObject->Activate();
            return *element;
        }

        /// The lit pixels of the target inside the rectangle and outside it.
        std::pair<int, int> CountLit(const Rectf& r)
        {
            const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device);
            int inside = 0;
            int outside = 0;
            for (int y = 0; y < kSize; ++y)
            {
                for (int x = 0; x < kSize; ++x)
                {
                    // Four bytes per pixel, row after row: on a 64-pixel target, x 3 and y 2 start
                    // at (2 x 64 + 3) x 4 = 524. Alpha is ignored, so the count relies on a black
                    // background.
                    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
                    if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                        continue;
                    // The rectangle includes its lower edges and excludes its upper ones: x 10
                    // with width 5 covers columns 10 to 14. With a fractional edge of 10.4, column
                    // 10 counts as outside.
                    const bool in = x >= r.x && x < r.GetXMax() && y >= r.y && y < r.GetYMax();
                    (in ? inside : outside) += 1;
                }
            }
            return {inside, outside};
        }

        /// The scene's objects, after-load hooks run, as loading leaves them.
        ContentTest::LoadedObjectFile& LoadMainData()
        {
            // The fixture keeps the file, so pointers found in it stay usable until TearDown or
            // another call, which replaces it.
            m_MainData = std::make_unique<ContentTest::LoadedObjectFile>(m_Data / "mainData");
            for (const ObjectTableEntry& entry : m_MainData->File().GetObjectTable())
            {
                if (Object* object = m_MainData->Get(entry.pathID))
                    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            }
            return *m_MainData;
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        std::unique_ptr<ContentTest::LoadedObjectFile> m_MainData;
        std::unique_ptr<CameraTest::Cameras> m_Cameras;
        Fenra::GameObject* m_GameObject = nullptr;
    };
} // namespace

// Draws one text directly, without a layer. The same camera rectangle goes into the measuring and
// the drawing, so the two can be compared pixel by pixel.
TEST_F(BuiltinFontGUITextTest, GlyphPixelsLieInsideTheReportedRectangleAndNoneOutside)
{
    GUIText& text = AddText("Hello");
    Font* font = Resources()->Get<Font>(kTextFontID);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text.GetFont(), font) << "no font of its own: the built-in one";
    ASSERT_NE(text.GetMaterial(), nullptr) << "the built-in font's own material";

    const Rectf cameraRect(0.0f, 0.0f, kSize, kSize);
    const Rectf r = text.GetElementScreenRect(cameraRect);
    ASSERT_GT(r.width, 0.0f);
    ASSERT_GT(r.height, 0.0f);
    text.RenderGUIElement(cameraRect);

    const auto [inside, outside] = CountLit(r);
    EXPECT_GT(inside, 20) << "the glyphs show";
    // A single stray pixel fails the test, since the reported rectangle must enclose all the ink.
    EXPECT_EQ(outside, 0) << "rectangle " << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
}

// Takes the label and the layer from the built scene and draws through the layer, so it also
// covers the layer finding the label.
TEST_F(BuiltinFontGUITextTest, TheBuiltLabelKeepsItsFieldsAndTheBuiltLayerDrawsItInTheBuiltInFont)
{
    ContentTest::LoadedObjectFile& mainData = LoadMainData();
    auto* label = mainData.FindFirst<GUIText>();
    auto* layer = mainData.FindFirst<GUILayer>();
    ASSERT_TRUE(label != nullptr && layer != nullptr);
    EXPECT_EQ(label->GetText(), "Hi");
    EXPECT_EQ(label->GetAnchor(), 4);
    EXPECT_EQ(label->GetPixelOffset(), Vector2f(3.0f, -2.0f));
    EXPECT_FLOAT_EQ(label->GetLineSpacing(), 1.5f);
    EXPECT_TRUE(label->GetPixelCorrect());
    EXPECT_EQ(label->GetFont(), Resources()->Get<Font>(kTextFontID)) << "no font of its own: the built-in one";

    // Centred on (0.25 x 64 + 3, 0.5 x 64 - 2): the layer's camera fills the window.
    const Rectf r = label->GetElementScreenRect(Rectf(0.0f, 0.0f, kSize, kSize));
    // The expected centre is 0.25 x 64 + 3 = 19 and 0.5 x 64 - 2 = 30; the tolerance of one pixel
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(r.x + r.width / 2.0f, 19.0f, 1.0f);
    EXPECT_NEAR(r.y + r.height / 2.0f, 30.0f, 1.0f);
    layer->Render();

    const auto [inside, outside] = CountLit(r);
    // The threshold is lower than in the test above because "Hi" has two letters to light pixels
    // where "Hello" has five.
    EXPECT_GT(inside, 5) << "the glyphs show";
    EXPECT_EQ(outside, 0) << "rectangle " << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
}
