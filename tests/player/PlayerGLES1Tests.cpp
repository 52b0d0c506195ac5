// The real player executable on the fixed-function OpenGL ES 1.1 device (--gles1), headless on its fixed clock:
// the sky of the same scene, and a GUI texture over it, give the same picture as on OpenGL ES 2.0.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Plays one data folder through the player once per OpenGL ES device and compares the decoded
    // screenshots byte by byte. A test first builds its data under the scratch home, then calls
    // SkyShot, which returns the picture's RGB bytes and hands back the run's exit status and logs
    // through its reference parameter. The ES 2.0 picture is the reference and also decides which
    // pixels count as sky and which as cube. The logs show which device really drew, since equal
    // pictures alone could not. One test asks for no device and makes ES 2.0 unavailable instead.
    class PlayerGLES1Test : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// The screenshot of the last of three frames of the sky scene, on ES 2.0 or ES 1.1.
        std::vector<uint8_t> SkyShot(const std::string& data, bool gles1, PlayerTest::PlayerRun& run)
        {
            // Both runs share the home folder, so each device has its own file name; a run that
            // wrote nothing then can't pass off the other device's picture as its own.
            const std::string shot = gles1 ? "gles1.png" : "gles2.png";
            std::vector<std::string> arguments = {"--data",   data, "--headless",   "--fixed-clock",
                                                  "--frames", "3",  "--width",      "48",
                                                  "--height", "32", "--screenshot", shot};
            // Without the flag the player chooses its device itself, which the fallback test
            // relies on.
            if (gles1)
                arguments.push_back("--gles1");
            // The exit status isn't checked here, so callers assert on the run or on the picture's
            // size before they index the bytes.
            run = PlayerTest::RunPlayer(arguments, m_Home.Path());
            return PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/" + shot));
        }
    };
} // namespace

TEST_F(PlayerGLES1Test, TheSkySceneLooksTheSameOnTheFixedFunctionDevice)
{
    const std::string data = m_Home.Path() + "/Data";
    // Built once and played by both runs, so a difference between the pictures can't come from the
    // data.
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets"));
    PlayerTest::PlayerRun programmable;
    const std::vector<uint8_t> reference = SkyShot(data, false, programmable);
    ASSERT_EQ(programmable.exitStatus, 0) << programmable.errors;
    ASSERT_EQ(reference.size(), 48u * 32u * 3u);

    PlayerTest::PlayerRun fixedFunction;
    const std::vector<uint8_t> picture = SkyShot(data, true, fixedFunction);
    ASSERT_EQ(fixedFunction.exitStatus, 0) << fixedFunction.errors;
    // Shows that the flag took effect: two ES 2.0 pictures would also match, and the comparison
    // below would prove nothing.
    EXPECT_NE(fixedFunction.output.find("Creating OpenGLES1.x graphics device"), std::string::npos)
        << fixedFunction.output;
    EXPECT_EQ(programmable.output.find("Creating OpenGLES1.x graphics device"), std::string::npos);
    // Must stop the test on failure, because the loop indexes the reference with offsets bounded
    // by the picture's size.
    ASSERT_EQ(picture.size(), reference.size());
    // The sky's pixels are compared byte for byte; the cube that shows the texture camera's grey (drawn by the
    // vertex-lit loop on the fixed-function device) within the rounding of the two devices' fog.
    int compared = 0;
    // Counts bytes, so one wrong pixel can add up to three, while compared and greyPixels count
    // whole pixels.
    int differing = 0;
    int greyPixels = 0;
    int greyDiffering = 0;
    for (size_t i = 0; i + 2 < picture.size(); i += 3)
    {
        // Judged by the reference alone, so a wrong colour from the fixed-function device can't
        // move its pixel into the more lenient group.
        const bool textureGrey = reference[i] == 128 && reference[i + 1] == 128 && reference[i + 2] == 128;
        if (textureGrey)
        {
            ++greyPixels;
            // Channels from 125 to 131 pass: 131 is off by 3 and accepted, 132 is off by 4 and
            // counted.
            for (size_t c = 0; c < 3; ++c)
                greyDiffering += std::abs(picture[i + c] - 128) > 3 ? 1 : 0;
            continue;
        }
        ++compared;
        for (size_t c = 0; c < 3; ++c)
            differing += picture[i + c] != reference[i + c] ? 1 : 0;
    }
    // Of the 48 x 32 = 1536 pixels more than 768 must be sky, or zero differences would say
    // little.
    EXPECT_GT(compared, static_cast<int>(picture.size() / 3 / 2)) << "most of the picture is sky";
    EXPECT_EQ(differing, 0) << "sky bytes that differ between the two devices' pictures";
    EXPECT_GT(greyPixels, 20) << "the cube shows the texture camera's grey on ES 2.0";
    EXPECT_EQ(greyDiffering, 0) << "cube bytes the fixed-function device draws other than grey";
}

TEST_F(PlayerGLES1Test, WithoutAnOpenGLES20ContextThePlayerFallsBackToTheFixedFunctionDevice)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets"));
    // Mesa then offers OpenGL ES 1.1 only: every ES 2.0 context request fails.
    setenv("MESA_GLES_VERSION_OVERRIDE", "1.1", 1);
    PlayerTest::PlayerRun run;
    // Asks for no particular device, so ES 1.1 in the log can only come from the fallback.
    const std::vector<uint8_t> picture = SkyShot(data, false, run);
    // Cleared before the first assertion, since a failing ASSERT returns from the test and would
    // leave the override set for the tests after it.
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string all = run.output + run.errors;
    const std::string fallback = "No OpenGL ES 2.0 context could be made (";
    const size_t at = all.find(fallback);
    ASSERT_NE(at, std::string::npos) << all;
    // The search starts one past the first match, which would otherwise be found again.
    EXPECT_EQ(all.find(fallback, at + 1), std::string::npos) << "one line tells of the fallback";
    // The left search covers the whole output and the right one starts at the fallback line, so
    // the same error logged earlier would give a smaller position and fail.
    EXPECT_EQ(all.find("Could not create the headless OpenGL ES context"), all.find("Could not create", at))
        << "the reason is in that line, not in an error of its own";
    EXPECT_NE(run.output.find("Creating OpenGLES1.x graphics device"), std::string::npos);
    EXPECT_EQ(picture.size(), 48u * 32u * 3u);
}

TEST_F(PlayerGLES1Test, AGUITextureShowsAtItsPixelRectangleOnBothDevices)
{
    // The sky scene with a GUI layer on its camera and an 8 x 8 GUI texture 4 pixels in from the bottom left.
    const std::string sources = m_Home.Path() + "/Sources";
    // The scene is edited in a scratch copy, which leaves the shared test assets unchanged.
    std::filesystem::copy(std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets", sources,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(sources + "/Textures");
    std::filesystem::copy_file(std::string(FENRA_SOURCE_DIR) + "/tests/player/FollowerTestAssets/Textures/icon.png",
                               sources + "/Textures/icon.png");
    const std::string scenePath = sources + "/Scenes/Sky.yaml";
    std::string scene = PlayerTest::ReadAll(scenePath);
    const std::string cameraComponents = "m_Component: [2, 3]";
    ASSERT_NE(scene.find(cameraComponents), std::string::npos);
    // The link is needed in both directions: the camera's object lists component 30, and the
    // GUILayer appended below names object 1 as its owner.
    scene.replace(scene.find(cameraComponents), cameraComponents.size(), "m_Component: [2, 3, 30]");
    // Appended as plain text, so the indentation has to match the object list that ends the scene
    // file. The zero x and y scale leaves the size to m_PixelInset.
    scene += "  - class: GUILayer\n    id: 30\n    m_GameObject: 1\n"
             "  - class: GameObject\n    id: 31\n    m_Name: \"Badge\"\n    m_Component: [32, 33]\n    m_IsActive: 1\n"
             "  - class: Transform\n    id: 32\n    m_GameObject: 31\n    m_LocalScale: {x: 0, y: 0, z: 1}\n"
             "  - class: GUITexture\n    id: 33\n    m_GameObject: 31\n    m_Texture: 34\n"
             "    m_PixelInset: {x: 4, y: 4, width: 8, height: 8}\n"
             "  - class: Texture2D\n    id: 34\n    m_Name: \"Icon\"\n    import: Textures/icon.png\n"
             "    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 1, m_MipBias: 0, m_WrapMode: 1}\n";
    // The temporary stream closes at the end of this statement, so the whole scene is on disk
    // before the data folder is built.
    std::ofstream(scenePath, std::ios::trunc) << scene;
    const std::string data = m_Home.Path() + "/Data";
    // The GUI texture draws with the built-in resources' shader.
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, sources, std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));

    PlayerTest::PlayerRun programmable;
    PlayerTest::PlayerRun fixedFunction;
    const std::vector<uint8_t> reference = SkyShot(data, false, programmable);
    const std::vector<uint8_t> picture = SkyShot(data, true, fixedFunction);
    ASSERT_EQ(programmable.exitStatus, 0) << programmable.errors;
    ASSERT_EQ(fixedFunction.exitStatus, 0) << fixedFunction.errors;
    ASSERT_EQ(reference.size(), 48u * 32u * 3u);
    ASSERT_EQ(picture.size(), reference.size());
    // The screenshot is 32 wide and 48 high (the scene starts in portrait); its first row is the top.
    const auto pixel = [](const std::vector<uint8_t>& rgb, int x, int y)
    {
        // Here y counts up from the bottom: (4, 4) is row 43 from the top, which gives byte (43 *
        // 32 + 4) * 3 = 4140.
        const size_t i = (static_cast<size_t>(47 - y) * 32u + static_cast<size_t>(x)) * 3u;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const std::vector<int> sky = {0, 0, 255};
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Half-open ranges: 4 to 11 is inside on each axis, and the 16 x 16 scan leaves a
            // border of four sky pixels on every side.
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            // Equality alone would also hold if neither device drew the texture, hence the checks
            // against the sky colour below.
            EXPECT_EQ(pixel(picture, x, y), pixel(reference, x, y)) << x << ", " << y;
            if (inside)
                EXPECT_NE(pixel(picture, x, y), sky) << "the GUI texture covers " << x << ", " << y;
            else
                EXPECT_EQ(pixel(picture, x, y), sky) << "only the sky outside " << x << ", " << y;
        }
    }
}

TEST_F(PlayerGLES1Test, EverySkyFaceLooksTheSameOnBothDevices)
{
    // The screen camera turned to each of the six faces in turn (the scene's own turn looks along +x).
    const std::array<const char*, 6> rotations = {"{x: 0, y: 0.70710678, z: 0, w: 0.70710678}",
                                                  "{x: 0, y: -0.70710678, z: 0, w: 0.70710678}",
                                                  "{x: 0, y: 0, z: 0, w: 1}",
                                                  "{x: 0, y: 1, z: 0, w: 0}",
                                                  "{x: -0.70710678, y: 0, z: 0, w: 0.70710678}",
                                                  "{x: 0.70710678, y: 0, z: 0, w: 0.70710678}"};
    const std::string scene =
        PlayerTest::ReadAll(std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets/Scenes/Sky.yaml");
    const std::string turn = "m_LocalRotation: {x: 0, y: 0.70710678, z: 0, w: 0.70710678}";
    ASSERT_NE(scene.find(turn), std::string::npos);
    // Holds one corner colour per turn; two turns showing the same colour collapse into one entry
    // and lower the final count.
    std::set<std::vector<int>> corners;
    int cubePixels = 0;
    for (size_t face = 0; face < rotations.size(); ++face)
    {
        SCOPED_TRACE(rotations[face]);
        // Each turn gets its own folders, because the copy has no overwrite option and would fail
        // on files already there.
        const std::string sources = m_Home.Path() + "/Sources" + std::to_string(face);
        std::filesystem::copy(std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets", sources,
                              std::filesystem::copy_options::recursive);
        std::string turned = scene;
        // Replaces in a fresh copy of the scene, so the original rotation is there to find in each
        // turn. The first entry equals it and leaves the scene as it was.
        turned.replace(turned.find(turn), turn.size(), std::string("m_LocalRotation: ") + rotations[face]);
        std::ofstream(sources + "/Scenes/Sky.yaml", std::ios::trunc) << turned;
        const std::string data = m_Home.Path() + "/Data" + std::to_string(face);
        ASSERT_TRUE(PlayerTest::BuildDataFolder(data, sources));
        PlayerTest::PlayerRun programmable;
        PlayerTest::PlayerRun fixedFunction;
        const std::vector<uint8_t> reference = SkyShot(data, false, programmable);
        const std::vector<uint8_t> picture = SkyShot(data, true, fixedFunction);
        // A run that failed to give a full picture stops here with its errors, before any byte is
        // indexed.
        ASSERT_EQ(reference.size(), 48u * 32u * 3u) << programmable.errors;
        ASSERT_EQ(picture.size(), reference.size()) << fixedFunction.errors;
        // The sky byte for byte; the cube that shows the texture camera's grey (drawn by the vertex-lit loop on the
        // fixed-function device) within the rounding of the two devices' fog, as in the first sky test.
        int differing = 0;
        // Starts again at zero for each turn, unlike cubePixels, which adds up over all six
        // because the cube need not show in each.
        int cubeDiffering = 0;
        for (size_t i = 0; i + 2 < picture.size(); i += 3)
        {
            const bool cube = reference[i] == 128 && reference[i + 1] == 128 && reference[i + 2] == 128;
            cubePixels += cube ? 1 : 0;
            for (size_t c = 0; c < 3; ++c)
            {
                if (cube)
                    cubeDiffering += std::abs(picture[i + c] - 128) > 3 ? 1 : 0;
                else
                    differing += picture[i + c] != reference[i + c] ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "sky bytes that differ between the two devices' pictures";
        EXPECT_EQ(cubeDiffering, 0) << "cube bytes the fixed-function device draws other than grey";
        // The top left pixel of the fixed-function picture stands for the face in view.
        corners.insert({picture[0], picture[1], picture[2]});
    }
    EXPECT_EQ(corners.size(), 6u) << "each turn shows another face";
    EXPECT_GT(cubePixels, 20) << "the cube showing the texture camera's grey lies in one of the turns";
}
