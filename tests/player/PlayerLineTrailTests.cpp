// The real player executable, headless on its fixed clock, drawing strips: the line and the trail of
// LineTrailTestAssets/, authored as text or built by a script, seen in the last frame's screenshot, and a trail
// that destroys its object once it has faded.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /// The screenshot is square and odd, so that the middle column is centred on the camera's axis.
    constexpr int kStripShotSize = 65;
    /// The strips are this far ahead of the camera; with its 60-degree view, half the picture spans this much
    /// there.
    constexpr double kStripDepth = 5.0;
    const double kStripHalfSpan = kStripDepth * std::tan(30.0 * 3.14159265358979 / 180.0);

    /// The pixel column or row (from the left or the bottom) whose centre shows a coordinate at the strips' depth.
    int StripPixelAt(double coordinate)
    {
        return static_cast<int>(std::floor((coordinate / kStripHalfSpan + 1.0) * 0.5 * kStripShotSize));
    }
    /// The coordinate the centre of a pixel column or row shows at the strips' depth.
    double StripCoordinateOf(int pixel)
    {
        return ((pixel + 0.5) / kStripShotSize * 2.0 - 1.0) * kStripHalfSpan;
    }

    class PlayerLineTrailTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Builds a project of one scene of LineTrailTestAssets/ and plays it for that many frames, with a
        /// screenshot of the last; false when it could not be built.
        bool PlayScene(const std::string& scene, int frames, PlayerTest::PlayerRun& run)
        {
            std::string png;
            if (!PlaySceneWithScreenshot("LineTrailTestAssets", scene, frames, kStripShotSize, run, png))
                return false;
            // Kept beside the test binary for a look at what the test saw.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/LineTrail" + scene.substr(0, scene.find('.')) + ".png",
                          std::ios::binary)
                << png;
            m_Picture = PlayerTest::DecodeRgb(png);
            return true;
        }

        /// The pixel at a column and a row counted from the bottom.
        std::array<int, 3> Pixel(int x, int y) const
        {
            const size_t i =
                (static_cast<size_t>(kStripShotSize - 1 - y) * kStripShotSize + static_cast<size_t>(x)) * 3;
            return {m_Picture[i], m_Picture[i + 1], m_Picture[i + 2]};
        }

        /// The x the comet's probe printed last.
        static bool LastCometX(const std::string& output, double& x)
        {
            std::istringstream lines(output);
            std::string line;
            bool found = false;
            while (std::getline(lines, line))
            {
                if (line.rfind("position: ", 0) != 0)
                    continue;
                std::istringstream fields(line.substr(10));
                fields.imbue(std::locale::classic());
                int frame = 0;
                double time = 0.0;
                if (fields >> frame >> time >> x)
                    found = true;
            }
            return found;
        }

        /// What both strip scenes show: the line's half-grey middle over black, and the trail's white ribbon from
        /// where the comet started to where it is, with nothing ahead of it.
        void ExpectStripPicture(const PlayerTest::PlayerRun& run)
        {
            ASSERT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            ASSERT_EQ(m_Picture.size(), static_cast<size_t>(kStripShotSize * kStripShotSize * 3));

            const int middle = StripPixelAt(0.0);
            const int lineRow = StripPixelAt(1.0);
            const std::array<int, 3> grey = Pixel(middle, lineRow);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(grey[static_cast<size_t>(c)], 128, 3) << "the line's middle, channel " << c;
            EXPECT_EQ(Pixel(0, kStripShotSize - 1), (std::array<int, 3>{0, 0, 0})) << "the background";
            EXPECT_EQ(Pixel(middle, lineRow + 5), (std::array<int, 3>{0, 0, 0})) << "above the line";

            double comet = 0.0;
            ASSERT_TRUE(LastCometX(run.output, comet)) << run.output;
            ASSERT_GT(comet, -1.2) << "the comet has moved far enough for a ribbon";
            ASSERT_LT(comet, 1.5) << "and has room ahead of it";
            const int trailRow = StripPixelAt(-1.0);
            int behind = 0;
            int ahead = 0;
            for (int x = 0; x < kStripShotSize; ++x)
            {
                const double at = StripCoordinateOf(x);
                if (at > -1.9 && at < comet - 0.3)
                {
                    EXPECT_EQ(Pixel(x, trailRow), (std::array<int, 3>{255, 255, 255})) << "behind, at x " << at;
                    ++behind;
                }
                else if (at > comet + 0.4)
                {
                    EXPECT_EQ(Pixel(x, trailRow), (std::array<int, 3>{0, 0, 0})) << "ahead, at x " << at;
                    ++ahead;
                }
            }
            EXPECT_GE(behind, 5);
            EXPECT_GE(ahead, 5);
        }

        std::vector<uint8_t> m_Picture;
    };
} // namespace

TEST_F(PlayerLineTrailTest, AnAuthoredLineAndATrailShowInTheScreenshot)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("Authored.yaml", 40, run));
    ExpectStripPicture(run);
}

TEST_F(PlayerLineTrailTest, ALineAScriptBuildsInStartGivesTheSamePicture)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("Scripted.yaml", 40, run));
    ExpectStripPicture(run);
}

TEST_F(PlayerLineTrailTest, ATrailWithAutodestructDestroysItsObjectOnceItHasFaded)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("Fading.yaml", 40, run));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const size_t destroyed = run.output.find("destroyed: Spark ");
    ASSERT_NE(destroyed, std::string::npos) << run.output;
    std::istringstream time(run.output.substr(destroyed + 17));
    time.imbue(std::locale::classic());
    double when = 0.0;
    ASSERT_TRUE(time >> when);
    // While it moves a point drops every few frames and the trail keeps more than two. It stops at 0.5 s; its
    // points live 0.3 s, so it is down to two after that and before the newest point goes, at 0.8 s.
    EXPECT_GT(when, 0.5);
    EXPECT_LT(when, 0.85);
}
