#include "Tools/ContentBuilder/SourceFile.h"

#include "Tools/ContentBuilder/SourceScalars.h"

#include <yaml-cpp/yaml.h>

#include <limits>
#include <set>

namespace
{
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
                if (isObject && (key == "class" || key == "id"))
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

            object.classID = ClassCatalog::ClassIDForName(object.className);
            std::string reason;
            if (object.classID < 0)
                reason = "unknown class '" + object.className + "'";
            else
                object.layout = m_Catalog.Find(object.classID, reason);
            if (object.layout == nullptr)
                m_Diagnostics.Error(m_File.displayPath, LineOf(classNode, line),
                                    ObjectContext(object.className, object.localID), reason);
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

        SourceForm m_Form;
        ClassCatalog& m_Catalog;
        SourceFile& m_File;
        BuildDiagnostics& m_Diagnostics;
    };
} // namespace

const SourceObject* SourceFile::Find(int32_t localID) const
{
    const auto found = localIDs.find(localID);
    return found != localIDs.end() ? &objects[found->second] : nullptr;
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
