#pragma once
// Parsing shader text into its parse tree (ParserShader.h). The scanner and the grammar are generated at build
// time from ShaderScanner.re and ShaderGrammar.y.
//
// Every problem is reported into the caller's ShaderErrors with the line the scanner was on; nothing is logged.
// One parse runs at a time (its context is the module's), but nothing here is shared between parses except the
// tag registry and the last shader name.

#include "Runtime/Shaders/Tintforge/ParserShader.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Tintforge
{
    class ShaderErrors;

    enum class ShaderParseResult : int
    {
        Accepted = 0,
        /// A token no production accepts, or the text ended early.
        SyntaxError = 1,
        /// The parser's stack outgrew its limit, or memory for a token ran out.
        MemoryExhausted = 2,
    };

    struct ShaderParseOutput
    {
        /// Null unless the parse was accepted.
        std::unique_ptr<ParserShader> tree;
        ShaderParseResult result = ShaderParseResult::SyntaxError;
    };

    /// Parses `length` bytes of shader text (a zero byte ends it early). `rendererCode` decides which named
    /// sub-programs are kept (GfxRenderer codes: 7 OpenGL ES 1.1, 8 OpenGL ES 2.0). Messages are added to `errors`;
    /// records already there stay.
    ShaderParseOutput ParseShaderText(const char* text, size_t length, int rendererCode, ShaderErrors& errors);

    /// The name of the shader whose header the most recent parse read; emptied when a parse starts.
    const std::string& GetLastShaderName();
    /// For a parse nested inside another's compile, which puts the outer name back afterwards.
    void SetLastShaderName(const std::string& name);
} // namespace Tintforge
