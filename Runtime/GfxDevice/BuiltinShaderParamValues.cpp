#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"

#include "Runtime/Shaders/Tintforge/TexEnv.h"

BuiltinShaderParamValues::BuiltinShaderParamValues()
    : m_TexEnvs(std::make_unique<Tintforge::TexEnv[]>(kBuiltinTextureCount))
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetZero();
    for (int light = 0; light < 4; ++light)
        m_Vectors[BuiltinVector::LightPosition0 + light].x = 1.0f;
}

// Out of line: the environments' type is complete only here.
BuiltinShaderParamValues::~BuiltinShaderParamValues() = default;

Tintforge::TexEnv& BuiltinShaderParamValues::GetTexEnv(int index)
{
    return m_TexEnvs[index];
}

const Tintforge::TexEnv& BuiltinShaderParamValues::GetTexEnv(int index) const
{
    return m_TexEnvs[index];
}

TextureID BuiltinShaderParamValues::GetTexture(int index) const
{
    return m_TexEnvs[index].GetEffectiveTextureID();
}
