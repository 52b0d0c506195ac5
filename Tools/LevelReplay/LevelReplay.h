#pragma once
// The replay of a level's solution: its moves as the player's input lines, and the player's probe lines checked
// against the level's stars and score.
//
// A move at time t (seconds) plays in frame round(30 t) + 1 of the fixed clock. A lay is a touch on the cell's
// world point, moved onto the neighbour in its direction three frames later (the arrow stands by then) and
// released one frame after; a tap a touch on the cell released in the next frame; a key and a close their own
// lines. The run is fenra_player --headless --fixed-clock --seed <the level's seed> --scene Board-<n> over a probe
// build (fenra_build --probe), whose probe prints the scene, the result and the stars with the score.

#include "Tools/ContentBuilder/LevelSource.h"

#include <cstdint>
#include <string>
#include <vector>

/// The frame of the fixed clock (30 a second, counted from 1) in which a move at that time plays.
int32_t LevelReplayFrameOfTime(double seconds);

/// The player's input lines for the level's solution; false with a message naming the level and the move when a
/// move cannot be replayed (a bare cell with no time, or a touch while the one before is still down).
bool LevelReplayInput(const LevelSource& level, std::string& lines, std::string& error);

/// The scene a level's file plays as: the level prefix and the number of its name ("Board-7" for
/// "Levels/Board-7.level"); empty when the name ends in no number.
std::string LevelReplaySceneName(const std::string& levelPath);

/// The probe lines a won level prints, without their frames: its scene, one "dive pace 0.5" for each dive of a flying
/// creature (it began, slowing the level to half speed), "result complete", "pace 1" (the level ran at the normal
/// time scale up to its result) and its stars and score.
std::vector<std::string> LevelReplayExpectedLines(const std::string& sceneName, int32_t dives, int32_t stars,
                                                  int64_t score);

/// The probe lines a level that leads out through a scene exit prints: its scene, then the exit's scene, and no
/// result.
std::vector<std::string> LevelReplayExitLines(const std::string& sceneName, const std::string& exitScene);

/// Compares the "probe: " lines of the player's output with the expected ones, in order, each taken without its
/// frame (" frame F"); only the lines of the kinds expected (scene, dive, result, pace, stars) count. Empty when they
/// agree, else a message naming the first probe line that differs (or the one missing).
std::string LevelReplayCompare(const std::vector<std::string>& expected, const std::string& output);

struct LevelReplayOptions
{
    std::string player;
    std::string probeData;
    /// The frames each run plays at the most.
    int32_t frames = 1800;
    /// Players at once.
    int32_t jobs = 4;
    /// A folder of its own for each run's input file and output (and the player's preferences).
    std::string scratchFolder;
};

struct LevelReplayResult
{
    std::string levelPath;
    bool passed = false;
    /// No `stars:` to check: the level was not run.
    bool skipped = false;
    std::string message;
    double seconds = 0;
};

/// Replays every level, options.jobs players at once; the results in the levels' order. A run ends after its
/// frames, or sooner, with the system's termination (an orderly quit), once its probe has printed the level's end:
/// its stars, a result that is no win, or the start of the scene its exit leads to.
std::vector<LevelReplayResult> ReplayLevels(const std::vector<std::string>& levelPaths,
                                            const LevelReplayOptions& options);

/// The level files a path names: the file itself, or a folder's "*.level" files in level-number order.
std::vector<std::string> LevelReplayFiles(const std::string& path);
