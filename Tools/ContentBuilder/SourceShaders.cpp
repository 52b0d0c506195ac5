#include "Tools/ContentBuilder/SourceShaders.h"

namespace
{
    struct NamedShader
    {
        const SourceFile* file = nullptr;
        const SourceObject* object = nullptr;
        std::string name;
    };

    const FieldValue* RootField(const SourceObject& object, const char* name)
    {
        const int index = object.layout->root.FindField(name);
        return index >= 0 ? &object.value.items[static_cast<size_t>(index)] : nullptr;
    }

    std::vector<NamedShader> CollectShaders(const std::vector<const SourceFile*>& files)
    {
        const int32_t shaderClassID = ClassCatalog::ClassIDForName("Shader");
        std::vector<NamedShader> shaders;
        for (const SourceFile* file : files)
        {
            for (const SourceObject& object : file->objects)
            {
                if (object.classID != shaderClassID || shaderClassID < 0 || object.layout == nullptr)
                    continue;
                const FieldValue* name = RootField(object, "m_Name");
                if (name != nullptr && !name->text.empty())
                    shaders.push_back({file, &object, name->text});
            }
        }
        return shaders;
    }

    FieldValue ReferenceTo(const NamedShader& shader, const SourceFile& from, int32_t line)
    {
        FieldValue reference;
        reference.isNamedReference = true;
        reference.text = shader.file == &from ? std::string() : shader.file->name;
        reference.pathID = shader.object->localID;
        reference.line = line;
        return reference;
    }
} // namespace

bool ResolveShaderNames(const std::vector<SourceFile*>& files, const ReferenceRule& mayReference,
                        BuildDiagnostics& diagnostics)
{
    const std::vector<const SourceFile*> all(files.begin(), files.end());
    const std::vector<NamedShader> shaders = CollectShaders(all);
    const int32_t materialClassID = ClassCatalog::ClassIDForName("Material");
    bool resolvedAll = true;
    for (SourceFile* file : files)
    {
        for (SourceObject& object : file->objects)
        {
            if (object.classID != materialClassID || materialClassID < 0 || object.layout == nullptr)
                continue;
            const int index = object.layout->root.FindField("m_Shader");
            if (index < 0)
                continue;
            FieldValue& shaderField = object.value.items[static_cast<size_t>(index)];
            if (!shaderField.isName)
                continue;
            const std::string name = shaderField.text;
            auto error = [&](const std::string& message)
            {
                diagnostics.Error(file->displayPath, shaderField.line,
                                  ObjectContext(object.className, object.localID, "m_Shader"), message);
                resolvedAll = false;
            };

            const NamedShader* found = nullptr;
            std::vector<const NamedShader*> reachable;
            for (const NamedShader& shader : shaders)
            {
                if (shader.name != name)
                    continue;
                if (shader.file == file)
                {
                    found = &shader;
                    break;
                }
                if (mayReference(*file, *shader.file).empty())
                    reachable.push_back(&shader);
            }
            if (found == nullptr && reachable.size() > 1)
            {
                error("the shader name '" + name + "' is declared by " + reachable[0]->file->name + " and " +
                      reachable[1]->file->name + "; give m_Shader as a reference instead");
                continue;
            }
            if (found == nullptr && reachable.empty())
            {
                error("no shader of the build this material may use is named '" + name + "'");
                continue;
            }
            if (found == nullptr)
                found = reachable.front();
            shaderField = ReferenceTo(*found, *file, shaderField.line);
        }
    }
    return resolvedAll;
}

std::vector<FieldValue> ListShaderNames(const std::vector<const SourceFile*>& files, const SourceFile& from,
                                        const FieldLayout& pairLayout)
{
    std::vector<FieldValue> entries;
    const int first = pairLayout.FindField("first");
    const int second = pairLayout.FindField("second");
    if (first < 0 || second < 0)
        return entries;
    for (const NamedShader& shader : CollectShaders(files))
    {
        FieldValue entry = MakeEmptyValue(pairLayout);
        entry.items[static_cast<size_t>(first)] = ReferenceTo(shader, from, shader.object->line);
        entry.items[static_cast<size_t>(second)].text = shader.name;
        entry.items[static_cast<size_t>(second)].line = shader.object->line;
        entries.push_back(std::move(entry));
    }
    return entries;
}
