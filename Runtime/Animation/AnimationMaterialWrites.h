#pragma once
// Where material curves write: the renderer's own copy of a material (made on the first write, so the shared
// material and every other renderer using it stay as they were), through the setter the binding's kind names.

#include <cstdint>

class Material;
class Renderer;

/// The renderer's own copy of its material at the slot; null when the slot is not below its material count.
Material* GetBoundMaterial(Renderer& renderer, int32_t slot);
/// One sampled value, by the kind word of a material binding: a float, one channel of a colour, a texture's
/// rotation, or one of its scale and offset components.
void WriteBoundMaterialValue(Material& material, uint32_t kindWord, float value);
