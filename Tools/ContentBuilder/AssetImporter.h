#pragma once
// Importers: what turns an outside file named by an asset's source (`import: Textures/Floor.png`) into the
// asset's fields.
//
// The builder reads the file (a path below the source folder, checked to stay there), hands the importer
// registered for the asset's class its bytes, the asset's fields (the class's defaults with what the source gave)
// and a sink for its messages, and records the file as a dependency of the asset's source, so that a rebuild
// reimports it only when its bytes change.
//
// An import may also be a map in the source instead of a path (`import: {primitive: box, size: [1, 2, 1]}`): the
// importer then gets the map as YAML text in `bytes`, and `InPlace()` says so. Fields the source gives beside the
// import win over what the importer makes (a structure field by field, anything else whole).
//
// Adding an importer takes one file and one line:
//   1. "<Class>Importer.cpp" defines `bool Import<Class>(ImportRequest& request)`: it reads `request.bytes`,
//      sets fields through `request.Field("m_Name")` (or fills an engine object with the engine's own setters and
//      writes it back), and reports bad input through `request.Error` (which fails the build; nothing is written)
//      or `request.Warning`. It must not crash on any bytes: the file comes from outside.
//   2. The table in AssetImporter.cpp names it under the class it fills.
// A fuzz target over the importer with a few small seeds goes beside it ("<Class>ImporterFuzzer.cpp").

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Reads a further file below the source folder for an importer (checked like the import's own path and recorded
/// as a dependency of the source); false with the reason otherwise.
using ImportFileReader =
    std::function<bool(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem)>;

class ImportRequest
{
public:
    ImportRequest(SourceFile& file, SourceObject& object, const std::vector<uint8_t>& bytes,
                  BuildDiagnostics& diagnostics, ImportFileReader reader = {})
        : bytes(bytes), m_File(file), m_Object(object), m_Diagnostics(diagnostics), m_Reader(std::move(reader))
    {
    }

    /// The outside file's whole content.
    const std::vector<uint8_t>& bytes;

    /// The path below the source folder the source names; empty for an import given in place.
    const std::string& Path() const { return m_Object.importPath; }
    /// The import is a map in the source (`bytes` hold it as YAML text), not a file.
    bool InPlace() const { return !m_Object.importInPlace.empty(); }
    const ClassLayout& Layout() const { return *m_Object.layout; }
    /// The asset's fields, ready to be set.
    FieldValue& Fields() { return m_Object.value; }
    /// A top-level field by name (null, with an error, when the class has none of that shape).
    FieldValue* Field(const std::string& name, FieldShape shape);

    /// Sets the field at a dotted path below the root from YAML written as a source writes that field (so
    /// references are ids or "file:id"). Errors are shown at the import's line; false when there was any.
    bool SetFieldFromSource(const std::string& fieldPath, const YAML::Node& node);
    /// The object of the same source file that the asset's reference field `name` names, or null when the field
    /// names none or one of another file. An importer that makes several objects of one file (a font and its
    /// atlas) fills the others through it.
    SourceObject* ReferencedObject(const std::string& name);

    /// Messages about the outside file, shown at the source line that imports it.
    void Error(const std::string& message);
    void Warning(const std::string& message);
    bool Failed() const { return m_Failed; }

    /// A further file below the source folder (a detail map beside a heightmap); false after an Error naming it.
    bool ReadFile(const std::string& path, std::vector<uint8_t>& out);

    /// Puts the bytes of the byte-block field `name` aside for the built file's streaming resource image: the
    /// field itself stays empty, and the object file holds where in the image they went. A build that writes no
    /// image keeps them in the field.
    void SetStreamedData(const std::string& name, std::vector<uint8_t> data);

private:
    /// What messages name: the file, or the import in place.
    std::string Subject() const;

    SourceFile& m_File;
    SourceObject& m_Object;
    BuildDiagnostics& m_Diagnostics;
    ImportFileReader m_Reader;
    bool m_Failed = false;
};

/// Fills an asset's fields from an outside file; false when the file cannot be imported (after an Error).
using ImportFunction = bool (*)(ImportRequest& request);

/// The importer registered for a class name, or null.
ImportFunction FindImporter(const std::string& className);
/// What the importer of a class takes in `import:`, or null when the class has none.
const char* DescribeImporter(const std::string& className);
/// The class names that have importers, for messages.
std::string ListImportableClasses();

/// Puts back into `imported` every value of `given` that the source wrote (a structure field by field).
void KeepGivenFields(const FieldLayout& layout, const FieldValue& given, FieldValue& imported);

/// An audio clip of stream mode 2 whose source gives its bytes inline streams them like an imported one: the engine
/// reads every such clip of a file that has a streaming image from that image.
void SetAsideInlineStreamedData(SourceObject& object);

/// Runs the importer of `object`'s class over `bytes`. False, with the errors reported, when there is no importer
/// or it fails.
bool RunImporter(SourceFile& file, SourceObject& object, const std::vector<uint8_t>& bytes,
                 BuildDiagnostics& diagnostics, ImportFileReader reader = {});
