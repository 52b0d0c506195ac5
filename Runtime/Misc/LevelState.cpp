/*
 * Switches the running scene to another level and answers questions about levels. One LevelState
 * holds the kept instance IDs and the loaded index, while the free functions forward to it or ask
 * the build settings, the persistent manager and the preload manager. ResolveLevelPath turns a
 * name or index into file names. LoadLevel takes a path and works in a strict order: protect what
 * the kept objects reach, destroy the old scene, lift the protection, load the new file,
 * reactivate and notify.
 */
#include "Runtime/Misc/LevelState.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    const char* const kPlayerSourcePath = "Runtime/Misc/Player";
    constexpr double kLoadingWaitSeconds = 0.02;
} // namespace

LevelState& GetLevelState()
{
    static LevelState s_State;
    return s_State;
}

void LevelState::DontDestroyOnLoad(Object* object)
{
    // IDs are stored rather than pointers, so an object destroyed later leaves a stale number and
    // no dangling pointer. Keeping the same object twice leaves one entry.
    m_Kept.insert(object != nullptr ? object->GetInstanceID() : 0);
}

void LevelState::Reset(int32_t levelIndex)
{
    // Only the bookkeeping changes here: objects that were kept stay alive until the next level
    // switch, which no longer protects them.
    m_Kept.clear();
    m_LoadedLevel = levelIndex;
}

void LevelState::LoadLevel(int32_t levelIndex, const std::string& levelPath, const std::vector<int32_t>& managerIDs)
{
    LoadingServices& services = GetLoadingServices();
    services.hideKeyboard();

    std::set<int32_t> protectedIDs;
    for (int32_t instanceID : m_Kept)
    {
        // Destroyed kept objects stay in the set; their lookup fails.
        if (Object* object = InstanceIDToObject(instanceID))
            CollectStrongReferences(*object, protectedIDs);
    }

    // These lists record just what this call changes. An object that already had the flag, or a
    // game object that was already inactive, is in neither list and so comes out of the switch as
    // it went in.
    std::vector<int32_t> flagged;
    std::vector<int32_t> deactivated;
    for (int32_t instanceID : protectedIDs)
    {
        Object* object = InstanceIDToObject(instanceID);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kHideFlagDontSave) == 0)
        {
            // The flag carries the protection into DestroyCurrentScene, which is given no list of
            // kept objects.
            object->SetHideFlags(object->GetHideFlags() | kHideFlagDontSave);
            flagged.push_back(instanceID);
        }
        if (Object::IsKindOf(object, Fenra::GameObject::kClassID))
        {
            Fenra::GameObject& gameObject = *static_cast<Fenra::GameObject*>(object);
            if (gameObject.IsActive())
            {
                deactivated.push_back(instanceID);
                gameObject.Deactivate(DeactivateMode::Normal);
            }
        }
    }

    // Has to come before the scene is destroyed, while the holders of the textures still exist.
    services.resetGrabTextures();
    DestroyCurrentScene();

    for (int32_t instanceID : flagged)
    {
        // Looked up again by ID, since a pointer taken before the destruction could be stale. Only
        // this one bit is cleared; other hide flags stay.
        if (Object* object = InstanceIDToObject(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSave);
    }
    // Set before the file is loaded, so code that asks for the loaded level during the load gets
    // the new index.
    m_LoadedLevel = levelIndex;

    PlayerLoadSceneFile(levelPath, managerIDs);

    for (int32_t instanceID : deactivated)
    {
        Object* object = InstanceIDToObject(instanceID);
        // Class and state are tested afresh after the load, so a game object that something else
        // has already activated is not activated twice.
        if (Object::IsKindOf(object, Fenra::GameObject::kClassID) &&
            !static_cast<Fenra::GameObject*>(object)->IsActive())
            static_cast<Fenra::GameObject*>(object)->Activate();
    }
    // Sent after the reactivation, because only active game objects are addressed and the kept
    // ones must hear it too.
    SendMessageToEveryActiveGameObject(kLevelWasLoaded, MessageData::FromInt(levelIndex));
    services.seedParticleRandom(2, 3, 4, 5);
    // Comes last, so the time spent loading does not count as time in the level.
    RestartLevelClock();
}

void DontDestroyOnLoad(Object* object)
{
    GetLevelState().DontDestroyOnLoad(object);
}

void DontDestroyOnLoadWhilePlaying(Object* object)
{
    // Unlike DontDestroyOnLoad, which records 0 for null, this leaves the kept set untouched.
    if (object != nullptr)
        GetLevelState().DontDestroyOnLoad(object);
}

void PlayerLoadLevel(int32_t levelIndex, const std::string& levelPath, const std::vector<int32_t>& managerIDs)
{
    GetLevelState().LoadLevel(levelIndex, levelPath, managerIDs);
}

bool IsStreamedLevelAvailable(const std::string& levelName)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->PathToFileIndex("BuildPlayer-" + levelName, false) != -1;
}

bool ResolveLevelPath(const std::string& levelName, int32_t levelIndex, std::string& levelPath,
                      std::string& sharedAssetsPath, int32_t& resolvedIndex)
{
    // The outputs are cleared first, so a failed call leaves empty paths and index -1 instead of a
    // caller's old values.
    levelPath.clear();
    sharedAssetsPath.clear();
    resolvedIndex = -1;

    BuildSettings* buildSettings = GetBuildSettingsPtr();
    if (levelIndex == -1)
    {
        if (IsStreamedLevelAvailable(levelName))
        {
            // A streamed level wins over a build-settings level of the same name. For "Forest" the
            // path is "BuildPlayer-Forest", and resolvedIndex stays -1 although the result is
            // true, so callers must not take -1 for failure.
            levelPath = FormatString("BuildPlayer-%s", levelName.c_str());
            sharedAssetsPath = FormatString("BuildPlayer-%s.sharedAssets", levelName.c_str());
            return true;
        }
        levelIndex = buildSettings != nullptr ? buildSettings->GetLevelIndexByName(levelName) : -1;
    }

    const std::string path = buildSettings != nullptr ? buildSettings->GetLevelPath(levelIndex) : std::string();
    // The level must be listed and its file must exist. Index 3 then gives the listed path,
    // "sharedassets3.assets" and a resolved index of 3.
    if (!path.empty() && IsFileCreated(path))
    {
        levelPath = path;
        resolvedIndex = levelIndex;
        sharedAssetsPath = FormatString("sharedassets%d.assets", levelIndex);
        return true;
    }

    // The number in the message is the index after the name lookup, which can differ from the one
    // passed in.
    FENRA_LOG_AT(LogMode::Error, kPlayerSourcePath, __LINE__,
                 FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                              "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                              levelName.c_str(), levelIndex),
                 0);
    return false;
}

int32_t GetLoadedLevel()
{
    return GetLevelState().GetLoadedLevel();
}

std::string GetLoadedLevelName()
{
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    return buildSettings != nullptr ? buildSettings->GetLevelName(GetLoadedLevel()) : std::string();
}

int32_t GetLevelCount()
{
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    return buildSettings != nullptr ? buildSettings->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    PreloadManager* loader = GetPreloadManagerPtr();
    return loader != nullptr && loader->IsLoadingOrQueued();
}

void LoadingWaitSleep()
{
    Thread::Sleep(kLoadingWaitSeconds);
}
