/*
 * Connects the engine's lower layers to the script, rendering and platform code they must reach
 * without including it. InstallPlayerServices stores function pointers in the service tables and
 * hooks of those layers; most point straight at an engine function, while the small adapters here
 * convert types or check for a missing runtime, manager or class first. StartScriptHost then makes
 * sure that the managers scripts depend on exist, and loads assemblies into a script manager that
 * has none.
 */
#include "Runtime/Player/PlayerServices.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/RendererServices.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Misc/ScriptMessageQueue.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/AnimationEventDelivery.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptFieldLocation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptMessageArgumentToManaged.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"

#include <mono/metadata/threads.h>

#include <filesystem>

namespace
{
    MonoBehaviour* AsScript(Object* object)
    {
        // Gives null for an object that is not a script component, so each adapter below tests the
        // result and does nothing for other objects.
        return ObjectCast<MonoBehaviour>(object);
    }

    // Handed out as void* so that the loading code needs no Mono types; AttachThread casts the
    // same pointer back.
    void* CurrentDomain()
    {
        return mono_domain_get();
    }

    void AttachThread(void* domain)
    {
        // Without a domain there is no runtime to attach to, so the thread stays as it is.
        if (domain != nullptr)
            mono_thread_attach(static_cast<MonoDomain*>(domain));
    }

    void DetachThread()
    {
        // A thread that was never attached has no Mono thread object, and detaching it is a no-op.
        if (MonoThread* thread = mono_thread_current())
            mono_thread_detach(thread);
    }

    void CollectGarbage()
    {
        // Collecting up to the highest generation makes this a full collection. The check comes
        // first because the collector may not be called before the runtime has started.
        if (MonoManager::IsRuntimeRunning())
            mono_gc_collect(mono_gc_max_generation());
    }

    void CallDisableMessages(Object* scriptComponent)
    {
        if (MonoBehaviour* script = AsScript(scriptComponent))
            script->CallDisableMessages();
    }

    void RebuildScriptInstance(Object* scriptComponent)
    {
        if (MonoBehaviour* script = AsScript(scriptComponent))
            script->RebuildScriptInstance(nullptr);
    }

    Object* GetScript(Object* scriptComponent)
    {
        MonoBehaviour* script = AsScript(scriptComponent);
        return script != nullptr ? script->GetScript() : nullptr;
    }

    /// The terrain scripts' culling, with the camera's mask as its one argument; nothing without a terrain class.
    void CullAllTerrains(uint32_t cullingMask)
    {
        const MonoManager* scripts = GetMonoManagerPtr();
        MonoMethod* method = scripts != nullptr ? scripts->GetCommonClasses().cullAllTerrains : nullptr;
        if (method == nullptr)
            return;
        // Mono takes a value argument as a pointer to it, so the mask needs a local variable that
        // lives until the call returns. The conversion keeps the bits: a mask with all 32 bits set
        // arrives in the script as -1.
        int32_t mask = static_cast<int32_t>(cullingMask);
        void* arguments[] = {&mask};
        CallStaticMonoMethod(method, arguments);
    }

    // Fills only an empty slot, so a manager that was loaded with the global managers keeps its
    // data. A new one gets its defaults and AfterLoad before the slot makes it visible.
    void EnsureManager(int32_t slot, int32_t classID)
    {
        if (GetGameManager(slot) != nullptr)
            return;
        Object* manager = Object::CreateByClassID(classID);
        manager->Reset();
        manager->AfterLoad(AfterLoadMode::Default);
        SetGameManager(slot, manager);
    }

    void ReleasePooledRenderTextures()
    {
        // The pool may not exist yet, or no longer, when loading asks for this; then there is
        // nothing to release.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
    }

    // A grid font without its own texture draws from its material's main texture.
    Texture* FontMaterialMainTexture(Object& material)
    {
        const Material* fontMaterial = ObjectCast<Material>(&material);
        return fontMaterial != nullptr ? fontMaterial->GetTexture(FastPropertyName("_MainTex")) : nullptr;
    }

    // Queued messages reach the scripts with their argument made managed.
    bool SendQueuedMessageToScripts(Fenra::GameObject& gameObject, const char* name,
                                    const ScriptMessageArgument& argument)
    {
        return SendMessageToScripts(gameObject, name, ScriptMessageArgumentToManaged(argument));
    }
} // namespace

namespace
{
    // The player reads its data from "<bundle>/Data", its base directory.
    std::string BundlePath()
    {
        // Takes the parent of the base directory: "/game/Data" gives "/game".
        return std::filesystem::path(GetBaseDirectory()).parent_path().string();
    }
} // namespace

// Only stores pointers and runs the installers of other subsystems, so it belongs before any code
// that calls through these tables. The loading and neighbour tables are filled in place through
// references, while the folder queries and reload routines are built as local structs and handed
// over whole.
void InstallPlayerServices()
{
    ApplicationFolderQueries folders;
    folders.bundlePath = &BundlePath;
    folders.documentsFolder = &GetDocumentsFolder;
    folders.cachesFolder = &GetCachesFolder;
    SetApplicationFolderQueries(folders);

    LoadingServices& loading = GetLoadingServices();
    loading.getCurrentDomain = &CurrentDomain;
    loading.attachThread = &AttachThread;
    loading.detachThread = &DetachThread;
    loading.collectGarbage = &CollectGarbage;
    loading.callDisableMessages = &CallDisableMessages;
    loading.rebuildScriptInstance = &RebuildScriptInstance;
    loading.getScript = &GetScript;
    loading.resetInput = &ResetInput;
    loading.uploadPreparedTextures = &Texture2D::ProcessPendingUploads;
    loading.releasePooledRenderTextures = &ReleasePooledRenderTextures;
    loading.resetGrabTextures = &Tintforge::ResetGrabTextures;
    loading.releaseRenderTextureSurfaces = &RenderTexture::ReleaseAll;
    loading.flushTextMeshCache = &TextMeshGenerator2::Flush;
    loading.seedParticleRandom = &ParticleRandom::SeedAll;
    SetFontMaterialTextureLookup(&FontMaterialMainTexture);

    ReloadResourceRoutines reload;
    reload.reloadAllTextures = &Texture::ReloadAllTextures;
    reload.reloadAllShaders = &Shader::ReloadAllShaders;
    reload.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
    SetReloadResourceRoutines(reload);
    GetNeighbourServices().setAnisoFilteringMode = &Texture::SetAnisoFilteringMode;
    GetNeighbourServices().setMasterTextureLimit = &Texture::SetMasterTextureLimit;

    GetNeighbourServices().setPlayerPause = &SetPlayerPause;
    // The screen's sleep timeout is the system's idle-dimming switch.
    GetNeighbourServices().getScreenCanDarken = &GetScreenCanDarken;
    GetNeighbourServices().setScreenCanDarken = &SetScreenCanDarken;
    InstallRenderManagerServices();
    InstallRendererServices();
    RenderManager::SetInvokeRenderObjectScripts(&InvokeRenderObjectScripts);
    InstallSceneCulling();
    loading.flushCullingScene = &FlushAllCullers;
    GetCameraRenderServices().cullAllTerrains = &CullAllTerrains;
    InstallAnimationEventDelivery();
    InstallScriptFieldLocation();
    // Queued script messages go through this one hook; setting it again replaces the receiver for
    // all of them.
    SetSendMessageToScriptsFunction(&SendQueuedMessageToScripts);
    InstallPrimitiveServices();
}

// May be called again: slots that are filled are left alone, and a script manager that already
// knows its assemblies ends the call early, so nothing is loaded twice.
void StartScriptHost(const std::string& dataFolder)
{
    EnsureManager(ManagerSlot::kDelayedCallManager, DelayedCallManager::kClassID);
    EnsureManager(ManagerSlot::kNotificationManager, NotificationManager::kClassID);

    // The script manager comes with the global managers; one made with defaults knows no assemblies yet, so it
    // takes those of the data folder.
    EnsureManager(ManagerSlot::kMonoManager, MonoManager::kClassID);
    MonoManager* scripts = GetMonoManagerPtr();
    if (scripts == nullptr || scripts->KnowsAssemblies())
        return;
    // A missing engine assembly is only warned about, so the player goes on without scripts. Other
    // results of the load are not reported here.
    if (scripts->LoadAssembliesOfFolder(dataFolder + "/Managed") == AssemblyLoadResult::EngineAssemblyMissing)
        FENRA_WARNING("The data folder has no Managed/FenraEngine.dll: no script runs");
}
