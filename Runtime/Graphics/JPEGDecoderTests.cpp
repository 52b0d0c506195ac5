// JPEG files into textures, compared with what libjpeg's own decoder makes of the same bytes.

#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/JPEGMemorySource.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    class JPEGDecoderTest : public TextureTest::TextureOwningTest
    {
    protected:
        Texture2D* New() { return NewTexture(); }

        /// The texture's RGB24 rows turned top-down, as a file stores them.
        static std::vector<uint8_t> RowsTopDown(const Texture2D& texture)
        {
            // The rows are taken as tightly packed, 3 bytes per pixel without padding.
            const size_t rowBytes = static_cast<size_t>(texture.GetDataWidth()) * 3;
            std::vector<uint8_t> rows;
            // Runs from the last stored row to the first, because the decoder puts file row 0 into
            // texture row height - 1.
            for (int y = texture.GetDataHeight() - 1; y >= 0; --y)
            {
                const uint8_t* row = texture.GetRawImageData() + y * rowBytes;
                rows.insert(rows.end(), row, row + rowBytes);
            }
            return rows;
        }
    };
} // namespace

TEST_F(JPEGDecoderTest, ColourAndGreyFilesDecodeAsLibjpegDoesRowsFlipped)
{
    // Grey files have one component, which the decoder spreads over three equal bytes, so both
    // kinds end as RGB24.
    for (const int components : {3, 1})
    {
        SCOPED_TRACE(components);
        // 21 x 13 is no multiple of libjpeg's 8 x 8 blocks, so the right and bottom blocks are
        // only partly used. A row of 63 bytes also shows up any row padding.
        const int width = 21;
        const int height = 13;
        const std::vector<uint8_t> jpeg =
            ImageFileTest::WriteJPEG(width, height, components, ImageFileTest::Gradient(width, height, components));
        int expectedWidth = 0;
        int expectedHeight = 0;
        const std::vector<uint8_t> expected = ImageFileTest::ReadJPEGAsRGB(jpeg, expectedWidth, expectedHeight);

        Texture2D* texture = New();
        // Starts with another size and format, so the checks below prove that loading replaces
        // both.
        ASSERT_TRUE(texture->InitTexture(4, 4, TexFormat::ARGB32, 0, 1));
        ASSERT_TRUE(LoadJPEGIntoTexture(*texture, jpeg.data(), jpeg.size()));
        EXPECT_EQ(texture->GetTextureFormat(), TexFormat::RGB24);
        ASSERT_EQ(texture->GetDataWidth(), width);
        ASSERT_EQ(texture->GetDataHeight(), height);
        EXPECT_EQ(RowsTopDown(*texture), expected);
    }
}

TEST_F(JPEGDecoderTest, AFileCutInHalfLoadsAsLibjpegEndsItEarly)
{
    // Large enough that half the file lies inside the picture's entropy-coded data, past every table.
    const std::vector<uint8_t> jpeg = ImageFileTest::WriteJPEG(128, 128, 3, ImageFileTest::Gradient(128, 128, 3), 98);
    // Guards the premise: in a much smaller file the tables could fill the first half, and the cut
    // would miss the picture data.
    ASSERT_GT(jpeg.size(), 4000u);
    const std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    int width = 0;
    int height = 0;
    // libjpeg's own memory source ends a short file with the same marker.
    const std::vector<uint8_t> expected = ImageFileTest::ReadJPEGAsRGB(half, width, height);
    Texture2D* texture = New();
    ASSERT_TRUE(LoadJPEGIntoTexture(*texture, half.data(), half.size()));
    EXPECT_EQ(RowsTopDown(*texture), expected);
    // Matching libjpeg would prove little if the cut had removed nothing that matters, so the
    // result must also differ from the whole picture.
    EXPECT_NE(RowsTopDown(*texture), ImageFileTest::ReadJPEGAsRGB(jpeg, width, height))
        << "the rows after the cut are not the picture's";
}

TEST_F(JPEGDecoderTest, CMYKAndNonJPEGBytesFail)
{
    // Four components: the header reads well, but DecodeRows takes only 3 or 1 and returns false.
    const std::vector<uint8_t> cmyk = ImageFileTest::WriteJPEG(8, 8, 4, ImageFileTest::Gradient(8, 8, 4));
    // Has no JPEG start marker, so libjpeg's error exit jumps back to the setjmp in DecodeRows.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const std::vector<uint8_t> jpeg = ImageFileTest::WriteJPEG(8, 8, 3, ImageFileTest::Gradient(8, 8, 3));
    // 20 bytes are too few for the start marker and a complete three-component frame header. The
    // source then supplies an end marker, and reading the header fails for want of an image.
    const std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 20);
    for (const std::vector<uint8_t>* bytes : {&cmyk, &png, &headerOnly})
    {
        Texture2D* texture = New();
        ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::ARGB32, 0, 1));
        EXPECT_FALSE(LoadJPEGIntoTexture(*texture, bytes->data(), bytes->size()));
    }
    // Rejected before a decompressor is even created.
    Texture2D* texture = New();
    EXPECT_FALSE(LoadJPEGIntoTexture(*texture, nullptr, 0));
}

TEST_F(JPEGDecoderTest, SidesNoTextureTakesAreRefusedBeforeDecoding)
{
    // One pixel too wide. The height of 1 keeps the file small, and a grey row needs just one byte
    // per pixel.
    const int width = Texture2D::kMaxSide + 1;
    const std::vector<uint8_t> wide = ImageFileTest::WriteJPEG(width, 1, 1, std::vector<uint8_t>(width, 128));
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::RGB24, 0, 1));
    // Byte 11 is the last of the 2 * 2 * 3 bytes and marks the old contents, which a refused file
    // must leave alone.
    texture->GetRawImageData()[11] = 0x5A;
    // Created after the setup, so it records only what the load itself logs.
    ObjectTest::LogRecorder log;
    EXPECT_FALSE(LoadJPEGIntoTexture(*texture, wide.data(), wide.size()));
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetRawImageData()[11], 0x5A);
    // The size check returns false without raising a libjpeg error or reaching
    // PrepareImageFileTarget, so the refusal is silent.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(JPEGMemorySource, ExhaustedDataYieldsAnEndMarkerAndSkipsPastIt)
{
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors;
    // Has to be set before the decompressor is created, because creating it already reports errors
    // through this manager.
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    const uint8_t data[] = {1, 2, 3, 4, 5};
    JPEGMemorySource::Install(&decompressor, data, sizeof(data));
    jpeg_source_mgr* source = decompressor.src;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->next_input_byte, data);
    EXPECT_EQ(source->bytes_in_buffer, sizeof(data));

    source->skip_input_data(&decompressor, 0);
    EXPECT_EQ(source->bytes_in_buffer, 5u) << "nothing to skip";
    // Bytes 1 to 3 are passed over, which leaves 4 and 5 in the buffer.
    source->skip_input_data(&decompressor, 3);
    EXPECT_EQ(*source->next_input_byte, 4);
    // Past the end: the two bytes left, then into the end marker, of which one byte stays.
    source->skip_input_data(&decompressor, 3);
    // Two of the three skipped bytes are 4 and 5, and the third is the marker's leading 0xFF, so
    // its second byte is next.
    ASSERT_EQ(source->bytes_in_buffer, 1u);
    EXPECT_EQ(*source->next_input_byte, JPEG_EOI);
    // The earlier skips stayed inside the data and added no warning, so the count is exactly 1.
    EXPECT_EQ(errors.num_warnings, 1) << "the premature end is warned about";

    // A refill starts a whole new marker, whatever was left of the one before.
    ASSERT_TRUE(source->fill_input_buffer(&decompressor));
    ASSERT_EQ(source->bytes_in_buffer, 2u);
    EXPECT_EQ(source->next_input_byte[0], 0xFF);
    EXPECT_EQ(source->next_input_byte[1], JPEG_EOI);

    // A second install on the same decompressor points the existing manager at the new bytes, so
    // source stays valid.
    JPEGMemorySource::Install(&decompressor, data + 1, 2);
    EXPECT_EQ(decompressor.src, source) << "the manager is reused";
    EXPECT_EQ(source->next_input_byte, data + 1);
    jpeg_destroy_decompress(&decompressor);
}
