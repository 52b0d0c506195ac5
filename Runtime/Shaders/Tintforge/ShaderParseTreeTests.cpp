// What the statements of a shader write into its parse tree: the inherited render state and its defaults,
// properties, tags, names, passes and the shader's own items.

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/ShaderParserTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace Tintforge;

namespace
{
    // Passes only for a vector of four plain numbers: one that names a property as a whole, or in
    // any single component, fails. The numbers are compared exactly, with no tolerance.
    void ExpectLiteral(const VectorRef& value, float x, float y, float z, float w, const char* what)
    {
        // In a void helper a fatal assertion leaves just the helper, so the calling test goes on
        // to its next field and `what` has to say which one failed.
        ASSERT_FALSE(value.IsProperty()) << what;
        const float expected[4] = {x, y, z, w};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE(value.components[i].IsLiteral()) << what << " component " << i;
            EXPECT_EQ(value.components[i].value, expected[i]) << what << " component " << i;
        }
    }
} // namespace

// The tag table behind ShaderTags is shared by the whole process and hands out ids in order of
// first use. Without the clearing on both sides, a test that expects a certain id would depend on
// which tests ran before it.
class ShaderParseTree : public ::testing::Test
{
protected:
    void SetUp() override { ShaderTags::Clear(); }
    void TearDown() override { ShaderTags::Clear(); }
};

// With nothing written in the category, subshader or pass, the pass receives the bottom entry of
// the state stack unchanged. A changed default therefore shows up here first, and it affects every
// shader that leaves the statement out.
TEST_F(ShaderParseTree, APassWithoutStatementsHasTheBottomStateDefaults)
{
    const TestParse parse = ParseForTest(ShaderWithPass(""));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    EXPECT_EQ(parse.output.result, ShaderParseResult::Accepted);
    const ParserState& state = parse.Pass().state;
    EXPECT_EQ(state.name, "");
    // The comparison codes met in these tests are 0 for off, 2 for Less, 4 for LEqual, 5 for
    // Greater and 8 for Always.
    EXPECT_EQ(state.depthCompare, 4) << "LEqual";
    EXPECT_EQ(state.alphaCompare, 0);
    EXPECT_TRUE(state.alphaReference.IsLiteral());
    EXPECT_EQ(state.cull, 2) << "back";
    EXPECT_TRUE(state.depthWrite);
    EXPECT_FALSE(state.lighting);
    EXPECT_FALSE(state.alphaToMask);
    EXPECT_FALSE(state.separateSpecular);
    // One and Zero are also what blending switched off amounts to: source times 1 plus destination
    // times 0 leaves the source alone. Colour and alpha have separate pairs, so all four fields
    // are checked.
    EXPECT_EQ(state.blendSource, 1);
    EXPECT_EQ(state.blendDestination, 0);
    EXPECT_EQ(state.blendAlphaSource, 1);
    EXPECT_EQ(state.blendAlphaDestination, 0);
    // The mask has one bit per channel: RGB gives 14 and A gives 1, so 15 writes all four.
    EXPECT_EQ(state.colorMask, 15);
    ExpectLiteral(state.color, 0, 0, 0, 1, "colour");
    ExpectLiteral(state.diffuse, 0, 0, 0, 1, "diffuse");
    ExpectLiteral(state.ambient, 0, 0, 0, 1, "ambient");
    ExpectLiteral(state.specular, 0, 0, 0, 1, "specular");
    ExpectLiteral(state.emission, 0, 0, 0, 1, "emission");
    // Untouched fog fields hold references to built-in properties instead of numbers, which leaves
    // their values open until the shader is used.
    EXPECT_EQ(state.fogStart.property, FastPropertyName::IndexOf("fenra_FogStart"));
    EXPECT_EQ(state.fogEnd.property, FastPropertyName::IndexOf("fenra_FogEnd"));
    EXPECT_EQ(state.fogDensity.property, FastPropertyName::IndexOf("fenra_FogDensity"));
    EXPECT_EQ(state.fogColor.property, FastPropertyName::IndexOf("fenra_FogColor"));
    // Goes from the index back to the name and builds a property from it again, which shows that
    // the stored index belongs to a name classed as a built-in vector and not to an ordinary
    // property.
    EXPECT_TRUE(FastPropertyName(FastPropertyName::GetName(state.fogColor.property)).IsBuiltinVector());
    // -1 has to stay distinct from 0, which is what an explicit "Mode Off" writes.
    EXPECT_EQ(state.fogMode, -1) << "the scene's fog";
    EXPECT_EQ(state.colorMaterial, 0);
    EXPECT_EQ(state.lod, 0);
    EXPECT_EQ(state.channels.GetTargetMap(), 0u);
    EXPECT_TRUE(state.tags.empty());
    EXPECT_TRUE(parse.Pass().stages.empty());
    EXPECT_EQ(parse.Pass().programs[ProgramSlot::Vertex], nullptr);
}

// One row of the table: a statement placed in an otherwise empty pass, the field to read back and
// the value it must have. A statement that writes several fields takes one row for each field of
// interest.
struct StatementCase
{
    const char* statement;
    // Returning float lets one table hold flags, codes and numbers: a bool arrives as 0 or 1, and
    // the small integer codes are exact in a float. Rows that expect a property reference return
    // the comparison itself and expect 1.
    std::function<float(const ParserState&)> field;
    float expected;
};

// Needs no clearing of the tag table, since no row contains a Tags block.
class ShaderStateStatements : public ::testing::TestWithParam<StatementCase>
{
};

// Each row is parsed on its own, so no statement can see state left by another row. The statement
// is repeated in every message because the generated test names carry only an index.
TEST_P(ShaderStateStatements, Write)
{
    const StatementCase& c = GetParam();
    const TestParse parse = ParseForTest(ShaderWithPass(c.statement));
    ASSERT_NE(parse.output.tree, nullptr) << c.statement << ": " << parse.Messages();
    EXPECT_EQ(c.field(parse.Pass().state), c.expected) << c.statement;
}

// Several rows pin down less obvious rules. "AlphaTest Off" resets the comparison but keeps the
// earlier reference of 0.25. A single blend pair also sets the alpha factors, while a pair after
// the comma sets them separately. "LOD 200.9" is cut to 200, not rounded. A colour of three
// numbers gets 1 as its fourth. The linear fog row checks two fields at once: mode 1 times 10 plus
// start 1 makes 11, while the end of the range stays a property.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderStateStatements,
    ::testing::Values(
        StatementCase{"ZTest True", [](const ParserState& s) { return s.depthCompare; }, 4},
        StatementCase{"ZTest False", [](const ParserState& s) { return s.depthCompare; }, 0},
        StatementCase{"ZTest Off", [](const ParserState& s) { return s.depthCompare; }, 0},
        StatementCase{"ZTest Always", [](const ParserState& s) { return s.depthCompare; }, 8},
        StatementCase{"AlphaTest Greater 0.5", [](const ParserState& s) { return s.alphaCompare; }, 5},
        StatementCase{"AlphaTest Greater 0.5", [](const ParserState& s) { return s.alphaReference.value; }, 0.5f},
        StatementCase{
            "AlphaTest GEqual [_Cutoff]",
            [](const ParserState& s) { return s.alphaReference.property == FastPropertyName::IndexOf("_Cutoff"); }, 1},
        StatementCase{"AlphaTest Less 0.25 AlphaTest Off", [](const ParserState& s) { return s.alphaCompare; }, 0},
        StatementCase{"AlphaTest Less 0.25 AlphaTest Off", [](const ParserState& s) { return s.alphaReference.value; },
                      0.25f},
        StatementCase{"ColorMask 0", [](const ParserState& s) { return s.colorMask; }, 0},
        StatementCase{"ColorMask RGB", [](const ParserState& s) { return s.colorMask; }, 14},
        StatementCase{"ColorMask A", [](const ParserState& s) { return s.colorMask; }, 1},
        StatementCase{"ColorMask Off", [](const ParserState& s) { return s.colorMask; }, 0},
        StatementCase{"Cull Front", [](const ParserState& s) { return s.cull; }, 1},
        StatementCase{"Cull Off", [](const ParserState& s) { return s.cull; }, 0},
        StatementCase{"ZWrite Off", [](const ParserState& s) { return s.depthWrite; }, 0},
        StatementCase{"Lighting On", [](const ParserState& s) { return s.lighting; }, 1},
        StatementCase{"SeparateSpecular True", [](const ParserState& s) { return s.separateSpecular; }, 1},
        StatementCase{"AlphaToMask On", [](const ParserState& s) { return s.alphaToMask; }, 1},
        StatementCase{"ColorMaterial AmbientAndDiffuse", [](const ParserState& s) { return s.colorMaterial; }, 2},
        StatementCase{"ColorMaterial Emission", [](const ParserState& s) { return s.colorMaterial; }, 1},
        StatementCase{"Blend SrcAlpha OneMinusSrcAlpha", [](const ParserState& s) { return s.blendAlphaDestination; },
                      10},
        StatementCase{"Blend DstColor Zero, One One", [](const ParserState& s) { return s.blendSource; }, 2},
        StatementCase{"Blend DstColor Zero, One SrcColor", [](const ParserState& s) { return s.blendAlphaDestination; },
                      3},
        StatementCase{"Blend One One Blend Off", [](const ParserState& s) { return s.blendDestination; }, 0},
        StatementCase{"Offset -1.7, 2", [](const ParserState& s) { return s.offsetFactor; }, -1.7f},
        StatementCase{"Offset -1.7, 2", [](const ParserState& s) { return s.offsetUnits; }, 2},
        StatementCase{"LOD 200.9", [](const ParserState& s) { return s.lod; }, 200},
        StatementCase{"Color (1, 0.5, 0)", [](const ParserState& s) { return s.color.components[3].value; }, 1},
        StatementCase{"Color [_Tint]",
                      [](const ParserState& s) { return s.color.property == FastPropertyName::IndexOf("_Tint"); }, 1},
        StatementCase{
            "Color ([_R], 0, 0, 1)",
            [](const ParserState& s)
            { return s.color.components[0].property == FastPropertyName::IndexOf("_R") && !s.color.IsProperty(); },
            1},
        StatementCase{"Fog { Mode Linear Range 1, [_FogEnd] Density 0.25 }",
                      [](const ParserState& s) { return s.fogMode * 10 + s.fogStart.value; }, 11},
        StatementCase{"Fog { Mode Exp2 }", [](const ParserState& s) { return s.fogMode; }, 3},
        StatementCase{"Fog { Mode Global Color (1,1,1,1) }", [](const ParserState& s) { return s.fogMode; }, -1},
        StatementCase{"Fog { Density 0.25 }", [](const ParserState& s) { return s.fogDensity.value; }, 0.25f},
        StatementCase{"Fog { Mode Off }", [](const ParserState& s) { return s.fogMode; }, 0}));

// There is no constant blend colour in the resulting state: ConstantColor is stored as One and
// OneMinusConstantColor as Zero, for the alpha pair as well as for the colour pair.
TEST_F(ShaderParseTree, ConstantColourBlendFactorsFoldToOneAndZero)
{
    const TestParse folded = ParseForTest(ShaderWithPass("Blend ConstantColor OneMinusConstantColor"));
    ASSERT_NE(folded.output.tree, nullptr) << folded.Messages();
    const ParserState& a = folded.Pass().state;
    // The expected factors come from a second parse of the plain spelling, so this test holds
    // whatever codes the factors have.
    const TestParse plain = ParseForTest(ShaderWithPass("Blend One Zero"));
    ASSERT_NE(plain.output.tree, nullptr);
    const ParserState& b = plain.Pass().state;
    EXPECT_EQ(a.blendSource, b.blendSource);
    EXPECT_EQ(a.blendDestination, b.blendDestination);
    EXPECT_EQ(a.blendAlphaSource, b.blendAlphaSource);
    EXPECT_EQ(a.blendAlphaDestination, b.blendAlphaDestination);
}

// The first block sets ambient, shininess and specular, the second only diffuse. If a block wrote
// back every material field from fresh defaults, the second one would return ambient from 0.5 to 0
// and lose the [_Spec] reference.
TEST_F(ShaderParseTree, MaterialAndFogBlocksCopyBackOnlyWhatTheyWrite)
{
    const TestParse parse = ParseForTest(
        ShaderWithPass("Material { Ambient (0.5, 0.5, 0.5, 1) Shininess 0.7 Specular [_Spec] } Color (0, 1, 0, 1)"
                       " Material { Diffuse (1, 0, 0, 1) } Fog { Color (1, 1, 1, 1) }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const ParserState& state = parse.Pass().state;
    ExpectLiteral(state.diffuse, 1, 0, 0, 1, "diffuse");
    ExpectLiteral(state.ambient, 0.5f, 0.5f, 0.5f, 1, "ambient kept from the earlier block");
    EXPECT_EQ(state.specular.property, FastPropertyName::IndexOf("_Spec"));
    EXPECT_EQ(state.shininess.value, 0.7f);
    ExpectLiteral(state.emission, 0, 0, 0, 1, "emission");
    // The colour is written between the two Material blocks, so it also shows that closing the
    // second block does not bring back an older state.
    ExpectLiteral(state.color, 0, 1, 0, 1, "colour outside the blocks");
    ExpectLiteral(state.fogColor, 1, 1, 1, 1, "fog colour");
    EXPECT_EQ(state.fogMode, -1) << "a fog block without a mode keeps the scene's fog";
    // Writing the fog colour turns that one field into a literal, while its neighbours remain
    // references to the built-in properties.
    EXPECT_EQ(state.fogStart.property, FastPropertyName::IndexOf("fenra_FogStart"));
}

// Follows one state stack through nested blocks. The category, each subshader and each pass work
// on their own copy of the enclosing state, and leaving a block returns to the copy outside it.
// Render state and tags follow opposite rules here: for render state the inner statement wins, for
// tags the outer one does.
TEST_F(ShaderParseTree, StateIsInheritedFromCategoryToSubShaderToPass)
{
    const TestParse parse = ParseForTest("Shader \"T\" { Category { Cull Front ZWrite Off Tags { \"Queue\" = "
                                         "\"Transparent\" }\n"
                                         "  SubShader { Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }"
                                         " LOD 100 Lighting On Pass { Cull Back } ZTest Less Pass { } }\n"
                                         "  SubShader { Pass { } } } }");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    ASSERT_EQ(parse.Tree().subShaders.size(), 2u) << "categories are flattened";
    const ParserSubShader& first = *parse.Tree().subShaders[0];
    const int queue = ShaderTags::GetTagId("Queue");
    // Tags are merged into the inherited ones without replacing a key that is already there. The
    // category has set Queue to Transparent before the subshader's block is merged, so Geometry is
    // dropped while the new key RenderType goes in.
    EXPECT_EQ(ShaderTags::GetTagName(first.tags.at(queue)), "Transparent") << "the category's tag wins";
    EXPECT_EQ(ShaderTags::GetTagName(first.tags.at(ShaderTags::GetTagId("RenderType"))), "Opaque")
        << "keys only the subshader sets are added";
    EXPECT_EQ(first.lod, 100);
    ASSERT_EQ(first.passes.size(), 2u);

    const ParserState& pass0 = parse.Pass(0, 0).state;
    EXPECT_EQ(pass0.cull, 2) << "the pass's own statement";
    EXPECT_FALSE(pass0.depthWrite) << "from the category";
    EXPECT_TRUE(pass0.lighting) << "from the subshader";
    // Statements act in the order they are written: "ZTest Less" stands between the two passes, so
    // the first has already taken LEqual (4) and only the second gets Less (2).
    EXPECT_EQ(pass0.depthCompare, 4) << "a statement after the pass changes only later passes";
    const ParserState& pass1 = parse.Pass(0, 1).state;
    // 1 is Front, from the category. The first pass wrote Back to its own copy, which was gone by
    // the time the second pass began.
    EXPECT_EQ(pass1.cull, 1) << "the pass's statement did not leak into the next pass";
    EXPECT_EQ(pass1.depthCompare, 2);

    // The second subshader starts again from the category's state: culling is still Front, but the
    // lighting that the first subshader switched on is back at its default.
    const ParserState& other = parse.Pass(1, 0).state;
    EXPECT_EQ(other.cull, 1) << "still inside the category";
    EXPECT_FALSE(other.lighting) << "the first subshader's state was popped";
}

// The whole name is converted, not just its first letter, so names that differ only in case end up
// equal. A second Name statement replaces the first and does not add to it.
TEST_F(ShaderParseTree, NamesAreUpperCasedAndTheLaterWins)
{
    const TestParse parse = ParseForTest(ShaderWithPass("Name \"first\" Name \"Base_pass\""));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    EXPECT_EQ(parse.Pass().state.name, "BASE_PASS");
}

// Keys and values draw their ids from one table. Queue is met first and gets 0, Overlay gets 1,
// QUEUE finds the existing 0 and Transparent gets 2. The names are written without quotes here,
// which the grammar accepts as well.
TEST_F(ShaderParseTree, TagNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    const TestParse parse =
        ParseForTest("Shader \"T\" { SubShader { Tags { Queue = Overlay QUEUE = Transparent } Pass { } } }");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const ShaderTagMap& tags = parse.Tree().subShaders[0]->tags;
    ASSERT_EQ(tags.size(), 1u) << "Queue and QUEUE are one key";
    EXPECT_EQ(ShaderTags::GetTagName(tags.begin()->first), "Queue");
    // Within one block the last value wins, unlike between nested blocks, where the key already
    // inherited is kept. The block is collected completely before it is merged into the state.
    EXPECT_EQ(ShaderTags::GetTagName(tags.begin()->second), "Transparent") << "a repeated key takes its last value";
    EXPECT_EQ(ShaderTags::GetTagId("queue"), tags.begin()->first);
    // Holds only because the fixture emptied the table before this test.
    EXPECT_EQ(ShaderTags::GetTagId("Overlay"), 1) << "ids count up in order of first use";
    // Ids outside the table, above or below, give a fixed placeholder text, so a stale id can
    // still be printed in a message.
    EXPECT_EQ(ShaderTags::GetTagName(99), "<unknown tag>");
    EXPECT_EQ(ShaderTags::GetTagName(-1), "<unknown tag>");
}

// What decides the kind of a number property is the form of its default, not just the declared
// word: Float followed by four numbers becomes a vector, followed by one number it stays a float.
TEST_F(ShaderParseTree, PropertiesKeepTheirKindsAndDefaults)
{
    const TestParse parse = ParseForTest("Shader \"T\" { Properties {\n"
                                         "  _Color (\"Main Color\", Color) = (1, 0.5, 0.25, 1)\n"
                                         "  _Wind (\"Wind\", Float) = (1, 2, 3, 4)\n"
                                         "  _Dir (\"Dir\", Vector) = (1, 2, 3)\n"
                                         "  _Cutoff (\"Cutoff\", Float) = 0.5\n"
                                         "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.078\n"
                                         "  _MainTex (\"Base\", 2D) = \"white\" { 3D TexGen CubeNormal Matrix [_M] "
                                         "LightmapMode }\n"
                                         "  _Cube (\"Cube\", Cube) = \"\" { }\n"
                                         "  _Plain (\"Plain\", Rect) = \"black\"\n"
                                         "} SubShader { Pass { } } }");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const std::vector<ParserProperty>& properties = parse.Tree().properties;
    ASSERT_EQ(properties.size(), 8u);
    EXPECT_EQ(properties[0].name, "_Color");
    EXPECT_EQ(properties[0].description, "Main Color");
    EXPECT_EQ(properties[0].kind, ParserPropertyKind::Color);
    EXPECT_EQ(properties[0].numbers[2], 0.25f);
    EXPECT_EQ(properties[1].kind, ParserPropertyKind::Vector) << "a Float with four numbers is a vector";
    EXPECT_EQ(properties[1].numbers[3], 4.0f);
    EXPECT_EQ(properties[2].kind, ParserPropertyKind::Vector);
    EXPECT_EQ(properties[2].numbers[3], 1.0f) << "three numbers: the fourth is 1";
    EXPECT_EQ(properties[3].kind, ParserPropertyKind::Float);
    EXPECT_EQ(properties[3].numbers[0], 0.5f);
    // The stored order differs from the written one. The text gives minimum, maximum and then the
    // default, but the default is kept in slot 0, where a plain float also has its value, and the
    // limits follow in slots 1 and 2.
    EXPECT_EQ(properties[4].kind, ParserPropertyKind::Range);
    EXPECT_EQ(properties[4].numbers[0], 0.078f) << "default";
    EXPECT_EQ(properties[4].numbers[1], 0.01f) << "minimum";
    EXPECT_EQ(properties[4].numbers[2], 1.0f) << "maximum";

    // The options in braces and the declaration both write to this record. The option's 3D is
    // overwritten by the declared 2D (code 2), while the generation mode and the matrix name from
    // the braces survive.
    const ParserTexEnv& mainTex = properties[5].textureDefault;
    EXPECT_EQ(properties[5].kind, ParserPropertyKind::Texture);
    EXPECT_EQ(mainTex.defaultTexture, "white");
    EXPECT_EQ(mainTex.dimension, 2) << "the property's own dimension overrides the option's 3D";
    EXPECT_EQ(mainTex.texGen, 5);
    EXPECT_EQ(mainTex.matrix, "_M");
    EXPECT_EQ(properties[6].textureDefault.dimension, 4);
    EXPECT_EQ(properties[6].textureDefault.texGen, 0);
    // This property has no braces and stands last for a reason: after such a property the scanner
    // is still in its texture state, so a following Color property would not parse, as one of the
    // refused texts below shows.
    EXPECT_EQ(properties[7].textureDefault.dimension, 2) << "Rect is 2D";
}

// Fallback and Dependency may be mixed freely after the subshader, and the dependencies keep the
// order in which they were written.
TEST_F(ShaderParseTree, ShaderItemsAndPassKinds)
{
    const TestParse parse = ParseForTest("Shader \"Group/Name\" {\n"
                                         "  SubShader { UsePass \"Other/BASE\" GrabPass { Name \"grab\" Tags { \"A\" = "
                                         "\"B\" } \"_First\" \"_Screen\" } Pass { } }\n"
                                         "  Dependency \"Base\" = \"Some/Shader\"\n"
                                         "  Fallback \"Diffuse\", 1\n"
                                         "  Dependency \"Extra\" = \"Another\"\n"
                                         "}");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const ParserShader& tree = parse.Tree();
    EXPECT_EQ(tree.name, "Group/Name");
    // Every parse overwrites this process-wide name, so it has to be read before the second parse
    // below, which sets it to "T".
    EXPECT_EQ(GetLastShaderName(), "Group/Name");
    EXPECT_EQ(tree.fallback, "Diffuse") << "the number after the fallback is ignored";
    EXPECT_FALSE(tree.fallbackOff);
    ASSERT_EQ(tree.dependencies.size(), 2u);
    EXPECT_EQ(tree.dependencies[1].first, "Extra");
    EXPECT_EQ(tree.dependencies[1].second, "Another");

    // All kinds of pass share one list in written order. The kind is asserted before each downcast
    // because static_cast checks nothing itself, and using the wrong type would be undefined
    // behaviour.
    const std::vector<std::unique_ptr<ParserBasePass>>& passes = tree.subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 3u);
    ASSERT_EQ(passes[0]->GetKind(), ParserPassKind::UsePass);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[0]).reference, "Other/BASE");
    ASSERT_EQ(passes[1]->GetKind(), ParserPassKind::Grab);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[1]);
    // A grab pass's name is upper-cased like that of an ordinary pass, but its texture name keeps
    // its spelling.
    EXPECT_EQ(grab.name, "GRAB");
    EXPECT_EQ(grab.textureName, "_Screen") << "a later texture name replaces an earlier one";
    EXPECT_EQ(grab.tags.size(), 1u);
    EXPECT_EQ(passes[2]->GetKind(), ParserPassKind::Normal);

    // "Fallback Off" sets a flag and leaves the name empty, which keeps it apart from a shader
    // that has no fallback statement at all.
    const TestParse off = ParseForTest("Shader \"T\" { SubShader { Pass { } } Fallback Off }");
    ASSERT_NE(off.output.tree, nullptr) << off.Messages();
    EXPECT_TRUE(off.Tree().fallbackOff);
    EXPECT_EQ(off.Tree().fallback, "");
}

// The text is an owned string because some rows build theirs while the table is being set up. The
// messages are compared whole: each is preceded by its line, and several are joined with "; ".
struct RefusedCase
{
    std::string text;
    const char* messages;
};

class ShaderSyntaxErrors : public ::testing::TestWithParam<RefusedCase>
{
};

// A refused text must give no tree at all, even if much of it was read before the error. The
// messages are checked too, so a text refused at another line or with another complaint fails the
// test.
TEST_P(ShaderSyntaxErrors, GiveNoTree)
{
    const RefusedCase& c = GetParam();
    const TestParse parse = ParseForTest(c.text);
    EXPECT_EQ(parse.output.tree, nullptr) << c.text;
    EXPECT_EQ(parse.output.result, ShaderParseResult::SyntaxError) << c.text;
    EXPECT_EQ(parse.Messages(), c.messages) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShaderSyntaxErrors,
    ::testing::Values(
        // A subshader's body ends with a pass.
        RefusedCase{"Shader \"T\" {\nSubShader { Pass { }\nCull Off }\n}", "3: Parse error: syntax error"},
        RefusedCase{"Shader \"T\" { SubShader { } }", "1: Parse error: syntax error"},
        // Inside a category state statements come first.
        RefusedCase{"Shader \"T\" { Category { SubShader { Pass { } } Cull Off } }", "1: Parse error: syntax error"},
        RefusedCase{ShaderWithPass("ColorMask R1"), "1: Parse error: syntax error"},
        RefusedCase{ShaderWithPass("Offset +1, 0"), "1: Parse error: syntax error"},
        RefusedCase{ShaderWithPass("SetTexture [_A] { combine previous  alpha }"), "1: Parse error: syntax error"},
        // Only blanks, comments and line breaks may follow the shader.
        RefusedCase{"Shader \"T\" { SubShader { Pass { } } } x", "1: Parse error: syntax error"},
        // A texture property without options leaves the scanner in the texture state, where "Color" is no
        // keyword.
        RefusedCase{"Shader \"T\" { Properties { _A (\"a\", 2D) = \"white\" _C (\"c\", Color) = (1,1,1,1) } }",
                    "1: Parse error: syntax error"},
        // A misspelt colour-material word swallows the rest; the text then ends too early.
        RefusedCase{ShaderWithPass("ColorMaterial AmbientDiffuse\n"), "1: Parse error: syntax error"},
        // The scanner's own end of input, then the grammar's complaint.
        RefusedCase{"Shader \"T\" {\n/* open", "2: Parse error: Block comment not closed (EOF in comment); 2: Parse "
                                               "error: syntax error"},
        RefusedCase{"", "1: Parse error: syntax error"}));

// Covers comments before the shader as well as a Windows line break, a block comment and a line
// comment without a final line break after it.
TEST_F(ShaderParseTree, TrailingBlanksAndCommentsAreAccepted)
{
    const TestParse parse = ParseForTest("// head\nShader \"T\" { SubShader { Pass { } } }\r\n  /* tail */ // end");
    EXPECT_NE(parse.output.tree, nullptr) << parse.Messages();
    // Stricter than asking for a tree, because an accepted shader may still have produced
    // warnings.
    EXPECT_TRUE(parse.errors.IsEmpty());
}

// A program outside a pass is legal to the grammar and goes into the same slots a pass uses, but
// beginning a pass empties them. The second pass shows that a program inside one is still kept
// afterwards.
TEST_F(ShaderParseTree, AProgramOutsideAPassIsLost)
{
    const TestParse parse = ParseForTest("Shader \"T\" { SubShader { Program \"vp\" { SubProgram { \"outside\" } }"
                                         " Pass { } Pass { Program \"vp\" { SubProgram { \"inside\" } } } } }");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    EXPECT_EQ(parse.Pass(0, 0).programs[ProgramSlot::Vertex], nullptr) << "cleared when the pass began";
    ASSERT_NE(parse.Pass(0, 1).programs[ProgramSlot::Vertex], nullptr);
    EXPECT_EQ(parse.Pass(0, 1).programs[ProgramSlot::Vertex]->subPrograms.at(0)->text, "inside");
}

// Every file in the folder becomes a test case without being listed here, so a newly added seed
// has to be an acceptable shader.
TEST_F(ShaderParseTree, TheFuzzSeedsAreShadersThatParse)
{
    const std::filesystem::path folder =
        std::filesystem::path(FENRA_SOURCE_DIR) / "Runtime/Shaders/Tintforge/FuzzCorpus/ShaderParser";
    int seeds = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        // Binary mode keeps carriage returns and other bytes as they are in the file, so the
        // parser gets the same text on each platform.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TestParse parse = ParseForTest(text);
        EXPECT_EQ(parse.output.result, ShaderParseResult::Accepted) << entry.path() << ": " << parse.Messages();
        // Asks only for the absence of errors, so a seed may produce warnings.
        EXPECT_FALSE(parse.errors.HasErrors()) << entry.path() << ": " << parse.Messages();
        ++seeds;
    }
    // An empty folder would run the loop zero times and pass unnoticed, which this lower limit
    // prevents.
    EXPECT_GE(seeds, 4) << "the seed folder was found";
}
