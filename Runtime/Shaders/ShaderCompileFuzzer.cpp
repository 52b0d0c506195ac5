// Shader text compiled as a shader asset would be, against a small shader-name map whose shaders use one another
// and the fuzzed shader by "UsePass" and "Fallback", in cycles too. Before every input the map's shaders drop
// their parsed forms, so the lookups compile them again in the middle of the fuzzed shader's compile.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
    const char* const kMapShaders[] = {
        ("Shader \"Lib\" { SubShader { Pass { Name \"BASE\" } Pass { Name \"BASE\" Tags { \"LightMode\" = "
         "\"ShadowCaster\" } } } }"),
        "Shader \"CycleA\" { SubShader { UsePass \"CycleB/P\" Pass { Name \"P\" } } Fallback \"CycleB\" }",
        "Shader \"CycleB\" { SubShader { UsePass \"CycleA/P\" Pass { Name \"P\" } } Fallback \"CycleA\" }",
        "Shader \"UsesFuzz\" { SubShader { UsePass \"Fuzz/P\" } Fallback \"Fuzz\" }",
    };

    struct World
    {
        GLES20TestSupport::DeviceSetup device;
        Shader* fuzzed = nullptr;

        World()
        {
            ObjectTest::StartClassRegistry();
            // Without a context the compile still runs; only no pass can run then.
            device.Create();
            ScriptMapper* mapper = ObjectTest::Create<ScriptMapper>(ScriptMapper::kClassID);
            SetGameManager(ManagerSlot::kScriptMapper, mapper);
            for (const char* text : kMapShaders)
            {
                Shader* shader = ObjectTest::Create<Shader>(Shader::kClassID);
                shader->SetScript(text);
                mapper->GetShaders().Add(shader, shader->GetName());
            }
            fuzzed = ObjectTest::Create<Shader>(Shader::kClassID);
            mapper->GetShaders().Add(fuzzed, "Fuzz");
        }
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World s_World;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The compiler alone: a result always has a subshader, and a refused parse always says why.
    Tintforge::ShaderErrors errors;
    std::unique_ptr<Tintforge::ParserShader> tree;
    std::unique_ptr<Tintforge::IntShader> parsed = Tintforge::ParseShader(text.data(), text.size(), &tree, errors);
    if (parsed != nullptr && (parsed->GetSubShaderCount() == 0 || tree == nullptr))
        __builtin_trap();
    if (tree == nullptr && !errors.HasErrors())
        __builtin_trap();
    parsed.reset();

    // The asset, with every lookup target to be compiled again.
    Shader::DeleteAllParsedShaders();
    s_World.fuzzed->SetScript(text);
    if (s_World.fuzzed->GetParsedShader() == nullptr || Shader::GetParseDepth() != 0)
        __builtin_trap();
    s_World.fuzzed->PostParseSetup();
    Shader::ReparseAllShaders();
    return 0;
}
