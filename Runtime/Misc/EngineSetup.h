#pragma once
// Engine set-up and teardown, and the global managers. Start-up runs, in this order: InitializeEngine before any
// object exists, PreloadGlobalManagers for the settings the window and the graphics device need,
// InitializeEngineGraphics once the device exists, and PlayerLoadGlobalManagers for all global managers. The
// manager of table slot i is the object with path ID i + 1 of "mainData". At quit ShutdownEngine destroys every
// object and tears the services down in reverse. Main thread only.

#include <string>

/// Records the main thread, registers and initialises every class, numbers the messages, fills the manager
/// table's classes, enters the default tags and layers and creates the engine-wide services. Always true.
bool InitializeEngine();
/// The graphics half, on the first call only: the job scheduler and shader library, the classes' post-init
/// callbacks, the message tables, the built-in resources and the default shader. Always true.
bool InitializeEngineGraphics();

/// Player settings, input manager, build settings, render manager and quality settings from the file; an error
/// text (empty on success) names the first slot that fails.
std::string PreloadGlobalManagers(const std::string& path);
/// Every global manager from the file, a default one for each the file lacks; then the instance-ID floor.
std::string PlayerLoadGlobalManagers(const std::string& path);
/// Fills every manager slot from the registered managers; the text reports global slots with none or with too
/// many (empty when complete).
std::string CollectGlobalManagers();

void ShutdownEngine();
/// Destroys the scene, then deletes every object, the managers last (slot 0's among the very last).
void UnloadAllObjects();
