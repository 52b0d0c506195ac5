#pragma once
// What the player connects at start-up: the operations that the engine's loading, settings and player-loop code
// reach through their service tables, and the script host (the native class tables, the managers the scripts
// need, the managed assemblies of the data folder). Main thread only.

#include <string>

/// Installs the player's operations in every service table, and the script message sender.
void InstallPlayerServices();
/// After the global managers are loaded (the native class tables are filled before, for the script manager they
/// hold): the delayed-call and notification managers when the data lacks them, and, when the data brings no assembly
/// list, the script manager's assemblies from
/// "<dataFolder>/Managed".
void StartScriptHost(const std::string& dataFolder);
