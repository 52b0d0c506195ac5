// The real player executable, headless on its fixed clock, drawing TerrainTestAssets/Scenes/Splat.yaml and
// SplatBasemap.yaml: the hill terrain drawn by its Terrain script component, grass on the plain and rock on the
// summit, its level-of-detail patches stitched without cracks (the background is magenta), the same number of
// patches every frame from the second on; and with a base-map distance of 10 m the far patches showing the
// blended base map.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    struct ScreenPoint
    {
        int x = 0;
        int y = 0;
    };

    /// The points printed after the prefix, as pixel positions of a picture whose top row comes first.
    std::vector<ScreenPoint> PointsAfter(const std::string& output, const std::string& prefix, int height)
    {
        std::vector<ScreenPoint> points;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size()));
            fields.imbue(std::locale::classic());
            float x = 0.0f, y = 0.0f;
            if (fields >> x >> y)
                points.push_back({static_cast<int>(x), height - 1 - static_cast<int>(y)});
        }
        return points;
    }

    struct PatchCount
    {
        int drawn = 0;
        int near = 0;
        int made = 0;
    };

    /// The "terrain patches:" lines, frame by frame.
    std::vector<PatchCount> PatchCounts(const std::string& output)
    {
        std::vector<PatchCount> counts;
        std::istringstream in(output);
        std::string line;
        const std::string prefix = "terrain patches: ";
        while (std::getline(in, line))
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size()));
            int frame = 0;
            PatchCount count;
            if (fields >> frame >> count.drawn >> count.near >> count.made)
                counts.push_back(count);
        }
        return counts;
    }

    class PlayerTerrainSplatTest : public ::testing::Test
    {
    protected:
        static constexpr int kWidth = 320;
        static constexpr int kHeight = 240;

        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        /// Builds the terrain assets with the scene as the only level and plays three frames with a screenshot.
        void Play(const std::string& scene)
        {
            const std::string from = std::string(FENRA_SOURCE_DIR) + "/tests/player/TerrainTestAssets";
            const std::string sources = m_Home.Path() + "/Sources";
            std::filesystem::copy(from, sources, std::filesystem::copy_options::recursive);
            std::ofstream(sources + "/ProjectSettings.yaml")
                << "objects:\n  - class: PlayerSettings\n    id: 1\n    defaultScreenOrientation: 3\n"
                   "  - class: BuildSettings\n    id: 2\n    levels: [\"Scenes/"
                << scene << "\"]\n";
            const std::string data = m_Home.Path() + "/Data";
            ASSERT_TRUE(
                PlayerTest::BuildDataFolder(data, sources, std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
            run = PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "3", "--screenshot",
                                         "shot.png", "--width", std::to_string(kWidth), "--height",
                                         std::to_string(kHeight)},
                                        m_Home.Path());
            ASSERT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/" + scene + ".txt") << run.output;
            rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
            ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
        }

        const uint8_t* Pixel(const ScreenPoint& p) const { return &rgb[(size_t(p.y) * kWidth + p.x) * 3]; }

        static bool IsBackground(const uint8_t* c) { return c[0] > 200 && c[1] < 60 && c[2] > 200; }
        static bool IsGrass(const uint8_t* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }
        static bool IsRock(const uint8_t* c)
        {
            return c[0] > 60 && std::abs(c[0] - c[1]) < 25 && std::abs(c[1] - c[2]) < 25;
        }

        ScreenPoint Only(const std::string& prefix)
        {
            const std::vector<ScreenPoint> points = PointsAfter(run.output, prefix, kHeight);
            EXPECT_EQ(points.size(), 1u) << prefix << "\n" << run.output;
            return points.empty() ? ScreenPoint{} : points[0];
        }

        TemporaryFolder m_Home;
        PlayerTest::PlayerRun run;
        std::vector<uint8_t> rgb;
    };
} // namespace

TEST_F(PlayerTerrainSplatTest, TheTerrainShowsRockOnTheSummitGrassOnThePlainAndNoCracks)
{
    Play("Splat.yaml");
    const ScreenPoint summit = Only("terrain point: summit ");
    const ScreenPoint plain = Only("terrain point: plain ");
    const uint8_t* s = Pixel(summit);
    const uint8_t* p = Pixel(plain);
    EXPECT_TRUE(IsRock(s)) << int(s[0]) << " " << int(s[1]) << " " << int(s[2]);
    EXPECT_TRUE(IsGrass(p)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);

    // Every point on a line between patches, and the pixels around it, is terrain.
    const std::vector<ScreenPoint> border = PointsAfter(run.output, "terrain border: ", kHeight);
    EXPECT_GT(border.size(), 200u);
    for (const ScreenPoint& point : border)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const ScreenPoint q{point.x + dx, point.y + dy};
                ASSERT_FALSE(IsBackground(Pixel(q))) << "a crack at " << q.x << ", " << q.y;
            }

    // The camera stands still: from the second frame on the same patches are drawn.
    const std::vector<PatchCount> counts = PatchCounts(run.output);
    ASSERT_EQ(counts.size(), 3u) << run.output;
    EXPECT_GT(counts[1].drawn, 1);
    EXPECT_EQ(counts[2].drawn, counts[1].drawn);
    EXPECT_EQ(counts[2].made, counts[1].made) << "no mesh is made again";
    EXPECT_EQ(counts[2].near, counts[2].drawn) << "every patch is within 1000 m: all draw the splat passes";
}

TEST_F(PlayerTerrainSplatTest, BeyondTheBasemapDistanceTheBlendedBasemapShowsTheSameLayers)
{
    Play("SplatBasemap.yaml");
    const ScreenPoint summit = Only("terrain point: summit ");
    const ScreenPoint plain = Only("terrain point: plain ");
    const uint8_t* s = Pixel(summit);
    const uint8_t* p = Pixel(plain);
    // The base map is blended from the same textures and weights: rock on the summit, grass on the plain.
    EXPECT_TRUE(IsRock(s)) << int(s[0]) << " " << int(s[1]) << " " << int(s[2]);
    EXPECT_TRUE(IsGrass(p)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    const std::vector<PatchCount> counts = PatchCounts(run.output);
    ASSERT_EQ(counts.size(), 3u) << run.output;
    EXPECT_GT(counts[2].drawn, 1);
    EXPECT_EQ(counts[2].drawn, counts[1].drawn);
    EXPECT_EQ(counts[2].near, 0) << "the camera is more than 10 m from every patch: all show the base map";
}
