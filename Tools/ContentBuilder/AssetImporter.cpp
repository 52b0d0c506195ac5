#include "Tools/ContentBuilder/AssetImporter.h"

#include <algorithm>

// The importers, each defined in its own file.
bool ImportTextAsset(ImportRequest& request);
bool ImportMesh(ImportRequest& request);
bool ImportAudioClip(ImportRequest& request);
bool ImportTexture2D(ImportRequest& request);
bool ImportAnimationClip(ImportRequest& request);
bool ImportShader(ImportRequest& request);
bool ImportMaterial(ImportRequest& request);
bool ImportFont(ImportRequest& request);
bool ImportTerrainData(ImportRequest& request);

namespace
{
    struct ImporterEntry
    {
        const char* className;
        ImportFunction import;
    };

    constexpr ImporterEntry kImporters[] = {
        {"TextAsset", ImportTextAsset},         {"Mesh", ImportMesh},
        {"AudioClip", ImportAudioClip},         {"Texture2D", ImportTexture2D},
        {"AnimationClip", ImportAnimationClip}, {"Shader", ImportShader},
        {"Material", ImportMaterial},           {"Font", ImportFont},
        {"TerrainData", ImportTerrainData},
    };
} // namespace

namespace
{
    /// Whether the source gave the value or anything below it.
    bool GivenBySource(const FieldValue& value)
    {
        if (value.line != 0)
            return true;
        return std::any_of(value.items.begin(), value.items.end(), GivenBySource);
    }
} // namespace

void KeepGivenFields(const FieldLayout& layout, const FieldValue& given, FieldValue& imported)
{
    if (layout.shape != FieldShape::Structure || given.items.size() != layout.fields.size() ||
        imported.items.size() != layout.fields.size())
    {
        if (GivenBySource(given))
            imported = given;
        return;
    }
    for (size_t i = 0; i < layout.fields.size(); ++i)
        KeepGivenFields(layout.fields[i], given.items[i], imported.items[i]);
}

FieldValue* ImportRequest::Field(const std::string& name, FieldShape shape)
{
    const int index = m_Object.layout->root.FindField(name);
    if (index < 0 || m_Object.layout->root.fields[static_cast<size_t>(index)].shape != shape)
    {
        Error("the importer expects a field '" + name + "' that " + m_Object.className + " does not have");
        return nullptr;
    }
    FieldValue& field = m_Object.value.items[static_cast<size_t>(index)];
    field.line = m_Object.importLine;
    return &field;
}

bool ImportRequest::SetFieldFromSource(const std::string& fieldPath, const YAML::Node& node)
{
    if (!ParseFieldOverride(node, m_Object.importLine, fieldPath, m_File, m_Object, m_Diagnostics))
    {
        m_Failed = true;
        return false;
    }
    return true;
}

SourceObject* ImportRequest::ReferencedObject(const std::string& name)
{
    const int index = m_Object.layout->root.FindField(name);
    if (index < 0)
        return nullptr;
    const FieldValue& reference = m_Object.value.items[static_cast<size_t>(index)];
    if (!reference.isNamedReference || !reference.text.empty())
        return nullptr;
    for (SourceObject& object : m_File.objects)
    {
        if (object.localID == reference.pathID && &object != &m_Object)
            return &object;
    }
    return nullptr;
}

void ImportRequest::SetStreamedData(const std::string& name, std::vector<uint8_t> data)
{
    FieldValue* field = Field(name, FieldShape::Bytes);
    if (field == nullptr)
        return;
    field->text.clear();
    m_Object.streamedField = name;
    m_Object.streamedData = std::move(data);
}

void ImportRequest::Error(const std::string& message)
{
    m_Failed = true;
    m_Diagnostics.Error(m_File.displayPath, m_Object.importLine,
                        ObjectContext(m_Object.className, m_Object.localID, "import"), Subject() + ": " + message);
}

void ImportRequest::Warning(const std::string& message)
{
    m_Diagnostics.Warning(m_File.displayPath, m_Object.importLine,
                          ObjectContext(m_Object.className, m_Object.localID, "import"), Subject() + ": " + message);
}

std::string ImportRequest::Subject() const
{
    return InPlace() ? std::string("the import in place") : m_Object.importPath;
}

ImportFunction FindImporter(const std::string& className)
{
    for (const ImporterEntry& entry : kImporters)
    {
        if (className == entry.className)
            return entry.import;
    }
    return nullptr;
}

std::string ListImportableClasses()
{
    std::string names;
    for (const ImporterEntry& entry : kImporters)
        names += (names.empty() ? "" : ", ") + std::string(entry.className);
    return names;
}

bool RunImporter(SourceFile& file, SourceObject& object, const std::vector<uint8_t>& bytes,
                 BuildDiagnostics& diagnostics)
{
    const ImportFunction import = FindImporter(object.className);
    if (import == nullptr)
    {
        diagnostics.Error(file.displayPath, object.importLine,
                          ObjectContext(object.className, object.localID, "import"),
                          "no importer reads files into a " + object.className + " (importers exist for " +
                              ListImportableClasses() + ")");
        return false;
    }
    const FieldValue given = object.value;
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = import(request) && !request.Failed();
    if (imported)
        KeepGivenFields(object.layout->root, given, object.value);
    return imported;
}
