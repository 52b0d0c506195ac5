#pragma once
// One fixed-function texture stage of a pass ("SetTexture [_MainTex] { combine texture * primary }"). The parser
// fills it and the pass keeps it; the devices read its combiner words, laid out as TextureCombinerWord.h says.

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/ShaderPropertyRefs.h"

#include <cstdint>

namespace Tintforge
{
    /// Combiner words of a stage without a "Combine" statement.
    namespace DefaultCombiner
    {
        /// Replace with the texture colour.
        constexpr uint32_t kColor = 0x01010000u;
        /// Replace with the texture alpha; the ignored second source reads the previous alpha.
        constexpr uint32_t kAlpha = 0x01050004u;
    } // namespace DefaultCombiner

    class TextureStage
    {
    public:
        FastPropertyName texture;
        /// The texture-matrix property; none by default.
        FastPropertyName matrix;
        uint32_t colorCombiner = DefaultCombiner::kColor;
        uint32_t alphaCombiner = DefaultCombiner::kAlpha;
        VectorRef constantColor = VectorRef::Literal(0, 0, 0, 0);
        bool hasConstantColor = false;
    };
} // namespace Tintforge
