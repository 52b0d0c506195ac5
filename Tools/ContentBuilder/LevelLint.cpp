#include "Tools/ContentBuilder/LevelLint.h"

#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelPieceTable.h"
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

    /// A hand-written scene's stages: every object carrying a stage script is named by a decimal number, and the
    /// numbers run 0, 1, 2... without a gap, as the stage sequencer plays them. (A level's builder names its stages
    /// itself.)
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
        std::map<int32_t, const SourceObject*> objects;
        for (const SourceObject& object : file.objects)
            objects[object.localID] = &object;
        std::set<int64_t> numbers;
        int32_t lastLine = 0;
        for (const SourceObject& object : file.objects)
        {
            if (object.layout == nullptr)
                continue;
            const std::vector<std::string>& chain = object.layout->scriptClassChain;
            if (std::find(chain.begin(), chain.end(), "Stage") == chain.end())
                continue;
            const auto owner = objects.find(LocalReference(object, "m_GameObject"));
            if (owner == objects.end() || owner->second->layout == nullptr)
                continue;
            const int nameField = owner->second->layout->root.FindField("m_Name");
            const std::string name =
                nameField >= 0 && static_cast<size_t>(nameField) < owner->second->value.items.size()
                    ? owner->second->value.items[static_cast<size_t>(nameField)].text
                    : std::string();
            lastLine = std::max(lastLine, object.line);
            if (!IsDecimal(name))
            {
                diagnostics.ErrorAt(
                    display, owner->second->line, 0, "Stage",
                    "the stage object '" + name +
                        "' is named by no decimal number; stages are named by their numbers 0, 1, 2...");
                continue;
            }
            numbers.insert(std::stoll(name));
        }
        int64_t expected = 0;
        for (const int64_t number : numbers)
        {
            if (number != expected)
            {
                diagnostics.ErrorAt(display, lastLine, 0, "Stage",
                                    "the stages' numbers run 0, 1, 2... without a gap, and " +
                                        std::to_string(expected) + " is missing");
                break;
            }
            expected++;
        }
        return diagnostics.ErrorCount() == errorsBefore;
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
        return BuildLevelSceneFromText(text, name, display, table, tablePath.generic_string(), find, scene,
                                       diagnostics);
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
