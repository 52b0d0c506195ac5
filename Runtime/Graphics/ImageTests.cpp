#include "Runtime/Graphics/Image.h"

#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    struct ConversionCase
    {
        const char* name;
        TextureFormat sourceFormat;
        std::vector<uint8_t> source;
        TextureFormat destinationFormat;
        std::vector<uint8_t> expected;
    };

    std::vector<uint8_t> Convert(TextureFormat sourceFormat, std::vector<uint8_t> source,
                                 TextureFormat destinationFormat)
    {
        const int bytes = GetBytesFromTextureFormat(destinationFormat);
        std::vector<uint8_t> destination(bytes, 0xCD);
        const ImageReference from(1, 1, GetBytesFromTextureFormat(sourceFormat), sourceFormat, source.data());
        ImageReference to(1, 1, bytes, destinationFormat, destination.data());
        to.BlitImage(from);
        return destination;
    }

    std::vector<std::string> s_Errors;
    void RecordError(const std::string& message, const std::string&, LogType type)
    {
        if (type == LogType::Error)
            s_Errors.push_back(message);
    }
} // namespace

TEST(ImageReference, InvalidViewsHaveNoData)
{
    uint8_t pixels[64] = {};
    EXPECT_EQ(ImageReference(4, 4, 8, TexFormat::Alpha16, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 8, TexFormat::DXT1, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(0, 4, 16, TexFormat::RGBA32, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 0, 16, TexFormat::RGBA32, pixels).GetImageData(), nullptr);
    const ImageReference alpha16(4, 4, 8, TexFormat::Alpha16, pixels);
    EXPECT_EQ(alpha16.GetWidth(), 4) << "an invalid view keeps its size and format";
    EXPECT_EQ(alpha16.GetFormat(), TexFormat::Alpha16);

    // A blit from or into an invalid view changes nothing.
    uint8_t target[16] = {1, 2, 3, 4};
    ImageReference valid(2, 2, 8, TexFormat::RGBA32, target);
    valid.BlitImage(alpha16);
    EXPECT_EQ(target[0], 1);
    ImageReference invalid(2, 2, 8, TexFormat::DXT5, pixels);
    invalid.BlitImage(valid);
    EXPECT_EQ(pixels[0], 0);
}

TEST(ImageReference, ConvertsEachChannelByRole)
{
    const ConversionCase cases[] = {
        {"RGB24 to RGBA32 turns opaque", TexFormat::RGB24, {10, 20, 30}, TexFormat::RGBA32, {10, 20, 30, 255}},
        {"ARGB32 to RGBA32 reorders", TexFormat::ARGB32, {40, 10, 20, 30}, TexFormat::RGBA32, {10, 20, 30, 40}},
        {"RGBA32 to ARGB32 reorders", TexFormat::RGBA32, {10, 20, 30, 40}, TexFormat::ARGB32, {40, 10, 20, 30}},
        {"RGBA32 to RGB24 drops alpha", TexFormat::RGBA32, {10, 20, 30, 40}, TexFormat::RGB24, {10, 20, 30}},
        {"Alpha8 reads as white", TexFormat::Alpha8, {77}, TexFormat::RGBA32, {255, 255, 255, 77}},
        {"RGBA32 to Alpha8 keeps alpha", TexFormat::RGBA32, {1, 2, 3, 200}, TexFormat::Alpha8, {200}},
        // ARGB 4-4-4-4 word 0xF84C: alpha 15, red 8, green 4, blue 12; nibbles widen by 17.
        {"ARGB16 widens nibbles", TexFormat::ARGB16, {0x4C, 0xF8}, TexFormat::RGBA32, {136, 68, 204, 255}},
        {"RGBA32 narrows to ARGB16", TexFormat::RGBA32, {136, 68, 204, 255}, TexFormat::ARGB16, {0x4C, 0xF8}},
        // 5-6-5 word 0xF81F: red 31, green 0, blue 31.
        {"RGB16 to RGB24", TexFormat::RGB16, {0x1F, 0xF8}, TexFormat::RGB24, {255, 0, 255}},
        {"RGB24 rounds to RGB16", TexFormat::RGB24, {132, 130, 4}, TexFormat::RGB16, {0x00, 0x84}},
        {"RGB24Alias is RGB24", TexFormat::RGB24Alias, {5, 6, 7}, TexFormat::RGB24, {5, 6, 7}},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(Convert(c.sourceFormat, c.source, c.destinationFormat), c.expected) << c.name;
}

TEST(ImageReference, ConvertCopiesTheOverlapFromTheFirstRowAndColumn)
{
    std::vector<uint8_t> large(4 * 4 * 4);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> small(2 * 2 * 4, 0xEE);
    ImageReference smallView(2, 2, 8, TexFormat::RGBA32, small.data());
    smallView.BlitImage(ImageReference(4, 4, 16, TexFormat::RGBA32, large.data()));
    EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.begin() + 8),
              std::vector<uint8_t>(large.begin(), large.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(small.begin() + 8, small.end()),
              std::vector<uint8_t>(large.begin() + 16, large.begin() + 24));

    std::vector<uint8_t> target(4 * 4 * 3, 0xEE);
    ImageReference targetView(4, 4, 12, TexFormat::RGB24, target.data());
    targetView.BlitImage(ImageReference(2, 2, 8, TexFormat::RGBA32, small.data()));
    EXPECT_EQ(target[3], small[4]) << "pixel (1, 0) converted";
    EXPECT_EQ(target[6], 0xEE) << "pixel (2, 0) lies outside the 2 x 2 source and is untouched";
    EXPECT_EQ(target[24], 0xEE) << "row 2 is untouched";
}

TEST(ImageReference, ClipImageViewsTheInsidePart)
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    const ImageReference image(4, 4, 16, TexFormat::RGBA32, pixels.data());
    const ImageReference corner = image.ClipImage(3, 3, 10, 10);
    EXPECT_EQ(corner.GetWidth(), 1);
    EXPECT_EQ(corner.GetHeight(), 1);
    EXPECT_EQ(corner.GetImageData(), pixels.data() + 3 * 16 + 3 * 4);
    EXPECT_EQ(corner.GetRowBytes(), 16);

    const ImageReference outside = image.ClipImage(5, 1, 2, 2);
    EXPECT_EQ(outside.GetImageData(), nullptr) << "nothing of it lies inside";
    // The corner is clamped first; the size then counts from the clamped corner.
    const ImageReference negative = image.ClipImage(-2, -2, 3, 3);
    EXPECT_EQ(negative.GetWidth(), 3);
    EXPECT_EQ(negative.GetImageData(), pixels.data());
}

TEST(ImageReference, FloatPixelsAreRefused)
{
    s_Errors.clear();
    SetLogCallback(&RecordError, true);
    float source[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    uint8_t target[4] = {9, 9, 9, 9};
    ImageReference view(1, 1, 4, TexFormat::RGBA32, target);
    view.BlitImage(ImageReference(1, 1, 16, TexFormat::Float128, source));
    SetLogCallback(nullptr, false);
    EXPECT_EQ(target[0], 9) << "the destination is left as it was";
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Float blitting is not supported in the standalone player");
}
