#pragma once
// Vertex channels of meshes and the vertex inputs of a pass, and which channel feeds which input.
//
// A mesh stores up to six channels (ShaderChannel); bit c of a channel mask stands for channel c. A pass reads
// them through targets (VertexComponent): the fixed inputs position, colour and normal, texture coordinates 0 to 7
// and generic attributes. ChannelAssigns records the wiring of one pass or program; the vertex buffers set up their
// attributes from it.

#include <cstdint>
#include <string>

enum class ShaderChannel : int8_t
{
    None = -1,
    Vertex = 0,
    Normal = 1,
    Color = 2,
    TexCoord0 = 3,
    TexCoord1 = 4,
    Tangent = 5,
};

constexpr int kShaderChannelCount = 6;

/// Bits of a channel mask.
namespace ChannelMask
{
    constexpr uint32_t Vertex = 1u << 0;
    constexpr uint32_t Normal = 1u << 1;
    constexpr uint32_t Color = 1u << 2;
    constexpr uint32_t TexCoord0 = 1u << 3;
    constexpr uint32_t TexCoord1 = 1u << 4;
    constexpr uint32_t Tangent = 1u << 5;
    constexpr uint32_t All = (1u << kShaderChannelCount) - 1;

    constexpr uint32_t Of(ShaderChannel channel)
    {
        return channel == ShaderChannel::None ? 0u : 1u << static_cast<int>(channel);
    }
} // namespace ChannelMask

/// The inputs of a pass. Bit t of a target mask stands for target t.
enum class VertexComponent : int8_t
{
    None = 0,
    Vertex = 1,
    Color = 2,
    Normal = 3,
    /// Written in shader text as "TexCoord"; never wired to an attribute.
    TexCoord = 4,
    TexCoord0 = 5, // 5..12: texture coordinates 0 to 7
    TexCoord7 = 12,
    Attrib0 = 13, // 13..28: generic attributes 0 to 15
    Attrib15 = 28,
};

constexpr int kVertexComponentCount = 29;

/// The channel for "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1" or "TANGENT", compared upper-cased;
/// None for any other name.
ShaderChannel ShaderChannelFromName(const std::string& name);

class ChannelAssigns
{
public:
    ChannelAssigns();

    /// The target reads the source. A pair other than the usual one (position from positions, texture coordinate
    /// 0 from the first UV set, and so on) makes the wiring unfit for sharing by source mask alone.
    void Bind(ShaderChannel source, VertexComponent target);
    void Unbind(VertexComponent target);
    /// Binds every source that `other` binds to the same target, and takes every bit of its two masks (a target
    /// bound to an unknown source keeps its target bit).
    void Merge(const ChannelAssigns& other);
    /// Nothing bound, and fit for sharing again.
    void Clear();

    ShaderChannel GetSourceForTarget(VertexComponent target) const { return m_Channels[static_cast<int>(target)]; }
    uint32_t GetTargetMap() const { return m_TargetMap; }
    /// The channels the pass reads.
    uint32_t GetSourceMap() const { return m_SourceMap; }
    /// Every binding is the usual pair: the source mask alone describes the wiring, so vertex array objects may
    /// be shared by it.
    bool IsDirectlyWired() const { return m_DirectlyWired; }

    bool operator==(const ChannelAssigns& other) const;

private:
    void RecalculateIsDirectlyWired();

    uint32_t m_TargetMap = 0;
    uint32_t m_SourceMap = 0;
    ShaderChannel m_Channels[kVertexComponentCount];
    bool m_DirectlyWired = true;
};

/// The target a channel feeds when nothing else is said: position, normal, colour, texture coordinates 0, 1 and 2.
VertexComponent GetDefaultTargetForChannel(ShaderChannel channel);
