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
//
// Values: numbers for numeric fields (decimal, or 0x hex for whole numbers; .inf, -.inf and .nan for floats),
// true or false for bools, strings for texts, !!binary base64 for byte blocks (and for texts that are not UTF-8),
// and `!bits 0x...` for the exact stored bits of any value. In the single-file form (what the dump prints) ids
// are the path IDs of the file, "externals" lists the file's external references in order, and a reference may
// also be written as {fileID: F, pathID: P}.

#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/FieldValue.h"

#include <cstdint>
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

    const SourceObject* Find(int32_t localID) const;
};

/// Parses `text` into `file` (whose displayPath and name the caller sets). Every problem found is reported; the
/// answer is false when any of them is an error. References stay named until a build resolves them.
bool ParseSourceText(const std::string& text, SourceForm form, ClassCatalog& catalog, SourceFile& file,
                     BuildDiagnostics& diagnostics);
