#pragma once
// The global managers and the unloading of every object. Start-up (Runtime/Player/EngineStartup.h) preloads the
// settings the window and the graphics device need, then loads all global managers; the manager of table slot i is
// the object with path ID i + 1 of "mainData". At quit every object is unloaded. Main thread only.

#include <string>

/// Player settings, input manager, build settings, render manager and quality settings from the file; an error
/// text (empty on success) names the first slot that fails.
std::string PreloadGlobalManagers(const std::string& path);
/// Every global manager from the file, a default one for each the file lacks; then the instance-ID floor.
std::string PlayerLoadGlobalManagers(const std::string& path);
/// Fills every manager slot from the registered managers; the text reports global slots with none or with too
/// many (empty when complete).
std::string CollectGlobalManagers();

/// Destroys the scene, then deletes every object, the managers last (slot 0's among the very last).
void UnloadAllObjects();
