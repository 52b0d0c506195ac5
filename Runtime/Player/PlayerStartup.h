#pragma once
// Player start-up and shutdown, and the shell's frame entries around PlayerLoop. The shell (the platform layer)
// makes the window and its context and owns events, pacing, preferences and web requests; everything between
// belongs here.
//
// Start-up runs, in this order: the script runtime over the data folder's "Managed" folder, the engine without
// graphics (its settings from "mainData"), the orientation rules, the window with its context and the graphics
// device, the engine's graphics half with every global manager, the touch tables and the first scene. A
// failure prints the step's own message and one of the lines "   mono intialization failed",
// "   engine intialization failed", "   gfx device intialization failed", "   gfx intialization failed"; the
// console shows them only once the player settings exist, so every start-up failure is written to standard
// error as well. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

/// What the shell made between the two halves of start-up: the window, the view and its context, with the
/// surface size in pixels. created is false when any of it failed. createDevice makes the graphics device for the
/// context's API; start-up calls it once the screen knows its size.
struct PlayerWindow
{
    bool created = false;
    int32_t width = 0;
    int32_t height = 0;
    std::function<bool()> createDevice;
};

// Start-up runs in two halves because the window takes its shape (the starting orientation) and its colour depth
// from the player settings, which the first half loads: the shell runs StartPlayerBeforeWindow, makes its window,
// then runs StartPlayerWithWindow. Each is false after a start-up failure (already reported), when the process
// must end with status 1.

/// The script runtime, the engine without graphics and the orientation rules.
bool StartPlayerBeforeWindow(const std::string& dataFolder);
/// The graphics device over the shell's window, the engine's graphics half, the touch tables and the first scene.
bool StartPlayerWithWindow(const PlayerWindow& window);

/// What the command line changes of the first scene: the scene loaded first, by its build-settings name (empty:
/// the scene of index 0), and the seed the scripts' generator starts from when seeded (else the calendar time).
struct PlayerFirstScene
{
    std::string name;
    bool seeded = false;
    int32_t seed = 0;
};
/// Before start-up.
void SetPlayerFirstScene(const PlayerFirstScene& scene);

bool PlayerInitEngineNoGraphics(const std::string& dataFolder);
bool PlayerInitEngineGraphics();
/// Seeds the scripts' generator and loads the first scene synchronously; false, reported, when the build holds
/// no scene of the name asked for or the background loader could not load it at all (its thread could not be
/// started).
bool PlayerLoadFirstLevel();

/// Quits the player: "OnApplicationQuit" to every game object, the loading thread stopped, the preferences saved,
/// with cleanupEngine the engine and the script runtime torn down, the input tables emptied, the persistent
/// manager deleted. False, with nothing torn down and the player running again, when a script cancelled an
/// unforced quit.
bool ShutdownPlayer(bool cleanupEngine, bool forced);
/// False when a script cancelled an unforced quit.
bool SendApplicationQuit(bool forced);

/// A quit that no script can cancel (a script's quit request, a signal, the system).
void QuitPlayer();
/// Pauses (2) or resumes (0) the player and saves the preferences.
void PausePlayer(bool pause);
/// One engine frame unless paused. True when the frame ended with a quit request, after which the player has
/// been shut down and the process must end with status 0.
bool RunPlayerFrame();
/// The input of the frame: the location service's news, device motion, then the touch frame; nothing while
/// paused.
void UpdatePlayerInput();

/// True once start-up has finished, until shutdown.
bool IsPlayerStarted();
/// Whether start-up starts the motion sensors; the module registration turns it off.
void SetGyroscopeAtStartup(bool start);
bool GetGyroscopeAtStartup();

/// Orientation from the player settings' default orientation: 0 portrait (1), 1 upside down (2), 2 landscape
/// right (4), 3 landscape left (3), 4 automatic rotation (5), anything else 0.
int32_t DefaultOrientationToRequested(int32_t defaultOrientation);
