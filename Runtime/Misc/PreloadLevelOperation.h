#pragma once
// PreloadLevelOperation: loading a level (its level file and its shared-assets file) as one background operation.
// The loading thread reads the shared assets first (the PreloadData list, then the whole file) and waits until the
// main thread has integrated them, then reads the level file's objects, its level managers first, each file
// object under one fresh range of instance IDs. At the hand-over the main thread replaces (or extends) the scene.
// The same operation loads the first scene and preloads the assets of an asset-bundle entry.

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <cstdint>
#include <string>
#include <vector>

enum class LevelLoadMode : int32_t
{
    /// The level replaces the scene.
    Replace = 0,
    /// The level joins the scene; of its level managers only the lightmap settings are read.
    Additive = 1,
    /// The first scene at start-up, from "mainData".
    FirstScene = 2,
    /// Only the preload list is read (an asset-bundle entry's assets).
    PreloadAssets = 3,
};

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    /// Creates the operation (the caller holds its one reference) and queues it on the loader.
    static PreloadLevelOperation* LoadLevel(const std::string& levelPath, const std::string& sharedAssetsPath,
                                            int32_t levelIndex, LevelLoadMode mode, bool mustCompleteNextFrame);
    /// Queues a read of the listed objects that ends once they are integrated.
    static PreloadLevelOperation* PreloadAssets(std::vector<int32_t> preloadList);
    /// An operation that is done at once and never queued (nothing to preload).
    static PreloadLevelOperation* CreateDone();

    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsIntegration() const override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }

    int32_t GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    LevelLoadMode GetMode() const { return m_Mode; }
    const std::vector<int32_t>& GetLevelManagerIDs() const { return m_LevelManagerIDs; }
    const std::vector<int32_t>& GetLevelObjectIDs() const { return m_LevelObjectIDs; }
    const std::vector<int32_t>& GetPreloadList() const { return m_PreloadList; }

private:
    PreloadLevelOperation() = default;
    /// The level file's objects in the order they are read: level managers, then everything else.
    std::vector<int32_t> CollectLevelFilePathIDs(int32_t& managerCount);

    std::vector<int32_t> m_PreloadList;
    int32_t m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    LevelLoadMode m_Mode = LevelLoadMode::Replace;
    bool m_MustCompleteNextFrame = false;
    std::vector<int32_t> m_LevelManagerIDs;
    std::vector<int32_t> m_LevelObjectIDs;
};
