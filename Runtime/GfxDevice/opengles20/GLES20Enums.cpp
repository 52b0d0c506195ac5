/*
 * Translates device enumerations by using their number as an index into constant tables, with one
 * bounds-checked lookup behind all the overloads. The order of each table is therefore a contract
 * with the enumeration it serves.
 */
#include "Runtime/GfxDevice/opengles20/GLES20Enums.h"

namespace
{
    // Compare function 0 (disabled) never reaches the API: the depth test is switched off instead.
    const GLenum s_CompareFunctions[] = {
        GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
    };
    // Catches a value added to or removed from the enumeration, but not a reordering, which would
    // silently map to the wrong constants.
    static_assert(sizeof(s_CompareFunctions) / sizeof(GLenum) == static_cast<size_t>(CompareFunction::Count));

    // Indexed by number: 5 gives GL_SRC_ALPHA and 10 gives GL_ONE_MINUS_SRC_ALPHA.
    const GLenum s_BlendModes[] = {
        GL_ZERO,
        GL_ONE,
        GL_DST_COLOR,
        GL_SRC_COLOR,
        GL_ONE_MINUS_DST_COLOR,
        GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_COLOR,
        GL_DST_ALPHA,
        GL_ONE_MINUS_DST_ALPHA,
        GL_SRC_ALPHA_SATURATE,
        GL_ONE_MINUS_SRC_ALPHA,
    };
    static_assert(sizeof(s_BlendModes) / sizeof(GLenum) == static_cast<size_t>(BlendMode::Count));

    // GL_INCR and GL_DECR clamp at the ends of the range, the _WRAP forms go round: an 8-bit 255
    // incremented stays 255 or becomes 0.
    const GLenum s_StencilOperations[] = {
        GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
    };
    static_assert(sizeof(s_StencilOperations) / sizeof(GLenum) == static_cast<size_t>(StencilOperation::Count));

    template <typename E, size_t N> bool Lookup(const GLenum (&table)[N], E value, GLenum& out)
    {
        // Converted to a signed int so that both ends can be tested before the table is read.
        const int index = static_cast<int>(value);
        if (index < 0 || index >= static_cast<int>(N))
            return false;
        out = table[index];
        return true;
    }
} // namespace

namespace GLES20Enums
{
    bool ToGL(CompareFunction function, GLenum& out)
    {
        return Lookup(s_CompareFunctions, function, out);
    }

    bool ToGL(BlendMode mode, GLenum& out)
    {
        return Lookup(s_BlendModes, mode, out);
    }

    bool ToGL(StencilOperation operation, GLenum& out)
    {
        return Lookup(s_StencilOperations, operation, out);
    }
} // namespace GLES20Enums
