// A level described in text, built by the content builder and shown by the player: the fixture project of
// LevelFixtures/Player (one 4 x 3 level with a hole and an inner fence, tile and fence of their own colours, no
// scripts) drawn headless, and the pixels where the builder put each piece checked in the screenshot.

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelTestSupport.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace
{
    struct Rgb
    {
        int r = 0;
        int g = 0;
        int b = 0;
    };

    ::testing::AssertionResult Near(const Rgb& seen, const Rgb& expected, const std::string& what)
    {
        constexpr int kTolerance = 4;
        if (std::abs(seen.r - expected.r) <= kTolerance && std::abs(seen.g - expected.g) <= kTolerance &&
            std::abs(seen.b - expected.b) <= kTolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << what << ": (" << seen.r << ", " << seen.g << ", " << seen.b << ") where (" << expected.r << ", "
               << expected.g << ", " << expected.b << ") belongs";
    }

    TEST(LevelPlayerTest, TheBuiltLevelShowsItsTilesHoleAndFenceWhereTheTextPutThem)
    {
        constexpr int kWidth = 1024;
        constexpr int kHeight = 768;
        TemporaryFolder data;
        TemporaryFolder scratch;
        const std::string tree = LevelTest::FixtureTree("Player").string();
        ASSERT_TRUE(PlayerTest::BuildDataFolder(data.Path(), tree));
        const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
            {"--data", data.Path(), "--headless", "--fixed-clock", "--frames", "3", "--width", std::to_string(kWidth),
             "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
            scratch.Path());
        ASSERT_EQ(run.exitStatus, 0) << run.errors;

        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        const std::string png = PlayerTest::ReadAll(scratch / "shot.png");
        ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << "no PNG was written";
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));

        const LevelCamera camera = LevelCameraFor(4, 3);
        const LevelView view{kWidth, kHeight, 12.97};
        auto at = [&](double x, double y, double z)
        {
            const double point[3] = {x, y, z};
            double u = 0;
            double v = 0;
            EXPECT_TRUE(ProjectToLevelView(camera, view, point, u, v));
            const int px = std::clamp(static_cast<int>(u * kWidth), 0, kWidth - 1);
            // The file's first row is the top of the picture.
            const int row = std::clamp(kHeight - 1 - static_cast<int>(v * kHeight), 0, kHeight - 1);
            const size_t offset = (static_cast<size_t>(row) * kWidth + static_cast<size_t>(px)) * 3u;
            return Rgb{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
        };

        const Rgb tile{204, 26, 26};
        const Rgb fence{230, 230, 26};
        const Rgb background{51, 102, 153};
        for (int z = 0; z < 3; z++)
        {
            for (int x = 0; x < 4; x++)
            {
                const std::string cell = "cell (" + std::to_string(x) + ", " + std::to_string(z) + ")";
                const bool hole = x == 2 && z == 1;
                EXPECT_TRUE(Near(at(x, 0, z), hole ? background : tile, cell));
            }
        }
        // The fence on the edge between (0, 0) and (1, 0): its midpoint, at the middle of the rail's height.
        EXPECT_TRUE(Near(at(0.5, 0.1, 0), fence, "the fence's edge"));
    }
} // namespace
