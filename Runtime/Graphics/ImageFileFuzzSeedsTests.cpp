// The image-file fuzzers' seeds: tiny files of the kinds the decoders take, each behind the harness's header
// (ImageFileFuzzing.h), made by libpng's and libjpeg's own writers and by the engine's encoder.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /// The harness's header: a starting texture of width x height in format choice `format`, with a mip chain.
    std::vector<uint8_t> WithHeader(uint8_t width, uint8_t height, uint8_t format, bool mipMap,
                                    const std::vector<uint8_t>& file)
    {
        // The order must match what the harness reads: bytes 0 and 1 modulo 16, byte 2 modulo 5 as
        // the format choice, bit 0 of byte 3 as the mip flag.
        std::vector<uint8_t> seed = {width, height, format, uint8_t(mipMap ? 1 : 0)};
        seed.insert(seed.end(), file.begin(), file.end());
        return seed;
    }

    // The 9 x 5 size leaves partly filled last bytes at low depths: a 1-bit grey row takes 9 bits,
    // hence two bytes.
    ImageFileTest::PNGFile SmallPNG(int bitDepth, int colorType, bool interlaced)
    {
        ImageFileTest::PNGFile file;
        file.width = 9;
        file.height = 5;
        file.bitDepth = bitDepth;
        file.colorType = colorType;
        file.interlaced = interlaced;
        const int channels = ImageFileTest::ChannelsOf(colorType);
        // The largest sample the depth can hold: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits.
        const int top = (1 << bitDepth) - 1;
        // The remainder keeps samples within 0 to top, as PackRows needs; at 8 bits, samples 0, 1
        // and 2 are 0, 239 and 222. In a palette picture they are indices, each with an entry
        // below.
        for (int i = 0; i < file.width * file.height * channels; ++i)
            file.samples.push_back(static_cast<uint16_t>((i * 7919) % (top + 1)));
        if (colorType == PNG_COLOR_TYPE_PALETTE)
        {
            // The casts wrap, which is fine for arbitrary colours: entry 7 has red 280, stored as
            // 24.
            for (int i = 0; i <= top; ++i)
                file.palette.push_back({uint8_t(i * 40), uint8_t(255 - i * 30), uint8_t(i * 13)});
            // Entries 0 and 1 become transparent and partly transparent; PNG treats entries beyond
            // the list as opaque.
            file.paletteAlpha = {0, 90};
        }
        return file;
    }

    // folder is the corpus directory, name both the file name and the label in failures, and bytes
    // the whole input including the four header bytes.
    struct Seed
    {
        const char* folder;
        const char* name;
        std::vector<uint8_t> bytes;
    };

    std::vector<Seed> Seeds()
    {
        ImageFileTest::PNGFile gamma = SmallPNG(8, PNG_COLOR_TYPE_RGB, false);
        // A gamma above 0 makes WritePNG add a gAMA chunk, so this seed reaches the decoder's
        // gamma correction.
        gamma.gamma = 1.0 / 2.2;
        Image encoded(6, 3, TexFormat::ARGB32);
        // 37 steps through the byte range with wrapping, so alpha varies too: the first pixel has
        // 0, the second 4 * 37 = 148.
        for (int i = 0; i < 6 * 3 * 4; ++i)
            encoded.GetImageData()[i] = static_cast<uint8_t>(i * 37);
        std::vector<uint8_t> ours;
        EncodePNG(encoded, ours);
        // Used twice below: whole, and without its last 40 bytes as a file cut short, which the
        // decoder must still accept.
        const std::vector<uint8_t> colour = ImageFileTest::WriteJPEG(16, 8, 3, ImageFileTest::Gradient(16, 8, 3), 50);
        // The numbers before each file are the starting texture: 4, 4, 1, true is a 4 x 4 ARGB32
        // one with a mip chain, and width 0 is one without data.
        return {
            {"PNGCodec", "grey-1bit",
             WithHeader(0, 0, 0, false, ImageFileTest::WritePNG(SmallPNG(1, PNG_COLOR_TYPE_GRAY, false)))},
            {"PNGCodec", "palette-4bit-trns",
             WithHeader(4, 4, 1, true, ImageFileTest::WritePNG(SmallPNG(4, PNG_COLOR_TYPE_PALETTE, false)))},
            {"PNGCodec", "rgba-16bit-adam7",
             WithHeader(9, 5, 1, false, ImageFileTest::WritePNG(SmallPNG(16, PNG_COLOR_TYPE_RGB_ALPHA, true)))},
            {"PNGCodec", "grey-alpha",
             WithHeader(2, 2, 3, false, ImageFileTest::WritePNG(SmallPNG(8, PNG_COLOR_TYPE_GRAY_ALPHA, false)))},
            {"PNGCodec", "rgb-gamma", WithHeader(8, 8, 4, true, ImageFileTest::WritePNG(gamma))},
            {"PNGCodec", "encoder-argb", WithHeader(3, 3, 2, false, ours)},
            {"JPEGDecoder", "colour", WithHeader(0, 0, 0, false, colour)},
            {"JPEGDecoder", "grey-progressive",
             WithHeader(4, 4, 1, true, ImageFileTest::WriteJPEG(8, 8, 1, ImageFileTest::Gradient(8, 8, 1), 50, true))},
            {"JPEGDecoder", "cut-short",
             WithHeader(16, 8, 0, true, std::vector<uint8_t>(colour.begin(), colour.end() - 40))},
            {"JPEGDecoder", "cmyk",
             WithHeader(2, 2, 2, false, ImageFileTest::WriteJPEG(8, 8, 4, ImageFileTest::Gradient(8, 8, 4), 50))},
        };
    }
} // namespace

TEST(ImageFileFuzzSeeds, AreWhatTheWritersMakeNowAndTheDecodersTakeThem)
{
    ObjectTest::StartClassRegistry();
    for (const Seed& seed : Seeds())
    {
        SCOPED_TRACE(seed.name);
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Graphics/FuzzCorpus/" + seed.folder;
        // The stored seed is compared with freshly made bytes, so a change in EncodePNG's output
        // or in the pictures above shows up here until the seeds are rewritten.
        EXPECT_EQ(CommittedFuzzSeed(folder, seed.name, seed.bytes), seed.bytes)
            << seed.folder << "/" << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        EXPECT_LT(seed.bytes.size(), 2048u) << "seeds stay small";
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
        texture->Reset();
        // The CMYK seed alone must fail to decode; it is there to lead the fuzzer to the refusal
        // and the fallback. Renaming it means changing this string too.
        const bool expectDecoded = std::string(seed.name) != "cmyk";
        // The first four bytes are the harness's header, not part of the file, so the decoders are
        // given what follows them.
        EXPECT_EQ(texture->LoadImage(seed.bytes.data() + 4, seed.bytes.size() - 4), expectDecoded);
        Object::DeleteWithAllocator(texture);
    }
}
