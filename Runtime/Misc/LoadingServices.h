#pragma once
// Operations of other subsystems that loading, the level switch, the unused-asset collection and unloading
// call: the script host, textures and fonts, the graphics device, particles and renderers, culling, lightmaps,
// the on-screen keyboard and the GUI. Each owner installs its functions at start-up; until then the defaults
// below hold: every call does nothing, the managed runtime has no domain and no script component has a script.

#include <cstdint>

class Object;

/// A table because loading sits below the script host and the scene systems it calls back into.
struct LoadingServices
{
    // [SECTION] Script host
    /// The managed domain of the calling (main) thread; handed to the loading thread when it starts.
    void* (*getCurrentDomain)();
    /// The loading thread enters the managed runtime with the domain when it starts, and leaves it at its end.
    void (*attachThread)(void* domain);
    void (*detachThread)();
    /// A full collection of the managed heap.
    void (*collectGarbage)();
    /// Script components (class 114): the disable messages before an unattached one is deleted, the rebuild of a
    /// managed instance that did not survive a collection, and the script asset a component runs.
    void (*callDisableMessages)(Object* scriptComponent);
    void (*rebuildScriptInstance)(Object* scriptComponent);
    Object* (*getScript)(Object* scriptComponent);

    // [SECTION] Textures, fonts, device
    /// Uploads the textures the loading thread prepared.
    void (*uploadPreparedTextures)();
    void (*flushTextMeshCache)();
    /// Releases the device surfaces of every render texture.
    void (*releaseRenderTextureSurfaces)();
    /// The render-buffer manager gives back its pooled textures.
    void (*releasePooledRenderTextures)();
    /// Grab passes hand the textures they hold back to the pool before the scene goes.
    void (*resetGrabTextures)();
    /// Forgets the device's shadow of its state.
    void (*invalidateDeviceState)();

    // [SECTION] Scene systems
    /// One step of every particle emitter and an update of every renderer whose transform changed.
    void (*updateSceneAfterLoad)();
    /// Seeds the particle system's four random generators.
    void (*seedParticleRandom)(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
    /// Empties the culling scene's pending work.
    void (*flushCullingScene)();
    /// The hidden identity transform of static batching.
    void (*destroyStaticBatchTransform)();
    void (*hideKeyboard)();
    /// The platform's reset of pending input before a scene loads.
    void (*resetInput)();

    // [SECTION] Lightmaps
    /// The number of lightmaps a lightmap-settings object holds.
    int32_t (*getLightmapCount)(Object* lightmapSettings);
    /// Appends the lightmaps of source to target (the target keeps at most 254).
    void (*appendLightmaps)(Object* target, Object* source);
    /// Raises a lightmapped renderer's index (below 254) by offset; other objects are left alone.
    void (*shiftLightmapIndex)(Object* object, int32_t offset);
};

/// The installed operations; owners assign their members.
LoadingServices& GetLoadingServices();
/// Puts every operation back to its default (tests use this).
void ResetLoadingServices();
