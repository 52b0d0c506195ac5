#include "Tools/ContentBuilder/AssetImporter.h"

// The importers, each defined in its own file.
bool ImportTextAsset(ImportRequest& request);
bool ImportMesh(ImportRequest& request);
bool ImportTexture2D(ImportRequest& request);

namespace
{
    struct ImporterEntry
    {
        const char* className;
        ImportFunction import;
    };

    constexpr ImporterEntry kImporters[] = {
        {"TextAsset", ImportTextAsset},
        {"Mesh", ImportMesh},
        {"Texture2D", ImportTexture2D},
    };
} // namespace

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

void ImportRequest::Error(const std::string& message)
{
    m_Failed = true;
    m_Diagnostics.Error(m_File.displayPath, m_Object.importLine,
                        ObjectContext(m_Object.className, m_Object.localID, "import"),
                        m_Object.importPath + ": " + message);
}

void ImportRequest::Warning(const std::string& message)
{
    m_Diagnostics.Warning(m_File.displayPath, m_Object.importLine,
                          ObjectContext(m_Object.className, m_Object.localID, "import"),
                          m_Object.importPath + ": " + message);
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

bool RunImporter(const SourceFile& file, SourceObject& object, const std::vector<uint8_t>& bytes,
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
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = import(request);
    return imported && !request.Failed();
}
