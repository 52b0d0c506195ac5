/*
 * Turns the bytes of an object file into source text in three stages. The engine's reader opens
 * the bytes in memory, then the stored bytes of the objects are decoded by their class layouts
 * into value trees, and last the emitted entries, which only point into those trees, are shortened
 * and printed. The hand-written form runs two more passes, which may replace one stored field of
 * an object with a friendlier key. Such a replacement is made only where a check shows that the
 * stored value can be found again from the new spelling. An error in any object fails the whole
 * dump, but only after the other objects have been tried.
 */
#include "Tools/ContentBuilder/ObjectFileDump.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/ContentBuilder/NetworkPrefabKey.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/SourceEmitter.h"
#include "Tools/ContentBuilder/SourceScalars.h"
#include "Tools/ContentBuilder/SourceShortForms.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace
{
    // The block size of memory-backed object files.
    constexpr size_t kMemoryBlockSize = 102400;

    // Owns the decoded value of one object. The emitted entries keep pointers to `value` and to
    // the layout's root, so these objects must stay in place until the text has been printed.
    struct DumpedObject
    {
        std::string className;
        int32_t pathID = 0;
        const ClassLayout* layout = nullptr;
        FieldValue value;
    };
} // namespace

namespace
{
    // Finds the layout of a script component in two steps: the stored bytes give a reference to a
    // script asset, and that asset's identity gives the layout. Returns null with `reason` set
    // when the reference cannot be read or leads to no script.
    const ClassLayout* ScriptLayout(const std::vector<uint8_t>& fileBytes, const SerializedFile& file,
                                    const std::vector<uint8_t>& stored, ClassCatalog& catalog, std::string& reason)
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        if (!catalog.ReadStoredScript(stored, fileID, pathID))
        {
            reason = "the stored bytes hold no script reference";
            return nullptr;
        }
        ScriptIdentity script;
        const std::vector<ExternalReference>& externals = file.GetExternalReferences();
        const ScriptIdentity* found = nullptr;
        // File ID 0 means this very file, and higher IDs count the external references from 1, so
        // file ID 2 reads `externals[1]`. A negative ID or one past the end of the list matches
        // neither branch and leaves `found` null.
        if (fileID == 0 && catalog.ReadScriptOfObjectFile(fileBytes, pathID, script))
            found = &script;
        else if (fileID > 0 && static_cast<size_t>(fileID) <= externals.size())
            found = catalog.FindScriptSource(externals[static_cast<size_t>(fileID) - 1].pathName, pathID);
        if (found == nullptr)
        {
            reason = "its script (" + std::to_string(fileID) + ", " + std::to_string(pathID) +
                     ") is no script asset of this file or of one beside it";
            return nullptr;
        }
        return catalog.FindScript(*found, reason);
    }

    std::string TextField(const EmittedObject& object, const char* name)
    {
        // The items of a decoded object run parallel to the fields of its layout, so a field's
        // index serves for both. A class without the field gives an empty string.
        const int index = object.layout->FindField(name);
        return index >= 0 ? object.value->items[static_cast<size_t>(index)].text : std::string();
    }

    /// Script components whose script asset is the file's own first one of their class name the class in
    /// `script:`, by the shortest spelling that the catalog resolves to that class.
    void ScriptsByClass(std::vector<EmittedObject>& objects, ClassCatalog& catalog)
    {
        // Keyed by path ID, so walking the map meets the scripts in rising ID order. The search
        // for the first script of a class below relies on that order.
        std::map<int32_t, ScriptIdentity> scripts;
        for (const EmittedObject& object : objects)
        {
            if (object.className != "MonoScript")
                continue;
            ScriptIdentity script;
            script.className = TextField(object, "m_ClassName");
            script.space = TextField(object, "m_Namespace");
            script.assemblyName = TextField(object, "m_AssemblyName");
            scripts.emplace(object.id, script);
        }
        for (EmittedObject& object : objects)
        {
            // The index stays -1 for other classes and for a layout without the field, so one test
            // turns both away.
            const int index = object.className == "MonoBehaviour" ? object.layout->FindField("m_Script") : -1;
            if (index < 0 || object.layout->fields[static_cast<size_t>(index)].shape != FieldShape::Reference)
                continue;
            const FieldValue& reference = object.value->items[static_cast<size_t>(index)];
            // Only a reference within this file can match a script collected above. The search in
            // `storedPairs` further down compares addresses, not contents, so it works only while
            // the value tree is the same one that the list was filled from.
            const auto found = reference.fileID == 0 ? scripts.find(reference.pathID) : scripts.end();
            if (found == scripts.end() ||
                std::find(object.storedPairs.begin(), object.storedPairs.end(), &reference) != object.storedPairs.end())
                continue;
            // The builder takes the file's first script asset of the class.
            const auto first = std::find_if(scripts.begin(), scripts.end(),
                                            [&](const auto& entry) { return entry.second == found->second; });
            // With equal script identities under path IDs 5 and 9, a component that refers to 9
            // keeps its stored reference, because the class name alone would lead back to 5.
            if (first->first != found->first)
                continue;
            // The spellings go from the bare class name over the full name to the full name behind
            // its assembly, as in "Main:" followed by the full name. The first that resolves to
            // exactly this identity wins, so a bare name that resolves to another class is passed
            // over. If none resolves, the field stays as stored.
            const ScriptIdentity& script = found->second;
            for (const std::string& spelling :
                 {script.className, script.FullName(), script.assemblyName + ":" + script.FullName()})
            {
                ScriptIdentity resolved;
                std::string reason;
                if (!catalog.FindScriptByName(spelling, resolved, reason) || !(resolved == script))
                    continue;
                object.rewrittenField = index;
                object.rewrittenKey = "script";
                // Letters, digits, '_' and '.' are written without formatting. The assembly
                // spelling contains a ':' and so goes through `FormatText`. The cast is needed
                // because `isalnum` is undefined for negative char values.
                const bool plain = std::all_of(
                    spelling.begin(), spelling.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
                object.rewrittenValue = plain ? spelling : SourceScalars::FormatText(spelling);
                break;
            }
        }
    }

    /// A network manager's prefab map as `networkPrefabs`, the list of its prefabs as "file:id", where the builder
    /// gives back exactly this map: every prefab named through an external reference of its own whose path is the
    /// one its key was derived from. A map built into a data folder names the built files, whose paths give other
    /// keys, and stays as it is stored.
    void PrefabMapAsList(std::vector<EmittedObject>& objects, const std::vector<ExternalReference>& externals)
    {
        // Counts how often a path occurs among the external references. A path listed twice could
        // not tell which of the two a map entry meant, so only a count of 1 is accepted below.
        std::map<std::string, int> uses;
        for (const ExternalReference& external : externals)
            uses[external.pathName]++;
        for (EmittedObject& object : objects)
        {
            // An object has room for one rewritten field, so one that already has a rewrite is
            // left alone.
            const int index = object.className == "NetworkManager" ? object.layout->FindField("m_AssetToPrefab") : -1;
            if (index < 0 || object.rewrittenField >= 0 ||
                object.layout->fields[static_cast<size_t>(index)].shape != FieldShape::List)
                continue;
            const FieldValue& map = object.value->items[static_cast<size_t>(index)];
            if (map.items.empty())
                continue;
            std::set<std::string> listed;
            // Any entry that fails a check ends the loop early and leaves this count short of the
            // map's size. With three entries of which the second fails, it stays at 1 and the
            // whole map is kept as stored; a map is never listed in part.
            size_t accepted = 0;
            std::string text;
            for (const FieldValue& entry : map.items)
            {
                // An entry must be a pair whose first half has four items, since these are
                // compared with the four words of the key further down.
                if (entry.items.size() != 2 || entry.items[0].items.size() != 4)
                    break;
                const FieldValue& reference = entry.items[1];
                // File ID 1 is `externals[0]`. For ID 0 the subtraction wraps to a huge index,
                // which is harmless because the test for IDs below 1 comes before any use of it.
                const size_t file = static_cast<size_t>(reference.fileID) - 1;
                if (reference.fileID < 1 || file >= externals.size() || reference.pathID < 1 ||
                    std::find(object.storedPairs.begin(), object.storedPairs.end(), &reference) !=
                        object.storedPairs.end())
                    break;
                const std::string& path = externals[file].pathName;
                // The insert fails for a path that an earlier entry of this map already used, so
                // two entries can never share a prefab file.
                if (path.empty() || uses[path] != 1 || !listed.insert(path).second)
                    break;
                // The list does not carry the key, so the key derived from the path has to equal
                // the stored one in all four words.
                const std::array<uint32_t, 4> key = NetworkPrefabKey(path);
                bool same = true;
                for (size_t word = 0; word < key.size(); ++word)
                    same = same && entry.items[0].items[word].bits == key[word];
                if (!same)
                    break;
                // The list's entries are read as plain text: a path that is no text (written as binary) keeps the
                // map as it is stored.
                const std::string written = SourceScalars::FormatText(path + ":" + std::to_string(reference.pathID));
                if (written.rfind("!!binary", 0) == 0)
                    break;
                ++accepted;
                text += (text.empty() ? "" : ", ") + written;
            }
            if (accepted != map.items.size())
                continue;
            object.rewrittenField = index;
            object.rewrittenKey = "networkPrefabs";
            object.rewrittenValue = "[" + text + "]";
        }
    }
} // namespace

// Leaves `text` empty on failure, since it is cleared at the start and filled only by the last
// step. Warnings about left-out entries do not make the dump fail.
bool DumpObjectFile(const std::vector<uint8_t>& bytes, const std::string& displayPath, ClassCatalog& catalog,
                    BuildDiagnostics& diagnostics, std::string& text, DumpForm form)
{
    // A file named without a folder lies in the working directory, beside the files it refers to.
    const std::filesystem::path folder = std::filesystem::path(displayPath).parent_path();
    catalog.SetObjectFileFolder(folder.empty() ? std::string(".") : folder.string());
    text.clear();
    std::vector<uint8_t*> blocks;
    uint8_t* data = const_cast<uint8_t*>(bytes.data());
    // The blocks point into `bytes` without copying it, so `bytes` must outlive `file`. For 250000
    // bytes they start at 0, 102400 and 204800, and the last one is shorter than the block size;
    // the total length passed along marks where the data ends.
    for (size_t start = 0; start < bytes.size(); start += kMemoryBlockSize)
        blocks.push_back(data + start);
    SerializedFile file;
    if (!file.InitFromMemory(blocks, bytes.size(), 0, 0))
    {
        diagnostics.Error(displayPath, 0, std::string(), "the engine does not accept this object file");
        return false;
    }
    if (file.IsSwapped())
    {
        diagnostics.Error(displayPath, 0, std::string(), "the file's objects are big-endian, which nothing reads");
        return false;
    }

    // An object that streams its data holds the data's place in this image instead of the data.
    std::error_code ec;
    // The name is used only to explain a decoding failure below. A missing image leaves it empty
    // and is no error.
    const std::filesystem::path imagePath(displayPath + kStreamingImageSuffix);
    const std::string streamingImage =
        std::filesystem::is_regular_file(imagePath, ec) ? imagePath.filename().string() : std::string();

    // The collector may already hold errors from earlier work, so success is judged by whether the
    // count grows during this call.
    const size_t errorsBefore = diagnostics.ErrorCount();
    // A deque keeps its elements in place while it grows at the end, and removing the last one
    // after a failed decode does not disturb the others.
    std::deque<DumpedObject> objects;
    std::vector<uint8_t> stored;
    for (const ObjectTableEntry& entry : file.GetObjectTable())
    {
        const std::string context = "object " + std::to_string(entry.pathID);
        // Compares addresses: a lookup by path ID returns one entry, and another entry with the
        // same ID is a duplicate. This relies on the table being the one that the lookup searches.
        if (file.FindEntry(entry.pathID) != &entry)
        {
            diagnostics.Warning(displayPath, 0, context,
                                "a second entry under this path ID, which nothing reads; left out");
            continue;
        }
        if (entry.destroyed != 0)
        {
            diagnostics.Warning(displayPath, 0, context, "marked destroyed; left out");
            continue;
        }
        if (entry.pathID < 1)
        {
            diagnostics.Error(displayPath, 0, context, "a path ID below 1 cannot be named in a source");
            continue;
        }
        std::string reason;
        const ClassLayout* layout = catalog.Find(entry.classID, reason);
        if (layout == nullptr)
        {
            diagnostics.Error(displayPath, 0, context, reason);
            continue;
        }
        // The buffer is reused between objects, so it is resized and zeroed for this one. An
        // object of size 0 skips the read and is decoded from no bytes.
        stored.assign(entry.byteSize, 0);
        file.ReadStoredObject(entry.pathID, 0, layout->className.c_str(), entry.classID,
                              [&](BinaryReadTransfer& transfer)
                              {
                                  if (!stored.empty())
                                      transfer.ReadDirect(stored.data(), stored.size());
                              });
        // A script component is laid out by its script, in this file or in one beside it.
        if (entry.classID == ClassCatalog::ClassIDForName("MonoBehaviour"))
        {
            layout = ScriptLayout(bytes, file, stored, catalog, reason);
            if (layout == nullptr)
            {
                diagnostics.Error(displayPath, 0, ObjectContext("MonoBehaviour", entry.pathID, "m_Script"), reason);
                continue;
            }
        }
        DumpedObject& object = objects.emplace_back();
        object.className = layout->className;
        object.pathID = entry.pathID;
        object.layout = layout;
        std::string error;
        // The layout used here is the script's own for a script component, because the general one
        // was replaced above.
        if (!DecodeFieldValue(layout->root, stored.data(), stored.size(), object.value, error))
        {
            std::string message = "the stored bytes do not follow the class's fields: " + error;
            if (!streamingImage.empty())
                message += " (its data may be kept in the streaming resource image '" + streamingImage +
                           "' beside the file, which the dump does not read)";
            diagnostics.Error(displayPath, 0, ObjectContext(layout->className, entry.pathID), message);
            objects.pop_back();
        }
    }
    // Stops only after the loop, so that one run reports the problems of all objects.
    if (diagnostics.ErrorCount() != errorsBefore)
        return false;

    std::vector<EmittedObject> emitted;
    emitted.reserve(objects.size());
    TagAndLayerNames names = TagAndLayerNames::Builtin();
    for (const DumpedObject& object : objects)
    {
        EmittedObject& entry = emitted.emplace_back();
        entry.className = object.className;
        entry.classID = object.layout->classID;
        entry.id = object.pathID;
        entry.layout = &object.layout->root;
        entry.value = &object.value;
        entry.classLayout = object.layout;
        // Project names are gathered over all objects before the shortening starts, so the tag
        // manager may stand anywhere in the file.
        if (object.className == "TagManager")
            names.AddProjectNames(object.layout->root, object.value);
    }
    // The shortening comes first because the two passes after it consult the entries'
    // `storedPairs` and leave the references listed there as they are.
    ShortenForDump(emitted, names, form == DumpForm::HandWritten);
    if (form == DumpForm::HandWritten && ClassCatalog::ScriptsStarted())
        ScriptsByClass(emitted, catalog);
    if (form == DumpForm::HandWritten)
        PrefabMapAsList(emitted, file.GetExternalReferences());
    text = EmitSourceText("object file " + displayPath, file.GetExternalReferences(), emitted);
    return true;
}
