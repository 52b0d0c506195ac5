/*
 * Takes the player from a data folder to a running first scene, drives its frames and pauses, and
 * shuts it down. Start-up is split around the shell's window: the first half loads the settings
 * and the second makes the device, reads the global managers and loads the scene. The halves share
 * the file's statics, so the data folder and the first-scene request set early are still there for
 * the second half. Steps report their own failure and return false, and the two start functions
 * then add the line for the phase that failed. Shutdown asks the scripts first and tears nothing
 * down until they agree or the quit is forced.
 */
#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/LocationService.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineSetup.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/ScriptBindings/ScriptingRandom.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstdio>
#include <string>

namespace
{
    constexpr const char* kMainData = "mainData";
    constexpr const char* kFirstSharedAssets = "sharedassets0.assets";
    constexpr const char* kBuiltinResourcesLogicalPath = "library/fenra default resources";
    constexpr const char* kBuiltinResourcesFile = "fenra default resources";
    // Few cache blocks per file: the player reads each file front to back once.
    constexpr uint32_t kPersistentManagerCacheBlocks = 2;

    // Set only at the very end of StartPlayerWithWindow and cleared by ShutdownPlayer; a cancelled
    // quit leaves it as it was.
    bool s_PlayerStarted = false;
    bool s_GyroscopeAtStartup = false;
    // Owned here from PlayerInitEngineNoGraphics until DeletePersistentManager. It is deleted
    // through the base type, so PersistentManager must keep a virtual destructor.
    PersistentManager* s_PersistentManager = nullptr;
    std::string s_DataFolder;
    PlayerFirstScene s_FirstScene;

    /// The console stays silent until the player settings exist; standard error always tells the user why the
    /// player stopped.
    void ReportStartup(const std::string& text)
    {
        // The text passes through "%s" because it may hold a scene name or an error message, where
        // a percent sign must not be read as a format.
        PrintConsole("%s", text.c_str());
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }

    void ApplyOrientationRules()
    {
        // Both exist only once the first half has loaded the settings; if either is missing, the
        // orientation stays as it is and start-up goes on.
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        ScreenManager* screen = GetScreenManagerPtr();
        if (settings == nullptr || screen == nullptr)
            return;
        // The cast is unchecked, so the screen manager of this player must be a
        // ScreenManagerIPhone.
        auto& handheld = static_cast<ScreenManagerIPhone&>(*screen);
        handheld.SetAllowedOrientation(AutorotationBit::Portrait,
                                       settings->GetAllowedAutorotation(AllowedOrientation::Portrait));
        handheld.SetAllowedOrientation(AutorotationBit::PortraitUpsideDown,
                                       settings->GetAllowedAutorotation(AllowedOrientation::PortraitUpsideDown));
        handheld.SetAllowedOrientation(AutorotationBit::LandscapeRight,
                                       settings->GetAllowedAutorotation(AllowedOrientation::LandscapeRight));
        handheld.SetAllowedOrientation(AutorotationBit::LandscapeLeft,
                                       settings->GetAllowedAutorotation(AllowedOrientation::LandscapeLeft));
        // Requested last, so that a request for automatic rotation finds the four allowed
        // directions already filled in.
        screen->SetRequestedOrientation(DefaultOrientationToRequested(settings->GetDefaultScreenOrientation()));
    }

    bool CreateDeviceForWindow(const PlayerWindow& window)
    {
        if (!window.created)
            return false;
        // Screen and cameras learn the surface size before the device is made, since createDevice
        // may rely on it.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetSize(window.width, window.height);
        if (RenderManager* cameras = GetRenderManagerPtr())
            cameras->SetWindowRect(
                Rectf(0.0f, 0.0f, static_cast<float>(window.width), static_cast<float>(window.height)));
        // Calling an empty std::function throws, so a window without createDevice counts as a
        // failed device instead.
        return window.createDevice && window.createDevice();
    }

    void DeletePersistentManager()
    {
        delete s_PersistentManager;
        // Cleared so that a second call deletes a null pointer, which does nothing.
        s_PersistentManager = nullptr;
    }
} // namespace

// The two landscape settings cross over, so the result is not simply the setting plus one: 1 gives
// 2, but 2 gives 4 and 3 gives 3.
int32_t DefaultOrientationToRequested(int32_t defaultOrientation)
{
    switch (defaultOrientation)
    {
        case 0:
            return ScreenOrientation::Portrait;
        case 1:
            return ScreenOrientation::PortraitUpsideDown;
        case 2:
            return ScreenOrientation::LandscapeRight;
        case 3:
            return ScreenOrientation::LandscapeLeft;
        case 4:
            return ScreenOrientation::AutoRotation;
        default:
            return ScreenOrientation::Unknown;
    }
}

namespace
{
    // The defaults describe scene 0, whose level data sits in "mainData" itself, next to the
    // global managers, and not in a level file of its own.
    struct FirstSceneFiles
    {
        int32_t index = 0;
        std::string levelPath = kMainData;
        std::string sharedAssetsPath = kFirstSharedAssets;
    };

    /// The files of the scene the command line asks for first (the build's first scene unless it names one);
    /// false, reported, when the build holds no scene of that name. Needs the build settings.
    bool FindFirstScene(FirstSceneFiles& files)
    {
        files = FirstSceneFiles();
        if (s_FirstScene.name.empty())
            return true;
        // Matched against the build's scene names as they are; nothing of the name reaches a path unchecked.
        const BuildSettings* buildSettings = GetBuildSettingsPtr();
        // Missing build settings take the same path as an unknown name: both give -1 and end in
        // the report below.
        const int32_t index = buildSettings != nullptr ? buildSettings->GetLevelIndexByName(s_FirstScene.name) : -1;
        // An index above 0 proves that buildSettings is not null. Index 0 needs no path, because
        // its file is "mainData", which PlayerInitEngineNoGraphics has already found.
        const std::string path = index > 0 ? buildSettings->GetLevelPath(index) : std::string();
        if (index < 0 || (index > 0 && (path.empty() || !IsFileCreated(path))))
        {
            ReportStartup(FormatString("StartPlayer: the build holds no scene \"%s\"\n", s_FirstScene.name.c_str()));
            return false;
        }
        if (index > 0)
        {
            files.index = index;
            files.levelPath = path;
            // Scene 3, for example, pairs its level path with "sharedassets3.assets".
            files.sharedAssetsPath = FormatString("sharedassets%d.assets", index);
        }
        return true;
    }
} // namespace

bool StartPlayerBeforeWindow(const std::string& dataFolder)
{
    const std::string managedFolder = AppendPathComponent(dataFolder, "Managed");

    CurrentThread::RecordAsMainThread();
    s_DataFolder = dataFolder;
    // The service tables are filled before the engine starts, because loading and settings code
    // reaches the player through them.
    InstallPlayerServices();
    if (!MonoManager::InitializeDomain({managedFolder}))
    {
        ReportStartup("   mono intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineNoGraphics(dataFolder))
    {
        ReportStartup("   engine intialization failed\n");
        return false;
    }
    ApplyOrientationRules();
    // A first scene the build does not hold stops the player before any window or sound is made.
    FirstSceneFiles first;
    // Only the answer matters here; PlayerLoadFirstLevel looks the files up again when it loads
    // them.
    if (!FindFirstScene(first))
    {
        ReportStartup("   engine intialization failed\n");
        return false;
    }
    return true;
}

bool StartPlayerWithWindow(const PlayerWindow& window)
{
    if (!CreateDeviceForWindow(window))
    {
        ReportStartup("   gfx device intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineGraphics())
    {
        ReportStartup("   gfx intialization failed\n");
        return false;
    }
    // The flag is read only here, so a change after this point starts or stops nothing.
    if (s_GyroscopeAtStartup)
        iPhoneStartDeviceMotion();
    InitializeTouchInput();
    if (!PlayerLoadFirstLevel())
    {
        ReportStartup("   engine intialization failed\n");
        return false;
    }
    // Started after the first scene has loaded, which keeps the loading time out of the first
    // frame's figures.
    GetGfxDevice().GetFrameStats().StartFrameTimer();
    s_PlayerStarted = true;
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder)
{
    // Tested with the full path, as the base directory is not set yet, and before anything is
    // created that would need cleaning up.
    if (!IsFileCreated(AppendPathComponent(dataFolder, kMainData)))
    {
        ReportStartup("No mainData file was found, quitting player!\n");
        return false;
    }
    // Has to exist before the path remap below and before "mainData" is read.
    s_PersistentManager = new PathNamePersistentManager(kPersistentManagerCacheBlocks);
    SetBaseDirectory(dataFolder);
    // The built-in resources sit in the data folder, wherever the command line put it.
    GetPersistentManager().SetPathRemap(kBuiltinResourcesLogicalPath,
                                        AppendPathComponent(dataFolder, kBuiltinResourcesFile));
    // Every file the engine opens is named against the data folder, which the command line gives whole and may
    // place anywhere.

    if (!InitializeEngine())
    {
        ReportStartup("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // An empty string means success. This pass brings in the settings the window depends on;
    // PlayerInitEngineGraphics reads the same file again for all the global managers.
    const std::string error = PreloadGlobalManagers(kMainData);
    if (!error.empty())
    {
        ReportStartup(FormatString("PlayerInitEngineNoGraphics settings: %s\n", error.c_str()));
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ReportStartup("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The script manager among the global managers loads the assemblies as it is read, and maps the engine's
    // classes to their managed ones then: the engine's class table must be known to it before.
    NativeClassTables::FillFromEngine();
    const std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        ReportStartup(FormatString("PlayerInitEngineGraphics: %s\n", error.c_str()));
        return false;
    }
    // Comes after the global managers because it fills in only what they did not bring.
    StartScriptHost(s_DataFolder);
    return true;
}

// Both halves of start-up read this request, so it must be set before StartPlayerBeforeWindow; a
// later change could make the check and the load disagree.
void SetPlayerFirstScene(const PlayerFirstScene& scene)
{
    s_FirstScene = scene;
}

bool PlayerLoadFirstLevel()
{
    // Before the first scene wakes, so that its Awake already draws the seeded sequence.
    if (s_FirstScene.seeded)
        SeedScriptingRandom(s_FirstScene.seed);
    FirstSceneFiles first;
    if (!FindFirstScene(first))
        return false;
    const int32_t index = first.index;
    GetLevelState().Reset(0);
    CollectLevelManagers({});
    // Another scene than the first replaces the empty one, as a script's load would.
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(first.levelPath, first.sharedAssetsPath, index,
                                         index == 0 ? LevelLoadMode::FirstScene : LevelLoadMode::Replace, true);
    // Blocks until the load has finished, so the status read below is final.
    GetPreloadManager().WaitForAllOperations();
    bool loaded = true;
    if (operation != nullptr)
    {
        if (operation->GetStatus() == PreloadManagerOperation::kStatusLoaderFailed)
        {
            ReportStartup(FormatString("PlayerLoadFirstLevel: %s\n", operation->GetStatusMessage().c_str()));
            loaded = false;
        }
        // Gives up this function's reference only after the status and message have been read,
        // since the operation may be gone afterwards.
        operation->Release();
    }
    // Resets the clock even after a failed load, so the time spent loading does not count as game
    // time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
    return loaded;
}

bool SendApplicationQuit(bool forced)
{
    // Without player settings, start-up never got as far as scripts that could be asked, so the
    // quit simply goes on.
    if (GetGameManager(ManagerSlot::kPlayerSettings) == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    // The quit request is raised before the message goes out; a script cancels by withdrawing it,
    // which the GetShouldQuit test below notices.
    if (input != nullptr)
        input->QuitApplication();
    SendMessageToEveryActiveGameObject(kApplicationQuit);
    if (!forced && input != nullptr && !input->GetShouldQuit())
        return false;
    // Reached only when the quit goes ahead; it hands the cursor back visible and unlocked.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetMouseInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

bool ShutdownPlayer(bool cleanupEngine, bool forced)
{
    SetPlayerPauseState(PlayerPause::kPaused);
    if (!SendApplicationQuit(forced))
    {
        SetPlayerPauseState(PlayerPause::kRunning);
        return false;
    }
    DeletePreloadManager();
    // Saved after the quit message, so preferences that scripts write in "OnApplicationQuit" are
    // kept.
    PlayerPrefs::Sync();
    if (cleanupEngine)
    {
        // The engine goes before the script runtime, so its objects can still let go of their
        // managed side while the runtime lives.
        ShutdownEngine();
        MonoManager::CleanupRuntime();
        // The runtime's last finalizers queued what they held; what needs no runtime can still be freed.
        ManagedReleaseQueue::DrainPlainMemory();
    }
    ShutdownPlatformInput();
    DeletePersistentManager();
    s_PlayerStarted = false;
    return true;
}

void QuitPlayer()
{
    // The result can be ignored: with forced set, SendApplicationQuit has no path that returns
    // false.
    ShutdownPlayer(true, true);
}

void PausePlayer(bool pause)
{
    SetPlayerPause(pause ? PlayerPause::kPaused : PlayerPause::kRunning);
    PlayerPrefs::Sync();
}

bool RunPlayerFrame()
{
    if (GetPlayerPause() != PlayerPause::kRunning)
        return false;
    PlayerLoop(false, true);
    // Read after the loop, so a quit requested during this frame takes effect at its end and not
    // one frame later.
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->GetShouldQuit())
        return false;
    QuitPlayer();
    return true;
}

void UpdatePlayerInput()
{
    if (GetPlayerPause() != PlayerPause::kRunning)
        return;
    UpdateLocationService();
    iPhoneUpdateDeviceMotion();
    AdvanceTouchFrame();
}

bool IsPlayerStarted()
{
    return s_PlayerStarted;
}

void SetGyroscopeAtStartup(bool start)
{
    s_GyroscopeAtStartup = start;
}

bool GetGyroscopeAtStartup()
{
    return s_GyroscopeAtStartup;
}
