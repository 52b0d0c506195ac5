#pragma once
// The values of the built-in shader parameters, stored in the order of their name tables.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BuiltinShaderParamValues
{
public:
    /// All zero, except the x of the four light positions, which is 1.
    BuiltinShaderParamValues();

    const Vector4f& GetVector(BuiltinVector param) const { return m_Vectors[static_cast<int>(param)]; }
    const Vector4f& GetVector(int index) const { return m_Vectors[index]; }
    void SetVector(BuiltinVector param, const Vector4f& value) { m_Vectors[static_cast<int>(param)] = value; }
    void SetVector(int index, const Vector4f& value) { m_Vectors[index] = value; }

    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    void SetMatrix(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }

    TextureID GetTexture(int index) const { return m_Textures[index]; }
    void SetTexture(int index, TextureID value) { m_Textures[index] = value; }

private:
    Vector4f m_Vectors[static_cast<int>(BuiltinVector::Count)];
    Matrix4x4f m_Matrices[static_cast<int>(BuiltinMatrix::Count)];
    TextureID m_Textures[kBuiltinTextureCount];
};

/// vector + offset, for the per-light and per-unit runs (LightColor0 + 2 is the colour of light 2).
constexpr int operator+(BuiltinVector param, int offset)
{
    return static_cast<int>(param) + offset;
}
