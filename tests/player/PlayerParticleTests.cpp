// The real player executable, headless on its fixed clock, drawing a particle system authored as text
// (ParticleTestAssets/): its particles show red inside the screen box of their ellipsoid and nowhere else, the same
// frames give the same picture byte for byte, and a one-shot burst with autodestruct destroys its object.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kParticleShotSize = 65;
    /// The camera's 60-degree view: half the picture spans depth x tan 30 degrees.
    const double kParticleHalfSpanPerDepth = std::tan(30.0 * 3.14159265358979 / 180.0);

    /// The pixel column or row (from the left or the bottom) showing a coordinate at a depth.
    double ParticlePixelAt(double coordinate, double depth)
    {
        return (coordinate / (depth * kParticleHalfSpanPerDepth) + 1.0) * 0.5 * kParticleShotSize;
    }

    class PlayerParticleTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Builds the particle scene and plays it for that many frames with a screenshot of the last; false when
        /// it could not be built.
        bool PlayParticles(int frames, PlayerTest::PlayerRun& run, std::string& png,
                           const std::string& scene = "Particles.yaml")
        {
            const std::string assets = std::string(FENRA_SOURCE_DIR) + "/tests/player/ParticleTestAssets";
            const std::string sources = m_Home.Path() + "/Sources";
            if (!std::filesystem::exists(sources))
            {
                std::filesystem::create_directories(sources);
                std::filesystem::copy(assets, sources, std::filesystem::copy_options::recursive);
                std::ofstream(sources + "/ProjectSettings.yaml")
                    << "objects:\n  - class: PlayerSettings\n    id: 2\n    defaultScreenOrientation: 3\n"
                       "  - class: BuildSettings\n    id: 1\n    levels: [\"Scenes/"
                    << scene << "\"]\n";
                if (!PlayerTest::BuildDataFolder(m_Home.Path() + "/Data", sources,
                                                 std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"))
                    return false;
            }
            const std::string size = std::to_string(kParticleShotSize);
            run = PlayerTest::RunPlayer({"--data", m_Home.Path() + "/Data", "--headless", "--fixed-clock", "--frames",
                                         std::to_string(frames), "--width", size, "--height", size, "--screenshot",
                                         "shot.png"},
                                        m_Home.Path());
            png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Particles" + scene.substr(0, scene.find('.')) + ".png",
                          std::ios::binary)
                << png;
            return true;
        }
    };
} // namespace

TEST_F(PlayerParticleTest, TheEmbersShowInsideTheirEllipsoidAndTheBurstDestroysItself)
{
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlayParticles(60, run, png));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    EXPECT_NE(run.output.find("destroyed: Burst "), std::string::npos) << run.output;

    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kParticleShotSize * kParticleShotSize * 3));
    // The particles' centres lie within x, y -1..1 at depths 4.8..5.2; each reaches half its size 0.3 further. The
    // nearest depth spans the most pixels.
    const double reach = 1.0 + 0.15;
    const double low = ParticlePixelAt(-reach, 4.8) - 1.0;
    const double high = ParticlePixelAt(reach, 4.8) + 1.0;
    int lit = 0;
    for (int row = 0; row < kParticleShotSize; ++row)
    {
        const int y = kParticleShotSize - 1 - row;
        for (int x = 0; x < kParticleShotSize; ++x)
        {
            const size_t i = (static_cast<size_t>(row) * kParticleShotSize + static_cast<size_t>(x)) * 3;
            const bool inside = x >= low && x + 1 <= high && y >= low && y + 1 <= high;
            EXPECT_EQ(rgb[i + 1], 0) << "only red blends over black, at " << x << ", " << y;
            EXPECT_EQ(rgb[i + 2], 0) << "at " << x << ", " << y;
            if (!inside)
                EXPECT_EQ(rgb[i], 0) << "nothing outside the particles' box, at " << x << ", " << y;
            else if (rgb[i] > 20)
                ++lit;
        }
    }
    EXPECT_GT(lit, 100) << "the particles fill much of their box";
}

TEST_F(PlayerParticleTest, TheSameFramesGiveTheSamePicture)
{
    PlayerTest::PlayerRun first;
    std::string firstPng;
    ASSERT_TRUE(PlayParticles(60, first, firstPng));
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    PlayerTest::PlayerRun second;
    std::string secondPng;
    ASSERT_TRUE(PlayParticles(60, second, secondPng));
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    ASSERT_FALSE(firstPng.empty());
    EXPECT_TRUE(firstPng == secondPng) << "two runs of the level drew different particles";
}

TEST_F(PlayerParticleTest, ParticlesAScriptEmitsShowWhereItPutThem)
{
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlayParticles(10, run, png, "Scripted.yaml"));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    EXPECT_NE(run.output.find("particles: 3"), std::string::npos) << run.output;

    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kParticleShotSize * kParticleShotSize * 3));
    auto pixel = [&](int x, int y)
    {
        const size_t i =
            (static_cast<size_t>(kParticleShotSize - 1 - y) * kParticleShotSize + static_cast<size_t>(x)) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const int row = static_cast<int>(ParticlePixelAt(0.0, 5.0));
    struct Lamp
    {
        double x;
        size_t channel;
    };
    for (const Lamp& lamp : {Lamp{-1.0, 0}, Lamp{0.0, 1}, Lamp{1.0, 2}})
    {
        const std::vector<int> centre = pixel(static_cast<int>(ParticlePixelAt(lamp.x, 5.0)), row);
        for (size_t c = 0; c < 3; ++c)
        {
            if (c == lamp.channel)
                EXPECT_GT(centre[c], 200) << "the lamp at x " << lamp.x;
            else
                EXPECT_EQ(centre[c], 0) << "the lamp at x " << lamp.x << ", channel " << c;
        }
    }
    EXPECT_EQ(pixel(static_cast<int>(ParticlePixelAt(0.0, 5.0)), row + 8), (std::vector<int>{0, 0, 0})) << "above";
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0})) << "the background";
}

namespace
{
    /// The count a probe printed after `label`, or -1 when the output has none.
    long ParticleCountAfter(const std::string& output, const std::string& label)
    {
        const size_t at = output.rfind(label);
        return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + label.size(), nullptr, 10);
    }
} // namespace

TEST_F(PlayerParticleTest, MeshParticlesBounceOffTheFloorAndAScriptRepaintsThem)
{
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlayParticles(40, run, png, "MeshWorld.yaml"));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    EXPECT_GT(ParticleCountAfter(run.output, "rewritten: "), 100) << run.output;
    EXPECT_GT(ParticleCountAfter(run.output, "particle collisions: "), 0) << run.output;
    EXPECT_NE(run.output.find(", from others: 0"), std::string::npos) << "every call names the floor: " << run.output;

    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kParticleShotSize * kParticleShotSize * 3));
    auto pixel = [&](int x, int y)
    {
        const size_t i =
            (static_cast<size_t>(kParticleShotSize - 1 - y) * kParticleShotSize + static_cast<size_t>(x)) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // The sphere's centre is 6 units in front of the camera, which stands at the floor's height: the floor's top
    // edge is the picture's middle row.
    const double depth = 6.0;
    const double centreX = ParticlePixelAt(0.0, depth);
    const double centreY = ParticlePixelAt(0.8, depth);
    const double pixelsPerUnit = ParticlePixelAt(1.0, depth) - ParticlePixelAt(0.0, depth);
    const double silhouette = 0.5 * pixelsPerUnit;
    // A shell of radius r seen from distance d reaches r / sqrt(d^2 - r^2) of the depth's half span; by frame 40
    // the particles are less than 1.9 from the centre.
    const double shell = 1.9 / std::sqrt(depth * depth - 1.9 * 1.9) * depth * pixelsPerUnit + 1.0;
    const double horizon = ParticlePixelAt(0.0, depth);
    int ring = 0;
    for (int y = 0; y < kParticleShotSize; ++y)
        for (int x = 0; x < kParticleShotSize; ++x)
        {
            const std::vector<int> p = pixel(x, y);
            const bool green = p[1] > 40 && p[1] > p[0] + 20 && p[1] > p[2] + 20;
            const bool lit = p[0] > 20 || p[1] > 20 || p[2] > 20;
            const double distance = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            if (y + 1 <= horizon - 1.0)
            {
                EXPECT_FALSE(lit) << "a particle below the floor's top edge, at " << x << ", " << y;
            }
            if (green && distance > silhouette + 1.0)
                ++ring;
            if (green)
            {
                EXPECT_LT(distance, shell) << "green beyond the shell, at " << x << ", " << y;
            }
        }
    EXPECT_GT(ring, 30) << "green particles around the sphere's silhouette";

    const double redPositions[5][2] = {{-2.6, 0.5}, {-2.6, 2.2}, {2.6, 0.5}, {2.6, 2.2}, {0.0, 3.0}};
    for (const auto& red : redPositions)
    {
        const std::vector<int> p =
            pixel(static_cast<int>(ParticlePixelAt(red[0], depth)), static_cast<int>(ParticlePixelAt(red[1], depth)));
        EXPECT_GT(p[0], 100) << "the red particle at " << red[0] << ", " << red[1];
        EXPECT_LT(p[1], 30) << "the red particle at " << red[0] << ", " << red[1];
        EXPECT_LT(p[2], 30) << "the red particle at " << red[0] << ", " << red[1];
    }

    PlayerTest::PlayerRun again;
    std::string secondPng;
    ASSERT_TRUE(PlayParticles(40, again, secondPng, "MeshWorld.yaml"));
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_TRUE(png == secondPng) << "two runs drew different particles";
}
