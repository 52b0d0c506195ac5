#pragma once
// Compiling shader text: the one entry point from source to a runtime IntShader. The text is parsed
// (ShaderParser.h); a parse with any error gives nothing, otherwise the tree is compiled on the current graphics
// device: properties become the sheet of defaults, subshaders are built from their passes, "UsePass" and
// "Fallback" names are looked up (SetShaderLookupFunction), and the subshaders that cannot run are dropped.
//
// Messages go into the caller's ShaderErrors; the not-found notes of fallbacks and dependencies are printed to
// the console. One compile runs at a time (the parse context is the module's); a lookup may parse another
// shader in the middle of a compile.

#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/ParserShader.h"

#include <cstddef>
#include <memory>

namespace Tintforge
{
    class ShaderErrors;

    /// A "UsePass" shader name this long or longer names no shader.
    constexpr size_t kMaxUsePassShaderNameLength = 256;

    /// Parses and compiles `length` bytes of text. Null when the parse failed or left errors, or when nothing of
    /// the shader can run here. The parse tree is handed out through `tree` whenever the parse made one (null
    /// `tree` destroys it). The error set is emptied first; errors added while compiling leave the result alone.
    std::unique_ptr<IntShader> ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>* tree,
                                           ShaderErrors& errors);

    /// Parsing alone, with no device: what the content builder checks before it stores a shader. True when the
    /// text parses without errors; the messages are in `errors` either way.
    bool CheckShaderText(const char* text, size_t length, ShaderErrors& errors);
} // namespace Tintforge
