#pragma once
// SourceFile: one text source of the content builder, parsed into objects whose fields follow their classes'
// layouts. The text is YAML:
//
//     objects:
//       - class: GameObject             # a registered class name
//         id: 1                         # the object's local ID, unique in the file
//         m_Name: "Board"               # fields by their serialized names; a field left out keeps the default
//         m_Component:
//           - {first: 4, second: 2}     # a list replaces the default list; its elements name every field
//       - class: Transform
//         id: 2
//         m_GameObject: 1               # a reference: a local ID, "file:ID" for another file, or 0 for none
//         m_LocalPosition: {x: 0, y: 1.5, z: 0}
//       - class: TextAsset
//         id: 3
//         import: Text/Credits.txt          # an outside file the importer of the class reads into the fields
//
// Values: numbers for numeric fields (decimal, or 0x hex for whole numbers; .inf, -.inf and .nan for floats),
// true or false for bools, strings for texts, !!binary base64 for byte blocks (and for texts that are not UTF-8),
// and `!bits 0x...` for the exact stored bits of any value; a colour of 8 bits a channel also as {r, g, b, a} in
// 0..1 (SourceColors.h). In the single-file form (what the dump prints) ids are the path IDs of the file,
// "externals" lists the file's external references in order, and a reference may also be written as
// {fileID: F, pathID: P}.

#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/FieldValue.h"

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

enum class SourceForm
{
    /// A file of a source tree: ids are labels the builder maps to path IDs.
    Project,
    /// One object file spelled out: ids are path IDs, the external references are listed.
    SingleFile,
};

struct SourceObject
{
    std::string className;
    int32_t classID = -1;
    int32_t localID = 0;
    int32_t line = 0;
    const ClassLayout* layout = nullptr;
    FieldValue value;
    /// The outside file an importer reads into the fields (`import: <path below the source root>`); empty for
    /// none. Checked to stay below the root.
    std::string importPath;
    /// An import given in place instead of a file (`import: {primitive: box}`, or inline data): the map as YAML
    /// text, which the importer reads as it would a file. Empty for none.
    std::string importInPlace;
    int32_t importLine = 0;
    /// A byte-block field whose bytes go into the built file's streaming resource image instead of the object
    /// (the object then holds where they are); empty for none. Its value in `value` stays empty.
    std::string streamedField;
    std::vector<uint8_t> streamedData;
};

/// A placed instance of a prefab source, written among a file's objects:
///
///     - instance: "Prefabs/Floor.yaml"
///       id: 100                             # unique in the file, like an object's
///       parent: 2                           # optional: the transform the prefab's root transforms go under
///       overrides:
///         2.m_LocalPosition: {x: 3, y: 0, z: 1}    # <prefab local ID>.<field path>: value
///         Tile/MeshRenderer.m_Enabled: false       # or the object's path below the prefab's root
///
/// The build replaces it with copies of the prefab's objects (see SourceInstances.h).
struct SourceInstance
{
    std::string prefab;
    int32_t id = 0;
    int32_t line = 0;
    /// The objects before which the copies go.
    size_t position = 0;
    /// A named reference; 0 for none.
    FieldValue parent;
    struct Override
    {
        /// The prefab's object by its local ID, or by the path of names below the prefab's root game object
        /// ("Transform", "Body/MeshRenderer"; see SourceObjectPaths.h) when `objectPath` is not empty.
        int32_t localID = 0;
        std::string objectPath;
        std::string fieldPath;
        YAML::Node value;
        int32_t line = 0;
        int32_t column = 0;
    };
    std::vector<Override> overrides;
};

struct SourceFile
{
    /// The path shown in messages.
    std::string displayPath;
    /// The name other sources use for it in references (the path below the source root).
    std::string name;
    std::vector<SourceObject> objects;
    /// The single-file form's external references, in file-ID order.
    std::vector<ExternalReference> externals;
    std::unordered_map<int32_t, size_t> localIDs;
    /// Instances not expanded yet, in source order.
    std::vector<SourceInstance> instances;
    /// The prefab sources its instances copied, nested ones included; its built objects depend on them.
    std::set<std::string> prefabs;

    const SourceObject* Find(int32_t localID) const;
};

/// Empty when `path` names a file below the source root ('/'-separated, relative, no '..' or empty parts);
/// otherwise what is wrong with it.
std::string CheckImportPath(const std::string& path);

/// Sets the field at `fieldPath` (dotted, below the object's root) of `object` from `node`, as the source text
/// would give it. Errors are reported at `line`; false when there was any.
bool ParseFieldOverride(const YAML::Node& node, int32_t line, const std::string& fieldPath, const SourceFile& file,
                        SourceObject& object, BuildDiagnostics& diagnostics);

/// Makes the MonoScript objects of a source known to the catalog under (`sourceName`, id), so that script
/// components of any file can be laid out by the script they name. Script components:
///
///     - class: MonoScript
///       id: 5
///       m_Name: "Mover"
///       m_ClassName: "Mover"              # the script class, found in the assemblies given to the build
///       m_Namespace: "Game"
///       m_AssemblyName: "Game.dll"
///     - class: MonoBehaviour
///       id: 6
///       m_GameObject: 1
///       m_Script: 5                        # or "Scripts/Game.yaml:5"; decides the fields that follow
///       speed: 2.5                         # the script's fields, by name, like any class's
///
/// A scriptable-object asset is a MonoBehaviour without m_GameObject.
void RegisterScriptSources(const std::string& text, const std::string& sourceName, ClassCatalog& catalog);

/// Parses `text` into `file` (whose displayPath and name the caller sets). Every problem found is reported; the
/// answer is false when any of them is an error. References stay named until a build resolves them.
bool ParseSourceText(const std::string& text, SourceForm form, ClassCatalog& catalog, SourceFile& file,
                     BuildDiagnostics& diagnostics);
