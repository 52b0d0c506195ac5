#pragma once
// Test support for materials: a quad over the whole target drawn through the device's dynamic vertex buffer with
// the channels a pass asked for (positions and the first texture coordinates, UVs 0 to 1).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Tintforge/ChannelBindings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace MaterialTest
{
    inline void DrawFullScreenQuad(GfxDevice& device, const Tintforge::ChannelBindings& channels)
    {
        const float vertices[4][5] = {{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 1}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}};
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* out = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::TexCoord0, 4, 0, DynamicVBOMode::TriangleStrip,
                                     &out, &indices));
        std::memcpy(out, vertices, sizeof(vertices));
        dynamic.ReleaseChunk(4, 0);
        dynamic.DrawChunk(channels, 2);
    }
} // namespace MaterialTest
