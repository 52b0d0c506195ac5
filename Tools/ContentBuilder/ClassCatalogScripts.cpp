// The catalog's scripts: the script runtime over the build's assemblies, and one layout per script class, taken
// from a script component made in-process.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Mono/ScriptFieldRules.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tools/ContentBuilder/CatalogResolvers.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/OutputCommit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    using CatalogResolvers::NoFilesResolver;
    using CatalogResolvers::ScopedResolver;
    // StartScripts refuses a list of assemblies without it, and EnsureScriptManager puts it first
    // among the manager's assembly names.
    constexpr const char* kEngineAssembly = "FenraEngine.dll";

    /// The folder the runtime loads the assemblies from: copies of them under "Managed/", removed at exit.
    struct ScriptFolder
    {
        ~ScriptFolder()
        {
            // The error code overload keeps a failed removal from throwing out of a destructor. An
            // empty root means no folder was made.
            std::error_code ec;
            if (!root.empty())
                fs::remove_all(root, ec);
        }
        std::string root;
        // The paths as the caller gave them; a later StartScripts compares its own list with this
        // one, and EnsureScriptManager takes the assembly names from it.
        std::vector<std::string> sources;
        bool started = false;
    };

    ScriptFolder& GetScriptFolder()
    {
        // One folder for the process, shared by all catalogs, as the runtime is. Being static, it
        // is destroyed at exit, which removes the copies.
        static ScriptFolder s_Folder;
        return s_Folder;
    }

    /// The runtime prints its search folders as it starts; the tools' standard output is their product (a dump),
    /// so that goes nowhere.
    bool StartRuntimeQuietly(const std::string& managedFolder)
    {
        // Text already buffered belongs to the tool's output, so it is flushed before the
        // descriptor is switched; otherwise it would go to /dev/null as well.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (saved >= 0 && nowhere >= 0)
            dup2(nowhere, STDOUT_FILENO);
        const bool started = MonoManager::InitializeDomain({managedFolder});
        // Pushes out what the runtime left in the stdio buffer while the descriptor still points
        // at /dev/null. After the switch back it would appear in the tool's output.
        std::fflush(stdout);
        if (saved >= 0 && nowhere >= 0)
            dup2(saved, STDOUT_FILENO);
        if (nowhere >= 0)
            close(nowhere);
        if (saved >= 0)
            close(saved);
        return started;
    }

    // The key of both script caches, for example "Game.dll:UI.Hello". The assembly is part of it
    // because two assemblies may hold classes of the same full name.
    std::string ScriptKey(const ScriptIdentity& script)
    {
        return script.assemblyName + ":" + script.FullName();
    }

    /// The script classes of the loaded assemblies: every top-level class that derives from the engine's script
    /// component or scriptable object, in assembly order and then declaration order.
    std::vector<ScriptIdentity> ListScriptClasses(const MonoManager& manager)
    {
        std::vector<ScriptIdentity> classes;
        MonoClass* behaviour = manager.FindEngineClass("MonoBehaviour", true);
        MonoClass* scriptable = manager.FindEngineClass("ScriptableObject", true);
        for (size_t index = 0; index < manager.m_AssemblyNames.size(); index++)
        {
            MonoImage* image = manager.GetImage(static_cast<int32_t>(index));
            // A name without a loaded image is skipped, while the index keeps counting so that it
            // still matches m_AssemblyNames.
            if (image == nullptr)
                continue;
            const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
            // Metadata rows are counted from 1. The row number is combined with the table's tag
            // into a token, so row 5 of the type definitions becomes 0x02000005.
            for (int row = 1; row <= rows; ++row)
            {
                MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row));
                // The two base classes are excluded by hand because Mono counts a class as a
                // subclass of itself. Abstract script classes stay in the list; FindScript refuses
                // them later by their status.
                if (klass == nullptr || mono_class_get_nesting_type(klass) != nullptr || klass == behaviour ||
                    klass == scriptable)
                    continue;
                const bool isScript = (behaviour != nullptr && mono_class_is_subclass_of(klass, behaviour, false)) ||
                                      (scriptable != nullptr && mono_class_is_subclass_of(klass, scriptable, false));
                if (!isScript)
                    continue;
                ScriptIdentity script;
                script.className = mono_class_get_name(klass);
                script.space = mono_class_get_namespace(klass);
                script.assemblyName = manager.m_AssemblyNames[index];
                classes.push_back(std::move(script));
            }
        }
        return classes;
    }

    /// The names of a managed enum's values, in declaration order.
    EnumNames ReadEnumNames(MonoClass* enumClass)
    {
        EnumNames names;
        names.typeName = mono_class_get_name(enumClass);
        MonoType* base = mono_class_enum_basetype(enumClass);
        const int baseType = base != nullptr ? mono_type_get_type(base) : MONO_TYPE_I4;
        MonoVTable* vtable = mono_class_vtable(mono_domain_get(), enumClass);
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(enumClass, &iterator))
        {
            // An enum's members are literal fields; the instance field that holds the value is not
            // one and is skipped. Without a vtable no value can be read, and the list of names
            // stays empty.
            if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_LITERAL) == 0 || vtable == nullptr)
                continue;
            // Zeroed because the getter writes only as many bytes as the enum's base type has, and
            // the casts below pick those bytes out.
            uint64_t raw = 0;
            mono_field_static_get_value(vtable, field, &raw);
            int64_t value = 0;
            // The base type decides the sign. A stored byte 0xFF leaves raw at 255: an sbyte enum
            // turns it into -1, a byte enum keeps 255. Unsigned 64-bit values above the int64_t
            // maximum come out negative.
            switch (baseType)
            {
                case MONO_TYPE_I1:
                    value = static_cast<int8_t>(raw);
                    break;
                case MONO_TYPE_U1:
                    value = static_cast<uint8_t>(raw);
                    break;
                case MONO_TYPE_I2:
                    value = static_cast<int16_t>(raw);
                    break;
                case MONO_TYPE_U2:
                    value = static_cast<uint16_t>(raw);
                    break;
                case MONO_TYPE_I4:
                    value = static_cast<int32_t>(raw);
                    break;
                case MONO_TYPE_U4:
                    value = static_cast<uint32_t>(raw);
                    break;
                default:
                    value = static_cast<int64_t>(raw);
                    break;
            }
            names.values.emplace_back(mono_field_get_name(field), value);
        }
        return names;
    }

    /// The enum a list field (an array or a `List<T>`) holds; null when it holds none.
    MonoClass* ListElementEnum(MonoType* type)
    {
        MonoClass* fieldClass = mono_class_from_mono_type(type);
        MonoClass* arrayClass = fieldClass;
        if (mono_type_get_type(type) == MONO_TYPE_GENERICINST)
        {
            MonoClassField* items = nullptr;
            MonoClassField* size = nullptr;
            // The class has to be the core library's own list, so a user's generic type that
            // happens to be called List is not taken for one.
            if (fieldClass == nullptr || mono_class_get_image(fieldClass) != mono_get_corlib() ||
                std::string(mono_class_get_name(fieldClass)) != "List`1" || !FindListFields(fieldClass, items, size))
                return nullptr;
            // A list keeps its elements in a backing array, so `List<Color>` leads to `Color[]`,
            // and from there on both kinds of field are handled alike.
            arrayClass = mono_class_from_mono_type(mono_field_get_type(items));
        }
        else if (mono_type_get_type(type) != MONO_TYPE_SZARRAY)
            return nullptr;
        MonoClass* element = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
        return element != nullptr && mono_class_is_enum(element) ? element : nullptr;
    }

    /// The enum fields of a script class and its bases that the layout stores, with their names; a list of an
    /// enum gives its elements' names under "name[]".
    void AddScriptEnumNames(MonoClass* klass, ClassLayout& layout)
    {
        // Goes from the class itself up to its bases. emplace keeps the first entry for a name, so
        // a field of the derived class wins over a base's field of the same name.
        for (MonoClass* level = klass; level != nullptr; level = mono_class_get_parent(level))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(level, &iterator))
            {
                const std::string name = mono_field_get_name(field);
                // Fields the layout does not hold, such as static ones, get no names. This is why
                // the layout has to be compiled before this method is called.
                if (layout.root.FindField(name) < 0)
                    continue;
                MonoType* type = mono_field_get_type(field);
                MonoClass* fieldClass = mono_class_from_mono_type(type);
                if (fieldClass != nullptr && mono_class_is_enum(fieldClass))
                    layout.scriptEnumNames.emplace(name, ReadEnumNames(fieldClass));
                else if (MonoClass* element = ListElementEnum(type))
                    layout.scriptEnumNames.emplace(name + "[]", ReadEnumNames(element));
            }
        }
    }

    // Counts the single-character insertions, deletions and replacements that turn one name into
    // the other, ignoring case: "Helo" and "Hello" are 1 apart, "mover" and "Mover" 0. One row of
    // the usual table is enough, as each row needs just the one before it.
    size_t EditDistance(const std::string& a, const std::string& b)
    {
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); j++)
            row[j] = j;
        for (size_t i = 1; i <= a.size(); i++)
        {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); j++)
            {
                // row[j] still holds the previous row's value here. It is saved before being
                // overwritten, since the next column needs it as its diagonal.
                const size_t above = row[j];
                const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                  std::tolower(static_cast<unsigned char>(b[j - 1]));
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    }

    /// "\"Hello\", \"Mover\"": the script classes nearest to the name, for a message.
    std::string NearestScriptNames(const std::vector<ScriptIdentity>& classes, const std::string& name)
    {
        constexpr size_t kShown = 3;
        std::vector<std::pair<size_t, std::string>> ranked;
        for (const ScriptIdentity& script : classes)
        {
            // The better of the two distances counts, so a name typed without its namespace is not
            // pushed down the list by the missing part.
            const size_t distance =
                std::min(EditDistance(name, script.className), EditDistance(name, script.FullName()));
            ranked.emplace_back(distance, script.FullName());
        }
        // Stable, so classes at the same distance keep their assembly and declaration order and
        // the message is the same on each run.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (size_t i = 0; i < ranked.size() && i < kShown; i++)
            text += (i == 0 ? "\"" : ", \"") + ranked[i].second + "\"";
        return text;
    }
} // namespace

MonoManager* ClassCatalog::ScriptManagerForLayouts(std::string& reason)
{
    // The runtime starts here, on first need, and not in SetScriptAssemblies. When it already
    // runs, the stored list is not looked at.
    if (!ScriptsStarted() && !m_ScriptAssemblies.empty())
    {
        std::string error;
        if (!StartScripts(m_ScriptAssemblies, error))
        {
            reason = "the script runtime cannot start over the assemblies: " + error;
            return nullptr;
        }
    }
    MonoManager* manager = EnsureScriptManager() ? GetMonoManagerPtr() : nullptr;
    if (manager == nullptr)
        reason = "script components need the script assemblies (--assembly)";
    return manager;
}

bool ClassCatalog::FindScriptByName(const std::string& name, ScriptIdentity& script, std::string& reason)
{
    MonoManager* manager = ScriptManagerForLayouts(reason);
    if (manager == nullptr)
        return false;
    std::string assembly;
    std::string className = name;
    // Split at the first colon: "Game.dll:UI.Hello" gives the assembly "Game.dll" and the class
    // "UI.Hello". Without a colon the assembly stays empty and candidates from all of them are
    // considered.
    if (const size_t colon = name.find(':'); colon != std::string::npos)
    {
        assembly = name.substr(0, colon);
        className = name.substr(colon + 1);
    }
    const std::vector<ScriptIdentity> classes = ListScriptClasses(*manager);
    std::vector<const ScriptIdentity*> matches;
    for (const ScriptIdentity& candidate : classes)
    {
        if (!assembly.empty() && candidate.assemblyName != assembly)
            continue;
        // A name with a dot has to equal the full name. One without a dot also matches the bare
        // class name in any namespace, so "Hello" finds both "Hello" and "UI.Hello" and is then
        // reported as ambiguous.
        if (candidate.FullName() == className ||
            (className.find('.') == std::string::npos && candidate.className == className))
            matches.push_back(&candidate);
    }
    if (matches.size() == 1)
    {
        // Copied out, because the matches point into the local list of classes.
        script = *matches.front();
        return true;
    }
    if (matches.empty())
    {
        reason = "no script class '" + name + "' in the assemblies";
        // The suggestions are ranked by the class part alone and drawn from all assemblies, so a
        // wrong assembly prefix still leads to the class meant.
        if (!classes.empty())
            reason += "; the nearest are " + NearestScriptNames(classes, className);
        return false;
    }
    reason = "the script class '" + name + "' is ambiguous: ";
    for (size_t i = 0; i < matches.size(); i++)
        reason += (i == 0 ? "\"" : ", \"") + matches[i]->assemblyName + ":" + matches[i]->FullName() + "\"";
    reason += "; name it with its namespace or as \"Assembly.dll:Class\"";
    return false;
}

bool ClassCatalog::ScriptAssetFor(const ScriptIdentity& script, const std::string& onlyIn, std::string& sourceName,
                                  int32_t& localID)
{
    // The map is ordered by source name and then local ID, so when several assets name the class
    // the choice is repeatable: ("a.yaml", 7) is taken before ("b.yaml", 1).
    for (const auto& [key, known] : m_ScriptSources)
    {
        if (known == script && (onlyIn.empty() || key.first == onlyIn))
        {
            sourceName = key.first;
            localID = key.second;
            return true;
        }
    }
    // A caller that names a source gets an asset of that source or nothing; no asset is made by
    // class in its place.
    if (!onlyIn.empty())
        return false;
    sourceName = kScriptsByClassSource;
    localID = AddScriptByClass(script);
    return true;
}

int32_t ClassCatalog::AddScriptByClass(const ScriptIdentity& script)
{
    const auto found = std::find(m_ScriptsByClass.begin(), m_ScriptsByClass.end(), script);
    // A local ID is the position in the list plus one. Entries must therefore never be reordered
    // or removed singly, or IDs already handed out would name other classes.
    if (found != m_ScriptsByClass.end())
        return static_cast<int32_t>(found - m_ScriptsByClass.begin()) + 1;
    m_ScriptsByClass.push_back(script);
    return static_cast<int32_t>(m_ScriptsByClass.size());
}

bool ClassCatalog::ScriptsStarted()
{
    return GetScriptFolder().started;
}

bool ClassCatalog::StartScripts(const std::vector<std::string>& assemblies, std::string& error)
{
    ScriptFolder& folder = GetScriptFolder();
    if (folder.started || !folder.sources.empty())
    {
        // The lists are compared element by element, so the same files in another order count as
        // other assemblies.
        if (folder.sources == assemblies && folder.started)
            return true;
        error = "the script runtime already runs over other assemblies";
        return false;
    }
    folder.sources = assemblies;

    bool hasEngine = false;
    // Only the file name is compared, so the engine assembly may lie in any folder, but its
    // spelling has to match exactly.
    for (const std::string& assembly : assemblies)
        hasEngine = hasEngine || fs::path(assembly).filename() == kEngineAssembly;
    if (!hasEngine)
    {
        error = std::string("the assemblies must include ") + kEngineAssembly;
        return false;
    }

    // mkdtemp writes the folder's final name over the six X characters, so this has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/fenra_build_scripts_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        error = "cannot make a folder for the assemblies";
        return false;
    }
    // Recorded as soon as the folder exists, so the one at exit removes it even if a later step
    // fails.
    folder.root = pattern;
    const fs::path managed = fs::path(folder.root) / "Managed";
    std::error_code ec;
    fs::create_directory(managed, ec);
    for (const std::string& assembly : assemblies)
    {
        const fs::path source(assembly);
        // The folders of the source paths are dropped: the copies lie side by side, and of two
        // files with the same name the later one replaces the earlier.
        if (!fs::copy_file(source, managed / source.filename(), fs::copy_options::overwrite_existing, ec))
        {
            error = "cannot read the assembly '" + assembly + "'";
            return false;
        }
        // The debug symbols are named after the whole file name, "Game.dll.mdb" for "Game.dll".
        // They are optional, so a missing file or a failed copy does not stop the start.
        const fs::path symbols = assembly + ".mdb";
        if (fs::is_regular_file(symbols, ec))
            fs::copy_file(symbols, managed / symbols.filename(), fs::copy_options::overwrite_existing, ec);
    }

    NativeClassTables::FillFromEngine();
    // A runtime that already runs in this process is used as it is.
    if (!MonoManager::IsRuntimeRunning() && !StartRuntimeQuietly(managed.string()))
    {
        error = "the script runtime does not start";
        return false;
    }
    // Set before the call below, because EnsureScriptManager returns false at once while the flag
    // is clear. It is taken back if the assemblies do not load.
    folder.started = true;
    if (!EnsureScriptManager())
    {
        folder.started = false;
        error = "the assemblies do not load";
        return false;
    }
    return true;
}

bool ClassCatalog::EnsureScriptManager()
{
    ScriptFolder& folder = GetScriptFolder();
    if (!folder.started)
        return false;
    // Any manager present is accepted, whoever made it, so calling this before each use costs
    // little.
    if (GetMonoManagerPtr() != nullptr)
        return true;
    std::vector<std::string> names = {kEngineAssembly, ""};
    for (const std::string& assembly : folder.sources)
    {
        const std::string name = fs::path(assembly).filename().string();
        // The engine assembly already has its place at the front; the others follow in the order
        // they were given.
        if (name != kEngineAssembly)
            names.push_back(name);
    }
    // The manager finds its assemblies below the base directory; relative paths go on resolving as before.
    const std::string baseDirectory = GetBaseDirectory();
    // The folder above "Managed" is the base, not "Managed" itself.
    SetBaseDirectory(folder.root);
    auto* manager = static_cast<MonoManager*>(Object::CreateByClassID(MonoManager::kClassID));
    SetGameManager(ManagerSlot::kMonoManager, manager);
    manager->m_AssemblyNames = names;
    const AssemblyLoadResult loaded = manager->LoadAssemblies(manager->GetAssembliesToLoad());
    // Restored before the result is looked at, so success and failure both leave the caller's base
    // directory in place.
    SetBaseDirectory(baseDirectory);
    if (loaded != AssemblyLoadResult::Success)
    {
        // The slot is cleared before the object is destroyed, so GetMonoManagerPtr does not go on
        // returning a destroyed manager, and the next call can try again.
        SetGameManager(ManagerSlot::kMonoManager, nullptr);
        DestroyObjectImmediate(manager);
        return false;
    }
    return true;
    folder.started = true;
    return true;
}

void ClassCatalog::ForgetScriptSources()
{
    // Pointers from FindScriptSource end here. The layouts stay, as they are keyed by class and
    // not by source, and local IDs made by class start from 1 again.
    m_ScriptSources.clear();
    m_ScriptsByClass.clear();
}

void ClassCatalog::ForgetScriptSourcesOf(const std::string& sourceName)
{
    std::erase_if(m_ScriptSources, [&](const auto& entry) { return entry.first.first == sourceName; });
}

void ClassCatalog::AddScriptSource(const std::string& sourceName, int32_t localID, const ScriptIdentity& script)
{
    // A second registration under the same source and ID replaces the first.
    m_ScriptSources[{sourceName, localID}] = script;
}

const ScriptIdentity* ClassCatalog::FindScriptSource(const std::string& sourceName, int32_t localID)
{
    if (const auto found = m_ScriptSources.find({sourceName, localID}); found != m_ScriptSources.end())
        return &found->second;
    // Only names without folders: a reference never reaches outside the folder of object files.
    std::vector<uint8_t> bytes;
    ScriptIdentity script;
    // The checks run from left to right, so no file is opened until the name has passed. A failed
    // lookup is not remembered, and the next call tries again.
    if (m_ObjectFileFolder.empty() || sourceName.empty() || sourceName.find('/') != std::string::npos ||
        sourceName == ".." || !ReadWholeFile((fs::path(m_ObjectFileFolder) / sourceName).string(), bytes) ||
        !ReadScriptOfObjectFile(bytes, localID, script))
        return nullptr;
    // The answer is kept like a registered source, so the file is read once and ScriptAssetFor
    // finds the asset too. The pointer stays valid until the source is forgotten.
    return &(m_ScriptSources[{sourceName, localID}] = script);
}

bool ClassCatalog::ReadScriptOfObjectFile(const std::vector<uint8_t>& fileBytes, int32_t pathID, ScriptIdentity& script)
{
    constexpr size_t kBlockSize = 102400;
    std::vector<uint8_t*> blocks;
    uint8_t* data = const_cast<uint8_t*>(fileBytes.data());
    // The file is handed over as a list of block addresses: 250000 bytes give blocks starting at
    // 0, 102400 and 204800. They point into fileBytes, which has to outlive the SerializedFile.
    for (size_t start = 0; start < fileBytes.size(); start += kBlockSize)
        blocks.push_back(data + start);
    SerializedFile file;
    // A file that does not open, one in the other byte order and an unknown path ID all end as a
    // null entry, and the method returns false.
    const ObjectTableEntry* entry =
        file.InitFromMemory(blocks, fileBytes.size(), 0, 0) && !file.IsSwapped() ? file.FindEntry(pathID) : nullptr;
    std::string reason;
    const ClassLayout* layout = entry != nullptr ? Find(entry->classID, reason) : nullptr;
    if (layout == nullptr || entry->classID != ClassIDForName("MonoScript"))
        return false;
    // The object's bytes are taken raw and decoded with the catalog's own layout of the class, so
    // no engine object is created for them.
    std::vector<uint8_t> stored(entry->byteSize, 0);
    file.ReadStoredObject(pathID, 0, layout->className.c_str(), entry->classID,
                          [&](BinaryReadTransfer& transfer)
                          {
                              if (!stored.empty())
                                  transfer.ReadDirect(stored.data(), stored.size());
                          });
    FieldValue value;
    std::string error;
    if (!DecodeFieldValue(layout->root, stored.data(), stored.size(), value, error))
        return false;
    auto text = [&](const char* name)
    {
        // Items lie in the order of the layout's fields, so the field's index finds its value. A
        // field the layout does not have gives an empty text.
        const int index = layout->root.FindField(name);
        return index >= 0 ? value.items[static_cast<size_t>(index)].text : std::string();
    };
    script.className = text("m_ClassName");
    script.space = text("m_Namespace");
    script.assemblyName = text("m_AssemblyName");
    return true;
}

const ClassLayout* ClassCatalog::FindScript(const ScriptIdentity& script, std::string& reason)
{
    const std::string key = ScriptKey(script);
    if (const auto found = m_ScriptLayouts.find(key); found != m_ScriptLayouts.end())
        return found->second.get();
    // Refusals are remembered, a failed start of the runtime included, until ReleaseScripts clears
    // them.
    if (const auto refused = m_ScriptRefusals.find(key); refused != m_ScriptRefusals.end())
    {
        reason = refused->second;
        return nullptr;
    }
    auto refuse = [&](std::string why)
    {
        reason = why;
        m_ScriptRefusals.emplace(key, std::move(why));
        return nullptr;
    };
    std::string why;
    MonoManager* manager = ScriptManagerForLayouts(why);
    if (manager == nullptr)
        return refuse(why);
    MonoClass* klass = manager->GetScriptClass(script.assemblyName, script.space, script.className);
    if (klass == nullptr)
        return refuse("the assembly '" + script.assemblyName + "' has no class '" + script.FullName() + "'");
    // An asset that already exists for the class is used again; one is created only when there is
    // none.
    MonoScript* asset = FindMonoScriptForClass(klass);
    if (asset == nullptr)
        asset = CreateMonoScriptForClass(klass);
    if (asset == nullptr)
        return refuse("no script asset can be made for the class '" + script.FullName() + "'");
    const int32_t status = asset->GetStatus();
    // Tested ahead of the general check below so that an abstract class gets a message of its own.
    if (status == ScriptClassStatus::ClassIsAbstract)
        return refuse("the class '" + script.FullName() + "' is abstract");
    if (status != ScriptClassStatus::MonoBehaviour && status != ScriptClassStatus::ScriptableObject)
        return refuse("the class '" + script.FullName() + "' is neither a script component nor a scriptable object");

    auto layout = std::make_unique<ClassLayout>();
    layout->classID = MonoBehaviour::kClassID;
    layout->className = Object::ClassIDToString(MonoBehaviour::kClassID);
    // A value other than 0 marks the layout as a script's. ReadBack then pins the stored script
    // reference to this ID and skips the rewrite.
    layout->scriptInstanceID = asset->GetInstanceID();
    // The most derived class comes first and the root of the hierarchy last.
    for (MonoClass* base = klass; base != nullptr; base = mono_class_get_parent(base))
        layout->scriptClassChain.push_back(mono_class_get_name(base));
    {
        NoFilesResolver noFiles;
        ScopedResolver scope(&noFiles);
        auto* behaviour = static_cast<MonoBehaviour*>(Object::CreateByClassID(MonoBehaviour::kClassID));
        if (behaviour == nullptr)
            return refuse("no script component can be made");
        // The script has to be set before the type tree is generated and the bytes are written,
        // since both passes describe the fields of the script the component holds.
        behaviour->SetScript(asset);
        const bool made = behaviour->GetInstance() != nullptr;
        TypeTree tree;
        GenerateTypeTree(*behaviour, tree, 0);
        const bool written = WriteObjectToMemory(*behaviour, layout->defaultBytes, TransferFlag::FileReferences);
        // Destroyed before the results are checked and while the resolver is still in force, so
        // none of the refusals below leaves a component behind. What they need was saved in `made`
        // and `written`.
        DestroyObjectImmediate(behaviour);
        if (!made)
            return refuse("the class '" + script.FullName() + "' makes no instance");
        std::string error;
        if (!written)
            return refuse("the script '" + script.FullName() + "' could not write its default values");
        if (!CompileFieldLayout(tree, layout->root, error))
            return refuse("the script '" + script.FullName() + "' cannot be described: " + error);
        if (!DecodeFieldValue(layout->root, layout->defaultBytes.data(), layout->defaultBytes.size(), layout->defaults,
                              error))
            return refuse("the type description of the script '" + script.FullName() +
                          "' does not match what it writes: " + error);
    }
    AddScriptEnumNames(klass, *layout);
    const ClassLayout* result = layout.get();
    // Reached only by a complete layout. The pointer returned stays valid until ReleaseScripts.
    m_ScriptLayouts.emplace(key, std::move(layout));
    return result;
}

void ClassCatalog::ReleaseScripts()
{
    for (const auto& [key, layout] : m_ScriptLayouts)
    {
        // Looked up by ID rather than kept as a pointer, because the asset may have been destroyed
        // in the meantime.
        if (Object* script = InstanceIDToObject(layout->scriptInstanceID))
            DestroyObjectImmediate(script);
    }
    // Each layout names its asset by instance ID, so it cannot outlive the asset. The refusals go
    // too, and both are worked out again on the next request.
    m_ScriptLayouts.clear();
    m_ScriptRefusals.clear();
    if (MonoManager* manager = GetMonoManagerPtr())
        DestroyObjectImmediate(manager);
}

bool ClassCatalog::ReadStoredScript(const std::vector<uint8_t>& bytes, int32_t& fileID, int32_t& pathID)
{
    std::string reason;
    // This is the layout of the class made without any script, so the method works before the
    // script is known.
    const ClassLayout* generic = Find(MonoBehaviour::kClassID, reason);
    if (generic == nullptr)
        return false;
    const int index = generic->root.FindField("m_Script");
    if (index < 0)
        return false;
    // The fields up to the script reference are the same for every script; decode just them.
    FieldLayout head = generic->root;
    // Keeps the fields up to and including m_Script: at index 3, four fields would remain. The
    // default values are cut to the same length, since values and fields are paired by position.
    head.fields.resize(static_cast<size_t>(index) + 1);
    FieldValue defaults = generic->defaults;
    defaults.items.resize(head.fields.size());
    std::vector<uint8_t> headBytes;
    std::string error;
    // Encoding the defaults measures how many bytes the head takes. This relies on the fields up
    // to m_Script having the same size whatever their values. Bytes shorter than that are refused
    // before anything is decoded.
    if (!EncodeFieldValue(head, defaults, headBytes, error) || bytes.size() < headBytes.size())
        return false;
    FieldValue value;
    if (!DecodeFieldValue(head, bytes.data(), headBytes.size(), value, error))
        return false;
    fileID = value.items[static_cast<size_t>(index)].fileID;
    pathID = value.items[static_cast<size_t>(index)].pathID;
    return true;
}
