// The real player executable, headless on its fixed clock, drawing TerrainTestAssets/Scenes/Details.yaml: grass
// billboards and tuft meshes painted from detail PNGs over the near half of a rock-covered terrain, drawn by the
// Terrain script component's detail renderer. Grass shows where the painted count is at least one and within the
// detail distance, nowhere else; the grass sways from frame 10 to frame 40 while the bare ground stays the same.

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
    struct DetailPixel
    {
        int x = 0;
        int y = 0;
    };

    class PlayerTerrainDetailTest : public ::testing::Test
    {
    protected:
        static constexpr int kWidth = 320;
        static constexpr int kHeight = 240;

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
                   "  - class: BuildSettings\n    id: 2\n    levels: [\"Scenes/Details.yaml\"]\n";
            m_Data = m_Home.Path() + "/Data";
            m_Built = PlayerTest::BuildDataFolder(m_Data, sources, std::string(FENRA_SOURCE_DIR) + "/BuiltinResources");
        }

        /// Plays the scene for the frames and decodes the screenshot of the last one.
        std::vector<uint8_t> Play(int frames, PlayerTest::PlayerRun& run)
        {
            const std::string shot = "shot" + std::to_string(frames) + ".png";
            run = PlayerTest::RunPlayer({"--data", m_Data, "--headless", "--fixed-clock", "--frames",
                                         std::to_string(frames), "--screenshot", shot, "--width",
                                         std::to_string(kWidth), "--height", std::to_string(kHeight)},
                                        m_Home.Path());
            EXPECT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Details-" + std::to_string(frames) + ".txt")
                << run.output;
            std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/" + shot));
            EXPECT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
            return rgb;
        }

        /// The probe's point of that name, as a pixel of a picture whose top row comes first.
        static DetailPixel PointOf(const std::string& output, const std::string& name)
        {
            std::istringstream in(output);
            std::string line;
            const std::string prefix = "detail point: " + name + " ";
            while (std::getline(in, line))
            {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                std::istringstream fields(line.substr(prefix.size()));
                fields.imbue(std::locale::classic());
                float x = 0.0f, y = 0.0f;
                if (fields >> x >> y)
                    return {static_cast<int>(x), kHeight - 1 - static_cast<int>(y)};
            }
            ADD_FAILURE() << "no point " << name << "\n" << output;
            return {};
        }

        /// The "detail renderers:" lines: what was queued on each frame, and the meshes built by then.
        static std::vector<std::pair<int, int>> RendererCounts(const std::string& output)
        {
            std::vector<std::pair<int, int>> counts;
            std::istringstream in(output);
            std::string line;
            const std::string prefix = "detail renderers: ";
            while (std::getline(in, line))
            {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                std::istringstream fields(line.substr(prefix.size()));
                int frame = 0, queued = 0, built = 0;
                if (fields >> frame >> queued >> built)
                    counts.emplace_back(queued, built);
            }
            return counts;
        }

        static bool IsGrass(const uint8_t* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }

        /// Grass-coloured pixels in the box of the half sizes around the point, inside the picture.
        static int GrassAround(const std::vector<uint8_t>& rgb, DetailPixel p, int halfWidth, int halfHeight)
        {
            int count = 0;
            for (int y = std::max(0, p.y - halfHeight); y <= std::min(kHeight - 1, p.y + halfHeight); ++y)
                for (int x = std::max(0, p.x - halfWidth); x <= std::min(kWidth - 1, p.x + halfWidth); ++x)
                    count += IsGrass(&rgb[(size_t(y) * kWidth + x) * 3]) ? 1 : 0;
            return count;
        }

        /// Whether the two pictures differ anywhere in the box.
        static bool DifferAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, DetailPixel p,
                                 int halfWidth, int halfHeight)
        {
            for (int y = std::max(0, p.y - halfHeight); y <= std::min(kHeight - 1, p.y + halfHeight); ++y)
                for (int x = std::max(0, p.x - halfWidth); x <= std::min(kWidth - 1, p.x + halfWidth); ++x)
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

TEST_F(PlayerTerrainDetailTest, GrassGrowsWhereItIsPaintedAndNearAndSwaysWhileTheBareGroundStaysTheSame)
{
    ASSERT_TRUE(m_Built);
    PlayerTest::PlayerRun early, late;
    const std::vector<uint8_t> frame10 = Play(10, early);
    const std::vector<uint8_t> frame40 = Play(40, late);
    ASSERT_EQ(frame10.size(), size_t(kWidth) * kHeight * 3);
    ASSERT_EQ(frame40.size(), frame10.size());

    const DetailPixel painted = PointOf(late.output, "painted");
    const DetailPixel thin = PointOf(late.output, "thin");
    const DetailPixel beyond = PointOf(late.output, "beyond");
    const DetailPixel bare = PointOf(late.output, "bare");
    for (const DetailPixel& p : {painted, thin, beyond, bare})
    {
        ASSERT_GE(p.x, 12);
        ASSERT_LT(p.x, kWidth - 12);
        ASSERT_GE(p.y, 6);
        ASSERT_LT(p.y, kHeight - 6);
    }

    // Around the painted point the blades cover much of the ground; where grey 8 is painted (no blade), beyond the
    // detail distance and on the bare half there is none.
    const int box = 25 * 13;
    EXPECT_GT(GrassAround(frame40, painted, 12, 6), box / 3);
    EXPECT_EQ(GrassAround(frame40, thin, 12, 6), 0);
    EXPECT_EQ(GrassAround(frame40, beyond, 12, 6), 0);
    EXPECT_EQ(GrassAround(frame40, bare, 12, 6), 0);

    // Thirty frames later the grass has swayed; the bare ground is drawn exactly as before.
    EXPECT_TRUE(DifferAround(frame10, frame40, painted, 12, 6));
    EXPECT_FALSE(DifferAround(frame10, frame40, bare, 12, 6));
    EXPECT_FALSE(DifferAround(frame10, frame40, beyond, 12, 6));

    // The still camera's renderer queues the same patches every frame and builds each mesh once.
    const std::vector<std::pair<int, int>> counts = RendererCounts(late.output);
    ASSERT_EQ(counts.size(), 40u) << late.output;
    EXPECT_GT(counts[1].first, 0);
    EXPECT_EQ(counts[39].first, counts[1].first);
    EXPECT_EQ(counts[39].second, counts[1].second) << "no mesh is built again";
}
