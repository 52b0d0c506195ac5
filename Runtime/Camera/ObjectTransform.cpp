/*
 * Hands an object's world matrix to the graphics device together with the normal treatment and
 * winding that its scale bits ask for. The Transform variant fetches matrix and type bits, then
 * takes the same path.
 */
#include "Runtime/Camera/ObjectTransform.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"

void SetupObjectTransform(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    const int scale = transformType & (TransformType::kUniformScale | TransformType::kNonUniformScale);
    NormalizationMode normalization = NormalizationMode::None;
    // The non-uniform bit is tested first because it decides when both bits are set.
    if ((scale & TransformType::kNonUniformScale) != 0)
        normalization = NormalizationMode::Normalize;
    else if (scale == TransformType::kUniformScale)
        normalization = NormalizationMode::Rescale;
    device.SetNormalizationBackface(normalization, (transformType & TransformType::kOddNegativeScale) != 0);
}

void SetupObjectTransformFromTransform(const Transform& transform)
{
    Matrix4x4f matrix;
    float uniformScale = 1.0f;
    const int32_t type = transform.GetTransformTypeAndMatrix(matrix, uniformScale);
    SetupObjectTransform(matrix, type);
}
