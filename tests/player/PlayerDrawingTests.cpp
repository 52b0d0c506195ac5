// The real player executable, headless on its fixed clock, drawing from scripts: two cameras side by side, cubes a
// script queues with Graphics.DrawMesh for every camera or for the right one, a quad drawn with GL in the left
// camera's post-render message, and that camera's frustum tested against two boxes (DrawingTestAssets/).

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    /// A square window: each camera sees a 48 x 96 half.
    constexpr int kShotSize = 96;
    /// Columns of the two halves' middles; rows (from the bottom) of the red cube (0.9 below the view's axis, six
    /// units ahead) and the green one (0.9 above), and of the blue quad over the top tenth.
    constexpr int kLeftMiddle = 24;
    constexpr int kRightMiddle = 72;
    constexpr int kRedRow = 35;
    constexpr int kGreenRow = 60;
    constexpr int kCornerRow = 92;

    const std::array<int, 3> kBlack{0, 0, 0};
    const std::array<int, 3> kRed{255, 0, 0};
    const std::array<int, 3> kGreen{0, 255, 0};
    const std::array<int, 3> kBlue{0, 0, 255};

    class PlayerDrawingTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        bool PlayScene(const std::string& scene, int frames, PlayerTest::PlayerRun& run)
        {
            std::string png;
            if (!PlaySceneWithScreenshot("DrawingTestAssets", scene, frames, kShotSize, run, png))
                return false;
            // Kept beside the test binary for a look at what the test saw.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Drawing" + scene.substr(0, scene.find('.')) + ".png",
                          std::ios::binary)
                << png;
            m_Picture = PlayerTest::DecodeRgb(png);
            return true;
        }

        /// The pixel at a column and a row counted from the bottom.
        std::array<int, 3> Pixel(int x, int y) const
        {
            const size_t i = (static_cast<size_t>(kShotSize - 1 - y) * kShotSize + static_cast<size_t>(x)) * 3;
            return {m_Picture[i], m_Picture[i + 1], m_Picture[i + 2]};
        }

        void ExpectCleanRun(const PlayerTest::PlayerRun& run)
        {
            ASSERT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            ASSERT_EQ(m_Picture.size(), static_cast<size_t>(kShotSize * kShotSize * 3));
        }

        std::vector<uint8_t> m_Picture;
    };
} // namespace

TEST_F(PlayerDrawingTest, QueuedCubesShowInTheirCamerasAndTheGLQuadInTheLeftCorner)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("TwoCameras.yaml", 3, run));
    ExpectCleanRun(run);
    EXPECT_EQ(Pixel(kLeftMiddle, kRedRow), kRed) << "the red cube in the left half";
    EXPECT_EQ(Pixel(kRightMiddle, kRedRow), kRed) << "and in the right half";
    EXPECT_EQ(Pixel(kRightMiddle, kGreenRow), kGreen) << "the green cube in the right half";
    EXPECT_EQ(Pixel(kLeftMiddle, kGreenRow), kBlack) << "but not in the left";
    EXPECT_EQ(Pixel(2, kCornerRow), kBlue) << "the left camera's top-left corner";
    EXPECT_EQ(Pixel(8, kCornerRow), kBlack) << "the quad covers a tenth of the width";
    EXPECT_EQ(Pixel(kShotSize / 2 + 2, kCornerRow), kBlack) << "the right camera draws no quad";

    const size_t ahead = run.output.find("True");
    const size_t behind = run.output.find("False");
    ASSERT_NE(ahead, std::string::npos) << run.output;
    ASSERT_NE(behind, std::string::npos) << run.output;
    EXPECT_LT(ahead, behind) << "the box ahead first, then the box behind";
}

TEST_F(PlayerDrawingTest, CubesQueuedInTheFirstFrameOnlyAreGoneFromTheLast)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("FirstFrameOnly.yaml", 3, run));
    ExpectCleanRun(run);
    for (int x : {kLeftMiddle, kRightMiddle})
        for (int y : {kRedRow, kGreenRow})
            EXPECT_EQ(Pixel(x, y), kBlack) << "no cube at " << x << ", " << y;
    EXPECT_EQ(Pixel(2, kCornerRow), kBlue) << "the quad is drawn every frame";
}
