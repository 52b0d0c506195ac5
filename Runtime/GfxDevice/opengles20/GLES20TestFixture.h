#pragma once
// The fixture of the OpenGL ES 2.0 device tests: a headless context, the device on it, and every log entry of
// the test. Debug builds report GL errors as assertions, so a test that provokes one fails.

#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"
#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GLES20DeviceTest : public ::testing::Test
{
protected:
    struct Entry
    {
        std::string message;
        LogType type;
    };

    void SetUp() override { CreateDevice(GLES20ProbeOptions()); }

    void TearDown() override
    {
        m_Provider.reset();
        m_Setup.Destroy();
        SetLogCallback(nullptr, false);
        for (const Entry& entry : s_Entries)
            EXPECT_NE(entry.type, LogType::Assert) << entry.message;
    }

    void CreateDevice(const GLES20ProbeOptions& options)
    {
        s_Entries.clear();
        SetLogCallback(&Record, true);
        if (!m_Setup.Create(options))
            GTEST_SKIP() << "No OpenGL ES 2.0 context can be created on this machine";
        m_Device = m_Setup.device;
    }

    /// Draws through a vertex-colour program of the test's own.
    void UseColorProgram(GLES20TestSupport::ColorProgramProvider::Output output =
                             GLES20TestSupport::ColorProgramProvider::Output::VertexColor)
    {
        m_Provider = std::make_unique<GLES20TestSupport::ColorProgramProvider>(output);
        ASSERT_TRUE(m_Provider->IsValid());
        m_Device->SetDrawProgramProvider(m_Provider.get());
        m_Device->SetViewport(0, 0, GLES20TestSupport::kSize, GLES20TestSupport::kSize);
    }

    /// An axis-aligned quad in clip space at depth z, in one colour.
    void DrawQuad(float z, const ColorRGBAf& color, float left = -1.0f, float bottom = -1.0f, float right = 1.0f,
                  float top = 1.0f)
    {
        m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
        m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
        m_Device->ImmediateVertex(left, bottom, z);
        m_Device->ImmediateVertex(right, bottom, z);
        m_Device->ImmediateVertex(right, top, z);
        m_Device->ImmediateVertex(left, top, z);
        m_Device->ImmediateEnd();
    }

    /// The RGBA bytes of one pixel of the current target.
    std::vector<uint8_t> Pixel(int x, int y) { return GLES20TestSupport::ReadPixels(*m_Device, x, y, 1, 1); }

    int CountLogged(const std::string& text, LogType type) const
    {
        int count = 0;
        for (const Entry& entry : s_Entries)
            count += entry.type == type && entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    void ForgetLogged() { s_Entries.clear(); }

    static void Record(const std::string& message, const std::string& stackTrace, LogType type)
    {
        s_Entries.push_back({message, type});
    }

    static inline std::vector<Entry> s_Entries;
    GLES20TestSupport::DeviceSetup m_Setup;
    GfxDeviceGLES20* m_Device = nullptr;
    std::unique_ptr<GLES20TestSupport::ColorProgramProvider> m_Provider;
};

inline std::vector<uint8_t> Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return {r, g, b, a};
}

/// What one texture stage of a fixed-function pass gives the device, for tests that apply passes without the
/// material system: an array of these stands for the pass's stage array.
struct TestTextureStage
{
    uint32_t colorWord;
    uint32_t alphaWord;
    ColorRGBAf constant;
    TextureID texture;
};

/// The stage function for TestTextureStage arrays: binds the stage's texture on its unit without coordinate
/// generation and hands back its words and constant.
inline TextureStageValues ApplyTestTextureStage(const Tintforge::TextureStage* stages, int index,
                                                const Tintforge::PropertySheet*)
{
    const TestTextureStage& stage = reinterpret_cast<const TestTextureStage*>(stages)[index];
    GfxDevice& device = GetGfxDevice();
    device.SetTexture(index, stage.texture, TextureDimension::Tex2D);
    device.SetTextureTransform(index, TextureDimension::Tex2D, TexGenMode::None, true, Matrix4x4f());
    TextureStageValues values;
    values.colorCombiner = stage.colorWord;
    values.alphaCombiner = stage.alphaWord;
    values.constantColor = stage.constant;
    return values;
}
