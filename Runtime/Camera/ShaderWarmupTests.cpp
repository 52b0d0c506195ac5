// Shader warm-up on the headless device: every keyword variant of every pass drawn once, the global keywords and
// matrices left as they were, and the console line.

#include "Runtime/Camera/ShaderWarmup.h"

#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    // Installed as the console query while the warm-up runs, so that its line reaches the captured
    // output.
    bool WarmupConsoleReady()
    {
        return true;
    }

    /// A programmable pass whose vertex program has a variant for each of the two keywords.
    std::string TwoVariantShader(const std::string& name)
    {
        // Both subprograms use this same source; their keywords alone make them two entries in the
        // program list.
        const std::string program = "#ifdef VERTEX\n"
                                    "attribute vec4 _glesVertex;\n"
                                    "uniform mat4 glstate_matrix_mvp;\n"
                                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "void main() { gl_FragColor = vec4(1.0); }\n"
                                    "#endif\n";
        // The second pass has no program and takes the fixed-function path, so one such shader
        // gives 2 + 1 = 3 combinations.
        return "Shader \"" + name + "\" {\n SubShader {\n  Pass { Program \"vp\" {\n" +
               "   SubProgram { Keywords { \"LIGHTMAP_OFF\" } \"!!GLES\n" + program + "\" }\n" +
               "   SubProgram { Keywords { \"LIGHTMAP_ON\" } \"!!GLES\n" + program + "\" }\n  } }\n" +
               "  Pass { Color (1,0,0,1) }\n }\n}\n";
    }

    class ShaderWarmupTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // Without a device no shader world is made; the reset in TearDown then has nothing to
            // do.
            if (m_Device != nullptr)
                m_Shaders = std::make_unique<ShaderTest::ShaderWorld>();
        }
        void TearDown() override
        {
            // The shaders go first, while the device they were made on still exists.
            m_Shaders.reset();
            GLES20DeviceTest::TearDown();
        }

        /// The warm-up with what it printed to the console.
        ShaderWarmupCounts Warmup(std::string& console)
        {
            SetConsoleReadyQuery(&WarmupConsoleReady);
            // Forgotten before the capture starts and again after it ends, so that a stream chosen
            // on one side is not used on the other.
            LogInternal::ForgetConsoleStream();
            ::testing::internal::CaptureStdout();
            const ShaderWarmupCounts counts = WarmupAllShaders();
            console = ::testing::internal::GetCapturedStdout();
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
            return counts;
        }

        std::unique_ptr<ShaderTest::ShaderWorld> m_Shaders;
    };
} // namespace

TEST_F(ShaderWarmupTest, EveryVariantOfEveryPassIsDrawnOnceAndTheLineCountsThem)
{
    m_Shaders->MakeFromText(TwoVariantShader("Test/Two Variants"));
    m_Shaders->MakeFromText("Shader \"Test/Plain\" { SubShader { Pass { Color (0,1,0,1) } } }");
    // A mask other than zero, so that keywords merely cleared after the warm-up would fail the
    // check below.
    GetGlobalShaderKeywords().SetMask(0x5);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    m_Device->SetViewMatrix(view);
    // Cleared last, so the draw count below holds the warm-up's draws and nothing from the set-up.
    m_Device->GetFrameStats().ClearCounters();

    std::string console;
    const ShaderWarmupCounts counts = Warmup(console);
    // The warm-up counts all loaded shaders, so this also requires that ShaderWorld brings none of
    // its own.
    EXPECT_EQ(counts.shaders, 2);
    // Two variants of the programmable pass, one draw of each fixed-function pass.
    EXPECT_EQ(counts.combinations, 4);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 4) << "each combination is drawn";
    // Finding the text at position 0 makes this a prefix check; the seconds that follow differ
    // from run to run.
    EXPECT_EQ(console.rfind("Shader warmup: 2 shaders 4 combinations ", 0), 0u) << console;
    EXPECT_EQ(console.back(), '\n');
    EXPECT_EQ(GetGlobalShaderKeywords().GetMask(), 0x5u) << "the keywords are restored";
    // The translation sits in column 3, so (1, 2, 3) is read from rows 0 to 2 of it.
    const Matrix4x4f& restored = *m_Device->GetViewMatrix();
    EXPECT_EQ(restored.Get(0, 3), 1.0f) << "the view matrix is restored";
    EXPECT_EQ(restored.Get(1, 3), 2.0f);
    EXPECT_EQ(restored.Get(2, 3), 3.0f);
}
