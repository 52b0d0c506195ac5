// PNG files into textures and images into PNG files: every colour type and bit depth written by libpng itself,
// the gamma rule, real icons against libpng's simplified reader, and the encoder's layout.

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using ImageFileTest::PNGFile;
    using ARGB = std::array<uint8_t, 4>;

    // A 5 x 3 picture has 15 pixels, so the pixel index i runs from 0 to 14: it fits a 4-bit
    // sample, and i * 17 stays at or below 238. The odd width leaves rows of 1, 2 and 4 bits per
    // pixel ending inside a byte, at 5, 10 and 20 bits.
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;

    class PNGCodecTest : public TextureTest::TextureOwningTest
    {
    protected:
        Texture2D* New() { return NewTexture(); }

        /// The texture's ARGB32 pixel at file position (x, row), row 0 being the file's first (top) row.
        static ARGB FilePixel(const Texture2D& texture, int x, int row)
        {
            // Texture rows run bottom up while file rows run top down. With a height of 3, file
            // row 0 is texture row 2, so pixel (1, 0) starts at byte (2 * 5 + 1) * 4 = 44. The
            // format has to be four bytes per pixel, and callers check the size before they read.
            const int y = texture.GetDataHeight() - 1 - row;
            const uint8_t* p = texture.GetRawImageData() + (static_cast<size_t>(y) * texture.GetDataWidth() + x) * 4;
            return {p[0], p[1], p[2], p[3]};
        }
    };

    /// A file of kWidth x kHeight whose sample c of pixel i is sample(i, c).
    PNGFile Describe(int bitDepth, int colorType, const std::function<uint16_t(int, int)>& sample)
    {
        PNGFile file;
        file.width = kWidth;
        file.height = kHeight;
        file.bitDepth = bitDepth;
        file.colorType = colorType;
        const int channels = ImageFileTest::ChannelsOf(colorType);
        // Samples are appended row by row from the top with the channels of a pixel side by side,
        // so pixel i lies at column i % kWidth of row i / kWidth.
        for (int i = 0; i < kWidth * kHeight; ++i)
            for (int c = 0; c < channels; ++c)
                file.samples.push_back(sample(i, c));
        return file;
    }

    std::vector<png_color> TestPalette()
    {
        // Four entries, because the palette cases store i % 4 as the index and every index must
        // exist.
        return {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}, {77, 77, 77}};
    }

    std::vector<uint8_t> ReadFileBytes(const std::string& path)
    {
        // A path that cannot be opened gives an empty vector rather than an error, so callers
        // check for emptiness or compare with bytes known to be there.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
} // namespace

TEST_F(PNGCodecTest, EveryColourTypeAndDepthDecodesToARGB32RowsFlipped)
{
    struct Case
    {
        const char* name;
        PNGFile file;
        /// The expected ARGB of pixel i.
        std::function<ARGB(int)> expected;
    };
    // Grey without alpha is expected to repeat in all three colours behind a full alpha.
    auto grey = [](uint8_t g) { return ARGB{255, g, g, g}; };
    PNGFile paletteFile = Describe(8, PNG_COLOR_TYPE_PALETTE, [](int i, int) { return i % 4; });
    paletteFile.palette = TestPalette();
    // Only two alpha values for four colours: palette entries beyond the tRNS list count as
    // opaque, which is why the expected alphas further down are 0, 128, 255, 255.
    PNGFile transparentFile = paletteFile;
    transparentFile.paletteAlpha = {0, 128};
    const std::vector<png_color> palette = TestPalette();
    // Low depths must be stretched to the full range: 1 bit gives 0 or 255, 2 bits step by 85 and
    // 4 bits by 17. The 16-bit grey samples tell stripping from rounding: for i = 1 the sample
    // 4255 has the high byte 16, while scaling it by 255 / 65535 gives 16.6, which would round to
    // 17.
    const Case cases[] = {
        {"grey 1-bit is opaque grey", Describe(1, PNG_COLOR_TYPE_GRAY, [](int i, int) { return i % 2; }),
         [&](int i) { return grey(i % 2 != 0 ? 255 : 0); }},
        {"grey 2-bit", Describe(2, PNG_COLOR_TYPE_GRAY, [](int i, int) { return i % 4; }),
         [&](int i) { return grey(static_cast<uint8_t>(i % 4 * 85)); }},
        {"grey 4-bit", Describe(4, PNG_COLOR_TYPE_GRAY, [](int i, int) { return i; }),
         [&](int i) { return grey(static_cast<uint8_t>(i * 17)); }},
        {"grey 8-bit", Describe(8, PNG_COLOR_TYPE_GRAY, [](int i, int) { return i * 16; }),
         [&](int i) { return grey(static_cast<uint8_t>(i * 16)); }},
        {"grey 16-bit strips to its high byte",
         Describe(16, PNG_COLOR_TYPE_GRAY, [](int i, int) { return i * 4000 + 0xFF; }),
         [&](int i) { return grey(static_cast<uint8_t>((i * 4000 + 0xFF) >> 8)); }},
        {"grey with alpha",
         Describe(8, PNG_COLOR_TYPE_GRAY_ALPHA, [](int i, int c) { return c == 0 ? i * 10 : 255 - i * 7; }),
         [&](int i)
         {
             // The file stores grey first and alpha second; pixel 2 holds 20 and 241 and must come
             // out as 241, 20, 20, 20.
             return ARGB{static_cast<uint8_t>(255 - i * 7), static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 10),
                         static_cast<uint8_t>(i * 10)};
         }},
        {"RGB 8-bit gets an opaque alpha first",
         Describe(8, PNG_COLOR_TYPE_RGB, [](int i, int c) { return i * 10 + c; }),
         [&](int i)
         {
             return ARGB{255, static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 10 + 1),
                         static_cast<uint8_t>(i * 10 + 2)};
         }},
        {"RGB 16-bit", Describe(16, PNG_COLOR_TYPE_RGB, [](int i, int c) { return (i * 10 + c) << 8 | 0x80; }),
         [&](int i)
         {
             // The low byte 0x80 of each sample has to vanish, leaving the same colours as the
             // 8-bit case.
             return ARGB{255, static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 10 + 1),
                         static_cast<uint8_t>(i * 10 + 2)};
         }},
        {"RGBA moves alpha to the front",
         Describe(8, PNG_COLOR_TYPE_RGB_ALPHA, [](int i, int c) { return c == 3 ? 200 - i : i * 10 + c; }),
         [&](int i)
         {
             // Four different values per pixel reveal any channel in the wrong place: pixel 3 is
             // stored as 30, 31, 32, 197 and expected as 197, 30, 31, 32.
             return ARGB{static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 10 + 1),
                         static_cast<uint8_t>(i * 10 + 2)};
         }},
        {"palette without transparency is opaque", paletteFile,
         [&](int i)
         {
             const png_color& c = palette[i % 4];
             return ARGB{255, c.red, c.green, c.blue};
         }},
        {"palette with tRNS keeps its alpha", transparentFile,
         [&](int i)
         {
             const png_color& c = palette[i % 4];
             const uint8_t alpha[] = {0, 128, 255, 255};
             return ARGB{alpha[i % 4], c.red, c.green, c.blue};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = ImageFileTest::WritePNG(c.file);
        ASSERT_FALSE(bytes.empty());
        Texture2D* texture = New();
        // The texture starts with another size and format, so the checks below pass only if
        // loading replaces both.
        ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::RGB24, 0, 1));
        ASSERT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size()));
        // Format and size are asserted, not just expected, because FilePixel computes addresses
        // from them and a wrong value could send the loop outside the pixel data.
        ASSERT_EQ(texture->GetTextureFormat(), TexFormat::ARGB32);
        ASSERT_EQ(texture->GetDataWidth(), kWidth);
        ASSERT_EQ(texture->GetDataHeight(), kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i)
            EXPECT_EQ(FilePixel(*texture, i % kWidth, i / kWidth), c.expected(i)) << "pixel " << i;
    }
}

TEST_F(PNGCodecTest, InterlacedFilesEqualTheirPlainForm)
{
    for (const int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY})
    {
        // Only the description is kept from this call; its samples fit a 5 x 3 picture and are
        // replaced once the larger size is set.
        PNGFile file = Describe(8, colorType, [](int i, int c) { return (i * 37 + c * 11) & 255; });
        // Taller and wider than one Adam7 tile, so every pass has rows.
        file.width = 11;
        file.height = 9;
        file.samples.clear();
        // The counter runs over samples, not pixels. As 37 is odd, the values repeat only after
        // 256 samples, so a pixel put in the wrong place by an interlace pass shows up.
        for (int i = 0; i < file.width * file.height * ImageFileTest::ChannelsOf(colorType); ++i)
            file.samples.push_back(static_cast<uint16_t>((i * 37) & 255));
        PNGFile interlaced = file;
        interlaced.interlaced = true;
        const std::vector<uint8_t> plainBytes = ImageFileTest::WritePNG(file);
        const std::vector<uint8_t> interlacedBytes = ImageFileTest::WritePNG(interlaced);
        // Equal files would mean the interlace flag had no effect, and the comparison of the
        // pictures would then prove nothing.
        ASSERT_NE(plainBytes, interlacedBytes);
        Texture2D* plain = New();
        Texture2D* adam7 = New();
        ASSERT_TRUE(LoadPNGIntoTexture(*plain, plainBytes.data(), plainBytes.size()));
        ASSERT_TRUE(LoadPNGIntoTexture(*adam7, interlacedBytes.data(), interlacedBytes.size()));
        // Loaded pixels take four bytes whatever the colour type of the file, here 11 * 9 * 4 =
        // 396.
        const size_t bytes = static_cast<size_t>(file.width) * file.height * 4;
        EXPECT_EQ(std::vector<uint8_t>(plain->GetRawImageData(), plain->GetRawImageData() + bytes),
                  std::vector<uint8_t>(adam7->GetRawImageData(), adam7->GetRawImageData() + bytes))
            << "colour type " << colorType;
    }
}

TEST_F(PNGCodecTest, AFileGammaIsCorrectedForAScreenGammaOfTwo)
{
    // Writes the same picture with the given file gamma and loads it. Red, green and blue are
    // equal in each pixel and alpha is 100 throughout. The check inside is an EXPECT because an
    // ASSERT needs a function that returns void.
    auto decode = [&](double gamma)
    {
        PNGFile file = Describe(8, PNG_COLOR_TYPE_RGB_ALPHA, [](int i, int c) { return c == 3 ? 100 : i * 17; });
        file.gamma = gamma;
        const std::vector<uint8_t> bytes = ImageFileTest::WritePNG(file);
        Texture2D* texture = New();
        EXPECT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size()));
        return texture;
    };
    // 1/2.0 times 2.0 is 1: nothing to correct.
    const Texture2D* neutral = decode(1.0 / 2.0);
    // 1/2.2 times 2.0 is about 0.91, far enough from 1 for a correction to be due.
    const Texture2D* corrected = decode(1.0 / 2.2);
    for (int i = 0; i < kWidth * kHeight; ++i)
    {
        const int value = i * 17;
        EXPECT_EQ(FilePixel(*neutral, i % kWidth, i / kWidth),
                  (ARGB{100, uint8_t(value), uint8_t(value), uint8_t(value)}));
        const ARGB got = FilePixel(*corrected, i % kWidth, i / kWidth);
        // The exponent is 1 / (2.0 / 2.2) = 1.1, which darkens the middle tones: 119 becomes 255 *
        // (119 / 255)^1.1, about 110. Black and white would stay where they are. The check allows
        // a difference of one for rounding in the decoder.
        const double expected = 255.0 * std::pow(value / 255.0, 1.0 / (2.0 / 2.2));
        EXPECT_NEAR(got[1], expected, 1.0) << "value " << value;
        // The colours were equal in the file, so one curve applied to each must leave them equal.
        EXPECT_EQ(got[1], got[3]);
        EXPECT_EQ(got[0], 100) << "alpha is not gamma corrected";
    }
}

TEST_F(PNGCodecTest, RealIconsDecodeAsLibpngsSimplifiedReaderFlipped)
{
    // Each path is picked for a different colour type, so real files go through three separate
    // conversions.
    const char* const icons[] = {
        "/usr/share/icons/Adwaita/48x48/legacy/accessories-calculator.png", // RGBA
        "/usr/share/icons/Adwaita/24x24/legacy/input-dialpad.png",          // grey with alpha
        "/usr/share/icons/Adwaita/24x24/legacy/view-fullscreen.png",        // palette with tRNS
    };
    for (const char* path : icons)
    {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << "the icon theme is one of the test dependencies";
        int width = 0;
        int height = 0;
        // The expected pixels come from a separate reader, top row first and alpha first, together
        // with the size the texture must take.
        const std::vector<uint8_t> expected = ImageFileTest::ReadPNGAsARGB(bytes, width, height);
        ASSERT_FALSE(expected.empty());
        Texture2D* texture = New();
        ASSERT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size()));
        ASSERT_EQ(texture->GetDataWidth(), width);
        ASSERT_EQ(texture->GetDataHeight(), height);
        // Differences are counted and checked once, so a broken decoder reports one number instead
        // of a message for every pixel.
        int differing = 0;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* e = &expected[(static_cast<size_t>(row) * width + x) * 4];
                differing += FilePixel(*texture, x, row) != ARGB{e[0], e[1], e[2], e[3]};
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PNGCodecTest, BytesThatAreNoPNGOrAreCutShortFail)
{
    const std::vector<uint8_t> good =
        ImageFileTest::WritePNG(Describe(8, PNG_COLOR_TYPE_RGB, [](int i, int) { return i; }));
    std::vector<uint8_t> badSignature = good;
    // Byte 1 is the P of the eight-byte PNG signature.
    badSignature[1] = 'Q';
    std::vector<uint8_t> badCRC = good;
    // The signature takes 8 bytes, the chunk length and type 4 each and the IHDR data 13, so the
    // checksum begins at byte 29.
    badCRC[29] ^= 0xFF; // inside the IHDR checksum
    // The cuts fall at different stages: no bytes, one byte short of the signature, 7 bytes into
    // the chunk after IHDR (which ends at byte 33), and near the end. IEND takes the last 12
    // bytes, so removing 20 also takes 8 from the chunk before it.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 7),
        badSignature,
        badCRC,
        std::vector<uint8_t>(good.begin(), good.begin() + 40),
        std::vector<uint8_t>(good.begin(), good.end() - 20),
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // A new texture for each case keeps one failed load from influencing the next.
        Texture2D* texture = New();
        EXPECT_FALSE(LoadPNGIntoTexture(*texture, cases[i].data(), cases[i].size())) << "case " << i;
    }
    Texture2D* texture = New();
    // A null pointer has to be refused even when the size claims there are bytes.
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, nullptr, 100));
}

TEST_F(PNGCodecTest, APictureTheTextureRefusesIsNotWrittenIntoItsOldBuffer)
{
    // Sides above the largest texture are refused by libpng itself.
    PNGFile wide = Describe(1, PNG_COLOR_TYPE_GRAY, [](int, int) { return 0; });
    // One pixel over the limit, and a single row at 1 bit per pixel keeps the file small.
    wide.width = Texture2D::kMaxSide + 1;
    wide.height = 1;
    wide.samples.assign(static_cast<size_t>(wide.width), 1);
    const std::vector<uint8_t> wideBytes = ImageFileTest::WritePNG(wide);
    // The writer must accept the width, otherwise the load below would fail for want of a file and
    // not because of the size.
    ASSERT_FALSE(wideBytes.empty());
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::ARGB32, 0, 1));
    // 2 x 2 pixels of 4 bytes are 16 bytes; the marker in the last one shows after the refused
    // load that the old buffer is intact.
    std::fill_n(texture->GetRawImageData(), 16, uint8_t{0x5A});
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, wideBytes.data(), wideBytes.size()));
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetRawImageData()[15], 0x5A);

    // A cube map refuses faces that are not square: its 4 x 4 faces keep what they held.
    ObjectTest::LogRecorder log;
    Texture2D* cube = NewTexture<Cubemap>(Cubemap::kClassID);
    ASSERT_TRUE(cube->InitTexture(4, 4, TexFormat::ARGB32, 0, 6));
    // 64 bytes are one 4 x 4 face of four-byte pixels, so the byte checked at index 63 is the last
    // of the first face.
    std::fill_n(cube->GetRawImageData(), 64, uint8_t{0x5A});
    PNGFile oblongFile = Describe(8, PNG_COLOR_TYPE_GRAY, [](int, int) { return 0; });
    // The width agrees with the cube's faces and only the height of 2 breaks the rule, so a check
    // of the width alone would let the file through.
    oblongFile.width = 4;
    oblongFile.height = 2;
    oblongFile.samples.assign(8, 0);
    const std::vector<uint8_t> oblong = ImageFileTest::WritePNG(oblongFile);
    EXPECT_FALSE(LoadPNGIntoTexture(*cube, oblong.data(), oblong.size()));
    EXPECT_EQ(cube->GetDataWidth(), 4);
    EXPECT_EQ(cube->GetRawImageData()[63], 0x5A);
    // The refusal is reported once, not once per face.
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1);
}

TEST_F(PNGCodecTest, EncodedRowsStartAtTheTopOfThePicture)
{
    // Row 0 (the bottom) red, row 1 blue.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    // Rows are 6 bytes apart, two pixels of three bytes, without padding.
    const ImageReference image(2, 2, 6, TexFormat::RGB24, const_cast<uint8_t*>(pixels));
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePNG(image, png));
    int width = 0;
    int height = 0;
    // Read back with the support reader and not with LoadPNGIntoTexture: the loader flips rows
    // too, and two flips would cancel out and hide a missing one.
    const std::vector<uint8_t> argb = ImageFileTest::ReadPNGAsARGB(png, width, height);
    ASSERT_EQ(argb.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(argb.begin(), argb.begin() + 8),
              (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}))
        << "the file's first row is blue";
    // The second file row is the bottom row of the image, two opaque red pixels with alpha first.
    EXPECT_EQ(std::vector<uint8_t>(argb.begin() + 8, argb.end()),
              (std::vector<uint8_t>{255, 255, 0, 0, 255, 255, 0, 0}));
}

TEST_F(PNGCodecTest, OpaqueFormatsEncodeAsRGBAndEveryOtherAsRGBA)
{
    const struct
    {
        TextureFormat format;
        int colorType;
    } cases[] = {
        {TexFormat::RGB24, PNG_COLOR_TYPE_RGB},        {TexFormat::RGB16, PNG_COLOR_TYPE_RGB},
        {TexFormat::ARGB32, PNG_COLOR_TYPE_RGB_ALPHA}, {TexFormat::RGBA32, PNG_COLOR_TYPE_RGB_ALPHA},
        {TexFormat::Alpha8, PNG_COLOR_TYPE_RGB_ALPHA}, {TexFormat::ARGB16, PNG_COLOR_TYPE_RGB_ALPHA},
    };
    for (const auto& c : cases)
    {
        // The pixels are never filled in, as only fields of the file header are checked.
        Image image(3, 2, c.format);
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePNG(image, png)) << "format " << c.format;
        ASSERT_GT(png.size(), 26u);
        // IHDR data starts at byte 16 with four bytes each of width and height, so byte 24 is the
        // bit depth and byte 25 the colour type. Compression and filter follow, then the interlace
        // method at byte 28.
        EXPECT_EQ(png[24], 8) << "format " << c.format;
        EXPECT_EQ(png[25], c.colorType) << "format " << c.format;
        EXPECT_EQ(png[28], 0) << "not interlaced";
    }
    // The vector starts with content so that the check for emptiness proves the refused call
    // cleared it.
    std::vector<uint8_t> png = {1, 2, 3};
    EXPECT_FALSE(EncodePNG(ImageReference(), png));
    EXPECT_TRUE(png.empty()) << "a refused image leaves nothing behind";
}

TEST_F(PNGCodecTest, EncodeThenDecodeIsExactForRGB24AndARGB32)
{
    for (const TextureFormat format : {TexFormat::RGB24, TexFormat::ARGB32})
    {
        // RGB24 rows of 7 pixels are 21 bytes, not a multiple of four, so a wrong assumption about
        // row padding would shift the pixels.
        Image image(7, 5, format);
        // As 29 is odd, no value repeats within 256 bytes, and the images hold 105 and 140. Any
        // moved byte is therefore noticed.
        for (int i = 0; i < 7 * 5 * GetBytesFromTextureFormat(format); ++i)
            image.GetImageData()[i] = static_cast<uint8_t>(i * 29 + 3);
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePNG(image, png));
        Texture2D* texture = New();
        ASSERT_TRUE(LoadPNGIntoTexture(*texture, png.data(), png.size()));
        // Loading yields ARGB32, so the picture is converted back to the format it came from
        // before the bytes are compared.
        Image back(7, 5, format);
        ImageReference level;
        ASSERT_TRUE(texture->GetImageReference(level, 0, 0));
        back.BlitImage(level);
        EXPECT_EQ(
            std::vector<uint8_t>(back.GetImageData(), back.GetImageData() + 7 * 5 * GetBytesFromTextureFormat(format)),
            std::vector<uint8_t>(image.GetImageData(),
                                 image.GetImageData() + 7 * 5 * GetBytesFromTextureFormat(format)))
            << "format " << format;
    }
}

TEST_F(PNGCodecTest, EncodePNGToFileWritesTheEncodedBytes)
{
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    const ImageReference image(2, 1, 6, TexFormat::RGB24, const_cast<uint8_t*>(pixels));
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/picture.png";
    ASSERT_TRUE(EncodePNGToFile(image, path));
    std::vector<uint8_t> png;
    // The same image is encoded a second time, so the comparison also relies on the encoder giving
    // equal bytes for equal input.
    ASSERT_TRUE(EncodePNG(image, png));
    EXPECT_EQ(ReadFileBytes(path), png);
    ObjectTest::LogRecorder log;
    // The folder does not exist, so the file cannot be created; the call must return false and
    // leave the log empty.
    EXPECT_FALSE(EncodePNGToFile(image, "/no/such/folder/x.png"));
    EXPECT_TRUE(log.Entries().empty()) << "the caller reports";
}
