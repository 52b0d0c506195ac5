/*
 * Zeroes the matrices explicitly, then sets x to 1 in vectors 4 to 7.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetZero();
    for (int light = 0; light < 4; ++light)
        m_Vectors[BuiltinVector::LightPosition0 + light].x = 1.0f;
}
