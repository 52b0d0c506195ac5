// The real player executable, headless on its fixed clock, drawing a skinned mesh: the two-bone bar of
// SkinningTestAssets/, whose clip turns its tip bone, seen bent in the screenshot of the last frame, with its bones
// authored as text or set by a script.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    /// Square and odd, so that the middle column is centred on the camera's axis.
    constexpr int kSkinShotSize = 65;
    /// The bar is this far ahead of the camera; with its 60-degree view, half the picture spans this much there.
    constexpr double kSkinDepth = 5.0;
    const double kSkinHalfSpan = kSkinDepth * std::tan(30.0 * 3.14159265358979 / 180.0);
    const std::array<int, 3> kSkinWhite = {255, 255, 255};
    const std::array<int, 3> kSkinBlack = {0, 0, 0};

    int SkinPixelAt(double coordinate)
    {
        return static_cast<int>(std::floor((coordinate / kSkinHalfSpan + 1.0) * 0.5 * kSkinShotSize));
    }

    class PlayerSkinningTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Builds a project of one scene of SkinningTestAssets/ and plays it for that many frames, with a
        /// screenshot of the last; false when it could not be built.
        bool PlayScene(const std::string& scene, int frames, PlayerTest::PlayerRun& run)
        {
            std::string png;
            if (!PlaySceneWithScreenshot("SkinningTestAssets", scene, frames, kSkinShotSize, run, png))
                return false;
            // Kept beside the test binary for a look at what the test saw.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Skinning" + scene.substr(0, scene.find('.')) +
                              std::to_string(frames) + ".png",
                          std::ios::binary)
                << png;
            m_Picture = PlayerTest::DecodeRgb(png);
            return true;
        }

        /// The pixel showing a point of the bar's plane.
        std::array<int, 3> PixelAt(double x, double y) const
        {
            const int column = SkinPixelAt(x);
            const int row = SkinPixelAt(y);
            const size_t i =
                (static_cast<size_t>(kSkinShotSize - 1 - row) * kSkinShotSize + static_cast<size_t>(column)) * 3;
            return {m_Picture[i], m_Picture[i + 1], m_Picture[i + 2]};
        }

        void ExpectRan(const PlayerTest::PlayerRun& run)
        {
            ASSERT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            ASSERT_EQ(m_Picture.size(), static_cast<size_t>(kSkinShotSize * kSkinShotSize * 3));
        }

        /// What the bar bent all the way shows.
        void ExpectBentBar()
        {
            EXPECT_EQ(PixelAt(-0.5, 0.0), kSkinWhite) << "the left half stays";
            EXPECT_EQ(PixelAt(0.0, 0.7), kSkinWhite) << "the bent half points up from the middle";
            EXPECT_EQ(PixelAt(0.6, 0.0), kSkinBlack) << "where the straight right half was";
            EXPECT_EQ(PixelAt(0.0, -0.7), kSkinBlack) << "below the bar";
        }

        std::vector<uint8_t> m_Picture;
    };
} // namespace

TEST_F(PlayerSkinningTest, TheTipBoneBendsTheRightHalfOfTheBarUpwards)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("Bend.yaml", 30, run));
    ExpectRan(run);
    ExpectBentBar();
}

TEST_F(PlayerSkinningTest, BonesAndBoundsAScriptSetsAtStartGiveTheSamePicture)
{
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(PlayScene("Scripted.yaml", 30, run));
    ExpectRan(run);
    ExpectBentBar();
}

TEST_F(PlayerSkinningTest, HalfwayThroughTheClipTheTipLeansAtFortyFiveDegrees)
{
    PlayerTest::PlayerRun run;
    // The clip reaches its quarter turn at 0.5 s; frame 8 of the fixed clock is about 0.25 s in.
    ASSERT_TRUE(PlayScene("Bend.yaml", 8, run));
    ExpectRan(run);
    EXPECT_EQ(PixelAt(-0.5, 0.0), kSkinWhite) << "the left half stays";
    EXPECT_EQ(PixelAt(0.42, 0.42), kSkinWhite) << "the tip half along the diagonal";
    EXPECT_EQ(PixelAt(0.0, 0.7), kSkinBlack) << "not yet upright";
    EXPECT_EQ(PixelAt(0.75, 0.0), kSkinBlack) << "no longer straight";
}
