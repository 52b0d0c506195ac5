/*
 * Connects a cached entry to the registry of open files. The manager supplies the folder and
 * names, the new time goes to the info file and to the manager's entry in memory, and the names
 * are then registered in stored order. result.error decides the outcome: the end of the function
 * succeeds only while it is empty.
 */
#include "Runtime/Misc/CachedBundleFiles.h"

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

bool RegisterCachedBundleFiles(CachingManager& manager, const std::string& url, int32_t version,
                               CachedBundleFileRegistry& registry, CachedBundleFiles& result)
{
    result = CachedBundleFiles();
    result.entryFolder = manager.GetCacheEntryFolder(url, version);
    if (result.entryFolder.empty())
    {
        result.error = "Cannot find cache folder for " + url;
        return false;
    }
    if (!CachingManager::ReadCacheEntryInfo(result.entryFolder, nullptr, &result.fileNames))
    {
        result.error = "Could not read __info file.";
        return false;
    }

    const int64_t now = manager.Now();
    CachingManager::WriteCacheEntryInfo(result.entryFolder, result.fileNames, now);
    manager.TouchCacheEntry(manager.GetCurrentCache(), result.entryFolder, now);

    size_t registered = 0;
    for (; registered < result.fileNames.size(); ++registered)
    {
        const std::string& name = result.fileNames[registered];
        if (registry.IsFileLoaded(name))
        {
            result.error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                           "AssetBundle.";
            result.duplicateFile = true;
            break;
        }
        if (!registry.AddExternalStream(name, AppendPathComponent(result.entryFolder, name)))
        {
            result.error = "Cannot load cached AssetBundle.";
            break;
        }
    }
    if (result.error.empty())
        return true;

    // registered is the index of the file that failed, so the count down starts just before it: if
    // the second of three fails, only the first is removed.
    while (registered > 0)
        registry.RemoveFile(result.fileNames[--registered]);
    return false;
}
