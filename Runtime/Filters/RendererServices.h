#pragma once
// What the renderers and lightmap settings lend the player loop, loading and primitive creation through their
// service tables. The composition installs them at start-up.

#include <cstdint>

class Object;
namespace Fenra
{
    class Component;
}

/// Fills the renderer operations of the player-loop and loading tables.
void InstallRendererServices();

/// Puts the object (null for none; anything but a material is refused) into the renderer's material slot.
void SetRendererMaterial(Fenra::Component& renderer, int32_t index, Object* material);
