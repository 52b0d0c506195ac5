/*
 * Each vertex input has a slot in m_Channels naming the channel that feeds it, and two bit masks
 * and the directly-wired flag summarise that table. Bind adds to the summaries step by step and
 * Merge runs through it. Unbind rebuilds the source mask and the flag from the table, because a
 * removed binding cannot simply be subtracted.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <algorithm>
#include <cctype>

namespace
{
    // In the order of the ShaderChannel values, because the index of a match is cast straight to
    // the enum.
    const char* const s_ChannelNames[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                             "TEXCOORD", "TEXCOORD1", "TANGENT"};
    // Indexed by channel. Normal and Color stand in the opposite order in VertexComponent, so a
    // plain cast would not do; Tangent lands on 5 + 2 = 7, texture coordinate 2.
    const VertexComponent s_DefaultTargets[kShaderChannelCount] = {
        VertexComponent::Vertex,
        VertexComponent::Normal,
        VertexComponent::Color,
        VertexComponent::TexCoord0,
        static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + 1),
        static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + 2),
    };
} // namespace

ShaderChannel ShaderChannelFromName(const std::string& name)
{
    std::string upper = name;
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (upper == s_ChannelNames[channel])
            return static_cast<ShaderChannel>(channel);
    }
    return ShaderChannel::None;
}

VertexComponent GetDefaultTargetForChannel(ShaderChannel channel)
{
    // None is -1 and would index before the table.
    if (channel == ShaderChannel::None)
        return VertexComponent::None;
    return s_DefaultTargets[static_cast<int>(channel)];
}

ChannelAssigns::ChannelAssigns()
{
    // Zeroed slots would read as ShaderChannel::Vertex, so the empty table has to be filled
    // explicitly.
    std::fill(std::begin(m_Channels), std::end(m_Channels), ShaderChannel::None);
}

void ChannelAssigns::Clear()
{
    *this = ChannelAssigns();
}

void ChannelAssigns::Bind(ShaderChannel source, VertexComponent target)
{
    const int index = static_cast<int>(target);
    if (index < 0 || index >= kVertexComponentCount)
        return;
    m_Channels[index] = source;
    m_TargetMap |= 1u << index;
    m_SourceMap |= ChannelMask::Of(source);
    // Tangent to target 7 keeps the flag; Tangent to Attrib0 clears it.
    if (source == ShaderChannel::None || GetDefaultTargetForChannel(source) != target)
        m_DirectlyWired = false;
}

void ChannelAssigns::Unbind(VertexComponent target)
{
    const int index = static_cast<int>(target);
    if (index < 0 || index >= kVertexComponentCount)
        return;
    m_Channels[index] = ShaderChannel::None;
    m_TargetMap &= ~(1u << index);
    // The source may still feed another target.
    m_SourceMap = 0;
    // With TexCoord0 feeding targets 5 and 6, unbinding 6 still leaves bit 3 set through slot 5.
    for (ShaderChannel channel : m_Channels)
        m_SourceMap |= ChannelMask::Of(channel);
    RecalculateIsDirectlyWired();
}

void ChannelAssigns::Merge(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexComponentCount; ++target)
    {
        // Empty slots are skipped so that they do not erase bindings already made here.
        if (other.m_Channels[target] != ShaderChannel::None)
            Bind(other.m_Channels[target], static_cast<VertexComponent>(target));
    }
    m_TargetMap |= other.m_TargetMap;
    m_SourceMap |= other.m_SourceMap;
}

void ChannelAssigns::RecalculateIsDirectlyWired()
{
    m_DirectlyWired = true;
    for (int target = 0; target < kVertexComponentCount; ++target)
    {
        const ShaderChannel source = m_Channels[target];
        if (source != ShaderChannel::None && GetDefaultTargetForChannel(source) != static_cast<VertexComponent>(target))
        {
            m_DirectlyWired = false;
            return;
        }
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           std::equal(std::begin(m_Channels), std::end(m_Channels), std::begin(other.m_Channels));
}
