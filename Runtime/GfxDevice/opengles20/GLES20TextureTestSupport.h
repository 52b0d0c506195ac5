#pragma once
// Test support for the texture and render-surface code of the OpenGL ES 2.0 device: a program that shows texture
// unit 0 texel for texel, and reading a texture level back by drawing it.

#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <vector>

namespace GLES20TestSupport
{
    /// Draws the 2D texture on unit 0 at the interpolated texture coordinate 0, unlit and unblended.
    class TextureProgramProvider : public GLES20DrawProgramProvider
    {
    public:
        TextureProgramProvider()
        {
            const char* vertex = "attribute vec4 _glesVertex;\n"
                                 "attribute vec4 _glesMultiTexCoord0;\n"
                                 "varying vec2 v_uv;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = _glesVertex;\n"
                                 "    v_uv = _glesMultiTexCoord0.xy;\n"
                                 "}\n";
            const char* fragment = "precision mediump float;\n"
                                   "uniform sampler2D tex;\n"
                                   "varying vec2 v_uv;\n"
                                   "void main() { gl_FragColor = texture2D(tex, v_uv); }\n";
            m_Program = BuildProgram(vertex, fragment);
        }

        ~TextureProgramProvider() override
        {
            if (AreGLES20FunctionsLoaded())
                gGLES2.DeleteProgram(m_Program);
        }

        bool IsValid() const { return m_Program != 0; }

        const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                                   const Tintforge::PropertySheet* properties) override
        {
            device.BindProgram(m_Program);
            return &m_Table;
        }

    private:
        GLuint m_Program = 0;
        DeviceMatrixParamTable m_Table;
    };

    /// Draws the texture over a width x height viewport at the origin with point sampling and reads those pixels
    /// back (bottom row first, RGBA). A texture with mip maps shows the level of that size: level k of a texture
    /// whose level 0 is 2^k times larger.
    inline std::vector<uint8_t> DrawTexture(GfxDeviceGLES20& device, TextureID texture, int width, int height,
                                            bool hasMipMaps)
    {
        device.SetViewport(0, 0, width, height);
        device.SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Point, TextureWrapMode::Clamp, 1,
                                hasMipMaps);
        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device.ImmediateBegin(GfxPrimitiveType::Quads);
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const float* corner : corners)
        {
            device.ImmediateTexCoordAll(corner[0], corner[1]);
            device.ImmediateVertex(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 0.0f);
        }
        device.ImmediateEnd();
        return ReadPixels(device, 0, 0, width, height);
    }

    /// RGBA bytes of one pixel of a pixel array of the given width.
    inline std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
    }
} // namespace GLES20TestSupport
