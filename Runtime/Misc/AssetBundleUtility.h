#pragma once
// Opening asset bundles: from a streamed bundle (bytes in memory or a finished web request) into a usable
// AssetBundle, with its files registered in the persistent manager; checking that a bundle's scripts match the
// loaded ones; and unloading a bundle with its files.

#include "Runtime/Misc/AssetBundle.h"

#include <string>
#include <vector>

class FenraWebStream;
class PreloadManagerOperation;

/// True when no record names a loaded script whose properties hash differs from the record's. Every mismatch is
/// reported, not just the first.
bool CheckScriptCompatibility(const std::vector<AssetBundleScriptInfo>& records);

/// Main thread. Registers every file of the decoded stream with the persistent manager and answers the bundle's
/// AssetBundle (an empty one for a level bundle, whose files are for level loading); null, with an error naming
/// the bundle by `name`, when the stream is no bundle, its files are open already, a file does not open or its
/// scripts do not match. Asking again for the same stream answers the same bundle.
AssetBundle* LoadAssetBundle(FenraWebStream* stream, const std::string& name);

/// Closes the bundle's files and destroys the bundle. With unloadAllLoadedObjects every loaded object of its files
/// is deleted too; without, the objects stay but no longer belong to a file. A bundle that holds no files (already
/// unloaded, or never opened) is reported and left as it is.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

/// The background load of one asset of the bundle: a non-empty name takes the first entry of that name whatever
/// its kind, an empty name the main asset. When that asset is not loaded yet, its preload range is read on the
/// loading thread; otherwise, and for a name without entry, the operation is done at once. The caller holds the
/// one reference.
PreloadManagerOperation* LoadAssetBundleAssetAsync(AssetBundle& bundle, const std::string& name);
