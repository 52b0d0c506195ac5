// The real player executable, headless on its fixed clock, running the everyday script calls of
// FollowerTestAssets/: a follower trails a target moved by a clip with the short SmoothDamp form, and a script
// loads a level by a misspelt name and sees the null operation, a clip drives a field of its own script, and a
// script reads a settings asset through a field and makes and destroys one of its own.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    struct FollowLine
    {
        int frame = 0;
        double time = 0.0;
        float position[3] = {};
        float target[3] = {};
    };

    /// The follower's "follow:" lines, in order.
    std::vector<FollowLine> FollowLines(const std::string& output)
    {
        std::vector<FollowLine> lines;
        std::istringstream text(output);
        std::string line;
        while (std::getline(text, line))
        {
            if (line.rfind("follow: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(8));
            fields.imbue(std::locale::classic());
            FollowLine f;
            if (fields >> f.frame >> f.time >> f.position[0] >> f.position[1] >> f.position[2] >> f.target[0] >>
                f.target[1] >> f.target[2])
                lines.push_back(f);
        }
        return lines;
    }

    float FollowDistance(const FollowLine& line)
    {
        float sum = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            sum += (line.position[axis] - line.target[axis]) * (line.position[axis] - line.target[axis]);
        return std::sqrt(sum);
    }

    class PlayerFollowerTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerFollowerTest, AFollowerConvergesAndAMisspeltLevelGivesTheScriptNull)
{
    constexpr int kFrames = 200;
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(BuildAndPlay("FollowerTestAssets", kFrames, run));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const std::vector<FollowLine> lines = FollowLines(run.output);
    ASSERT_EQ(lines.size(), size_t(kFrames)) << run.output;
    // Still on its way while the target moves, then on the target the clip left at (3, 1, -2).
    const FollowLine& early = lines[5];
    EXPECT_GT(FollowDistance(early), 0.1f) << "frame " << early.frame << " at " << early.time;
    const FollowLine& last = lines.back();
    EXPECT_GT(last.time, 2.0) << "the run covers more than two seconds";
    EXPECT_NEAR(last.target[0], 3.0f, 1e-4f);
    EXPECT_NEAR(last.target[1], 1.0f, 1e-4f);
    EXPECT_NEAR(last.target[2], -2.0f, 1e-4f);
    EXPECT_LT(FollowDistance(last), 1e-2f) << "converged at frame " << last.frame << ": " << last.position[0] << " "
                                           << last.position[1] << " " << last.position[2];
    // Once the target holds still the gap only closes: the spring is critically damped.
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (lines[i - 1].time > 0.6)
        {
            EXPECT_LE(FollowDistance(lines[i]), FollowDistance(lines[i - 1]) + 1e-5f) << "frame " << lines[i].frame;
        }
    }

    EXPECT_NE(run.output.find("level load: null\n"), std::string::npos) << run.output;
    // The player's log goes to its standard output.
    EXPECT_NE(run.output.find("Level 'Folower' (-1) couldn't be loaded because it has not been added to the build "
                              "settings."),
              std::string::npos)
        << run.output;
}

TEST_F(PlayerFollowerTest, AClipDrivesItsScriptsFieldAndASettingsAssetIsReadThroughAField)
{
    constexpr int kFrames = 80;
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(BuildAndPlay("FollowerTestAssets", kFrames, run));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    // The clip ramps the field from 0 to 1 over its first second, then holds it.
    std::istringstream text(run.output);
    std::string line;
    int driven = 0;
    bool sawHalfway = false;
    while (std::getline(text, line))
    {
        if (line.rfind("driven: ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(8));
        fields.imbue(std::locale::classic());
        float time = 0.0f;
        float speed = 0.0f;
        ASSERT_TRUE(static_cast<bool>(fields >> time >> speed)) << line;
        ++driven;
        EXPECT_NEAR(speed, std::min(time, 1.0f), 1e-4f) << line;
        sawHalfway = sawHalfway || std::fabs(time - 0.5f) < 0.02f;
    }
    EXPECT_EQ(driven, kFrames) << run.output;
    EXPECT_TRUE(sawHalfway) << "a frame near half a second: " << run.output;

    EXPECT_NE(run.output.find("settings: 3 2.5 Tuned 1,2,5 Icon 4\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("created: 4 made\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("destroyed: True\n"), std::string::npos) << run.output;
}
