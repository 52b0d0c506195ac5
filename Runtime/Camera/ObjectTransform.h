#pragma once
// Loading an object's world matrix into the graphics device, with the normal treatment and winding its transform
// needs.

#include "Runtime/Math/Matrix4x4.h"

/// Transform-type bits as transforms report them.
namespace TransformType
{
    constexpr int UniformScale = 2;
    constexpr int NonUniformScale = 4;
    /// Mirrored: an odd number of negative scale factors.
    constexpr int OddNegativeScale = 8;
} // namespace TransformType

/// The device's world matrix becomes matrix. Uniform scale rescales normals, non-uniform scale normalizes them,
/// and a mirrored transform flips the front-face winding.
void SetupObjectTransform(const Matrix4x4f& matrix, int transformType);
