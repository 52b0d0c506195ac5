/*
 * Turns a tree of YAML sources and level descriptions into the player's data folder: object files
 * for the scenes, their shared assets and the default resources, plus copied assemblies and
 * slides. Sources are read and hashed first, and when the previous build's state matches them and
 * the folder, the work ends there. Otherwise the planner parses, expands and checks the sources,
 * gives the used objects a file and a path ID, and encodes the files whose input key changed. Its
 * steps share the source list and the placement map and depend on their order. Errors stop the
 * build before anything is committed.
 */
#include "Tools/ContentBuilder/DataFolderBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/BuildState.h"
#include "Tools/ContentBuilder/ContentHash.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/SourceFile.h"
#include "Tools/ContentBuilder/SourceInstances.h"
#include "Tools/ContentBuilder/SourceObjectPaths.h"
#include "Tools/ContentBuilder/SourceShaders.h"
#include "Tools/ContentBuilder/SourceShortForms.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace DataFolderNames
{
    // Index 0 is the second scene of the build, because the first one lives in mainData; PlanFiles
    // passes the scene number less one.
    std::string LevelFile(int index)
    {
        return "level" + std::to_string(index);
    }

    // Numbered by scene from 0, unlike the level files: the objects of scene 1 are in "level0" and
    // the assets it brings in are in "sharedassets1.assets".
    std::string SharedAssetsFile(int index)
    {
        return "sharedassets" + std::to_string(index) + ".assets";
    }

    // Recognises the names made by the two functions above for any number, so that a commit can
    // tell files left from a build with more scenes. "level12" matches, while "level" and
    // "level1a" do not.
    bool IsSceneFileName(const std::string& name)
    {
        auto digitsBetween = [&](size_t begin, size_t end)
        {
            // At least one digit is required: "sharedassets.assets" gives begin 12 and end 19 - 7
            // = 12, an empty range, and is no scene file.
            if (end <= begin)
                return false;
            for (size_t i = begin; i < end; i++)
            {
                if (name[i] < '0' || name[i] > '9')
                    return false;
            }
            return true;
        };
        if (name.starts_with("level"))
            return digitsBetween(5, name.size());
        const std::string suffix = ".assets";
        return name.starts_with("sharedassets") && name.ends_with(suffix) &&
               digitsBetween(12, name.size() - suffix.size());
    }
} // namespace DataFolderNames

namespace
{
    // Decides what a source may hold and who may reference it. A source starts as Asset and
    // AssignRoles gives the special ones their role; RoleProblem and CheckManagers judge by it,
    // and Asset sources are the ones PlaceAssets distributes over the shared-assets files.
    enum class SourceRole
    {
        Asset,
        Settings,
        Scene,
        DefaultResources,
    };

    // A source as it lies on disk, not parsed yet. The hash is enough for NothingChanged to
    // compare it with the previous build, so an unchanged tree is never parsed.
    struct SourceText
    {
        /// The path below its root.
        std::string name;
        /// The folder its name and its imports' paths are below: the source root, or the built-in folder.
        std::string root;
        std::vector<uint8_t> bytes;
        std::string hash;
        bool builtin = false;
    };

    // After a failed read the hash covers whatever is in `bytes`; that does no harm, as the false
    // result ends the build before a hash is used.
    bool ReadSource(SourceText& source, BuildDiagnostics& diagnostics)
    {
        const std::string path = (fs::path(source.root) / source.name).generic_string();
        const bool read = ReadWholeFile(path, source.bytes);
        if (!read)
            diagnostics.Error(path, 0, std::string(), "cannot read the file");
        source.hash = HashBytes(source.bytes);
        return read;
    }

    /// Every "*.yaml" and "*.level" below the root, read and hashed, by name.
    bool ReadSourceTree(const std::string& root, BuildDiagnostics& diagnostics, std::vector<SourceText>& sources)
    {
        std::error_code ec;
        if (!fs::is_directory(root, ec))
        {
            diagnostics.Error(root, 0, std::string(), "the source folder does not exist");
            return false;
        }
        std::vector<std::string> names;
        for (fs::recursive_directory_iterator it(root, ec), end; it != end && !ec; it.increment(ec))
        {
            // Names are kept relative to the root with forward slashes, as in "Prefabs/Door.yaml",
            // because references, level lists and the build state compare them as plain text.
            if (it->is_regular_file(ec) && (it->path().extension() == ".yaml" || it->path().extension() == ".level"))
                names.push_back(fs::relative(it->path(), root, ec).generic_string());
        }
        // Directory order is not specified. The sorted order decides the path IDs of assets within
        // a shared-assets file, so without it the same tree could give different files;
        // ReadSources also relies on it for its binary search.
        std::sort(names.begin(), names.end());
        bool readAll = true;
        for (const std::string& name : names)
        {
            SourceText& source = sources.emplace_back();
            source.name = name;
            source.root = root;
            // ReadSource stands on the left of && so that it runs for the remaining files after a
            // failure too, and one build reports all unreadable sources.
            readAll = ReadSource(source, diagnostics) && readAll;
        }
        return readAll;
    }

    /// The project's sources and, unless `builtinFolder` is empty, the built-in list among them in name order.
    bool ReadSources(const std::string& root, const std::string& builtinFolder, BuildDiagnostics& diagnostics,
                     std::vector<SourceText>& sources)
    {
        if (!ReadSourceTree(root, diagnostics, sources))
            return false;
        if (builtinFolder.empty())
            return true;
        const std::string list = DataFolderNames::kBuiltinResourcesList;
        std::error_code ec;
        if (!fs::is_directory(builtinFolder, ec))
        {
            diagnostics.Error(builtinFolder, 0, std::string(), "the built-in resources folder does not exist");
            return false;
        }
        if (!fs::is_regular_file(fs::path(builtinFolder) / list, ec))
        {
            diagnostics.Error(builtinFolder, 0, std::string(),
                              "the built-in resources folder has no list '" + list + "'");
            return false;
        }
        // Sources are looked up by name alone, so a project file of this name and the built-in
        // list could not be told apart.
        for (const SourceText& source : sources)
        {
            if (source.name == list)
            {
                diagnostics.Error((fs::path(root) / source.name).generic_string(), 0, std::string(),
                                  "the name '" + list + "' belongs to the built-in resources");
                return false;
            }
        }
        SourceText builtin;
        builtin.name = list;
        builtin.root = builtinFolder;
        // The flag gives the source the role of the default resources later, and its own root
        // makes its imports come from the built-in folder, not from the project.
        builtin.builtin = true;
        if (!ReadSource(builtin, diagnostics))
            return false;
        // Inserts the list before the first name that is not less than its own, which keeps the
        // sources sorted as if the list had been part of the tree.
        const auto at = std::lower_bound(sources.begin(), sources.end(), builtin.name,
                                         [](const SourceText& a, const std::string& name) { return a.name < name; });
        sources.insert(at, std::move(builtin));
        return true;
    }

    // A parsed source with what the planner learns about it. Entries are held by unique_ptr, so
    // the pointers to them in the name map, the scene list and the plan stay valid while the
    // source list grows.
    struct SourceEntry
    {
        SourceFile file;
        std::string hash;
        /// The outside files its importers read: path below the root -> content hash.
        std::map<std::string, std::string> imports;
        /// The folder of its imports.
        std::string root;
        bool builtin = false;
        /// Made by the builder from the other sources (the script assets named by class): not a file of the tree.
        bool made = false;
        SourceRole role = SourceRole::Asset;
        /// Assets: the scene whose shared-assets file holds them; -1 while unused.
        int sharedAssetsIndex = -1;
    };

    // Where an object ended up: an index into the planned files and its path ID there.
    // ResolveReferences turns a reference by name into these two numbers.
    struct Placement
    {
        size_t file = 0;
        int32_t pathID = 0;
    };

    struct PlannedObject
    {
        /// Null for objects the builder makes itself (default managers, PreloadData).
        const SourceEntry* entry = nullptr;
        // Points into the source's own object list or into the generated objects. Adding objects
        // to a source may move them, so planning has to come after the steps that make managers or
        // add the probe.
        const SourceObject* object = nullptr;
        int32_t pathID = 0;
    };

    // One object file to be written. The two names are the same except for the default resources,
    // which have a reference name of their own.
    struct PlannedFile
    {
        std::string name;
        /// The path other files name it by in their external references.
        std::string referenceName;
        std::vector<PlannedObject> objects;
    };

    // Path IDs 1 to kGlobalManagerCount in mainData are reserved for the global managers, one per
    // slot, and the first scene follows. With 20 such slots the scene would start at 21, even if
    // some of the 20 stayed empty.
    constexpr int kFirstSceneObjectInMainData = ManagerSlot::kGlobalManagerCount + 1;

    // Plans and encodes one build. Run fills the members step by step and does not reset them, so
    // an object serves for a single Run, as both callers below use it.
    class DataFolderPlanner
    {
    public:
        /// `previous` (may be null): the state of the data folder `dataFolder`, whose files may be carried over.
        DataFolderPlanner(ClassCatalog& catalog, BuildDiagnostics& diagnostics, const BuildState* previous = nullptr,
                          const std::string& dataFolder = std::string())
            : m_Catalog(catalog), m_Diagnostics(diagnostics), m_Previous(previous), m_DataFolder(dataFolder)
        {
            // Stands in for the source file when an object the builder made itself is encoded or
            // reported.
            m_Generated.displayPath = "(made by the builder)";
            for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; slot++)
            {
                const int32_t classID = ClassCatalog::ClassIDForName(ManagerTable::kClassNames[slot]);
                m_SlotClassIDs[slot] = classID;
                // A class this engine build does not have gets a negative ID and stays out of the
                // map. Its slot is then left empty in mainData, and the numbers of the other slots
                // do not shift.
                if (classID >= 0)
                    m_SlotOfClass.emplace(classID, slot);
            }
        }

        /// A probe build: the probe's script source among the sources, and the assembly's file name.
        void SetProbe(const std::string& scriptSource, const std::string& assemblyName)
        {
            // Has to be set before Run. While the script source is empty, AddProbeToScenes does
            // nothing and the build is an ordinary one.
            m_ProbeScriptSource = scriptSource;
            m_ProbeAssemblyName = assemblyName;
        }

        /// The files built; those the previous state lets it keep go to `carriedOver` by name instead. `state`
        /// receives what this build read and made.
        bool Run(const std::vector<SourceText>& sources, std::vector<OutputFile>& files,
                 std::vector<std::string>& carriedOver, BuildState& state)
        {
            // The diagnostics belong to the caller and may already hold errors, so failure means
            // that the count has grown since the start. Warnings do not fail the build.
            const size_t errorsBefore = m_Diagnostics.ErrorCount();
            auto failed = [&] { return m_Diagnostics.ErrorCount() != errorsBefore; };
            LoadSources(sources);
            if (failed())
                return false;
            std::vector<SourceFile*> parsed;
            for (const auto& entry : m_Sources)
                parsed.push_back(&entry->file);
            // Instances name their prefab by its source name. An unknown name gives null here, and
            // the lookup itself reports nothing.
            const SourceLookup find = [&](const std::string& name)
            {
                SourceEntry* entry = FindSource(name);
                return entry != nullptr ? &entry->file : nullptr;
            };
            // Comes before the roles, managers and references are looked at, so those steps see
            // scenes with their instances already expanded.
            if (!ExpandInstances(parsed, find, m_Diagnostics))
                return false;
            for (SourceFile* file : parsed)
                ResolveObjectPaths(*file, m_Diagnostics);
            if (failed())
                return false;
            // Roles have to be known first: the next two steps work on scenes alone, and before
            // this call everything still counts as an asset.
            AssignRoles();
            MakeScriptsByClassSource();
            AddProbeToScenes();
            if (failed())
                return false;
            // No step up to CheckReferences stops the build by itself, so one run reports the
            // faults of all of them. The manager lists are filled before the two checks, so
            // entries added by the builder are checked like written ones.
            ResolveShortFormsOfAll();
            ResolveShaderNamesOfMaterials();
            CheckShaderFallbacks();
            ListScriptsInTheScriptManager();
            ListShadersInTheShaderMap();
            CheckManagers();
            CheckReferences();
            if (failed())
                return false;
            // Relies on CheckReferences having passed: from here on a reference by name is
            // followed to its source without testing that the source exists.
            PlaceAssets();
            PlanFiles();
            if (failed())
                return false;
            WriteFiles(files, carriedOver, state);
            if (failed())
                return false;
            state.builder = BuilderIdentity();
            for (const auto& entry : m_Sources)
            {
                // Sources the builder made are not recorded. NothingChanged compares the number of
                // recorded sources with the number read from disk, and an extra one would make
                // each later build look changed.
                if (!entry->made)
                    state.sources[entry->file.name] = {entry->hash, entry->imports};
            }
            return true;
        }

    private:
        // [SECTION] Reading the tree

        void LoadSources(const std::vector<SourceText>& sources)
        {
            // Script components of any file are laid out by the scripts they name, wherever those are.
            m_Catalog.ForgetScriptSources();
            // A first pass over all texts before any is parsed, since a component in "A.yaml" may
            // name a script in "Z.yaml". Level descriptions and the piece table are passed over
            // because they are not lists of objects.
            for (const SourceText& source : sources)
            {
                if (!IsLevelSourceName(source.name) && source.name != kLevelPieceTableSource)
                    RegisterScriptSources(std::string(source.bytes.begin(), source.bytes.end()), source.name,
                                          m_Catalog);
            }
            std::vector<const SourceText*> levels;
            const SourceText* pieceTable = nullptr;
            // Level descriptions and the piece table are set aside here. A level is built out of
            // prefabs, so the other sources have to be parsed and found by name before the first
            // level is.
            for (const SourceText& source : sources)
            {
                if (IsLevelSourceName(source.name))
                {
                    levels.push_back(&source);
                    continue;
                }
                if (source.name == kLevelPieceTableSource && !source.builtin)
                {
                    pieceTable = &source;
                    continue;
                }
                auto entry = std::make_unique<SourceEntry>();
                entry->file.name = source.name;
                entry->file.displayPath = (fs::path(source.root) / source.name).generic_string();
                entry->hash = source.hash;
                entry->root = source.root;
                entry->builtin = source.builtin;
                // A source with errors is still entered and the loop goes on, so the errors of the
                // whole tree come out together; Run stops after the loading.
                ParseSourceText(std::string(source.bytes.begin(), source.bytes.end()), SourceForm::Project, m_Catalog,
                                entry->file, m_Diagnostics);
                Import(*entry);
                // The raw pointer is taken before the move. Moving the unique_ptr into the list
                // hands over ownership and leaves the entry at its address.
                m_ByName.emplace(source.name, entry.get());
                m_Sources.push_back(std::move(entry));
            }
            if (pieceTable != nullptr)
                ReadPieceTablePrefabs(*pieceTable);
            LoadLevels(levels, pieceTable);
        }

        // Remembers the names of the frame and of the prefab of each piece type, so that
        // PlaceAssets does not warn about them as unused. Names that match no source are passed
        // over there.
        void ReadPieceTablePrefabs(const SourceText& source)
        {
            LevelPieceTable table;
            table.displayPath = (fs::path(source.root) / source.name).generic_string();
            // Its faults are reported with the first level that reads it.
            BuildDiagnostics ignored;
            ParseLevelPieceTable(std::string(source.bytes.begin(), source.bytes.end()), table, ignored);
            m_LevelPrefabs.insert(table.frame);
            for (const LevelPieceType& type : table.types)
                m_LevelPrefabs.insert(type.prefab);
        }

        /// Each level description becomes the source of its scene, built from the piece table and the prefabs
        /// parsed above. The first bad level stops the build.
        void LoadLevels(const std::vector<const SourceText*>& levels, const SourceText* pieceTable)
        {
            const SourceLookup find = [&](const std::string& name)
            {
                SourceEntry* entry = FindSource(name);
                return entry != nullptr ? &entry->file : nullptr;
            };
            for (const SourceText* source : levels)
            {
                auto entry = std::make_unique<SourceEntry>();
                entry->file.name = source->name;
                entry->file.displayPath = (fs::path(source->root) / source->name).generic_string();
                entry->hash = source->hash;
                entry->root = source->root;
                if (pieceTable == nullptr)
                {
                    m_Diagnostics.Error(entry->file.displayPath, 0, std::string(),
                                        std::string("a level needs the piece table '") + kLevelPieceTableSource + "'");
                    return;
                }
                // The scene follows from the table as much as from the level's own text.
                entry->imports[kLevelPieceTableSource] = pieceTable->hash;
                std::string scene;
                if (!BuildLevelSceneFromText(
                        std::string(source->bytes.begin(), source->bytes.end()), source->name, entry->file.displayPath,
                        std::string(pieceTable->bytes.begin(), pieceTable->bytes.end()),
                        (fs::path(pieceTable->root) / pieceTable->name).generic_string(), find, scene, m_Diagnostics))
                    return;
                // The entry has the name and hash of the level but the objects of the scene made
                // from it. Build settings therefore list the ".level" file itself, and later steps
                // treat it like a scene written by hand.
                ParseSourceText(scene, SourceForm::Project, m_Catalog, entry->file, m_Diagnostics);
                m_ByName.emplace(source->name, entry.get());
                m_Sources.push_back(std::move(entry));
            }
        }

        /// Further files an importer reads below the source's folder (the path is checked by the request), each
        /// recorded as an import of the source so that a change to it rebuilds the source.
        static ImportFileReader FurtherFileReader(SourceEntry& entry)
        {
            // The function returned holds a reference to the entry, so it may be used only while
            // the entry lives; Import passes it straight to an importer.
            return [&entry](const std::string& name, std::vector<uint8_t>& bytes, std::string& problem)
            {
                std::error_code ec;
                const fs::path path = fs::path(entry.root) / name;
                // The test for a regular file comes first, so that a path naming a folder gives
                // the same message as a missing file and is not opened.
                if (!fs::is_regular_file(path, ec) || !ReadWholeFile(path.string(), bytes))
                {
                    problem = "cannot read the imported file";
                    return false;
                }
                // Kept by name, so a file read several times is recorded once. Failed reads leave
                // no record; the importer gets the problem text instead.
                entry.imports[name] = HashBytes(bytes);
                return true;
            };
        }

        /// Runs the importers of the file's objects over the outside files they name.
        void Import(SourceEntry& entry)
        {
            for (SourceObject& object : entry.file.objects)
            {
                // Without a layout the object has no described fields for an importer to fill.
                if (object.layout == nullptr)
                    continue;
                // Text given in place wins over an import path and leaves no entry in the imports.
                if (!object.importInPlace.empty())
                {
                    // Part of the source text, so the source's own hash covers it.
                    const std::vector<uint8_t> text(object.importInPlace.begin(), object.importInPlace.end());
                    RunImporter(entry.file, object, text, m_Diagnostics, FurtherFileReader(entry));
                    continue;
                }
                if (object.importPath.empty())
                {
                    SetAsideInlineStreamedData(object);
                    continue;
                }
                std::vector<uint8_t> bytes;
                std::error_code ec;
                const fs::path path = fs::path(entry.root) / object.importPath;
                if (!fs::is_regular_file(path, ec) || !ReadWholeFile(path.string(), bytes))
                {
                    // A missing file costs this object alone; the loop continues, so the missing
                    // imports of a source are reported together.
                    m_Diagnostics.Error(entry.file.displayPath, object.importLine,
                                        ObjectContext(object.className, object.localID, "import"),
                                        "cannot read the imported file '" + object.importPath + "'");
                    continue;
                }
                // This record is what lets later builds notice a change: NothingChanged reads the
                // file again and compares the hash, and OutputKey mixes it into the key of the
                // files that hold the source's objects.
                entry.imports[object.importPath] = HashBytes(bytes);
                RunImporter(entry.file, object, bytes, m_Diagnostics, FurtherFileReader(entry));
            }
        }

        SourceEntry* FindSource(const std::string& name) const
        {
            // Names match exactly, including the folder part. Sources the builder adds later, such
            // as the scripts named by class, are found the same way.
            const auto found = m_ByName.find(name);
            return found != m_ByName.end() ? found->second : nullptr;
        }

        void AssignRoles()
        {
            m_Settings = FindSource(DataFolderNames::kProjectSettingsSource);
            if (m_Settings != nullptr)
                m_Settings->role = SourceRole::Settings;
            for (const auto& entry : m_Sources)
            {
                // ReadSources adds at most one built-in source, so there is a single candidate for
                // the default resources.
                if (entry->builtin)
                {
                    m_DefaultResources = entry.get();
                    m_DefaultResources->role = SourceRole::DefaultResources;
                }
            }
            // Without settings no source becomes a scene. The build still goes on and writes
            // mainData with default managers and one shared-assets file.
            if (m_Settings == nullptr)
                return;

            // The build order of the scenes is the one the engine reads: the build settings' "levels".
            for (SourceObject& object : m_Settings->file.objects)
            {
                if (object.className != "BuildSettings" || object.layout == nullptr)
                    continue;
                const int index = object.layout->root.FindField("levels");
                if (index < 0)
                    return;
                const FieldLayout& levels = object.layout->root.fields[static_cast<size_t>(index)];
                // The layout describes the class as this engine build has it, so the field's shape
                // is checked before its items are read as text. The element is looked at only
                // after the list shape is certain.
                if (levels.shape != FieldShape::List || levels.Element().shape != FieldShape::Text)
                    return;
                FieldValue& value = object.value.items[static_cast<size_t>(index)];
                // Expanded in place before the loop, so the positions in messages count the
                // expanded entries: "Menu.yaml" and a pattern standing for two levels give entries
                // 0, 1 and 2.
                ExpandLevelPatterns(value);
                for (size_t i = 0; i < value.items.size(); i++)
                {
                    const FieldValue& level = value.items[i];
                    const int32_t line = level.line != 0 ? level.line : object.line;
                    const std::string context =
                        ObjectContext(object.className, object.localID, JoinIndexPath("levels", i));
                    SourceEntry* scene = FindSource(level.text);
                    if (scene == nullptr)
                        m_Diagnostics.Error(m_Settings->file.displayPath, line, context,
                                            "the level '" + level.text + "' names no source file below the root");
                    else if (scene->role == SourceRole::Scene)
                        m_Diagnostics.Error(m_Settings->file.displayPath, line, context,
                                            "the level '" + level.text + "' is listed twice");
                    else if (scene->role != SourceRole::Asset)
                        m_Diagnostics.Error(m_Settings->file.displayPath, line, context,
                                            "'" + level.text + "' cannot be a level");
                    else
                    {
                        // The position in m_Scenes decides the file: the first scene goes to
                        // mainData, the second to "level0", the third to "level1". The new role
                        // also keeps the source from being placed as an asset.
                        scene->role = SourceRole::Scene;
                        m_Scenes.push_back(scene);
                    }
                }
                return;
            }
        }

        /// In a probe build, one more game object in every scene, after its own, carrying the probe's script;
        /// and the probe's assembly in the script manager's list, which the player loads.
        void AddProbeToScenes()
        {
            if (m_ProbeScriptSource.empty())
                return;
            // The probe's class must be a script component of its assembly; without it no scene gets a probe.
            const ScriptIdentity* script = m_Catalog.FindScriptSource(m_ProbeScriptSource, 1);
            std::string reason;
            if (script == nullptr || m_Catalog.FindScript(*script, reason) == nullptr)
            {
                m_Diagnostics.Error(m_ProbeAssemblyName, 0, std::string(),
                                    "the probe assembly has no script class GameProbe" +
                                        (reason.empty() ? std::string() : " (" + reason + ")"));
                return;
            }
            for (SourceEntry* scene : m_Scenes)
            {
                // The three new objects get IDs above those in use, so they cannot collide with
                // the scene's own. With 12 as the highest ID the game object becomes 13, its
                // transform 14 and the script component 15.
                int32_t highestID = 0;
                for (const SourceObject& object : scene->file.objects)
                    highestID = std::max(highestID, object.localID);
                const std::string id = std::to_string(highestID + 1);
                const std::string transform = std::to_string(highestID + 2);
                const std::string behaviour = std::to_string(highestID + 3);
                // Written as source text and parsed like any other source, so the component is
                // laid out by its script in the usual way. The ":1" names the one object of the
                // probe's script source.
                const std::string text =
                    "objects:\n"
                    "  - class: GameObject\n    id: " +
                    id + "\n    m_Name: \"Game Probe\"\n    m_Component: [" + transform + ", " + behaviour +
                    "]\n    m_IsActive: 1\n" + "  - class: Transform\n    id: " + transform +
                    "\n    m_GameObject: " + id + "\n" + "  - class: MonoBehaviour\n    id: " + behaviour +
                    "\n    m_GameObject: " + id + "\n    m_Script: \"" + m_ProbeScriptSource + ":1\"\n";
                SourceFile probe;
                probe.name = scene->file.name;
                // Errors in this text have lines of their own, which would mislead under the plain
                // path of the scene.
                probe.displayPath = scene->file.displayPath + " (the probe)";
                if (!ParseSourceText(text, SourceForm::Project, m_Catalog, probe, m_Diagnostics))
                    return;
                for (SourceObject& object : probe.objects)
                {
                    // The map leads from an ID to the object's index in the list. The size before
                    // push_back is exactly that index, so the two lines must stay in this order.
                    scene->file.localIDs.emplace(object.localID, scene->file.objects.size());
                    scene->file.objects.push_back(std::move(object));
                }
            }
            SourceObject* manager = FindOrMakeManager("MonoManager");
            // A null manager and a class without the field both end as a negative index, so one
            // test below covers the two cases.
            const int index = manager != nullptr ? manager->layout->root.FindField("m_AssemblyNames") : -1;
            if (index < 0)
                return;
            std::vector<FieldValue>& names = manager->value.items[static_cast<size_t>(index)].items;
            // The settings may list the assembly already; a second entry with the same name is not
            // added.
            if (std::none_of(names.begin(), names.end(),
                             [&](const FieldValue& name) { return name.text == m_ProbeAssemblyName; }))
            {
                FieldValue name;
                name.text = m_ProbeAssemblyName;
                names.push_back(name);
            }
        }

        /// A "levels" entry "<folder>/*.level" stands for the level sources of that folder in number order; the
        /// build settings are written with the names it stands for, which the player loads scenes by.
        void ExpandLevelPatterns(FieldValue& levels) const
        {
            std::vector<std::string> names;
            for (const auto& entry : m_Sources)
                names.push_back(entry->file.name);
            std::vector<FieldValue> expanded;
            for (const FieldValue& level : levels.items)
            {
                std::vector<std::string> found;
                // An entry without '*' is kept as it is. A pattern the helper does not accept is
                // kept too, and AssignRoles then looks it up like a plain name and reports it if
                // no source has it.
                if (level.text.find('*') == std::string::npos || !ExpandLevelPattern(level.text, names, found))
                {
                    expanded.push_back(level);
                    continue;
                }
                for (const std::string& name : found)
                {
                    // Copies the whole entry and replaces its text, so a level found through a
                    // pattern keeps the pattern's line for messages.
                    FieldValue& item = expanded.emplace_back(level);
                    item.text = name;
                    // Remembered for OutputKey, which has to see the list of levels although the
                    // text of the settings shows just the pattern.
                    m_ExpandedLevels.push_back(name);
                }
            }
            levels.items = std::move(expanded);
        }

        // [SECTION] Scripts named by class

        /// Script components named by class point at the script assets the build makes, one per class, in a source
        /// of its own. The script assets a scene holds go there too, where the MonoManager lists them, and what
        /// referred to them refers to them there.
        void MakeScriptsByClassSource()
        {
            const int32_t scriptClassID = ClassCatalog::ClassIDForName("MonoScript");
            std::map<std::pair<std::string, int32_t>, int32_t> moved;
            for (const auto& entry : m_Sources)
            {
                // Script assets in asset sources stay where they are and can be referenced there.
                // Other sources may not reference into a scene, the settings among them, so a
                // script held by a scene could not be listed by the manager.
                if (entry->role != SourceRole::Scene)
                    continue;
                SourceFile& file = entry->file;
                auto isScript = [&](const SourceObject& object)
                { return object.classID == scriptClassID && object.layout != nullptr; };
                if (std::none_of(file.objects.begin(), file.objects.end(), isScript))
                    continue;
                std::vector<SourceObject> kept;
                for (SourceObject& object : file.objects)
                {
                    if (!isScript(object))
                    {
                        kept.push_back(std::move(object));
                        continue;
                    }
                    // Reads a text field of the script by name; a field the class does not have
                    // gives an empty string.
                    auto text = [&](const char* name)
                    {
                        const int index = object.layout->root.FindField(name);
                        return index >= 0 ? object.value.items[static_cast<size_t>(index)].text : std::string();
                    };
                    ScriptIdentity script;
                    script.className = text("m_ClassName");
                    script.space = text("m_Namespace");
                    script.assemblyName = text("m_AssemblyName");
                    // Maps the old place, file and ID, to the ID in the made source. That ID has
                    // to agree with the numbering below, which counts from 1 in the order of
                    // ScriptsByClass.
                    moved[{file.name, object.localID}] = m_Catalog.AddScriptByClass(script);
                }
                file.objects = std::move(kept);
                // Taking scripts out shifts the objects behind them, so the map is built anew:
                // with a script at index 1 removed, the object at index 2 is now at 1.
                file.localIDs.clear();
                for (size_t i = 0; i < file.objects.size(); i++)
                    file.localIDs.emplace(file.objects[i].localID, i);
            }
            if (!moved.empty())
                RedirectMovedScripts(moved);
            if (m_Catalog.ScriptsByClass().empty())
                return;

            // Built with the YAML emitter and double quotes, so that a class name that looks like
            // a number or a truth value is read back as text, and an empty namespace as an empty
            // string.
            YAML::Emitter text;
            text << YAML::BeginMap << YAML::Key << "objects" << YAML::Value << YAML::BeginSeq;
            int32_t id = 1;
            for (const ScriptIdentity& script : m_Catalog.ScriptsByClass())
            {
                text << YAML::BeginMap << YAML::Key << "class" << YAML::Value << "MonoScript";
                text << YAML::Key << "id" << YAML::Value << id++;
                for (const auto& [field, value] :
                     {std::pair<const char*, const std::string&>{"m_Name", script.className},
                      {"m_ClassName", script.className},
                      {"m_Namespace", script.space},
                      {"m_AssemblyName", script.assemblyName}})
                    text << YAML::Key << field << YAML::Value << YAML::DoubleQuoted << value;
                text << YAML::EndMap;
            }
            text << YAML::EndSeq << YAML::EndMap;
            const std::string source = text.c_str();
            auto entry = std::make_unique<SourceEntry>();
            entry->file.name = kScriptsByClassSource;
            entry->file.displayPath = "(made by the builder: the script assets named by class)";
            // The made source is not in the build state, but its hash still enters the keys of the
            // outputs that hold or reference its scripts, so a changed set of scripts rebuilds
            // them.
            entry->hash = HashBytes(std::vector<uint8_t>(source.begin(), source.end()));
            entry->made = true;
            // From here on the source is treated like one of the tree. It keeps the Asset role and
            // is placed through the references that scenes and the script manager have to it.
            ParseSourceText(source, SourceForm::Project, m_Catalog, entry->file, m_Diagnostics);
            m_ByName.emplace(entry->file.name, entry.get());
            m_Sources.push_back(std::move(entry));
        }

        void RedirectMovedScripts(const std::map<std::pair<std::string, int32_t>, int32_t>& moved)
        {
            for (const auto& entry : m_Sources)
            {
                for (SourceObject& object : entry->file.objects)
                {
                    if (object.layout == nullptr)
                        continue;
                    ForEachReference(object.layout->root, object.value,
                                     [&](const FieldLayout&, FieldValue& value, const std::string&)
                                     {
                                         if (!value.isNamedReference)
                                             return;
                                         // An empty file name means the referring file itself, so
                                         // its name is filled in for the search. If object 5 of
                                         // "A.yaml" was moved, this finds both a plain 5 inside
                                         // "A.yaml" and "A.yaml:5" elsewhere.
                                         const std::string& file = value.text.empty() ? entry->file.name : value.text;
                                         const auto found = moved.find({file, value.pathID});
                                         if (found == moved.end())
                                             return;
                                         value.text = kScriptsByClassSource;
                                         value.pathID = found->second;
                                     });
                }
            }
        }

        // [SECTION] Checks

        /// Every file's short forms, with the tags and layers of the project's tag manager.
        void ResolveShortFormsOfAll()
        {
            // Without a settings source there is no tag manager to ask, and the built-in tags and
            // layers are the ones known.
            TagAndLayerNames names = TagAndLayerNames::Builtin();
            if (m_Settings != nullptr)
                names = TagAndLayerNames::ForFile(m_Settings->file);
            const ReferencedClassLookup otherFiles = [&](const std::string& name, int32_t localID)
            {
                const SourceEntry* target = FindSource(name);
                const SourceObject* object = target != nullptr ? target->file.Find(localID) : nullptr;
                // A missing file, a missing object and an object whose class has no layout all
                // count as unknown and give -1.
                return object != nullptr && object->layout != nullptr ? object->classID : -1;
            };
            for (const auto& entry : m_Sources)
                ResolveShortForms(entry->file, names, otherFiles, m_Diagnostics);
        }

        /// The script manager of "mainData" lists every script asset the build writes, whatever its "m_Scripts"
        /// said.
        void ListScriptsInTheScriptManager()
        {
            std::vector<FieldValue> scripts;
            const int32_t scriptClassID = ClassCatalog::ClassIDForName("MonoScript");
            // Follows the order of m_Sources: the sources by name, then the levels, then the
            // scripts made here. The same tree thus gives the same list.
            for (const auto& entry : m_Sources)
            {
                for (const SourceObject& object : entry->file.objects)
                {
                    if (object.classID != scriptClassID || object.layout == nullptr)
                        continue;
                    FieldValue& reference = scripts.emplace_back();
                    reference.isNamedReference = true;
                    // A script inside the settings is in the manager's own file, which a reference
                    // expresses with an empty name.
                    reference.text = entry.get() == m_Settings ? std::string() : entry->file.name;
                    reference.pathID = object.localID;
                    reference.line = object.line;
                }
            }
            // A build without scripts does not create a manager for an empty list and leaves one
            // in the settings as written.
            if (scripts.empty() || m_Settings == nullptr)
                return;
            SourceObject* manager = FindOrMakeManager("MonoManager");
            if (manager == nullptr)
                return;
            const int index = manager->layout->root.FindField("m_Scripts");
            if (index < 0)
                return;
            // Replaces the list as a whole, so entries written by hand are neither merged nor
            // doubled.
            manager->value.items[static_cast<size_t>(index)].items = std::move(scripts);
        }

        /// The global manager of the class in the settings; one left out of them is made here with its defaults,
        /// so that the builder can fill it. Null when the settings or the class are missing.
        SourceObject* FindOrMakeManager(const std::string& className)
        {
            if (m_Settings == nullptr)
                return nullptr;
            int32_t highestID = 0;
            for (SourceObject& object : m_Settings->file.objects)
            {
                // Gathered during the search. The maximum is complete when the loop ends without a
                // match, which is the one case that uses it.
                highestID = std::max(highestID, object.localID);
                if (object.className == className && object.layout != nullptr)
                    return &object;
            }
            SourceObject made;
            made.className = className;
            made.classID = ClassCatalog::ClassIDForName(made.className);
            made.localID = highestID + 1;
            std::string reason;
            made.layout = m_Catalog.Find(made.classID, reason);
            if (made.layout == nullptr)
            {
                // Counts as an error and so fails the build, apart from the null the caller gets.
                m_Diagnostics.Error(m_Settings->file.displayPath, 0, made.className, reason);
                return nullptr;
            }
            made.value = made.layout->defaults;
            // Records the index the new object is about to get, so it has to precede push_back.
            // That call may move the settings' objects in memory: pointers to managers found
            // earlier are not valid after it, and it must not happen once objects are placed.
            m_Settings->file.localIDs.emplace(made.localID, m_Settings->file.objects.size());
            m_Settings->file.objects.push_back(std::move(made));
            return &m_Settings->file.objects.back();
        }

        /// Materials that name their shader by name get the reference to it.
        void ResolveShaderNamesOfMaterials()
        {
            std::vector<SourceFile*> files;
            std::map<const SourceFile*, const SourceEntry*> entries;
            for (const auto& entry : m_Sources)
            {
                files.push_back(&entry->file);
                entries.emplace(&entry->file, entry.get());
            }
            // Lets the name search apply the same limits as written references: a shader in a
            // source that the material's file may not reference is refused with the reason from
            // RoleProblem.
            const ReferenceRule rule = [&](const SourceFile& from, const SourceFile& to)
            { return RoleProblem(*entries.at(&from), *entries.at(&to)); };
            ResolveShaderNames(files, rule, m_Diagnostics);
        }

        /// A shader's "Fallback" and "UsePass" find their shaders by name in the player; a name no shader of the
        /// build has is found here, at the line of the shader text.
        void CheckShaderFallbacks()
        {
            std::vector<const SourceFile*> files;
            std::map<const SourceFile*, const SourceEntry*> entries;
            for (const auto& entry : m_Sources)
            {
                files.push_back(&entry->file);
                entries.emplace(&entry->file, entry.get());
            }
            const ReferenceRule rule = [&](const SourceFile& from, const SourceFile& to)
            { return RoleProblem(*entries.at(&from), *entries.at(&to)); };
            const ShaderTextPath textPath = [&](const SourceFile& file, const SourceObject& shader)
            {
                // A shader written inside its source is reported at that source; an imported one
                // at the text file it came from, where the line number belongs.
                if (shader.importPath.empty())
                    return file.displayPath;
                return (fs::path(entries.at(&file)->root) / shader.importPath).generic_string();
            };
            CheckShaderReferences(files, rule, textPath, m_Diagnostics);
        }

        /// The shader-name map of "mainData" lists every shader the build ships by its name, whatever its
        /// "m_Shaders" said. A build whose engine has no such map, or that has no shaders, leaves it alone.
        void ListShadersInTheShaderMap()
        {
            if (m_Settings == nullptr || ClassCatalog::ClassIDForName("ScriptMapper") < 0)
                return;
            std::vector<const SourceFile*> files;
            for (const auto& entry : m_Sources)
            {
                // Takes the files the settings may reference. Scenes drop out, because an entry of
                // the map pointing into a scene would be refused by CheckReferences afterwards.
                if (RoleProblem(*m_Settings, *entry).empty())
                    files.push_back(&entry->file);
            }
            SourceObject* map = nullptr;
            for (SourceObject& object : m_Settings->file.objects)
            {
                if (object.className == "ScriptMapper" && object.layout != nullptr)
                    map = &object;
            }
            const int32_t shaderClassID = ClassCatalog::ClassIDForName("Shader");
            bool anyShader = false;
            for (const SourceFile* file : files)
            {
                for (const SourceObject& object : file->objects)
                    anyShader = anyShader || object.classID == shaderClassID;
            }
            // Without a map in the settings and without shaders there is nothing to list, so no
            // map is made either.
            if (map == nullptr && !anyShader)
                return;
            if (map == nullptr)
                map = FindOrMakeManager("ScriptMapper");
            if (map == nullptr)
                return;
            const int shadersIndex = map->layout->root.FindField("m_Shaders");
            if (shadersIndex < 0)
                return;
            // The values of an object lie in the same order as the fields of its layout, so the
            // index found in the layout also picks the value. That holds at both levels here, the
            // map and the list inside it.
            const FieldLayout& shaders = map->layout->root.fields[static_cast<size_t>(shadersIndex)];
            const int namesIndex = shaders.FindField("m_ObjectToName");
            if (namesIndex < 0 || shaders.fields[static_cast<size_t>(namesIndex)].shape != FieldShape::List)
                return;
            const FieldLayout& names = shaders.fields[static_cast<size_t>(namesIndex)];
            map->value.items[static_cast<size_t>(shadersIndex)].items[static_cast<size_t>(namesIndex)].items =
                ListShaderNames(files, m_Settings->file, names.Element());
        }

        bool IsGlobalManager(int32_t classID) const
        {
            return Object::IsDerivedFromClassID(classID, GlobalGameManager::kClassID);
        }
        bool IsLevelManager(int32_t classID) const
        {
            return Object::IsDerivedFromClassID(classID, LevelGameManager::kClassID);
        }

        void CheckManagers()
        {
            for (const auto& entry : m_Sources)
            {
                // Slot to the line of the first manager in it. Started anew for each source, since
                // every scene may have its own set of level managers.
                std::map<int32_t, int32_t> slotLines;
                for (const SourceObject& object : entry->file.objects)
                {
                    if (object.layout == nullptr)
                        continue;
                    const bool global = IsGlobalManager(object.classID);
                    const bool level = IsLevelManager(object.classID);
                    const auto slot = m_SlotOfClass.find(object.classID);
                    const bool isTableClass = slot != m_SlotOfClass.end();
                    auto error = [&](const std::string& message)
                    {
                        m_Diagnostics.Error(entry->file.displayPath, object.line,
                                            ObjectContext(object.className, object.localID), message);
                    };
                    // The kind of manager that belongs in this source. Ordinary objects match
                    // neither kind and pass through the tests below without a message, except in
                    // the settings.
                    const bool wanted = entry->role == SourceRole::Settings ? global : level;
                    // The order of these tests protects the last one. Settings keep only global
                    // managers with a slot, and other sources keep only level managers of a scene
                    // with a slot, so `slot` is known to be found when it is dereferenced.
                    if (entry->role == SourceRole::Settings && !(global && isTableClass))
                        error("only the global managers belong in " +
                              std::string(DataFolderNames::kProjectSettingsSource));
                    else if (entry->role != SourceRole::Settings && global)
                        error("global managers belong in " + std::string(DataFolderNames::kProjectSettingsSource));
                    else if (level && entry->role != SourceRole::Scene)
                        error("level managers belong in a scene");
                    else if (level && !isTableClass)
                        error("the class has no slot in the manager table");
                    else if (wanted)
                    {
                        // emplace leaves an existing entry alone, so for a second manager `first`
                        // still holds the line of the earlier one for the message.
                        const auto [first, added] = slotLines.emplace(slot->second, object.line);
                        if (!added)
                            error("a second " + object.className + " (the first is at line " +
                                  std::to_string(first->second) + ")");
                    }
                }
            }
        }

        /// May a reference from a file of role `from` (scene `fromEntry`) point into `to`?
        std::string RoleProblem(const SourceEntry& from, const SourceEntry& to) const
        {
            // An empty string means allowed. Objects of one source may reference each other in any
            // role; beyond that, assets, settings and default resources can be targets, while a
            // scene is closed to other sources.
            if (&from == &to)
                return std::string();
            if (from.role == SourceRole::DefaultResources)
                return "the default resources reference only each other";
            if (to.role == SourceRole::Scene)
                return from.role == SourceRole::Scene ? "a scene cannot reference the objects of another scene"
                                                      : "only its own scene may reference a scene's objects";
            return std::string();
        }

        void CheckReferences()
        {
            for (const auto& entry : m_Sources)
            {
                for (SourceObject& object : entry->file.objects)
                {
                    if (object.layout == nullptr)
                        continue;
                    ForEachReference(object.layout->root, object.value,
                                     [&](const FieldLayout& reference, FieldValue& value, const std::string& path)
                                     { CheckReference(*entry, object, reference, value, path); });
                }
            }
        }

        void CheckReference(const SourceEntry& entry, const SourceObject& object, const FieldLayout& reference,
                            const FieldValue& value, const std::string& path)
        {
            // A reference that is not by name has no source to look up; it is written later with
            // the numbers it already holds.
            if (!value.isNamedReference)
                return;
            auto error = [&](const std::string& message)
            {
                m_Diagnostics.Error(entry.file.displayPath, value.line,
                                    ObjectContext(object.className, object.localID, path), message);
            };
            // No file name means the object's own file, so the same steps serve for "7" and for
            // "Props.yaml:7".
            const SourceEntry* target = value.text.empty() ? &entry : FindSource(value.text);
            if (target == nullptr)
            {
                error("the reference names no source file '" + value.text + "'");
                return;
            }
            const std::string problem = RoleProblem(entry, *target);
            if (!problem.empty())
            {
                error(problem);
                return;
            }
            const SourceObject* targetObject = target->file.Find(value.pathID);
            if (targetObject == nullptr)
            {
                error(value.text.empty() ? "reference " + std::to_string(value.pathID) + " names no object in this file"
                                         : "reference '" + value.text + ":" + std::to_string(value.pathID) +
                                               "' names no object of that file");
                return;
            }
            // The target exists, but the field may ask for another class, so the target's class is
            // checked against the field's layout as well.
            const std::string wrong =
                CheckReferenceTarget(reference, targetObject->classID, value.pathID, targetObject->layout);
            if (!wrong.empty())
                error(wrong);
        }

        // [SECTION] Planning the files

        std::set<SourceEntry*> ReferencedFiles(SourceEntry& entry)
        {
            // References inside the source itself are left out. The set is ordered by address,
            // which can differ between runs, so callers must not let its order show in the result;
            // PlaceAssets gives everything it reaches from one scene the same number.
            std::set<SourceEntry*> targets;
            for (SourceObject& object : entry.file.objects)
            {
                ForEachReference(object.layout->root, object.value,
                                 [&](const FieldLayout&, FieldValue& value, const std::string&)
                                 {
                                     if (value.isNamedReference && !value.text.empty())
                                         targets.insert(FindSource(value.text));
                                 });
            }
            return targets;
        }

        // At least 1, so that mainData and "sharedassets0.assets" exist, and assets used by
        // managers have a file, even in a project without scenes.
        int SceneCount() const { return std::max<int>(1, static_cast<int>(m_Scenes.size())); }

        void PlaceAssets()
        {
            // Walks the references breadth first, scene by scene in build order, and the first
            // scene to reach an asset gets it. A source used by scenes 0 and 2 lands in
            // "sharedassets0.assets", and scene 2 references it there instead of holding a copy.
            for (int scene = 0; scene < SceneCount(); scene++)
            {
                std::deque<SourceEntry*> pending;
                if (scene < static_cast<int>(m_Scenes.size()))
                    pending.push_back(m_Scenes[static_cast<size_t>(scene)]);
                // The global managers are in mainData with the first scene, so what only they use
                // joins that scene's assets. As the script manager lists the scripts, their
                // sources are reached here at the latest.
                if (scene == 0 && m_Settings != nullptr)
                    pending.push_back(m_Settings);
                while (!pending.empty())
                {
                    SourceEntry* entry = pending.front();
                    pending.pop_front();
                    for (SourceEntry* target : ReferencedFiles(*entry))
                    {
                        // The test for an index below 0 also ends reference cycles, since a source
                        // is queued once. Scenes, settings and default resources have files of
                        // their own and are not followed.
                        if (target->role == SourceRole::Asset && target->sharedAssetsIndex < 0)
                        {
                            target->sharedAssetsIndex = scene;
                            pending.push_back(target);
                        }
                    }
                }
            }
            // A prefab that only placed instances copy is used, though no file keeps a reference to it; so is one the
            // piece table names, which levels place, whether or not the tree has levels yet.
            std::set<std::string> copiedPrefabs = m_LevelPrefabs;
            for (const auto& entry : m_Sources)
                copiedPrefabs.insert(entry->file.prefabs.begin(), entry->file.prefabs.end());
            // And so is what such a prefab references (a spawner's walker, a pad's glow): a level that places the
            // prefab brings it along.
            std::deque<std::string> copiedPending(copiedPrefabs.begin(), copiedPrefabs.end());
            while (!copiedPending.empty())
            {
                SourceEntry* prefab = FindSource(copiedPending.front());
                copiedPending.pop_front();
                // The piece table may name a prefab that the tree does not have; that is no matter
                // for this warning pass.
                if (prefab == nullptr)
                    continue;
                for (SourceEntry* target : ReferencedFiles(*prefab))
                {
                    // Only names new to the set are queued, so prefabs that reference each other
                    // do not keep the loop going.
                    if (copiedPrefabs.insert(target->file.name).second)
                        copiedPending.push_back(target->file.name);
                }
            }
            for (const auto& entry : m_Sources)
            {
                // The prefab set merely silences the warning. Such a source keeps index -1 and is
                // not written itself, because its objects already live as copies in the scenes.
                if (entry->role == SourceRole::Asset && entry->sharedAssetsIndex < 0 &&
                    copiedPrefabs.count(entry->file.name) == 0)
                    m_Diagnostics.Warning(entry->file.displayPath, 0, std::string(),
                                          "no scene or manager uses this file; it is left out of the data folder");
            }
        }

        // Records the object twice: in the file's list for writing, and by its address so
        // references can find it. The address is the key, so no source may gain or lose objects
        // after the first call.
        void Place(size_t fileIndex, const SourceEntry* entry, const SourceObject& object, int32_t pathID)
        {
            m_Files[fileIndex].objects.push_back({entry, &object, pathID});
            m_Placements[&object] = {fileIndex, pathID};
        }

        /// A builder-made object of the class with its defaults; null when the class cannot be made.
        SourceObject* MakeObject(int32_t classID)
        {
            std::string reason;
            const ClassLayout* layout = m_Catalog.Find(classID, reason);
            if (layout == nullptr)
            {
                m_Diagnostics.Error(m_Generated.displayPath, 0, Object::ClassIDToString(classID), reason);
                return nullptr;
            }
            // Kept in a deque because adding at its end does not move the objects already there,
            // and the plan holds pointers to them.
            SourceObject& object = m_GeneratedObjects.emplace_back();
            object.className = layout->className;
            object.classID = classID;
            object.layout = layout;
            object.value = layout->defaults;
            return &object;
        }

        /// The scene's level managers in slot order, then its other objects in source order.
        void PlaceScene(size_t fileIndex, const SourceEntry& scene, int32_t firstPathID)
        {
            std::vector<std::pair<int32_t, const SourceObject*>> managers;
            std::vector<const SourceObject*> others;
            for (const SourceObject& object : scene.file.objects)
            {
                const auto slot = m_SlotOfClass.find(object.classID);
                if (IsLevelManager(object.classID) && slot != m_SlotOfClass.end())
                    managers.emplace_back(slot->second, &object);
                else
                    others.push_back(&object);
            }
            std::stable_sort(managers.begin(), managers.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // With managers in slots 25 and 22, two other objects and a first ID of 1, slot 22
            // gets 1, slot 25 gets 2 and the others 3 and 4 in source order.
            int32_t pathID = firstPathID;
            for (const auto& manager : managers)
                Place(fileIndex, &scene, *manager.second, pathID++);
            for (const SourceObject* object : others)
                Place(fileIndex, &scene, *object, pathID++);
        }

        void PlanFiles()
        {
            // The order of m_Files is relied on below. Three scenes give index 0 mainData, 1
            // "level0", 2 "level1", 3 to 5 the shared assets 0 to 2, and 6 the default resources.
            const int scenes = SceneCount();
            m_Files.push_back({DataFolderNames::kMainData, DataFolderNames::kMainData, {}});
            for (int scene = 1; scene < scenes; scene++)
            {
                const std::string name = DataFolderNames::LevelFile(scene - 1);
                m_Files.push_back({name, name, {}});
            }
            const size_t firstSharedAssets = m_Files.size();
            for (int scene = 0; scene < scenes; scene++)
            {
                const std::string name = DataFolderNames::SharedAssetsFile(scene);
                m_Files.push_back({name, name, {}});
            }
            const size_t defaultResources = m_Files.size();
            m_Files.push_back({DataFolderNames::kDefaultResources, DataFolderNames::kDefaultResourcesReference, {}});

            // mainData: the global managers by slot, written with defaults where the settings leave one out.
            for (int32_t slot = 0; slot < ManagerSlot::kGlobalManagerCount; slot++)
            {
                const int32_t classID = m_SlotClassIDs[slot];
                // Leaves the ID of the slot unused; moving the next managers up would break the
                // rule that a manager's path ID is its slot plus 1.
                if (classID < 0)
                    continue;
                const SourceObject* given = nullptr;
                if (m_Settings != nullptr)
                {
                    const auto& objects = m_Settings->file.objects;
                    const auto found =
                        std::find_if(objects.begin(), objects.end(),
                                     [&](const SourceObject& object) { return object.classID == classID; });
                    given = found != objects.end() ? &*found : nullptr;
                }
                // The ID comes from the slot and not from the settings, so the order and the ids
                // written there have no effect on mainData.
                if (given != nullptr)
                    Place(0, m_Settings, *given, slot + 1);
                else if (const SourceObject* made = MakeObject(classID))
                    Place(0, nullptr, *made, slot + 1);
            }
            // The scene number doubles as the file index, because mainData and the level files
            // stand first in m_Files.
            for (size_t scene = 0; scene < m_Scenes.size(); scene++)
                PlaceScene(scene, *m_Scenes[scene], scene == 0 ? kFirstSceneObjectInMainData : 1);

            for (int scene = 0; scene < scenes; scene++)
            {
                const size_t fileIndex = firstSharedAssets + static_cast<size_t>(scene);
                SourceObject* preload = MakePreloadData();
                // ID 1 is kept for the PreloadData object. Assets start at 2 even when that object
                // cannot be made, so their IDs do not depend on it.
                int32_t pathID = 2;
                for (const auto& entry : m_Sources)
                {
                    if (entry->role != SourceRole::Asset || entry->sharedAssetsIndex != scene)
                        continue;
                    for (const SourceObject& object : entry->file.objects)
                        Place(fileIndex, entry.get(), object, pathID++);
                }
                if (preload != nullptr)
                {
                    // Filled once the assets are placed, as it needs their final IDs, and before
                    // the object itself is placed, so that it does not list itself.
                    FillPreloadList(*preload, m_Files[fileIndex]);
                    Place(fileIndex, nullptr, *preload, 1);
                }
            }

            if (m_DefaultResources != nullptr)
            {
                // The built-in objects keep the IDs written in their list instead of being
                // numbered by position, so adding one to the list does not renumber the rest.
                for (const SourceObject& object : m_DefaultResources->file.objects)
                    Place(defaultResources, m_DefaultResources, object, object.localID);
            }
        }

        /// The PreloadData object, when this build's class describes its list of assets ("m_Assets").
        SourceObject* MakePreloadData()
        {
            const int32_t classID = ClassCatalog::ClassIDForName("PreloadData");
            std::string reason;
            const ClassLayout* layout = classID >= 0 ? m_Catalog.Find(classID, reason) : nullptr;
            // A class that is missing or has another shape is no error here; the shared-assets
            // file then simply goes without the object.
            if (layout == nullptr)
                return nullptr;
            const int index = layout->root.FindField("m_Assets");
            if (index < 0)
                return nullptr;
            const FieldLayout& assets = layout->root.fields[static_cast<size_t>(index)];
            if (assets.shape != FieldShape::List || assets.Element().shape != FieldShape::Reference)
                return nullptr;
            return MakeObject(classID);
        }

        void FillPreloadList(SourceObject& preload, const PlannedFile& file)
        {
            const int index = preload.layout->root.FindField("m_Assets");
            FieldValue& assets = preload.value.items[static_cast<size_t>(index)];
            // Drops what the class's defaults may hold, so the list is exactly the assets of the
            // file.
            assets.items.clear();
            for (const PlannedObject& planned : file.objects)
            {
                FieldValue reference;
                // Already the final number in the same file. WriteFiles does not resolve
                // references of builder-made objects, so a name would stay unresolved here.
                reference.pathID = planned.pathID;
                assets.items.push_back(reference);
            }
        }

        // [SECTION] Writing

        int32_t ExternalFileID(std::vector<std::string>& externals, const std::string& name)
        {
            // File IDs count the external references from 1, because 0 stands for the file itself.
            // With "sharedassets0.assets" already listed, it gets 1 again and the next new name
            // gets 2.
            for (size_t i = 0; i < externals.size(); i++)
            {
                if (externals[i] == name)
                    return static_cast<int32_t>(i + 1);
            }
            externals.push_back(name);
            return static_cast<int32_t>(externals.size());
        }

        /// The output files the objects of a file reference, by index.
        std::set<size_t> ReferencedOutputs(size_t fileIndex)
        {
            // Indices are sorted by the set, which gives OutputKey the same sequence in each
            // build.
            std::set<size_t> targets;
            for (const PlannedObject& placed : m_Files[fileIndex].objects)
            {
                if (placed.entry == nullptr)
                    continue;
                // Only read: the visitor takes values it may change.
                SourceObject& object = const_cast<SourceObject&>(*placed.object);
                ForEachReference(object.layout->root, object.value,
                                 [&](const FieldLayout&, FieldValue& value, const std::string&)
                                 {
                                     if (!value.isNamedReference || value.text.empty())
                                         return;
                                     const SourceEntry* target = FindSource(value.text);
                                     const SourceObject* targetObject =
                                         target != nullptr ? target->file.Find(value.pathID) : nullptr;
                                     // An unknown target is a null pointer, which has no
                                     // placement, so it is passed over without a test of its own.
                                     const auto placement = m_Placements.find(targetObject);
                                     if (placement != m_Placements.end())
                                         targets.insert(placement->second.file);
                                 });
            }
            // The caller puts the file itself first, and it would otherwise be hashed twice.
            targets.erase(fileIndex);
            return targets;
        }

        /// Everything a file's bytes follow from: the builder, the project settings (tag and layer names), the
        /// sources of its objects and their outside files, and the same of every file it references, whose
        /// path IDs it holds.
        std::string OutputKey(size_t fileIndex)
        {
            ContentHasher hasher;
            hasher.Add(BuilderIdentity()).Add(m_Files[fileIndex].name);
            hasher.Add(m_Settings != nullptr ? m_Settings->hash : std::string());
            // The file itself comes first and then those it points into, since a path ID in
            // another file can change while this file's sources stay the same.
            std::vector<size_t> involved{fileIndex};
            for (const size_t target : ReferencedOutputs(fileIndex))
                involved.push_back(target);
            for (const size_t index : involved)
            {
                hasher.Add(m_Files[index].name);
                for (const PlannedObject& placed : m_Files[index].objects)
                {
                    // Covers objects that moved: a new "B.yaml" between "A.yaml" and "C.yaml" in a
                    // shared-assets file shifts the IDs of C, and a scene that references C has to
                    // be written again.
                    hasher.Add(std::to_string(placed.pathID));
                    if (placed.entry == nullptr)
                    {
                        // Such an object follows from its class and the builder, which is hashed
                        // above. The list in PreloadData follows from the path IDs that are hashed
                        // here anyway.
                        hasher.Add(std::to_string(placed.object->classID));
                        continue;
                    }
                    hasher.Add(placed.entry->file.name)
                        .Add(placed.entry->hash)
                        .Add(std::to_string(placed.object->localID));
                    // The build settings list the levels a pattern stands for, which the settings' text does not
                    // show: a level added or removed changes them.
                    if (placed.entry == m_Settings)
                    {
                        for (const std::string& level : m_ExpandedLevels)
                            hasher.Add(level);
                    }
                    for (const auto& [path, hash] : placed.entry->imports)
                        hasher.Add(path).Add(hash);
                    // Instances copied the prefab's objects into this source, so a change to the
                    // prefab changes the output although no reference leads to it. Its outside
                    // files count for the same reason.
                    for (const std::string& prefab : placed.entry->file.prefabs)
                    {
                        const SourceEntry* used = FindSource(prefab);
                        hasher.Add(prefab).Add(used->hash);
                        for (const auto& [path, hash] : used->imports)
                            hasher.Add(path).Add(hash);
                    }
                }
            }
            return hasher.Finish();
        }

        /// The previous build's file is what its state says and was built from the same inputs.
        bool CanCarryOver(const std::string& name, const std::string& key) const
        {
            if (m_Previous == nullptr)
                return false;
            const auto found = m_Previous->outputs.find(name);
            if (found == m_Previous->outputs.end() || found->second.key != key)
                return false;
            // Equal inputs are not enough. The file is read again, so one that was deleted or
            // altered after the last build is made anew; the size is compared first and saves
            // hashing a file of another length.
            std::vector<uint8_t> bytes;
            return ReadWholeFile((fs::path(m_DataFolder) / name).string(), bytes) &&
                   bytes.size() == found->second.size && HashBytes(bytes) == found->second.hash;
        }

        /// Carries over a file of the previous build with its streaming image, when it had one; false when either
        /// must be built again.
        bool CarryOver(const std::string& name, const std::string& key, std::vector<std::string>& carriedOver,
                       BuildState& state) const
        {
            const std::string image = name + kStreamingImageSuffix;
            const bool hadImage = m_Previous != nullptr && m_Previous->outputs.count(image) != 0;
            // Both files or neither: the object file holds positions in its image, so the two have
            // to come from the same build.
            if (!CanCarryOver(name, key) || (hadImage && !CanCarryOver(image, key)))
                return false;
            for (const std::string& carried :
                 hadImage ? std::vector<std::string>{name, image} : std::vector<std::string>{name})
            {
                carriedOver.push_back(carried);
                // The record goes on into the new state. Without it the next build would know
                // nothing of the file and would have to make it again.
                BuildStateOutput output = m_Previous->outputs.at(carried);
                output.key = key;
                state.outputs[carried] = output;
            }
            return true;
        }

        void WriteFiles(std::vector<OutputFile>& files, std::vector<std::string>& carriedOver, BuildState& state)
        {
            for (size_t fileIndex = 0; fileIndex < m_Files.size(); fileIndex++)
            {
                PlannedFile& planned = m_Files[fileIndex];
                // PreloadData was placed last but has ID 1, so the objects are put in order of
                // path ID before they go to the writer.
                std::sort(planned.objects.begin(), planned.objects.end(),
                          [](const PlannedObject& a, const PlannedObject& b) { return a.pathID < b.pathID; });
                const std::string key = OutputKey(fileIndex);
                // A file carried over is not encoded at all and does not appear in `files`; the
                // commit gets its name instead.
                if (CarryOver(planned.name, key, carriedOver, state))
                    continue;
                SerializedFileWriter writer;
                std::vector<std::string> externals;
                std::vector<uint8_t> image;
                bool streams = false;
                for (const PlannedObject& placed : planned.objects)
                {
                    // Works on a copy, because ResolveReferences replaces names by numbers. The
                    // original must keep its names: the keys of files handled later are computed
                    // from them.
                    SourceObject resolved = *placed.object;
                    if (placed.entry != nullptr)
                        ReportTerrainAlphaTextures(placed.entry->file, *placed.object, m_Diagnostics);
                    if (placed.entry != nullptr)
                        ResolveReferences(*placed.entry, fileIndex, resolved, externals);
                    const SourceFile& source = placed.entry != nullptr ? placed.entry->file : m_Generated;
                    // One image serves the whole file, and a single object that streams is enough
                    // to have it written.
                    streams = streams || !resolved.streamedField.empty();
                    EncodeSourceObject(source, resolved, placed.pathID, m_Catalog, m_Diagnostics, writer, &image);
                }
                // Added after the objects, as resolving their references is what fills the list.
                // The order must be kept, since a file ID is the position in this list plus 1.
                for (const std::string& name : externals)
                {
                    ExternalReference reference;
                    reference.pathName = name;
                    writer.AddExternalReference(reference);
                }
                OutputFile& output = files.emplace_back();
                output.path = planned.name;
                if (!writer.WriteToMemory(output.bytes))
                    m_Diagnostics.Error(planned.name, 0, std::string(), "the object file cannot be written");
                // The hash and size are those of the bytes made here, which the next build
                // compares with what it finds on disk. The reference to the output is not used
                // below, where adding the image may move the list's elements.
                state.outputs[planned.name] = {HashBytes(output.bytes), output.bytes.size(), key};
                // Written even when empty: an object that streams holds an image position in place of its data,
                // which the engine reads only when the image exists.
                if (streams)
                {
                    OutputFile& imageFile = files.emplace_back();
                    imageFile.path = planned.name + kStreamingImageSuffix;
                    imageFile.bytes = std::move(image);
                    state.outputs[imageFile.path] = {HashBytes(imageFile.bytes), imageFile.bytes.size(), key};
                }
            }
        }

        void ResolveReferences(const SourceEntry& entry, size_t fileIndex, SourceObject& object,
                               std::vector<std::string>& externals)
        {
            ForEachReference(object.layout->root, object.value,
                             [&](const FieldLayout&, FieldValue& value, const std::string& path)
                             {
                                 if (!value.isNamedReference)
                                     return;
                                 value.isNamedReference = false;
                                 const SourceEntry* target = value.text.empty() ? &entry : FindSource(value.text);
                                 const SourceObject* targetObject = target->file.Find(value.pathID);
                                 const auto placement = m_Placements.find(targetObject);
                                 // CheckReferences proved that the target is in a source; here it
                                 // must also have been given a place in an output file.
                                 if (placement == m_Placements.end())
                                 {
                                     m_Diagnostics.Error(entry.file.displayPath, value.line,
                                                         ObjectContext(object.className, object.localID, path),
                                                         "the referenced object is not part of the data folder");
                                     return;
                                 }
                                 // Path ID 7 in the same file becomes file 0, path 7. If it lies
                                 // in the first external file of this one, it becomes file 1, path
                                 // 7.
                                 value.pathID = placement->second.pathID;
                                 value.fileID =
                                     placement->second.file == fileIndex
                                         ? 0
                                         : ExternalFileID(externals, m_Files[placement->second.file].referenceName);
                                 value.text.clear();
                             });
        }

        ClassCatalog& m_Catalog;
        BuildDiagnostics& m_Diagnostics;
        // Not owned. The state belongs to the caller and has to outlive the planner.
        const BuildState* m_Previous;
        std::string m_DataFolder;
        // Indexed by manager slot; negative where the engine build lacks the class.
        int32_t m_SlotClassIDs[ManagerSlot::kManagerCount] = {};
        std::map<int32_t, int32_t> m_SlotOfClass;
        std::vector<std::unique_ptr<SourceEntry>> m_Sources;
        // Points into m_Sources, which owns the entries.
        std::map<std::string, SourceEntry*> m_ByName;
        /// The prefabs the level piece table names.
        std::set<std::string> m_LevelPrefabs;
        SourceEntry* m_Settings = nullptr;
        /// The level sources the build settings' patterns stood for, in order.
        mutable std::vector<std::string> m_ExpandedLevels;
        SourceEntry* m_DefaultResources = nullptr;
        // In build order, so the index is the scene number and also the index of the scene's file.
        std::vector<SourceEntry*> m_Scenes;
        std::string m_ProbeScriptSource;
        std::string m_ProbeAssemblyName;
        SourceFile m_Generated;
        std::deque<SourceObject> m_GeneratedObjects;
        std::vector<PlannedFile> m_Files;
        std::unordered_map<const SourceObject*, Placement> m_Placements;
    };
} // namespace

bool BuildDataFolderFiles(const std::string& sourceRoot, const std::string& builtinFolder, ClassCatalog& catalog,
                          BuildDiagnostics& diagnostics, std::vector<OutputFile>& files)
{
    // Builds in memory alone: the planner gets no previous state, so no file is carried over and
    // `files` holds each object file of the build. Assemblies, slides and the state are not part
    // of it.
    files.clear();
    std::vector<SourceText> sources;
    if (!ReadSources(sourceRoot, builtinFolder, diagnostics, sources))
        return false;
    DataFolderPlanner planner(catalog, diagnostics);
    std::vector<std::string> carriedOver;
    BuildState state;
    if (planner.Run(sources, files, carriedOver, state))
        return true;
    // Some files may have been encoded before the error, and the caller should not get half a
    // build.
    files.clear();
    return false;
}

namespace
{
    /// The probe's script asset in a probe build.
    constexpr const char* kProbeScriptSource = "Probe/GameProbe.yaml";

    BuildState ReadPreviousState(const std::string& dataFolder)
    {
        // Without a readable state file the state stays empty. It then has no outputs to carry
        // over, and the whole folder is built.
        BuildState state;
        std::vector<uint8_t> bytes;
        if (ReadWholeFile((fs::path(dataFolder) / BuildState::kFileName).string(), bytes))
            state.Parse(std::string(bytes.begin(), bytes.end()));
        return state;
    }

    /// Every file below the source tree's slide folder, as an output of the same path; none when there is no
    /// such folder. False when one cannot be read.
    bool ReadSlides(const std::string& sourceRoot, BuildDiagnostics& diagnostics, std::vector<OutputFile>& slides)
    {
        const fs::path folder = fs::path(sourceRoot) / DataFolderNames::kSlides;
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            return true;
        std::vector<std::string> names;
        for (fs::recursive_directory_iterator it(folder, ec), end; it != end && !ec; it.increment(ec))
        {
            if (it->is_regular_file(ec))
                names.push_back(fs::relative(it->path(), folder, ec).generic_string());
        }
        // A listing that broke off must fail the build: the slides it missed would otherwise count
        // as stale in the commit.
        if (ec)
        {
            diagnostics.Error(folder.generic_string(), 0, std::string(), "cannot list the folder: " + ec.message());
            return false;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
        {
            OutputFile& output = slides.emplace_back();
            // The folder's name is part of the output path, which is how IsCopiedOutput and the
            // stale test recognise a slide.
            output.path = std::string(DataFolderNames::kSlides) + "/" + name;
            if (!ReadWholeFile((folder / name).string(), output.bytes))
            {
                diagnostics.Error((folder / name).generic_string(), 0, std::string(), "cannot read the file");
                return false;
            }
        }
        return true;
    }

    /// Outputs copied as they are, not encoded from sources: the assemblies and the slides.
    bool IsCopiedOutput(const std::string& path)
    {
        // The slash is part of the prefix, so a file whose name merely begins like one of the
        // folders does not match.
        return path.starts_with(std::string(DataFolderNames::kManaged) + "/") ||
               path.starts_with(std::string(DataFolderNames::kSlides) + "/");
    }

    /// The previous build read exactly these sources and outside files, and its files are all still there as it
    /// left them: nothing needs building.
    bool NothingChanged(const BuildState& previous, const std::string& dataFolder,
                        const std::vector<SourceText>& sources, const std::vector<OutputFile>& copied)
    {
        // An equal count together with a match for each source below means the same set of names.
        // An added source changes the count, and one exchanged for another fails the lookup.
        if (previous.builder != BuilderIdentity() || previous.sources.size() != sources.size())
            return false;
        for (const SourceText& source : sources)
        {
            const auto found = previous.sources.find(source.name);
            if (found == previous.sources.end() || found->second.hash != source.hash)
                return false;
            // Outside files are read again from the source's own root. For a level this includes
            // the piece table, which is recorded as its import.
            for (const auto& [path, hash] : found->second.imports)
            {
                std::vector<uint8_t> bytes;
                if (!ReadWholeFile((fs::path(source.root) / path).string(), bytes) || HashBytes(bytes) != hash)
                    return false;
            }
        }
        // A copied file of the previous build that this one does not copy is a change: it must go.
        size_t copiedFound = 0;
        for (const auto& [outputPath, output] : previous.outputs)
        {
            // A structured binding is not captured by a lambda in every compiler we build with: name it.
            const std::string& path = outputPath;
            const auto copy =
                std::find_if(copied.begin(), copied.end(), [&](const OutputFile& file) { return file.path == path; });
            if (copy != copied.end())
            {
                copiedFound++;
                // Compares with the fresh copy read for this build; the check further down
                // compares the same record with the data folder, so both sides have to match.
                if (HashBytes(copy->bytes) != output.hash)
                    return false;
            }
            else if (IsCopiedOutput(path))
                return false;
            std::vector<uint8_t> bytes;
            if (!ReadWholeFile((fs::path(dataFolder) / path).string(), bytes) || bytes.size() != output.size ||
                HashBytes(bytes) != output.hash)
                return false;
        }
        // Catches copies that are new: with two slides recorded and three now, the loop passes,
        // but 2 is not 3 and the build goes on.
        return copiedFound == copied.size();
    }
} // namespace

bool BuildDataFolder(const DataFolderOptions& options, ClassCatalog& catalog, BuildDiagnostics& diagnostics,
                     CommitReport& report)
{
    // Starts empty, so results of an earlier build in the same report are not mixed in, and a
    // build that fails early reports no files.
    report = CommitReport();
    std::vector<SourceText> sources;
    if (!ReadSources(options.sourceRoot, options.builtinFolder, diagnostics, sources))
        return false;
    std::vector<std::string> assemblyPaths = options.assemblies;
    const std::string probeAssemblyName = fs::path(options.probeAssembly).filename().string();
    if (!options.probeAssembly.empty())
    {
        // The name goes into the probe's script source as text: only a plain file name may.
        const bool plainName = !probeAssemblyName.empty() &&
                               std::all_of(probeAssemblyName.begin(), probeAssemblyName.end(),
                                           [](char c)
                                           {
                                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                                      (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                                           });
        if (!plainName)
        {
            diagnostics.Error(options.probeAssembly, 0, std::string(),
                              "the probe assembly's file name may hold only letters, digits, '.', '_' and '-'");
            return false;
        }
        // The probe's script is a source of the build's own, which no tree may hold.
        for (const SourceText& source : sources)
        {
            if (source.name == kProbeScriptSource)
            {
                diagnostics.Error((fs::path(source.root) / source.name).generic_string(), 0, std::string(),
                                  "a probe build makes this source itself");
                return false;
            }
        }
        // Appended after the sorted sources, which is enough because the planner finds it by name.
        // The reference is used up before anything else could be added to the list.
        SourceText& probe = sources.emplace_back();
        probe.name = kProbeScriptSource;
        probe.root = options.sourceRoot;
        const std::string text = "objects:\n  - class: MonoScript\n    id: 1\n    m_Name: \"GameProbe\"\n"
                                 "    m_ClassName: \"GameProbe\"\n    m_Namespace: \"\"\n    m_AssemblyName: \"" +
                                 probeAssemblyName + "\"\n";
        probe.bytes.assign(text.begin(), text.end());
        // Being among the sources, it is recorded in the state. Switching between a probe build
        // and an ordinary one therefore changes the number of sources and is noticed by
        // NothingChanged.
        probe.hash = HashBytes(probe.bytes);
        // From here the probe's assembly is treated like the others: it is copied into the data
        // folder and used to lay out script components.
        assemblyPaths.push_back(options.probeAssembly);
    }
    std::vector<OutputFile> copied;
    for (const std::string& assembly : assemblyPaths)
    {
        OutputFile& output = copied.emplace_back();
        // Only the file name is kept, so assemblies from different folders land side by side in
        // the managed folder.
        output.path = std::string(DataFolderNames::kManaged) + "/" + fs::path(assembly).filename().string();
        if (!ReadWholeFile(assembly, output.bytes))
        {
            diagnostics.Error(assembly, 0, std::string(), "cannot read the assembly");
            return false;
        }
    }
    // The slides are copied as the assemblies are, and compared and recorded with them.
    if (!ReadSlides(options.sourceRoot, diagnostics, copied))
        return false;
    // The list holds one entry per assembly at its front, so whatever goes beyond that number is a
    // slide.
    const bool anySlides = copied.size() > assemblyPaths.size();
    // Script components are laid out by their scripts, which the runtime finds in these assemblies.
    catalog.SetScriptAssemblies(assemblyPaths);
    const BuildState previous = ReadPreviousState(options.dataFolder);
    if (NothingChanged(previous, options.dataFolder, sources, copied))
    {
        // Nothing is written in this case, not even the state; the report lists the recorded
        // outputs as unchanged.
        for (const auto& [path, output] : previous.outputs)
            report.unchanged.push_back(path);
        return true;
    }

    std::vector<OutputFile> files;
    std::vector<std::string> carriedOver;
    BuildState state;
    DataFolderPlanner planner(catalog, diagnostics, &previous, options.dataFolder);
    if (!options.probeAssembly.empty())
        planner.SetProbe(kProbeScriptSource, probeAssemblyName);
    // A failed build leaves the data folder as it was, since writing to it starts with the commit
    // below.
    if (!planner.Run(sources, files, carriedOver, state))
        return false;
    // Taken before the copies and the state join the list, so it names just the object files and
    // images that were encoded.
    for (const OutputFile& file : files)
        report.rebuilt.push_back(file.path);
    for (OutputFile& copy : copied)
    {
        // A copy has no inputs besides its own bytes, so its hash also serves as its key. It has
        // to be recorded before the next line moves the bytes away.
        state.outputs[copy.path] = {HashBytes(copy.bytes), copy.bytes.size(), HashBytes(copy.bytes)};
        files.push_back(std::move(copy));
    }
    const std::string stateText = state.Format();
    // When there is no text to write, the old state file counts as stale below, so it does not
    // stay behind and describe a folder that has changed.
    if (!stateText.empty())
        files.push_back({BuildState::kFileName, std::vector<uint8_t>(stateText.begin(), stateText.end())});
    // A streaming image that this build did not make belongs to a file whose objects no longer stream.
    // So is a slide this build did not copy, and the slide folder once the sources have none.
    const std::string slidePrefix = std::string(DataFolderNames::kSlides) + "/";
    // Matches names the builder itself gives out: "level5" from a build with more scenes is stale,
    // while a file such as "notes.txt" is not. The slide folder counts once no slides are left to
    // copy.
    const auto isStale = [&](const std::string& name)
    {
        return DataFolderNames::IsSceneFileName(name) || name == BuildState::kFileName ||
               name.ends_with(kStreamingImageSuffix) || name.starts_with(slidePrefix) ||
               (name == DataFolderNames::kSlides && !anySlides);
    };
    std::string error;
    if (!CommitFolder(options.dataFolder, files, carriedOver, isStale, error, report))
    {
        diagnostics.Error(options.dataFolder, 0, std::string(), error);
        return false;
    }
    // The state itself is bookkeeping, not one of the folder's files.
    for (auto* list : {&report.written, &report.unchanged})
        list->erase(std::remove(list->begin(), list->end(), BuildState::kFileName), list->end());
    return true;
}
