/*
 * Turns the YAML text of a source into objects whose field values follow their class layouts,
 * reporting problems with line and, where useful, column. ParseSourceText loads the text and runs
 * a FileParser, which checks ids, picks a layout for each object and starts from a copy of that
 * layout's defaults. A ValueParser then overlays the fields the text gives, and short forms such
 * as `script`, `components` and `localEulerAngles` are written on top. Scripts must be registered
 * in the catalog before the objects that use them are parsed. Success is judged by comparing error
 * counts, so errors are collected rather than stopping the parse at the first.
 */
#include "Tools/ContentBuilder/SourceFile.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/NetworkPrefabKey.h"
#include "Tools/ContentBuilder/SourceColors.h"
#include "Tools/ContentBuilder/SourceEnumNames.h"
#include "Tools/ContentBuilder/SourceInstances.h"
#include "Tools/ContentBuilder/SourceObjectPaths.h"
#include "Tools/ContentBuilder/SourceScalars.h"
#include "Tools/ContentBuilder/SourceShortForms.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <set>

namespace
{
    constexpr const char* kScriptComponentClass = "MonoBehaviour";
    constexpr const char* kScriptField = "m_Script";
    /// A script component's script by its class: `script: Hello`.
    constexpr const char* kScriptByClassKey = "script";
    /// A game object's components written inside it.
    constexpr const char* kComponentsKey = "components";
    // The two sides of one link: the game object lists its components in m_Component, and a
    // component names its game object in m_GameObject. Components written inline get both sides
    // filled in, by ParseComponents and SetOwner.
    constexpr const char* kComponentListField = "m_Component";
    constexpr const char* kOwnerField = "m_GameObject";
    /// A transform's rotation as Euler angles in degrees, turned into the stored quaternion.
    constexpr const char* kEulerKey = "localEulerAngles";
    constexpr const char* kRotationField = "m_LocalRotation";
    /// The network manager's prefab map as a list of prefab references, each keyed by its file's path.
    constexpr const char* kNetworkPrefabsKey = "networkPrefabs";
    constexpr const char* kNetworkManagerClass = "NetworkManager";
    constexpr const char* kPrefabMapField = "m_AssetToPrefab";

    // yaml-cpp expands the `!!` shorthand, so a scalar written `!!binary` is recognised by the
    // full tag, while a local tag such as `!bits` keeps its written form.
    constexpr const char* kBinaryTag = "tag:yaml.org,2002:binary";
    constexpr const char* kBitsTag = "!bits";
    // A quoted scalar carries the non-specific tag "!", a plain one "?".
    constexpr const char* kQuotedTag = "!";

    // Line of a node as people count it: yaml-cpp counts from 0, so a mark of 4 becomes 5, and a
    // negative mark means the node has no place in the text. Undefined and null nodes take the
    // fallback, which callers set to the line of the enclosing key or object, so that a message
    // still points near the problem.
    int32_t LineOf(const YAML::Node& node, int32_t fallback)
    {
        if (!node.IsDefined() || node.IsNull())
            return fallback;
        const int line = node.Mark().line;
        return line >= 0 ? line + 1 : fallback;
    }

    /// 1-based; 0 when the node has no place in the text.
    int32_t ColumnOf(const YAML::Node& node)
    {
        if (!node.IsDefined() || node.IsNull())
            return 0;
        const int column = node.Mark().column;
        return column >= 0 ? column + 1 : 0;
    }

    // Gives the end of an "expected X, found Y" message. The default branch tells quoted from
    // plain scalars by the tag, since a quoted number is refused where a plain one is accepted and
    // the reader of the message has to see the difference.
    const char* DescribeNode(const YAML::Node& node)
    {
        switch (node.Type())
        {
            case YAML::NodeType::Map:
                return "a mapping";
            case YAML::NodeType::Sequence:
                return "a list";
            case YAML::NodeType::Null:
                return "nothing";
            default:
                return node.Tag() == kQuotedTag ? "a quoted text" : "a plain value";
        }
    }

    bool DecodeBinary(const std::string& text, std::string& bytes)
    {
        return SourceScalars::DecodeBase64(text, bytes);
    }

    /// A scalar's bytes: its text, or what a !!binary scalar encodes (the dump writes texts that are not UTF-8 so).
    bool ScalarBytes(const YAML::Node& node, std::string& bytes)
    {
        // Decoding depends on the tag alone, so an untagged text that happens to look like base64
        // is kept letter for letter. False means the tagged text could not be decoded.
        if (node.Tag() == kBinaryTag)
            return DecodeBinary(node.Scalar(), bytes);
        bytes = node.Scalar();
        return true;
    }

    /// Parses the fields of one object against its class's layout.
    class ValueParser
    {
    public:
        // Keeps references to the file, the diagnostics and the object, so these must outlive the
        // parser. The object supplies the class name and id for messages, and its layout for
        // looking up enum names; that layout may be null, as it is for the placeholder of an
        // instance.
        ValueParser(SourceForm form, const SourceFile& file, BuildDiagnostics& diagnostics, const SourceObject& object)
            : m_Form(form), m_File(file), m_Diagnostics(diagnostics), m_Object(object)
        {
        }

        /// `hasDefault`: the value holds the class's default, so fields left out keep it; elements of lists have
        /// no default and must name every field.
        void Parse(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value, bool hasDefault,
                   const std::string& path)
        {
            // Set before the value is looked at, so a field that fails to parse is marked as given
            // too. SetOwner relies on this: it reads a nonzero line as "the source wrote this
            // field".
            value.line = line;
            // Dispatches on the layout's shape, not on what the YAML looks like. For a structure,
            // value.items must already hold one entry per field of the layout, because fields are
            // addressed by index; defaults and MakeEmptyValue provide that.
            switch (layout.shape)
            {
                case FieldShape::Structure:
                    ParseStructure(node, line, layout, value, hasDefault, path, false);
                    break;
                case FieldShape::List:
                    ParseList(node, line, layout, value, path);
                    break;
                case FieldShape::Text:
                    ParseText(node, line, value, path);
                    break;
                case FieldShape::Bytes:
                    ParseBytes(node, line, value, path);
                    break;
                case FieldShape::Reference:
                    ParseReference(node, line, value, path);
                    break;
                case FieldShape::Value:
                    ParseValue(node, line, layout, value, path);
                    break;
            }
        }

        /// The object's own mapping: its fields beside "class" and "id".
        void ParseObjectFields(const YAML::Node& node, int32_t line, const FieldLayout& root, FieldValue& value)
        {
            // The object's value was copied from the layout's defaults beforehand, hence
            // hasDefault is true and left-out fields raise no error. The empty path makes field
            // paths start at the object's root, and the last argument turns on the skipping of
            // keys that are not fields.
            ParseStructure(node, line, root, value, true, std::string(), true);
        }

    private:
        void Error(int32_t line, const std::string& path, const std::string& message)
        {
            m_Diagnostics.Error(m_File.displayPath, line, ObjectContext(m_Object.className, m_Object.localID, path),
                                message);
        }

        /// Keys of an object that the file parser reads itself rather than as fields.
        bool IsBuilderKey(const std::string& key, const FieldLayout& root) const
        {
            // Each key is exempt just where ParseObject acts on it. Elsewhere it goes through the
            // ordinary field lookup, so `components` on a class without m_Component is reported as
            // an unknown field instead of being dropped silently.
            if (key == kScriptByClassKey)
                return m_Object.className == kScriptComponentClass;
            if (key == kComponentsKey)
                return root.FindField(kComponentListField) >= 0;
            if (key == kEulerKey)
                return root.FindField(kRotationField) >= 0;
            if (key == kNetworkPrefabsKey)
                return m_Object.className == kNetworkManagerClass && root.FindField(kPrefabMapField) >= 0;
            return false;
        }

        void ParseStructure(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value,
                            bool hasDefault, const std::string& path, bool isObject)
        {
            // The short forms come before the mapping check because they are scalars or lists,
            // which that check would refuse. Each one returns, so the field loop below sees
            // mappings only.
            if (!node.IsMap() && node.IsScalar() && ShortForms::IsComponentEntry(m_Object.className, path, layout))
            {
                // Just the component's id: its class is filled in once every object is known.
                ParseReference(node, line, value.items[ShortForms::kComponentReference],
                               JoinFieldPath(path, layout.fields[ShortForms::kComponentReference].name));
                return;
            }
            // A packed color is a structure around one word, so the parsed short form goes
            // straight into items[0]. When parsing fails, the word keeps the value it had and the
            // error is reported.
            if (SourceColors::IsPackedColor(layout) && SourceColors::IsShortForm(node))
            {
                std::string error;
                uint32_t word = 0;
                if (SourceColors::ParseShortForm(node, word, error))
                    value.items[0].bits = word;
                else
                    Error(line, path, error);
                return;
            }
            if (node.IsSequence() && ShortForms::IsLayerMask(layout))
            {
                // The layers by name; the build looks them up with the project's layer names.
                FieldValue& word = value.items[0];
                // The default text goes first, then each name is added with a separator after it,
                // the last one included: two layers give name, separator, name, separator. An
                // empty list leaves an empty text that still counts as a name list. isName is set
                // after the loop, so a list with a bad entry is not marked as one.
                word.text.clear();
                word.line = line;
                for (const YAML::Node& name : node)
                {
                    if (!name.IsScalar() || name.Scalar().empty())
                    {
                        Error(LineOf(name, line), path, "a layer mask lists the names of its layers");
                        return;
                    }
                    word.text += name.Scalar();
                    word.text += ShortForms::kLayerNameSeparator;
                }
                word.isName = true;
                return;
            }
            if (!node.IsMap())
            {
                Error(line, path,
                      std::string("expected a mapping of the fields of ") + layout.typeName + ", found " +
                          DescribeNode(node));
                return;
            }
            // Line at which each field was first given, by field index. Lines count from 1, so 0
            // can stand for "not given"; the same array serves the duplicate message and the check
            // for missing fields.
            std::vector<int32_t> givenAt(layout.fields.size(), 0);
            for (auto it = node.begin(); it != node.end(); ++it)
            {
                const int32_t keyLine = LineOf(it->first, line);
                if (!it->first.IsScalar())
                {
                    Error(keyLine, path, "a field name must be a plain text");
                    continue;
                }
                const std::string key = it->first.Scalar();
                // These keys are read by FileParser from the same mapping. They are skipped at the
                // object's root alone; inside a nested structure a field called "id" or "class" is
                // looked up like any other.
                if (isObject && (key == "class" || key == "id" || key == "import"))
                    continue;
                if (isObject && IsBuilderKey(key, layout))
                    continue;
                const int index = layout.FindField(key);
                const std::string fieldPath = JoinFieldPath(path, key);
                if (index < 0)
                {
                    Error(keyLine, fieldPath, "unknown field '" + key + "' of " + layout.typeName);
                    continue;
                }
                // The first occurrence wins: a repeated key is reported with the line of the
                // first, and its value is not parsed, so it cannot overwrite what was read before.
                if (givenAt[static_cast<size_t>(index)] != 0)
                {
                    Error(keyLine, fieldPath,
                          "the field is given twice (first at line " +
                              std::to_string(givenAt[static_cast<size_t>(index)]) + ")");
                    continue;
                }
                givenAt[static_cast<size_t>(index)] = keyLine;
                // hasDefault is handed down unchanged. A structure nested in an object may
                // therefore name a few fields and keep the defaults of the rest, while one nested
                // in a list element must be complete as well.
                Parse(it->second, LineOf(it->second, keyLine), layout.fields[static_cast<size_t>(index)],
                      value.items[static_cast<size_t>(index)], hasDefault, fieldPath);
            }
            if (hasDefault)
                return;
            // Without defaults a left-out field would quietly become an empty value. An element
            // with fields a and b written as `{a: 1}` gets an error for b, placed at the element's
            // own line since there is no key to point at.
            for (size_t i = 0; i < layout.fields.size(); i++)
            {
                if (givenAt[i] == 0)
                    Error(line, JoinFieldPath(path, layout.fields[i].name),
                          "missing field '" + layout.fields[i].name + "': a list element names all its fields");
            }
        }

        void ParseList(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value,
                       const std::string& path)
        {
            if (!node.IsSequence())
            {
                Error(line, path, std::string("expected a list, found ") + DescribeNode(node));
                return;
            }
            // A given list replaces the default one; nothing is merged by index. Each element
            // starts from an empty value of the element layout, which gives structures the entries
            // their fields are written into, and is parsed with hasDefault false.
            const FieldLayout& element = layout.Element();
            value.items.assign(node.size(), FieldValue());
            size_t i = 0;
            for (const YAML::Node& item : node)
            {
                FieldValue& target = value.items[i];
                target = MakeEmptyValue(element);
                Parse(item, LineOf(item, line), element, target, false, JoinIndexPath(path, i));
                i++;
            }
        }

        void ParseText(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            // A key with nothing after it is a null node, not an empty scalar, so it fails here
            // with "found nothing"; an empty text has to be written as "". Plain numbers pass and
            // are kept as the characters they were written with, so 007 stays 007.
            if (!node.IsScalar())
            {
                Error(line, path, std::string("expected a text, found ") + DescribeNode(node));
                return;
            }
            if (!ScalarBytes(node, value.text))
                Error(line, path, "the !!binary text is not base64");
        }

        void ParseBytes(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            // A list is tried as enum names first. When the field takes none, ParseNamedBytes
            // returns false without a message and the scalar check below reports the list. A
            // scalar is decoded as base64 whether or not it carries the !!binary tag.
            if (node.IsSequence() && ParseNamedBytes(node, line, value, path))
                return;
            if (!node.IsScalar() || !DecodeBinary(node.Scalar(), value.text))
                Error(line, path, std::string("expected !!binary base64 bytes, found ") + DescribeNode(node));
        }

        /// A list of a byte-sized enum, stored as bytes, written as a list of its names or numbers. False when
        /// the field's elements take no names.
        bool ParseNamedBytes(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            // The names are looked up once, with element 0 standing for the whole list, because
            // FindEnumNames ignores the number between the brackets.
            const EnumNames* names =
                m_Object.layout != nullptr ? FindEnumNames(*m_Object.layout, JoinIndexPath(path, 0)) : nullptr;
            if (names == nullptr)
                return false;
            value.text.clear();
            size_t i = 0;
            for (const YAML::Node& item : node)
            {
                const std::string itemPath = JoinIndexPath(path, i++);
                int64_t number = 0;
                // A number is tried before a name, so both can be mixed in one list. A bad item is
                // reported and left out, and the loop goes on to find further mistakes; the result
                // is still true, which tells ParseBytes that the list was dealt with here.
                if (!item.IsScalar() ||
                    (!SourceScalars::ParseWholeNumber(item.Scalar(), number) && !names->Find(item.Scalar(), number)))
                {
                    m_Diagnostics.ErrorAt(m_File.displayPath, LineOf(item, line), ColumnOf(item),
                                          ObjectContext(m_Object.className, m_Object.localID, itemPath),
                                          "unknown " + names->typeName + " '" + (item.IsScalar() ? item.Scalar() : "") +
                                              "'; the names are " + names->List());
                    continue;
                }
                // One character is stored per element, so a larger number would lose its upper
                // bits: 256 would end up as 0.
                if (number < 0 || number > 255)
                {
                    Error(LineOf(item, line), itemPath, "expected a byte (0 to 255), found " + item.Scalar());
                    continue;
                }
                value.text += static_cast<char>(number);
            }
            return true;
        }

        void ParseReference(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            // Clears what the default held before reading anything. The early returns for null and
            // for id 0 therefore mean "refers to nothing", and a form that fails halfway leaves no
            // mixture of old and new parts.
            value.isNamedReference = false;
            value.isPath = false;
            value.fileID = 0;
            value.pathID = 0;
            value.text.clear();
            if (node.IsNull())
                return;
            // One of the two keys is enough to choose this form, so a half-written `{instance: 3}`
            // gets the message about instance references and not the one about fileID and pathID.
            if (node.IsMap() && (node["instance"].IsDefined() || node["object"].IsDefined()))
            {
                ParseInstanceReference(node, line, value, path);
                return;
            }
            if (node.IsMap())
            {
                ParseStoredReference(node, line, value, path);
                return;
            }
            if (!node.IsScalar())
            {
                Error(line, path,
                      std::string("expected a reference (an id, \"file:id\" or 0), found ") + DescribeNode(node));
                return;
            }
            std::string text;
            if (!ScalarBytes(node, text))
            {
                Error(line, path, "the !!binary reference is not base64");
                return;
            }
            // A !!binary scalar is excluded so that it is taken as a file name and id even when
            // its decoded text looks like a path of object names. The column is kept because the
            // lookup happens later, when the YAML node is no longer at hand.
            if (m_Form == SourceForm::Project && node.Tag() != kBinaryTag && IsObjectPath(text))
            {
                // The path of names to the object, looked up once every instance is placed.
                value.isPath = true;
                value.text = text;
                value.column = ColumnOf(node);
                return;
            }
            // Splits at the last colon, so a file name may contain colons itself: "a:b:7" gives
            // the file "a:b" and the id 7. Without a colon the whole text is the id and the
            // reference stays within this file.
            const size_t colon = text.rfind(':');
            const std::string idText = colon == std::string::npos ? text : text.substr(colon + 1);
            int64_t id = 0;
            if (!SourceScalars::ParseWholeNumber(idText, id) || id < 0 || id > std::numeric_limits<int32_t>::max())
            {
                Error(line, path, "expected a reference (an id, \"file:id\" or 0), found '" + text + "'");
                return;
            }
            // ":5" would otherwise leave an empty file name, which is how a reference within the
            // same file is stored, and the slip would pass unnoticed.
            if (colon != std::string::npos && colon == 0)
            {
                Error(line, path, "the reference '" + text + "' names no file before the ':'");
                return;
            }
            // Id 0 means no object, with or without a file in front: the fields cleared at the top
            // already say so, and isNamedReference stays false.
            if (id == 0)
                return;
            value.isNamedReference = true;
            value.pathID = static_cast<int32_t>(id);
            if (colon != std::string::npos)
                value.text = text.substr(0, colon);
        }

        /// {instance: I, object: O}: the copy of the prefab's object O that the file's instance I placed.
        void ParseInstanceReference(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            const YAML::Node instance = node["instance"];
            const YAML::Node object = node["object"];
            int64_t instanceID = 0;
            int64_t objectID = 0;
            // The form and the number of keys are tested before the two values, so a lone key or a
            // third one is turned away early. Both ids must be at least 1 and fit in 32 bits,
            // since they are narrowed for CopyLocalID below.
            if (m_Form != SourceForm::Project || node.size() != 2 || !instance.IsScalar() || !object.IsScalar() ||
                !SourceScalars::ParseWholeNumber(instance.Scalar(), instanceID) ||
                !SourceScalars::ParseWholeNumber(object.Scalar(), objectID) || instanceID < 1 || objectID < 1 ||
                !SourceScalars::FitsInt32(instanceID) || !SourceScalars::FitsInt32(objectID))
            {
                m_Diagnostics.ErrorAt(m_File.displayPath, LineOf(node, line), ColumnOf(node),
                                      ObjectContext(m_Object.className, m_Object.localID, path),
                                      m_Form != SourceForm::Project
                                          ? "instances belong to source trees; name the object by its id"
                                          : "a reference into an instance is {instance: <instance id>, object: "
                                            "<local id in the prefab>}");
                return;
            }
            // The copy's id is computed from the two ids alone, so the reference can be set before
            // the instance is expanded. The text stays empty, as for other objects of the same
            // file.
            value.isNamedReference = true;
            value.pathID = CopyLocalID(static_cast<int32_t>(instanceID), static_cast<int32_t>(objectID));
        }

        /// {fileID: F, pathID: P}: the pair exactly as a file stores it.
        void ParseStoredReference(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            if (m_Form != SourceForm::SingleFile)
            {
                Error(line, path, "stored file IDs belong to single object files; name the object as \"file:id\"");
                return;
            }
            const YAML::Node fileID = node["fileID"];
            const YAML::Node pathID = node["pathID"];
            int64_t file = 0;
            int64_t object = 0;
            if (node.size() != 2 || !fileID.IsScalar() || !pathID.IsScalar() ||
                !SourceScalars::ParseWholeNumber(fileID.Scalar(), file) ||
                !SourceScalars::ParseWholeNumber(pathID.Scalar(), object) || !SourceScalars::FitsInt32(file) ||
                !SourceScalars::FitsInt32(object))
            {
                Error(line, path, "a stored reference is {fileID: F, pathID: P} with two 32-bit whole numbers");
                return;
            }
            // isNamedReference stays false from the reset in ParseReference, which marks the pair
            // as raw numbers and not as a name to resolve. Negative numbers are accepted, as both
            // need only fit in 32 bits.
            value.fileID = static_cast<int32_t>(file);
            value.pathID = static_cast<int32_t>(object);
        }

        void ParseValue(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value,
                        const std::string& path)
        {
            if (!node.IsScalar())
            {
                Error(line, path,
                      std::string("expected ") + SourceScalars::DescribeKind(layout) + ", found " + DescribeNode(node));
                return;
            }
            std::string error;
            // Names come before numbers. Both calls return true after reporting an unknown name as
            // well, so the number parser does not add a second message about the same text.
            if (ParseByName(node, line, value, path) || ParseEnumName(node, line, layout, value, path))
                return;
            // The bit pattern is given directly and goes through ParseBits with the field's size
            // instead of being read as a number.
            if (node.Tag() == kBitsTag)
            {
                if (!SourceScalars::ParseBits(node.Scalar(), layout.byteSize, value.bits, error))
                    Error(line, path, error);
                return;
            }
            // Reached once neither kind of name applied. Quotes mark a text, so "5" is refused for
            // a number field even though its characters would parse.
            if (node.Tag() == kQuotedTag)
            {
                Error(line, path,
                      std::string("expected ") + SourceScalars::DescribeKind(layout) + ", found the quoted text \"" +
                          node.Scalar() + "\"");
                return;
            }
            if (SourceScalars::ParseValue(node.Scalar(), layout, value.bits, error))
                return;
            // Decides the wording alone: the value has failed by now. A text starting with a
            // letter or underscore on a whole-number field looks like an attempted enum name, so
            // the message says the field takes none and points at the column.
            const bool isName = !node.Scalar().empty() &&
                                (std::isalpha(static_cast<unsigned char>(node.Scalar()[0])) || node.Scalar()[0] == '_');
            if (isName && (layout.valueKind == ValueKind::Signed || layout.valueKind == ValueKind::Unsigned) &&
                !layout.isBoolean)
                m_Diagnostics.ErrorAt(m_File.displayPath, LineOf(node, line), ColumnOf(node),
                                      ObjectContext(m_Object.className, m_Object.localID, path),
                                      error + "; this field takes no names");
            else
                Error(line, path, error);
        }

        /// A whole-number field that takes names, given one. False when the field takes none or the node is a
        /// number.
        bool ParseEnumName(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value,
                           const std::string& path)
        {
            // Enum names make sense for whole numbers only. Scalars tagged !bits are left to
            // ParseValue, as their text is a pattern, and a missing layout leaves nothing to look
            // the field up in.
            if (m_Object.layout == nullptr || layout.valueKind == ValueKind::Bool ||
                layout.valueKind == ValueKind::Float || layout.valueKind == ValueKind::Double || node.Tag() == kBitsTag)
                return false;
            const EnumNames* names = FindEnumNames(*m_Object.layout, path);
            int64_t number = 0;
            // A number is handed back to ParseValue, which knows the field's size, so numbers
            // without a name remain allowed.
            if (names == nullptr || SourceScalars::ParseWholeNumber(node.Scalar(), number))
                return false;
            if (!names->Find(node.Scalar(), number))
            {
                m_Diagnostics.ErrorAt(m_File.displayPath, LineOf(node, line), ColumnOf(node),
                                      ObjectContext(m_Object.className, m_Object.localID, path),
                                      "unknown " + names->typeName + " '" + node.Scalar() + "'; the names are " +
                                          names->List());
                return true;
            }
            // Cuts the number to the field's width, since bits holds 64 of them. For a 1-byte
            // field the mask is 255 and -1 becomes 255; for a 4-byte field -1 becomes 0xFFFFFFFF.
            // Eight bytes need their own case because shifting a 64-bit value by 64 is undefined.
            const uint64_t mask = layout.byteSize >= 8 ? ~0ull : (1ull << (8 * layout.byteSize)) - 1;
            value.bits = static_cast<uint64_t>(number) & mask;
            return true;
        }

        /// A tag or layer by its name, or a component's class by its name. False when the field takes no name or
        /// the node is not one.
        bool ParseByName(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            if (ShortForms::IsNameField(m_Object.className, path))
            {
                // Quotes decide here: a quoted text is kept as a name, even if it consists of
                // digits, while a plain scalar returns false and is read as a number.
                if (node.Tag() != kQuotedTag)
                    return false;
                value.text = node.Scalar();
                value.isName = true;
                return true;
            }
            if (!ShortForms::IsComponentClassField(m_Object.className, path))
                return false;
            int64_t number = 0;
            // A plain number is a class id and is left to ParseValue. A quoted number is looked up
            // as a class name instead, and so ends in the unknown-class error unless a class is
            // called that.
            if (node.Tag() != kQuotedTag && SourceScalars::ParseWholeNumber(node.Scalar(), number))
                return false;
            const int32_t classID = ClassCatalog::ClassIDForName(node.Scalar());
            if (classID < 0)
                Error(line, path, "unknown class '" + node.Scalar() + "'");
            else
                value.bits = static_cast<uint32_t>(classID);
            return true;
        }

        SourceForm m_Form;
        const SourceFile& m_File;
        BuildDiagnostics& m_Diagnostics;
        const SourceObject& m_Object;
    };

    class FileParser
    {
    public:
        // Fills the given file by appending. localIDs stores indexes into objects, so entries must
        // not be removed from or reordered within objects while the parser runs.
        FileParser(SourceForm form, ClassCatalog& catalog, SourceFile& file, BuildDiagnostics& diagnostics)
            : m_Form(form), m_Catalog(catalog), m_File(file), m_Diagnostics(diagnostics)
        {
        }

        void Parse(const YAML::Node& root)
        {
            if (!root.IsMap())
            {
                FileError(LineOf(root, 1),
                          std::string("expected a mapping with an 'objects' list, found ") + DescribeNode(root));
                return;
            }
            bool sawObjects = false;
            bool sawExternals = false;
            // The saw flags also catch repeats: a second 'objects' fails the first condition,
            // falls to the last branch and is reported as unexpected, leaving the objects of the
            // first list as they are. A key that is not a scalar is treated as an empty name and
            // ends there too.
            for (auto it = root.begin(); it != root.end(); ++it)
            {
                const int32_t line = LineOf(it->first, 1);
                const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
                if (key == "objects" && !sawObjects)
                {
                    sawObjects = true;
                    ParseObjects(it->second, line);
                }
                else if (key == "externals" && m_Form == SourceForm::SingleFile && !sawExternals)
                {
                    sawExternals = true;
                    ParseExternals(it->second, line);
                }
                else if (key == "externals" && m_Form == SourceForm::Project)
                    FileError(line, "'externals' belong to single object files; the builder works them out here");
                else
                    FileError(line, "unexpected top-level key '" + key + "' (a source has 'objects')");
            }
            if (!sawObjects)
                FileError(1, "the source has no 'objects' list");
        }

    private:
        void FileError(int32_t line, const std::string& message)
        {
            m_Diagnostics.Error(m_File.displayPath, line, std::string(), message);
        }

        void ParseExternals(const YAML::Node& node, int32_t line)
        {
            if (!node.IsSequence())
            {
                FileError(line, "'externals' must be a list of file names");
                return;
            }
            for (const YAML::Node& entry : node)
            {
                ExternalReference reference;
                const int32_t entryLine = LineOf(entry, line);
                // A plain entry sets the path and leaves the other members at their initial
                // values; a mapping can set them one by one. A bad entry is reported and skipped,
                // and the rest keep their written order.
                const bool valid = entry.IsScalar() ? ScalarBytes(entry, reference.pathName)
                                                    : entry.IsMap() && ParseExternalRecord(entry, reference);
                if (!valid)
                {
                    FileError(entryLine, "an external reference is a file name, or {path, type, guid: [4 words], "
                                         "asset}");
                    continue;
                }
                m_File.externals.push_back(std::move(reference));
            }
        }

        static bool ParseExternalRecord(const YAML::Node& entry, ExternalReference& reference)
        {
            // Accepts the keys in any order and requires none of them, but an unknown key or a
            // value of the wrong kind rejects the record. The caller drops the reference then, so
            // a half-filled one does not reach the file.
            for (auto it = entry.begin(); it != entry.end(); ++it)
            {
                const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
                const YAML::Node value = it->second;
                int64_t number = 0;
                if (key == "path" && value.IsScalar())
                {
                    if (!ScalarBytes(value, reference.pathName))
                        return false;
                }
                else if (key == "asset" && value.IsScalar())
                {
                    if (!ScalarBytes(value, reference.assetPath))
                        return false;
                }
                else if (key == "type" && value.IsScalar() && SourceScalars::ParseWholeNumber(value.Scalar(), number) &&
                         SourceScalars::FitsInt32(number))
                    reference.type = static_cast<int32_t>(number);
                else if (key == "guid" && value.IsSequence() && value.size() == 4)
                {
                    for (size_t i = 0; i < 4; i++)
                    {
                        // Each guid word is an unsigned 32-bit number, 0 to 4294967295. It is read
                        // as 64 bits first so that the range can be checked before narrowing.
                        if (!value[i].IsScalar() || !SourceScalars::ParseWholeNumber(value[i].Scalar(), number) ||
                            number < 0 || number > std::numeric_limits<uint32_t>::max())
                            return false;
                        reference.guid[i] = static_cast<uint32_t>(number);
                    }
                }
                else
                    return false;
            }
            return true;
        }

        void ParseObjects(const YAML::Node& node, int32_t line)
        {
            if (!node.IsSequence())
            {
                FileError(line, "'objects' must be a list");
                return;
            }
            // Room for the top-level entries. Components written inside a game object add more, so
            // the vector can still grow and move; code that parses further objects holds indexes
            // instead of references.
            m_File.objects.reserve(node.size());
            for (const YAML::Node& entry : node)
                ParseObject(entry, LineOf(entry, line));
        }

        /// The game object whose `components:` list a component is written in.
        struct ComponentOwner
        {
            int32_t id = 0;
            /// The component's place in the list.
            size_t position = 0;
        };

        // Both places fall back: a node without a position takes the given line and column 0.
        void ErrorAtNode(const YAML::Node& node, int32_t line, const std::string& context, const std::string& message)
        {
            m_Diagnostics.ErrorAt(m_File.displayPath, LineOf(node, line), ColumnOf(node), context, message);
        }

        // Reads one object in a fixed order: the id is claimed, the layout found, the defaults
        // overlaid with the given fields, the short forms applied, the object appended, and then
        // its inline components parsed through this same method with `owner` set. It returns
        // nothing; a caller that needs to know whether an object was accepted compares the size of
        // m_File.objects, as ParseComponents does.
        void ParseObject(const YAML::Node& entry, int32_t line, const ComponentOwner* owner = nullptr)
        {
            if (!entry.IsMap())
            {
                FileError(line,
                          std::string("an object is a mapping with 'class' and 'id', found ") + DescribeNode(entry));
                return;
            }
            // Checked before 'class' and 'id', because an instance has no class and would
            // otherwise be reported as an object that lacks one.
            if (entry["instance"].IsDefined())
            {
                if (owner != nullptr)
                    ErrorAtNode(entry, line, ObjectContext("GameObject", owner->id, kComponentsKey),
                                "an instance is placed among the file's objects, not inside a game object");
                else
                    ParseInstance(entry, line);
                return;
            }
            SourceObject object;
            object.line = line;
            const YAML::Node classNode = entry["class"];
            const YAML::Node idNode = entry["id"];
            if (!classNode.IsDefined() || !classNode.IsScalar())
            {
                FileError(line, "the object has no 'class'");
                return;
            }
            object.className = classNode.Scalar();
            int64_t id = 0;
            if (owner != nullptr && !idNode.IsDefined())
            {
                // A component written inside its game object may go without an id: one follows from the game
                // object's and the component's place, so a rebuild gives the same. It stays a valid path ID, which
                // the ids of a single object file are.
                const int32_t derived = CopyLocalID(owner->id, -1 - static_cast<int32_t>(owner->position));
                // For a derived value that is not negative, the remainder runs from 0 to
                // kPathIDLimit - 2, and adding 1 moves it to 1 to kPathIDLimit - 1, which keeps 0
                // free for "no object". The result can still equal an id written by hand; the
                // duplicate check below catches that.
                id = 1 + derived % (SerializedFileFormat::kPathIDLimit - 1);
            }
            else if (!idNode.IsDefined() || !idNode.IsScalar() ||
                     !SourceScalars::ParseWholeNumber(idNode.Scalar(), id) || id < 1 ||
                     id > std::numeric_limits<int32_t>::max())
            {
                FileError(LineOf(idNode, line),
                          "the " + object.className + " needs an 'id' from 1 to 2147483647, unique in the file");
                return;
            }
            object.localID = static_cast<int32_t>(id);
            // Claims the id for the index the object will get, before it is appended. From here on
            // each path must either append exactly this object next or erase the entry, or the id
            // would lead to a different object.
            const auto [existing, added] = m_File.localIDs.emplace(object.localID, m_File.objects.size());
            if (!added)
            {
                const std::string message = "duplicate id " + std::to_string(id) + " (also used at line " +
                                            std::to_string(m_File.objects[existing->second].line) + ")";
                // A component with a derived id has no id node to point at, so the message takes
                // the position of the whole entry.
                if (owner != nullptr)
                    ErrorAtNode(idNode.IsDefined() ? idNode : entry, line,
                                ObjectContext(object.className, object.localID), message);
                else
                    m_Diagnostics.Error(m_File.displayPath, LineOf(idNode, line),
                                        ObjectContext(object.className, object.localID), message);
                return;
            }

            if (const YAML::Node importNode = entry["import"]; importNode.IsDefined())
                ParseImport(importNode, line, object);

            // The built-in script objects (the GUI skin) run the engine's scripts: a build without script
            // assemblies has no scripts to run them with, so it leaves them out.
            if (object.className == kScriptComponentClass && m_File.name == DataFolderNames::kBuiltinResourcesList &&
                !m_Catalog.HasScriptAssemblies())
            {
                // Gives the claimed id back: the object is not appended, so the next one will take
                // the index stored for it.
                m_File.localIDs.erase(object.localID);
                return;
            }

            object.classID = ClassCatalog::ClassIDForName(object.className);
            // The branches below only choose the layout and collect the reason, place and field of
            // a failure; the message is sent once, after them. A reasonColumn of 0 means that the
            // line alone is known.
            std::string reason;
            int32_t reasonLine = LineOf(classNode, line);
            int32_t reasonColumn = 0;
            std::string reasonField;
            FieldValue scriptByClass;
            // Order matters: the class must be known before it can be tested for being a
            // component, and that test comes before the script branches, which would look up a
            // layout.
            if (object.classID < 0)
                reason = "unknown class '" + object.className + "'";
            else if (owner != nullptr && !IsComponentClass(object.classID))
            {
                reason = "a " + object.className + " is no component; only components go in 'components'";
                reasonColumn = ColumnOf(classNode);
            }
            else if (object.className == kScriptComponentClass && entry[kScriptByClassKey].IsDefined())
            {
                // Remembers where `script` stands before resolving it, so that a failed lookup is
                // reported at that key and not at the object's first line.
                const YAML::Node byClass = entry[kScriptByClassKey];
                reasonField = kScriptByClassKey;
                reasonLine = LineOf(byClass, line);
                reasonColumn = ColumnOf(byClass);
                if (entry[kScriptField].IsDefined())
                    reason = "give the script either by class ('script') or as a MonoScript ('m_Script'), not both";
                else
                    object.layout = FindScriptByClass(byClass, scriptByClass, reason);
            }
            else if (object.className == kScriptComponentClass)
            {
                // Laid out by its script: the fields are the engine's and then the script's own.
                const YAML::Node scriptNode = entry[kScriptField];
                reasonField = kScriptField;
                reasonLine = LineOf(scriptNode, line);
                // An m_Script reference is resolved to a script identity first, since two
                // MonoBehaviours can have different fields; the class id alone does not determine
                // the layout.
                object.layout = FindScriptLayout(scriptNode, reason);
            }
            else
                object.layout = m_Catalog.Find(object.classID, reason);
            if (object.layout == nullptr)
            {
                const std::string context = ObjectContext(object.className, object.localID, reasonField);
                if (reasonColumn != 0)
                    m_Diagnostics.ErrorAt(m_File.displayPath, reasonLine, reasonColumn, context, reason);
                else
                    m_Diagnostics.Error(m_File.displayPath, reasonLine, context, reason);
            }
            else
            {
                // The copy gives value.items one entry per field of the layout, which
                // ParseObjectFields needs for writing by index, and supplies the values of fields
                // the text leaves out.
                object.value = object.layout->defaults;
                object.value.line = line;
                ValueParser parser(m_Form, m_File, m_Diagnostics, object);
                parser.ParseObjectFields(entry, line, object.layout->root, object.value);
                // The script was resolved earlier because the layout depends on it, but at that
                // time there was no value to store it in. It is written now, after the defaults
                // have been copied, which would have erased it.
                if (scriptByClass.isNamedReference)
                    SetField(object, kScriptField, scriptByClass);
                // Runs after the fields are parsed, since it compares an m_GameObject given in the
                // text with the game object around the component.
                if (owner != nullptr)
                    SetOwner(entry, line, *owner, object);
                if (const YAML::Node euler = entry[kEulerKey];
                    euler.IsDefined() && object.layout->root.FindField(kRotationField) >= 0)
                    SetRotationFromEuler(entry, euler, line, object);
                if (const YAML::Node prefabs = entry[kNetworkPrefabsKey];
                    prefabs.IsDefined() && object.className == kNetworkManagerClass &&
                    object.layout->root.FindField(kPrefabMapField) >= 0)
                    SetNetworkPrefabs(entry, prefabs, line, object);
            }
            // Kept even when broken, so references to it do not also report it as missing.
            const size_t index = m_File.objects.size();
            m_File.objects.push_back(std::move(object));
            // Parsed after the game object is appended, so components come behind it and a
            // duplicate id among them can name the game object's line. A game object without a
            // layout is skipped, as there is no list to fill.
            const YAML::Node components = entry[kComponentsKey];
            if (components.IsDefined() && m_File.objects[index].layout != nullptr &&
                m_File.objects[index].layout->root.FindField(kComponentListField) >= 0)
                ParseComponents(entry, components, line, index);
        }

        static bool IsComponentClass(int32_t classID)
        {
            // Looked up on the first call and kept. If "Component" is not known by then, the
            // answer is false for the rest of the run, so classes must be registered before
            // parsing starts.
            static const int32_t s_Component = Object::StringToClassID("Component");
            return s_Component >= 0 && Object::IsDerivedFromClassID(classID, s_Component);
        }

        // Writes a finished reference into a field by name. A field that is absent or not a
        // reference is passed over without a message, which spares the caller from checking the
        // layout.
        static void SetField(SourceObject& object, const char* name, const FieldValue& value)
        {
            const int index = object.layout->root.FindField(name);
            if (index >= 0 && object.layout->root.fields[static_cast<size_t>(index)].shape == FieldShape::Reference)
                object.value.items[static_cast<size_t>(index)] = value;
        }

        /// The script asset of the class a script component names in `script`: a hand-written one, or the one the
        /// build makes for the class. Single object files name one of their own.
        const ClassLayout* FindScriptByClass(const YAML::Node& node, FieldValue& reference, std::string& reason)
        {
            if (!node.IsScalar() || node.Scalar().empty())
            {
                reason = "'script' names a script class: \"Class\", \"Namespace.Class\" or \"Assembly.dll:Class\"";
                return nullptr;
            }
            ScriptIdentity script;
            // Three lookups in turn: the written name gives a script identity, the identity gives
            // the MonoScript object that stands for it, and at the end the identity gives the
            // layout. The first to fail sets or passes on the reason, and the object ends up
            // without a layout.
            if (!m_Catalog.FindScriptByName(node.Scalar(), script, reason))
                return nullptr;
            std::string sourceName;
            int32_t localID = 0;
            const std::string onlyIn = m_Form == SourceForm::SingleFile ? m_File.name : std::string();
            if (!m_Catalog.ScriptAssetFor(script, onlyIn, sourceName, localID))
            {
                reason = "the file holds no MonoScript of the class '" + script.FullName() + "'";
                return nullptr;
            }
            reference.isNamedReference = true;
            reference.pathID = localID;
            // A script in the same file is stored with an empty file name, the form ParseReference
            // gives to a bare id; otherwise the text names the other source.
            reference.text = sourceName == m_File.name ? std::string() : sourceName;
            reference.line = LineOf(node, 0);
            return m_Catalog.FindScript(script, reason);
        }

        /// A component written inside its game object belongs to it: its m_GameObject, when given, must say so.
        void SetOwner(const YAML::Node& entry, int32_t line, const ComponentOwner& owner, SourceObject& object)
        {
            const int index = object.layout->root.FindField(kOwnerField);
            if (index < 0)
                return;
            FieldValue& value = object.value.items[static_cast<size_t>(index)];
            if (value.line != 0 && (!value.isNamedReference || !value.text.empty() || value.pathID != owner.id))
                ErrorAtNode(entry[kOwnerField], line, ObjectContext(object.className, object.localID, kOwnerField),
                            "the component is written inside GameObject " + std::to_string(owner.id) +
                                ", but its m_GameObject names another: a component belongs to one game object");
            // Set even after a contradiction was reported, so the component and the game object's
            // list agree for the rest of the parse.
            value.isNamedReference = true;
            value.text.clear();
            value.fileID = 0;
            value.pathID = owner.id;
        }

        /// The components written inside a game object: each follows it in the file, and its list names them in
        /// order.
        void ParseComponents(const YAML::Node& entry, const YAML::Node& components, int32_t line, size_t ownerIndex)
        {
            // Copies the id and builds the context up front: ParseObject appends to m_File.objects
            // below, and a reference into the vector could dangle after it grows.
            const int32_t ownerID = m_File.objects[ownerIndex].localID;
            const std::string context = ObjectContext(m_File.objects[ownerIndex].className, ownerID, kComponentsKey);
            if (!components.IsSequence())
            {
                ErrorAtNode(components, line, context,
                            "'components' is a list of the game object's components, each with its class and "
                            "fields");
                return;
            }
            if (entry[kComponentListField].IsDefined())
            {
                ErrorAtNode(entry[kComponentListField], line, context,
                            "give the components either inside the game object ('components') or as m_Component, "
                            "not both");
                return;
            }
            std::vector<std::pair<int32_t, int32_t>> listed;
            size_t position = 0;
            for (const YAML::Node& item : components)
            {
                // The position advances for rejected entries too, so a mistake in one component
                // does not change the derived ids of those after it.
                const ComponentOwner owner{ownerID, position++};
                const size_t before = m_File.objects.size();
                ParseObject(item, LineOf(item, line), &owner);
                // Growth shows that the component was accepted. With 5 objects before the call,
                // the component is objects[5]; a rejected entry leaves the size at 5 and is not
                // listed, so the game object does not refer to something that is absent.
                if (m_File.objects.size() > before)
                    listed.emplace_back(m_File.objects[before].localID, m_File.objects[before].line);
            }
            // Taken after the loop, when the vector no longer grows. The field index is known to
            // be valid because ParseObject checked that m_Component exists before calling.
            SourceObject& gameObject = m_File.objects[ownerIndex];
            const int index = gameObject.layout->root.FindField(kComponentListField);
            const FieldLayout& list = gameObject.layout->root.fields[static_cast<size_t>(index)];
            // The field name alone does not prove the shape. Without this check the code below
            // could write a component reference into an element laid out differently.
            if (list.shape != FieldShape::List ||
                !ShortForms::IsComponentEntry(gameObject.className, JoinIndexPath(kComponentListField, 0),
                                              list.Element()))
            {
                ErrorAtNode(components, line, context, "this class lists no components");
                return;
            }
            FieldValue& value = gameObject.value.items[static_cast<size_t>(index)];
            // Replaces the default list, then builds one entry per accepted component in written
            // order. Assigning line marks the field as given.
            value.items.clear();
            value.line = LineOf(components, line);
            for (const auto& [componentID, componentLine] : listed)
            {
                // Just the component: its class is filled in once every object is known, as for `[2, 3]`.
                FieldValue& item = value.items.emplace_back(MakeEmptyValue(list.Element()));
                item.line = componentLine;
                FieldValue& reference = item.items[ShortForms::kComponentReference];
                reference.isNamedReference = true;
                reference.pathID = componentID;
                reference.line = componentLine;
            }
        }

        /// `networkPrefabs: ["Prefabs/Ball.yaml:1", ...]`: each prefab's root game object, keyed by the GUID its
        /// file's path gives (NetworkPrefabKey), so every data folder built from the same tree agrees.
        void SetNetworkPrefabs(const YAML::Node& entry, const YAML::Node& prefabs, int32_t line, SourceObject& object)
        {
            const std::string context = ObjectContext(object.className, object.localID, kNetworkPrefabsKey);
            if (entry[kPrefabMapField].IsDefined())
            {
                ErrorAtNode(prefabs, line, context,
                            "give the prefab map either as networkPrefabs or as m_AssetToPrefab, not both");
                return;
            }
            if (!prefabs.IsSequence())
            {
                ErrorAtNode(prefabs, line, context,
                            "'networkPrefabs' is a list of prefab references, \"file:id\" of each prefab's root");
                return;
            }
            // ParseObject has made sure that the field exists, so the index is not negative here.
            // The default map is then dropped in favour of the written list.
            const int index = object.layout->root.FindField(kPrefabMapField);
            const FieldLayout& map = object.layout->root.fields[static_cast<size_t>(index)];
            FieldValue& value = object.value.items[static_cast<size_t>(index)];
            value.items.clear();
            value.line = LineOf(prefabs, line);
            std::set<std::string> seen;
            for (const YAML::Node& prefab : prefabs)
            {
                const std::string text = prefab.IsScalar() ? prefab.Scalar() : std::string();
                const size_t colon = text.rfind(':');
                int64_t id = 0;
                // The file part is required, unlike in ordinary references, because the key is
                // computed from it. "Prefabs/Ball.yaml:1" splits into the path and the id 1; a
                // bare "1" or ":1" is refused.
                if (colon == std::string::npos || colon == 0 ||
                    !SourceScalars::ParseWholeNumber(text.substr(colon + 1), id) || id < 1 ||
                    !SourceScalars::FitsInt32(id))
                {
                    ErrorAtNode(
                        prefab, line, context,
                        std::string("expected a prefab reference \"file:id\" naming its root game object, found ") +
                            DescribeNode(prefab));
                    return;
                }
                const std::string path = text.substr(0, colon);
                // Paths are compared without the id, since the key depends on the path alone:
                // "A.yaml:1" and "A.yaml:2" would yield two entries with the same key.
                if (!seen.insert(path).second)
                {
                    ErrorAtNode(prefab, line, context, "the prefab '" + path + "' is listed twice");
                    return;
                }
                FieldValue& item = value.items.emplace_back(MakeEmptyValue(map.Element()));
                item.line = LineOf(prefab, line);
                const std::array<uint32_t, 4> key = NetworkPrefabKey(path);
                // A map element is a pair, with the key at items[0] and the mapped reference at
                // items[1]. The key's four words are copied up to the shorter of the two sizes, so
                // a guid laid out with fewer parts is not overrun.
                FieldValue& guid = item.items[0];
                for (size_t word = 0; word < key.size() && word < guid.items.size(); ++word)
                    guid.items[word].bits = key[word];
                FieldValue& reference = item.items[1];
                reference.isNamedReference = true;
                reference.text = path;
                reference.pathID = static_cast<int32_t>(id);
                reference.line = item.line;
            }
        }

        /// `localEulerAngles: {x, y, z}` in degrees: the rotation the engine gives a transform for them.
        void SetRotationFromEuler(const YAML::Node& entry, const YAML::Node& euler, int32_t line, SourceObject& object)
        {
            const std::string context = ObjectContext(object.className, object.localID, kEulerKey);
            if (entry[kRotationField].IsDefined())
            {
                ErrorAtNode(euler, line, context,
                            "give the rotation either as localEulerAngles or as m_LocalRotation, not both");
                return;
            }
            if (!euler.IsMap())
            {
                ErrorAtNode(euler, line, context,
                            std::string("expected {x, y, z} in degrees, found ") + DescribeNode(euler));
                return;
            }
            // A float field made up on the spot, so that the angles are read by the same rules,
            // and with the same messages, as float fields of a layout.
            FieldLayout angle;
            angle.typeName = "float";
            angle.shape = FieldShape::Value;
            angle.valueKind = ValueKind::Float;
            angle.byteSize = 4;
            float degrees[3] = {};
            bool given[3] = {};
            for (auto it = euler.begin(); it != euler.end(); ++it)
            {
                const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
                const int axis = key == "x" ? 0 : key == "y" ? 1 : key == "z" ? 2 : -1;
                // The axis is tested first, as given[-1] would read outside the array. x, y and z
                // may come in any order; each is stored by its index.
                if (axis < 0 || given[axis])
                {
                    ErrorAtNode(it->first, line, context,
                                axis < 0 ? "unknown axis '" + key + "' (the angles are x, y and z)"
                                         : "the axis '" + key + "' is given twice");
                    return;
                }
                uint64_t bits = 0;
                std::string error;
                if (!it->second.IsScalar() || it->second.Tag() == kQuotedTag ||
                    !SourceScalars::ParseValue(it->second.Scalar(), angle, bits, error))
                {
                    // ParseValue explains a failure of its own in `error`. It is empty when the
                    // value was refused before that call, as a quoted text or a list is, and a
                    // general message takes its place.
                    ErrorAtNode(it->second, line, context + "." + key, error.empty() ? "expected a float" : error);
                    return;
                }
                // A float's bit pattern sits in the low 32 bits, so it is narrowed and copied
                // bytewise, without converting the number: 0x42B40000 becomes 90.0.
                const uint32_t stored = static_cast<uint32_t>(bits);
                std::memcpy(&degrees[axis], &stored, sizeof(stored));
                given[axis] = true;
            }
            // A missing angle is an error and is not taken as 0: the default holds a quaternion,
            // not angles, so there is nothing to complete the set from.
            for (int axis = 0; axis < 3; axis++)
            {
                if (!given[axis])
                {
                    ErrorAtNode(euler, line, context,
                                std::string("the angle about ") + "xyz"[axis] + " is missing: give x, y and z");
                    return;
                }
            }
            const Quaternionf rotation =
                ShortForms::EulerDegreesToRotation(Vector3f(degrees[0], degrees[1], degrees[2]));
            // The FindField result is used unchecked here because ParseObject calls this method
            // only when m_LocalRotation exists.
            const FieldLayout& layout =
                object.layout->root.fields[static_cast<size_t>(object.layout->root.FindField(kRotationField))];
            FieldValue& value = object.value.items[static_cast<size_t>(object.layout->root.FindField(kRotationField))];
            const std::pair<const char*, float> parts[] = {
                {"x", rotation.x}, {"y", rotation.y}, {"z", rotation.z}, {"w", rotation.w}};
            // The quaternion's parts are matched by name, so the order in which the layout lists
            // them does not matter. A part that is missing or not a float stops the copy with an
            // error.
            for (const auto& [name, part] : parts)
            {
                const int index = layout.FindField(name);
                if (index < 0 || layout.fields[static_cast<size_t>(index)].valueKind != ValueKind::Float)
                {
                    ErrorAtNode(euler, line, context, "m_LocalRotation is no quaternion of floats");
                    return;
                }
                uint32_t stored = 0;
                std::memcpy(&stored, &part, sizeof(stored));
                value.items[static_cast<size_t>(index)].bits = stored;
                value.items[static_cast<size_t>(index)].line = LineOf(euler, line);
            }
            // The field counts as given, at the place of the angles it was computed from.
            value.line = LineOf(euler, line);
        }

        /// The layout of the script a component's "m_Script" names: a local ID, or "source:ID" of another file.
        const ClassLayout* FindScriptLayout(const YAML::Node& scriptNode, std::string& reason)
        {
            if (!scriptNode.IsDefined() || !scriptNode.IsScalar())
            {
                reason = "a MonoBehaviour names its script (a MonoScript) in m_Script";
                return nullptr;
            }
            // A bare id refers to this file. With a colon, the part before the last one names the
            // source: "Scripts.yaml:3" looks up object 3 of "Scripts.yaml".
            std::string sourceName = m_File.name;
            std::string idText = scriptNode.Scalar();
            if (const size_t colon = idText.rfind(':'); colon != std::string::npos)
            {
                sourceName = idText.substr(0, colon);
                idText = idText.substr(colon + 1);
            }
            int64_t id = 0;
            const ScriptIdentity* script = nullptr;
            // Searches the scripts registered beforehand and not the objects parsed so far, so a
            // component may come before its MonoScript in the file.
            if (SourceScalars::ParseWholeNumber(idText, id) && id > 0 && id <= std::numeric_limits<int32_t>::max())
                script = m_Catalog.FindScriptSource(sourceName, static_cast<int32_t>(id));
            if (script == nullptr)
            {
                reason = "m_Script '" + scriptNode.Scalar() + "' names no MonoScript";
                return nullptr;
            }
            return m_Catalog.FindScript(*script, reason);
        }

        void ParseInstance(const YAML::Node& entry, int32_t line)
        {
            if (m_Form != SourceForm::Project)
            {
                FileError(line, "instances belong to source trees; a single object file spells its objects out");
                return;
            }
            SourceInstance instance;
            instance.line = line;
            // Taken before the placeholder is appended, so it is the placeholder's own index and
            // records where among the file's objects the instance was written.
            instance.position = m_File.objects.size();
            const YAML::Node prefab = entry["instance"];
            if (!prefab.IsScalar() || prefab.Scalar().empty())
            {
                FileError(LineOf(prefab, line), "'instance' names a prefab source by its path below the source folder");
                return;
            }
            instance.prefab = prefab.Scalar();
            const YAML::Node idNode = entry["id"];
            int64_t id = 0;
            if (!idNode.IsDefined() || !idNode.IsScalar() || !SourceScalars::ParseWholeNumber(idNode.Scalar(), id) ||
                id < 1 || id > std::numeric_limits<int32_t>::max())
            {
                FileError(LineOf(idNode, line), "the instance of " + instance.prefab +
                                                    " needs an 'id' from 1 to 2147483647, unique in the file");
                return;
            }
            instance.id = static_cast<int32_t>(id);
            // Has no layout, just the class name, id and line needed for messages. It occupies the
            // index claimed in localIDs, which lets a later duplicate of this id report the line
            // of the instance.
            SourceObject placeholder;
            placeholder.className = "instance";
            placeholder.localID = instance.id;
            placeholder.line = line;
            const auto [existing, added] = m_File.localIDs.emplace(instance.id, m_File.objects.size());
            if (!added)
            {
                m_Diagnostics.Error(m_File.displayPath, LineOf(idNode, line), ObjectContext("instance", instance.id),
                                    "duplicate id " + std::to_string(id) + " (also used at line " +
                                        std::to_string(m_File.objects[existing->second].line) + ")");
                return;
            }
            // The id stays taken, so that no object and no other instance reuses it; the placeholder is dropped
            // when the instance is expanded.
            m_File.objects.push_back(placeholder);
            for (auto it = entry.begin(); it != entry.end(); ++it)
            {
                const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
                const int32_t keyLine = LineOf(it->first, line);
                if (key == "instance" || key == "id")
                    continue;
                if (key == "parent")
                {
                    // `parent` is not a field of a class, so a bare reference layout is made for
                    // it. ValueParser then accepts the same spellings as for reference fields,
                    // such as an id or a path of names.
                    FieldLayout reference;
                    reference.shape = FieldShape::Reference;
                    ValueParser parser(m_Form, m_File, m_Diagnostics, placeholder);
                    parser.Parse(it->second, LineOf(it->second, keyLine), reference, instance.parent, true, "parent");
                }
                else if (key == "overrides" && it->second.IsMap())
                {
                    // Keys are split and checked here, but the values stay YAML nodes: how to read
                    // them depends on the layout of the prefab's object. ParseFieldOverride reads
                    // a value once that object is known.
                    for (auto field = it->second.begin(); field != it->second.end(); ++field)
                        ParseOverrideKey(field->first, field->second, keyLine, instance);
                }
                else if (key == "overrides")
                    m_Diagnostics.Error(m_File.displayPath, keyLine, ObjectContext("instance", instance.id, key),
                                        "'overrides' is a mapping of '<local id>.<field>: value'");
                else
                    m_Diagnostics.Error(m_File.displayPath, keyLine, ObjectContext("instance", instance.id, key),
                                        "unknown key '" + key +
                                            "' of an instance (it has instance, id, parent and "
                                            "overrides)");
            }
            m_File.instances.push_back(std::move(instance));
        }

        void ParseOverrideKey(const YAML::Node& key, const YAML::Node& value, int32_t line, SourceInstance& instance)
        {
            const int32_t keyLine = LineOf(key, line);
            const std::string text = key.IsScalar() ? key.Scalar() : std::string();
            // Splits at the first dot, because the field part may hold dots: "4.m_Shadows.m_Type"
            // means the field "m_Shadows.m_Type" of object 4.
            const size_t dot = text.find('.');
            int64_t localID = 0;
            const std::string object = dot == std::string::npos ? std::string() : text.substr(0, dot);
            const bool byID = SourceScalars::ParseWholeNumber(object, localID);
            // Both sides of the dot must be non-empty, so ".m_Type" and "4." are refused. A number
            // in front must be a possible local id; other text is taken as the path of an object.
            if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() ||
                (byID && (localID < 1 || !SourceScalars::FitsInt32(localID))))
            {
                m_Diagnostics.ErrorAt(
                    m_File.displayPath, keyLine, ColumnOf(key), ObjectContext("instance", instance.id, "overrides"),
                    "an override is '<local id or path of the prefab's object>.<field>', not '" + text + "'");
                return;
            }
            SourceInstance::Override entry;
            // Exactly one of the two ways to name the object is filled in: localID 0, which is no
            // legal id, says that objectPath applies.
            entry.localID = byID ? static_cast<int32_t>(localID) : 0;
            entry.objectPath = byID ? std::string() : object;
            entry.fieldPath = text.substr(dot + 1);
            entry.value = value;
            entry.line = keyLine;
            entry.column = ColumnOf(key);
            instance.overrides.push_back(std::move(entry));
        }

        void ParseImport(const YAML::Node& node, int32_t line, SourceObject& object)
        {
            const int32_t importLine = LineOf(node, line);
            const std::string context = ObjectContext(object.className, object.localID, "import");
            if (m_Form != SourceForm::Project)
            {
                m_Diagnostics.Error(m_File.displayPath, importLine, context,
                                    "imports belong to source trees; a single object file spells its fields out");
                return;
            }
            // The map is written back to text, so the object holds it without depending on the
            // YAML document. importInPlace and importPath are alternatives, and importLine is set
            // for whichever succeeds.
            if (node.IsMap())
            {
                // Made by the importer from what the map says: no outside file.
                YAML::Emitter text;
                text << node;
                object.importInPlace = text.c_str();
                object.importLine = importLine;
                return;
            }
            std::string problem;
            if (!node.IsScalar())
                problem = std::string("expected a path below the source folder or a map of what to make, found ") +
                          DescribeNode(node);
            else
                problem = CheckImportPath(node.Scalar());
            // A refused import leaves the path and line unset, while the object itself is still
            // parsed, so its other mistakes show up in the same run.
            if (!problem.empty())
            {
                m_Diagnostics.Error(m_File.displayPath, importLine, context, problem);
                return;
            }
            object.importPath = node.Scalar();
            object.importLine = importLine;
        }

        SourceForm m_Form;
        ClassCatalog& m_Catalog;
        SourceFile& m_File;
        BuildDiagnostics& m_Diagnostics;
    };
} // namespace

// Applies one override to an object that already has its layout and values; object.layout must not
// be null. Walks the dotted path to the field, then parses the node over the value found there.
// True means that this call added no error, whatever was reported earlier.
bool ParseFieldOverride(const YAML::Node& node, int32_t line, const std::string& fieldPath, const SourceFile& file,
                        SourceObject& object, BuildDiagnostics& diagnostics)
{
    const size_t errorsBefore = diagnostics.ErrorCount();
    const FieldLayout* layout = &object.layout->root;
    FieldValue* value = &object.value;
    size_t start = 0;
    while (start <= fieldPath.size())
    {
        // For "m_Shadows.m_Type" the first round takes characters 0 to 8 and moves start to 10,
        // the second ends at 16, and start 17 ends the loop. Since the loop also runs at start ==
        // size, a trailing dot yields an empty name, which is reported as an unknown field.
        const size_t end = std::min(fieldPath.find('.', start), fieldPath.size());
        const std::string name = fieldPath.substr(start, end - start);
        // Only structures can be stepped into. A name behind a list or a plain value gives -1, so
        // single list elements cannot be overridden; the list is replaced as a whole.
        const int index = layout->shape == FieldShape::Structure ? layout->FindField(name) : -1;
        if (index < 0)
        {
            diagnostics.Error(file.displayPath, line, ObjectContext(object.className, object.localID, fieldPath),
                              "unknown field '" + name + "' of " + layout->typeName);
            return false;
        }
        // Layout and value move down together, so that the index found in one fits the items of
        // the other.
        layout = &layout->fields[static_cast<size_t>(index)];
        value = &value->items[static_cast<size_t>(index)];
        start = end + 1;
    }
    try
    {
        ValueParser parser(SourceForm::Project, file, diagnostics, object);
        // hasDefault is true because the object's current values serve as the defaults: overriding
        // a structure with some of its fields keeps the others. The full path is passed so that
        // enum names are found as they are for fields written in place.
        parser.Parse(node, LineOf(node, line), *layout, *value, true, fieldPath);
    }
    catch (const YAML::Exception& exception)
    {
        diagnostics.Error(file.displayPath, line, ObjectContext(object.className, object.localID, fieldPath),
                          "unreadable YAML: " + exception.msg);
    }
    return diagnostics.ErrorCount() == errorsBefore;
}

// Checks the spelling alone and does not touch the disk. Returns an empty text for an acceptable
// path, otherwise the message to report.
std::string CheckImportPath(const std::string& path)
{
    if (path.empty())
        return "the import names no file";
    if (path.front() == '/')
        return "the import '" + path + "' is an absolute path; name the file by its path below the source folder";
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return "the import '" + path + "' is not a '/'-separated path";
    size_t start = 0;
    // Goes through the parts between slashes, including an empty one at the end: "Art/" and
    // "Art//a.png" both fail on an empty part, and "Art/../a.png" fails on '..'. A name that
    // merely contains dots, such as "a..png", passes.
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, end - start);
        if (component == "..")
            return "the import '" + path + "' leaves the source folder ('..')";
        if (component.empty() || component == ".")
            return "the import '" + path + "' has an empty or '.' part";
        start = end + 1;
    }
    return std::string();
}

const SourceObject* SourceFile::Find(int32_t localID) const
{
    // The pointer leads into the objects vector, so it holds only until objects are added or
    // removed. The id of an unexpanded instance finds its placeholder.
    const auto found = localIDs.find(localID);
    return found != localIDs.end() ? &objects[found->second] : nullptr;
}

// Picks the MonoScript entries out of a loaded source and tells the catalog which class each id
// stands for. Entries that are malformed or have no usable id are passed over without a message,
// because the later parse of the same objects reports them.
static void RegisterScriptSources(const YAML::Node& root, const std::string& sourceName, ClassCatalog& catalog)
{
    const YAML::Node objects = root.IsMap() ? root["objects"] : YAML::Node();
    if (!objects.IsSequence())
        return;
    // Gives an empty text for a key that is missing or not a scalar, so an entry without a 'class'
    // simply fails the comparison with "MonoScript".
    auto text = [](const YAML::Node& entry, const char* key)
    {
        const YAML::Node node = entry[key];
        return node.IsDefined() && node.IsScalar() ? node.Scalar() : std::string();
    };
    for (const YAML::Node& entry : objects)
    {
        if (!entry.IsMap() || text(entry, "class") != "MonoScript")
            continue;
        int64_t id = 0;
        if (!SourceScalars::ParseWholeNumber(text(entry, "id"), id) || id < 1 ||
            id > std::numeric_limits<int32_t>::max())
            continue;
        ScriptIdentity script;
        script.className = text(entry, "m_ClassName");
        script.space = text(entry, "m_Namespace");
        script.assemblyName = text(entry, "m_AssemblyName");
        catalog.AddScriptSource(sourceName, static_cast<int32_t>(id), script);
    }
}

// For a source tree this has to run over the sources before ParseSourceText is called on them, as
// scripts are looked up across files. The text is loaded here separately from that parse.
void RegisterScriptSources(const std::string& text, const std::string& sourceName, ClassCatalog& catalog)
{
    try
    {
        RegisterScriptSources(YAML::Load(text), sourceName, catalog);
    }
    catch (const YAML::Exception&)
    {
        // The parse of the file reports it.
    }
}

bool ParseSourceText(const std::string& text, SourceForm form, ClassCatalog& catalog, SourceFile& file,
                     BuildDiagnostics& diagnostics)
{
    // The diagnostics may already hold errors from other sources, so success is the difference in
    // count, not a count of zero.
    const size_t errorsBefore = diagnostics.ErrorCount();
    YAML::Node root;
    try
    {
        root = YAML::Load(text);
    }
    catch (const YAML::Exception& exception)
    {
        diagnostics.Error(file.displayPath, exception.mark.line >= 0 ? exception.mark.line + 1 : 0, std::string(),
                          "not valid YAML: " + exception.msg);
        return false;
    }
    try
    {
        // A single object file names its own scripts; a source tree's are all registered before any is parsed.
        if (form == SourceForm::SingleFile)
        {
            // What an earlier text of the same name held is gone.
            catalog.ForgetScriptSourcesOf(file.name);
            RegisterScriptSources(root, file.name, catalog);
        }
        FileParser parser(form, catalog, file, diagnostics);
        parser.Parse(root);
    }
    catch (const YAML::Exception& exception)
    {
        diagnostics.Error(file.displayPath, exception.mark.line >= 0 ? exception.mark.line + 1 : 0, std::string(),
                          "unreadable YAML: " + exception.msg);
    }
    return diagnostics.ErrorCount() == errorsBefore;
}
