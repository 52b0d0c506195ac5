/*
 * Runs the importer that belongs to an object's class and settles which field values win.
 * RunImporter looks the class up in a table, copies the values the source gave, lets the importer
 * write into the object through an ImportRequest, and then lays the given values back over the
 * imported ones. The request gives importers access to fields, referenced objects, further files
 * and diagnostics, and an error reported through it fails the import even if the importer returns
 * true. The same table tells which classes can be imported and what their import takes.
 */
#include "Tools/ContentBuilder/AssetImporter.h"

#include <algorithm>
#include <utility>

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
        /// What `import:` takes, for the builder's description of the class.
        const char* options;
    };

    // Searched from the top by exact class name. A new importer needs a declaration above and a
    // row here, and the order of the rows is the order ListImportableClasses gives.
    constexpr ImporterEntry kImporters[] = {
        {"TextAsset", ImportTextAsset, "a file of any kind: its bytes become the text"},
        {"Mesh", ImportMesh,
         "an OBJ file; or in place {primitive: box (size), quad (size), plane (size, cells), cylinder (radius, "
         "height, segments), sphere (radius, segments, rings) or capsule (radius, height, segments, rings)}, or "
         "{positions, uv, normals, colors, subMeshes}"},
        {"AudioClip", ImportAudioClip,
         "a WAV, Ogg Vorbis, MPEG audio, IT, XM, S3M or MOD file, or a sound recipe (.sound, .music); the clip's "
         "m_3D, m_Stream and m_UseHardware are the source's"},
        {"Texture2D", ImportTexture2D,
         "a PNG or JPEG file; m_TextureSettings, m_MipMap, m_IsReadable and m_TextureFormat are the source's"},
        {"AnimationClip", ImportAnimationClip,
         "a file or in place: {curves: [{path, class, attribute, keys: [[time, value, in, out]]}], events: "
         "[{time, function, data, float, int}], compressed}"},
        {"Shader", ImportShader, "a shader text file, parsed by the engine's shader parser"},
        {"Material", ImportMaterial,
         "in place: {shader: \"<name>\", <colour property>: [r, g, b, a], <float property>: f, <texture "
         "property>: {texture: <reference>, scale: [x, y], offset: [x, y]}}"},
        {"Font", ImportFont,
         "a TrueType or OpenType file, rendered at m_FontSize into the Texture2D that m_Texture names"},
        {"TerrainData", ImportTerrainData,
         "a square greyscale PNG of 8 or 16 bits, 2^n + 1 from 33 to 4097 on a side, north up: the heights; "
         "m_Heightmap: {m_Scale: [x, y, z]} beside it sizes the terrain"},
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

// Goes down through structures field by field. If the source of a clip gives m_SampleRate: 30,
// that field is copied over the imported one, while the curves beside it stay as imported.
void KeepGivenFields(const FieldLayout& layout, const FieldValue& given, FieldValue& imported)
{
    if (layout.shape != FieldShape::Structure || given.items.size() != layout.fields.size() ||
        imported.items.size() != layout.fields.size())
    {
        // Single values and lists are taken whole: a list given by the source replaces the
        // imported one without merging. The same goes for a structure whose items do not match its
        // layout in number, as its fields cannot be paired.
        if (GivenBySource(given))
            imported = given;
        return;
    }
    for (size_t i = 0; i < layout.fields.size(); ++i)
        KeepGivenFields(layout.fields[i], given.items[i], imported.items[i]);
}

// Returns the field for the importer to fill, or reports an error and returns nullptr when the
// class lacks it or it has another shape. The pointer leads into the object's own value.
FieldValue* ImportRequest::Field(const std::string& name, FieldShape shape)
{
    const int index = m_Object.layout->root.FindField(name);
    if (index < 0 || m_Object.layout->root.fields[static_cast<size_t>(index)].shape != shape)
    {
        Error("the importer expects a field '" + name + "' that " + m_Object.className + " does not have");
        return nullptr;
    }
    FieldValue& field = m_Object.value.items[static_cast<size_t>(index)];
    // Marks the field as coming from the import's line. RunImporter copied the source's values
    // before this, so the mark does not make KeepGivenFields take the field for one the source
    // gave.
    field.line = m_Object.importLine;
    return &field;
}

bool ImportRequest::SetFieldFromSource(const std::string& fieldPath, const YAML::Node& node)
{
    // ParseFieldOverride is handed the diagnostics itself, so the failure is only noted here. The
    // flag fails the import even if the importer ignores the result.
    if (!ParseFieldOverride(node, m_Object.importLine, fieldPath, m_File, m_Object, m_Diagnostics))
    {
        m_Failed = true;
        return false;
    }
    return true;
}

// Finds the object in the same source file that a reference field names. A reference into another
// file, one to the object itself and an id no object has all give nullptr without an error, so the
// caller has to report it if it matters.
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

// The bytes are kept apart from the fields, next to the name of the field they belong to, and the
// field itself is left empty. A missing field needs no return value, because Field has already
// failed the request.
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

bool ImportRequest::ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::string problem = CheckImportPath(path);
    if (problem.empty() && !m_Reader)
        problem = "no further file can be read here";
    // problem is empty here only if the path passed its check and m_Reader is set, so the call is
    // valid. A reader that fails without giving a reason gets the general message below.
    if (problem.empty() && m_Reader(path, out, problem))
        return true;
    Error("'" + path + "': " + (problem.empty() ? "cannot be read" : problem));
    return false;
}

// Leaves m_Failed alone, unlike Error, so the import can still succeed.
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

const char* DescribeImporter(const std::string& className)
{
    for (const ImporterEntry& entry : kImporters)
    {
        if (className == entry.className)
            return entry.options;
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
                 BuildDiagnostics& diagnostics, ImportFileReader reader)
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
    // Copied before the importer runs, because the importer writes into the same object.value.
    const FieldValue given = object.value;
    ImportRequest request(file, object, bytes, diagnostics, std::move(reader));
    // On failure the object keeps whatever the importer had written by then, so its value is
    // complete only when true is returned.
    const bool imported = import(request) && !request.Failed();
    if (imported)
        KeepGivenFields(object.layout->root, given, object.value);
    return imported;
}
