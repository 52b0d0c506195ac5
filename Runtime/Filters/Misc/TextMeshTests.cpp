/*
 * Checks how a text component turns its font and string into a mesh, and when it rebuilds that
 * mesh. The fixture installs a hook that records each mesh on its way to a renderer, so tests can
 * count rebuilds; other tests read the mesh straight from the text. Fonts come from the test
 * support with glyph sizes in pixels, and the expected coordinates are a tenth of those.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /// Every mesh handed to a mesh renderer: (renderer, mesh).
    std::vector<std::pair<Fenra::Component*, Mesh*>>& Handed()
    {
        // Lives in a function so that the hook, which captures nothing, and the tests reach the
        // same list. It outlasts each test, so SetUp has to empty it.
        static std::vector<std::pair<Fenra::Component*, Mesh*>> s_Handed;
        return s_Handed;
    }

    class TextMeshTest : public ::testing::Test
    {
    protected:
        // GoogleTest calls this once before the first test of the suite, so the class registry and
        // message tables are shared by its tests.
        static void SetUpTestSuite()
        {
            ObjectTest::StartClassRegistry();
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
        }
        void SetUp() override
        {
            Handed().clear();
            SetTextMeshRendererHook(
                [](Fenra::Component& renderer, Mesh* mesh) {
                    Handed().push_back({&renderer, mesh});
                });
        }
        void TearDown() override
        {
            // The hook goes before the objects do, so nothing that happens during their
            // destruction is recorded.
            SetTextMeshRendererHook(nullptr);
            for (Fenra::GameObject* gameObject : m_GameObjects)
                DestroyGameObjectHierarchy(*gameObject);
        }

        // Remembers the object for TearDown and returns the text on it, or whatever null the
        // lookup gives; the object stays owned by the fixture.
        TextMesh* MakeText(bool withRenderer)
        {
            Fenra::GameObject& gameObject = withRenderer ? CreateGameObject("Text", {"TextMesh", "MeshRenderer"})
                                                         : CreateGameObject("Text", {"TextMesh"});
            m_GameObjects.push_back(&gameObject);
            return static_cast<TextMesh*>(gameObject.FindComponentByClassID(TextMesh::kClassID));
        }

        FontTest::Objects m_Objects;
        std::vector<Fenra::GameObject*> m_GameObjects;
    };
} // namespace

TEST_F(TextMeshTest, ResetGivesUnitSizesAndTheUpperLeftAnchor)
{
    TextMesh* text = MakeText(false);
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->GetCharacterSize(), 1.0f);
    EXPECT_FLOAT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_FLOAT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetFontSize(), 0);
}

TEST_F(TextMeshTest, AFontWithGlyphRecordsIsDrawnAtATenthOfItsPixels)
{
    TextMesh* text = MakeText(false);
    Font* font = m_Objects.RecordFont({'A'}, 20.0f, 30.0f);
    // Differs from the 30 pixel glyph height on purpose, to show which of the two the bounds use.
    font->m_LineSpacing = 40.0f;
    text->SetFont(font);
    text->SetText("A");
    const Mesh* mesh = text->GetMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetVertices()[0], Vector3f(0, 0, 0));
    // Opposite corner of the quad: 20 * 0.1 = 2 to the right and 30 * 0.1 = 3 down, as y falls
    // from the upper left anchor.
    EXPECT_EQ(mesh->GetVertices()[2], Vector3f(2, -3, 0)) << "20 x 30 pixels at character size 1";
    EXPECT_EQ(mesh->GetIndexCount(), 6u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    // Centre and extent, so the box runs from (0, -4) to (2, 0). Its height is the line spacing,
    // 40 * 0.1 = 4, not the glyph's 3.
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, -2, 0), Vector3f(1, 2, 0))) << "2 wide, one line of 4";
    EXPECT_EQ(text->GetMesh()->GetHideFlags(), 13u);
}

TEST_F(TextMeshTest, OnlyAChangedValueRebuilds)
{
    TextMesh* text = MakeText(true);
    text->SetFont(m_Objects.RecordFont({'A', 'B'}, 10.0f));
    // Drops whatever creating the text and setting its font handed over, so the counts below start
    // from zero.
    Handed().clear();
    text->SetText("AB");
    EXPECT_EQ(Handed().size(), 1u) << "a new text rebuilds once";
    text->SetText("AB");
    // Anchor 0 and character size 1 are the values Reset gave, so neither call changes anything.
    text->SetAnchor(0);
    text->SetCharacterSize(1.0f);
    EXPECT_EQ(Handed().size(), 1u) << "the same values do not rebuild";
    text->SetAnchor(4);
    EXPECT_EQ(Handed().size(), 2u);
    // Two glyphs of 10 pixels make 20 * 0.1 = 2, and centring puts the left edge at -2 / 2 = -1.
    EXPECT_EQ(text->GetMesh()->GetVertices()[0].x, -1.0f) << "centred: AB is 2 wide";
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterDrawsTheTextAtOnce)
{
    // With the recorder removed, the mesh has to arrive at the real renderer, which the
    // expectations then ask for it.
    SetTextMeshRendererHook(nullptr);
    TextMesh* text = MakeText(false);
    text->SetFont(m_Objects.RecordFont({'A'}, 10.0f));
    text->SetText("A");
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*text->GetGameObject(), MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), text->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMeshForRendering(), text->GetMesh());
}

TEST_F(TextMeshTest, AnEmptyTextIsAnEmptyMeshAtTheAnchor)
{
    TextMesh* text = MakeText(false);
    text->SetFont(m_Objects.RecordFont({'A'}, 10.0f));
    // Gives the mesh a quad first, so the empty text has to clear geometry and not just leave a
    // new mesh alone.
    text->SetText("A");
    text->SetText("");
    const Mesh* mesh = text->GetMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetIndexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(TextMeshTest, AChangedFontRebuildsEveryText)
{
    TextMesh* text = MakeText(false);
    Font* font = m_Objects.RecordFont({'A'}, 10.0f);
    text->SetFont(font);
    text->SetText("AA");
    // Each glyph has four vertices, so vertex 4 starts the second A, and its x is the first
    // glyph's width: 10 * 0.1 = 1.
    EXPECT_FLOAT_EQ(text->GetMesh()->GetVertices()[4].x, 1.0f);
    font->m_CharacterRects[0].width = 30.0f;
    // The glyph record was edited in place and the text gets no setter call, so the new width, 30
    // * 0.1 = 3, can reach it through the font alone.
    font->AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_FLOAT_EQ(text->GetMesh()->GetVertices()[4].x, 3.0f) << "rebuilt without being told";
}

TEST_F(TextMeshTest, WithoutAnyFontTheTextStaysEmpty)
{
    TextMesh* text = MakeText(false);
    // These tests load no built-in resources, so there is no "Arial.ttf" either.
    ASSERT_EQ(text->GetFont(), nullptr);
    text->SetText("A");
    // Having no font still leaves a mesh object; it just holds no vertices.
    ASSERT_NE(text->GetMesh(), nullptr);
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), 0);
    EXPECT_EQ(text->GetMesh()->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}
