// The real player executable, headless on its fixed clock, drawing TerrainTestAssets/Scenes/Trees.yaml: 300 trees
// of one prefab on a terrain, drawn by the Terrain script component's tree renderer as meshes near the camera,
// flattened across the cross-fade band and as billboards from the imposter atlas beyond it, under a wind zone.
// Every crown of one column shows at every distance, with the ground visible between columns; the wind moves the
// mesh crowns from frame 10 to frame 40, and with the wind zone disabled the two frames are the same picture. A
// ball rolled at a tree stops against the capsule the terrain collider made from the prefab's.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /// A point the probe printed: the tree row, its horizontal distance from the camera and its pixel in a
    /// picture whose top row comes first.
    struct TreePoint
    {
        int row = 0;
        float distance = 0.0f;
        int x = 0;
        int y = 0;
    };

    struct TreeBallStep
    {
        int step = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    class PlayerTerrainTreeTest : public ::testing::Test
    {
    protected:
        static constexpr int kWidth = 320;
        static constexpr int kHeight = 240;
        // The scene's distances: meshes up to 30 m, flattened from 30 to 40 m, billboards beyond.
        static constexpr float kBillboardStart = 30.0f;
        static constexpr float kMeshEnd = 40.0f;

        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
            const std::string from = std::string(FENRA_SOURCE_DIR) + "/tests/player/TerrainTestAssets";
            const std::string sources = m_Home.Path() + "/Sources";
            std::filesystem::copy(from, sources, std::filesystem::copy_options::recursive);
            std::ofstream(sources + "/ProjectSettings.yaml")
                << "objects:\n  - class: PlayerSettings\n    id: 1\n    defaultScreenOrientation: 3\n"
                   "  - class: BuildSettings\n    id: 2\n    levels: [\"Scenes/Trees.yaml\"]\n";
            m_Data = m_Home.Path() + "/Data";
            m_Built = PlayerTest::BuildDataFolder(m_Data, sources, std::string(FENRA_SOURCE_DIR) + "/BuiltinResources");
        }
        void TearDown() override { unsetenv("FENRA_TEST_TREES_CALM"); }

        /// Plays the scene for the frames, the wind zone disabled when calm, and decodes the last frame's picture.
        std::vector<uint8_t> Play(int frames, bool calm, PlayerTest::PlayerRun& run)
        {
            if (calm)
                setenv("FENRA_TEST_TREES_CALM", "1", 1);
            else
                unsetenv("FENRA_TEST_TREES_CALM");
            const std::string name = std::string(calm ? "Calm-" : "Windy-") + std::to_string(frames);
            const std::string shot = name + ".png";
            run = PlayerTest::RunPlayer({"--data", m_Data, "--headless", "--fixed-clock", "--frames",
                                         std::to_string(frames), "--screenshot", shot, "--width",
                                         std::to_string(kWidth), "--height", std::to_string(kHeight)},
                                        m_Home.Path());
            EXPECT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            // For a person reading a failure.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Trees-" + name + ".txt") << run.output;
            std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/" + shot));
            EXPECT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
            return rgb;
        }

        /// The probe's points of the kind ("crown" or "gap") that land inside the picture, 3 pixels clear of its
        /// edges, nearest first.
        static std::vector<TreePoint> PointsOf(const std::string& output, const std::string& kind)
        {
            std::vector<TreePoint> points;
            std::istringstream in(output);
            std::string line;
            const std::string prefix = "tree " + kind + ": ";
            while (std::getline(in, line))
            {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                std::istringstream fields(line.substr(prefix.size()));
                fields.imbue(std::locale::classic());
                TreePoint p;
                float x = 0.0f, y = 0.0f;
                if (!(fields >> p.row >> p.distance >> x >> y))
                    continue;
                p.x = static_cast<int>(x);
                p.y = kHeight - 1 - static_cast<int>(y);
                if (p.x >= 3 && p.x < kWidth - 3 && p.y >= 3 && p.y < kHeight - 3)
                    points.push_back(p);
            }
            return points;
        }

        static std::vector<TreeBallStep> BallSteps(const std::string& output)
        {
            std::vector<TreeBallStep> steps;
            std::istringstream in(output);
            std::string line;
            const std::string prefix = "tree ball: ";
            while (std::getline(in, line))
            {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                std::istringstream fields(line.substr(prefix.size()));
                fields.imbue(std::locale::classic());
                TreeBallStep s;
                if (fields >> s.step >> s.x >> s.y >> s.z)
                    steps.push_back(s);
            }
            return steps;
        }

        /// The last "tree renderer:" line's mesh and billboard tree counts; -1 each without one.
        static std::pair<int, int> LastRendererCounts(const std::string& output)
        {
            std::pair<int, int> counts(-1, -1);
            std::istringstream in(output);
            std::string line;
            const std::string prefix = "tree renderer: ";
            while (std::getline(in, line))
            {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                std::istringstream fields(line.substr(prefix.size()));
                int frame = 0, meshes = 0, billboards = 0;
                if (fields >> frame >> meshes >> billboards)
                    counts = {meshes, billboards};
            }
            return counts;
        }

        /// The crowns' green: the crown material lit by the sun and the ambient light, never the grey rock, the
        /// brown trunks or the blue sky.
        static bool IsCrown(const uint8_t* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }

        /// Crown-coloured pixels in the square of the half size around the point.
        static int CrownAround(const std::vector<uint8_t>& rgb, const TreePoint& p, int half)
        {
            int count = 0;
            for (int y = p.y - half; y <= p.y + half; ++y)
                for (int x = p.x - half; x <= p.x + half; ++x)
                    count += IsCrown(&rgb[(size_t(y) * kWidth + x) * 3]) ? 1 : 0;
            return count;
        }

        /// Whether the two pictures differ anywhere in the square.
        static bool DifferAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const TreePoint& p,
                                 int half)
        {
            for (int y = std::max(0, p.y - half); y <= std::min(kHeight - 1, p.y + half); ++y)
                for (int x = std::max(0, p.x - half); x <= std::min(kWidth - 1, p.x + half); ++x)
                    for (int k = 0; k < 3; ++k)
                        if (a[(size_t(y) * kWidth + x) * 3 + k] != b[(size_t(y) * kWidth + x) * 3 + k])
                            return true;
            return false;
        }

        TemporaryFolder m_Home;
        std::string m_Data;
        bool m_Built = false;
    };
} // namespace

TEST_F(PlayerTerrainTreeTest, CrownsShowAtEveryDistanceTheWindMovesTheMeshTreesAndABallStopsAtATrunk)
{
    ASSERT_TRUE(m_Built);
    PlayerTest::PlayerRun windy10, windy40, calm10, calm40;
    const std::vector<uint8_t> windyEarly = Play(10, false, windy10);
    const std::vector<uint8_t> windyLate = Play(40, false, windy40);
    const std::vector<uint8_t> calmEarly = Play(10, true, calm10);
    const std::vector<uint8_t> calmLate = Play(40, true, calm40);
    const size_t size = size_t(kWidth) * kHeight * 3;
    ASSERT_EQ(windyEarly.size(), size);
    ASSERT_EQ(windyLate.size(), size);
    ASSERT_EQ(calmEarly.size(), size);
    ASSERT_EQ(calmLate.size(), size);

    // The column at x = 64 runs from the near meshes through the band to the billboards: every crown of it on
    // screen shows, with the ground visible beside it.
    const std::vector<TreePoint> crowns = PointsOf(windy40.output, "crown");
    const std::vector<TreePoint> gaps = PointsOf(windy40.output, "gap");
    int meshes = 0, band = 0, billboards = 0;
    for (const TreePoint& p : crowns)
    {
        (p.distance < kBillboardStart ? meshes : p.distance < kMeshEnd ? band : billboards) += 1;
        EXPECT_GE(CrownAround(windyLate, p, 2), 13) << "row " << p.row << " at " << p.distance << " m";
        EXPECT_GE(CrownAround(calmLate, p, 2), 13) << "calm, row " << p.row << " at " << p.distance << " m";
    }
    EXPECT_GE(meshes, 3);
    EXPECT_GE(band, 1) << "a row in the cross-fade band";
    EXPECT_GE(billboards, 6);
    ASSERT_EQ(gaps.size(), crowns.size());
    for (const TreePoint& p : gaps)
        EXPECT_EQ(CrownAround(windyLate, p, 1), 0) << "beside row " << p.row;
    const std::pair<int, int> counts = LastRendererCounts(windy40.output);
    EXPECT_GT(counts.first, 0) << "mesh trees";
    EXPECT_GT(counts.second, 0) << "billboard trees";
    EXPECT_LE(counts.first + counts.second, 300);

    // From frame 10 to frame 40 the wind has moved every mesh crown on screen; calm, nothing moved anywhere.
    for (const TreePoint& p : crowns)
        EXPECT_TRUE(p.distance >= kBillboardStart || DifferAround(windyEarly, windyLate, p, 6)) << "row " << p.row;
    EXPECT_TRUE(calmEarly == calmLate) << "without wind frames 10 and 40 are the same picture";
    EXPECT_FALSE(calmLate == windyLate) << "the wind bends the mesh trees";

    // The ball starts 5 m west of the corner tree's trunk at 8 m/s and ends against its capsule: 0.4 m of
    // capsule and 0.5 m of ball short of the trunk's line x = 8, never through it.
    const std::vector<TreeBallStep> ball = BallSteps(windy40.output);
    ASSERT_GE(ball.size(), 40u) << windy40.output;
    float farthest = ball.front().x;
    for (const TreeBallStep& s : ball)
    {
        farthest = std::max(farthest, s.x);
        EXPECT_NEAR(s.z, 4.0f, 0.05f) << "step " << s.step << ": straight at the trunk";
    }
    EXPECT_NEAR(ball.front().x, 3.0f, 0.2f);
    EXPECT_NEAR(farthest, 7.1f, 0.06f) << "stopped at the capsule";
    EXPECT_LE(ball.back().x, farthest);
    EXPECT_GT(ball.back().x, 6.8f) << "still at the trunk";
}
