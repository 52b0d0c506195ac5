/*
 * Decides which mesh channel may feed which vertex component and records accepted pairs in a
 * binding table. BindChannel consults the rule only when asked to validate; otherwise the pair is
 * bound as given.
 */
#include "Runtime/Shaders/Tintforge/ChannelBindings.h"

#include "Runtime/Shaders/Tintforge/ShaderErrors.h"

#include <string>

namespace Tintforge
{
    bool IsAllowedChannelBinding(ShaderChannel source, VertexComponent target)
    {
        const int to = static_cast<int>(target);
        // Tested before the source because generic attributes take any channel. The range check
        // relies on Attrib0 to Attrib15 being consecutive enum values.
        if (to >= static_cast<int>(VertexComponent::Attrib0) && to <= static_cast<int>(VertexComponent::Attrib15))
            return true;
        switch (source)
        {
            case ShaderChannel::Vertex:
                return target == VertexComponent::Vertex;
            case ShaderChannel::Normal:
                return target == VertexComponent::Normal;
            case ShaderChannel::Color:
                return target == VertexComponent::Color;
            // These three may feed any texture coordinate slot, so Tangent to TexCoord7 passes
            // while Tangent to Normal fails.
            case ShaderChannel::TexCoord0:
            case ShaderChannel::TexCoord1:
            case ShaderChannel::Tangent:
                return to >= static_cast<int>(VertexComponent::TexCoord) &&
                       to <= static_cast<int>(VertexComponent::TexCoord7);
            default:
                return false;
        }
    }

    void BindChannel(ChannelBindings& table, ShaderChannel source, VertexComponent target, bool validate,
                     ShaderErrors& errors)
    {
        if (validate && !IsAllowedChannelBinding(source, target))
        {
            errors.AddError("Invalid channel binding (" + std::to_string(static_cast<int>(source)) + " to " +
                                std::to_string(static_cast<int>(target)) + ")",
                            0);
            // A rejected pair leaves the table as it was.
            return;
        }
        table.Bind(source, target);
    }
} // namespace Tintforge
