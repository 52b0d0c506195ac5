#pragma once
// The scanner of shader text on its own: the grammar's token source, and a token listing for tests and tools.

#include "Runtime/Shaders/Tintforge/ShaderParseContext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

union SHADERGRAMMAR_STYPE;

namespace Tintforge
{
    class ShaderErrors;

    /// The next token of the context's input (its kind as the grammar numbers it; 0 at the end), with its value
    /// in `value`.
    int ScanShaderToken(ShaderParseContext& ctx, SHADERGRAMMAR_STYPE* value);

    struct ScannedToken
    {
        /// The grammar's name of the kind: "SubShader" for a keyword, "identifier", "'{'" for a character.
        std::string kind;
        /// The value of string, identifier and bracket-name tokens.
        std::string text;
        /// The value of number tokens.
        float number = 0;
        /// The value of keywords that carry a code (comparison, blend factor, combiner source, ...).
        int code = 0;
        /// The line the scanner was on after the token.
        int line = 0;
    };

    /// Every token of `text` up to its end, scanned without the grammar. Messages go to `errors`.
    std::vector<ScannedToken> ScanShaderTokens(std::string_view text, ShaderErrors& errors);

    /// How many tokens `text` has; for measuring the scanner alone.
    size_t CountShaderTokens(const char* text, size_t length, ShaderErrors& errors);
} // namespace Tintforge
