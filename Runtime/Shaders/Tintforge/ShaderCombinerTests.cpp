// "Combine" expressions of texture stages become the combiner words the devices decode.

#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/Shaders/Tintforge/ShaderParserTestSupport.h"

#include <gtest/gtest.h>

using namespace Tintforge;

namespace
{
    /// What the device reads back from a colour word.
    struct Decoded
    {
        // Decides which decoder the test applies to the word, and so which enum the number in
        // operation belongs to.
        bool threeOperand;
        /// CombinerOperation, or CombinerThreeOperandFunction with threeOperand.
        uint32_t operation;
        // Source 0 sits in the second-highest byte of the word: 0x01010103 has 01 there, the
        // texture, and 0x02000201 has 00, the previous stage.
        CombinerSource source0;
        CombinerOperand operand0;
        // Source 1 sits in the lowest byte. A replace has no second source, so its rows expect
        // Previous here, which is code 0.
        CombinerSource source1;
        CombinerOperand operand1;
        /// Only with threeOperand.
        CombinerSource source2;
        // The factor from the highest byte: 1 when nothing is written, 2 for "double", 4 for
        // "quad".
        int scale;
    };

    // One row of the table: a stage as written in shader text, the two words it must encode to,
    // and what the colour word must decode to. Keeping both directions in one row means that an
    // encoder and a decoder that drift together still fail against the literal words.
    struct CombinerCase
    {
        // What follows "SetTexture [_MainTex] " in the source. Empty text is a stage with no
        // braces.
        const char* stage;
        uint32_t color;
        // Compared as a whole word and not decoded, so an expected value here has to be worked out
        // by hand from the byte layout.
        uint32_t alpha;
        Decoded decoded;
    };

    // Short names for the enum values, so that a table row fits on a few lines.
    constexpr CombinerSource Previous = CombinerSource::Previous;
    constexpr CombinerSource TextureSource = CombinerSource::Texture;
    constexpr CombinerSource Constant = CombinerSource::Constant;
    constexpr CombinerSource Primary = CombinerSource::PrimaryColor;
    constexpr CombinerOperand Color = CombinerOperand::Color;

    // The two overloads bring both operation enums to one integer type, which lets a single field
    // of Decoded hold either. They are also what gives gtest a plain number to print on a
    // mismatch.
    uint32_t Op(CombinerOperation operation)
    {
        return static_cast<uint32_t>(operation);
    }
    uint32_t Op(CombinerThreeOperandFunction function)
    {
        return static_cast<uint32_t>(function);
    }
} // namespace

class ShaderCombinerWords : public ::testing::TestWithParam<CombinerCase>
{
};

// Wraps the row's text in a shader with one pass, parses it, compares both combiner words with the
// literals, then takes the colour word apart again with the CombinerWord readers.
TEST_P(ShaderCombinerWords, EncodeAndDecodeAs)
{
    const CombinerCase& c = GetParam();
    const TestParse parse = ParseForTest(ShaderWithPass(std::string("SetTexture [_MainTex] ") + c.stage));
    // A fatal check, because the lines below read the pass out of this tree. The parser's messages
    // go into the failure text.
    ASSERT_NE(parse.output.tree, nullptr) << c.stage << ": " << parse.Messages();
    ASSERT_EQ(parse.Pass().stages.size(), 1u);
    const TextureStage& stage = parse.Pass().stages[0];
    // The expected value would print in decimal, so the actual word is added in hexadecimal for
    // reading byte by byte against the table.
    EXPECT_EQ(stage.colorCombiner, c.color) << c.stage << std::hex << " gave 0x" << stage.colorCombiner;
    EXPECT_EQ(stage.alphaCombiner, c.alpha) << c.stage << std::hex << " gave 0x" << stage.alphaCombiner;

    const uint32_t word = stage.colorCombiner;
    const Decoded& d = c.decoded;
    // Fatal as well: with the wrong form the branch below would read the operator byte through the
    // wrong enum, and its failures would only mislead.
    ASSERT_EQ(CombinerWord::IsThreeOperand(word), d.threeOperand) << c.stage;
    if (d.threeOperand)
    {
        EXPECT_EQ(Op(CombinerWord::GetThreeOperandFunction(word)), d.operation) << c.stage;
        // The third source exists in this form alone; in the other branch the row's source2 is a
        // filler that is not compared.
        EXPECT_EQ(CombinerWord::GetSource(word, 2), d.source2) << c.stage;
    }
    else
    {
        EXPECT_EQ(Op(CombinerWord::GetOperation(word)), d.operation) << c.stage;
    }
    EXPECT_EQ(CombinerWord::GetSource(word, 0), d.source0) << c.stage;
    EXPECT_EQ(CombinerWord::GetOperand(word, 0, false), d.operand0) << c.stage;
    EXPECT_EQ(CombinerWord::GetSource(word, 1), d.source1) << c.stage;
    EXPECT_EQ(CombinerWord::GetOperand(word, 1, false), d.operand1) << c.stage;
    EXPECT_EQ(CombinerWord::GetScale(word), d.scale) << c.stage;
}

// Reading a word from the top byte down gives scale, source 0, operator, source 1. In a source
// byte 0 is previous, 1 texture, 2 constant and 3 primary; alpha adds 4 and one-minus adds 8. So
// "texture alpha * one - primary alpha" is 01, 05, 01, 0F, the last being 3 + 4 + 8. With three
// sources the operator byte holds the function plus the middle source: A3 is multiply-add with
// primary, 81 is lerp with texture.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderCombinerWords,
    ::testing::Values(
        // No "Combine": replace with the texture; the alpha word replaces with the texture alpha.
        CombinerCase{"",
                     0x01010000,
                     0x01050004,
                     {false, Op(CombinerOperation::Replace), TextureSource, Color, Previous, Color, Previous, 1}},
        CombinerCase{"{ }",
                     0x01010000,
                     0x01050004,
                     {false, Op(CombinerOperation::Replace), TextureSource, Color, Previous, Color, Previous, 1}},
        CombinerCase{"{ combine texture * primary }",
                     0x01010103,
                     0x01010103,
                     {false, Op(CombinerOperation::Modulate), TextureSource, Color, Primary, Color, Previous, 1}},
        CombinerCase{"{ combine previous + texture double }",
                     0x02000201,
                     0x02000201,
                     {false, Op(CombinerOperation::Add), Previous, Color, TextureSource, Color, Previous, 2}},
        CombinerCase{"{ combine previous +- texture quad }",
                     0x04000301,
                     0x04000301,
                     {false, Op(CombinerOperation::AddSigned), Previous, Color, TextureSource, Color, Previous, 4}},
        CombinerCase{"{ combine texture - constant }",
                     0x01010402,
                     0x01010402,
                     {false, Op(CombinerOperation::Subtract), TextureSource, Color, Constant, Color, Previous, 1}},
        CombinerCase{"{ combine texture dot3 primary }",
                     0x01010603,
                     0x01010603,
                     {false, Op(CombinerOperation::Dot3), TextureSource, Color, Primary, Color, Previous, 1}},
        CombinerCase{"{ combine texture dot3rgba primary }",
                     0x01010703,
                     0x01010703,
                     {false, Op(CombinerOperation::Dot3RGBA), TextureSource, Color, Primary, Color, Previous, 1}},
        // Three sources: the middle one goes into the operator byte.
        CombinerCase{
            "{ combine texture * primary + previous }",
            0x0101A300,
            0x0101A300,
            {true, Op(CombinerThreeOperandFunction::MultiplyAdd), TextureSource, Color, Previous, Color, Primary, 1}},
        CombinerCase{"{ combine texture * primary - previous }",
                     0x0101E300,
                     0x0101E300,
                     {true, Op(CombinerThreeOperandFunction::MultiplySubtract), TextureSource, Color, Previous, Color,
                      Primary, 1}},
        CombinerCase{
            "{ combine constant lerp (texture) previous }",
            0x01028100,
            0x01028100,
            {true, Op(CombinerThreeOperandFunction::Lerp), Constant, Color, Previous, Color, TextureSource, 1}},
        // "One -" adds 8: operand one-minus-colour.
        CombinerCase{"{ combine one - texture }",
                     0x01090000,
                     0x01090000,
                     {false, Op(CombinerOperation::Replace), TextureSource, CombinerOperand::OneMinusColor, Previous,
                      Color, Previous, 1}},
        CombinerCase{"{ combine texture alpha * one - primary alpha }",
                     0x0105010F,
                     0x0105010F,
                     {false, Op(CombinerOperation::Modulate), TextureSource, CombinerOperand::Alpha, Primary,
                      CombinerOperand::OneMinusAlpha, Previous, 1}},
        // Two combiners: the alpha one reads both sources as alpha.
        CombinerCase{"{ combine texture * primary, texture }",
                     0x01010103,
                     0x01050004,
                     {false, Op(CombinerOperation::Modulate), TextureSource, Color, Primary, Color, Previous, 1}},
        CombinerCase{"{ combine texture, previous * constant double }",
                     0x01010000,
                     0x02040106,
                     {false, Op(CombinerOperation::Replace), TextureSource, Color, Previous, Color, Previous, 1}}));

// Three stages with different options in one pass, so that an option leaking from one stage into
// its neighbour would show.
TEST(ShaderCombiner, StageOptionsAndOrder)
{
    const TestParse parse = ParseForTest(ShaderWithPass("SetTexture [_A] { ConstantColor (1, 0.5, 0, 1) Matrix [_M] }"
                                                        " SetTexture [_B] SetTexture [_C] { ConstantColor [_Tint] }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const std::vector<TextureStage>& stages = parse.Pass().stages;
    // Fatal, since the checks below index up to stages[2].
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_STREQ(stages[0].texture.GetName(), "_A");
    EXPECT_STREQ(stages[1].texture.GetName(), "_B") << "stages keep their source order";
    EXPECT_STREQ(stages[0].matrix.GetName(), "_M");
    EXPECT_FALSE(stages[1].matrix.IsValid()) << "no matrix unless written";
    EXPECT_TRUE(stages[0].hasConstantColor);
    // Component 1 is the 0.5 of (1, 0.5, 0, 1). It has an exact float form, so comparing with
    // plain equality is sound.
    EXPECT_EQ(stages[0].constantColor.components[1].value, 0.5f);
    EXPECT_FALSE(stages[1].hasConstantColor);
    EXPECT_EQ(stages[1].constantColor.components[3].value, 0.0f) << "the default constant colour is (0, 0, 0, 0)";
    // A constant colour given as [_Tint] is kept as a reference to the property by its index, not
    // as numbers.
    EXPECT_EQ(stages[2].constantColor.property, FastPropertyName::IndexOf("_Tint"));
}
