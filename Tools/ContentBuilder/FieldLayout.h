#pragma once
// FieldLayout: what each field of a class's type tree is, for the content tools.
//
// The type tree tells how the write pass lays the bytes out; the tools must also know what a node stands for:
// a plain value, a text, a byte block, a reference, a list or a structure. Containers collapse into one node: a
// node whose only child is an array named "Array" (a vector, map, set or string) becomes a list whose elements
// are that array's "data"; a string is a list of chars shown as text; an array typed "TypelessData" is a byte
// block. Alignment stays where the type tree recorded it: after a list's elements and after any field.

#include <cstdint>
#include <string>
#include <vector>

class TypeTree;

enum class FieldShape : uint8_t
{
    Value,
    Text,
    Bytes,
    Reference,
    List,
    Structure,
};

enum class ValueKind : uint8_t
{
    Bool,
    Signed,
    Unsigned,
    Float,
    Double,
};

struct FieldLayout
{
    std::string name;
    std::string typeName;
    FieldShape shape = FieldShape::Structure;
    /// Values: how the stored bytes read, and how many there are (1, 2, 4 or 8).
    ValueKind valueKind = ValueKind::Unsigned;
    uint8_t byteSize = 0;
    /// Values: a bool, whether stored as one or as a whole number the class marks as holding one.
    bool isBoolean = false;
    /// Texts, byte blocks and lists: the stream is aligned to 4 after the elements.
    bool alignAfterElements = false;
    /// The stream is aligned to 4 after the whole field.
    bool alignAfter = false;
    /// References: the class the reference must point at ("Object" accepts anything); -1 when this build does not
    /// register the class named by the type.
    int32_t referencedClassID = -1;
    std::string referencedClassName;
    /// Script fields declared with a script class: the class the referenced script component must run (or derive
    /// from); empty otherwise.
    std::string referencedScriptClass;
    /// The fewest bytes one value takes in a stream, for bounding stored counts.
    uint64_t minimumBytes = 0;
    /// The field is or contains a reference.
    bool holdsReferences = false;
    /// Structures: the fields in order. Lists: the one element layout.
    std::vector<FieldLayout> fields;

    const FieldLayout& Element() const { return fields.front(); }
    /// The index of the structure field with this name, or -1.
    int FindField(const std::string& fieldName) const;
    /// Texts, values and references fit on one line of source text.
    bool IsScalar() const
    {
        return shape == FieldShape::Value || shape == FieldShape::Text || shape == FieldShape::Reference;
    }
};

/// Compiles a type tree (from its root "Base", or any field node). False, with the reason, for a node the tools
/// cannot represent (a leaf whose type and size say nothing readable, a malformed array).
bool CompileFieldLayout(const TypeTree& node, FieldLayout& layout, std::string& error);
