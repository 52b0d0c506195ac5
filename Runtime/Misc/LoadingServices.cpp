/*
 * Holds the one table of functions through which loading reaches other subsystems. It starts with
 * defaults that do nothing or return null or zero, so callers can call a member without testing it
 * first. Owners write their functions through the reference from GetLoadingServices, and
 * ResetLoadingServices overwrites the whole table.
 */
#include "Runtime/Misc/LoadingServices.h"

namespace
{
    void Nothing() {}
    void NothingFor(Object*) {}
    void* NoDomain()
    {
        return nullptr;
    }
    void IgnoreDomain(void*) {}
    Object* NoScript(Object*)
    {
        return nullptr;
    }
    void IgnoreSeeds(uint32_t, uint32_t, uint32_t, uint32_t) {}
    int32_t NoLightmaps(Object*)
    {
        return 0;
    }
    void IgnoreLightmaps(Object*, Object*) {}
    void IgnoreShift(Object*, int32_t) {}

    LoadingServices Defaults()
    {
        // The struct has no member initialisers, so a new member needs a line here; otherwise its
        // pointer is indeterminate.
        LoadingServices services;
        services.getCurrentDomain = NoDomain;
        services.attachThread = IgnoreDomain;
        services.detachThread = Nothing;
        services.collectGarbage = Nothing;
        services.callDisableMessages = NothingFor;
        services.rebuildScriptInstance = NothingFor;
        services.getScript = NoScript;
        services.uploadPreparedTextures = Nothing;
        services.flushTextMeshCache = Nothing;
        services.releaseRenderTextureSurfaces = Nothing;
        services.releasePooledRenderTextures = Nothing;
        services.resetGrabTextures = Nothing;
        services.invalidateDeviceState = Nothing;
        services.updateSceneAfterLoad = Nothing;
        services.seedParticleRandom = IgnoreSeeds;
        services.flushCullingScene = Nothing;
        services.destroyStaticBatchTransform = Nothing;
        services.hideKeyboard = Nothing;
        services.resetInput = Nothing;
        services.getLightmapCount = NoLightmaps;
        services.appendLightmaps = IgnoreLightmaps;
        services.shiftLightmapIndex = IgnoreShift;
        return services;
    }

    // Set up during static initialisation, whose order across source files is not fixed, so owners
    // should install from start-up code and not from static initialisers.
    LoadingServices s_Services = Defaults();
} // namespace

LoadingServices& GetLoadingServices()
{
    return s_Services;
}

void ResetLoadingServices()
{
    // Assigned in place: references obtained earlier stay valid and see the defaults.
    s_Services = Defaults();
}
