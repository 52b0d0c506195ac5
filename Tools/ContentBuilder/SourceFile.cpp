#include "Tools/ContentBuilder/SourceFile.h"

#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/SourceScalars.h"
#include "Tools/ContentBuilder/SourceShortForms.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <limits>
#include <set>

namespace
{
    constexpr const char* kScriptComponentClass = "MonoBehaviour";

    constexpr const char* kBinaryTag = "tag:yaml.org,2002:binary";
    constexpr const char* kBitsTag = "!bits";
    // A quoted scalar carries the non-specific tag "!", a plain one "?".
    constexpr const char* kQuotedTag = "!";

    int32_t LineOf(const YAML::Node& node, int32_t fallback)
    {
        if (!node.IsDefined() || node.IsNull())
            return fallback;
        const int line = node.Mark().line;
        return line >= 0 ? line + 1 : fallback;
    }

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
        if (node.Tag() == kBinaryTag)
            return DecodeBinary(node.Scalar(), bytes);
        bytes = node.Scalar();
        return true;
    }

    /// Parses the fields of one object against its class's layout.
    class ValueParser
    {
    public:
        ValueParser(SourceForm form, const SourceFile& file, BuildDiagnostics& diagnostics, const SourceObject& object)
            : m_Form(form), m_File(file), m_Diagnostics(diagnostics), m_Object(object)
        {
        }

        /// `hasDefault`: the value holds the class's default, so fields left out keep it; elements of lists have
        /// no default and must name every field.
        void Parse(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value, bool hasDefault,
                   const std::string& path)
        {
            value.line = line;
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
            ParseStructure(node, line, root, value, true, std::string(), true);
        }

    private:
        void Error(int32_t line, const std::string& path, const std::string& message)
        {
            m_Diagnostics.Error(m_File.displayPath, line, ObjectContext(m_Object.className, m_Object.localID, path),
                                message);
        }

        void ParseStructure(const YAML::Node& node, int32_t line, const FieldLayout& layout, FieldValue& value,
                            bool hasDefault, const std::string& path, bool isObject)
        {
            if (!node.IsMap() && node.IsScalar() && ShortForms::IsComponentEntry(m_Object.className, path, layout))
            {
                // Just the component's id: its class is filled in once every object is known.
                ParseReference(node, line, value.items[ShortForms::kComponentReference],
                               JoinFieldPath(path, layout.fields[ShortForms::kComponentReference].name));
                return;
            }
            if (!node.IsMap())
            {
                Error(line, path,
                      std::string("expected a mapping of the fields of ") + layout.typeName + ", found " +
                          DescribeNode(node));
                return;
            }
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
                if (isObject && (key == "class" || key == "id" || key == "import"))
                    continue;
                const int index = layout.FindField(key);
                const std::string fieldPath = JoinFieldPath(path, key);
                if (index < 0)
                {
                    Error(keyLine, fieldPath, "unknown field '" + key + "' of " + layout.typeName);
                    continue;
                }
                if (givenAt[static_cast<size_t>(index)] != 0)
                {
                    Error(keyLine, fieldPath,
                          "the field is given twice (first at line " +
                              std::to_string(givenAt[static_cast<size_t>(index)]) + ")");
                    continue;
                }
                givenAt[static_cast<size_t>(index)] = keyLine;
                Parse(it->second, LineOf(it->second, keyLine), layout.fields[static_cast<size_t>(index)],
                      value.items[static_cast<size_t>(index)], hasDefault, fieldPath);
            }
            if (hasDefault)
                return;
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
            if (!node.IsScalar() || !DecodeBinary(node.Scalar(), value.text))
                Error(line, path, std::string("expected !!binary base64 bytes, found ") + DescribeNode(node));
        }

        void ParseReference(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            value.isNamedReference = false;
            value.fileID = 0;
            value.pathID = 0;
            value.text.clear();
            if (node.IsNull())
                return;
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
            const size_t colon = text.rfind(':');
            const std::string idText = colon == std::string::npos ? text : text.substr(colon + 1);
            int64_t id = 0;
            if (!SourceScalars::ParseWholeNumber(idText, id) || id < 0 || id > std::numeric_limits<int32_t>::max())
            {
                Error(line, path, "expected a reference (an id, \"file:id\" or 0), found '" + text + "'");
                return;
            }
            if (colon != std::string::npos && colon == 0)
            {
                Error(line, path, "the reference '" + text + "' names no file before the ':'");
                return;
            }
            if (id == 0)
                return;
            value.isNamedReference = true;
            value.pathID = static_cast<int32_t>(id);
            if (colon != std::string::npos)
                value.text = text.substr(0, colon);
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
            if (ParseByName(node, line, value, path))
                return;
            if (node.Tag() == kBitsTag)
            {
                if (!SourceScalars::ParseBits(node.Scalar(), layout.byteSize, value.bits, error))
                    Error(line, path, error);
                return;
            }
            if (node.Tag() == kQuotedTag)
            {
                Error(line, path,
                      std::string("expected ") + SourceScalars::DescribeKind(layout) + ", found the quoted text \"" +
                          node.Scalar() + "\"");
                return;
            }
            if (!SourceScalars::ParseValue(node.Scalar(), layout, value.bits, error))
                Error(line, path, error);
        }

        /// A tag or layer by its name, or a component's class by its name. False when the field takes no name or
        /// the node is not one.
        bool ParseByName(const YAML::Node& node, int32_t line, FieldValue& value, const std::string& path)
        {
            if (ShortForms::IsNameField(m_Object.className, path))
            {
                if (node.Tag() != kQuotedTag)
                    return false;
                value.text = node.Scalar();
                value.isName = true;
                return true;
            }
            if (!ShortForms::IsComponentClassField(m_Object.className, path))
                return false;
            int64_t number = 0;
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
            m_File.objects.reserve(node.size());
            for (const YAML::Node& entry : node)
                ParseObject(entry, LineOf(entry, line));
        }

        void ParseObject(const YAML::Node& entry, int32_t line)
        {
            if (!entry.IsMap())
            {
                FileError(line,
                          std::string("an object is a mapping with 'class' and 'id', found ") + DescribeNode(entry));
                return;
            }
            if (entry["instance"].IsDefined())
            {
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
            if (!idNode.IsDefined() || !idNode.IsScalar() || !SourceScalars::ParseWholeNumber(idNode.Scalar(), id) ||
                id < 1 || id > std::numeric_limits<int32_t>::max())
            {
                FileError(LineOf(idNode, line),
                          "the " + object.className + " needs an 'id' from 1 to 2147483647, unique in the file");
                return;
            }
            object.localID = static_cast<int32_t>(id);
            const auto [existing, added] = m_File.localIDs.emplace(object.localID, m_File.objects.size());
            if (!added)
            {
                m_Diagnostics.Error(m_File.displayPath, LineOf(idNode, line),
                                    ObjectContext(object.className, object.localID),
                                    "duplicate id " + std::to_string(id) + " (also used at line " +
                                        std::to_string(m_File.objects[existing->second].line) + ")");
                return;
            }

            if (const YAML::Node importNode = entry["import"]; importNode.IsDefined())
                ParseImport(importNode, line, object);

            // The built-in script objects (the GUI skin) run the engine's scripts: a build without script
            // assemblies has no scripts to run them with, so it leaves them out.
            if (object.className == kScriptComponentClass && m_File.name == DataFolderNames::kBuiltinResourcesList &&
                !m_Catalog.HasScriptAssemblies())
            {
                m_File.localIDs.erase(object.localID);
                return;
            }

            object.classID = ClassCatalog::ClassIDForName(object.className);
            std::string reason;
            int32_t reasonLine = LineOf(classNode, line);
            std::string reasonField;
            if (object.classID < 0)
                reason = "unknown class '" + object.className + "'";
            else if (object.className == kScriptComponentClass)
            {
                // Laid out by its script: the fields are the engine's and then the script's own.
                const YAML::Node scriptNode = entry["m_Script"];
                reasonField = "m_Script";
                reasonLine = LineOf(scriptNode, line);
                object.layout = FindScriptLayout(scriptNode, reason);
            }
            else
                object.layout = m_Catalog.Find(object.classID, reason);
            if (object.layout == nullptr)
                m_Diagnostics.Error(m_File.displayPath, reasonLine,
                                    ObjectContext(object.className, object.localID, reasonField), reason);
            else
            {
                object.value = object.layout->defaults;
                object.value.line = line;
                ValueParser parser(m_Form, m_File, m_Diagnostics, object);
                parser.ParseObjectFields(entry, line, object.layout->root, object.value);
            }
            // Kept even when broken, so references to it do not also report it as missing.
            m_File.objects.push_back(std::move(object));
        }

        /// The layout of the script a component's "m_Script" names: a local ID, or "source:ID" of another file.
        const ClassLayout* FindScriptLayout(const YAML::Node& scriptNode, std::string& reason)
        {
            if (!scriptNode.IsDefined() || !scriptNode.IsScalar())
            {
                reason = "a MonoBehaviour names its script (a MonoScript) in m_Script";
                return nullptr;
            }
            std::string sourceName = m_File.name;
            std::string idText = scriptNode.Scalar();
            if (const size_t colon = idText.rfind(':'); colon != std::string::npos)
            {
                sourceName = idText.substr(0, colon);
                idText = idText.substr(colon + 1);
            }
            int64_t id = 0;
            const ScriptIdentity* script = nullptr;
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
                    FieldLayout reference;
                    reference.shape = FieldShape::Reference;
                    ValueParser parser(m_Form, m_File, m_Diagnostics, placeholder);
                    parser.Parse(it->second, LineOf(it->second, keyLine), reference, instance.parent, true, "parent");
                }
                else if (key == "overrides" && it->second.IsMap())
                {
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
            const size_t dot = text.find('.');
            int64_t localID = 0;
            if (dot == std::string::npos || dot + 1 == text.size() ||
                !SourceScalars::ParseWholeNumber(text.substr(0, dot), localID) || localID < 1 ||
                !SourceScalars::FitsInt32(localID))
            {
                m_Diagnostics.Error(m_File.displayPath, keyLine, ObjectContext("instance", instance.id, "overrides"),
                                    "an override is '<local id of the prefab>.<field>', not '" + text + "'");
                return;
            }
            instance.overrides.push_back({static_cast<int32_t>(localID), text.substr(dot + 1), value, keyLine});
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

bool ParseFieldOverride(const YAML::Node& node, int32_t line, const std::string& fieldPath, const SourceFile& file,
                        SourceObject& object, BuildDiagnostics& diagnostics)
{
    const size_t errorsBefore = diagnostics.ErrorCount();
    const FieldLayout* layout = &object.layout->root;
    FieldValue* value = &object.value;
    size_t start = 0;
    while (start <= fieldPath.size())
    {
        const size_t end = std::min(fieldPath.find('.', start), fieldPath.size());
        const std::string name = fieldPath.substr(start, end - start);
        const int index = layout->shape == FieldShape::Structure ? layout->FindField(name) : -1;
        if (index < 0)
        {
            diagnostics.Error(file.displayPath, line, ObjectContext(object.className, object.localID, fieldPath),
                              "unknown field '" + name + "' of " + layout->typeName);
            return false;
        }
        layout = &layout->fields[static_cast<size_t>(index)];
        value = &value->items[static_cast<size_t>(index)];
        start = end + 1;
    }
    try
    {
        ValueParser parser(SourceForm::Project, file, diagnostics, object);
        parser.Parse(node, LineOf(node, line), *layout, *value, true, fieldPath);
    }
    catch (const YAML::Exception& exception)
    {
        diagnostics.Error(file.displayPath, line, ObjectContext(object.className, object.localID, fieldPath),
                          "unreadable YAML: " + exception.msg);
    }
    return diagnostics.ErrorCount() == errorsBefore;
}

std::string CheckImportPath(const std::string& path)
{
    if (path.empty())
        return "the import names no file";
    if (path.front() == '/')
        return "the import '" + path + "' is an absolute path; name the file by its path below the source folder";
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return "the import '" + path + "' is not a '/'-separated path";
    size_t start = 0;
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
    const auto found = localIDs.find(localID);
    return found != localIDs.end() ? &objects[found->second] : nullptr;
}

static void RegisterScriptSources(const YAML::Node& root, const std::string& sourceName, ClassCatalog& catalog)
{
    const YAML::Node objects = root.IsMap() ? root["objects"] : YAML::Node();
    if (!objects.IsSequence())
        return;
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
            RegisterScriptSources(root, file.name, catalog);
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
