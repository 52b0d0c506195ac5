/*
 * Pins what a default-constructed GraphicsCaps answers, field by field, so a changed default fails
 * here before it reaches code that reads the capabilities.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

TEST(GraphicsCaps, DefaultsHoldUntilADeviceProbes)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubemapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.shaderLevel, 5);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTextureUnits, 1);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasRGBMLightmaps);
    EXPECT_FALSE(caps.canRenderToTexture);
    EXPECT_TRUE(caps.rendererName.empty());
    // Formats 0 to 12 must be on, 13 and up off; a format added at the end is expected off.
    for (int format = 0; format < TexFormat::kCount; ++format)
        EXPECT_EQ(caps.textureFormatSupported[format], format <= 12) << "texture format " << format;
    // Index 7 is the one render texture format on by default.
    for (int format = 0; format < RenderTexFormat::kCount; ++format)
        EXPECT_EQ(caps.renderTextureFormatSupported[format], format == 7) << "render texture format " << format;
    EXPECT_EQ(caps.gles20.maxVertexAttribs, 0);
}
