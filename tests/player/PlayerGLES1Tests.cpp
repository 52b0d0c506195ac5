// The real player executable on the fixed-function OpenGL ES 1.1 device (--gles1), headless on its fixed clock:
// the sky of the same scene gives the same picture as on OpenGL ES 2.0.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class PlayerGLES1Test : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// The screenshot of the last of three frames of the sky scene, on ES 2.0 or ES 1.1.
        std::vector<uint8_t> SkyShot(const std::string& data, bool gles1, PlayerTest::PlayerRun& run)
        {
            const std::string shot = gles1 ? "gles1.png" : "gles2.png";
            std::vector<std::string> arguments = {"--data",   data, "--headless",   "--fixed-clock",
                                                  "--frames", "3",  "--width",      "48",
                                                  "--height", "32", "--screenshot", shot};
            if (gles1)
                arguments.push_back("--gles1");
            run = PlayerTest::RunPlayer(arguments, m_Home.Path());
            return PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/" + shot));
        }
    };
} // namespace

TEST_F(PlayerGLES1Test, TheSkySceneLooksTheSameOnTheFixedFunctionDevice)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets"));
    PlayerTest::PlayerRun programmable;
    const std::vector<uint8_t> reference = SkyShot(data, false, programmable);
    ASSERT_EQ(programmable.exitStatus, 0) << programmable.errors;
    ASSERT_EQ(reference.size(), 48u * 32u * 3u);

    PlayerTest::PlayerRun fixedFunction;
    const std::vector<uint8_t> picture = SkyShot(data, true, fixedFunction);
    ASSERT_EQ(fixedFunction.exitStatus, 0) << fixedFunction.errors;
    EXPECT_NE(fixedFunction.output.find("Creating OpenGLES1.x graphics device"), std::string::npos)
        << fixedFunction.output;
    EXPECT_EQ(programmable.output.find("Creating OpenGLES1.x graphics device"), std::string::npos);
    ASSERT_EQ(picture.size(), reference.size());
    // The sky's pixels are compared; the cube that shows the texture camera's grey is drawn by the vertex-lit
    // loop, which fixed-function cameras do not have yet.
    int compared = 0;
    int differing = 0;
    for (size_t i = 0; i + 2 < picture.size(); i += 3)
    {
        const bool textureGrey = reference[i] == 128 && reference[i + 1] == 128 && reference[i + 2] == 128;
        if (textureGrey)
            continue;
        ++compared;
        for (size_t c = 0; c < 3; ++c)
            differing += picture[i + c] != reference[i + c] ? 1 : 0;
    }
    EXPECT_GT(compared, static_cast<int>(picture.size() / 3 / 2)) << "most of the picture is sky";
    EXPECT_EQ(differing, 0) << "sky bytes that differ between the two devices' pictures";
}

TEST_F(PlayerGLES1Test, WithoutAnOpenGLES20ContextThePlayerFallsBackToTheFixedFunctionDevice)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets"));
    // Mesa then offers OpenGL ES 1.1 only: every ES 2.0 context request fails.
    setenv("MESA_GLES_VERSION_OVERRIDE", "1.1", 1);
    PlayerTest::PlayerRun run;
    const std::vector<uint8_t> picture = SkyShot(data, false, run);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string all = run.output + run.errors;
    const std::string fallback = "No OpenGL ES 2.0 context could be made (";
    const size_t at = all.find(fallback);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_EQ(all.find(fallback, at + 1), std::string::npos) << "one line tells of the fallback";
    EXPECT_EQ(all.find("Could not create the headless OpenGL ES context"), all.find("Could not create", at))
        << "the reason is in that line, not in an error of its own";
    EXPECT_NE(run.output.find("Creating OpenGLES1.x graphics device"), std::string::npos);
    EXPECT_EQ(picture.size(), 48u * 32u * 3u);
}
