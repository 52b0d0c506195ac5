#pragma once
// Parsing small shader texts in tests.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include <string>
#include <string_view>

namespace Tintforge
{
    struct TestParse
    {
        ShaderParseOutput output;
        ShaderErrors errors;

        const ParserShader& Tree() const { return *output.tree; }
        /// Pass `pass` of subshader `subShader`, which must be a normal pass.
        const ParserPass& Pass(size_t subShader = 0, size_t pass = 0) const
        {
            return static_cast<const ParserPass&>(*output.tree->subShaders.at(subShader)->passes.at(pass));
        }
        /// Every record as "line: message" (with "warning " before warnings), joined by "; ".
        std::string Messages() const
        {
            std::string joined;
            for (const ShaderErrors::Record& record : errors.GetRecords())
            {
                joined += joined.empty() ? "" : "; ";
                joined += std::to_string(record.line) + ": " + (record.warning ? "warning " : "") + record.message;
            }
            return joined;
        }
    };

    inline TestParse ParseForTest(std::string_view text, int rendererCode = GfxRenderer::OpenGLES20)
    {
        TestParse parse;
        parse.output = ParseShaderText(text.data(), text.size(), rendererCode, parse.errors);
        return parse;
    }

    /// A shader whose one subshader has one pass with `passBody` inside it.
    inline std::string ShaderWithPass(std::string_view passBody)
    {
        return "Shader \"Test\" { SubShader { Pass { " + std::string(passBody) + " } } }";
    }
} // namespace Tintforge
