// GUI text in the built-in font: the data folder's own font, its material and the GUI texture shader, built from
// the game's sources, drawn through a GUI text that names no font of its own.

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using GLES20TestSupport::kSize;

    const char* const kSettings = "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scene.yaml\"]\n";
    const char* const kScene = "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Root\"\n"
                               "    m_Component: [2]\n    m_IsActive: 1\n"
                               "  - class: Transform\n    id: 2\n    m_GameObject: 1\n";
    constexpr int32_t kFontID = 10102;

    std::unique_ptr<ContentTest::LoadedObjectFile>& Resources()
    {
        static std::unique_ptr<ContentTest::LoadedObjectFile> s_Resources;
        return s_Resources;
    }

    class BuiltinFontGUITextTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            std::map<std::string, std::string> tree = ContentTest::DefaultResourceSources();
            tree.insert({{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kScene}});
            ContentTest::WriteTree(m_Sources, tree);
            std::string messages;
            ASSERT_TRUE(ContentTest::BuildDataInChild(m_Sources, m_Data, messages)) << messages;
            GLES20DrawTest::SetUp();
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
            GUIText::SetDefaultFontLookup([] { return Resources()->Get<Font>(kFontID); });
            m_Cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, kSize, kSize));
        }

        void TearDown() override
        {
            GUIText::SetDefaultFontLookup(nullptr);
            if (m_GameObject != nullptr)
                DestroyGameObjectHierarchy(*m_GameObject);
            m_Cameras.reset();
            Resources().reset();
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        GUIText& AddText(const std::string& text)
        {
            m_GameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            m_GameObject->Reset();
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            m_GameObject->AddComponentInternal(transform);
            transform->SetLocalPosition(Vector3f(0.1f, 0.5f, 0.0f));
            auto* element = ObjectTest::Create<GUIText>(GUIText::kClassID);
            element->Reset();
            element->SetText(text);
            element->SetAnchor(3);
            m_GameObject->AddComponentInternal(element);
            m_GameObject->Activate();
            return *element;
        }

        ContentTest::TempFolder m_Sources;
        ContentTest::TempFolder m_Data;
        std::unique_ptr<CameraTest::Cameras> m_Cameras;
        Fenra::GameObject* m_GameObject = nullptr;
    };
} // namespace

TEST_F(BuiltinFontGUITextTest, GlyphPixelsLieInsideTheReportedRectangleAndNoneOutside)
{
    GUIText& text = AddText("Hello");
    Font* font = Resources()->Get<Font>(kFontID);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text.GetFont(), font) << "no font of its own: the built-in one";
    ASSERT_NE(text.GetMaterial(), nullptr) << "the built-in font's own material";

    const Rectf cameraRect(0.0f, 0.0f, kSize, kSize);
    const Rectf r = text.GetElementScreenRect(cameraRect);
    ASSERT_GT(r.width, 0.0f);
    ASSERT_GT(r.height, 0.0f);
    text.RenderGUIElement(cameraRect);

    const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            const bool in = x >= r.x && x < r.GetXMax() && y >= r.y && y < r.GetYMax();
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 20) << "the glyphs show";
    EXPECT_EQ(outside, 0) << "rectangle " << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
}
