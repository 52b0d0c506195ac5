#pragma once
// The fixture of the OpenGL ES 1.1 device tests: a headless ES 1.1 context, the device on it, and every log entry
// of the test. Debug builds report GL errors as assertions, so a test that provokes one fails.

#include "Runtime/GfxDevice/opengles/GLES11CallRecorder.h"
#include "Runtime/GfxDevice/opengles/GLES11TestSupport.h"
#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class GLES11DeviceTest : public ::testing::Test
{
protected:
    struct Entry
    {
        std::string message;
        LogType type;
    };

    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        s_Entries.clear();
        SetLogCallback(&RecordLog, true);
        if (!m_Setup.Create())
            GTEST_SKIP() << "No OpenGL ES 1.1 context can be created on this machine";
        m_Device = m_Setup.device;
        m_Device->SetViewport(0, 0, GLES11TestSupport::kSize, GLES11TestSupport::kSize);
    }

    void TearDown() override
    {
        m_Recorder.reset();
        m_Setup.Destroy();
        // The probe and the tests changed the capabilities; the next test starts from what this one found.
        gGraphicsCaps = m_SavedCaps;
        SetLogCallback(nullptr, false);
        for (const Entry& entry : s_Entries)
            EXPECT_NE(entry.type, LogType::Assert) << entry.message;
    }

    /// Starts recording the device's calls (from an empty record).
    GLES11CallRecorder& RecordCalls()
    {
        m_Recorder.reset();
        m_Recorder = std::make_unique<GLES11CallRecorder>();
        return *m_Recorder;
    }

    int CountLogged(const std::string& text) const
    {
        int count = 0;
        for (const Entry& entry : s_Entries)
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    /// The RGBA bytes of one pixel of the current target.
    std::vector<uint8_t> Pixel(int x, int y)
    {
        std::vector<uint8_t> pixel(4);
        m_Device->CaptureScreenshot(x, y, 1, 1, pixel.data());
        return pixel;
    }

    /// An axis-aligned quad at depth z through immediate mode, with texture coordinates 0..1 on every unit.
    void DrawQuad(float z, const ColorRGBAf& color, float left = -1.0f, float bottom = -1.0f, float right = 1.0f,
                  float top = 1.0f)
    {
        m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
        m_Device->ImmediateNormal(0.0f, 0.0f, 1.0f);
        m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
        const float corners[4][4] = {
            {left, bottom, 0, 0}, {right, bottom, 1, 0}, {right, top, 1, 1}, {left, top, 0, 1}};
        for (const auto& corner : corners)
        {
            m_Device->ImmediateTexCoordAll(corner[2], corner[3]);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }

    static void RecordLog(const std::string& message, const std::string& stackTrace, LogType type)
    {
        s_Entries.push_back({message, type});
    }

    static inline std::vector<Entry> s_Entries;
    GLES11TestSupport::DeviceSetup m_Setup;
    GfxDeviceGLES* m_Device = nullptr;
    std::unique_ptr<GLES11CallRecorder> m_Recorder;
    GraphicsCaps m_SavedCaps;
};
