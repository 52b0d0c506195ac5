// The real player executable, headless on its fixed clock, with meshes combined by scripts: six cubes a script
// puts into one static batch draw the same picture as without it, and two meshes a script combines with matrices
// both show where their matrices put them (BatchingTestAssets/).

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // Both the width and the height of the window and of its picture, so the view is as wide as it
    // is high and one projection serves columns and rows alike.
    constexpr int kBatchShotSize = 96;

    /// The pixel column whose centre shows x at the depth, with the camera's 60-degree view.
    int BatchPixelAt(double x, double depth)
    {
        // Half of what the camera sees across at that depth: about 5.77 at depth 10 and 3.46 at
        // depth 6.
        const double halfSpan = depth * std::tan(30.0 * 3.14159265358979 / 180.0);
        // Maps -halfSpan..halfSpan onto 0..96 and rounds down to the pixel. At depth 10, x = 2.5
        // gives 68.8, so column 68, and x = 0 gives column 48. The point must lie inside the view:
        // x = halfSpan would already give 96, one past the last column.
        return static_cast<int>(std::floor((x / halfSpan + 1.0) * 0.5 * kBatchShotSize));
    }

    struct BatchLine
    {
        std::string name;
        int vertexCount = 0;
        long long batchIndex = 0;
    };

    /// The probe's "batch: Cube <n> <vertices> <index>" lines.
    std::vector<BatchLine> BatchLines(const std::string& output)
    {
        // Lines without the prefix are passed over, and so is a prefixed line whose four fields
        // don't all parse; the tests' check for six entries would notice one dropped that way.
        std::vector<BatchLine> lines;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.rfind("batch: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(7));
            std::string word;
            int number = 0;
            BatchLine parsed;
            if (fields >> word >> number >> parsed.vertexCount >> parsed.batchIndex)
            {
                // The name is printed as two words, so it is read as two fields and joined again,
                // as in "Cube 3".
                parsed.name = word + " " + std::to_string(number);
                lines.push_back(parsed);
            }
        }
        return lines;
    }

    class PlayerBatchingTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Plays one scene of BatchingTestAssets/ (with the built-in resources, for the cube) for three frames; the
        /// decoded screenshot of the last.
        bool PlayBatchScene(const std::string& scene, PlayerTest::PlayerRun& run, std::vector<uint8_t>& picture)
        {
            const std::string from = std::string(FENRA_SOURCE_DIR) + "/tests/player/BatchingTestAssets";
            const std::string sources = m_Home.Path() + "/Sources";
            const std::string data = m_Home.Path() + "/Data";
            // A test may play several scenes in turn. Clearing both folders keeps the previous
            // scene's files out of the next build, and copy_file below would fail on a file that
            // already exists.
            std::filesystem::remove_all(sources);
            std::filesystem::remove_all(data);
            // Has to come before the copies, since copy_file does not create the folders above its
            // target.
            std::filesystem::create_directories(sources + "/Scenes");
            std::filesystem::copy(from + "/Shaders", sources + "/Shaders", std::filesystem::copy_options::recursive);
            std::filesystem::copy_file(from + "/Scripts.yaml", sources + "/Scripts.yaml");
            std::filesystem::copy_file(from + "/Scenes/" + scene, sources + "/Scenes/" + scene);
            // The settings list the chosen scene as the only level. The stream is a temporary,
            // closed at the end of this statement, so the file is complete before the data folder
            // is built from it.
            std::ofstream(sources + "/ProjectSettings.yaml")
                << "objects:\n  - class: PlayerSettings\n    id: 2\n    defaultScreenOrientation: 3\n  - class: "
                   "BuildSettings\n    id: 1\n    levels: [\"Scenes/"
                << scene << "\"]\n";
            // A failed build is the only case that returns false. How the player itself ended is
            // left in run for the caller to check.
            if (!PlayerTest::BuildDataFolder(data, sources, std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"))
                return false;
            const std::string side = std::to_string(kBatchShotSize);
            run = PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "3", "--width",
                                         side, "--height", side, "--screenshot", "shot.png"},
                                        m_Home.Path());
            const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
            // Keeps a copy outside the scratch folder for looking at afterwards, named after the
            // scene without its extension: Batched.yaml gives BatchingBatched.png.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Batching" + scene.substr(0, scene.find('.')) + ".png",
                          std::ios::binary)
                << png;
            picture = PlayerTest::DecodeRgb(png);
            return true;
        }

        static std::array<int, 3> BatchPixel(const std::vector<uint8_t>& picture, int x, int y)
        {
            // y counts from the bottom while the picture's rows start at the top, so y = 0 reads
            // row 95. Nothing is checked here: callers first assert that the picture has its full
            // size.
            const size_t i =
                (static_cast<size_t>(kBatchShotSize - 1 - y) * kBatchShotSize + static_cast<size_t>(x)) * 3;
            return {picture[i], picture[i + 1], picture[i + 2]};
        }
    };
} // namespace

TEST_F(PlayerBatchingTest, AStaticBatchDrawsTheSamePictureAsTheCubesItCombines)
{
    PlayerTest::PlayerRun plain;
    std::vector<uint8_t> plainPicture;
    ASSERT_TRUE(PlayBatchScene("Unbatched.yaml", plain, plainPicture));
    ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
    PlayerTest::PlayerRun batched;
    std::vector<uint8_t> batchedPicture;
    ASSERT_TRUE(PlayBatchScene("Batched.yaml", batched, batchedPicture));
    ASSERT_EQ(batched.exitStatus, 0) << batched.errors;
    // Leaves out the first letter so that both "Error" and "error" match.
    EXPECT_EQ(batched.errors.find("rror"), std::string::npos) << batched.errors;

    const std::vector<BatchLine> before = BatchLines(plain.output);
    ASSERT_EQ(before.size(), 6u) << plain.output;
    for (const BatchLine& line : before)
    {
        EXPECT_EQ(line.vertexCount, 24) << line.name;
        EXPECT_EQ(line.batchIndex, 0) << line.name;
    }
    const std::vector<BatchLine> after = BatchLines(batched.output);
    ASSERT_EQ(after.size(), 6u) << batched.output;
    // Six equal non-zero indices collapse to one element, which shows that the cubes share a
    // single mesh rather than each having its own.
    std::set<long long> batches;
    for (const BatchLine& line : after)
    {
        // Each cube now reports the vertex count of the whole combined mesh, 144, instead of its
        // own 24.
        EXPECT_EQ(line.vertexCount, 6 * 24) << line.name;
        EXPECT_NE(line.batchIndex, 0) << line.name;
        batches.insert(line.batchIndex);
    }
    EXPECT_EQ(batches.size(), 1u) << "one shared mesh";

    ASSERT_EQ(plainPicture.size(), static_cast<size_t>(kBatchShotSize * kBatchShotSize * 3));
    // The loop below indexes both pictures by the size of the first, so the sizes must match
    // before it runs.
    ASSERT_EQ(batchedPicture.size(), plainPicture.size());
    // Counts colour bytes, not pixels: a pixel that differs in all three channels adds 3.
    size_t differing = 0;
    for (size_t i = 0; i < plainPicture.size(); ++i)
        differing += plainPicture[i] != batchedPicture[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "pixel for pixel";
    // Both pictures show the cubes, not an empty frame.
    for (double x : {-2.5, 0.0, 2.5})
        for (double y : {-1.25, 1.25})
            EXPECT_EQ(BatchPixel(batchedPicture, BatchPixelAt(x, 10.0), BatchPixelAt(y, 10.0)),
                      (std::array<int, 3>{255, 255, 255}))
                << "the cube at " << x << ", " << y;
    // Halfway between two columns of cubes and between their two rows, at pixel (37, 48). Black
    // here shows that the white samples above don't come from a picture that is white all over.
    EXPECT_EQ(BatchPixel(batchedPicture, BatchPixelAt(-1.25, 10.0), BatchPixelAt(0.0, 10.0)),
              (std::array<int, 3>{0, 0, 0}))
        << "between the cubes";
}

TEST_F(PlayerBatchingTest, MeshesAScriptCombinesShowAtTheirMatrices)
{
    PlayerTest::PlayerRun run;
    std::vector<uint8_t> picture;
    ASSERT_TRUE(PlayBatchScene("Combined.yaml", run, picture));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    // 28 vertices are the cube's 24 and the quad's 4 in one mesh.
    EXPECT_NE(run.output.find("combined: 28 1"), std::string::npos) << run.output;
    ASSERT_EQ(picture.size(), static_cast<size_t>(kBatchShotSize * kBatchShotSize * 3));

    // Height 0 falls on row 48, through which both meshes are sampled.
    const int middleRow = BatchPixelAt(0.0, 6.0);
    const std::array<int, 3> white{255, 255, 255};
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_EQ(BatchPixel(picture, BatchPixelAt(-1.5, 6.0), middleRow), white) << "the cube, 1.5 to the left";
    EXPECT_EQ(BatchPixel(picture, BatchPixelAt(1.5, 6.0), middleRow), white) << "the quad, 1.5 to the right";
    EXPECT_EQ(BatchPixel(picture, BatchPixelAt(0.0, 6.0), middleRow), black) << "nothing where the mesh was";
    // The same column as the quad's white sample but on row 59 instead of 48, so the quad has to
    // end below a height of 0.8.
    EXPECT_EQ(BatchPixel(picture, BatchPixelAt(1.5, 6.0), BatchPixelAt(0.8, 6.0)), black) << "above the quad";
}
