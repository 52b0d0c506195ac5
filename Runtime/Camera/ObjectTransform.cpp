#include "Runtime/Camera/ObjectTransform.h"

#include "Runtime/GfxDevice/GfxDevice.h"

void SetupObjectTransform(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    const int scale = transformType & (TransformType::UniformScale | TransformType::NonUniformScale);
    NormalizationMode normalization = NormalizationMode::None;
    if ((scale & TransformType::NonUniformScale) != 0)
        normalization = NormalizationMode::Normalize;
    else if (scale == TransformType::UniformScale)
        normalization = NormalizationMode::Rescale;
    device.SetNormalizationBackface(normalization, (transformType & TransformType::OddNegativeScale) != 0);
}
