// The clip stack on a real headless OpenGL ES 2.0 device: the projection a repaint loads puts local coordinates
// on the right pixels, and the clip texture with its matrix hides everything outside the clip rectangle.

#include "Runtime/GUI/GUIClip.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{
    using GLES20TestSupport::kSize;

    /// White where the clip texture, sampled through the texture-0 matrix at the vertex position (eye-linear
    /// coordinates under identity world and view), is opaque; nothing is written elsewhere.
    class ClipProgramProvider : public GLES20DrawProgramProvider
    {
    public:
        // Compiles at once, so the device's GL functions must already be loaded. A failed build
        // leaves m_Program at 0 and the matrix table empty; IsValid is how the caller finds out.
        ClipProgramProvider()
        {
            const char* vertex = "attribute vec4 _glesVertex;\n"
                                 "uniform mat4 glstate_matrix_mvp;\n"
                                 "uniform mat4 glstate_matrix_texture0;\n"
                                 "varying vec2 v_uv;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                 "    v_uv = (glstate_matrix_texture0 * _glesVertex).xy;\n"
                                 "}\n";
            // The clip texture holds only alpha 0 and 255 and is point sampled, so a sample is 0
            // or 1 and a threshold of 0.5 tells them apart. Nothing in this class sets "tex": a
            // sampler uniform is 0 after linking, which means unit 0, the unit BindClipMatrix
            // binds.
            const char* fragment = "precision mediump float;\n"
                                   "uniform sampler2D tex;\n"
                                   "varying vec2 v_uv;\n"
                                   "void main()\n"
                                   "{\n"
                                   "    if (texture2D(tex, v_uv).a < 0.5) discard;\n"
                                   "    gl_FragColor = vec4(1.0);\n"
                                   "}\n";
            m_Program = GLES20TestSupport::BuildProgram(vertex, fragment);
            if (m_Program == 0)
                return;
            // Fills the table ApplyForDraw hands to the device: the active mat4 uniforms are
            // looked up by name and registered with their locations. The sampler is an active
            // uniform as well, so the type check has to pass over it.
            GLint count = 0;
            gGLES2.GetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
            for (GLint i = 0; i < count; ++i)
            {
                char name[256] = {};
                GLint size = 0;
                GLenum type = 0;
                gGLES2.GetActiveUniform(m_Program, i, sizeof(name), nullptr, &size, &type, name);
                if (type == GL_FLOAT_MAT4)
                    FindDeviceMatrix(m_Table, name, gGLES2.GetUniformLocation(m_Program, name), 4, 4);
            }
        }

        // Needs the GL function table, hence the check for a provider destroyed after the
        // functions were unloaded. After a failed build the name is 0, which glDeleteProgram
        // ignores.
        ~ClipProgramProvider() override
        {
            if (AreGLES20FunctionsLoaded())
                gGLES2.DeleteProgram(m_Program);
        }

        bool IsValid() const { return m_Program != 0; }

        // The returned pointer refers to a member, so the provider has to outlive every draw made
        // through it.
        const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram*,
                                                   const Tintforge::PropertySheet*) override
        {
            device.BindProgram(m_Program);
            return &m_Table;
        }

    private:
        GLuint m_Program = 0;
        DeviceMatrixParamTable m_Table;
    };

    class GUIClipDeviceTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip inside the base SetUp returns only from that function, so it must be asked
            // for here before anything that needs a device is started.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            Tintforge::InitializeShaderLibrary();
            CreateScreenManager();
            // The screen is as large as the area the tests read back, so one GUI pixel is one
            // pixel of the target and positions can be compared without scaling.
            GetScreenManager().SetSize(kSize, kSize);
            GUIClip::InitializeGUIClip();
        }

        // gtest calls TearDown even when SetUp was skipped; the device check then keeps it from
        // cleaning up systems that were never started. The cleanup calls run in the reverse order
        // of their counterparts in SetUp.
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                // The clip texture lives for the process; tests of one process each start with a new device.
                if (Texture2D* texture = GetGUIClipTexture())
                    Object::DeleteWithAllocator(texture);
                GUIClip::CleanupGUIClip();
                ReleaseScreenManager();
                Tintforge::CleanupShaderLibrary();
            }
            // Both providers go before the base class tears the device down, so that their GL
            // programs are deleted while the functions are still loaded.
            m_Provider.reset();
            m_ClipProgram.reset();
            GLES20DeviceTest::TearDown();
        }

        // Opaque blue, the same colour as kBackground. It differs from the white of a drawn pixel
        // in red and green, so the red byte alone tells whether a pixel was drawn.
        void Clear() { m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 1, 1), 1.0f, 0); }

        /// A quad given in the topmost entry's local coordinates.
        void DrawLocalQuad(float x0, float y0, float x1, float y1)
        {
            // Gives white under the colour program. The clip program ignores vertex colours and
            // writes white itself, so kWhite means "drawn" in both kinds of test.
            m_Device->ImmediateColor(1, 1, 1, 1);
            m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
            m_Device->ImmediateVertex(x0, y0, 0);
            m_Device->ImmediateVertex(x1, y0, 0);
            m_Device->ImmediateVertex(x1, y1, 0);
            m_Device->ImmediateVertex(x0, y1, 0);
            m_Device->ImmediateEnd();
        }

        /// The pixel at (x, y) counted from the top-left corner, as the GUI counts.
        std::vector<uint8_t> GUIPixel(int x, int y) { return Pixel(x, kSize - 1 - y); }

        /// Draws through the clip texture with the clip matrix of the current clip rectangle on unit 0.
        void UseClipTexture()
        {
            m_ClipProgram = std::make_unique<ClipProgramProvider>();
            // An assertion in a helper returns from the helper only; the test body goes on, with
            // the failure recorded.
            ASSERT_TRUE(m_ClipProgram->IsValid());
            m_Device->SetDrawProgramProvider(m_ClipProgram.get());
            InitializeGUIClipTexture();
            Texture2D* texture = GetGUIClipTexture();
            ASSERT_NE(texture, nullptr);
            m_ClipTextureID = texture->GetNativeTextureID();
        }

        // To be called after the Push whose rectangle is wanted, and before drawing: the push
        // writes the built-in matrix, and this takes its value at the time of the call for unit 0.
        // A later push needs another call.
        void BindClipMatrix()
        {
            const int index = FastPropertyName("_GUIClipTextureMatrix").BuiltinIndex();
            m_Device->SetTexture(0, m_ClipTextureID, TextureDimension::Tex2D);
            m_Device->SetTextureTransform(0, TextureDimension::Tex2D, TexGenMode::EyeLinear, false,
                                          m_Device->GetBuiltinParamValues().GetMatrix(index));
        }

        // Owns the program provider. The device is given only the raw pointer, so this must not be
        // reset while draws may still follow.
        std::unique_ptr<ClipProgramProvider> m_ClipProgram;
        TextureID m_ClipTextureID = 0;
    };

    const std::vector<uint8_t> kWhite = {255, 255, 255, 255};
    const std::vector<uint8_t> kBackground = {0, 0, 255, 255};
} // namespace

TEST_F(GUIClipDeviceTest, TheClipTextureIsOpaqueInsideATransparentRing)
{
    InitializeGUIClipTexture();
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::Alpha8);
    // Point filtering keeps the edge of the clip hard, where linear filtering would blend 0 and 1
    // across a texel. Clamping makes coordinates beyond 0..1 read the transparent border; with
    // repeat they would wrap round to opaque texels.
    EXPECT_EQ(texture->GetFilterMode(), static_cast<int32_t>(TextureFilterMode::Point));
    EXPECT_EQ(texture->GetWrapMode(), static_cast<int32_t>(TextureWrapMode::Clamp));
    const uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Alpha8 has one byte per texel, so the index is y * 16 + x. The ring takes 60 of the
            // 256 texels and leaves 14 x 14 opaque.
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            ASSERT_EQ(texels[y * 16 + x], border ? 0 : 255) << x << ", " << y;
        }
    }

    const Tintforge::TexEnv* env = Tintforge::GetGlobalProperties()->GetTexEnv(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(env, nullptr) << "bound in the global sheet";
    EXPECT_EQ(env->GetExplicitTextureID(), texture->GetNativeTextureID());
    EXPECT_EQ(env->GetTexGen(), static_cast<int>(TexGenMode::EyeLinear));
    EXPECT_EQ(env->GetMatrixName(), FastPropertyName("_GUIClipTextureMatrix").index);
    EXPECT_FALSE(env->IsIdentity());

    InitializeGUIClipTexture();
    EXPECT_EQ(GetGUIClipTexture(), texture) << "made once";
}

TEST_F(GUIClipDeviceTest, ARepaintPutsLocalCoordinatesOnScreenPixels)
{
    // The colour program does not sample the clip texture, so this test sees the projection alone.
    // That is why the reset case can show a pixel at (0, 0) although its entry begins at (20, 30).
    UseColorProgram();
    struct Case
    {
        bool reset;
        Vector2f scroll;
        int pixelX; // where local (0, 0) lands, from the top-left corner
        int pixelY;
    };
    // Without a reset the origin is the rectangle's corner plus the scroll: 20 + 3 = 23 and 30 + 4
    // = 34.
    const Case cases[] = {
        {false, Vector2f(0, 0), 20, 30},
        {false, Vector2f(3, 4), 23, 34},
        // A reset entry draws its local origin at the screen's origin (plus the render offset of 0).
        {true, Vector2f(3, 4), 0, 0},
    };
    for (const Case& c : cases)
    {
        // Wipes the pixel of the case before, which would otherwise still be white.
        Clear();
        InputEvent event;
        event.type = InputEventType::Repaint;
        GUIClip::Begin(event, InputEventType::Repaint);
        GUIClip::Push(event, InputEventType::Repaint, Rectf(20, 30, 10, 10), c.scroll, Vector2f(0, 0), c.reset);
        // One unit square has to fill exactly one pixel. The neighbours to the right and below are
        // checked for background, so a wrong scale fails as well as a wrong offset.
        DrawLocalQuad(0, 0, 1, 1);
        const std::string what = "reset " + std::to_string(c.reset) + ", scroll " + std::to_string(c.scroll.x);
        EXPECT_EQ(GUIPixel(c.pixelX, c.pixelY), kWhite) << what;
        EXPECT_EQ(GUIPixel(c.pixelX + 1, c.pixelY), kBackground) << what;
        EXPECT_EQ(GUIPixel(c.pixelX, c.pixelY + 1), kBackground) << what << ": y grows downwards";
        // The viewport stays as large as the whole target and does not shrink to the entry's
        // rectangle.
        int viewport[4];
        m_Device->GetViewport(viewport);
        EXPECT_EQ(viewport[2], kSize);
        EXPECT_EQ(viewport[3], kSize);
        // The root and the group are both still on the stack. End would take off one entry and log
        // an unbalanced pass; this empties the stack silently for the next case.
        GUIClip::EndThroughException();
    }
}

TEST_F(GUIClipDeviceTest, NothingOutsideTheClipRectangleIsDrawn)
{
    UseClipTexture();
    Clear();
    InputEvent event;
    GUIClip::Begin(event, InputEventType::Repaint);
    // Covers x 10 to 30 and y 12 to 28 on the screen. With a width of 20 the matrix scales x by
    // 0.875 / 20 and adds 0.0625, so the pixel centre at local 0.5 falls in texel 1 and the one at
    // -0.5 in texel 0. On the right, 19.5 falls in texel 14 and 20.5 in texel 15.
    GUIClip::Push(event, InputEventType::Repaint, Rectf(10, 12, 20, 16), Vector2f(0, 0), Vector2f(0, 0), false);
    BindClipMatrix();
    // Much larger than the group: only the group's own pixels show.
    DrawLocalQuad(-10, -10, 50, 50);
    for (int y = 0; y < kSize; y += 1)
    {
        for (int x = 0; x < kSize; x += 1)
        {
            // Half-open on both axes: pixel 30 has its centre at 30.5, already outside the right
            // edge.
            const bool inside = x >= 10 && x < 30 && y >= 12 && y < 28;
            ASSERT_EQ(GUIPixel(x, y), inside ? kWhite : kBackground) << x << ", " << y;
        }
    }
}

TEST_F(GUIClipDeviceTest, AnEmptyClipRectangleAtTheOriginShowsNothing)
{
    UseClipTexture();
    struct Case
    {
        Rectf rect;
    };
    // Groups at the screen's corner that are cut to nothing: their visible rectangle starts at local (0, 0).
    const Case cases[] = {{Rectf(0, 0, 0, 0)}, {Rectf(0, 0, 0, 20)}, {Rectf(0, 0, 20, 0)}};
    for (const Case& c : cases)
    {
        Clear();
        InputEvent event;
        GUIClip::Begin(event, InputEventType::Repaint);
        GUIClip::Push(event, InputEventType::Repaint, c.rect, Vector2f(0, 0), Vector2f(0, 0), true);
        // The push hands the device an infinite scale for each empty side and a finite translation.
        const Matrix4x4f& written =
            m_Device->GetBuiltinParamValues().GetMatrix(FastPropertyName("_GUIClipTextureMatrix").BuiltinIndex());
        const float infinity = std::numeric_limits<float>::infinity();
        // Comparing two conditions checks both directions: the scale is infinite for an empty side
        // and must not be infinite for a side of 20.
        EXPECT_EQ(written.Get(0, 0) == infinity, c.rect.width == 0) << c.rect.width << " x " << c.rect.height;
        EXPECT_EQ(written.Get(1, 1) == infinity, c.rect.height == 0) << c.rect.width << " x " << c.rect.height;
        EXPECT_TRUE(std::isfinite(written.Get(0, 3)) && std::isfinite(written.Get(1, 3)));
        BindClipMatrix();
        // Larger than the 20 units of the non-empty sides, so a leak along either axis would show.
        // It starts at local 0, where the infinite scale meets a coordinate of 0.
        DrawLocalQuad(0, 0, 40, 40);
        const std::vector<uint8_t> pixels = GLES20TestSupport::ReadPixels(*m_Device, 0, 0, kSize, kSize);
        int drawn = 0;
        // Four bytes per pixel, of which only red is read: 255 in a drawn pixel, 0 in the
        // background. The whole target is counted, so a stray pixel anywhere fails the case.
        for (size_t at = 0; at < pixels.size(); at += 4)
            drawn += pixels[at] == 255 ? 1 : 0;
        EXPECT_EQ(drawn, 0) << c.rect.width << " x " << c.rect.height;
        GUIClip::EndThroughException();
    }
}
