#pragma once
// The level switch: which level is loaded, the objects scripts keep across loads, and the mapping from a level
// name or index to its files. When a new level replaces the scene, everything the kept objects reach through
// strong references is protected while the old scene is destroyed; kept game objects that were active are
// active again afterwards and every active game object hears "OnLevelWasLoaded" with the new index.
//
// Level 0 is "mainData", level i "level<i-1>" with the shared assets "sharedassets<i>.assets"; a level that
// arrived in a streamed bundle is "BuildPlayer-<name>" with "BuildPlayer-<name>.sharedAssets".

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Object;

class LevelState
{
public:
    /// Adds the object's instance ID (0 for none) to the kept set.
    void DontDestroyOnLoad(Object* object);
    /// Empties the kept set and makes index the loaded level.
    void Reset(int32_t levelIndex);
    /// Replaces the scene by the level whose objects the loading thread has read.
    void LoadLevel(int32_t levelIndex, const std::string& levelPath, const std::vector<int32_t>& managerIDs);

    int32_t GetLoadedLevel() const { return m_LoadedLevel; }
    const std::set<int32_t>& GetKeptObjects() const { return m_Kept; }

private:
    std::set<int32_t> m_Kept;
    int32_t m_LoadedLevel = -1;
};

LevelState& GetLevelState();

void DontDestroyOnLoad(Object* object);
/// The same for objects scripts made at run time (the player is always playing); nothing for null.
void DontDestroyOnLoadWhilePlaying(Object* object);
void PlayerLoadLevel(int32_t levelIndex, const std::string& levelPath, const std::vector<int32_t>& managerIDs);

/// With levelIndex -1 the level is found by name (a streamed level first, then the build settings); the level
/// must exist in the data folder. False, with an error, when there is none.
bool ResolveLevelPath(const std::string& levelName, int32_t levelIndex, std::string& levelPath,
                      std::string& sharedAssetsPath, int32_t& resolvedIndex);
/// Whether a streamed bundle delivered the level's file ("BuildPlayer-" + name).
bool IsStreamedLevelAvailable(const std::string& levelName);

int32_t GetLoadedLevel();
/// The build-settings name of the loaded level.
std::string GetLoadedLevelName();
int32_t GetLevelCount();
/// The background loader performs or has queued work.
bool IsLoadingLevel();
/// The pause between the steps of a synchronous wait.
void LoadingWaitSleep();
/// Restarts the level clock once a level has loaded. Declared here and defined by the time manager, which sits
/// above the services.
void RestartLevelClock();
