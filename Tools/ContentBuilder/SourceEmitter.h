#pragma once
// SourceEmitter: objects printed in the single-file source form that SourceFile reads (see SourceFile.h).
//
// One field a line, structures of a few plain values and lists of plain values on one line ({x: 0, y: 1, z: 0},
// [1, 2, 3]), everything else as indented blocks, so that dumps read well and diff line by line. Every value is
// printed in a form that the builder turns back into the same bytes.

#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/ContentBuilder/FieldLayout.h"
#include "Tools/ContentBuilder/FieldValue.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct ClassLayout;

struct EmittedObject
{
    std::string className;
    int32_t classID = -1;
    int32_t id = 0;
    const FieldLayout* layout = nullptr;
    const FieldValue* value = nullptr;
    /// The class's (or script's) whole layout, for the names its fields take; may be null.
    const ClassLayout* classLayout = nullptr;
    /// Top-level fields left out because the builder derives them (by field index; empty for none).
    std::vector<bool> omitted;
    /// Top-level fields printed as a quoted name instead of their value.
    std::vector<std::pair<size_t, std::string>> names;
    /// A top-level list of {first, second} pairs printed as the `second` references alone; -1 for none.
    int shortPairList = -1;
    /// References (values inside `value`) printed as their stored {fileID, pathID} pair even where an id would
    /// name the object: the builder holds a named reference to what the source says beside it.
    std::vector<const FieldValue*> storedPairs;
    /// Whole-number values (inside `value`) printed as the enum name that stands for them, and lists of a
    /// byte-sized enum (stored as bytes) printed as the flow list of their names.
    std::unordered_map<const FieldValue*, std::string> valueNames;
    /// A top-level field printed as another key with an inline value instead (a rotation as its Euler angles);
    /// -1 for none.
    int rewrittenField = -1;
    std::string rewrittenKey;
    std::string rewrittenValue;
    /// A game object's components printed inside it (indices into the emitted objects, in its list's order), in
    /// place of its component list; each of them is printed only there, without its m_GameObject.
    std::vector<size_t> components;
    bool insideGameObject = false;
};

/// The whole text: an optional comment line, the external references (when there are any), then the objects.
/// Stored references print as an id of one of the objects, "path:id" through the external references, or
/// {fileID, pathID} where a name would not say exactly which object (no such object here, an empty or repeated
/// path, a file ID without an entry).
std::string EmitSourceText(const std::string& comment, const std::vector<ExternalReference>& externals,
                           const std::vector<EmittedObject>& objects);
