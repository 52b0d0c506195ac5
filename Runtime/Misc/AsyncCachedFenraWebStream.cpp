/*
 * Opens a cached bundle in two stages that share their state through members: Perform registers
 * the files and reads the index object, then IntegrateMainThread turns the outcome into a bundle
 * and publishes its ID.
 */
#include "Runtime/Misc/AsyncCachedFenraWebStream.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachedBundleFiles.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerSeams.h"

#include <memory>
#include <utility>

AsyncCachedFenraWebStream::AsyncCachedFenraWebStream(std::string url, int32_t version)
    : m_Url(std::move(url)), m_Version(version)
{
}

void AsyncCachedFenraWebStream::Perform()
{
    CachedBundleFiles files;
    if (!RegisterCachedBundleFiles(GetCachingManager(), m_Url, m_Version, GetPersistentManagerBundleFileRegistry(),
                                   files))
    {
        // Leaves m_Registered false, so IntegrateMainThread makes no bundle and the result stays
        // 0.
        m_Error = files.error;
        m_DuplicateFile = files.duplicateFile;
        SetProgress(1.0f);
        return;
    }
    m_Registered = true;
    m_FileNames = std::move(files.fileNames);

    PersistentManager& manager = GetPersistentManager();
    const std::string& firstFile = m_FileNames.front();
    // Only path ID 1 is tried; otherwise m_BundleID stays 0 and an empty bundle is made later.
    if (manager.GetSerializedClassID(firstFile, 1) == AssetBundle::kClassID)
    {
        m_BundleID = manager.InstanceIDForFileReference(firstFile, 1);
        manager.LoadObjectsThreaded(&m_BundleID, 1);
    }
    SetProgress(1.0f);
}

void AsyncCachedFenraWebStream::IntegrateMainThread()
{
    if (m_Registered)
    {
        // Comes first, so that the object read on the loading thread is integrated before it is
        // looked up by ID.
        GetPersistentManager().IntegrateAllThreadedObjects();
        AssetBundle* bundle = CastToAssetBundle(PPtr<Object>::FromInstanceID(m_BundleID).Get());
        if (bundle == nullptr)
        {
            bundle = static_cast<AssetBundle*>(Object::CreateByClassID(AssetBundle::kClassID));
            bundle->Reset();
            bundle->AfterLoad(AfterLoadMode::CreatedOrCopied);
        }
        auto record = std::make_unique<AssetBundleCachedFiles>();
        record->version = m_Version;
        // UnloadAssetBundle later takes the names of the files to close from this record.
        record->paths = m_FileNames;
        bundle->SetCachedFiles(std::move(record));
        DontDestroyOnLoadWhilePlaying(bundle);
        m_Result = bundle->GetInstanceID();
    }
    // Reached after a failure too, so that a caller waiting for the operation sees it end.
    SetDone();
}

AsyncCachedFenraWebStream* CreateCachedBundleLoad(const std::string& url, int32_t version)
{
    AsyncCachedFenraWebStream* operation = new AsyncCachedFenraWebStream(url, version);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
