// The authoring guide (docs/authoring.md) holds no example the builder does not build: each block that begins
// "# example: <tree>/<file>" is a source file of the tree of that name, and every tree builds without a message,
// with the engine's assembly and the starter project's scripts.

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#if defined(FENRA_STARTER_SCRIPTS) && defined(FENRA_MANAGED_TEST_DATA)

namespace
{
    using GuideTrees = std::map<std::string, std::map<std::string, std::string>>;

    /// The guide's example trees: tree name -> file name -> text.
    GuideTrees GuideExamples(std::string& problems)
    {
        // If the guide cannot be opened the loop never runs, and both the trees and the problems
        // stay empty. The test's lower limit on the number of trees catches that case.
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/docs/authoring.md");
        GuideTrees trees;
        std::string line;
        bool inBlock = false;
        // Points at the text of the current block's file inside the map, or is null until the
        // block's first line has named it. Map entries keep their address when others are added,
        // so the pointer stays good.
        std::string* target = nullptr;
        int lineNumber = 0;
        const std::string marker = "# example: ";
        while (std::getline(in, line))
        {
            lineNumber++;
            // Only yaml blocks count; the lines of other blocks are passed over because inBlock
            // stays false.
            if (!inBlock && line.starts_with("```yaml"))
            {
                inBlock = true;
                target = nullptr;
                continue;
            }
            if (inBlock && line.starts_with("```"))
            {
                // Still null at the closing fence means the block had no lines at all.
                if (target == nullptr)
                    problems += "line " + std::to_string(lineNumber) + ": a yaml block without '# example:'\n";
                inBlock = false;
                continue;
            }
            if (!inBlock)
                continue;
            if (target == nullptr)
            {
                // The first slash divides tree from file: "# example: menu/Scenes/Main.yaml" gives
                // the tree "menu" and the file "Scenes/Main.yaml".
                const size_t slash = line.find('/');
                if (!line.starts_with(marker) || slash == std::string::npos)
                {
                    problems += "line " + std::to_string(lineNumber) + ": a yaml block begins with '" + line + "'\n";
                    // Leaving the block here skips its remaining lines, so a bad block is reported
                    // once and not once per line.
                    inBlock = false;
                    continue;
                }
                // Creates the tree and the file when they are new. A second block with the same
                // name goes on with the same text. The marker line is appended too, which is
                // harmless as it is a YAML comment.
                target = &trees[line.substr(marker.size(), slash - marker.size())][line.substr(slash + 1)];
            }
            *target += line + "\n";
        }
        return trees;
    }

    TEST(AuthoringDocumentTest, EveryExampleOfTheGuideBuildsWithoutAMessage)
    {
        std::string problems;
        const GuideTrees trees = GuideExamples(problems);
        EXPECT_EQ(problems, "");
        ASSERT_GE(trees.size(), 6u) << "the guide's examples were not found";
        ObjectTest::StartClassRegistry();
        const std::vector<std::string> assemblies = {std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                                     FENRA_STARTER_SCRIPTS};
        // Each pair is copied, which lets the loop add settings to a tree although the map itself
        // is const.
        for (auto [name, files] : trees)
        {
            if (files.count("ProjectSettings.yaml") == 0)
                files["ProjectSettings.yaml"] = ContentTest::kOneSceneSettings;
            TemporaryFolder sources;
            TemporaryFolder data;
            ContentTest::WriteTree(sources, files);
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            options.builtinFolder = ContentTest::BuiltinFolder();
            options.assemblies = assemblies;
            ClassCatalog catalog;
            catalog.SetScriptAssemblies(assemblies);
            BuildDiagnostics diagnostics;
            CommitReport report;
            // Expected and not asserted, so one failing example does not hide the results of the
            // trees after it.
            EXPECT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << name << "\n"
                                                                                << diagnostics.FormatAll();
            // A build can succeed and still leave warnings, so the entries are checked separately.
            EXPECT_TRUE(diagnostics.Entries().empty()) << name << "\n" << diagnostics.FormatAll();
            EXPECT_TRUE(std::filesystem::exists(data / "mainData")) << name;
            catalog.ReleaseScripts();
        }
    }
} // namespace

#endif
