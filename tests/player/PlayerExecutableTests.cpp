// The real player executable, headless, on data folders made by the content builder.

#include "Tools/ContentBuilder/AudioSceneTestSupport.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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

    using PlayerTest::DecodeRgb;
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

namespace
{
    /// The dynamic loader's lines (LD_DEBUG) of the process that wrote the first of them, the player itself: the
    /// programs it starts (a sanitizer's symbolizer) write theirs into the same stream.
    std::string LoaderLinesOfFirstProcess(const std::string& errors)
    {
        std::istringstream lines(errors);
        std::string prefix;
        std::string own;
        for (std::string line; std::getline(lines, line);)
        {
            const size_t start = line.find_first_not_of(" \t");
            const size_t colon = line.find(':');
            if (start == std::string::npos || colon == std::string::npos || colon <= start ||
                line.find_first_not_of("0123456789", start) != colon)
                continue;
            if (prefix.empty())
                prefix = line.substr(start, colon - start + 1);
            if (line.compare(start, prefix.size(), prefix) == 0)
                own += line + "\n";
        }
        return own;
    }
} // namespace

// Without a window or a web request, the libraries of the window system and of the web, and the dozens they bring,
// are never loaded.
TEST_F(PlayerExecutableTest, AHeadlessRunLoadsNeitherTheWindowNorTheWebLibrary)
{
    const std::string data = DataFolder();
    setenv("LD_DEBUG", "files", 1);
    const PlayerTest::PlayerRun run = Run({"--data", data, "--headless", "--fixed-clock", "--frames", "2"});
    unsetenv("LD_DEBUG");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::string loaded = LoaderLinesOfFirstProcess(run.errors);
    EXPECT_NE(loaded.find("file=libEGL"), std::string::npos) << "the dynamic loader lists what it loads";
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
    EXPECT_EQ(loaded.find("libcurl"), std::string::npos);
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
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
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

namespace
{
    /// A source tree of the lit-frame meshes and shaders with the one scene named, rendered with one pixel light.
    /// The other scene stays out: a scene no level names would be read as an asset.
    std::string LitFrameSources(const std::string& folder, const std::string& scene)
    {
        const std::string assets = std::string(FENRA_SOURCE_DIR) + "/tests/player/LitFrameTestAssets";
        std::filesystem::create_directories(folder + "/Scenes");
        for (const char* subfolder : {"/Meshes", "/Shaders"})
            std::filesystem::copy(assets + subfolder, folder + subfolder, std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(assets + "/Scenes/" + scene, folder + "/Scenes/" + scene);
        // Landscape, so that the window keeps the width it is given.
        std::ofstream(folder + "/ProjectSettings.yaml") << "objects:\n"
                                                           "  - class: PlayerSettings\n"
                                                           "    id: 3\n"
                                                           "    defaultScreenOrientation: 3\n"
                                                           "  - class: BuildSettings\n"
                                                           "    id: 1\n"
                                                           "    levels: [\"Scenes/"
                                                        << scene
                                                        << "\"]\n"
                                                           "  - class: QualitySettings\n"
                                                           "    id: 2\n"
                                                           "    Fastest: {pixelLightCount: 1}\n"
                                                           "    Fast: {pixelLightCount: 1}\n"
                                                           "    Simple: {pixelLightCount: 1}\n"
                                                           "    Good: {pixelLightCount: 1}\n"
                                                           "    Beautiful: {pixelLightCount: 1}\n"
                                                           "    Fantastic: {pixelLightCount: 1}\n";
        return folder;
    }

    struct Vec3
    {
        double x, y, z;
    };

    double Dot(const Vec3& a, const Vec3& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }

    /// (0, 0, -1), the cube's front face normal, turned by the angle about y as the scene's rotations turn it.
    Vec3 FrontNormal(double yawDegrees)
    {
        const double yaw = yawDegrees * 3.14159265358979 / 180.0;
        return {-std::sin(yaw), 0.0, -std::cos(yaw)};
    }

    /// A colour in [0, 1] as the frame buffer stores it.
    int ToByte(double value)
    {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    }

    /// The default camera at the origin looking along +z (60 degrees high, the window's aspect): the pixel of a
    /// point, x from the left, y from the bottom.
    std::pair<int, int> ProjectToPixel(const Vec3& point, int width, int height)
    {
        const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
        const double aspect = static_cast<double>(width) / height;
        const double x = point.x / point.z / (tanHalf * aspect);
        const double y = point.y / point.z / tanHalf;
        return {static_cast<int>((x + 1.0) * 0.5 * width), static_cast<int>((y + 1.0) * 0.5 * height)};
    }

    /// The RGB of the pixel, y from the bottom; the file's first row is the top of the picture.
    std::array<int, 3> PixelAt(const std::vector<uint8_t>& rgb, int width, int height, int x, int y)
    {
        const size_t at =
            (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3u;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
} // namespace

TEST_F(PlayerExecutableTest, TheFirstLitFrameShowsEachFaceLitAsItsPassComputesIt)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 120;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, LitFrameSources(m_Home.Path() + "/Sources", "LitCubes.yaml")));
    const PlayerTest::PlayerRun run =
        Run({"--data", data, "--headless", "--fixed-clock", "--frames", "2", "--width", std::to_string(kWidth),
             "--height", std::to_string(kHeight), "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    // Kept in the test tree for a person to look at.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/LitFrame.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));

    // The scene's light: white, intensity 1, shining along (0.707, 0, 0.707); the ambient 0.2 grey.
    const Vec3 toLight = {-std::sqrt(0.5), 0.0, -std::sqrt(0.5)};
    const double light = 1.0;
    const double ambient = 0.2;
    const double albedo[3] = {1.0, 0.5, 0.25};
    // The forward base pass adds the harmonics' constant term, which with the ambient alone is the ambient. The
    // fixed-function pass lights with the device's ambient, half the scene's, times the ambient colour (the albedo).
    enum class Pass
    {
        ForwardBase,
        VertexLit
    };
    struct Face
    {
        const char* what;
        Pass pass;
        double cubeX;
        double yawDegrees;
        double expectedNDotL;
    };
    // As placed in Scenes/LitCubes.yaml: cubes at z 5. From left to right the sums give (26, 13, 6),
    // (51, 26, 13), (179, 89, 45), (255, 153, 77) and (255, 140, 70).
    const Face faces[] = {
        {"vertex-lit, turned away", Pass::VertexLit, -3.6, -60.0, -0.2588},
        {"forward base, turned away", Pass::ForwardBase, -1.8, -60.0, -0.2588},
        {"forward base, at 60 degrees", Pass::ForwardBase, 0.0, -15.0, 0.5},
        {"forward base, towards the light", Pass::ForwardBase, 1.8, 45.0, 1.0},
        {"vertex-lit, towards the light", Pass::VertexLit, 3.6, 45.0, 1.0},
    };
    for (const Face& face : faces)
    {
        SCOPED_TRACE(face.what);
        const Vec3 normal = FrontNormal(face.yawDegrees);
        const Vec3 centre = {face.cubeX + 0.5 * normal.x, 0.0, 5.0 + 0.5 * normal.z};
        ASSERT_LT(Dot(normal, centre), 0.0) << "the face must look at the camera";
        const double nDotL = Dot(normal, toLight);
        ASSERT_NEAR(nDotL, face.expectedNDotL, 1e-3) << "the layout must give the angle the case names";
        const double lit = light * std::max(0.0, nDotL) + (face.pass == Pass::ForwardBase ? ambient : ambient * 0.5);
        const std::pair<int, int> pixel = ProjectToPixel(centre, kWidth, kHeight);
        const std::array<int, 3> actual = PixelAt(rgb, kWidth, kHeight, pixel.first, pixel.second);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[static_cast<size_t>(c)], ToByte(albedo[c] * lit), 2)
                << "channel " << c << " at (" << pixel.first << ", " << pixel.second << ")";
    }
    EXPECT_EQ(PixelAt(rgb, kWidth, kHeight, 5, 5), (std::array<int, 3>{0, 0, 0})) << "the background";
}

TEST_F(PlayerExecutableTest, AVertexLitCameraAndADepthTextureForwardCameraSideBySideLightTheCubeAndATapReachesIt)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 120;
    constexpr int kHalf = kWidth / 2;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, LitFrameSources(m_Home.Path() + "/Sources", "SideBySide.yaml")));
    // A tap on the cube in the vertex-lit camera's half, held one frame.
    const std::string touches = m_Home.Path() + "/touches.txt";
    std::ofstream(touches) << "# frame phase x y\n3 began 60 60\n4 moved 60 60\n5 ended 60 60\n";
    const PlayerTest::PlayerRun run =
        Run({"--data", data, "--headless", "--fixed-clock", "--frames", "8", "--input", touches, "--width",
             std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("depth texture mode: Depth\n"), std::string::npos) << run.output;
    std::map<int, std::string> messages;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string tag, name, message;
        int frame = 0;
        if (fields >> tag >> name >> message >> frame && tag == "mouse:" && name == "Cube")
            messages[frame] += (messages[frame].empty() ? "" : " ") + message;
    }
    const std::map<int, std::string> expected = {
        {3, "Down Enter Over"}, {4, "Drag Over"}, {5, "UpAsButton Up Over"}, {6, "Over"}, {7, "Over"}};
    for (const auto& [frame, text] : expected)
        EXPECT_EQ(messages[frame], text) << "frame " << frame << "\n" << run.output;
    EXPECT_TRUE(messages.empty() || messages.begin()->first == 3) << "nothing before the touch\n" << run.output;
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/SideBySide.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));

    // As placed in Scenes/SideBySide.yaml: the front face meets the light squarely. Each camera sees the cube in
    // its own square half, aspect 1. The forward base pass lights with the whole ambient 0.2, the vertex-lit
    // pass with half of it.
    const Vec3 normal = FrontNormal(45.0);
    const Vec3 centre = {0.5 * normal.x, 0.0, 5.0 + 0.5 * normal.z};
    const std::pair<int, int> inHalf = ProjectToPixel(centre, kHalf, kHeight);
    const double albedo[3] = {1.0, 0.5, 0.25};
    struct Half
    {
        const char* what;
        int left;
        double ambient;
    };
    for (const Half& half : {Half{"vertex-lit camera, left", 0, 0.1}, Half{"forward camera, right", kHalf, 0.2}})
    {
        SCOPED_TRACE(half.what);
        const std::array<int, 3> actual = PixelAt(rgb, kWidth, kHeight, half.left + inHalf.first, inHalf.second);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[static_cast<size_t>(c)], ToByte(albedo[c] * (1.0 + half.ambient)), 2) << "channel " << c;
        EXPECT_EQ(PixelAt(rgb, kWidth, kHeight, half.left + 3, 3), (std::array<int, 3>{0, 0, 0})) << "background";
    }
}

TEST_F(PlayerExecutableTest, APointLightBeforeAWhiteFaceAddsItsColourThroughTheAttenuationTexture)
{
    constexpr int kWidth = 80;
    constexpr int kHeight = 80;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, LitFrameSources(m_Home.Path() + "/Sources", "PointLightFace.yaml")));
    const PlayerTest::PlayerRun run =
        Run({"--data", data, "--headless", "--fixed-clock", "--frames", "2", "--width", std::to_string(kWidth),
             "--height", std::to_string(kHeight), "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/LitFramePointLight.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));

    // As placed in Scenes/PointLightFace.yaml: the light (0, 0, 1) at z 1, range 15; the face at z 4, facing it.
    const double distance = 3.0;
    const double range = 15.0;
    const double ambient = 0.2;
    const double blue[3] = {0.0, 0.0, 1.0};
    // The attenuation texture holds 1 / (1 + 25 d) at the squared distance over the squared range, d: 0.5 here,
    // so the face reads (51, 51, 179).
    const double squared = (distance * distance) / (range * range);
    const double attenuation = 1.0 / (1.0 + 25.0 * squared);
    const std::pair<int, int> pixel = ProjectToPixel({0.0, 0.0, 4.0}, kWidth, kHeight);
    const std::array<int, 3> actual = PixelAt(rgb, kWidth, kHeight, pixel.first, pixel.second);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[static_cast<size_t>(c)], ToByte(ambient + blue[c] * attenuation), 3) << "channel " << c;
}

TEST_F(PlayerExecutableTest, TheFirstFrameShowsTheSkyFaceAheadAndWhatTheTextureCameraDrewBeforeTheScreenCamera)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets"));
    // One frame: the screenshot is that frame's picture, so the texture holds only what this frame drew into it.
    const PlayerTest::PlayerRun run = Run({"--data", data, "--headless", "--fixed-clock", "--frames", "1", "--width",
                                           "48", "--height", "32", "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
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
