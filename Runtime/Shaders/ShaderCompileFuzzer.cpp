// Rate floor 100/s: an input is compiled up to seven times (alone, as the asset with its lookups, and again).
// Shader text compiled as a shader asset would be, against a small shader-name map whose shaders use one another
// and the fuzzed shader by "UsePass" and "Fallback", in cycles too. For every input the map's shaders are made
// anew as the loading thread leaves them (text stored, parse pending), so the lookups compile them in the middle
// of the fuzzed shader's compile; then the shaders whose result depends on the input are compiled again, as a
// reload of all shaders would. (The engine's reload walks the whole instance-ID table to find the shaders, which
// cost 40 ms an input here; the target names its own.)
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

    constexpr size_t kMapShaderCount = sizeof(kMapShaders) / sizeof(kMapShaders[0]);
    // The names the map's shaders are found by: what follows "Shader" in their text.
    const char* const kMapShaderNames[kMapShaderCount] = {"Lib", "CycleA", "CycleB", "UsesFuzz"};

    struct World
    {
        GLES20TestSupport::DeviceSetup device;
        ScriptMapper* mapper = nullptr;
        Shader* fuzzed = nullptr;

        World()
        {
            ObjectTest::StartClassRegistry();
            // Without a context the compile still runs; only no pass can run then.
            device.Create();
            mapper = ObjectTest::Create<ScriptMapper>(ScriptMapper::kClassID);
            SetGameManager(ManagerSlot::kScriptMapper, mapper);
            fuzzed = ObjectTest::Create<Shader>(Shader::kClassID);
            mapper->GetShaders().Add(fuzzed, "Fuzz");
        }
    };

    World* s_World = nullptr;

    /// The map's shaders as loaded on the loading thread: text stored, the default parsed shader let go.
    void MakeMapShaders(Shader* (&shaders)[kMapShaderCount])
    {
        for (size_t i = 0; i < kMapShaderCount; ++i)
        {
            shaders[i] = ObjectTest::Create<Shader>(Shader::kClassID);
            shaders[i]->TextAsset::SetScript(kMapShaders[i], false);
            shaders[i]->AfterLoadThreaded();
            if (!shaders[i]->NeedsParsing())
                __builtin_trap();
            s_World->mapper->GetShaders().Add(shaders[i], kMapShaderNames[i]);
        }
    }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_World = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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

    // The asset, with every lookup target still to be compiled.
    Shader* mapShaders[kMapShaderCount];
    MakeMapShaders(mapShaders);
    s_World->fuzzed->SetScript(text);
    if (s_World->fuzzed->GetParsedShader() == nullptr || Shader::GetParseDepth() != 0)
        __builtin_trap();
    s_World->fuzzed->PostParseSetup();

    // Again, as a reload of all shaders would, now that every lookup finds a parsed shader: the fuzzed one (its
    // old parsed form goes while the map still holds what it lent), then the one map shader that uses it. The
    // others' compiles do not depend on the input.
    s_World->fuzzed->ParseAndSetup(text);
    s_World->fuzzed->PostParseSetup();
    Shader* usesFuzz = mapShaders[kMapShaderCount - 1];
    usesFuzz->ParseAndSetup(usesFuzz->GetScript());
    usesFuzz->PostParseSetup();
    if (Shader::GetParseDepth() != 0)
        __builtin_trap();
    for (Shader* shader : mapShaders)
        DestroyObjectImmediate(shader);
    return 0;
}
