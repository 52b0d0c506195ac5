#pragma once
// Which mesh channel feeds which vertex input of a pass: the "Bind" statements of "BindChannels" blocks and of
// sub-programs. The table is the device's own (ChannelAssigns); this adds the rules the language puts on it.

#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Tintforge
{
    class ShaderErrors;

    using ChannelBindings = ChannelAssigns;

    /// Whether a "BindChannels" block may feed `source` (None for an unknown name) to `target`: anything to a
    /// generic attribute, position, normal and colour to their own input, the texture coordinate sets and the
    /// tangent to any texture coordinate.
    bool IsAllowedChannelBinding(ShaderChannel source, VertexComponent target);

    /// Binds `source` to `target`. With `validate`, a refused pair adds "Invalid channel binding (s to t)" at line 0
    /// and leaves the table as it was.
    void BindChannel(ChannelBindings& table, ShaderChannel source, VertexComponent target, bool validate,
                     ShaderErrors& errors);
} // namespace Tintforge
