/*
 * Builds level-load and asset-preload operations and runs them in two halves, Perform on the
 * loading thread and IntegrateMainThread on the main thread. Perform collects the instance IDs of
 * the level's managers and objects, and the second half passes them to the functions that change
 * the scene. An empty m_LevelPath selects a shorter route, in which Perform reads the preload
 * list, waits for its integration and reports done itself.
 */
#include "Runtime/Misc/PreloadLevelOperation.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
    constexpr int32_t kLightmapSettingsClassID = 157;
    constexpr int32_t kPreloadDataPathID = 1;
} // namespace

PreloadLevelOperation* PreloadLevelOperation::LoadLevel(const std::string& levelPath,
                                                        const std::string& sharedAssetsPath, int32_t levelIndex,
                                                        LevelLoadMode mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_Mode = mode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queueing comes last, because the loading thread may start Perform at once and must find
    // every field filled in.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* PreloadLevelOperation::PreloadAssets(std::vector<int32_t> preloadList)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_PreloadList = std::move(preloadList);
    // The level path stays empty, and that, not the mode, is what Perform and NeedsIntegration
    // test.
    operation->m_Mode = LevelLoadMode::PreloadAssets;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* PreloadLevelOperation::CreateDone()
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_Mode = LevelLoadMode::PreloadAssets;
    // Progress is stored before the done flag, so a caller that sees done also reads 1. No thread
    // will run this operation, so both must be set here.
    operation->SetProgress(1.0f);
    operation->SetDone();
    return operation;
}

// Walks the file's objects in stored order up to the first that is neither a level manager nor a
// global one; global managers are skipped. For level manager A, global B, level manager C, object
// D, level manager E, the result is A, C, D, E with a count of 2. In Additive mode, with only A
// holding lightmap settings, it is A, D, E with a count of 1.
std::vector<int32_t> PreloadLevelOperation::CollectLevelFilePathIDs(int32_t& managerCount)
{
    PersistentManager& manager = GetPersistentManager();
    MutexAutoLock lock(manager.GetMainMutex());
    std::vector<int32_t> readList;
    managerCount = 0;
    // A file that cannot be opened gives an empty list and a count of 0; Perform then skips the
    // level read but still goes on to the hand-over.
    SerializedFile* file = manager.OpenStreamAtPath(m_LevelPath);
    if (file == nullptr)
        return readList;

    std::vector<int32_t> pathIDs;
    file->GetAllFileIDs(pathIDs);
    size_t stop = 0;
    for (; stop < pathIDs.size(); ++stop)
    {
        const int32_t classID = file->GetClassID(pathIDs[stop]);
        if (Object::IsDerivedFromClassID(classID, LevelGameManager::kClassID))
        {
            if (m_Mode != LevelLoadMode::Additive || classID == kLightmapSettingsClassID)
                readList.push_back(pathIDs[stop]);
        }
        else if (!Object::IsDerivedFromClassID(classID, GlobalGameManager::kClassID))
            break;
    }
    // Counted before the ordinary objects are appended, so the first managerCount entries are
    // exactly the managers; Perform cuts its ID list by this.
    managerCount = static_cast<int32_t>(readList.size());
    // Managers stored after the first ordinary object are read like any object.
    readList.insert(readList.end(), pathIDs.begin() + static_cast<std::ptrdiff_t>(stop), pathIDs.end());
    return readList;
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    if (!m_SharedAssetsPath.empty())
    {
        const int32_t preloadDataID = manager.InstanceIDForFileReference(m_SharedAssetsPath, kPreloadDataPathID);
        // An object already in memory is reused; the file is read only when none is found.
        Object* object = Object::FindObjectByInstanceIDLocked(preloadDataID);
        if (object == nullptr)
            object = manager.LoadObjectThreaded(preloadDataID);
        if (Object::IsKindOf(object, PreloadData::kClassID))
        {
            const std::vector<PPtr<Object>>& assets = static_cast<PreloadData*>(object)->m_Assets;
            m_PreloadList.clear();
            for (const PPtr<Object>& asset : assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
    }
    manager.LoadObjectsThreaded(m_PreloadList.data(), static_cast<int32_t>(m_PreloadList.size()));

    if (m_LevelPath.empty())
    {
        // Waiting first means that whoever sees the done flag finds the assets integrated. The
        // flag is raised here because this route has no hand-over.
        manager.WaitForThreadedIntegration();
        SetProgress(1.0f);
        SetDone();
        return;
    }

    // Every shared asset is integrated before any level object is read.
    if (!m_SharedAssetsPath.empty())
        manager.LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false);
    manager.WaitForThreadedIntegration();

    int32_t managerCount = 0;
    const std::vector<int32_t> readList = CollectLevelFilePathIDs(managerCount);
    // Sized before the read, which is given this buffer to fill with one instance ID per entry of
    // readList.
    m_LevelObjectIDs.assign(readList.size(), 0);
    const bool preallocate =
        m_Mode == LevelLoadMode::Replace || m_Mode == LevelLoadMode::Additive || m_Mode == LevelLoadMode::FirstScene;
    if (!readList.empty())
        manager.LoadFileCompletelyThreaded(m_LevelPath, readList.data(), m_LevelObjectIDs.data(),
                                           static_cast<int32_t>(readList.size()), preallocate);
    // The IDs follow readList's order: with 12 objects read and a count of 3, the first 3 IDs are
    // the managers.
    m_LevelManagerIDs.assign(m_LevelObjectIDs.begin(), m_LevelObjectIDs.begin() + managerCount);
    // The last tenth and the done flag are left to IntegrateMainThread.
    SetProgress(0.9f);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    GetLoadingServices().uploadPreparedTextures();
    PersistentManager& manager = GetPersistentManager();
    if (m_LevelPath.empty())
        manager.IntegrateAllThreadedObjects();
    else
    {
        switch (m_Mode)
        {
            case LevelLoadMode::Replace:
                PlayerLoadLevel(m_LevelIndex, m_LevelPath, m_LevelManagerIDs);
                break;
            case LevelLoadMode::Additive:
                // The new objects are integrated before their IDs are passed on. This mode passes
                // every object read from the level, while the other two pass only the managers.
                manager.IntegrateAllThreadedObjects();
                PlayerLoadAdditiveLevel(m_LevelPath, m_LevelObjectIDs);
                break;
            case LevelLoadMode::FirstScene:
                PlayerLoadMainData(m_LevelManagerIDs);
                break;
            default:
                break;
        }
    }
    // Set once the scene call has returned, so a script polling for done does not act on a
    // half-loaded level.
    SetProgress(1.0f);
    SetDone();
}
