#pragma once
// The packed colour or alpha combine of one fixed-function texture stage. The shader parser writes these words
// and the devices read them; the layout is shared by the colour and the alpha word (bit 0 least significant):
//
//   bits  0-1   source 1           bits 16-17  source 0
//   bits  2-7   operand 1          bits 18-23  operand 0
//   bits  8-15  operation          bits 24-31  scale (1, 2 or 4)
//   with bit 15 set (three operands): bits 8-9 source 2, 10-12 operand 2, 13-14 three-operand function.
//
// A stage that is not in use holds all ones in both words.

#include <cstdint>

enum class CombinerSource : uint32_t
{
    Previous = 0,
    Texture = 1,
    Constant = 2,
    PrimaryColor = 3,
};

/// Bit 0 selects alpha, bit 1 one-minus.
enum class CombinerOperand : uint32_t
{
    Color = 0,
    Alpha = 1,
    OneMinusColor = 2,
    OneMinusAlpha = 3,
};

enum class CombinerOperation : uint32_t
{
    Replace = 0,
    Modulate = 1,
    Add = 2,
    AddSigned = 3,
    Subtract = 4,
    Lerp = 5,
    Dot3 = 6,
    Dot3RGBA = 7,
};

enum class CombinerThreeOperandFunction : uint32_t
{
    Lerp = 0,
    MultiplyAdd = 1,
    /// No function; the program generator falls back to lerp.
    None = 2,
    MultiplySubtract = 3,
};

namespace CombinerWord
{
    constexpr uint32_t kUnused = 0xFFFFFFFFu;
    constexpr uint32_t kThreeOperandBit = 1u << 15;

    constexpr bool IsThreeOperand(uint32_t word)
    {
        return (word & kThreeOperandBit) != 0;
    }

    constexpr CombinerSource GetSource(uint32_t word, int argument)
    {
        const uint32_t shift = argument == 0 ? 16u : argument == 1 ? 0u : 8u;
        return static_cast<CombinerSource>((word >> shift) & 3u);
    }

    /// The operand as the combine reads it: in an alpha word every operand selects alpha, and operand 2 always
    /// does.
    constexpr CombinerOperand GetOperand(uint32_t word, int argument, bool alphaWord)
    {
        uint32_t operand = argument == 0   ? (word >> 18) & 0x3Fu
                           : argument == 1 ? (word >> 2) & 0x3Fu
                                           : (word >> 10) & 7u;
        if (alphaWord || argument == 2)
            operand |= 1u;
        return static_cast<CombinerOperand>(operand & 3u);
    }

    /// Meaningful only without the three-operand flag.
    constexpr CombinerOperation GetOperation(uint32_t word)
    {
        return static_cast<CombinerOperation>((word >> 8) & 0xFFu);
    }

    /// Meaningful only with the three-operand flag.
    constexpr CombinerThreeOperandFunction GetThreeOperandFunction(uint32_t word)
    {
        return static_cast<CombinerThreeOperandFunction>((word >> 13) & 3u);
    }

    constexpr int GetScale(uint32_t word)
    {
        return static_cast<int>(word >> 24);
    }

    /// A two-operand combine: operation (argument 0, argument 1) times scale.
    constexpr uint32_t Make(CombinerOperation operation, CombinerSource source0, CombinerOperand operand0,
                            CombinerSource source1, CombinerOperand operand1, int scale = 1)
    {
        return static_cast<uint32_t>(source1) | (static_cast<uint32_t>(operand1) << 2) |
               (static_cast<uint32_t>(operation) << 8) | (static_cast<uint32_t>(source0) << 16) |
               (static_cast<uint32_t>(operand0) << 18) | (static_cast<uint32_t>(scale) << 24);
    }

    /// A three-operand combine of arguments 0, 1 and 2.
    constexpr uint32_t MakeThreeOperand(CombinerThreeOperandFunction function, CombinerSource source0,
                                        CombinerOperand operand0, CombinerSource source1, CombinerOperand operand1,
                                        CombinerSource source2, CombinerOperand operand2, int scale = 1)
    {
        return static_cast<uint32_t>(source1) | (static_cast<uint32_t>(operand1) << 2) |
               (static_cast<uint32_t>(source2) << 8) | (static_cast<uint32_t>(operand2) << 10) |
               (static_cast<uint32_t>(function) << 13) | kThreeOperandBit | (static_cast<uint32_t>(source0) << 16) |
               (static_cast<uint32_t>(operand0) << 18) | (static_cast<uint32_t>(scale) << 24);
    }
} // namespace CombinerWord
