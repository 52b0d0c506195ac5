#pragma once
// Where the persistent manager plugs into the layers that cannot know it: the object model's provider of file
// objects, the transfer passes' file-reference resolver, the registry of files of streamed bundles and the
// registry of files of cached bundles. The manager installs and removes them itself.

class CachedBundleFileRegistry;
class PersistentManager;

void InstallPersistentManagerSeams(PersistentManager& manager);
/// Removes only what this manager installed.
void RemovePersistentManagerSeams(PersistentManager& manager);

/// Opens a cached bundle's files as external streams of the current persistent manager.
CachedBundleFileRegistry& GetPersistentManagerBundleFileRegistry();
