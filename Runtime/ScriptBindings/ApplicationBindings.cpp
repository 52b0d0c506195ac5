// Bindings of FenraEngine.Application (scripting-api/platform/Application.cs): levels, quitting, folders, versions,
// platform facts and the log hook.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ForcedFailure.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AsyncOperationHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // The version reported to scripts as that of the running engine. GetBuildFenraVersion answers
    // from the build settings instead, so the two can differ and have to be kept in step
    // separately.
    constexpr const char* kEngineVersion = "3.4.0f5";
    // Returned to scripts unchanged by get_platform, so it has to equal the matching member of the
    // managed platform enum.
    constexpr int32_t kThisPlatform = 8;

    // [SECTION] Levels

    MonoObject* Application_LoadLevelAsync(MonoString* name, int32_t index, ScriptingBool additive,
                                           ScriptingBool mustCompleteNextFrame)
    {
        // These three are filled in by the resolver from either the name or the index, and they
        // are meaningful only when it returns true.
        std::string levelPath;
        std::string sharedAssetsPath;
        int32_t resolvedIndex = -1;
        // An unknown level has been reported by the resolver; nothing is queued.
        if (!ResolveLevelPath(MonoStringToStd(name), index, levelPath, sharedAssetsPath, resolvedIndex))
            return nullptr;
        // From here on the resolved index is used, not the one the script passed, so a level asked
        // for by name is loaded with its proper number.
        PreloadLevelOperation* operation = PreloadLevelOperation::LoadLevel(
            levelPath, sharedAssetsPath, resolvedIndex,
            additive != 0 ? LevelLoadMode::Additive : LevelLoadMode::Replace, mustCompleteNextFrame != 0);
        MonoManager* manager = GetMonoManagerPtr();
        // Without a manager there is no class for the handle, and null is passed in its place. The
        // load was already started above, so it does not depend on the handle being made.
        return CreateAsyncOperationHandle(manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr,
                                          operation);
    }

    int32_t Application_get_loadedLevel()
    {
        return GetLoadedLevel();
    }

    MonoString* Application_get_loadedLevelName()
    {
        return MonoStringNewFromStd(GetLoadedLevelName());
    }

    ScriptingBool Application_get_isLoadingLevel()
    {
        return IsLoadingLevel() ? 1 : 0;
    }

    // The upper limit for IsLevelIndex as well, so the count given to scripts agrees with the
    // indices that the streaming calls below accept.
    int32_t Application_get_levelCount()
    {
        return GetLevelCount();
    }

    // Valid indices run from 0 to one less than the count: with three levels, 0, 1 and 2 pass
    // while -1 and 3 fail. With no levels nothing passes.
    bool IsLevelIndex(int32_t index)
    {
        return index >= 0 && index < GetLevelCount();
    }

    // The progress is either complete or nothing, with no value between: a level that exists is
    // fully present, and an index out of range gives 0 without an exception.
    float Application_GetStreamProgressForLevel(int32_t index)
    {
        return IsLevelIndex(index) ? 1.0f : 0.0f;
    }

    // Every level of this player is on the device.
    float Application_GetStreamProgressForLevelByName(MonoString*)
    {
        return 1.0f;
    }

    // Nothing is streamed in on this player, so the count stays at zero even while levels are
    // loading.
    int32_t Application_get_streamedBytes()
    {
        return 0;
    }

    // Uses the same test as the progress call, so a level reported here as loadable is also
    // reported there with a progress of 1.
    ScriptingBool Application_CanStreamedLevelBeLoaded(int32_t index)
    {
        return IsLevelIndex(index) ? 1 : 0;
    }

    ScriptingBool Application_CanStreamedLevelBeLoadedByName(MonoString* name)
    {
        const std::string levelName = MonoStringToStd(name);
        BuildSettings* buildSettings = GetBuildSettingsPtr();
        // The levels of the build are tried first, where -1 means that the name is not among them.
        // A missing build settings object is no failure: the search then rests on the streamed
        // levels alone.
        if (buildSettings != nullptr && buildSettings->GetLevelIndexByName(levelName) != -1)
            return 1;
        return IsStreamedLevelAvailable(levelName) ? 1 : 0;
    }

    // A null or destroyed object is ignored without an exception, unlike the bindings that raise
    // when their target is missing.
    void Application_DontDestroyOnLoad(MonoObject* object)
    {
        if (Object* target = ManagedWrapperToObject(object))
            DontDestroyOnLoadWhilePlaying(target);
    }

    // [SECTION] Running and quitting

    ScriptingBool Application_get_isPlaying()
    {
        return IsApplicationPlaying() ? 1 : 0;
    }

    // This code belongs to the player, so the answer is fixed, as it is for the web player below.
    // Scripts can branch on both without a native state being set up.
    ScriptingBool Application_get_isEditor()
    {
        return 0;
    }

    ScriptingBool Application_get_isWebPlayer()
    {
        return 0;
    }

    int32_t Application_get_platform()
    {
        return kThisPlatform;
    }

    // Passes the request to the input manager, which also holds the way to cancel it. Without that
    // manager the call does nothing.
    void Application_Quit()
    {
        if (InputManager* input = GetInputManagerPtr())
            input->QuitApplication();
    }

    // Has to reach the same input manager that took the quit request, since no quitting state is
    // kept in these bindings.
    void Application_CancelQuit()
    {
        if (InputManager* input = GetInputManagerPtr())
            input->CancelQuitApplication();
    }

    // Ends the process on purpose in the way that the mode selects. The mode is not checked here,
    // and code after this call should not be relied on to run.
    void Application_CommitSuicide(int32_t mode)
    {
        CommitSuicide(mode);
    }

    ScriptingBool Application_get_runInBackground()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        // The && binds tighter than the ?:, so the settings pointer is tested before it is used,
        // and missing settings give 0, meaning that the player does not run in the background.
        return settings != nullptr && settings->GetRunInBackground() ? 1 : 0;
    }

    void Application_set_runInBackground(ScriptingBool runInBackground)
    {
        // Any nonzero value counts as true. The comparison turns the script's boolean into a real
        // bool before it is stored.
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->SetRunInBackground(runInBackground != 0);
    }

    int32_t Application_get_targetFrameRate()
    {
        return GetScriptTargetFrameRate();
    }

    // The rate is stored without a range check, so zero and negative values reach the setter just
    // as the script gave them.
    void Application_set_targetFrameRate(int32_t rate)
    {
        SetScriptTargetFrameRate(rate);
    }

    // The preload manager comes back as a reference, so unlike the settings and input calls there
    // is no missing case to handle. The priority crosses as a plain integer both ways.
    int32_t Application_get_backgroundLoadingPriority()
    {
        return GetPreloadManager().GetThreadPriority();
    }

    void Application_set_backgroundLoadingPriority(int32_t priority)
    {
        GetPreloadManager().SetThreadPriority(priority);
    }

    // [SECTION] Folders, addresses and screenshots

    MonoString* Application_get_dataPath()
    {
        return MonoStringNewFromStd(GetApplicationDataPath());
    }

    MonoString* Application_get_persistentDataPath()
    {
        return MonoStringNewFromStd(GetPersistentDataPath());
    }

    MonoString* Application_get_temporaryCachePath()
    {
        return MonoStringNewFromStd(GetTemporaryCachePath());
    }

    MonoString* Application_get_srcValue()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        // Both branches must have the same type for the ?:, hence the empty std::string. A script
        // gets an empty string here, not null, when there are no settings.
        return MonoStringNewFromStd(settings != nullptr ? settings->GetSrcValue() : std::string());
    }

    MonoString* Application_get_absoluteURL()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return MonoStringNewFromStd(settings != nullptr ? settings->GetAbsoluteURL() : std::string());
    }

    // The name is converted to a native string before the call, so the capture does not depend on
    // the managed string staying alive.
    void Application_CaptureScreenshot(MonoString* fileName)
    {
        CaptureScreenshot(MonoStringToStd(fileName));
    }

    void Application_OpenURL(MonoString* url)
    {
        OpenURL(MonoStringToStd(url));
    }

    // Web security belongs to the web player, so here it is fixed as off, and the host address
    // below is correspondingly empty.
    ScriptingBool Application_get_webSecurityEnabled()
    {
        return 0;
    }

    MonoString* Application_get_webSecurityHostUrl()
    {
        return MonoStringNew("");
    }

    // [SECTION] Versions, language and reachability

    MonoString* Application_get_fenraVersion()
    {
        return MonoStringNew(kEngineVersion);
    }

    // The version stored with the build, as a number, or 0 when there are no build settings. The
    // cast is there because the managed side declares a signed integer.
    int32_t Application_GetBuildFenraVersion()
    {
        BuildSettings* buildSettings = GetBuildSettingsPtr();
        return buildSettings != nullptr ? static_cast<int32_t>(buildSettings->GetNumericVersion()) : 0;
    }

    // Converts a version text with the engine's own parser, so a script can compare the result
    // with GetBuildFenraVersion as numbers instead of comparing texts.
    int32_t Application_GetNumericFenraVersion(MonoString* version)
    {
        return static_cast<int32_t>(GetNumericVersion(MonoStringToStd(version)));
    }

    int32_t Application_get_systemLanguage()
    {
        return GetSystemLanguage();
    }

    // The enum is sent as an integer, so the order of its members must stay the same on the native
    // and managed sides.
    int32_t Application_get_internetReachability()
    {
        return static_cast<int32_t>(GetInternetReachability());
    }

    // There is no host page to call: the text is only logged, as an argument, never as the format.
    void Application_Internal_ExternalCall(MonoString* script)
    {
        FENRA_LOG(FormatString("External Call: %s", MonoStringToStd(script).c_str()));
    }

    // [SECTION] The log hook

    // The log dispatcher's re-entry guard stays set while this runs, so whatever the managed handler logs
    // (its own Debug calls, the report of its exception) is dropped rather than sent round again.
    void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogType type)
    {
        // Messages can be logged before the script runtime has started or after it has stopped.
        // Creating managed strings then would not work, so the message is not forwarded.
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || !MonoManager::IsRuntimeRunning())
            return;
        MonoMethod* callback = manager->GetCommonClasses().callLogCallback;
        if (callback == nullptr)
            return;
        // With a threaded callback this can run on a worker thread that Mono does not know. Such a
        // thread must be attached before it creates the strings below; attaching a thread that is
        // already attached does no harm.
        if (!CurrentThread::IsMainThread())
            mono_thread_attach(mono_get_root_domain());

        // Kept in a local of exactly 32 bits because the invoke reads the value through a pointer.
        int32_t logType = static_cast<int32_t>(type);
        // Mono takes reference arguments as the object pointer itself and value types as a pointer
        // to the value, which explains why the two strings stand bare while logType has an &. The
        // order has to match the managed callback's parameters.
        void* args[] = {MonoStringNewFromStd(message), MonoStringNewFromStd(stackTrace), &logType};
        CallStaticMonoMethod(callback, args);
    }

    // Installs the forwarder or, with null, removes it, so messages cost no managed call while no
    // script listens. The threaded flag is passed on in both cases and tells the log whether other
    // threads may call the hook.
    void Application_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded)
    {
        SetLogCallback(defined != 0 ? ForwardLogToScripts : nullptr, threaded != 0);
    }
} // namespace

// The functions here take no self because the managed methods are static. Overloads are avoided by
// giving the variants that take a name their own ByName entries, since lookup goes by method name.
void RegisterApplicationBindings()
{
    InternalCalls::Register("FenraEngine.Application::LoadLevelAsync", Application_LoadLevelAsync);
    InternalCalls::Register("FenraEngine.Application::get_loadedLevel", Application_get_loadedLevel);
    InternalCalls::Register("FenraEngine.Application::get_loadedLevelName", Application_get_loadedLevelName);
    InternalCalls::Register("FenraEngine.Application::get_isLoadingLevel", Application_get_isLoadingLevel);
    InternalCalls::Register("FenraEngine.Application::get_levelCount", Application_get_levelCount);
    InternalCalls::Register("FenraEngine.Application::GetStreamProgressForLevel",
                            Application_GetStreamProgressForLevel);
    InternalCalls::Register("FenraEngine.Application::GetStreamProgressForLevelByName",
                            Application_GetStreamProgressForLevelByName);
    InternalCalls::Register("FenraEngine.Application::get_streamedBytes", Application_get_streamedBytes);
    InternalCalls::Register("FenraEngine.Application::CanStreamedLevelBeLoaded", Application_CanStreamedLevelBeLoaded);
    InternalCalls::Register("FenraEngine.Application::CanStreamedLevelBeLoadedByName",
                            Application_CanStreamedLevelBeLoadedByName);
    InternalCalls::Register("FenraEngine.Application::DontDestroyOnLoad", Application_DontDestroyOnLoad);
    InternalCalls::Register("FenraEngine.Application::get_isPlaying", Application_get_isPlaying);
    InternalCalls::Register("FenraEngine.Application::get_isEditor", Application_get_isEditor);
    InternalCalls::Register("FenraEngine.Application::get_isWebPlayer", Application_get_isWebPlayer);
    InternalCalls::Register("FenraEngine.Application::get_platform", Application_get_platform);
    InternalCalls::Register("FenraEngine.Application::Quit", Application_Quit);
    InternalCalls::Register("FenraEngine.Application::CancelQuit", Application_CancelQuit);
    InternalCalls::Register("FenraEngine.Application::CommitSuicide", Application_CommitSuicide);
    InternalCalls::Register("FenraEngine.Application::get_runInBackground", Application_get_runInBackground);
    InternalCalls::Register("FenraEngine.Application::set_runInBackground", Application_set_runInBackground);
    InternalCalls::Register("FenraEngine.Application::get_targetFrameRate", Application_get_targetFrameRate);
    InternalCalls::Register("FenraEngine.Application::set_targetFrameRate", Application_set_targetFrameRate);
    InternalCalls::Register("FenraEngine.Application::get_backgroundLoadingPriority",
                            Application_get_backgroundLoadingPriority);
    InternalCalls::Register("FenraEngine.Application::set_backgroundLoadingPriority",
                            Application_set_backgroundLoadingPriority);
    InternalCalls::Register("FenraEngine.Application::get_dataPath", Application_get_dataPath);
    InternalCalls::Register("FenraEngine.Application::get_persistentDataPath", Application_get_persistentDataPath);
    InternalCalls::Register("FenraEngine.Application::get_temporaryCachePath", Application_get_temporaryCachePath);
    InternalCalls::Register("FenraEngine.Application::get_srcValue", Application_get_srcValue);
    InternalCalls::Register("FenraEngine.Application::get_absoluteURL", Application_get_absoluteURL);
    InternalCalls::Register("FenraEngine.Application::CaptureScreenshot", Application_CaptureScreenshot);
    InternalCalls::Register("FenraEngine.Application::OpenURL", Application_OpenURL);
    InternalCalls::Register("FenraEngine.Application::get_webSecurityEnabled", Application_get_webSecurityEnabled);
    InternalCalls::Register("FenraEngine.Application::get_webSecurityHostUrl", Application_get_webSecurityHostUrl);
    InternalCalls::Register("FenraEngine.Application::get_fenraVersion", Application_get_fenraVersion);
    InternalCalls::Register("FenraEngine.Application::GetBuildFenraVersion", Application_GetBuildFenraVersion);
    InternalCalls::Register("FenraEngine.Application::GetNumericFenraVersion", Application_GetNumericFenraVersion);
    InternalCalls::Register("FenraEngine.Application::get_systemLanguage", Application_get_systemLanguage);
    InternalCalls::Register("FenraEngine.Application::get_internetReachability", Application_get_internetReachability);
    InternalCalls::Register("FenraEngine.Application::Internal_ExternalCall", Application_Internal_ExternalCall);
    // Only the switch for the hook is registered. The forwarder itself runs the other way, from
    // native code into the managed callback, so it has no entry here.
    InternalCalls::Register("FenraEngine.Application::SetLogCallbackDefined", Application_SetLogCallbackDefined);
}
