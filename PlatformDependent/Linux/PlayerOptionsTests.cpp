/*
 * Checks the command line parser and the path functions without starting a player. The parser
 * tests pass argument lists directly, without a program name, and compare either the filled fields
 * or the exact error text. The path tests build their expected values from the current working
 * directory, so they hold wherever the tests are run.
 */
#include "PlatformDependent/Linux/PlayerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

TEST(PlayerOptions, EveryOptionIsRead)
{
    PlayerOptions options;
    std::string error;
    // One list carries nearly all the options, so an option that took too many or too few
    // arguments would shift those behind it and fail the parse or a later check. The -7 shows that
    // a value may begin with a dash.
    ASSERT_TRUE(
        ParsePlayerOptions({"--data",       "/games/Data",  "--headless", "--frames", "12",          "--fixed-clock",
                            "--screenshot", "last.png",     "--width",    "640",      "--height",    "480",
                            "--fullscreen", "--lose-focus", "3:7",        "--input",  "touches.txt", "--seed",
                            "-7",           "--scene",      "Board-2",    "--gles1"},
                           options, error))
        << error;
    EXPECT_EQ(options.dataFolder, "/games/Data");
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.gles1);
    EXPECT_EQ(options.frames, 12);
    EXPECT_TRUE(options.fixedClock);
    EXPECT_EQ(options.screenshotPath, "last.png");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_EQ(options.fullScreen, 1);
    EXPECT_EQ(options.loseFocusAfter, 3);
    EXPECT_EQ(options.focusReturnFrames, 7);
    EXPECT_EQ(options.inputPath, "touches.txt");
    EXPECT_TRUE(options.seeded);
    EXPECT_EQ(options.seed, -7);
    EXPECT_EQ(options.firstScene, "Board-2");
    EXPECT_FALSE(options.help);

    // The same object is parsed into again on purpose: it still holds 12 frames, the seed and the
    // scene from above, so a parse that did not reset it would show here.
    ASSERT_TRUE(ParsePlayerOptions({"--windowed"}, options, error));
    EXPECT_EQ(options.fullScreen, 0);
    EXPECT_EQ(options.frames, 0) << "each parse starts from the defaults";
    EXPECT_FALSE(options.gles1) << "OpenGL ES 2.0 unless asked";
    EXPECT_EQ(options.loseFocusAfter, 0) << "the focus stays";
    EXPECT_FALSE(options.seeded) << "the calendar seeds the generator";
    EXPECT_TRUE(options.firstScene.empty()) << "the build's first scene comes first";
    // No arguments at all is a valid command line, and -1 stays distinct from the 0 that
    // --windowed sets.
    ASSERT_TRUE(ParsePlayerOptions({}, options, error));
    EXPECT_EQ(options.fullScreen, -1) << "without an option the preferences decide";
}

TEST(PlayerOptions, BadArgumentsAreNamed)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* error;
    };
    // The rows sit on the edges of the rules: a missing value, an empty one, and numbers just past
    // a limit, such as 16385 and 2147483648. 99999999999 fits in 64 bits and so fails by range,
    // while 5x and 7.5 fail on the characters left over. The --lose-focus rows break each half in
    // turn, and 3:2:1 leaves a second colon in the second half.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a whole number of frames above 0"},
        {{"--frames", "0"}, "--frames needs a whole number of frames above 0"},
        {{"--frames", "-3"}, "--frames needs a whole number of frames above 0"},
        {{"--frames", "5x"}, "--frames needs a whole number of frames above 0"},
        {{"--frames", "99999999999"}, "--frames needs a whole number of frames above 0"},
        {{"--width", "16385"}, "--width needs a whole number of pixels from 1 to 16384"},
        {{"--height", ""}, "--height needs a whole number of pixels from 1 to 16384"},
        {{"--data"}, "--data needs a path"},
        {{"--data", ""}, "--data needs a path"},
        {{"--screenshot"}, "--screenshot needs a path"},
        {{"--input"}, "--input needs a path"},
        {{"--input", ""}, "--input needs a path"},
        {{"--lose-focus"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--lose-focus", "3"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--lose-focus", "3:"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--lose-focus", ":3"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--lose-focus", "0:3"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--lose-focus", "3:2:1"}, "--lose-focus needs N:M, two whole numbers of frames above 0"},
        {{"--seed"}, "--seed needs a whole number from -2147483648 to 2147483647"},
        {{"--seed", "7.5"}, "--seed needs a whole number from -2147483648 to 2147483647"},
        {{"--seed", "2147483648"}, "--seed needs a whole number from -2147483648 to 2147483647"},
        {{"--scene"}, "--scene needs the name of a scene of the build"},
        {{"--scene", ""}, "--scene needs the name of a scene of the build"},
        {{"--bogus"}, "Unknown option: --bogus"},
        {{"Data"}, "Unknown option: Data"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each row, so a message left by an earlier row cannot make a later one pass.
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayerOptions(c.arguments, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(PlayerOptions, HelpListsTheOptionsAndTheDataFolderDefaultsBesideThePlayer)
{
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    const std::string usage = GetPlayerUsage("fenra_player");
    // The names are searched for as plain text, so this shows that an option is mentioned, not
    // that its description is right.
    for (const char* option :
         {"--data", "--headless", "--frames", "--fixed-clock", "--screenshot", "--width", "--height", "--fullscreen",
          "--windowed", "--lose-focus", "--input", "--seed", "--scene", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;

    // Only the text of the path matters: neither the executable nor the folder has to exist.
    EXPECT_EQ(ResolveDataFolder(PlayerOptions(), "/opt/fenra/fenra_player"), "/opt/fenra/Data");
    options.dataFolder = "elsewhere/Data";
    // A folder named by the option ignores the executable's place altogether.
    EXPECT_EQ(ResolveDataFolder(options, "/opt/fenra/fenra_player"),
              (std::filesystem::current_path() / "elsewhere/Data").string())
        << "a relative folder is taken from the working directory once, at start-up";
    // A relative executable path still gives an absolute folder, and the lone dot is dropped when
    // the path is normalised.
    EXPECT_EQ(ResolveDataFolder(PlayerOptions(), "bin/./fenra_player"),
              (std::filesystem::current_path() / "bin/Data").string());

    // Not against the data folder, where the engine's own file names go.
    options.screenshotPath = "shots/../last.png";
    // The step into shots and back out cancels in the text, so no shots folder is needed.
    EXPECT_EQ(ResolveScreenshotPath(options), (std::filesystem::current_path() / "last.png").string());
    options.screenshotPath = "/tmp/last.png";
    // An absolute path that is already in normal form comes back unchanged.
    EXPECT_EQ(ResolveScreenshotPath(options), "/tmp/last.png");
    EXPECT_EQ(ResolveScreenshotPath(PlayerOptions()), "") << "no screenshot asked for";
    options.inputPath = "replays/./first.txt";
    EXPECT_EQ(ResolveInputPath(options), (std::filesystem::current_path() / "replays/first.txt").string());
    // Without --input the result is empty and not the working directory.
    EXPECT_EQ(ResolveInputPath(PlayerOptions()), "");
}
