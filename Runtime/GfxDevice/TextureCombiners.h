#pragma once
// The device object for the texture stages of one fixed-function pass. The stages themselves stay owned by the
// shader pass; the device reads them through the material system's stage routine below.

#include "Runtime/Math/Color.h"

#include <cstdint>

namespace Tintforge
{
    class PropertySheet;
    class TextureStage;
} // namespace Tintforge

struct TextureCombiners
{
    /// Texture units the pass uses.
    int count = 0;
    /// The pass's stage array.
    const Tintforge::TextureStage* stages = nullptr;
};

/// What one stage gives the device when its pass is applied.
struct TextureStageValues
{
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    ColorRGBAf constantColor;
};

/// Binds stage `stageIndex` of the array to texture unit `stageIndex` through the device (SetTexture,
/// SetTextureTransform, SetTextureBias) after resolving its texture against the property sheet, and returns its
/// combiner words and constant colour. The material system installs it.
using ApplyTextureStageFunction = TextureStageValues (*)(const Tintforge::TextureStage* stages, int stageIndex,
                                                         const Tintforge::PropertySheet* properties);

void SetApplyTextureStageFunction(ApplyTextureStageFunction function);
ApplyTextureStageFunction GetApplyTextureStageFunction();

/// What a device checks of a stage when it decides whether it can run the pass: the two combiner words and the
/// dimension code of the stage's texture as the property sheet resolves it (0 when it has none).
struct TextureStageDescription
{
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    int textureDimension = 0;
};

/// Describes stage `stageIndex` without touching the device. The material system installs it.
using DescribeTextureStageFunction = TextureStageDescription (*)(const Tintforge::TextureStage* stages, int stageIndex,
                                                                 const Tintforge::PropertySheet* properties);

void SetDescribeTextureStageFunction(DescribeTextureStageFunction function);
DescribeTextureStageFunction GetDescribeTextureStageFunction();
