/*
 * Carries one sampled curve value to a renderer's material. The first function finds the
 * renderer's own copy for a slot; the second splits a binding's kind word into property, channel
 * and kind and calls the matching setter.
 */
#include "Runtime/Animation/AnimationMaterialWrites.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Shaders/Material.h"

Material* GetBoundMaterial(Renderer& renderer, int32_t slot)
{
    // Tested before the copy is requested: slot 1 on a renderer with one material gives null and
    // creates nothing.
    if (slot < 0 || slot >= renderer.GetMaterialCount())
        return nullptr;
    return renderer.GetInstantiatedMaterial(slot);
}

void WriteBoundMaterialValue(Material& material, uint32_t kindWord, float value)
{
    const FastPropertyName property = FastPropertyName::FromIndex(static_cast<int32_t>(BindingPropertyOf(kindWord)));
    // Used by the colour and scale/offset cases only.
    const int channel = static_cast<int>(BindingChannelOf(kindWord));
    switch (BindingKindOf(kindWord))
    {
        case kBindMaterialFloat:
            material.SetFloat(property, value);
            break;
        case kBindMaterialColor:
            material.SetColorIndexed(property, channel, value);
            break;
        case kBindMaterialTextureRotation:
            material.SetTextureRotation(property, value);
            break;
        case kBindMaterialTextureScaleOffset:
            material.SetTextureScaleOffsetComponent(property, channel, value);
            break;
        default:
            break;
    }
}
