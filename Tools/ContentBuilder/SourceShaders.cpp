/*
 * Connects shaders to the places that use them by name. One pass replaces a shader name in a
 * material's m_Shader with a reference to the object, another checks that the Fallback and UsePass
 * names inside shader text can be found, and a third lists shaders as pairs of reference and name.
 * All three start from the same collection of named shader objects, which points into the caller's
 * files, so those files and their object lists must stay in place during a call. The first two
 * also ask the caller's ReferenceRule whether one file may use another.
 */
#include "Tools/ContentBuilder/SourceShaders.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

namespace
{
    // A shader with its name copied out, while file and object are borrowed from the source files.
    struct NamedShader
    {
        const SourceFile* file = nullptr;
        const SourceObject* object = nullptr;
        std::string name;
    };

    // Relies on a value's items standing in the same order as the fields of its layout, so the
    // index found in one is used in the other. The caller must have checked that object.layout is
    // not null.
    const FieldValue* RootField(const SourceObject& object, const char* name)
    {
        const int index = object.layout->root.FindField(name);
        return index >= 0 ? &object.value.items[static_cast<size_t>(index)] : nullptr;
    }

    // Keeps the order of files and of objects within them, which decides the order of listed
    // entries and which two files an ambiguity error names. Shaders without a name are left out,
    // as nothing could refer to them by one.
    std::vector<NamedShader> CollectShaders(const std::vector<const SourceFile*>& files)
    {
        const int32_t shaderClassID = ClassCatalog::ClassIDForName("Shader");
        std::vector<NamedShader> shaders;
        for (const SourceFile* file : files)
        {
            for (const SourceObject& object : file->objects)
            {
                // A negative class ID matches nothing; without that test, an object whose own ID
                // is the same negative number would be taken for a shader.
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
        // An empty file name stands for the referring file itself. The test compares addresses, so
        // `from` must be the very SourceFile the shader was collected from, not a copy.
        reference.text = shader.file == &from ? std::string() : shader.file->name;
        reference.pathID = shader.object->localID;
        reference.line = line;
        return reference;
    }
} // namespace

// Rewrites the materials in place and returns false if any name stayed unresolved. It carries on
// after an error, so one run reports every failing material, and a failing field keeps its name.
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
            // An m_Shader that is not written as a name is left as it is.
            if (!shaderField.isName)
                continue;
            const std::string name = shaderField.text;
            auto error = [&](const std::string& message)
            {
                diagnostics.Error(file->displayPath, shaderField.line,
                                  ObjectContext(object.className, object.localID, "m_Shader"), message);
                resolvedAll = false;
            };

            // A shader in the material's own file wins at once, without asking mayReference and
            // regardless of others with that name. Shaders elsewhere are gathered instead of
            // taken, so that two usable ones can be reported as ambiguous.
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
                // An empty result from the rule means the reference is allowed; a shader the
                // material may not use neither resolves the name nor makes it ambiguous.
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
            // The line of the original name is carried over, so the reference still points at the
            // same place in the source.
            shaderField = ReferenceTo(*found, *file, shaderField.line);
        }
    }
    return resolvedAll;
}

// Parses each shader's m_Script and looks up the names it mentions. A shader with no script, or
// whose text yields no tree, is skipped and does not make the result false; parse errors are not
// reported from here.
bool CheckShaderReferences(const std::vector<const SourceFile*>& files, const ReferenceRule& mayReference,
                           const ShaderTextPath& textPath, BuildDiagnostics& diagnostics)
{
    const std::vector<NamedShader> shaders = CollectShaders(files);
    bool foundAll = true;
    for (const NamedShader& shader : shaders)
    {
        const FieldValue* script = RootField(*shader.object, "m_Script");
        if (script == nullptr || script->text.empty())
            continue;
        Tintforge::ShaderErrors errors;
        const Tintforge::ShaderParseOutput parsed =
            Tintforge::ParseShaderText(script->text.data(), script->text.size(), GfxRenderer::OpenGLES20, errors);
        if (parsed.tree == nullptr)
            continue;
        // One permitted match is enough: several shaders of the same name are no error here,
        // unlike for a material. The rule is asked even about shaders in the same file.
        auto known = [&](const std::string& name)
        {
            for (const NamedShader& other : shaders)
            {
                if (other.name == name && mayReference(*shader.file, *other.file).empty())
                    return true;
            }
            return false;
        };
        // The lines come from the parsed shader text, so the path is taken from textPath rather
        // than from the file's displayPath.
        auto missing = [&](int line, const std::string& message)
        {
            diagnostics.Error(textPath(*shader.file, *shader.object), line,
                              ObjectContext(shader.object->className, shader.object->localID), message);
            foundAll = false;
        };
        const Tintforge::ParserShader& tree = *parsed.tree;
        if (!tree.fallback.empty() && !known(tree.fallback))
            missing(tree.fallbackLine, "the Fallback names no shader of the build: '" + tree.fallback + "'");
        for (const std::unique_ptr<Tintforge::ParserSubShader>& subShader : tree.subShaders)
        {
            for (const std::unique_ptr<Tintforge::ParserBasePass>& pass : subShader->passes)
            {
                if (pass->GetKind() != Tintforge::ParserPassKind::UsePass)
                    continue;
                const auto& usePass = static_cast<const Tintforge::ParserUsePass&>(*pass);
                // Splits at the last slash because shader names may contain slashes themselves:
                // "Custom/Glow/BASE" gives the shader "Custom/Glow". With no slash, or only a
                // leading one, the name comes out empty and gets its own message. The pass name
                // after the slash is not looked up.
                const size_t slash = usePass.reference.rfind('/');
                const std::string name =
                    slash == std::string::npos ? std::string() : usePass.reference.substr(0, slash);
                if (name.empty())
                    missing(usePass.line, "the UsePass '" + usePass.reference + "' names no shader and pass");
                else if (!known(name))
                    missing(usePass.line,
                            "the UsePass '" + usePass.reference + "' names no shader of the build: '" + name + "'");
            }
        }
    }
    return foundAll;
}

// Builds one pair for each named shader, without consulting a ReferenceRule. If the pair layout
// lacks either field, the result is empty.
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
        // The first item is replaced whole by the reference, while the second keeps what
        // MakeEmptyValue gave it apart from its text and line.
        entry.items[static_cast<size_t>(first)] = ReferenceTo(shader, from, shader.object->line);
        entry.items[static_cast<size_t>(second)].text = shader.name;
        entry.items[static_cast<size_t>(second)].line = shader.object->line;
        entries.push_back(std::move(entry));
    }
    return entries;
}
