#pragma once
// How the language's "Combine" expressions become combiner words (TextureCombinerWord.h decodes them).
//
// A source code is 0 Previous, 1 Texture, 2 Constant, 3 Primary, plus 4 for its alpha form ("Texture Alpha") and
// plus 8 for "One -": bits 0-1 name the source and bits 2-3 its operand, exactly as the word stores them. The word
// holds the second source in bits 0-7, the operator in 8-15, the first source in 16-23 and the scale in 24-31.

#include <cstdint>

namespace Tintforge
{
    namespace CombinerEncoding
    {
        constexpr uint32_t kOneMinus = 8;
        constexpr uint32_t kAlphaSource = 4;

        namespace Operator
        {
            constexpr uint32_t Replace = 0;
            constexpr uint32_t Modulate = 1;
            constexpr uint32_t Add = 2;
            constexpr uint32_t AddSigned = 3;
            constexpr uint32_t Subtract = 4;
            constexpr uint32_t Dot3 = 6;
            constexpr uint32_t Dot3RGBA = 7;
            /// Plus the interpolating source.
            constexpr uint32_t Lerp = 0x80;
            /// Plus the middle (multiplying) source of "a * b + c", "a * b + - c" and "a * b - c".
            constexpr uint32_t MultiplyAdd = 0xA0;
            constexpr uint32_t MultiplyAddSigned = 0xC0;
            constexpr uint32_t MultiplySubtract = 0xE0;
        } // namespace Operator

        constexpr uint32_t Make(uint32_t first, uint32_t op, uint32_t second, uint32_t scale)
        {
            return (scale << 24) | ((first & 0xFFu) << 16) | ((op & 0xFFu) << 8) | (second & 0xFFu);
        }

        /// Replace keeps only the first source.
        constexpr uint32_t Replace(uint32_t source, uint32_t scale)
        {
            return Make(source, Operator::Replace, 0, scale);
        }

        constexpr uint32_t ThreeSource(uint32_t family, uint32_t first, uint32_t middle, uint32_t last, uint32_t scale)
        {
            return Make(first, family + (middle & 0x1Fu), last, scale);
        }

        /// The alpha word of "Combine colour, alpha": both sources read their alpha forms.
        constexpr uint32_t AsAlphaWord(uint32_t word)
        {
            return word | (kAlphaSource << 16) | kAlphaSource;
        }
    } // namespace CombinerEncoding
} // namespace Tintforge
