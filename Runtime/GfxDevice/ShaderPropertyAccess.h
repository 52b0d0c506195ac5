#pragma once
// How GPU programs reach the values of shader properties.
//
// Program uniforms are resolved to property indices once, when a program is created; each draw then reads the
// values by index from the pass's property sheet. Built-in indices (0x40000000 + vector, 0x80000000 + matrix,
// 0xC0000000 + texture, in the order of the built-in name tables) read the device's built-in values. Every other
// index belongs to the material system, which installs its property-name registry and sheet lookups here; until it
// does, such names have no index and read as zero.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

namespace Tintforge
{
    class PropertySheet;
} // namespace Tintforge

namespace ShaderPropertyIndex
{
    constexpr int32_t kNone = -1;
    constexpr uint32_t kBuiltinVector = 0x40000000u;
    constexpr uint32_t kBuiltinMatrix = 0x80000000u;
    constexpr uint32_t kBuiltinTexture = 0xC0000000u;
    constexpr uint32_t kKindMask = 0xC0000000u;

    constexpr int32_t Make(uint32_t kind, int index)
    {
        return static_cast<int32_t>(kind | static_cast<uint32_t>(index));
    }
    constexpr uint32_t KindOf(int32_t property)
    {
        return static_cast<uint32_t>(property) & kKindMask;
    }
    constexpr int IndexOf(int32_t property)
    {
        return static_cast<int>(static_cast<uint32_t>(property) & ~kKindMask);
    }
} // namespace ShaderPropertyIndex

/// The material system's side. Every entry may be null.
struct ShaderPropertyAccess
{
    /// The interned index of a name that is not built in.
    int32_t (*propertyIndex)(const char* name) = nullptr;
    float (*getFloat)(const Tintforge::PropertySheet* sheet, int32_t property) = nullptr;
    Vector4f (*getVector)(const Tintforge::PropertySheet* sheet, int32_t property) = nullptr;
    Matrix4x4f (*getMatrix)(const Tintforge::PropertySheet* sheet, int32_t property) = nullptr;
    /// Resolves the texture property through the sheet and binds it on the texture unit.
    void (*applyTexture)(const Tintforge::PropertySheet* sheet, int32_t property, int unit) = nullptr;
    /// The sheet of values every pass can read.
    const Tintforge::PropertySheet* (*getGlobalSheet)() = nullptr;
};

void SetShaderPropertyAccess(const ShaderPropertyAccess& access);

/// Built-in names give their built-in index, other names what the material system says; kNone without it.
int32_t GetShaderPropertyIndex(const char* name);
/// The tagged index of a built-in name (an alias gives its target's); kNone for every other name.
int32_t GetBuiltinShaderPropertyIndex(const char* name);
float GetProgramFloat(const Tintforge::PropertySheet* sheet, int32_t property);
Vector4f GetProgramVector(const Tintforge::PropertySheet* sheet, int32_t property);
Matrix4x4f GetProgramMatrix(const Tintforge::PropertySheet* sheet, int32_t property);
void ApplyProgramTexture(const Tintforge::PropertySheet* sheet, int32_t property, int unit);
/// Null until the material system supplies one.
const Tintforge::PropertySheet* GetGlobalPropertySheet();
