// The real player executable, headless, on data folders made by the content builder.

#include "PlatformDependent/Linux/PlayerTestSupport.h"
#include "Tools/ContentBuilder/AudioSceneTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    /// Each run keeps its preferences and Documents folder in the test's own scratch folder.
    class PlayerExecutableTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        std::string DataFolder()
        {
            const std::string folder = m_Home.Path() + "/Data";
            EXPECT_TRUE(PlayerTest::BuildDataFolder(folder));
            return folder;
        }

        PlayerTest::PlayerRun Run(const std::vector<std::string>& arguments)
        {
            return PlayerTest::RunPlayer(arguments, m_Home.Path());
        }

        TemporaryFolder m_Home;
    };

    uint32_t BigEndian(const std::string& bytes, size_t at)
    {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    }

    /// The picture of a PNG file as 8-bit RGB rows, bottom row last; empty when it does not decode.
    std::vector<uint8_t> DecodeRgb(const std::string& png)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
            return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
            return {};
        return rgb;
    }
} // namespace

TEST_F(PlayerExecutableTest, WithoutDataItSaysWhyAndExitsWithOne)
{
    const PlayerTest::PlayerRun run = Run({"--headless", "--data", m_Home.Path() + "/nowhere"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("No mainData file was found, quitting player!\n   engine intialization failed\n"),
              std::string::npos)
        << run.errors;
}

TEST_F(PlayerExecutableTest, HeadlessRunOfSomeFramesQuitsWithZero)
{
    const PlayerTest::PlayerRun run = Run({"--data", DataFolder(), "--headless", "--fixed-clock", "--frames", "4"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> force accelerometer registration\n"), std::string::npos) << run.output;
}

TEST_F(PlayerExecutableTest, AHeadlessRunOfASceneWithMusicPlaysItOnTheNoSoundOutput)
{
    AudioScene::WriteSources(m_Home.Path() + "/Sources");
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, m_Home.Path() + "/Sources"));
    // A backend list naming no backend leaves the sound library without devices: the kit takes its no-sound output.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const std::string savedDrivers = drivers != nullptr ? drivers : "";
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    const PlayerTest::PlayerRun run = Run({"--data", data, "--headless", "--fixed-clock", "--frames", "30"});
    if (drivers != nullptr)
        setenv("ALSOFT_DRIVERS", savedDrivers.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output.find("failed to"), std::string::npos) << "the audio kit started: " << run.output;
}

TEST_F(PlayerExecutableTest, ScreenshotOfTheLastFrameIsAnRgbPngOfTheWindowSize)
{
    // A relative name is a file of the working directory (the scratch folder here), not of the data folder.
    const PlayerTest::PlayerRun run = Run({"--data", DataFolder(), "--headless", "--fixed-clock", "--frames", "3",
                                           "--width", "80", "--height", "60", "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(m_Home.Path() + "/Data/shot.png"));
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    ASSERT_GT(png.size(), 33u) << "no PNG was written";
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 80u);
    EXPECT_EQ(BigEndian(png, 20), 60u);
    EXPECT_EQ(png[24], 8) << "8 bits a channel";
    EXPECT_EQ(png[25], 2) << "RGB without alpha";

    // The scene's camera cleared the whole window in its background colour.
    const std::vector<uint8_t> rgb = DecodeRgb(png);
    ASSERT_EQ(rgb.size(), 80u * 60u * 3u);
    size_t others = 0;
    for (size_t at = 0; at < rgb.size(); at += 3)
        others += std::memcmp(&rgb[at], PlayerTest::kBackground, 3) != 0 ? 1 : 0;
    EXPECT_EQ(others, 0u) << "first pixel (" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2]) << ")";
}

TEST_F(PlayerExecutableTest, HelpAndBadOptions)
{
    const PlayerTest::PlayerRun help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("--frames N"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--screenshot FILE"), std::string::npos);

    const PlayerTest::PlayerRun bad = Run({"--frames", "none"});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_NE(bad.errors.find("--frames needs a whole number of frames above 0"), std::string::npos) << bad.errors;
}

TEST_F(PlayerExecutableTest, AnInputFileThatIsNoTouchRecordingStopsThePlayerBeforeItStarts)
{
    const std::string bad = "1 began 10 10\n2 began 20 20\n";
    const std::string path = m_Home.Write("touches.txt", std::vector<uint8_t>(bad.begin(), bad.end()));
    const PlayerTest::PlayerRun run = Run({"--headless", "--data", m_Home.Path() + "/nowhere", "--input", path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("--input: " + path + ", line 2: a touch begins while another is down\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << "the player started";

    const PlayerTest::PlayerRun missing = Run({"--headless", "--input", "no-such-file.txt"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.errors.find("--input: cannot read " + m_Home.Path() + "/no-such-file.txt"), std::string::npos)
        << "a relative name is a file of the working directory: " << missing.errors;
}

TEST_F(PlayerExecutableTest, TheFirstLitFrameShowsTheLitFaceBrighterThanTheAmbientOneOverTheBackground)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) +
                                                      "/PlatformDependent/Linux/LitFrameTestAssets"));
    const PlayerTest::PlayerRun run = Run({"--data", data, "--headless", "--fixed-clock", "--frames", "2", "--width",
                                           "80", "--height", "80", "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    // Kept in the test tree for a person to look at.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/LitFrame.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = DecodeRgb(png);
    ASSERT_EQ(rgb.size(), 80u * 80u * 3u);

    // Albedo (1, 0.5, 0.25); the left face takes the white light squarely and the ambient 0.2, the right one
    // only the ambient.
    struct Probe
    {
        const char* what;
        int x;
        int y;
        int expected[3];
    };
    const Probe probes[] = {
        {"lit face", 33, 40, {255, 153, 77}},
        {"ambient-only face", 46, 40, {51, 26, 13}},
        {"background", 5, 5, {0, 0, 0}},
    };
    for (const Probe& probe : probes)
    {
        // The file's first row is the top of the picture.
        const size_t at = (static_cast<size_t>(79 - probe.y) * 80u + static_cast<size_t>(probe.x)) * 3u;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[at + static_cast<size_t>(c)], probe.expected[c], 2) << probe.what << ", channel " << c;
    }
}

TEST_F(PlayerExecutableTest, TheFirstFrameShowsTheSkyFaceAheadAndWhatTheTextureCameraDrewBeforeTheScreenCamera)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) +
                                                      "/PlatformDependent/Linux/SkyFrameTestAssets"));
    // One frame: the screenshot is that frame's picture, so the texture holds only what this frame drew into it.
    const PlayerTest::PlayerRun run = Run({"--data", data, "--headless", "--fixed-clock", "--frames", "1", "--width",
                                           "48", "--height", "32", "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<uint8_t> rgb = DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
    ASSERT_EQ(rgb.size(), 48u * 32u * 3u);
    const auto at = [&rgb](int x, int y)
    {
        // The file's first row is the top of the picture.
        const size_t i = (static_cast<size_t>(31 - y) * 48u + static_cast<size_t>(x)) * 3u;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // The camera looks along +x: the box's blue face, neither fogged green nor cleared magenta.
    for (const auto& [x, y] : {std::pair{0, 0}, {47, 0}, {0, 31}, {47, 31}, {24, 2}})
        EXPECT_EQ(at(x, y), (std::vector<int>{0, 0, 255})) << x << ", " << y;
    // The cube ahead shows the texture camera's grey.
    const std::vector<int> middle = at(24, 16);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(middle[c], 128, 2) << "channel " << c;
}
