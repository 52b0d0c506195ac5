#pragma once
// Texture-stage combines (the packed combiner words) written as GLSL for the generated fixed-function programs.
//
// Inside a stage's block the fragment program has "prev" (the previous stage's result), "texture" (this stage's
// sample), the stage's constant "_glesTextureEnvColor<unit>" and "v_color", and writes "color". Besides the
// operations of the word format, the three-operand functions give multiply-add and multiply-subtract.

#include <cstdint>
#include <string>

/// Which channels a combiner line writes.
enum class CombinerChannels
{
    All,
    Rgb,
    Alpha,
};

/// The right-hand side of a combiner line for the channels, without the scale.
std::string GetCombinerExpressionGLES20(uint32_t word, CombinerChannels channels, int unit);

/// Appends the combiner lines of one stage: one line for all four channels when the colour and alpha words are
/// equal (or the colour word is a dot product, which covers alpha too), otherwise a ".rgb" line from the colour
/// word and a ".a" line from the alpha word.
void AppendCombinerGLES20(std::string& code, uint32_t colorWord, uint32_t alphaWord, int unit);
