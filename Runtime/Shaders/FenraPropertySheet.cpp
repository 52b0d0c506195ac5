/*
 * Moves values between a material's saved maps and runtime property sheets. AddNewShaderProperties
 * goes from a shader's defaults into the saved maps and only fills gaps, while
 * AssignDefinedPropertiesTo goes from the saved maps into a sheet and only overwrites names found
 * there. Neither removes an entry, so saved names unknown to the current shader survive both.
 */
#include "Runtime/Shaders/FenraPropertySheet.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include <set>

void FenraPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

void FenraPropertySheet::AddNewShaderProperties(const Tintforge::PropertySheet& defaults)
{
    for (const auto& [name, value] : defaults.GetFloats())
        m_Floats.emplace(name, value);

    // A texture's companions live among the sheet's vectors; they follow the slot's scale and offset instead.
    std::set<const Vector4f*> companions;
    // Companions are recognised by address and not by name, so the set has to be complete before
    // the vector loop and must come from this same sheet.
    for (const auto& [name, entry] : defaults.GetTexEnvs())
    {
        companions.insert(entry.scaleOffset.local);
        companions.insert(entry.texelSize.local);
    }
    for (const auto& [name, value] : defaults.GetVectors())
    {
        if (companions.count(&value) == 0)
            m_Colors.emplace(name, ColorRGBAf(value.x, value.y, value.z, value.w));
    }

    for (const auto& [name, entry] : defaults.GetTexEnvs())
    {
        if (m_TexEnvs.count(name) != 0)
            continue;
        const Matrix4x4f& matrix = entry.texEnv->GetMatrix();
        FenraTexEnv slot;
        // Elements 0 and 5 are the matrix diagonal, 12 and 13 its translation; an identity matrix
        // gives scale 1, 1 and offset 0, 0.
        slot.m_Scale = Vector2f(matrix[0], matrix[5]);
        slot.m_Offset = Vector2f(matrix[12], matrix[13]);
        m_TexEnvs.emplace(name, slot);
    }
}

void FenraPropertySheet::AssignDefinedPropertiesTo(Tintforge::PropertySheet& sheet) const
{
    // Walking the sheet and not the saved map means that a name is written only where it already
    // exists.
    for (const auto& [name, value] : sheet.GetFloats())
    {
        const auto saved = m_Floats.find(name);
        if (saved != m_Floats.end())
            sheet.SetFloat(name, saved->second);
    }
    for (const auto& [name, value] : sheet.GetVectors())
    {
        const auto saved = m_Colors.find(name);
        if (saved != m_Colors.end())
        {
            const ColorRGBAf& c = saved->second;
            sheet.SetVector(name, c.r, c.g, c.b, c.a);
        }
    }
    for (const auto& [name, entry] : sheet.GetTexEnvs())
    {
        const auto saved = m_TexEnvs.find(name);
        if (saved == m_TexEnvs.end())
            continue;
        const FenraTexEnv& slot = saved->second;
        sheet.SetTextureWithPlacement(name, slot.m_Texture.Get(), slot.m_Scale.x, slot.m_Scale.y, slot.m_Offset.x,
                                      slot.m_Offset.y, slot.m_Pivot.x, slot.m_Pivot.y, slot.m_Rotation);
    }
}
