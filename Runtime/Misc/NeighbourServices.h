#pragma once
// Operations of other subsystems that the settings and screen managers call: the texture system, the render
// manager, the platform's idle timer and the player loop's pause. Each owner installs its function at start-up;
// until then the defaults below hold (the texture and window calls do nothing, the idle timer is a plain flag that
// starts enabled, the pause request does nothing).

#include <cstdint>

/// A table because the settings and screen managers sit below the player, the platform and the systems they reach.
struct NeighbourServices
{
    /// Texture::SetAnisoFilteringMode: the anisotropic filtering mode 0..3 for every texture from now on.
    void (*setAnisoFilteringMode)(int32_t mode);
    /// Texture::SetMasterTextureLimit: the number of top mip levels skipped (0..3); reload applies it at once.
    void (*setMasterTextureLimit)(int32_t limit, bool reload);
    /// RenderManager::SetWindowRect: the window rectangle on-screen cameras divide.
    void (*setWindowRect)(float x, float y, float width, float height);
    /// The idle timer: true lets the screen dim and lock.
    bool (*getScreenCanDarken)();
    void (*setScreenCanDarken)(bool canDarken);
    /// SetPlayerPause: 0 runs the player, other values pause it.
    void (*setPlayerPause)(int32_t pause);
};

/// The installed operations; owners assign their members.
NeighbourServices& GetNeighbourServices();
/// Puts every operation back to its default (tests use this).
void ResetNeighbourServices();
