// The vertex channel layout shared by every vertex buffer, and the channel wiring of passes.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(VertexChannelsTest, SizesStridesAndMasks)
{
    // Indexed by channel number, so the entries stand in stream order. Another size for one
    // channel would move the offset of each channel after it.
    const int sizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_EQ(GetVertexChannelSize(static_cast<ShaderChannel>(channel)), sizes[channel]) << "channel " << channel;
    EXPECT_EQ(GetVertexChannelSize(ShaderChannel::None), 0);

    // Mesh files and callers pass these bits as numbers.
    const uint32_t masks[kShaderChannelCount] = {ChannelMask::Vertex,    ChannelMask::Normal,    ChannelMask::Color,
                                                 ChannelMask::TexCoord0, ChannelMask::TexCoord1, ChannelMask::Tangent};
    // Literals instead of 1 << channel: if channels and masks were renumbered together, an
    // expression would follow them and the change would pass unnoticed.
    const uint32_t bits[kShaderChannelCount] = {1, 2, 4, 8, 0x10, 0x20};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        EXPECT_EQ(masks[channel], bits[channel]) << "channel " << channel;
        EXPECT_EQ(ChannelMask::Of(static_cast<ShaderChannel>(channel)), bits[channel]) << "channel " << channel;
    }
    EXPECT_EQ(ChannelMask::All, 0x3Fu);
    // 12 bytes of position plus 8 of uv0 give 20; all six channels give 12 + 12 + 4 + 8 + 8 + 16 =
    // 60.
    EXPECT_EQ(GetVertexStride(ChannelMask::Vertex | ChannelMask::TexCoord0), 20);
    EXPECT_EQ(GetVertexStride(ChannelMask::All), 60);

    VertexBufferData data;
    float positions[9] = {};
    float uvs[6] = {};
    data.channels[0] = positions;
    data.channels[3] = uvs;
    data.vertexCount = 3;
    EXPECT_EQ(GetVertexChannelMask(data), ChannelMask::Vertex | ChannelMask::TexCoord0);
    EXPECT_EQ(CalculateVertexDataSize(data), 60u);
    // Converted to size_t unchecked, -4 * 20 would become an enormous byte count, and the
    // interleaving test below sizes its buffer from this result.
    data.vertexCount = -4;
    EXPECT_EQ(CalculateVertexDataSize(data), 0u) << "a negative count is no vertices";
}

TEST(VertexChannelsTest, InterleavingKeepsChannelOrderWithoutGaps)
{
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t colors[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const float uvs[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    VertexBufferData data;
    data.channels[static_cast<int>(ShaderChannel::Vertex)] = positions;
    data.channels[static_cast<int>(ShaderChannel::Color)] = colors;
    data.channels[static_cast<int>(ShaderChannel::TexCoord0)] = uvs;
    data.vertexCount = 2;

    std::vector<uint8_t> stream(CalculateVertexDataSize(data));
    // The stride is 12 + 4 + 8 = 24, since the absent normal takes no room. An assert, because the
    // loop below steps through the stream by this number.
    ASSERT_EQ(InterleaveVertexChannels(data, stream.data()), 24);
    for (int vertex = 0; vertex < 2; ++vertex)
    {
        // Vertex 1 starts at byte 24, so its colour lies at 36 and its uv0 at 40.
        const uint8_t* v = stream.data() + vertex * 24;
        EXPECT_EQ(std::memcmp(v, positions + vertex * 3, 12), 0) << "position of vertex " << vertex;
        EXPECT_EQ(std::memcmp(v + 12, colors + vertex * 4, 4), 0) << "colour right after the position";
        EXPECT_EQ(std::memcmp(v + 16, uvs + vertex * 2, 8), 0) << "uv0 right after the colour";
    }

    // Where the capabilities ask for it, colours go over with red and blue exchanged.
    gGraphicsCaps.vertexColorsBGRA = true;
    // The first colour is 10, 20, 30, 40 in the source and arrives as 30, 20, 10, 40: green and
    // alpha keep their places. The flag is global, so it is cleared straight after the call to
    // leave other tests unaffected.
    InterleaveVertexChannels(data, stream.data());
    gGraphicsCaps.vertexColorsBGRA = false;
    EXPECT_EQ(stream[12], 30);
    EXPECT_EQ(stream[13], 20);
    EXPECT_EQ(stream[14], 10);
    EXPECT_EQ(stream[15], 40);
}

TEST(ChannelAssignsTest, ChannelNamesAndWiring)
{
    struct Case
    {
        const char* name;
        ShaderChannel channel;
    };
    // Letter case is ignored, a TexCoord without a number means the first set, and an unknown or
    // empty name gives None.
    const Case cases[] = {
        {"Vertex", ShaderChannel::Vertex},       {"NORMAL", ShaderChannel::Normal},
        {"color", ShaderChannel::Color},         {"TexCoord", ShaderChannel::TexCoord0},
        {"texcoord1", ShaderChannel::TexCoord1}, {"Tangent", ShaderChannel::Tangent},
        {"TexCoord2", ShaderChannel::None},      {"", ShaderChannel::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderChannelFromName(c.name), c.channel) << c.name;

    ChannelAssigns channels;
    EXPECT_TRUE(channels.IsDirectlyWired()) << "nothing bound is the usual wiring";
    channels.Bind(ShaderChannel::Color, VertexComponent::Color);
    channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    EXPECT_TRUE(channels.IsDirectlyWired());
    // Source bits are numbered by channel and target bits by component, so the same two bindings
    // read 1 | 4 = 5 here and 2 | 4 = 6 in the target map.
    EXPECT_EQ(channels.GetSourceMap(), ChannelMask::Vertex | ChannelMask::Color);
    EXPECT_EQ(channels.GetTargetMap(), (1u << 1) | (1u << 2));

    // Texture coordinates into texture coordinate 1: legal, but not the usual pair.
    const VertexComponent texCoord1 = static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + 1);
    channels.Bind(ShaderChannel::TexCoord0, texCoord1);
    EXPECT_FALSE(channels.IsDirectlyWired());
    channels.Unbind(texCoord1);
    EXPECT_TRUE(channels.IsDirectlyWired());
    EXPECT_EQ(channels.GetSourceMap(), ChannelMask::Vertex | ChannelMask::Color) << "the unbound source leaves";

    // An unknown source still marks its target.
    channels.Bind(ShaderChannel::None, VertexComponent::Attrib0);
    // A marked target is therefore no proof that a channel feeds it; GetSourceForTarget tells the
    // two cases apart.
    EXPECT_NE(channels.GetTargetMap() & (1u << static_cast<int>(VertexComponent::Attrib0)), 0u);
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Attrib0), ShaderChannel::None);
}
