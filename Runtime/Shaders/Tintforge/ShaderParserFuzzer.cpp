// Shader text through the scanner and the grammar into a parse tree.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tintforge::ShaderErrors errors;
    const Tintforge::ShaderParseOutput output =
        Tintforge::ParseShaderText(reinterpret_cast<const char*>(data), size, GfxRenderer::OpenGLES20, errors);
    // A tree exactly when the parse was accepted; a refused parse always says why.
    const bool accepted = output.result == Tintforge::ShaderParseResult::Accepted;
    if (accepted != (output.tree != nullptr))
        __builtin_trap();
    if (!accepted && !errors.HasErrors())
        __builtin_trap();
    return 0;
}
