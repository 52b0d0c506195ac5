/*
 * Turns a decoded stream into an AssetBundle, takes such a bundle apart again and starts
 * background loads of its assets. Loading validates the stream, registers its files with the
 * persistent manager, finds or creates the bundle object, and links bundle and stream to each
 * other before scripts are compared. The instance ID kept in the stream is what lets a repeated
 * load find the bundle that is already open. Unloading works from the registered file names and
 * goes in a fixed order: loaded objects, then the bundle, then the files.
 */
#include "Runtime/Misc/AssetBundleUtility.h"

#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerSeams.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <set>

namespace
{
    // Tools that read the log key on where these messages come from.
    const char* const kSourcePath = "Runtime/Misc/AssetBundleUtility";
    constexpr int32_t kLineHashMismatch = 57;
    const char* const kUnloadSourcePath = "Runtime/Misc/SaveAndLoadHelper";
    constexpr int32_t kLineUnloadFailed = 995;
    // Passed to the log as the line of the message, so these numbers stay the same when code in
    // this file moves. The unit tests compare 1055 exactly.
    constexpr int32_t kLineAlreadyUnloaded = 1055;

    const char* const kNotABundle = "The fenra3d file is not a valid asset bundle.";
    const char* const kLevelBundlePrefix = "BuildPlayer-";
    const char* const kCustomBundlePrefix = "CustomAssetBundle";

    // LoadAssetBundle opens files straight from the stream's memory blocks, so the feeder must
    // have finished without an error. A stream whose store writes to the cache is turned down as
    // well.
    bool HasDecodedContents(const FenraWebStream& stream)
    {
        return stream.IsHeaderParsed() && stream.IsFeederFinished() && stream.GetError() == nullptr &&
               !stream.GetStore().WritesToCache();
    }

    /// Registers every file of the directory, or none: a file that fails to open closes again the files this
    /// call opened, so that a retry is not refused for files of its own.
    bool RegisterStreamFiles(PersistentManager& manager, const std::vector<CompressedFileEntry>& directory,
                             const std::string& name)
    {
        // Held over both loops, so that a thread taking the same mutex cannot open one of these
        // names between the check and the opening.
        MutexAutoLock lock(manager.GetMainMutex());
        // All names are checked before the first file is opened, so a clash on the last name
        // leaves nothing to close.
        for (const CompressedFileEntry& entry : directory)
        {
            if (manager.IsStreamOpen(entry.pathName))
            {
                FENRA_ERROR(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with "
                                         "the same files are already loaded",
                                         name.c_str()));
                return false;
            }
        }
        for (size_t i = 0; i < directory.size(); ++i)
        {
            const CompressedFileEntry& entry = directory[i];
            if (LoadStreamFromMemoryBlocks(entry.pathName, entry.memoryBlocks, entry.start, entry.end))
                continue;
            // Closes in reverse order and leaves out the entry that failed: a failure at index 2
            // closes 1, then 0, and a failure at index 0 closes nothing. Testing before the
            // decrement keeps the unsigned index from wrapping.
            while (i > 0)
                manager.UnloadStream(directory[--i].pathName);
            FENRA_ERROR(FormatString("The asset bundle '%s' can't be loaded because it was not built with the right "
                                     "version or build target.",
                                     name.c_str()));
            return false;
        }
        return true;
    }

    // Looks under path ID 1, then 2, of the first file. The class is asked first, so an object of
    // another class is never resolved. Null makes LoadAssetBundle create an empty bundle instead.
    AssetBundle* FindBundleObject(PersistentManager& manager, const std::string& firstFile)
    {
        for (int32_t pathID : {1, 2})
        {
            if (manager.GetSerializedClassID(firstFile, pathID) != AssetBundle::kClassID)
                continue;
            const int32_t instanceID = manager.InstanceIDForFileReference(firstFile, pathID);
            return CastToAssetBundle(PPtr<Object>::FromInstanceID(instanceID).Get());
        }
        return nullptr;
    }

    /// The names the bundle's files were registered under; empty when it holds none.
    std::vector<std::string> BundleFileNames(const AssetBundle& bundle)
    {
        // The names are copied because UnloadAssetBundle goes on using them after the bundle, and
        // with it a cached file record, has been destroyed.
        std::vector<std::string> names;
        const FenraWebStream* stream = bundle.GetStreamedBundle();
        if (stream != nullptr && !stream->GetStore().WritesToCache())
        {
            for (const CompressedFileEntry& entry : stream->GetDirectory())
                names.push_back(entry.pathName);
        }
        else if (const AssetBundleCachedFiles* files = bundle.GetCachedFiles())
            names = files->paths;
        return names;
    }

    // Ties the preload manager's step lock to a scope, so that the early return in
    // UnloadAssetBundle releases it too. Copying is deleted because a copy would unlock a second
    // time.
    class StepLock
    {
    public:
        StepLock() { GetPreloadManager().LockStep(); }
        ~StepLock() { GetPreloadManager().UnlockStep(); }
        StepLock(const StepLock&) = delete;
        StepLock& operator=(const StepLock&) = delete;
    };
} // namespace

bool CheckScriptCompatibility(const std::vector<AssetBundleScriptInfo>& records)
{
    // An empty list of records therefore counts as compatible, and one mismatch makes the answer
    // false whatever follows.
    bool result = true;
    for (const AssetBundleScriptInfo& record : records)
    {
        // A script the player does not have cannot conflict with the bundle's data.
        const MonoScript* script = FindMonoScript(record.className, record.nameSpace, record.assemblyName);
        // A loaded hash of 0x11 against a record of 0x22 goes on to the warning; 0x11 against 0x11
        // is skipped.
        if (script == nullptr || script->GetPropertiesHash() == record.hash)
            continue;
        FENRA_LOG_AT(LogMode::Warning, kSourcePath, kLineHashMismatch,
                     FormatString("Properties hash for script %s does not match. Supported: %08x, loading: %08x\n",
                                  script->GetScriptFullClassName().c_str(), script->GetPropertiesHash(), record.hash),
                     0);
        result = false;
    }
    return result;
}

AssetBundle* LoadAssetBundle(FenraWebStream* stream, const std::string& name)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (stream == nullptr || manager == nullptr || !HasDecodedContents(*stream))
    {
        FENRA_ERROR("Failed to load asset bundle");
        return nullptr;
    }
    const std::vector<CompressedFileEntry>& directory = stream->GetDirectory();
    // Has to come before front() below, which is undefined on an empty vector.
    if (directory.empty())
    {
        FENRA_ERROR(kNotABundle);
        return nullptr;
    }
    // Must run before the files are registered, since RegisterStreamFiles would refuse this
    // stream's own open files. After an unload the stored ID finds no object, and the stream is
    // opened afresh.
    if (AssetBundle* opened = CastToAssetBundle(InstanceIDToObject(stream->GetAssetBundleInstanceID())))
        return opened;

    const std::string& firstFile = directory.front().pathName;
    const bool isLevel = BeginsWith(firstFile, kLevelBundlePrefix);
    // The first file's name alone decides: "BuildPlayer-Forest" passes, while
    // "sharedassets0.assets" is refused before any file is registered.
    if (!isLevel && !BeginsWith(firstFile, kCustomBundlePrefix))
    {
        FENRA_ERROR(kNotABundle);
        return nullptr;
    }
    if (!RegisterStreamFiles(*manager, directory, name))
        return nullptr;

    AssetBundle* bundle = FindBundleObject(*manager, firstFile);
    if (bundle == nullptr)
    {
        // A level bundle has no index object of its own: its files are for level loading.
        bundle = static_cast<AssetBundle*>(Object::CreateByClassID(AssetBundle::kClassID));
        bundle->Reset();
        bundle->SetStreamedBundle(stream);
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
        bundle->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }
    else
    {
        // The link is needed before the script check: on a mismatch UnloadAssetBundle takes the
        // file names from this stream, and without them it would return early and leave the files
        // open.
        bundle->SetStreamedBundle(stream);
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
        if (!bundle->GetScriptCompatibility().empty() && !CheckScriptCompatibility(bundle->GetScriptCompatibility()))
        {
            FENRA_ERROR(FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that are "
                                     "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                     "this error.",
                                     name.c_str()));
            // Destroys the bundle, so it must not be touched afterwards. The files are closed,
            // which frees their names for another bundle.
            UnloadAssetBundle(*bundle, true);
            return nullptr;
        }
    }
    DontDestroyOnLoadWhilePlaying(bundle);
    return bundle;
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    StepLock step;
    const std::vector<std::string> files = BundleFileNames(bundle);
    if (files.empty())
    {
        FENRA_LOG_AT(LogMode::Error, kUnloadSourcePath, kLineAlreadyUnloaded,
                     "Resource file has already been unloaded.", 0);
        return;
    }
    // The memory streams read from the stream's blocks until they are closed below; the bundle may be deleted
    // before that, with its own reference.
    FenraWebStream* stream = bundle.GetStreamedBundle();
    if (stream != nullptr)
        stream->Retain();
    // Taken now because the loop below can delete the bundle itself, being one of the loaded
    // objects of its file. From there on the reference may dangle, and only this ID is used.
    const int32_t bundleID = bundle.GetInstanceID();

    PersistentManager& manager = GetPersistentManager();
    for (const std::string& file : files)
    {
        if (unloadAllLoadedObjects)
        {
            std::set<int32_t> loaded;
            manager.GetLoadedInstanceIDsAtPath(file, loaded);
            // Locked once around the whole loop, which is why the lookup inside is the unlocked
            // one.
            Object::LockInstanceIDMap();
            for (int32_t instanceID : loaded)
                Object::DeleteWithAllocator(Object::LookupInstanceIDUnlocked(instanceID));
            Object::UnlockInstanceIDMap();
            loaded.clear();
            // Asks again after the deletion: an object still listed is logged as a failure, but
            // the unload carries on with the remaining steps.
            manager.GetLoadedInstanceIDsAtPath(file, loaded);
            if (!loaded.empty())
                FENRA_LOG_AT(LogMode::Error, kUnloadSourcePath, kLineUnloadFailed, "UnloadAssetBundle failed", 0);
        }
        // Runs in both modes. When the objects are kept, this is what cuts their tie to the file.
        manager.RemoveObjectsFromPath(file);
    }
    // Covers the bundles the loop did not delete: those whose objects are kept, and those created
    // in memory, which belong to no file.
    UnloadObjectByInstanceID(bundleID);
    for (const std::string& file : files)
        manager.UnloadStream(file);
    if (stream != nullptr)
        stream->Release();
}

PreloadManagerOperation* LoadAssetBundleAssetAsync(AssetBundle& bundle, const std::string& name)
{
    const AssetInfo* info = &bundle.GetMainAssetInfo();
    if (!name.empty())
    {
        const AssetBundle::Range range = bundle.GetPathRange(name);
        if (range.first == range.second)
            return PreloadLevelOperation::CreateDone();
        info = &range.first->second;
    }
    // Looks at the asset alone. If it is in memory, its preload range is not read, even if other
    // objects of that range are missing.
    if (InstanceIDToObject(info->asset.GetInstanceID()) != nullptr)
        return PreloadLevelOperation::CreateDone();

    // The loading thread reads only this copy of the range.
    const auto [first, end] = bundle.GetPreloadBounds(*info);
    std::vector<int32_t> preloadList;
    // The end is exclusive: bounds of 2 and 5 copy the entries 2, 3 and 4.
    for (size_t index = first; index < end; ++index)
        preloadList.push_back(bundle.GetPreloadTable()[index].GetInstanceID());
    // A range without entries would give the loading thread nothing to read, so no operation is
    // queued for it.
    if (preloadList.empty())
        return PreloadLevelOperation::CreateDone();
    return PreloadLevelOperation::PreloadAssets(std::move(preloadList));
}
