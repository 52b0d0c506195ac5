#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
    ShaderPropertyAccess s_Access;

    const BuiltinShaderParamValues* GetBuiltinValues()
    {
        GfxDevice* device = GetGfxDevicePointer();
        return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
    }

    bool IsBuiltin(int32_t property, uint32_t kind)
    {
        return property != ShaderPropertyIndex::kNone && ShaderPropertyIndex::KindOf(property) == kind;
    }
} // namespace

void SetShaderPropertyAccess(const ShaderPropertyAccess& access)
{
    s_Access = access;
}

int32_t GetBuiltinShaderPropertyIndex(const char* name)
{
    // Vectors before matrices before textures; no name is in two tables.
    int index = 0;
    if (FindBuiltinVector(name, &index))
        return ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinVector, index);
    if (FindBuiltinMatrix(name, &index))
        return ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinMatrix, index);
    if (FindBuiltinTexture(name, &index))
        return ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinTexture, index);
    return ShaderPropertyIndex::kNone;
}

int32_t GetShaderPropertyIndex(const char* name)
{
    const int32_t builtin = GetBuiltinShaderPropertyIndex(name);
    if (builtin != ShaderPropertyIndex::kNone)
        return builtin;
    return s_Access.propertyIndex != nullptr ? s_Access.propertyIndex(name) : ShaderPropertyIndex::kNone;
}

Vector4f GetProgramVector(const Tintforge::PropertySheet* sheet, int32_t property)
{
    if (IsBuiltin(property, ShaderPropertyIndex::kBuiltinVector))
    {
        const BuiltinShaderParamValues* values = GetBuiltinValues();
        const Vector4f* value = values != nullptr ? values->FindVector(property) : nullptr;
        return value != nullptr ? *value : Vector4f();
    }
    if (property == ShaderPropertyIndex::kNone || s_Access.getVector == nullptr)
        return Vector4f();
    return s_Access.getVector(sheet, property);
}

float GetProgramFloat(const Tintforge::PropertySheet* sheet, int32_t property)
{
    if (IsBuiltin(property, ShaderPropertyIndex::kBuiltinVector))
        return GetProgramVector(sheet, property).x;
    if (property == ShaderPropertyIndex::kNone || s_Access.getFloat == nullptr)
        return 0.0f;
    return s_Access.getFloat(sheet, property);
}

Matrix4x4f GetProgramMatrix(const Tintforge::PropertySheet* sheet, int32_t property)
{
    if (IsBuiltin(property, ShaderPropertyIndex::kBuiltinMatrix))
    {
        const BuiltinShaderParamValues* values = GetBuiltinValues();
        const int index = ShaderPropertyIndex::IndexOf(property);
        if (values != nullptr && index < static_cast<int>(BuiltinMatrix::Count))
            return values->GetMatrix(index);
        return Matrix4x4f();
    }
    // Only ordinary names reach the sheets: a built-in vector or texture name in a matrix slot (shader text can
    // put one there) reads the identity rather than a matrix table it does not index.
    if (ShaderPropertyIndex::KindOf(property) != 0 || s_Access.getMatrix == nullptr)
        return Matrix4x4f();
    return s_Access.getMatrix(sheet, property);
}

void ApplyProgramTexture(const Tintforge::PropertySheet* sheet, int32_t property, int unit)
{
    // The material system resolves every name, built-in textures included (their environments are the shader
    // library's and fall back to the sheets and the defaults when they hold no texture).
    if (s_Access.applyTexture != nullptr)
        s_Access.applyTexture(sheet, property, unit);
}

const Tintforge::PropertySheet* GetGlobalPropertySheet()
{
    return s_Access.getGlobalSheet != nullptr ? s_Access.getGlobalSheet() : nullptr;
}
