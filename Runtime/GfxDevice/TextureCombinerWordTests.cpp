/*
 * Packs combiner words with Make and MakeThreeOperand, then checks them both as raw bits and
 * through the getters. The raw checks matter because a packer and a getter that moved together
 * would still agree with each other while breaking the documented layout. The remaining tests
 * cover the alpha rule that GetOperand applies on reading and the all-ones word of an unused
 * stage. No state is shared, so the tests can run in any order.
 */
#include "Runtime/GfxDevice/TextureCombinerWord.h"

#include <gtest/gtest.h>

TEST(TextureCombinerWord, FieldsSitInTheirBits)
{
    // modulate(texture colour, previous one-minus-alpha) x 2
    const uint32_t word =
        CombinerWord::Make(CombinerOperation::Modulate, CombinerSource::Texture, CombinerOperand::Color,
                           CombinerSource::Previous, CombinerOperand::OneMinusAlpha, 2);
    // The sum is 0x0201010C: scale 2, source 0 texture (1), operation modulate (1), operand 1
    // one-minus-alpha (3 << 2 = 0xC) and source 1 previous (0).
    EXPECT_EQ(word, (2u << 24) | (0u << 18) | (1u << 16) | (1u << 8) | (3u << 2) | 0u);
    EXPECT_FALSE(CombinerWord::IsThreeOperand(word));
    EXPECT_EQ(CombinerWord::GetOperation(word), CombinerOperation::Modulate);
    EXPECT_EQ(CombinerWord::GetSource(word, 0), CombinerSource::Texture);
    EXPECT_EQ(CombinerWord::GetSource(word, 1), CombinerSource::Previous);
    EXPECT_EQ(CombinerWord::GetOperand(word, 0, false), CombinerOperand::Color);
    EXPECT_EQ(CombinerWord::GetOperand(word, 1, false), CombinerOperand::OneMinusAlpha);
    EXPECT_EQ(CombinerWord::GetScale(word), 2);
}

TEST(TextureCombinerWord, ThreeOperandWordsCarrySourceTwoAndTheirFunction)
{
    // This packs to 0x0401A60B. Bits 8-15 hold 0xA6, made of the flag, function 1, operand 2 = 1
    // and source 2 = 2, which is why GetOperation has no meaning for such a word.
    const uint32_t word = CombinerWord::MakeThreeOperand(CombinerThreeOperandFunction::MultiplyAdd,
                                                         CombinerSource::Texture, CombinerOperand::Color,
                                                         CombinerSource::PrimaryColor, CombinerOperand::OneMinusColor,
                                                         CombinerSource::Constant, CombinerOperand::Alpha, 4);
    EXPECT_TRUE(CombinerWord::IsThreeOperand(word));
    EXPECT_NE(word & (1u << 15), 0u);
    EXPECT_EQ(CombinerWord::GetThreeOperandFunction(word), CombinerThreeOperandFunction::MultiplyAdd);
    EXPECT_EQ(CombinerWord::GetSource(word, 2), CombinerSource::Constant);
    EXPECT_EQ((word >> 8) & 3u, 2u) << "source 2 in bits 8-9";
    EXPECT_EQ(CombinerWord::GetSource(word, 1), CombinerSource::PrimaryColor);
    EXPECT_EQ(CombinerWord::GetScale(word), 4);
}

TEST(TextureCombinerWord, AlphaWordsAndOperandTwoAlwaysReadAlpha)
{
    // A stored operand and what GetOperand makes of it for the given argument and kind of word.
    struct Case
    {
        CombinerOperand stored;
        int argument;
        bool alphaWord;
        CombinerOperand read;
    };
    // Forcing alpha sets bit 0 and keeps the one-minus bit: Color 0 becomes Alpha 1, and
    // OneMinusColor 2 becomes OneMinusAlpha 3. Argument 2 gets this even in a colour word.
    const Case cases[] = {
        {CombinerOperand::Color, 0, false, CombinerOperand::Color},
        {CombinerOperand::Color, 0, true, CombinerOperand::Alpha},
        {CombinerOperand::OneMinusColor, 1, true, CombinerOperand::OneMinusAlpha},
        {CombinerOperand::OneMinusColor, 1, false, CombinerOperand::OneMinusColor},
        {CombinerOperand::Color, 2, false, CombinerOperand::Alpha},
        {CombinerOperand::OneMinusColor, 2, false, CombinerOperand::OneMinusAlpha},
    };
    for (const Case& c : cases)
    {
        // The same operand goes into all three slots, so one word serves whichever argument the
        // case reads.
        const uint32_t word =
            CombinerWord::MakeThreeOperand(CombinerThreeOperandFunction::Lerp, CombinerSource::Texture, c.stored,
                                           CombinerSource::Previous, c.stored, CombinerSource::Constant, c.stored);
        EXPECT_EQ(CombinerWord::GetOperand(word, c.argument, c.alphaWord), c.read)
            << "argument " << c.argument << (c.alphaWord ? " of an alpha word" : " of a colour word");
    }
}

TEST(TextureCombinerWord, UnusedStagesHoldAllOnes)
{
    EXPECT_EQ(CombinerWord::kUnused, 0xFFFFFFFFu);
    // All ones includes bit 15, so an unused word passes for a three-operand one; a reader has to
    // compare with kUnused before it decodes any field.
    EXPECT_TRUE(CombinerWord::IsThreeOperand(CombinerWord::kUnused));
}
