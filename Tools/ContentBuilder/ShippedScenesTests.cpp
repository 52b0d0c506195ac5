// The game's shipped build settings and tags: the scene flow names scenes by their file names, and takes every name
// that begins with the level mark for a level, so no other scene may begin with it; the loading scene is listed and
// the touch surfaces' tag is defined.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/LevelSource.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    const std::string kShippedProjectSettings = std::string(FENRA_SOURCE_DIR) + "/Assets/ProjectSettings.yaml";

    /// The manager of the class in the shipped project settings; a null node when there is none.
    YAML::Node ShippedManager(const std::string& className)
    {
        const YAML::Node settings = YAML::LoadFile(kShippedProjectSettings);
        for (const YAML::Node& object : settings["objects"])
        {
            if (object["class"] && object["class"].as<std::string>() == className)
                return object;
        }
        return YAML::Node();
    }

    /// A scene's name as the game sees it: its file name without folder or extension. A pattern ("Levels/*.level")
    /// stands for the files of its folder with its extension, in name order.
    std::vector<std::string> ShippedSceneNames()
    {
        std::vector<std::string> names;
        const YAML::Node buildSettings = ShippedManager("BuildSettings");
        for (const YAML::Node& level : buildSettings["levels"])
        {
            const std::filesystem::path path(level.as<std::string>());
            if (path.stem() != "*")
            {
                names.push_back(path.stem().string());
                continue;
            }
            std::vector<std::string> matched;
            const std::filesystem::path folder =
                std::filesystem::path(FENRA_SOURCE_DIR) / "Assets" / path.parent_path();
            for (const auto& entry : std::filesystem::directory_iterator(folder))
            {
                if (entry.path().extension() == path.extension())
                    matched.push_back(entry.path().stem().string());
            }
            std::sort(matched.begin(), matched.end());
            names.insert(names.end(), matched.begin(), matched.end());
        }
        return names;
    }

    bool IsNumberedLevelScene(const std::string& name)
    {
        const std::string prefix = "Board-";
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name[prefix.size()] == '0')
            return false;
        return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
    }
} // namespace

TEST(ShippedScenesTest, OnlyNumberedLevelScenesBeginWithTheLevelMark)
{
    const std::vector<std::string> names = ShippedSceneNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
    {
        if (name.compare(0, 5, "Board") == 0)
        {
            EXPECT_TRUE(IsNumberedLevelScene(name)) << name;
        }
        const bool isLevel =
            std::filesystem::exists(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/" + name + ".level");
        EXPECT_TRUE(isLevel ||
                    std::filesystem::exists(std::string(FENRA_SOURCE_DIR) + "/Assets/Scenes/" + name + ".yaml"))
            << name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Loading"), names.end());
}

TEST(ShippedScenesTest, TheTouchSurfacesTagIsDefined)
{
    const YAML::Node tagManager = ShippedManager("TagManager");
    std::vector<std::string> tags;
    for (const YAML::Node& tag : tagManager["tags"])
        tags.push_back(tag.as<std::string>());
    EXPECT_NE(std::find(tags.begin(), tags.end(), "Tabletop"), tags.end());
    ASSERT_FALSE(tags.empty());
    EXPECT_TRUE(tags.back().empty()) << "the list ends with one empty entry";
}

// The shipped levels are the boards 1 to 61 with nothing missing between them; each reads on a 4:3 screen at the
// fitted field of view (at most 12 x 9 cells), carries its seed and a timed solution, and says three stars and the
// score its solution earns, which the replays check.
TEST(ShippedScenesTest, TheShippedLevelsAreSixtyOneBoardsThatFitTheScreenAndSayTheirThreeStars)
{
    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/";
    int32_t count = 0;
    while (std::filesystem::exists(folder + "Board-" + std::to_string(count + 1) + ".level"))
        ++count;
    EXPECT_EQ(count, 61);
    for (int32_t number = 1; number <= count; ++number)
    {
        const std::string path = folder + "Board-" + std::to_string(number) + ".level";
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LevelSource level;
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(ParseLevelSource(text, level, diagnostics)) << path;
        EXPECT_LE(level.grid.columns, 12) << path;
        EXPECT_LE(level.grid.rows, 9) << path;
        EXPECT_TRUE(level.hasSeed) << path;
        EXPECT_FALSE(level.solutionSteps.empty()) << path;
        EXPECT_FALSE(level.solutionHasBareCells) << path;
        EXPECT_EQ(level.stars, 3) << path;
        EXPECT_GT(level.score, 0) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "Board-" + std::to_string(count + 2) + ".level"))
        << "a gap in the numbering";
}
