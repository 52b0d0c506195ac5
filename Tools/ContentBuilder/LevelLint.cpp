#include "Tools/ContentBuilder/LevelLint.h"

#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelPieceTable.h"
#include "Tools/ContentBuilder/OutputCommit.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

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
    return good;
}
