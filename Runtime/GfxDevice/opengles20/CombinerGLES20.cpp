/*
 * Translates texture combiner words into lines of GLSL that assign to `color`.
 * AppendCombinerGLES20 chooses between one line for all channels and separate rgb and alpha lines;
 * each line's right-hand side is built from the operation and its swizzled arguments. The text
 * refers to `prev`, `texture`, `v_color` and `_glesTextureEnvColor` plus the unit number, so the
 * shader it goes into must declare those. Unsupported input is logged and replaced by a fallback.
 */
#include "Runtime/GfxDevice/opengles20/CombinerGLES20.h"

#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // Operations beyond those of the word format, reached through the three-operand functions.
    constexpr int kOperationMultiplyAdd = 8;
    // Both values share a switch with the CombinerOperation cases, so they must differ from every
    // operation handled there.
    constexpr int kOperationMultiplySubtract = 9;

    // The pieces of text that depend on the channels written. Target, type and both swizzles of
    // one entry must have the same width, or the generated assignment mixes vector sizes.
    struct Selection
    {
        const char* target;
        const char* type;
        const char* colorSwizzle;
        const char* alphaSwizzle;
    };

    const Selection& GetSelection(CombinerChannels channels)
    {
        // An alpha operand is repeated to fill the target: `.aaa` for rgb, for example.
        static const Selection s_All = {"", "vec4", ".rgba", ".aaaa"};
        static const Selection s_Rgb = {".rgb", "vec3", ".rgb", ".aaa"};
        static const Selection s_Alpha = {".a", "float", ".a", ".a"};
        switch (channels)
        {
            case CombinerChannels::Rgb:
                return s_Rgb;
            case CombinerChannels::Alpha:
                return s_Alpha;
            default:
                return s_All;
        }
    }

    // Gives the source as a full vec4 without a swizzle, so that the caller can subtract it from
    // one first and pick channels afterwards.
    std::string GetSourceText(CombinerSource source, int unit)
    {
        switch (source)
        {
            case CombinerSource::Previous:
                return "prev";
            case CombinerSource::Texture:
                return "texture";
            case CombinerSource::Constant:
                return FormatString("_glesTextureEnvColor%d", unit);
            case CombinerSource::PrimaryColor:
                return "v_color";
        }
        PrintConsole("Error: Unsupported combiner source %d\n", static_cast<int>(source));
        // White keeps the generated expression well-formed after an unknown source.
        return "vec4(1.0)";
    }

    // The operand's low bit picks alpha and the next bit the complement. With channels Rgb, source
    // Texture and operand 3 the result is `(vec4(1.0) - texture).aaa`. For the alpha channel both
    // swizzles are `.a`, so the low bit changes nothing.
    std::string GetArgument(uint32_t word, int argument, CombinerChannels channels, int unit)
    {
        const Selection& selection = GetSelection(channels);
        const uint32_t operand = static_cast<uint32_t>(CombinerWord::GetOperand(word, argument, false));
        const bool alpha = (operand & 1u) != 0;
        const bool oneMinus = (operand & 2u) != 0;
        return std::string("(") + (oneMinus ? "vec4(1.0) - " : "") +
               GetSourceText(CombinerWord::GetSource(word, argument), unit) + ")" +
               (alpha ? selection.alphaSwizzle : selection.colorSwizzle);
    }

    // The operation a word asks for, with the three-operand functions mapped onto operations.
    int GetOperation(uint32_t word)
    {
        if (!CombinerWord::IsThreeOperand(word))
            return static_cast<int>(CombinerWord::GetOperation(word));
        switch (CombinerWord::GetThreeOperandFunction(word))
        {
            case CombinerThreeOperandFunction::MultiplyAdd:
                return kOperationMultiplyAdd;
            case CombinerThreeOperandFunction::MultiplySubtract:
                return kOperationMultiplySubtract;
            // Differs from Lerp only by the warning; both leave the switch and return Lerp.
            case CombinerThreeOperandFunction::None:
                FENRA_WARNING("Combiner function not supported by OpenGLES, defaulting to LERP!");
                break;
            case CombinerThreeOperandFunction::Lerp:
                break;
        }
        return static_cast<int>(CombinerOperation::Lerp);
    }

    bool IsDotProduct(int operation)
    {
        return operation == static_cast<int>(CombinerOperation::Dot3) ||
               operation == static_cast<int>(CombinerOperation::Dot3RGBA);
    }

    // Each result can be multiplied as a whole: sums and differences are parenthesised, the others
    // are single arguments, products, function calls or constructors. AppendLine relies on this
    // when it adds the scale.
    std::string GetExpression(uint32_t word, int operation, CombinerChannels channels, int unit)
    {
        const Selection& selection = GetSelection(channels);
        const std::string a0 = GetArgument(word, 0, channels, unit);
        const std::string a1 = GetArgument(word, 1, channels, unit);
        switch (operation)
        {
            case static_cast<int>(CombinerOperation::Replace):
                return a0;
            case static_cast<int>(CombinerOperation::Modulate):
                return a0 + " * " + a1;
            case static_cast<int>(CombinerOperation::Add):
                return "(" + a0 + " + " + a1 + ")";
            case static_cast<int>(CombinerOperation::AddSigned):
                return "(" + a0 + " + " + a1 + " - " + selection.type + "(0.5)" + ")";
            case static_cast<int>(CombinerOperation::Subtract):
                return "(" + a0 + " - " + a1 + ")";
            case static_cast<int>(CombinerOperation::Lerp):
                // Argument 0 is the value at weight 1 and argument 1 the one at weight 0, hence
                // the swapped order in mix. The weight is read as a single alpha value whatever
                // channels are written.
                return "mix(" + a1 + ", " + a0 + ", " + GetArgument(word, 2, CombinerChannels::Alpha, unit) + ")";
            case static_cast<int>(CombinerOperation::Dot3):
            case static_cast<int>(CombinerOperation::Dot3RGBA):
            {
                const std::string rgb0 = GetArgument(word, 0, CombinerChannels::Rgb, unit);
                const std::string rgb1 = GetArgument(word, 1, CombinerChannels::Rgb, unit);
                // Moves arguments from 0..1 to a range centred on zero; the factor 4 makes up for
                // the halved length of both. Two arguments of (1, 0.5, 0.5) give 4 * 0.25 = 1.
                const std::string dot = "4.0 * dot(" + rgb0 + " - vec3(0.5), " + rgb1 + " - vec3(0.5))";
                // A dot product asked of the alpha channel alone gives the scalar.
                if (channels == CombinerChannels::Alpha)
                    return "(" + dot + ")";
                // Dot3 keeps the alpha of argument 0, whereas Dot3RGBA spreads the product over
                // all four channels.
                if (operation == static_cast<int>(CombinerOperation::Dot3))
                    return "vec4(vec3(" + dot + "), " + GetArgument(word, 0, CombinerChannels::Alpha, unit) + ")";
                return "vec4(" + dot + ")";
            }
            case kOperationMultiplyAdd:
                // Argument 2 is the factor and argument 1 the term added: arg0 * arg2 + arg1.
                return "(" + a0 + " * " + GetArgument(word, 2, channels, unit) + " + " + a1 + ")";
            case kOperationMultiplySubtract:
                return "(" + a0 + " * " + GetArgument(word, 2, channels, unit) + " - " + a1 + ")";
            default:
                break;
        }
        FENRA_ERROR(FormatString("Error: Unsupported combiner operation %d\n", operation));
        return std::string(selection.type) + "(1.0)";
    }

    // Modulating the previous colour with the texture at scale 2 gives `color.rgb = (prev).rgb *
    // (texture).rgb * float(2.0);` for the rgb channels.
    void AppendLine(std::string& code, uint32_t word, int operation, CombinerChannels channels, int unit)
    {
        code += "        color";
        code += GetSelection(channels).target;
        code += " = ";
        code += GetExpression(word, operation, channels, unit);
        const int scale = CombinerWord::GetScale(word);
        // The scale is an integer, and the `.0` writes it as a float literal. A scale of 1 adds no
        // text.
        if (scale != 1)
            code += FormatString(" * float(%d.0)", scale);
        code += ";\n";
    }
} // namespace

// Returns the bare expression, without the assignment and without the word's scale.
std::string GetCombinerExpressionGLES20(uint32_t word, CombinerChannels channels, int unit)
{
    return GetExpression(word, GetOperation(word), channels, unit);
}

void AppendCombinerGLES20(std::string& code, uint32_t colorWord, uint32_t alphaWord, int unit)
{
    const int colorOperation = GetOperation(colorWord);
    if (colorWord == alphaWord || IsDotProduct(colorOperation))
    {
        // A dot product's line writes all four channels; the alpha word adds nothing to it.
        AppendLine(code, colorWord, colorOperation, CombinerChannels::All, unit);
        return;
    }
    // Neither line reads `color`, so the rgb result can't leak into the alpha one.
    AppendLine(code, colorWord, colorOperation, CombinerChannels::Rgb, unit);
    AppendLine(code, alphaWord, GetOperation(alphaWord), CombinerChannels::Alpha, unit);
}
