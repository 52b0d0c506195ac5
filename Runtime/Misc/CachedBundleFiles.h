#pragma once
// Opening the files of a cached entry, the first half of loading a bundle from the download cache. It runs on the
// loading thread. Registering a file is the persistent manager's business, reached through
// CachedBundleFileRegistry, so this half does not depend on it.

#include <cstdint>
#include <string>
#include <vector>

class CachingManager;

class CachedBundleFileRegistry
{
public:
    virtual ~CachedBundleFileRegistry() = default;
    /// Whether a file of that name is already open, from whichever bundle.
    virtual bool IsFileLoaded(const std::string& name) = 0;
    /// Opens the file at path under the name, read from disk as it is needed; false when it cannot.
    virtual bool AddExternalStream(const std::string& name, const std::string& path) = 0;
    /// Closes a file that AddExternalStream opened.
    virtual void RemoveFile(const std::string& name) = 0;
};

struct CachedBundleFiles
{
    std::string entryFolder;
    /// The entry's files, in their stored order; all of them registered when the call succeeds.
    std::vector<std::string> fileNames;
    /// Empty when nothing failed.
    std::string error;
    /// The load failed because a file of the same name was already loaded from another bundle.
    bool duplicateFile = false;
};

/// Finds the entry of (URL, version) in the manager's current cache, stamps it as used now and registers each of
/// its files under its name. The first failure ends the walk, sets the error text and closes again every file this
/// call registered, so that a later attempt is not refused for files of its own.
bool RegisterCachedBundleFiles(CachingManager& manager, const std::string& url, int32_t version,
                               CachedBundleFileRegistry& registry, CachedBundleFiles& result);
