#pragma once
// Loading an object's world matrix into the graphics device, with the normal treatment and winding its transform
// needs. The transform-type bits are those of Transform (TransformType::kUniformScale and its siblings).

#include "Runtime/Math/Matrix4x4.h"

class Transform;

/// The device's world matrix becomes matrix. Uniform scale rescales normals, non-uniform scale normalizes them,
/// and a mirrored transform flips the front-face winding.
void SetupObjectTransform(const Matrix4x4f& matrix, int transformType);

/// The same from a transform's renderer matrix and type (under a non-uniform scale that matrix carries no scale).
void SetupObjectTransformFromTransform(const Transform& transform);
