/*
 * Covers the do-nothing device from three sides: how GetGfxDevice falls back to it, which values
 * it remembers, and which requests it refuses. Apart from comparing the address of the shared
 * instance, the tests work on local devices, so nothing they set carries over to another test.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Compares bytes, with no tolerance: it suits values that were copied or computed by the same
    // operations, and would tell 0.0 from -0.0.
    bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
    }
} // namespace

TEST(NullGfxDevice, StandsInWhileNoDeviceExists)
{
    // Needs a process without a registered device; one left behind by an earlier test stops this
    // test here.
    ASSERT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetGfxDevicePointer(), nullptr) << "the pointer still tells whether a device that draws exists";
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());

    NullGfxDevice device;
    SetGfxDevice(&device);
    EXPECT_EQ(&GetGfxDevice(), &device) << "a device that exists is the device";
    // Must come before the local device goes out of scope, or the global pointer would be left
    // dangling.
    SetGfxDevice(nullptr);
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());
}

TEST(NullGfxDevice, AnswersBackWhatItWasTold)
{
    NullGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Set before the view on purpose, to show that SetViewMatrix throws it away.
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    EXPECT_TRUE(SameMatrix(*device.GetWorldMatrix(), Matrix4x4f())) << "a new view resets the world matrix";
    // Set again because the view reset it; the product below would otherwise be the view alone.
    device.SetWorldMatrix(world);
    EXPECT_TRUE(SameMatrix(device.GetWorldViewMatrix(), view * world));
    EXPECT_TRUE(SameMatrix(*device.GetViewMatrix(), view));

    device.SetViewport(1, 2, 30, 40);
    int viewport[4] = {};
    device.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 30, 40}));
    device.SetScissorRect(5, 6, 7, 8);
    EXPECT_TRUE(device.IsScissorEnabled());
    device.DisableScissor();
    EXPECT_FALSE(device.IsScissorEnabled());

    device.SetProjectionFlipped(true);
    EXPECT_TRUE(device.IsProjectionFlipped());
    device.EnableFog(FogMode::Linear, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 2.0f, 9.0f, 0.5f);
    EXPECT_EQ(device.GetFogParams().mode, FogMode::Linear);
    device.DisableFog();
    EXPECT_EQ(device.GetFogParams().mode, FogMode::Disabled);

    GfxBlendState blend;
    // A recognisable value, to show that the state object carries the description it was made
    // from.
    blend.renderTargetWriteMask = 5;
    const DeviceBlendState* state = device.CreateBlendState(blend);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->sourceState.renderTargetWriteMask, 5u);
}

TEST(NullGfxDevice, MakesNothingAndReadsNothing)
{
    NullGfxDevice device;
    EXPECT_EQ(device.CreateVBO(), nullptr);
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_FALSE(device.GetDynamicVBO().GetChunk(1, 4, 6, DynamicVBOMode::Triangles, &vertices, &indices));
    // Starts away from 0, so the check below proves that the call wrote it.
    int64_t size = 7;
    EXPECT_EQ(device.CreateRenderColorSurface(1, 4, 4, RenderTexFormat::ARGB32, true, false, false, size), nullptr);
    EXPECT_EQ(size, 0);
    const TextureID texture = device.CreateTextureID();
    const uint8_t texel[4] = {1, 2, 3, 4};
    // A real upload of one texel, after which the id must still be unknown.
    device.UploadTexture2D(texture, TextureDimension::Tex2D, texel, 1, 1, TexFormat::RGBA32, 1, 0, 0);
    EXPECT_FALSE(device.IsValidTextureID(texture));
    uint8_t rgba[4] = {};
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 1, 1, rgba));
    EXPECT_TRUE(device.IsValidState()) << "the player loop keeps running";

    device.ImmediateBegin(GfxPrimitiveType::Triangles);
    // One vertex, fewer than a triangle needs: ImmediateEnd must empty the buffer all the same.
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(device.GetImmediateVertices().empty());
}
