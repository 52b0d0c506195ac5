// The shader importer: shader text becomes the shader's script, byte for byte, once the engine's own parser has
// accepted it. The builder has no device, so only the parse is checked here; programs are compiled when the
// player loads the shader. The shader's name is the one its text declares, which is also what the shader-name
// map of "mainData" lists it under.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "Tools/ContentBuilder/AssetImporter.h"

#include <string>

namespace
{
    std::string Located(const Tintforge::ShaderErrors::Record& record)
    {
        return record.line > 0 ? "line " + std::to_string(record.line) + ": " + record.message : record.message;
    }
} // namespace

bool ImportShader(ImportRequest& request)
{
    FieldValue* script = request.Field("m_Script", FieldShape::Text);
    FieldValue* name = request.Field("m_Name", FieldShape::Text);
    if (script == nullptr || name == nullptr)
        return false;

    const char* text = reinterpret_cast<const char*>(request.bytes.data());
    Tintforge::ShaderErrors errors;
    const Tintforge::ShaderParseOutput parsed =
        Tintforge::ParseShaderText(text, request.bytes.size(), GfxRenderer::OpenGLES20, errors);
    for (const Tintforge::ShaderErrors::Record& record : errors.GetRecords())
    {
        if (record.warning)
            request.Warning(Located(record));
        else
            request.Error(Located(record));
    }
    if (parsed.tree == nullptr)
    {
        if (!request.Failed())
            request.Error("the shader text cannot be parsed");
        return false;
    }
    if (request.Failed())
        return false;
    script->text.assign(request.bytes.begin(), request.bytes.end());
    name->text = parsed.tree->name;
    return true;
}
