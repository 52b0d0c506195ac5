#pragma once
// A network view that observes a script packs the script's state by calling its OnSerializeNetworkView with a
// FenraEngine.BitStream bound to the view's packer for the length of the call.

/// Installs the script packing among the network views' observed classes (the script components' class start).
void InstallScriptNetworkState();
