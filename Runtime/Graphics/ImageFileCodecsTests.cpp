// Texture2D::LoadImage: which decoder wins, what format and mip chain the texture ends with, and the fallback
// picture for bytes that are no image.

#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    class LoadImageTest : public TextureTest::TextureOwningTest
    {
    protected:
        // Gives the texture a known size, format and mip flag for LoadImage to replace or keep.
        // EXPECT_TRUE is used because a fatal ASSERT cannot stand in a function that returns a
        // value.
        Texture2D* New(int width, int height, TextureFormat format, bool mipMap)
        {
            Texture2D* texture = NewTexture();
            EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap ? Texture2D::kMipMapFlag : 0, 1));
            return texture;
        }

        static std::vector<uint8_t> SolidPNG(int width, int height, uint8_t grey)
        {
            ImageFileTest::PNGFile file;
            file.width = width;
            file.height = height;
            file.colorType = PNG_COLOR_TYPE_GRAY;
            // The bit depth stays at PNGFile's default of 8 and grey has one sample per pixel, so
            // a 6 x 3 picture needs 18 samples.
            file.samples.assign(static_cast<size_t>(width) * height, grey);
            return ImageFileTest::WritePNG(file);
        }
    };
} // namespace

TEST_F(LoadImageTest, APNGMakesTheTextureARGB32AndAJPEGRGB24)
{
    const std::vector<uint8_t> png = SolidPNG(6, 3, 90);
    // The start differs from the picture in both size and format, so the checks below fail if the
    // texture is not re-initialised.
    Texture2D* fromPNG = New(2, 2, TexFormat::RGB24, false);
    EXPECT_TRUE(fromPNG->LoadImage(png.data(), png.size()));
    EXPECT_EQ(fromPNG->GetTextureFormat(), TexFormat::ARGB32);
    EXPECT_EQ(fromPNG->GetDataWidth(), 6);
    // Column 5 of row 2 is the last pixel of the 6 x 3 picture. Grey 90 spreads to all three
    // colours, and alpha is 1 because the file has none.
    EXPECT_EQ(fromPNG->GetPixel(0, 5, 2), ColorRGBAf(90 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1.0f));

    const std::vector<uint8_t> jpeg = ImageFileTest::WriteJPEG(9, 7, 3, ImageFileTest::Gradient(9, 7, 3));
    // The opposite start, ARGB32, shows that the format follows the file and not the texture.
    Texture2D* fromJPEG = New(2, 2, TexFormat::ARGB32, false);
    EXPECT_TRUE(fromJPEG->LoadImage(jpeg.data(), jpeg.size()));
    EXPECT_EQ(fromJPEG->GetTextureFormat(), TexFormat::RGB24);
    EXPECT_EQ(fromJPEG->GetDataHeight(), 7);
}

TEST_F(LoadImageTest, AMipChainIsKeptForAPictureOfAnotherSizeAndRebuilt)
{
    const std::vector<uint8_t> png = SolidPNG(8, 4, 200);
    Texture2D* texture = New(2, 2, TexFormat::ARGB32, true);
    // These checks are fatal because reading level 3 below makes sense only if the chain was kept.
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size()));
    ASSERT_TRUE(texture->HasMipMap());
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1 make four levels; level 3 is a single pixel, which is why one
    // element is enough to read it.
    ASSERT_EQ(texture->GetMipmapCount(), 4);
    // Every level of a solid picture is that colour once the chain is rebuilt (new levels start zeroed).
    std::vector<ColorRGBA32> level(1);
    ASSERT_TRUE(texture->GetPixels32(3, level.data()));
    EXPECT_EQ(level[0], ColorRGBA32(200, 200, 200, 255));
}

TEST_F(LoadImageTest, BytesNeitherDecoderTakesInstallTheQuestionMarkAndReturnFalse)
{
    // Red columns per stored row, bottom row first.
    const std::vector<std::vector<int>> redColumns = {{3, 4}, {3, 4},       {},           {3, 4},
                                                      {4, 5}, {1, 2, 5, 6}, {1, 2, 5, 6}, {2, 3, 4, 5}};
    const uint8_t fourBytes[] = {1, 2, 3, 4};
    // Starts with a mip chain on purpose: a decoded picture would keep it, but the fallback is
    // initialised with no flags, so HasMipMap must turn false.
    Texture2D* texture = New(16, 16, TexFormat::ARGB32, true);
    EXPECT_FALSE(texture->LoadImage(fourBytes, sizeof(fourBytes)))
        << "the picture is there for a download to show, but nothing was decoded";
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::RGB24);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 8);
    EXPECT_FALSE(texture->HasMipMap());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool red = std::find(redColumns[y].begin(), redColumns[y].end(), x) != redColumns[y].end();
            // Rows are packed without padding at 24 bytes each: pixel x = 3 of row 1 starts at
            // byte (8 + 3) * 3 = 33.
            const uint8_t* p = texture->GetRawImageData() + (y * 8 + x) * 3;
            const std::vector<uint8_t> expected =
                red ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{255, 255, 255};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3), expected) << x << ", " << y;
        }
}

TEST_F(LoadImageTest, ACMYKJPEGFallsThroughToPNGAndThenToTheFallback)
{
    // Four components make WriteJPEG store CMYK, a valid JPEG that the decoder refuses because it
    // takes one or three.
    const std::vector<uint8_t> cmyk = ImageFileTest::WriteJPEG(8, 8, 4, ImageFileTest::Gradient(8, 8, 4));
    Texture2D* texture = New(4, 4, TexFormat::ARGB32, false);
    // The PNG decoder is asked alone first, so the false from LoadImage below means that both
    // decoders refused.
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, cmyk.data(), cmyk.size()));
    EXPECT_FALSE(texture->LoadImage(cmyk.data(), cmyk.size()));
    // All 8 x 8 x 3 = 192 bytes must equal the fallback, so nothing of the refused picture may
    // remain.
    EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 8 * 8 * 3),
              std::vector<uint8_t>(GetFallbackImagePixels(), GetFallbackImagePixels() + 8 * 8 * 3));
}
