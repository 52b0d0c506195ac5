// A scene with a GUI texture, from text sources to pixels: the builder writes the element's fields as authored and
// the loaded element draws its texture, tinted, over its inset rectangle with its borders.
//
// The build runs in a child process, as the material content tests do, so that its worker threads end with it.

#include "Runtime/Camera/RenderLayers/GUIDrawTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // The position (0.5, 0.5) anchors the element at the centre of the target and the scale is 0,
    // so its size comes from m_PixelInset alone: on 64 x 64 it starts at 32 - 16 = 16 and 32 - 8 =
    // 24 and is 32 by 16. The four borders differ, so two swapped ones show.
    const char* const kTextureScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Badge"
    m_Component: [{first: 4, second: 2}, {first: 131, second: 3}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
    m_LocalPosition: {x: 0.5, y: 0.5, z: 0}
    m_LocalScale: {x: 0, y: 0, z: 1}
  - class: GUITexture
    id: 3
    m_GameObject: 1
    m_Texture: 4
    m_Color: {r: 0.25, g: 0.5, b: 0.5, a: 0.5}
    m_PixelInset: {x: -16, y: -8, width: 32, height: 16}
    m_LeftBorder: 2
    m_RightBorder: 3
    m_TopBorder: 4
    m_BottomBorder: 1
  - class: Texture2D
    id: 4
    m_Name: "Plain"
    import: Textures/Plain.png
    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 1, m_MipBias: 0, m_WrapMode: 1}
)";

    std::string PlainPNG()
    {
        ImageFileTest::PNGFile file;
        file.width = 4;
        file.height = 4;
        file.colorType = PNG_COLOR_TYPE_RGBA;
        // Sixteen equal opaque pixels: wherever the element samples the texture, borders included,
        // it reads 200, so the expected colour depends on the tint alone.
        for (int i = 0; i < 16; ++i)
            file.samples.insert(file.samples.end(), {200, 200, 200, 255});
        const std::vector<uint8_t> bytes = ImageFileTest::WritePNG(file);
        return std::string(bytes.begin(), bytes.end());
    }

    // True only when the child exits with 0; what it wrote is appended to `messages` in either
    // case. The parent drains the pipe before it waits, because a child with more text than the
    // pipe holds would block in write and never exit.
    bool BuildInChild(const TemporaryFolder& sources, const TemporaryFolder& data, std::string& messages)
    {
        int channel[2];
        if (pipe(channel) != 0)
            return false;
        // A failed fork gives -1 and takes the parent's path: with the write end closed the read
        // ends at once, and `child > 0` makes the result false without a wait.
        const pid_t child = fork();
        if (child == 0)
        {
            close(channel[0]);
            std::string text;
            const bool built = ContentTest::BuildData(sources, data, text);
            const ssize_t written = write(channel[1], text.data(), text.size());
            // _exit skips the exit handlers and stdio buffers copied from the test process. A text
            // that was not written whole counts as a failed build.
            _exit(built && written == static_cast<ssize_t>(text.size()) ? 0 : 1);
        }
        // While the parent holds its own copy of the write end, read would never report the end of
        // the pipe.
        close(channel[1]);
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(channel[0], buffer, sizeof(buffer))) > 0)
            messages.append(buffer, static_cast<size_t>(count));
        close(channel[0]);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
} // namespace

class GUITextureContentTest : public GLES20DrawTest
{
protected:
    void SetUp() override
    {
        ObjectTest::StartClassRegistry();
        ContentTest::WriteTree(m_Sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                           {"Scene.yaml", kTextureScene},
                                           {"Textures/Plain.png", PlainPNG()}});
        std::string messages;
        // The fork comes before the base class sets up drawing, so the child inherits none of it.
        // A failure here ends SetUp and keeps the test body from running.
        ASSERT_TRUE(BuildInChild(m_Sources, m_Data, messages)) << messages;
        EXPECT_EQ(messages, "");
        GLES20DrawTest::SetUp();
        if (IsSkipped())
            return;
        Tintforge::InitializeShaderLibrary();
        InitializeBuiltinTextures();
        m_World = std::make_unique<GUIDrawTest::World>();
    }
    // This also runs after a SetUp that stopped early, hence the check of m_Device. Loaded objects
    // and the world go before the base class takes the device down.
    void TearDown() override
    {
        m_File.reset();
        m_World.reset();
        if (m_Device != nullptr)
            CleanupBuiltinTextures();
        GLES20DrawTest::TearDown();
    }

    TemporaryFolder m_Sources;
    TemporaryFolder m_Data;
    std::unique_ptr<GUIDrawTest::World> m_World;
    std::unique_ptr<ContentTest::LoadedObjectFile> m_File;
};

TEST_F(GUITextureContentTest, TheBuiltElementKeepsItsFieldsAndDrawsItsTexture)
{
    m_File = std::make_unique<ContentTest::LoadedObjectFile>(m_Data / "mainData");
    // Get loads the objects one by one; each is told it is loaded before the element is looked up
    // and drawn.
    for (const ObjectTableEntry& entry : m_File->File().GetObjectTable())
    {
        if (Object* object = m_File->Get(entry.pathID))
            object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    }
    GUITexture* element = m_File->FindFirst<GUITexture>();
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->GetTexture(), nullptr);
    EXPECT_EQ(element->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(element->GetPixelInset(), Rectf(-16.0f, -8.0f, 32.0f, 16.0f));
    EXPECT_EQ(element->GetLeftBorder(), 2);
    EXPECT_EQ(element->GetRightBorder(), 3);
    EXPECT_EQ(element->GetTopBorder(), 4);
    EXPECT_EQ(element->GetBottomBorder(), 1);

    m_World->Target(64, 64);
    element->RenderGUIElement(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    // 200 x 0.25 x 2 for red, 200 x 0.5 x 2 for green and blue, over (16, 24)..(48, 40).
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(32, 32), Rgba(100, 200, 200, 255), 2);
    // The first pixel inside the rectangle's corner; the two black ones below lie just outside, at
    // x = 16 - 1 and at y = 24 + 16.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(16, 24), Rgba(100, 200, 200, 255), 2);
    EXPECT_EQ(Pixel(15, 32), Rgba(0, 0, 0, 255));
    EXPECT_EQ(Pixel(32, 40), Rgba(0, 0, 0, 255));
}
