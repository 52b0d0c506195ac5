#pragma once
// Test support for shader assets: the class registry, a shader-name map in manager slot 4, shaders made from
// text and registered by name, and a clean end: every shader destroyed, then the default parsed shader and the
// shader library gone, so that the next test (and its device) starts afresh.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <string>
#include <vector>

namespace ShaderTest
{
    class ShaderWorld
    {
    public:
        ShaderWorld()
        {
            ObjectTest::StartClassRegistry();
            mapper = ObjectTest::Create<ScriptMapper>(ScriptMapper::kClassID);
            SetGameManager(ManagerSlot::kScriptMapper, mapper);
        }
        ~ShaderWorld()
        {
            std::vector<Object*> shaders;
            Object::FindAllDerivedObjectPointers(Shader::kClassID, shaders);
            for (Object* shader : shaders)
                DestroyObjectImmediate(shader);
            DestroyObjectImmediate(mapper);
            SetGameManager(ManagerSlot::kScriptMapper, nullptr);
            Shader::ShutdownShaders();
        }
        ShaderWorld(const ShaderWorld&) = delete;
        ShaderWorld& operator=(const ShaderWorld&) = delete;

        /// A new shader without text; registered under `name` unless it is empty.
        Shader* Make(const std::string& name = std::string())
        {
            Shader* shader = ObjectTest::Create<Shader>(Shader::kClassID);
            if (!name.empty())
                mapper->GetShaders().Add(shader, name);
            return shader;
        }

        /// A shader compiled from the text and registered under the name its source gives.
        Shader* MakeFromText(const std::string& text)
        {
            Shader* shader = Make();
            shader->SetScript(text);
            mapper->GetShaders().Add(shader, shader->GetName());
            return shader;
        }

        ScriptMapper* mapper = nullptr;
    };
} // namespace ShaderTest
