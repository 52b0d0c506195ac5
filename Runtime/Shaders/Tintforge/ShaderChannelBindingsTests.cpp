// "BindChannels" blocks: which pairs they allow, what a refused pair reports, and how blocks merge.

#include "Runtime/Shaders/Tintforge/ChannelBindings.h"
#include "Runtime/Shaders/Tintforge/ShaderParserTestSupport.h"

#include <gtest/gtest.h>

using namespace Tintforge;

namespace
{
    // Turns a plain number into a target, so that the tests can use targets by code, such as 16
    // for the attribute written as Attr3.
    VertexComponent Target(int code)
    {
        return static_cast<VertexComponent>(code);
    }
} // namespace

// One row of the table below. The target stays a plain number, which lets a row name any code and
// lets a failure print it.
struct PairCase
{
    ShaderChannel source;
    int target;
    bool allowed;
};

class ShaderChannelPairs : public ::testing::TestWithParam<PairCase>
{
};

// Asks the rule directly, without parsing a shader, so a failure here concerns the table of pairs
// and not the parser.
TEST_P(ShaderChannelPairs, AreAllowedOrRefused)
{
    const PairCase& c = GetParam();
    EXPECT_EQ(IsAllowedChannelBinding(c.source, Target(c.target)), c.allowed)
        << "source " << static_cast<int>(c.source) << " to target " << c.target;
}

// The same source can pass or fail depending on the target: a normal is accepted by 13, a generic
// attribute, but refused by 4, a texture coordinate. The last row, tangent to 13, passes by the
// generic rule, not by the texture coordinate one.
INSTANTIATE_TEST_SUITE_P(Table, ShaderChannelPairs,
                         ::testing::Values(
                             // Anything, an unknown source too, feeds a generic attribute.
                             PairCase{ShaderChannel::None, 16, true}, PairCase{ShaderChannel::Normal, 13, true},
                             PairCase{ShaderChannel::Vertex, 28, true}, PairCase{ShaderChannel::None, 1, false},
                             // Position, normal and colour feed their own input only.
                             PairCase{ShaderChannel::Vertex, 1, true}, PairCase{ShaderChannel::Vertex, 3, false},
                             PairCase{ShaderChannel::Normal, 3, true}, PairCase{ShaderChannel::Normal, 4, false},
                             PairCase{ShaderChannel::Color, 2, true}, PairCase{ShaderChannel::Color, 5, false},
                             // Texture coordinates and the tangent feed any texture coordinate.
                             PairCase{ShaderChannel::TexCoord0, 4, true}, PairCase{ShaderChannel::TexCoord1, 12, true},
                             PairCase{ShaderChannel::Tangent, 7, true}, PairCase{ShaderChannel::TexCoord0, 3, false},
                             PairCase{ShaderChannel::Tangent, 13, true}));

// A refused pair is recorded as an error while parsing continues, so the valid binding after it in
// the same block still takes effect.
TEST(ShaderChannelBindings, ARefusedPairIsReportedAtLineZeroAndFailsTheShader)
{
    const TestParse parse = ParseForTest(ShaderWithPass("\nBindChannels {\n Bind \"normal\", TexCoord\n"
                                                        " Bind \"vertex\", vertex }"));
    ASSERT_NE(parse.output.tree, nullptr) << "the parse itself goes on";
    // The numbers are the codes of the pair, source 1 for the normal and target 4 for the texture
    // coordinate. The line is given as 0 although the binding stands further down in the text.
    EXPECT_EQ(parse.Messages(), "0: Invalid channel binding (1 to 4)");
    EXPECT_TRUE(parse.errors.HasErrors()) << "so the shader fails once parsed";
    const ChannelBindings& channels = parse.Pass().state.channels;
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::TexCoord), ShaderChannel::None) << "left unbound";
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Vertex), ShaderChannel::Vertex)
        << "source names compare upper-cased";
    // Bit 1 is the position target. Bit 4 is missing because a refused pair does not mark its
    // target.
    EXPECT_EQ(channels.GetTargetMap(), 1u << 1);
}

// An unknown source name is read as None, which generic attributes accept, so nothing is reported.
// The target mask gets bit 16 but the source mask stays empty, so a set target bit alone does not
// mean that a source feeds the attribute.
TEST(ShaderChannelBindings, AnUnknownSourceMarksItsAttributeWithoutBindingIt)
{
    const TestParse parse = ParseForTest(ShaderWithPass("BindChannels { Bind \"bitangent\", Attr3 }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    EXPECT_TRUE(parse.errors.IsEmpty()) << parse.Messages();
    const ChannelBindings& channels = parse.Pass().state.channels;
    EXPECT_EQ(channels.GetSourceForTarget(Target(16)), ShaderChannel::None);
    EXPECT_EQ(channels.GetTargetMap(), 1u << 16);
    EXPECT_EQ(channels.GetSourceMap(), 0u);
}

// The pass starts from the bindings of its SubShader and then applies its own block. A target
// keeps one source, the latest, whereas the masks only gain bits.
TEST(ShaderChannelBindings, LaterBlocksOverrideTargetsAndAddToTheMasks)
{
    const TestParse parse =
        ParseForTest("Shader \"T\" { SubShader { BindChannels { Bind \"texcoord\", texcoord0 Bind \"color\", color }"
                     " Pass { BindChannels { Bind \"texcoord1\", texcoord0 } } } }");
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const ChannelBindings& channels = parse.Pass().state.channels;
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::TexCoord0), ShaderChannel::TexCoord1) << "the later wins";
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Color), ShaderChannel::Color) << "inherited";
    // Texture coordinate 0 no longer feeds any target once the pass has rebound it, yet its bit
    // remains. The source mask can therefore name more channels than are really read.
    EXPECT_EQ(channels.GetSourceMap(), ChannelMask::TexCoord0 | ChannelMask::TexCoord1 | ChannelMask::Color)
        << "both sources of the target stay in the source mask";
    EXPECT_FALSE(channels.IsDirectlyWired());
}

// The flag holds only while the bindings join a source to its own standard target. One moved
// texture coordinate is enough to clear it.
TEST(ShaderChannelBindings, TheDefaultMappingFlagFollowsTheStandardPairs)
{
    const TestParse standard = ParseForTest(ShaderWithPass("BindChannels { Bind \"Color\", Color0 }"));
    ASSERT_NE(standard.output.tree, nullptr) << standard.Messages();
    EXPECT_TRUE(standard.Pass().state.channels.IsDirectlyWired()) << "colour to colour";

    const TestParse moved = ParseForTest(ShaderWithPass("BindChannels { Bind \"texcoord\", texcoord1 }"));
    ASSERT_NE(moved.output.tree, nullptr) << moved.Messages();
    EXPECT_FALSE(moved.Pass().state.channels.IsDirectlyWired()) << "texture coordinate to texture coordinate 1";
}

// The pair used here, normal to texture coordinate, is the one a BindChannels block refuses.
// Inside a SubProgram it is stored as written and no error is raised.
TEST(ShaderChannelBindings, SubProgramBindingsAreNotValidated)
{
    const TestParse parse =
        ParseForTest(ShaderWithPass("Program \"vp\" { SubProgram { Bind \"normal\" TexCoord \"!!GLES\" } }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    EXPECT_TRUE(parse.errors.IsEmpty()) << parse.Messages();
    // Bindings of a SubProgram go into its own table, so they have to be read from there and not
    // from the state of the pass.
    const ParserSubProgram& sub = *parse.Pass().programs[ProgramSlot::Vertex]->subPrograms.at(0);
    EXPECT_EQ(sub.channels.GetSourceForTarget(VertexComponent::TexCoord), ShaderChannel::Normal);
    EXPECT_EQ(parse.Pass().state.channels.GetTargetMap(), 0u) << "the pass's own table is not touched";
}
