/*
 * Turns parsed source objects into the bytes of a serialized object file. For a single file, text
 * is parsed into a SourceFile, its short forms are resolved, its named references become file and
 * path IDs, and each object is then encoded into one writer. References have to be settled before
 * encoding, which takes the values as they then stand. Problems are gathered in the shared
 * BuildDiagnostics, and the error count is compared between stages, so one run can report several
 * errors and still stop before the next stage. EncodeSourceObject can also move an object's
 * streamed bytes into a separate image.
 */
#include "Tools/ContentBuilder/ObjectFileBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/ContentBuilder/SourceShortForms.h"
#include "Tools/ContentBuilder/StripFieldChecks.h"
#include "Tools/ContentBuilder/TerrainFieldChecks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Returns an empty string when the target fits, otherwise the rest of a sentence for the error. A
// target of a derived class fits too. `targetLayout` may be null, which counts as having no
// script.
std::string CheckReferenceTarget(const FieldLayout& reference, int32_t targetClassID, int32_t targetID,
                                 const ClassLayout* targetLayout)
{
    // A negative class ID marks a class this build does not have; it skips the inheritance test,
    // and every target is then refused with a message of its own.
    if (reference.referencedClassID >= 0 && Object::IsDerivedFromClassID(targetClassID, reference.referencedClassID))
    {
        if (reference.referencedScriptClass.empty())
            return std::string();
        // The expected script class may stand anywhere in the chain, so a script derived from it
        // is accepted. The front of the chain is what the message names as the script the target
        // runs.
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

namespace
{
    constexpr size_t kStreamingImageAlignment = 16;

    /// Where the top-level field `index` starts in the encoding of `value`: the length of the fields before it.
    bool TopLevelFieldOffset(const FieldLayout& root, const FieldValue& value, size_t index, size_t& offset)
    {
        // Finds the offset by encoding a shortened object: for index 2, only fields 0 and 1.
        // Padding between those fields is thus counted just as in the full encoding.
        FieldLayout prefixLayout = root;
        prefixLayout.fields.resize(index);
        // The root's own closing alignment belongs after its last field; left on, it could add
        // padding to the offset.
        prefixLayout.alignAfter = false;
        FieldValue prefix;
        // Needs at least `index` items. EncodeSourceObject makes sure of it by comparing the
        // number of items with the number of fields.
        prefix.items.assign(value.items.begin(), value.items.begin() + static_cast<std::ptrdiff_t>(index));
        std::vector<uint8_t> bytes;
        std::string error;
        if (!EncodeFieldValue(prefixLayout, prefix, bytes, error))
            return false;
        offset = bytes.size();
        return true;
    }

    // Little-endian whatever the host: 0x01020304 is appended as 04 03 02 01.
    void AppendUInt32(std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }

    /// Moves the streamed bytes into the image: the field's empty count (4 bytes at `offset`) becomes the bytes'
    /// size and their offset in the image, which the engine reads there instead of the field when the file has an
    /// image.
    bool StreamIntoImage(const std::vector<uint8_t>& data, size_t offset, std::vector<uint8_t>& bytes,
                         std::vector<uint8_t>& image, std::string& error)
    {
        // The four bytes must be the zero count of a block encoded empty. The range test comes
        // first so that the reads stay inside `bytes`; a wrong offset is refused here instead of
        // cutting into another field.
        if (offset + 4 > bytes.size() || bytes[offset] != 0 || bytes[offset + 1] != 0 || bytes[offset + 2] != 0 ||
            bytes[offset + 3] != 0)
        {
            error = "the streamed field is not an empty block where the object keeps it";
            return false;
        }
        // Rounds up to the next multiple of 16: an image of 20 bytes gives 35 / 16 * 16 = 32, and
        // one of 32 bytes stays at 32.
        const size_t start =
            (image.size() + kStreamingImageAlignment - 1) / kStreamingImageAlignment * kStreamingImageAlignment;
        // Size and offset are both stored in 32 bits, and bounding the end bounds both. The test
        // runs before the image is touched, so a refusal leaves it as it was.
        if (start + data.size() > UINT32_MAX)
        {
            error = "the streaming resource image would grow beyond 4 GB";
            return false;
        }
        image.resize(start, 0);
        image.insert(image.end(), data.begin(), data.end());
        std::vector<uint8_t> location;
        AppendUInt32(location, static_cast<uint32_t>(data.size()));
        AppendUInt32(location, static_cast<uint32_t>(start));
        // Four bytes go out and eight come in, the size before the offset, so the object grows by
        // four and the fields behind move up by four. Offsets taken earlier no longer hold for
        // them.
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), location.begin(), location.end());
        return true;
    }
} // namespace

// Checks the trees as well as the alpha textures, independently, so one object can give two
// errors. Nothing is returned; the caller sees a failure in the error count. A problem without a
// line of its own is reported at the object's line.
void ReportTerrainAlphaTextures(const SourceFile& file, const SourceObject& object, BuildDiagnostics& diagnostics)
{
    TerrainFieldProblem problem;
    if (!CheckTerrainAlphaTextures(file, object, problem))
        diagnostics.Error(file.displayPath, problem.line != 0 ? problem.line : object.line,
                          ObjectContext(object.className, object.localID, problem.field), problem.error);
    TerrainFieldProblem trees;
    if (!CheckTerrainTrees(object, trees))
        diagnostics.Error(file.displayPath, trees.line != 0 ? trees.line : object.line,
                          ObjectContext(object.className, object.localID, trees.field), trees.error);
}

// Encodes one object, has the engine read it back, moves streamed bytes out if there is an image,
// and hands the result to the writer. The object's layout must be set. A null `streamingImage`
// keeps streamed bytes in their field.
bool EncodeSourceObject(const SourceFile& file, const SourceObject& object, int32_t pathID, ClassCatalog& catalog,
                        BuildDiagnostics& diagnostics, SerializedFileWriter& writer,
                        std::vector<uint8_t>* streamingImage)
{
    const ClassLayout& layout = *object.layout;
    const std::string context = ObjectContext(object.className, object.localID);

    // Streamed bytes stay out of the object when there is an image to hold them, and in the field otherwise.
    const FieldValue* value = &object.value;
    // The source object is const, so the streamed bytes go into a copy, to which `value` then
    // points. The copy is declared at this level because `value` is used to the end of the
    // function.
    FieldValue withStreamedField;
    int streamedIndex = -1;
    if (!object.streamedField.empty())
    {
        streamedIndex = layout.root.FindField(object.streamedField);
        // The item count is compared as well, since the field's index is used on the items below
        // and in TopLevelFieldOffset.
        if (streamedIndex < 0 || layout.root.fields[static_cast<size_t>(streamedIndex)].shape != FieldShape::Bytes ||
            object.value.items.size() != layout.root.fields.size())
        {
            diagnostics.Error(file.displayPath, object.line, context,
                              "the streamed field '" + object.streamedField + "' is no byte block of " +
                                  object.className);
            return false;
        }
        withStreamedField = object.value;
        FieldValue& field = withStreamedField.items[static_cast<size_t>(streamedIndex)];
        // Clearing makes the block encode as a zero count, which StreamIntoImage later looks for
        // and replaces.
        if (streamingImage != nullptr)
            field.text.clear();
        else
            field.text.assign(object.streamedData.begin(), object.streamedData.end());
        value = &withStreamedField;
    }

    StripFieldProblem problem;
    if (!CheckStripFields(object, problem))
    {
        diagnostics.Error(file.displayPath, problem.line != 0 ? problem.line : object.line,
                          ObjectContext(object.className, object.localID, problem.field), problem.error);
        return false;
    }

    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeFieldValue(layout.root, *value, bytes, error))
    {
        diagnostics.Error(file.displayPath, object.line, context, error);
        return false;
    }

    std::vector<uint8_t> rewritten;
    // Runs while the bytes still follow the type description. Once the block has become a size and
    // an image offset, they no longer match the layout that is checked here.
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
            // Finds the first differing byte. If one buffer is merely a shorter start of the
            // other, the offset is the shorter one's length.
            const auto differ = std::mismatch(bytes.begin(), bytes.end(), rewritten.begin(), rewritten.end());
            const size_t offset = static_cast<size_t>(differ.first - bytes.begin());
            std::string field;
            int32_t line = object.line;
            if (!FindFieldAtOffset(layout.root, *value, offset, field, line) || line == 0)
                line = object.line;
            // Only a warning: the build goes on with the bytes it encoded, not with the engine's
            // rewritten ones.
            diagnostics.Warning(file.displayPath, line, ObjectContext(object.className, object.localID, field),
                                "the engine keeps this value differently when it reads it");
            break;
        }
    }
    if (streamedIndex >= 0 && streamingImage != nullptr)
    {
        size_t offset = 0;
        // The offset is measured on `value`, the same data `bytes` was encoded from, with the
        // block already emptied.
        if (!TopLevelFieldOffset(layout.root, *value, static_cast<size_t>(streamedIndex), offset) ||
            !StreamIntoImage(object.streamedData, offset, bytes, *streamingImage, error))
        {
            // TopLevelFieldOffset keeps its encoding error to itself, so `error` is empty when
            // that step fails and the general text is used.
            diagnostics.Error(file.displayPath, object.line,
                              ObjectContext(object.className, object.localID, object.streamedField),
                              error.empty() ? std::string("the streamed field cannot be located") : error);
            return false;
        }
    }
    return writer.AddObjectData(pathID, static_cast<int16_t>(object.classID), std::move(bytes));
}

namespace
{
    // File IDs count from 1, as 0 means the file itself. With an empty list, "a" gets 1, "b" gets
    // 2 and a second "a" gets 1 again. New paths are only appended, so IDs already given stay
    // valid.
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

// Changes `source`: references are resolved in place and new externals are appended. `bytes` stays
// empty when a step before the final write fails.
bool BuildSingleObjectFile(SourceFile& source, ClassCatalog& catalog, BuildDiagnostics& diagnostics,
                           std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // The diagnostics may already hold errors from earlier work, so only an increase counts as a
    // failure here.
    const size_t errorsBefore = diagnostics.ErrorCount();
    if (!ResolveShortForms(source, TagAndLayerNames::ForFile(source), nullptr, diagnostics))
        return false;
    for (SourceObject& object : source.objects)
    {
        if (object.layout == nullptr)
            continue;
        ReportTerrainAlphaTextures(source, object, diagnostics);
        ForEachReference(object.layout->root, object.value,
                         [&](const FieldLayout& reference, FieldValue& value, const std::string& path)
                         {
                             if (!value.isNamedReference)
                                 return;
                             // Cleared so that another walk over the same source would leave the
                             // reference alone.
                             value.isNamedReference = false;
                             if (!value.text.empty())
                             {
                                 // The path becomes a file ID and the path ID stays as parsed. The
                                 // other file is not opened, so neither the target's existence nor
                                 // its class is checked.
                                 value.fileID = ExternalFileID(source.externals, value.text);
                                 value.text.clear();
                                 return;
                             }
                             const std::string context = ObjectContext(object.className, object.localID, path);
                             const SourceObject* target = source.Find(value.pathID);
                             // A reference without a file must name an object of this source, and
                             // the target's class is checked only if it has a layout.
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
    // Tested after the whole loop, so the bad references of all objects are reported in one run
    // before any object is encoded.
    if (diagnostics.ErrorCount() != errorsBefore)
        return false;

    SerializedFileWriter writer;
    // Added in list order, because ExternalFileID numbered the references by their position.
    for (const ExternalReference& reference : source.externals)
        writer.AddExternalReference(reference);
    // An object's local id becomes its path ID, which is why references within the file need no
    // renumbering. No image is passed, so streamed bytes stay in their fields.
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
    // Local to the call, so the in-place changes of BuildSingleObjectFile reach nothing of the
    // caller's. The display path serves both as the file's name and as the place that errors point
    // to.
    SourceFile source;
    source.displayPath = displayPath;
    source.name = displayPath;
    if (!ParseSourceText(text, SourceForm::SingleFile, catalog, source, diagnostics))
        return false;
    return BuildSingleObjectFile(source, catalog, diagnostics, bytes);
}
