#pragma once
// Opening asset bundles: from a streamed bundle (bytes in memory or a finished web request) into a usable
// AssetBundle, with its files registered in the persistent manager; checking that a bundle's scripts match the
// loaded ones; and unloading a bundle with its files.

#include "Runtime/Misc/AssetBundle.h"

#include <vector>

/// True when no record names a loaded script whose properties hash differs from the record's. Every mismatch is
/// reported, not just the first.
bool CheckScriptCompatibility(const std::vector<AssetBundleScriptInfo>& records);
