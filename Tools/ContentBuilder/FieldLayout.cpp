/*
 * Turns a type tree into the tree of FieldLayout nodes that the value decoder and encoder walk.
 * CompileNode decides what a node stands for and recurses, through CompileArray for arrays and
 * through its own loop for structures. On the way back each parent gathers the minimum size and
 * the reference flag from what lies below it. The first failure writes the error text and ends the
 * whole compile, leaving the layout partly filled.
 */
#include "Tools/ContentBuilder/FieldLayout.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string_view>

namespace
{
    // One known type name, how its bytes read, and the size a node of that name must state.
    struct ValueType
    {
        std::string_view name;
        ValueKind kind;
        uint8_t size;
    };

    // The basic value types the transfer templates name, and the C spellings some classes use.
    constexpr ValueType kValueTypes[] = {
        {"bool", ValueKind::Bool, 1},
        {"float", ValueKind::Float, 4},
        {"double", ValueKind::Double, 8},
        {"char", ValueKind::Signed, 1},
        {"SInt8", ValueKind::Signed, 1},
        {"SInt16", ValueKind::Signed, 2},
        {"short", ValueKind::Signed, 2},
        {"SInt32", ValueKind::Signed, 4},
        {"int", ValueKind::Signed, 4},
        {"SInt64", ValueKind::Signed, 8},
        {"long long", ValueKind::Signed, 8},
        {"UInt8", ValueKind::Unsigned, 1},
        {"unsigned char", ValueKind::Unsigned, 1},
        {"UInt16", ValueKind::Unsigned, 2},
        {"unsigned short", ValueKind::Unsigned, 2},
        {"UInt32", ValueKind::Unsigned, 4},
        {"unsigned int", ValueKind::Unsigned, 4},
        {"UInt64", ValueKind::Unsigned, 8},
        {"unsigned long long", ValueKind::Unsigned, 8},
    };

    bool HasFlag(const TypeTree& node, uint32_t flag)
    {
        return (node.m_MetaFlag & flag) != 0;
    }

    // Used for array counts and for both halves of a reference, which the decoder reads as four
    // bytes each without looking at the layout again.
    bool IsFourByteLeaf(const TypeTree& node, std::string_view name)
    {
        return node.m_Name == name && node.m_Children.empty() && node.m_ByteSize == 4 &&
               (node.m_Type == "SInt32" || node.m_Type == "int");
    }

    // Declared early because CompileArray and CompileNode call each other for nested containers.
    bool CompileNode(const TypeTree& node, FieldLayout& layout, std::string& error);

    /// An array node: "size", then one element "data".
    bool CompileArray(const TypeTree& array, FieldLayout& layout, std::string& error)
    {
        if (array.m_Children.size() != 2 || !IsFourByteLeaf(array.m_Children.front(), "size") ||
            array.m_Children.back().m_Name != "data")
        {
            error = "the array '" + array.m_Name + "' is not a count followed by one element";
            return false;
        }
        // The array node's own flag means padding after the elements. The flag of a node wrapped
        // round the array goes to alignAfter in CompileNode, so a container can carry both.
        layout.alignAfterElements = HasFlag(array, TransferMetaFlag::AlignBytes);
        // An empty array still stores its four-byte count. Elements add nothing here, since there
        // may be none.
        layout.minimumBytes = 4;
        layout.fields.resize(1);
        if (!CompileNode(array.m_Children.back(), layout.fields.front(), error))
            return false;
        const FieldLayout& element = layout.fields.front();
        layout.holdsReferences = element.holdsReferences;
        // Arrays of unsigned bytes (typeless data, and vectors of UInt8 such as index buffers and sound files) are
        // one block of bytes, not a value per byte.
        const bool byteElements = element.shape == FieldShape::Value && element.byteSize == 1;
        // Elements of type char are Signed and bools have a kind of their own, so both stay a List
        // here. CompileNode may still turn a List of one-byte elements into Text.
        if (byteElements && element.valueKind == ValueKind::Unsigned)
            layout.shape = FieldShape::Bytes;
        else
            layout.shape = FieldShape::List;
        return true;
    }

    // Looks the type up by name first. A known name with the wrong size is an error and does not
    // fall through to the guess by size below.
    bool CompileValue(const TypeTree& node, FieldLayout& layout, std::string& error)
    {
        layout.shape = FieldShape::Value;
        for (const ValueType& type : kValueTypes)
        {
            if (node.m_Type != type.name)
                continue;
            if (node.m_ByteSize != type.size)
            {
                error = "the field '" + node.m_Name + "' of type " + node.m_Type + " has " +
                        std::to_string(node.m_ByteSize) + " bytes";
                return false;
            }
            layout.valueKind = type.kind;
            layout.byteSize = type.size;
            layout.minimumBytes = type.size;
            // Some classes keep a bool in an unsigned number and mark it with a flag, so a flagged
            // UInt8 counts as boolean while its kind stays Unsigned.
            layout.isBoolean = type.kind == ValueKind::Bool ||
                               (type.kind == ValueKind::Unsigned && HasFlag(node, TransferMetaFlag::BoolValue));
            return true;
        }
        // A value type of another subsystem: its bytes are still a little-endian whole number.
        if (node.m_ByteSize == 1 || node.m_ByteSize == 2 || node.m_ByteSize == 4 || node.m_ByteSize == 8)
        {
            layout.valueKind = ValueKind::Unsigned;
            layout.byteSize = static_cast<uint8_t>(node.m_ByteSize);
            layout.minimumBytes = layout.byteSize;
            return true;
        }
        error = "the field '" + node.m_Name + "' of type " + node.m_Type + " has no fields and " +
                std::to_string(node.m_ByteSize) + " bytes";
        return false;
    }

    bool IsReference(const TypeTree& node)
    {
        // "PPtr<" and ">" take six characters, so a longer name has at least one character between
        // them. The child count is tested before front and back are read. A node that fails here
        // is compiled as a value or structure.
        return node.m_Type.size() > 6 && node.m_Type.starts_with("PPtr<") && node.m_Type.back() == '>' &&
               node.m_Children.size() == 2 && IsFourByteLeaf(node.m_Children.front(), "m_FileID") &&
               IsFourByteLeaf(node.m_Children.back(), "m_PathID");
    }

    bool CompileNode(const TypeTree& node, FieldLayout& layout, std::string& error)
    {
        // Set before any array is handled, and CompileArray leaves both alone, so a collapsed
        // container keeps its own name and not "Array".
        layout.name = node.m_Name;
        layout.typeName = node.m_Type;
        if (node.m_IsArray != 0)
            return CompileArray(node, layout, error);

        layout.alignAfter = HasFlag(node, TransferMetaFlag::AlignBytes);
        if (node.m_Children.size() == 1 && node.m_Children.front().m_IsArray != 0 &&
            node.m_Children.front().m_Name == "Array")
        {
            if (!CompileArray(node.m_Children.front(), layout, error))
                return false;
            const FieldLayout& element = layout.Element();
            // A string whose elements are unsigned bytes has already become Bytes and stays so;
            // this turns just the List form into Text.
            if (node.m_Type == "string" && layout.shape == FieldShape::List && element.shape == FieldShape::Value &&
                element.byteSize == 1)
                layout.shape = FieldShape::Text;
            return true;
        }
        if (IsReference(node))
        {
            layout.shape = FieldShape::Reference;
            // Cuts out what stands between the brackets: "PPtr<Shader>" has 12 characters, so 6
            // are taken from position 5, giving "Shader".
            layout.referencedClassName = node.m_Type.substr(5, node.m_Type.size() - 6);
            layout.referencedClassID = Object::StringToClassID(layout.referencedClassName);
            // A script field names the managed class: an engine class by its own name, any other (a script
            // class) stands for a script component.
            if (layout.referencedClassName.starts_with("$"))
            {
                // The marker is removed before the second lookup. A name that is still unknown
                // gets the ID of MonoBehaviour, while referencedClassName and
                // referencedScriptClass both keep the script's name.
                layout.referencedClassName.erase(0, 1);
                layout.referencedClassID = Object::StringToClassID(layout.referencedClassName);
                if (layout.referencedClassID < 0)
                {
                    layout.referencedClassID = Object::StringToClassID("MonoBehaviour");
                    layout.referencedScriptClass = layout.referencedClassName;
                }
            }
            layout.minimumBytes = 8;
            layout.holdsReferences = true;
            return true;
        }
        // A structure without fields (a class that saves nothing) is a node with no children and no bytes.
        if (node.m_Children.empty() && node.m_ByteSize != 0)
            return CompileValue(node, layout, error);

        layout.shape = FieldShape::Structure;
        // Sized once before the loop, so the reference to each field stays valid while its
        // children are compiled.
        layout.fields.resize(node.m_Children.size());
        size_t i = 0;
        for (const TypeTree& child : node.m_Children)
        {
            FieldLayout& field = layout.fields[i++];
            if (!CompileNode(child, field, error))
                return false;
            // Padding is left out of the sum, so the result is a lower bound: a one-byte field
            // followed by alignment counts as 1, not 4.
            layout.minimumBytes += field.minimumBytes;
            layout.holdsReferences = layout.holdsReferences || field.holdsReferences;
        }
        return true;
    }
} // namespace

// Compares names exactly, in field order, and gives the first match.
int FieldLayout::FindField(const std::string& fieldName) const
{
    for (size_t i = 0; i < fields.size(); i++)
    {
        if (fields[i].name == fieldName)
            return static_cast<int>(i);
    }
    return -1;
}

bool CompileFieldLayout(const TypeTree& node, FieldLayout& layout, std::string& error)
{
    // A reused layout must start empty, because a structure adds to minimumBytes and would
    // otherwise count on from the old value.
    layout = FieldLayout();
    return CompileNode(node, layout, error);
}
