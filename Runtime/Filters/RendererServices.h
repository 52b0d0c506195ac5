#pragma once
// What the renderers and lightmap settings lend loading and primitive creation through their service tables. The
// composition installs them at start-up.

/// Fills the renderer operations of the loading table.
void InstallRendererServices();

/// Lets CreatePrimitive give its shapes the built-in mesh in their mesh filter and the built-in material in their
/// renderer's first slot.
void InstallPrimitiveServices();
