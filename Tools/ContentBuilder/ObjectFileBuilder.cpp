#include "Tools/ContentBuilder/ObjectFileBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/ContentBuilder/SourceShortForms.h"

#include <algorithm>

std::string CheckReferenceTarget(const FieldLayout& reference, int32_t targetClassID, int32_t targetID,
                                 const ClassLayout* targetLayout)
{
    if (reference.referencedClassID >= 0 && Object::IsDerivedFromClassID(targetClassID, reference.referencedClassID))
    {
        if (reference.referencedScriptClass.empty())
            return std::string();
        const std::vector<std::string>* chain = targetLayout != nullptr ? &targetLayout->scriptClassChain : nullptr;
        if (chain != nullptr &&
            std::find(chain->begin(), chain->end(), reference.referencedScriptClass) != chain->end())
            return std::string();
        return "expects a script component of " + reference.referencedScriptClass + ", but " +
               std::to_string(targetID) + " runs " +
               (chain != nullptr && !chain->empty() ? chain->front() : std::string("no script"));
    }
    const std::string target = std::to_string(targetID) + " is a " + Object::ClassIDToString(targetClassID);
    if (reference.referencedClassID < 0)
        return "expects a " + reference.referencedClassName + ", a class this build does not have, but " + target;
    return "expects a " + reference.referencedClassName + ", but " + target;
}

bool EncodeSourceObject(const SourceFile& file, const SourceObject& object, int32_t pathID, ClassCatalog& catalog,
                        BuildDiagnostics& diagnostics, SerializedFileWriter& writer)
{
    const ClassLayout& layout = *object.layout;
    const std::string context = ObjectContext(object.className, object.localID);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeFieldValue(layout.root, object.value, bytes, error))
    {
        diagnostics.Error(file.displayPath, object.line, context, error);
        return false;
    }

    std::vector<uint8_t> rewritten;
    switch (catalog.ReadBack(layout, bytes, rewritten))
    {
        case ReadBackResult::Same:
            break;
        case ReadBackResult::Unreadable:
            diagnostics.Error(file.displayPath, object.line, context,
                              "the engine does not read back exactly the bytes built from the type description of " +
                                  object.className + "; its transfer and its type tree disagree");
            return false;
        case ReadBackResult::Changed:
        {
            const auto differ = std::mismatch(bytes.begin(), bytes.end(), rewritten.begin(), rewritten.end());
            const size_t offset = static_cast<size_t>(differ.first - bytes.begin());
            std::string field;
            int32_t line = object.line;
            if (!FindFieldAtOffset(layout.root, object.value, offset, field, line) || line == 0)
                line = object.line;
            diagnostics.Warning(file.displayPath, line, ObjectContext(object.className, object.localID, field),
                                "the engine keeps this value differently when it reads it");
            break;
        }
    }
    return writer.AddObjectData(pathID, static_cast<int16_t>(object.classID), std::move(bytes));
}

namespace
{
    int32_t ExternalFileID(std::vector<ExternalReference>& externals, const std::string& pathName)
    {
        for (size_t i = 0; i < externals.size(); i++)
        {
            if (externals[i].pathName == pathName)
                return static_cast<int32_t>(i + 1);
        }
        ExternalReference reference;
        reference.pathName = pathName;
        externals.push_back(reference);
        return static_cast<int32_t>(externals.size());
    }
} // namespace

bool BuildSingleObjectFile(SourceFile& source, ClassCatalog& catalog, BuildDiagnostics& diagnostics,
                           std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const size_t errorsBefore = diagnostics.ErrorCount();
    if (!ResolveShortForms(source, TagAndLayerNames::ForFile(source), nullptr, diagnostics))
        return false;
    for (SourceObject& object : source.objects)
    {
        if (object.layout == nullptr)
            continue;
        ForEachReference(object.layout->root, object.value,
                         [&](const FieldLayout& reference, FieldValue& value, const std::string& path)
                         {
                             if (!value.isNamedReference)
                                 return;
                             value.isNamedReference = false;
                             if (!value.text.empty())
                             {
                                 value.fileID = ExternalFileID(source.externals, value.text);
                                 value.text.clear();
                                 return;
                             }
                             const std::string context = ObjectContext(object.className, object.localID, path);
                             const SourceObject* target = source.Find(value.pathID);
                             if (target == nullptr)
                             {
                                 diagnostics.Error(source.displayPath, value.line, context,
                                                   "reference " + std::to_string(value.pathID) +
                                                       " names no object in this file");
                                 return;
                             }
                             if (target->layout == nullptr)
                                 return;
                             const std::string wrong =
                                 CheckReferenceTarget(reference, target->classID, value.pathID, target->layout);
                             if (!wrong.empty())
                                 diagnostics.Error(source.displayPath, value.line, context, wrong);
                             value.fileID = 0;
                         });
    }
    if (diagnostics.ErrorCount() != errorsBefore)
        return false;

    SerializedFileWriter writer;
    for (const ExternalReference& reference : source.externals)
        writer.AddExternalReference(reference);
    for (const SourceObject& object : source.objects)
        EncodeSourceObject(source, object, object.localID, catalog, diagnostics, writer);
    if (diagnostics.ErrorCount() != errorsBefore)
        return false;
    if (!writer.WriteToMemory(bytes))
    {
        diagnostics.Error(source.displayPath, 0, std::string(), "the object file cannot be written");
        return false;
    }
    return true;
}

bool BuildSingleObjectFileFromText(const std::string& text, const std::string& displayPath, ClassCatalog& catalog,
                                   BuildDiagnostics& diagnostics, std::vector<uint8_t>& bytes)
{
    SourceFile source;
    source.displayPath = displayPath;
    source.name = displayPath;
    if (!ParseSourceText(text, SourceForm::SingleFile, catalog, source, diagnostics))
        return false;
    return BuildSingleObjectFile(source, catalog, diagnostics, bytes);
}
