// A 3D text authored as its plain fields: the builder writes what the text says, and the font reference resolves
// to the font in the same file.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The objects refer to each other by id: the GameObject lists components 2 and 3, both point
    // back to 1, and the TextMesh takes font 4. This is a raw string, so \t reaches the builder as
    // a backslash and a t, and its reader has to turn them into a tab. No font size is written,
    // which the test relies on.
    const char* const kTextMeshScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Score"
    m_Component: [2, 3]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: TextMesh
    id: 3
    m_GameObject: 1
    m_Text: "Level 3\tdone"
    m_OffsetZ: -0.5
    m_CharacterSize: 0.25
    m_LineSpacing: 1.5
    m_Anchor: 4
    m_Alignment: 2
    m_TabSize: 8
    m_Font: 4
  - class: Font
    id: 4
    m_Name: "Digits"
)";
} // namespace

TEST(TextMeshAuthoringTest, ATextBuildsFromItsFields)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources,
                           {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kTextMeshScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // Success alone is not enough: any message from a build that went through also fails the test.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const auto* text = mainData.FindFirst<TextMesh>();
    const auto* font = mainData.FindFirst<Font>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text->GetText(), "Level 3\tdone");
    EXPECT_FLOAT_EQ(text->GetOffsetZ(), -0.5f);
    EXPECT_FLOAT_EQ(text->GetCharacterSize(), 0.25f);
    EXPECT_FLOAT_EQ(text->GetLineSpacing(), 1.5f);
    EXPECT_EQ(text->GetAnchor(), 4);
    EXPECT_EQ(text->GetAlignment(), 2);
    EXPECT_FLOAT_EQ(text->GetTabSize(), 8.0f);
    EXPECT_EQ(text->GetFontSize(), 0) << "unwritten fields keep their reset values";
    // Compares addresses, so the reference must lead to the very Font object loaded from this
    // file, not merely to one with the same name.
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_EQ(std::string(font->GetName()), "Digits");
}
