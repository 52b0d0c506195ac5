// The real player executable, headless on its fixed clock, playing an authored animation: the walker of
// WalkerTestAssets/ paces along x by its looping default clip, and its probe script prints where it is after every
// frame's animation step.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    struct Position
    {
        int frame = 0;
        double time = 0.0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    /// The probe's "position:" lines, in order.
    std::vector<Position> Positions(const std::string& output)
    {
        std::vector<Position> positions;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("position: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(10));
            fields.imbue(std::locale::classic());
            Position p;
            if (fields >> p.frame >> p.time >> p.x >> p.y >> p.z)
                positions.push_back(p);
        }
        return positions;
    }

    class PlayerAnimationTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerAnimationTest, AWalkerWithALoopingDefaultClipPacesAlongItInTheHeadlessPlayer)
{
    constexpr int kFrames = 80;
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(BuildAndPlay("WalkerTestAssets", kFrames, run));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;

    const std::vector<Position> positions = Positions(run.output);
    ASSERT_EQ(positions.size(), size_t(kFrames)) << run.output;
    // The clip started as the scene loaded, at the time of the first frame at the latest: x = 2 (t - start) in
    // every second, starting again from 0 once a second.
    const double start = positions.front().time - positions.front().x / 2.0;
    EXPECT_GE(start, 0.0);
    EXPECT_LE(start, positions.front().time + 1e-6);
    bool wrapped = false;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Position& p = positions[i];
        const double phase = p.time - start - std::floor(p.time - start);
        // Right at the end of a round the clip may show either end.
        const double distance = std::min(std::fabs(p.x - 2.0 * phase), std::fabs(p.x - 2.0 * (phase - 1.0)));
        EXPECT_LT(distance, 1e-3) << "frame " << p.frame << " at " << p.time << " shows x " << p.x;
        EXPECT_FLOAT_EQ(p.y, 0.5f) << "frame " << p.frame;
        EXPECT_EQ(p.z, 0.0f) << "frame " << p.frame;
        if (i > 0)
        {
            EXPECT_GT(p.time, positions[i - 1].time) << "the fixed clock moves every frame";
            wrapped = wrapped || p.x < positions[i - 1].x;
        }
    }
    EXPECT_GT(positions.back().time - positions.front().time, 1.0) << "the run covers a whole round";
    EXPECT_TRUE(wrapped) << "the loop starts again";
}
