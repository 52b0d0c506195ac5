#pragma once
// Where the persistent manager plugs into the layers that cannot know it: the object model's provider of file
// objects, the transfer passes' file-reference resolver, the registry of files of streamed bundles and the
// registry of files of cached bundles. The manager installs and removes them itself.

#include <cstdint>
#include <string>

class CachedBundleFileRegistry;
class PersistentManager;

void InstallPersistentManagerSeams(PersistentManager& manager);
/// Removes only what this manager installed.
void RemovePersistentManagerSeams(PersistentManager& manager);

/// Opens a file of a decoded streamed bundle, lying at [fileStart, fileEnd) of the stream's memory blocks, in the
/// current persistent manager; false without one.
bool LoadStreamFromMemoryBlocks(const std::string& path, uint8_t* const* blocks, uint64_t fileStart, uint64_t fileEnd);

/// Opens a cached bundle's files as external streams of the current persistent manager.
CachedBundleFileRegistry& GetPersistentManagerBundleFileRegistry();
