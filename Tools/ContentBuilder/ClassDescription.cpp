/*
 * Builds plain-text descriptions from the class layouts and default values that a ClassCatalog
 * hands out. One entry point writes a line per class that has a layout; the other resolves a name
 * to an engine class or, failing that, a script class, then walks the layout's field tree
 * recursively beside a parallel tree of default values. Enum names are looked up by a field's full
 * path, so the walk carries that path along. Hints on short forms and the importer's options are
 * appended last, chosen from the finished layout.
 */
#include "Tools/ContentBuilder/ClassDescription.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/SourceEnumNames.h"
#include "Tools/ContentBuilder/SourceScalars.h"

#include <vector>

namespace
{
    // The IDs are looked up once, on the first call, and kept for the whole process, so the
    // classes have to be registered before anything is described.
    const char* KindOf(int32_t classID)
    {
        static const int32_t s_Component = Object::StringToClassID("Component");
        static const int32_t s_Manager = Object::StringToClassID("GameManager");
        static const int32_t s_GameObject = Object::StringToClassID("GameObject");
        if (classID == s_GameObject)
            return "a game object";
        // A negative ID means the base class name was not found; the ancestry test is then skipped
        // and the class falls through to "an asset".
        if (s_Component >= 0 && Object::IsDerivedFromClassID(classID, s_Component))
            return "a component";
        if (s_Manager >= 0 && Object::IsDerivedFromClassID(classID, s_Manager))
            return "a manager";
        return "an asset";
    }

    /// The value a field starts with, as a source would write it.
    std::string DefaultText(const FieldLayout& layout, const FieldValue& value, const EnumNames* names)
    {
        switch (layout.shape)
        {
            case FieldShape::Value:
            {
                std::string text = SourceScalars::FormatValue(layout, value.bits);
                // A named value shows both forms: a value of 2 whose name is Fast reads "Fast
                // (2)". A value without a name shows the number alone.
                const std::string* name = names != nullptr ? names->NameOf(static_cast<int64_t>(value.bits)) : nullptr;
                return name != nullptr ? *name + " (" + text + ")" : text;
            }
            case FieldShape::Text:
                return SourceScalars::FormatText(value.text);
            case FieldShape::Bytes:
                return value.text.empty() ? "no bytes" : std::to_string(value.text.size()) + " bytes";
            case FieldShape::Reference:
                // Only a reference with both IDs zero is empty. Other defaults come from the class
                // itself, and their IDs are not printed.
                return value.pathID == 0 && value.fileID == 0 ? "0 (none)" : "set by the class";
            case FieldShape::List:
                return value.items.empty() ? "[]" : std::to_string(value.items.size()) + " elements";
            case FieldShape::Structure:
                // Empty text tells the caller to leave out " = "; the structure's own fields
                // follow on deeper lines instead.
                return std::string();
        }
        return std::string();
    }

    // Prints the children of `field`, not `field` itself, so the root never gets a line. Field i
    // of the layout belongs to item i of the value, and both trees are descended in step.
    void DescribeFields(const ClassLayout& layout, const FieldLayout& field, const FieldValue& value,
                        const std::string& path, int depth, std::string& text)
    {
        for (size_t i = 0; i < field.fields.size(); i++)
        {
            const FieldLayout& child = field.fields[i];
            // When the value holds fewer items than the layout has fields, an empty FieldValue
            // stands in, so the missing field still gets its line.
            const FieldValue& childValue = value.items.size() > i ? value.items[i] : FieldValue();
            const std::string childPath = JoinFieldPath(path, child.name);
            // A list of an enum (a byte-sized one is stored as bytes) lists the names its elements take.
            const bool isList = child.shape == FieldShape::List || child.shape == FieldShape::Bytes;
            // Elements of a list share one set of names, so the path of element 0 serves for the
            // whole list.
            const EnumNames* names = FindEnumNames(layout, isList ? JoinIndexPath(childPath, 0) : childPath);
            std::string line = std::string(2 * depth, ' ') + child.name + ": ";
            switch (child.shape)
            {
                case FieldShape::Reference:
                    line += "reference to " + child.referencedClassName;
                    break;
                case FieldShape::List:
                    line += "list of " + child.Element().typeName;
                    break;
                case FieldShape::Bytes:
                    line += names != nullptr ? "bytes (!!binary) or a list of " + names->typeName : "bytes (!!binary)";
                    break;
                default:
                    // A boolean stored as another type shows both: the word bool tells what to
                    // write, the bracketed type how it is stored.
                    line += child.isBoolean && child.valueKind != ValueKind::Bool ? "bool (" + child.typeName + ")"
                                                                                  : child.typeName;
                    break;
            }
            const std::string initial = DefaultText(child, childValue, isList ? nullptr : names);
            if (!initial.empty())
                line += " = " + initial;
            if (names != nullptr)
                line += "; " + names->typeName + ": " + names->List();
            text += line + "\n";
            // Only structures are descended into. A list of structures shows its element type on
            // one line, without that type's fields.
            if (child.shape == FieldShape::Structure)
                DescribeFields(layout, child, childValue, childPath, depth + 1, text);
        }
    }
} // namespace

std::string DescribeClassList(ClassCatalog& catalog)
{
    std::vector<int32_t> classIDs;
    Object::FindAllDerivedClasses(0, classIDs, true);
    std::string text;
    for (const int32_t classID : classIDs)
    {
        // The reason is dropped on purpose: a class without a layout is simply absent from the
        // list.
        std::string reason;
        const ClassLayout* layout = catalog.Find(classID, reason);
        if (layout == nullptr)
            continue;
        text += layout->className + " (" + std::to_string(classID) + "), " + KindOf(classID);
        if (FindImporter(layout->className) != nullptr)
            text += ", imported";
        text += "\n";
    }
    return text;
}

// Engine classes are tried first, so a script sharing an engine class's name is not reached by
// that name. `text` is replaced on success and left untouched on failure.
bool DescribeClass(ClassCatalog& catalog, const std::string& name, std::string& text, std::string& error)
{
    const int32_t classID = ClassCatalog::ClassIDForName(name);
    const ClassLayout* layout = nullptr;
    std::string header;
    if (classID >= 0)
    {
        layout = catalog.Find(classID, error);
        header = name + " (" + std::to_string(classID) + "), " + KindOf(classID);
    }
    else
    {
        // A script class, laid out as its components are.
        ScriptIdentity script;
        std::string reason;
        if (!catalog.FindScriptByName(name, script, reason))
        {
            error = "no class '" + name + "' (" + reason + ")";
            return false;
        }
        layout = catalog.FindScript(script, error);
        header = script.FullName() + " of " + script.assemblyName +
                 ", a script: `class: MonoBehaviour` with `script: " + name + "`";
    }
    if (layout == nullptr)
        return false;
    text = header + "\n";
    DescribeFields(*layout, layout->root, layout->defaults, std::string(), 1, text);
    // The hints test for the field rather than the class name, so they apply to whatever layout
    // carries it.
    if (layout->root.FindField("m_Component") >= 0)
        text += "Short forms: `components:` lists the components with their fields inside it; m_Component may "
                "list ids alone; m_Tag and m_Layer take names.\n";
    if (layout->root.FindField("m_LocalRotation") >= 0)
        text += "Short forms: `localEulerAngles: {x, y, z}` in degrees instead of m_LocalRotation; m_Children "
                "follow from the fathers.\n";
    if (layout->className == "NetworkManager")
        text += "Short forms: `networkPrefabs: [\"Prefabs/Ball.yaml:1\"]` lists the prefabs (their root game "
                "objects) instead of m_AssetToPrefab, each keyed by the hash of its file's path.\n";
    // A negative classID means the name was resolved as a script, whose header already shows the
    // `script:` form.
    if (layout->className == "MonoBehaviour" && classID >= 0)
        text += "Short forms: `script: Class` (or Namespace.Class, or Assembly.dll:Class) instead of m_Script.\n";
    if (const char* options = DescribeImporter(layout->className))
        text += "Import: " + std::string(options) + ".\n";
    return true;
}
