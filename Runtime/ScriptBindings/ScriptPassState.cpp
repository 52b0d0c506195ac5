/*
 * Keeps the last recorded shader and a copy of the channels in two file-level variables, so the
 * pointer given to RecordChannels is not held after the call.
 */
#include "Runtime/ScriptBindings/ScriptPassState.h"

#include "Runtime/Shaders/Shader.h"

namespace
{
    PPtr<Shader> s_Shader;
    ChannelAssigns s_Channels;
} // namespace

void ScriptPassState::RecordShader(PPtr<Shader> shader)
{
    s_Shader = shader;
}

void ScriptPassState::RecordChannels(const ChannelAssigns* channels)
{
    s_Channels = channels != nullptr ? *channels : ChannelAssigns();
}

Shader* ScriptPassState::GetShader()
{
    return s_Shader;
}

const ChannelAssigns& ScriptPassState::GetChannels()
{
    return s_Channels;
}
