/*
 * Turns shader text into a parse tree and also runs the scanner alone for callers that want just
 * its tokens. A parse ties a context to a new tree, lets the generated parser fill it through the
 * grammar's actions, and drops the tree again unless the result is 0. The token functions share
 * one loop without a grammar, so they must free the token texts themselves. The name of the last
 * shader is state shared by the whole process.
 */
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParseContext.h"
#include "Runtime/Shaders/Tintforge/ShaderScanner.h"

#include "ShaderGrammar.h"

#include <cstdlib>
#include <cstring>

namespace Tintforge
{
    namespace
    {
        std::string s_LastShaderName;
    } // namespace

    ShaderParseOutput ParseShaderText(const char* text, size_t length, int rendererCode, ShaderErrors& errors)
    {
        s_LastShaderName.clear();
        ShaderParseOutput output;
        output.tree = std::make_unique<ParserShader>();
        ShaderParseContext ctx(*output.tree, errors, rendererCode);
        // Starts as the out-of-memory result, which stands if the text cannot be copied and the
        // parser never runs.
        int result = 2;
        if (ctx.SetInput(text, length))
            result = shadergrammar_parse(ctx);
        // A failed token allocation may reach the grammar as an ordinary syntax error, so the flag
        // overrides its result.
        if (ctx.IsMemoryExhausted())
            result = 2;
        ctx.Finish();
        // Must come before the tree is released: a refused shader still leaves its name if the
        // parse got that far.
        s_LastShaderName = output.tree->name;
        output.result = static_cast<ShaderParseResult>(result);
        if (result != 0)
            output.tree.reset();
        return output;
    }

    const std::string& GetLastShaderName()
    {
        return s_LastShaderName;
    }

    void SetLastShaderName(const std::string& name)
    {
        s_LastShaderName = name;
    }

    namespace
    {
        /// Runs the scanner over the whole text, handing each token to `visit`.
        template <typename Visit> void ScanAll(const char* text, size_t length, ShaderErrors& errors, Visit visit)
        {
            ParserShader unused;
            ShaderParseContext ctx(unused, errors, 0);
            if (!ctx.SetInput(text, length))
                return;
            for (;;)
            {
                SHADERGRAMMAR_STYPE value;
                // Tokens without a value would otherwise show leftovers of an earlier one.
                std::memset(&value, 0, sizeof value);
                const int token = ScanShaderToken(ctx, &value);
                if (token == TOKEN_YYEOF || token == TOKEN_SHADERGRAMMAR_error)
                    break;
                visit(ctx, token, value);
            }
            ctx.Finish();
        }

        // For these kinds the value holds allocated text, which the visitor has to free.
        bool HasText(int token)
        {
            return token == TOKEN_STRING || token == TOKEN_IDENTIFIER || token == TOKEN_BRACKETNAME;
        }
    } // namespace

    std::vector<ScannedToken> ScanShaderTokens(std::string_view text, ShaderErrors& errors)
    {
        std::vector<ScannedToken> tokens;
        ScanAll(text.data(), text.size(), errors,
                [&tokens](ShaderParseContext& ctx, int token, SHADERGRAMMAR_STYPE& value)
                {
                    ScannedToken& scanned = tokens.emplace_back();
                    scanned.kind = ShaderGrammarTokenName(token);
                    // Keyword names come in double quotes, which are cut off: a six-character
                    // "Cull" becomes Cull.
                    if (scanned.kind.size() >= 2 && scanned.kind.front() == '"')
                        scanned.kind = scanned.kind.substr(1, scanned.kind.size() - 2);
                    scanned.line = ctx.GetLine();
                    if (HasText(token))
                    {
                        scanned.text = value.text;
                        std::free(value.text);
                    }
                    else if (token == TOKEN_NUMBER)
                        scanned.number = value.number;
                    else if (token > 255)
                        scanned.code = value.code;
                });
        return tokens;
    }

    size_t CountShaderTokens(const char* text, size_t length, ShaderErrors& errors)
    {
        size_t count = 0;
        ScanAll(text, length, errors,
                [&count](ShaderParseContext&, int token, SHADERGRAMMAR_STYPE& value)
                {
                    if (HasText(token))
                        std::free(value.text);
                    // Single-character tokens such as braces count too, the end of the text does
                    // not.
                    ++count;
                });
        return count;
    }
} // namespace Tintforge
