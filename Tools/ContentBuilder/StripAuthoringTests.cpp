// Lines and trails authored as text: their fields build as written, a 32-bit colour takes the short form
// {r, g, b, a} in 0..1, the dump writes that form back, and what would make a strip meaningless is refused with
// the field named.

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/SourceColors.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /// A scene with a line and a trail; `lineFields` and `trailFields` are spliced in as their last fields.
    std::string StripScene(const std::string& lineFields, const std::string& trailFields)
    {
        // Joins the pieces by plain concatenation, so each argument must be empty or a run of
        // whole lines indented by four spaces and ending in a newline; without that newline the
        // trail's "- class:" would run on from the line's last field. An empty argument leaves
        // that renderer with only its game object link. The component list gives bare ids, so the
        // builder takes each class from the object named.
        return "objects:\n"
               "  - class: GameObject\n    id: 1\n    m_Name: \"Strips\"\n    m_Component: [2, 3, 4]\n"
               "    m_IsActive: 1\n"
               "  - class: Transform\n    id: 2\n    m_GameObject: 1\n"
               "  - class: LineRenderer\n    id: 3\n    m_GameObject: 1\n" +
               lineFields + "  - class: TrailRenderer\n    id: 4\n    m_GameObject: 1\n" + trailFields;
    }

    // The two colours use different forms on purpose: the start colour the short channels, the end
    // colour a packed word whose lowest byte is red, so 0x80402010 reads as r 0x10, g 0x20, b
    // 0x40, a 0x80.
    const char* const kStripLineFields =
        "    m_Positions: [{x: -1, y: 1, z: 5}, {x: 0, y: 1, z: 5}, {x: 1, y: 1, z: 5}]\n"
        "    m_Parameters:\n"
        "      startWidth: 1\n"
        "      endWidth: 0\n"
        "      m_StartColor: {r: 1, g: 0.5, b: 0, a: 1}\n"
        "      m_EndColor: {rgba: 0x80402010}\n"
        "    m_UseWorldSpace: false\n";
    // Of the colour keys only m_Color2 is written, which lets the tests see what the others hold
    // when left out. Its channels fall on whole bytes: 0.2 * 255 = 51, then 102, 153 and 204.
    const char* const kStripTrailFields = "    m_Time: 2.5\n"
                                          "    m_StartWidth: 0.5\n"
                                          "    m_EndWidth: 0.25\n"
                                          "    m_Colors:\n"
                                          "      m_Color2: {r: 0.2, g: 0.4, b: 0.6, a: 0.8}\n"
                                          "    m_MinVertexDistance: 0.3\n"
                                          "    m_Autodestruct: true\n";

    class StripAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Writes the scene beside the one-scene settings and builds both into m_Data, where the
        // scene's objects end up in "mainData". Returns whether the build succeeded; the tests
        // read its diagnostics from `messages`.
        bool Build(const std::string& scene, std::string& messages)
        {
            ContentTest::WriteTree(m_Sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            return ContentTest::BuildData(m_Sources, m_Data, messages);
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
    };
} // namespace

TEST_F(StripAuthoringTest, ALineAndATrailBuildFromTheirFields)
{
    std::string messages;
    ASSERT_TRUE(Build(StripScene(kStripLineFields, kStripTrailFields), messages)) << messages;
    // A build can succeed and still report something, so the text must be empty too.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(m_Data / "mainData");
    const auto* line = mainData.FindFirst<LineRenderer>();
    const auto* trail = mainData.FindFirst<TrailRenderer>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(line->GetPositions(), (std::vector<Vector3f>{{-1, 1, 5}, {0, 1, 5}, {1, 1, 5}}));
    EXPECT_EQ(line->GetStartWidth(), 1.0f);
    EXPECT_EQ(line->GetEndWidth(), 0.0f);
    // The expected value goes through the engine's own conversion because 0.5 * 255 = 127.5 lies
    // between two bytes; the builder has to round it the same way.
    EXPECT_EQ(line->GetStartColor(), ColorRGBA32::FromColorRGBAf(ColorRGBAf(1, 0.5f, 0, 1)));
    EXPECT_EQ(line->GetEndColor(), ColorRGBA32(0x10, 0x20, 0x40, 0x80)) << "the word form still reads";
    EXPECT_FALSE(line->GetUseWorldSpace());

    EXPECT_EQ(trail->GetTime(), 2.5f);
    EXPECT_EQ(trail->GetStartWidth(), 0.5f);
    EXPECT_EQ(trail->GetEndWidth(), 0.25f);
    // 0.3 has no exact float form, so this one allows a small difference where the widths and the
    // time above compare exactly.
    EXPECT_FLOAT_EQ(trail->GetMinVertexDistance(), 0.3f);
    EXPECT_TRUE(trail->GetAutodestruct());
    EXPECT_EQ(trail->GetColors().m_Color[2], ColorRGBA32(51, 102, 153, 204));
    EXPECT_EQ(trail->GetColors().m_Color[4], ColorRGBA32(255, 255, 255, 0)) << "unwritten keys keep their reset";
}

TEST_F(StripAuthoringTest, TheDumpWritesShortColoursThatBuildBackIntoTheSameBytes)
{
    std::string messages;
    ASSERT_TRUE(Build(StripScene(kStripLineFields, kStripTrailFields), messages)) << messages;
    // The whole file is kept as bytes, since the rebuilt one is compared with it in full and not
    // field by field.
    const std::vector<uint8_t> bytes = ContentTest::ReadBytes(m_Data / "mainData");
    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    std::string text;
    ASSERT_TRUE(DumpObjectFile(bytes, "mainData", catalog, diagnostics, text)) << diagnostics.FormatAll();
    // No byte divided by 255 is exactly 0.5, so this also pins that the dump picks a short number
    // which parses back to the stored byte.
    EXPECT_NE(text.find("m_StartColor: {r: 1, g: 0.5, b: 0, a: 1}"), std::string::npos) << text;
    // m_Color4 never appeared in the source: the dump writes out reset values as well.
    EXPECT_NE(text.find("m_Color4: {r: 1, g: 1, b: 1, a: 0}"), std::string::npos) << text;
    // The end colour was authored as a word, so finding no "rgba" shows that the dump doesn't keep
    // the form the author used.
    EXPECT_EQ(text.find("rgba"), std::string::npos) << text;
    std::vector<uint8_t> rebuilt;
    ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", catalog, diagnostics, rebuilt))
        << diagnostics.FormatAll();
    EXPECT_EQ(rebuilt, bytes);
}

TEST_F(StripAuthoringTest, EveryColourWordSurvivesItsShortForm)
{
    // 256 words are enough for each channel to take every byte value once: multiplying by the odd
    // number 7 modulo 256 and XOR with a constant both only reorder the bytes. The channels differ
    // within a word, so swapped ones would show. For byte 1 the word is 0x5B07FE01.
    for (uint32_t byte = 0; byte < 256; ++byte)
    {
        const uint32_t word = byte | ((255 - byte) << 8) | ((byte * 7 % 256) << 16) | ((byte ^ 0x5A) << 24);
        const YAML::Node node = YAML::Load(SourceColors::FormatShortForm(word));
        uint32_t parsed = 0;
        std::string error;
        ASSERT_TRUE(SourceColors::ParseShortForm(node, parsed, error)) << error;
        ASSERT_EQ(parsed, word) << SourceColors::FormatShortForm(word);
    }
}

TEST_F(StripAuthoringTest, BadStripFieldsAreRefusedWithTheFieldNamed)
{
    // One scene that must not build. The side under test gets the bad field and the other stays
    // empty, so the refusal can come only from that field.
    struct BadCase
    {
        const char* name;
        std::string lineFields;
        std::string trailFields;
        // Every one of these must occur somewhere in the messages: the full dotted path of the
        // field, then the reason.
        std::vector<std::string> expected;
    };
    // The loop's bound is inclusive, which gives 65537 points, one more than a line may hold.
    std::string manyPoints = "    m_Positions: [";
    for (size_t i = 0; i <= 65536; ++i)
        manyPoints += i > 0 ? ", {x: 0, y: 0, z: 0}" : "{x: 0, y: 0, z: 0}";
    manyPoints += "]\n";
    const BadCase cases[] = {
        {"a channel above 1",
         "    m_Parameters: {m_StartColor: {r: 1.5, g: 0, b: 0, a: 1}}\n",
         "",
         {"m_Parameters.m_StartColor", "'r' must be a number from 0 to 1"}},
        {"a channel that is no number",
         "",
         "    m_Colors: {m_Color1: {r: 1, g: red, b: 0, a: 1}}\n",
         {"m_Colors.m_Color1", "'g' must be a number from 0 to 1"}},
        {"a missing channel",
         "    m_Parameters: {m_EndColor: {r: 1, g: 0, b: 0}}\n",
         "",
         {"m_Parameters.m_EndColor", "'a' is missing"}},
        {"an infinite width", "    m_Parameters: {endWidth: .inf}\n", "", {"m_Parameters.endWidth", "finite"}},
        {"a time that is no number", "", "    m_Time: .nan\n", {"m_Time", "finite"}},
        {"a trail width that is infinite", "", "    m_StartWidth: -.inf\n", {"m_StartWidth", "finite"}},
        {"too many points", manyPoints, "", {"m_Positions", "at most 65536"}},
    };
    for (const BadCase& c : cases)
    {
        // Names the case in any failure below, as all of them share the same expectations.
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that text from an earlier case can't satisfy a later one.
        std::string messages;
        EXPECT_FALSE(Build(StripScene(c.lineFields, c.trailFields), messages));
        for (const std::string& part : c.expected)
            EXPECT_NE(messages.find(part), std::string::npos) << messages;
    }
}
