#pragma once
// The pass that scripts activated last with Material.SetPass: the shader it belongs to and the vertex channels it
// reads. Renderer.Render and the draw-now calls draw with it; without one they refuse to draw. It starts empty and
// is only replaced, never cleared. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

class Shader;

namespace ScriptPassState
{
    /// The shader is recorded first: a pass that fails to apply still leaves its shader as the current one.
    void RecordShader(PPtr<Shader> shader);
    /// Null for a pass that did not apply.
    void RecordChannels(const ChannelAssigns* channels);

    /// Null until a pass was set, or when its shader was destroyed since.
    Shader* GetShader();
    /// Empty channels when the last pass did not apply.
    const ChannelAssigns& GetChannels();
} // namespace ScriptPassState
