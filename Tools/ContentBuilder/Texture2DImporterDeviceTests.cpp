// An imported picture as the player draws it: the file's top row must reach the top of the screen. The texture is
// made the way the importer makes it (LoadImage on the file's bytes, then written out) and read back as the player
// reads it, then uploaded and drawn over the whole target (a whole build in this process would leave worker threads
// that trip the leak checker's tracer at exit).

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TextureTestSupport.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using GLES20TestSupport::PixelAt;

    class Texture2DImporterDeviceTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            m_Program = std::make_unique<GLES20TestSupport::TextureProgramProvider>();
            ASSERT_TRUE(m_Program->IsValid());
            m_Device->SetDrawProgramProvider(m_Program.get());
        }
        void TearDown() override
        {
            for (Object* object : m_Created)
                Object::DeleteWithAllocator(object);
            m_Created.clear();
            m_Program.reset();
            GLES20DeviceTest::TearDown();
        }

        Texture2D* New()
        {
            Texture2D* texture = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
            texture->Reset();
            m_Created.push_back(texture);
            return texture;
        }

        std::unique_ptr<GLES20TestSupport::TextureProgramProvider> m_Program;
        std::vector<Object*> m_Created;
    };

    /// A PNG of 4 x 4 pixels: the file's top two rows red, the bottom two blue, and its first pixel white, so that a
    /// picture turned upside down or mirrored shows.
    std::vector<uint8_t> TopHalfRedPNG()
    {
        ImageFileTest::PNGFile file;
        file.width = 4;
        file.height = 4;
        for (int i = 0; i < 16; ++i)
        {
            const bool top = i < 8;
            if (i == 0)
                file.samples.insert(file.samples.end(), {255, 255, 255});
            else
                file.samples.insert(file.samples.end(), {uint16_t(top ? 255 : 0), 0, uint16_t(top ? 0 : 255)});
        }
        return ImageFileTest::WritePNG(file);
    }
} // namespace

TEST_F(Texture2DImporterDeviceTest, TheFilesTopRowDrawsAtTheTopOfTheScreen)
{
    const std::vector<uint8_t> png = TopHalfRedPNG();
    Texture2D* imported = New();
    ASSERT_TRUE(imported->LoadImage(png.data(), png.size()));
    std::vector<uint8_t> built;
    ASSERT_TRUE(WriteObjectToMemory(*imported, built, 0));

    Texture2D* loaded = New();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, built, 0));
    loaded->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    ASSERT_TRUE(loaded->IsUploaded());
    EXPECT_EQ(loaded->GetDataHeight(), 4);

    const int size = GLES20TestSupport::kSize;
    const std::vector<uint8_t> pixels =
        GLES20TestSupport::DrawTexture(*m_Device, loaded->GetTextureID(), size, size, false);
    // Read-back rows run bottom-up, as the texture's rows do: row size - 1 is the top of the screen.
    EXPECT_EQ(PixelAt(pixels, size, 2, size - 3), Rgba(255, 255, 255, 255)) << "the file's first pixel, top left";
    EXPECT_EQ(PixelAt(pixels, size, size - 3, size - 3), Rgba(255, 0, 0, 255)) << "top right";
    EXPECT_EQ(PixelAt(pixels, size, 2, size / 2 + 2), Rgba(255, 0, 0, 255)) << "just above the middle";
    EXPECT_EQ(PixelAt(pixels, size, 2, size / 2 - 3), Rgba(0, 0, 255, 255)) << "just below the middle";
    EXPECT_EQ(PixelAt(pixels, size, size - 3, 2), Rgba(0, 0, 255, 255)) << "bottom right";
}
