#include "Tools/ContentBuilder/LevelLint.h"

#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelPieceTable.h"
#include "Tools/ContentBuilder/LevelSource.h"
#include "Tools/ContentBuilder/OutputCommit.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace
{
    std::string ReadText(const fs::path& path, bool& read)
    {
        std::vector<uint8_t> bytes;
        read = ReadWholeFile(path.string(), bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    /// The sources of one tree, parsed when a level first asks for them.
    class LintTree
    {
    public:
        LintTree(const fs::path& root, ClassCatalog& catalog) : m_Root(root), m_Catalog(catalog)
        {
            // Script components of the prefabs are laid out by the scripts they name, wherever those are.
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; it != end && !ec; it.increment(ec))
            {
                if (!it->is_regular_file(ec) || it->path().extension() != ".yaml")
                    continue;
                const std::string name = fs::relative(it->path(), root, ec).generic_string();
                if (name == kLevelPieceTableSource)
                    continue;
                bool read = false;
                const std::string text = ReadText(it->path(), read);
                if (read)
                    RegisterScriptSources(text, name, m_Catalog);
            }
        }

        SourceFile* Find(const std::string& name)
        {
            const auto known = m_Files.find(name);
            if (known != m_Files.end())
                return known->second.get();
            std::unique_ptr<SourceFile> file;
            bool read = false;
            const std::string text = CheckImportPath(name).empty() ? ReadText(m_Root / name, read) : std::string();
            if (read)
            {
                file = std::make_unique<SourceFile>();
                file->name = name;
                file->displayPath = (m_Root / name).generic_string();
                // The prefab's own faults are the build's to report; the level's checks need only its objects.
                BuildDiagnostics ignored;
                ParseSourceText(text, SourceForm::Project, m_Catalog, *file, ignored);
            }
            return m_Files.emplace(name, std::move(file)).first->second.get();
        }

        const fs::path& Root() const { return m_Root; }

    private:
        fs::path m_Root;
        ClassCatalog& m_Catalog;
        std::map<std::string, std::unique_ptr<SourceFile>> m_Files;
    };

    /// The local ID a reference field of `object` names in its own file; 0 for none or another file's.
    int32_t LocalReference(const SourceObject& object, const char* field)
    {
        if (object.layout == nullptr)
            return 0;
        const int index = object.layout->root.FindField(field);
        if (index < 0 || static_cast<size_t>(index) >= object.value.items.size())
            return 0;
        const FieldValue& value = object.value.items[static_cast<size_t>(index)];
        return value.isNamedReference && value.text.empty() ? value.pathID : 0;
    }

    bool IsDecimal(const std::string& text)
    {
        return !text.empty() && text.size() < 10 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    bool CarriesScript(const SourceObject& object, const char* scriptClass)
    {
        if (object.layout == nullptr)
            return false;
        const std::vector<std::string>& chain = object.layout->scriptClassChain;
        return std::find(chain.begin(), chain.end(), scriptClass) != chain.end();
    }

    std::string NameOf(const SourceObject& gameObject)
    {
        const int nameField = gameObject.layout != nullptr ? gameObject.layout->root.FindField("m_Name") : -1;
        return nameField >= 0 && static_cast<size_t>(nameField) < gameObject.value.items.size()
                   ? gameObject.value.items[static_cast<size_t>(nameField)].text
                   : std::string();
    }

    /// One kind of object that a script of the game finds among others by the number of its name.
    struct NumberedKind
    {
        /// The script an object of the kind carries, and the one whose objects number those below them apart
        /// from the others (null: the whole scene numbers them together).
        const char* scriptClass;
        const char* ownerClass;
        /// "the stage object", "stages", "stages' numbers"...
        const char* noun;
        const char* plural;
        const char* numbers;
    };

    /// The game objects of a scene file and how they hang together through their transforms.
    struct SceneObjects
    {
        std::map<int32_t, const SourceObject*> byID;
        /// A game object's parent game object; absent for a root.
        std::map<int32_t, int32_t> parents;

        explicit SceneObjects(const SourceFile& file)
        {
            for (const SourceObject& object : file.objects)
                byID[object.localID] = &object;
            std::map<int32_t, int32_t> ownerOfTransform;
            for (const SourceObject& object : file.objects)
            {
                if (object.className == "Transform")
                    ownerOfTransform[object.localID] = LocalReference(object, "m_GameObject");
            }
            for (const SourceObject& object : file.objects)
            {
                if (object.className != "Transform")
                    continue;
                const auto father = ownerOfTransform.find(LocalReference(object, "m_Father"));
                if (father != ownerOfTransform.end())
                    parents[LocalReference(object, "m_GameObject")] = father->second;
            }
        }

        /// The game object a component belongs to, or null.
        const SourceObject* OwnerOf(const SourceObject& component) const
        {
            const auto owner = byID.find(LocalReference(component, "m_GameObject"));
            return owner != byID.end() && owner->second->layout != nullptr ? owner->second : nullptr;
        }
    };

    /// The nearest game object at or above `gameObject` among the carriers; 0 for none.
    int32_t NearestCarrier(const SceneObjects& scene, int32_t gameObject, const std::set<int32_t>& carriers)
    {
        std::set<int32_t> seen;
        for (int32_t at = gameObject; at != 0 && seen.insert(at).second;)
        {
            if (carriers.count(at) != 0)
                return at;
            const auto parent = scene.parents.find(at);
            at = parent != scene.parents.end() ? parent->second : 0;
        }
        return 0;
    }

    /// Every object of the kind is named by a decimal number, and the numbers of the objects one owner numbers run
    /// 0, 1, 2... without a gap, as the owner brings them out.
    void LintNumberedObjects(const SourceFile& file, const SceneObjects& scene, const NumberedKind& kind,
                             BuildDiagnostics& diagnostics)
    {
        struct Numbers
        {
            std::set<int64_t> numbers;
            int32_t lastLine = 0;
        };
        std::set<int32_t> owners;
        for (const SourceObject& object : file.objects)
        {
            if (kind.ownerClass != nullptr && CarriesScript(object, kind.ownerClass))
                owners.insert(LocalReference(object, "m_GameObject"));
        }
        std::map<int32_t, Numbers> byOwner;
        for (const SourceObject& object : file.objects)
        {
            if (!CarriesScript(object, kind.scriptClass))
                continue;
            const SourceObject* gameObject = scene.OwnerOf(object);
            if (gameObject == nullptr)
                continue;
            const std::string name = NameOf(*gameObject);
            const int32_t owner = NearestCarrier(scene, gameObject->localID, owners);
            Numbers& numbers = byOwner[owner];
            numbers.lastLine = std::max(numbers.lastLine, object.line);
            if (!IsDecimal(name))
            {
                diagnostics.ErrorAt(file.displayPath, gameObject->line, 0, kind.scriptClass,
                                    std::string(kind.noun) + " '" + name + "' is named by no decimal number; " +
                                        kind.plural + " are named by their numbers 0, 1, 2...");
                continue;
            }
            numbers.numbers.insert(std::stoll(name));
        }
        for (const auto& [owner, numbers] : byOwner)
        {
            const auto ownerObject = scene.byID.find(owner);
            const std::string whose = owner != 0 && ownerObject != scene.byID.end()
                                          ? std::string(" under '") + NameOf(*ownerObject->second) + "'"
                                          : std::string();
            int64_t expected = 0;
            for (const int64_t number : numbers.numbers)
            {
                if (number != expected)
                {
                    diagnostics.ErrorAt(file.displayPath, numbers.lastLine, 0, kind.scriptClass,
                                        std::string("the ") + kind.numbers + whose +
                                            " run 0, 1, 2... without a gap, and " + std::to_string(expected) +
                                            " is missing");
                    break;
                }
                expected++;
            }
        }
    }

    /// A wandering creature shows the way it heads with one of its four indicators, toward +Z, +X, -Z and -X:
    /// its list holds exactly four, none of them missing.
    void LintIndicators(const SourceFile& file, const SceneObjects& scene, BuildDiagnostics& diagnostics)
    {
        for (const SourceObject& object : file.objects)
        {
            if (!CarriesScript(object, "WanderingCreature"))
                continue;
            const int index = object.layout->root.FindField("indicators");
            const FieldValue* list = index >= 0 && static_cast<size_t>(index) < object.value.items.size()
                                         ? &object.value.items[static_cast<size_t>(index)]
                                         : nullptr;
            size_t given = 0;
            size_t missing = 0;
            if (list != nullptr)
            {
                for (const FieldValue& item : list->items)
                {
                    given++;
                    if (item.pathID == 0 && item.text.empty())
                        missing++;
                }
            }
            if (given == 4 && missing == 0)
                continue;
            const SourceObject* owner = scene.OwnerOf(object);
            const std::string name = owner != nullptr ? NameOf(*owner) : std::string();
            diagnostics.ErrorAt(file.displayPath, object.line, 0, "WanderingCreature",
                                "the wandering creature '" + name + "' has " + std::to_string(given - missing) +
                                    " of its four indicators (toward +Z, +X, -Z and -X, in that order)");
        }
    }

    /// A crumbling floor is its cell's floor only once a board intro above it makes it solid: one under no intro is a
    /// hole for the whole level.
    void LintCrumblingFloors(const SourceFile& file, const SceneObjects& scene, BuildDiagnostics& diagnostics)
    {
        std::set<int32_t> intros;
        for (const SourceObject& object : file.objects)
        {
            if (CarriesScript(object, "BoardIntro"))
                intros.insert(LocalReference(object, "m_GameObject"));
        }
        for (const SourceObject& object : file.objects)
        {
            if (!CarriesScript(object, "CrumblingFloor"))
                continue;
            const SourceObject* gameObject = scene.OwnerOf(object);
            if (gameObject == nullptr || NearestCarrier(scene, gameObject->localID, intros) != 0)
                continue;
            diagnostics.ErrorAt(file.displayPath, gameObject->line, 0, "CrumblingFloor",
                                "the crumbling floor '" + NameOf(*gameObject) +
                                    "' is under no board intro, which alone would make it floor: it would stay a hole");
        }
    }

    /// A hand-written scene's numbered objects (a level's builder names its stages and bonus items itself): the
    /// stage sequencer plays the scene's stages by their numbers, and each bonus chain brings out the items below
    /// it by theirs. Its wandering creatures hold their four indicators.
    bool LintScene(const fs::path& path, ClassCatalog& catalog, BuildDiagnostics& diagnostics)
    {
        const std::string display = path.generic_string();
        bool read = false;
        const std::string text = ReadText(path, read);
        if (!read)
        {
            diagnostics.Error(display, 0, std::string(), "cannot read the file");
            return false;
        }
        const size_t errorsBefore = diagnostics.ErrorCount();
        SourceFile file;
        file.name = path.filename().generic_string();
        file.displayPath = display;
        if (!ParseSourceText(text, SourceForm::Project, catalog, file, diagnostics))
            return false;
        const SceneObjects scene(file);
        LintNumberedObjects(file, scene, {"Stage", nullptr, "the stage object", "stages", "stages' numbers"},
                            diagnostics);
        LintNumberedObjects(file, scene,
                            {"BonusItem", "BonusChain", "the bonus item", "bonus items", "bonus items' numbers"},
                            diagnostics);
        LintIndicators(file, scene, diagnostics);
        LintCrumblingFloors(file, scene, diagnostics);
        return diagnostics.ErrorCount() == errorsBefore;
    }

    /// The pieces whose motion leaves the grid or draws on the level's seed, which the solver's grid model cannot play.
    bool MovesOffTheGrid(const std::string& type)
    {
        return type == "WanderingCreature" || type == "ChasingCreature" || type == "FlyingCreature" ||
               type == "ArrowThief" || type == "AlarmPad";
    }

    /// The solver's key: `model: none` is its one value, and the level it marks is proved by its authored solution
    /// alone, so it carries one and its stars; a level with creatures, predators or the thief says it.
    void LintModel(const std::string& text, const std::string& display, const LevelPieceTable& table,
                   BuildDiagnostics& diagnostics)
    {
        LevelSource level;
        level.displayPath = display;
        BuildDiagnostics parsed;
        if (!ParseLevelSource(text, level, parsed))
            return;
        if (!level.model.empty() && level.model != "none")
        {
            diagnostics.ErrorAt(display, level.modelMark.line, level.modelMark.column, "model",
                                "unknown model '" + level.model +
                                    "': 'none' is the one value, for a level the solver "
                                    "does not play");
            return;
        }
        if (level.model == "none")
        {
            if (level.stars == 0 || level.solutionSteps.empty())
                diagnostics.ErrorAt(display, level.modelMark.line, level.modelMark.column, "model",
                                    "a level that says model: none carries its authored solution and its stars");
            return;
        }
        if (level.stars == 0)
            return;
        std::set<std::string> offGrid;
        for (const LevelPiece& piece : level.pieces)
        {
            if (MovesOffTheGrid(piece.type))
                offGrid.insert(piece.type);
        }
        for (const LevelGlyph& glyph : level.grid.glyphs)
        {
            const LevelPieceType* type = table.FindGlyph(glyph.glyph);
            if (type != nullptr && MovesOffTheGrid(type->name))
                offGrid.insert(type->name);
        }
        if (!offGrid.empty())
            diagnostics.Error(display, 0, "model",
                              "the level places " + *offGrid.begin() +
                                  ", which moves off the grid: it says model: none");
    }

    bool LintOne(const fs::path& path, LintTree& tree, BuildDiagnostics& diagnostics)
    {
        const std::string display = path.generic_string();
        bool read = false;
        const std::string text = ReadText(path, read);
        if (!read)
        {
            diagnostics.Error(display, 0, std::string(), "cannot read the file");
            return false;
        }
        const fs::path tablePath = tree.Root() / kLevelPieceTableSource;
        const std::string table = ReadText(tablePath, read);
        if (!read)
        {
            diagnostics.Error(display, 0, std::string(),
                              "no piece table '" + tablePath.generic_string() + "' beside the level");
            return false;
        }
        std::error_code ec;
        const std::string name = fs::relative(fs::absolute(path, ec), tree.Root(), ec).generic_string();
        const SourceLookup find = [&](const std::string& source) { return tree.Find(source); };
        std::string scene;
        if (!BuildLevelSceneFromText(text, name, display, table, tablePath.generic_string(), find, scene, diagnostics))
            return false;
        const size_t errorsBefore = diagnostics.ErrorCount();
        LevelPieceTable pieces;
        BuildDiagnostics tableDiagnostics;
        if (ParseLevelPieceTable(table, pieces, tableDiagnostics))
            LintModel(text, display, pieces, diagnostics);
        // The prefabs the level places carry what their scripts need of them, checked as a hand-written scene's.
        std::set<std::string> prefabs;
        const std::string mark = "  - instance: \"";
        for (size_t at = scene.find(mark); at != std::string::npos; at = scene.find(mark, at + 1))
        {
            const size_t begin = at + mark.size();
            const size_t end = scene.find('"', begin);
            if (end != std::string::npos)
                prefabs.insert(scene.substr(begin, end - begin));
        }
        for (const std::string& prefab : prefabs)
        {
            const SourceFile* file = tree.Find(prefab);
            if (file != nullptr)
                LintIndicators(*file, SceneObjects(*file), diagnostics);
        }
        return diagnostics.ErrorCount() == errorsBefore;
    }
} // namespace

bool LintLevels(const std::vector<std::string>& paths, ClassCatalog& catalog, BuildDiagnostics& diagnostics)
{
    std::vector<fs::path> levels;
    std::vector<fs::path> scenes;
    bool good = true;
    for (const std::string& given : paths)
    {
        std::error_code ec;
        if (fs::is_directory(given, ec))
        {
            std::vector<fs::path> found;
            for (fs::recursive_directory_iterator it(given, ec), end; it != end && !ec; it.increment(ec))
            {
                if (it->is_regular_file(ec) && it->path().extension() == ".level")
                    found.push_back(it->path());
            }
            std::sort(found.begin(), found.end());
            levels.insert(levels.end(), found.begin(), found.end());
        }
        else if (fs::is_regular_file(given, ec) && fs::path(given).extension() == ".yaml")
            scenes.emplace_back(given);
        else if (fs::is_regular_file(given, ec))
            levels.emplace_back(given);
        else
        {
            diagnostics.Error(given, 0, std::string(), "names neither a level nor a folder");
            good = false;
        }
    }
    std::map<fs::path, std::unique_ptr<LintTree>> trees;
    for (const fs::path& level : levels)
    {
        std::error_code ec;
        const fs::path root = fs::absolute(level, ec).parent_path().parent_path();
        std::unique_ptr<LintTree>& tree = trees[root];
        if (tree == nullptr)
            tree = std::make_unique<LintTree>(root, catalog);
        good = LintOne(level, *tree, diagnostics) && good;
    }
    for (const fs::path& scene : scenes)
    {
        std::error_code ec;
        const fs::path root = fs::absolute(scene, ec).parent_path().parent_path();
        std::unique_ptr<LintTree>& tree = trees[root];
        if (tree == nullptr)
            tree = std::make_unique<LintTree>(root, catalog);
        good = LintScene(scene, catalog, diagnostics) && good;
    }
    return good;
}
