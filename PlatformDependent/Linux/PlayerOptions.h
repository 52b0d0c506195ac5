#pragma once
// The player's command line.
//     fenra_player [--data DIR] [--headless] [--gles1] [--frames N] [--fixed-clock] [--screenshot FILE]
//                  [--width W] [--height H] [--fullscreen | --windowed] [--lose-focus N:M] [--input FILE]
//                  [--seed N] [--scene NAME] [--help]

#include <cstdint>
#include <string>
#include <vector>

struct PlayerOptions
{
    /// Empty: "Data" beside the executable.
    std::string dataFolder;
    /// No window: the offscreen video driver and the null audio output.
    bool headless = false;
    /// An OpenGL ES 1.1 context and the fixed-function device, in place of OpenGL ES 2.0.
    bool gles1 = false;
    /// Above 0: a quit is requested after that many frames, as a script's quit request would.
    int32_t frames = 0;
    /// Every frame advances exactly one frame period, so runs repeat exactly; frames run as fast as they can.
    bool fixedClock = false;
    /// The last frame is written here as a PNG before the player quits.
    std::string screenshotPath;
    /// 0: what the preferences hold, else the default.
    int32_t width = 0;
    int32_t height = 0;
    /// -1: what the preferences hold; 0 windowed; 1 full screen.
    int32_t fullScreen = -1;
    /// Above 0: after that many frames the window loses its focus (pausing the player) and gets it back
    /// focusReturnFrames display frames later. A headless run has no focus to lose; this stands in for the user.
    int32_t loseFocusAfter = 0;
    int32_t focusReturnFrames = 0;
    /// Recorded input played into the player, for tests and replays (see TouchReplay.h); empty for none.
    std::string inputPath;
    /// The scripts' generator starts from this seed before the first scene wakes, in place of the calendar time.
    bool seeded = false;
    int32_t seed = 0;
    /// Empty: the scene of build index 0 is loaded first; else the scene of this name in the build settings.
    std::string firstScene;
    bool help = false;
};

/// False with a message naming the first bad argument.
bool ParsePlayerOptions(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error);
/// The --help text.
std::string GetPlayerUsage(const std::string& programName);
/// The data folder the options name, else "Data" beside the executable.
std::string ResolveDataFolder(const PlayerOptions& options, const std::string& executablePath);
/// The input file the options name, taken from the working directory when relative; empty for none.
std::string ResolveInputPath(const PlayerOptions& options);
/// The screenshot file the options name, taken from the working directory when relative; empty for none.
std::string ResolveScreenshotPath(const PlayerOptions& options);
