#pragma once
// The values of the built-in shader parameters, stored in the order of their name tables: vectors and matrices.
// The built-in textures' environments belong to the shader library (Tintforge::GetBuiltinTexEnv), one set per
// device.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BuiltinShaderParamValues
{
public:
    /// All zero, except the x of the four light positions, which is 1.
    BuiltinShaderParamValues();
    BuiltinShaderParamValues(const BuiltinShaderParamValues&) = delete;
    BuiltinShaderParamValues& operator=(const BuiltinShaderParamValues&) = delete;

    const Vector4f& GetVector(BuiltinVector param) const { return m_Vectors[static_cast<int>(param)]; }
    const Vector4f& GetVector(int index) const { return m_Vectors[index]; }
    /// The value a tagged property index of a built-in vector names; null for every other index.
    const Vector4f* FindVector(int32_t property) const
    {
        const int index = ShaderPropertyIndex::IndexOf(property);
        if (ShaderPropertyIndex::KindOf(property) != ShaderPropertyIndex::kBuiltinVector ||
            index >= static_cast<int>(BuiltinVector::Count))
            return nullptr;
        return &m_Vectors[index];
    }
    /// Where a texture's texel-size companion of a built-in name is written.
    Vector4f& GetVectorAddress(int index) { return m_Vectors[index]; }
    void SetVector(BuiltinVector param, const Vector4f& value) { m_Vectors[static_cast<int>(param)] = value; }
    void SetVector(int index, const Vector4f& value) { m_Vectors[index] = value; }

    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    void SetMatrix(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }

private:
    Vector4f m_Vectors[static_cast<int>(BuiltinVector::Count)];
    Matrix4x4f m_Matrices[static_cast<int>(BuiltinMatrix::Count)];
};

/// vector + offset, for the per-light and per-unit runs (LightColor0 + 2 is the colour of light 2).
constexpr int operator+(BuiltinVector param, int offset)
{
    return static_cast<int>(param) + offset;
}
