// Texture uploads and readback on a real headless context, checked by drawing the textures and reading pixels.

#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TextureTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureUploadPixels.h"
#include "Runtime/Utilities/LogInternal.h"
#include "Runtime/Utilities/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using GLES20TestSupport::DrawTexture;
using GLES20TestSupport::PixelAt;

namespace
{
    /// Captures what PrintConsole writes while it lives.
    class ConsoleCapture
    {
    public:
        // Installs a query that reports the console as ready and has the logger forget its stream
        // before stdout is redirected, so lines printed afterwards land in the capture. GoogleTest
        // allows one stdout capture at a time, so two of these objects must not overlap.
        ConsoleCapture()
        {
            SetConsoleReadyQuery([] { return true; });
            LogInternal::ForgetConsoleStream();
            ::testing::internal::CaptureStdout();
        }
        // Ends the capture and returns its text, then puts back the null query and has the logger
        // forget the stream it used meanwhile. GoogleTest can hand out a capture's text once, so
        // m_Finished records that this has happened and keeps the destructor from asking again.
        std::string Finish()
        {
            const std::string text = ::testing::internal::GetCapturedStdout();
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
            m_Finished = true;
            return text;
        }
        // Ends a capture the test did not finish itself, for instance when an ASSERT returned
        // early; stdout would otherwise stay redirected into the following tests.
        ~ConsoleCapture()
        {
            if (!m_Finished)
                Finish();
        }

    private:
        bool m_Finished = false;
    };

    // Counts matches that do not overlap, because the search resumes behind the last match: "aa"
    // is found twice in "aaaa". The part must not be empty, or the search would stay at the same
    // position forever.
    int CountOccurrences(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    // Repeats one texel width * height times. Its size is whatever the vector holds, usually four
    // bytes, so a 2 x 2 level of RGBA takes 16 bytes. Tests use the result both as upload data and
    // as the expected picture.
    std::vector<uint8_t> SolidLevel(int width, int height, const std::vector<uint8_t>& rgba)
    {
        std::vector<uint8_t> level;
        for (int i = 0; i < width * height; ++i)
            level.insert(level.end(), rgba.begin(), rgba.end());
        return level;
    }

    /// A square RGBA32 chain from `side` down to 1 x 1, level k filled with colors[k].
    std::vector<uint8_t> SolidChain(int side, const std::vector<std::vector<uint8_t>>& colors)
    {
        std::vector<uint8_t> chain;
        // The shift binds tighter than the comparison, so side 8 gives levels of 8, 4, 2 and 1 and
        // the loop stops when 8 >> 4 reaches 0. The colors must have at least that many entries,
        // since they are indexed without a check.
        for (size_t level = 0; side >> level >= 1; ++level)
        {
            const std::vector<uint8_t> pixels = SolidLevel(side >> level, side >> level, colors[level]);
            chain.insert(chain.end(), pixels.begin(), pixels.end());
        }
        return chain;
    }

    // Five different colours, enough for a chain that starts at 16 x 16. As no two are equal, a
    // sampled pixel tells which stored level it came from.
    const std::vector<std::vector<uint8_t>> kLevelColors = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255},
    };

    /// Every pixel of the level decoded on the CPU, rows of the level's width.
    std::vector<uint8_t> DecodeOnCpu(TextureFormat format, int width, int height, const std::vector<uint8_t>& stored)
    {
        // Storage handed to PadCompressedLevel for a level stored in fewer bytes than its whole
        // blocks. It is declared out here so that it outlives the source pointer, which may point
        // into it.
        std::vector<uint8_t> padding;
        size_t bytes = 0;
        const uint8_t* source = PadCompressedLevel(format, width, height, stored.data(), stored.size(), padding, bytes);
        int destinationWidth = 0;
        int destinationHeight = 0;
        GetDecompressionDestinationSize(format, width, height, destinationWidth, destinationHeight);
        std::vector<uint8_t> whole(static_cast<size_t>(destinationWidth) * destinationHeight * 4);
        // An EXPECT rather than an ASSERT, because GoogleTest's fatal assertions can be used only
        // in functions that return void.
        EXPECT_TRUE(DecompressTextureLevel(format, width, height, source, bytes, destinationWidth, destinationHeight,
                                           whole.data()));
        std::vector<uint8_t> level;
        for (int y = 0; y < height; ++y)
        {
            // The decoder's destination can be wider and higher than the level, so each row is cut
            // to the level's width. If a 2 x 2 level decodes into a destination 4 pixels wide,
            // rows start at bytes 0 and 16 and 8 bytes are kept of each.
            const auto row = whole.begin() + static_cast<ptrdiff_t>(y) * destinationWidth * 4;
            level.insert(level.end(), row, row + width * 4);
        }
        return level;
    }

    ::testing::AssertionResult PixelsWithin(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                            int tolerance)
    {
        // Must come before the loop, which indexes both vectors by the size of the first.
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
        for (size_t i = 0; i < actual.size(); ++i)
        {
            if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            {
                // Turns the byte index into a pixel and a channel: byte 13 is channel 1 of pixel
                // 3. Without the casts to int the stream would print the bytes as characters.
                return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << i % 4 << ": "
                                                     << int(actual[i]) << " vs " << int(expected[i]);
            }
        }
        return ::testing::AssertionSuccess();
    }

    /// The calls to glTexImage2D as (level, width, height).
    std::vector<std::vector<double>> TexImageLevels(const GLES20CallRecorder& recorder)
    {
        std::vector<std::vector<double>> levels;
        for (const GLES20RecordedCall& call : recorder.GetCalls())
        {
            // Both functions begin with target, level, internal format, width and height, so
            // argument indices 1, 3 and 4 fit either call. Arguments are recorded as double, hence
            // the element type of the result.
            if (call.function == GLES20Function::TexImage2D || call.function == GLES20Function::CompressedTexImage2D)
                levels.push_back({call.args[1], call.args[3], call.args[4]});
        }
        return levels;
    }
} // namespace

// Fixture for tests that draw what they uploaded. It adds a texture-drawing program to the device
// of the base fixture and an Upload helper that takes the same route as engine code: pixels are
// decoded or converted first, then passed to the device. Tests of what the device itself refuses
// call m_Device directly instead.
class GLES20TextureTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // A skip in the base class returns only from the base's own SetUp, so it has to be checked
        // here before the device is used.
        if (IsSkipped())
            return;
        m_TextureProgram = std::make_unique<GLES20TestSupport::TextureProgramProvider>();
        ASSERT_TRUE(m_TextureProgram->IsValid());
        // The device gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // take it back before the program is destroyed.
        m_Device->SetDrawProgramProvider(m_TextureProgram.get());
    }

    // Runs after skipped tests too, where the device may be null. The order matters: the device
    // lets go of the provider, the provider is destroyed, and only then does the base class take
    // down what it set up.
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->SetDrawProgramProvider(nullptr);
        m_TextureProgram.reset();
        GLES20DeviceTest::TearDown();
    }

    // Creates a texture and uploads the chain through UploadTexture2DPixels, which deals with
    // formats the device would refuse. Only a pointer is passed on, so data must hold all mipCount
    // levels, largest first. The 0 before skip is the upload flags.
    TextureID Upload(const std::vector<uint8_t>& data, int width, int height, TextureFormat format, int mipCount = 1,
                     int skip = 0)
    {
        const TextureID texture = m_Device->CreateTextureID();
        UploadTexture2DPixels(*m_Device, texture, TextureDimension::Tex2D, data.data(), width, height, format, mipCount,
                              0, skip);
        return texture;
    }

    std::unique_ptr<GLES20TestSupport::TextureProgramProvider> m_TextureProgram;
};

// [SECTION] Mip chains and the size limit

TEST_F(GLES20TextureTest, UploadsEveryLevelOfAMipChain)
{
    // Four levels of 64, 16, 4 and 1 pixels, in the first four entries of kLevelColors.
    const std::vector<uint8_t> chain = SolidChain(8, kLevelColors);
    GLES20CallRecorder recorder;
    const TextureID texture = Upload(chain, 8, 8, TexFormat::RGBA32, 4);
    EXPECT_EQ(TexImageLevels(recorder), (std::vector<std::vector<double>>{{0, 8, 8}, {1, 4, 4}, {2, 2, 2}, {3, 1, 1}}));
    // BeginUpload sets the alignment once for a whole texture, so four levels still make a single
    // call.
    EXPECT_EQ(recorder.Count(GLES20Function::PixelStorei, {GL_UNPACK_ALIGNMENT, 1}), 1);
    if (gGraphicsCaps.hasMipMaxLevel)
    {
        // The highest level index is the number of uploaded levels minus one, here 4 - 1 = 3.
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, 3}), 1);
    }

    for (int level = 0; level < 4; ++level)
    {
        const int side = 8 >> level;
        // The drawn size picks the mip level. Shown at 2 x 2, the 8 x 8 texture is minified by 4
        // and the sampler takes level 2, whose colour is then expected.
        const std::vector<uint8_t> pixels = DrawTexture(*m_Device, texture, side, side, true);
        EXPECT_EQ(PixelAt(pixels, side, side - 1, 0), kLevelColors[level]) << "level " << level;
    }
}

TEST_F(GLES20TextureTest, LevelsLeftOutAreNotNumbered)
{
    struct Case
    {
        int maxTextureSize;
        int skip;
        // Index in the stored chain of the level that becomes API level 0. With limit 4 and skip
        // 1, skipping leaves 8 x 8, which is still too large, so the chain starts at stored level
        // 2 (4 x 4). A skip of 9 goes past the chain and is expected to stop at its last level, 4.
        int firstStoredLevel;
    };
    // A 16 x 16 chain of five levels. Without level 0 the texture would be incomplete and sample black.
    const Case cases[] = {{16, 0, 0}, {8, 0, 1}, {4, 0, 2}, {16, 2, 2}, {4, 1, 2}, {16, 9, 4}};
    const std::vector<uint8_t> chain = SolidChain(16, kLevelColors);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "limit " << c.maxTextureSize << ", skip " << c.skip);
        // UploadTexture2D reads this global on each call, so it has to be set before Upload.
        gGraphicsCaps.maxTextureSize = c.maxTextureSize;
        GLES20CallRecorder recorder;
        const TextureID texture = Upload(chain, 16, 16, TexFormat::RGBA32, 5, c.skip);
        const std::vector<std::vector<double>> levels = TexImageLevels(recorder);
        // Fatal, so that a wrong number of levels does not go on to a comparison level by level.
        // Starting at stored level 1 leaves 5 - 1 = 4 uploads.
        ASSERT_EQ(levels.size(), static_cast<size_t>(5 - c.firstStoredLevel));
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // Sizes follow the stored level while numbers restart at 0: with firstStoredLevel 2
            // the calls are (0, 4, 4), (1, 2, 2) and (2, 1, 1).
            const double side = 16 >> (c.firstStoredLevel + i);
            EXPECT_EQ(levels[i], (std::vector<double>{double(i), side, side}));
        }
        const int side = 16 >> c.firstStoredLevel;
        const std::vector<uint8_t> pixels = DrawTexture(*m_Device, texture, side, side, true);
        EXPECT_EQ(PixelAt(pixels, side, 0, side - 1), kLevelColors[c.firstStoredLevel]);
        m_Device->DeleteTexture(texture);
    }
}

// The one stored level is 8 x 8 and the limit is 4, so no level is left to send. UploadTexture2D
// returns before it sets any texture parameter, and the error is expected once.
TEST_F(GLES20TextureTest, ATextureWithNoLevelWithinTheLimitUploadsNothing)
{
    gGraphicsCaps.maxTextureSize = 4;
    const std::vector<uint8_t> level = SolidLevel(8, 8, kLevelColors[0]);
    GLES20CallRecorder recorder;
    Upload(level, 8, 8, TexFormat::RGBA32, 1);
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
    EXPECT_EQ(CountLogged("has no mip level within the maximum texture size 4", LogType::Error), 1);
}

// [SECTION] Uncompressed formats

TEST_F(GLES20TextureTest, UncompressedFormatsUploadAsStoredOrConverted)
{
    struct Case
    {
        const char* name;
        TextureFormat format;
        // The texel as it lies in memory. Formats of 16 bits are words with the low byte first, so
        // {0x4C, 0xF8} is 0xF84C.
        std::vector<uint8_t> texel;
        // What the shader sees as RGBA bytes. A format without alpha samples as alpha 255, and one
        // with alpha alone samples as black.
        std::vector<uint8_t> sampled;
    };
    // In ARGB16 the word 0xF84C holds alpha 15, red 8, green 4 and blue 12. A 4-bit value widens
    // by a factor of 17, which gives 136, 68, 204 and 255. Likewise 0x7000 has alpha 7, or 119. In
    // RGB16, 0xF81F is red 31 and blue 31 with no green, so both come out as 255.
    const Case cases[] = {
        {"Alpha8", TexFormat::Alpha8, {77}, {0, 0, 0, 77}},
        {"ARGB16 is rotated to RGBA 4-4-4-4", TexFormat::ARGB16, {0x4C, 0xF8}, {136, 68, 204, 255}},
        {"ARGB16 keeps its alpha", TexFormat::ARGB16, {0x00, 0x70}, {0, 0, 0, 119}},
        {"RGB24", TexFormat::RGB24, {10, 20, 30}, {10, 20, 30, 255}},
        {"RGBA32", TexFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"ARGB32 converts to RGBA32", TexFormat::ARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {"RGB16", TexFormat::RGB16, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {"RGB24Alias converts to RGB24", TexFormat::RGB24Alias, {5, 6, 7}, {5, 6, 7, 255}},
        {"Alpha16 keeps its high byte", TexFormat::Alpha16, {0xFF, 0x80}, {0, 0, 0, 128}},
    };
    for (const Case& c : cases)
    {
        const TextureID texture = Upload(c.texel, 1, 1, c.format);
        EXPECT_EQ(DrawTexture(*m_Device, texture, 1, 1, false), c.sampled) << c.name;
    }
    EXPECT_EQ(CountLogged("", LogType::Error), 0);
}

TEST_F(GLES20TextureTest, UnconvertibleTexelsUploadAsZeros)
{
    const float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<uint8_t> data(reinterpret_cast<const uint8_t*>(texel),
                                    reinterpret_cast<const uint8_t*>(texel + 4));
    // Float128 has neither an API description nor a fallback, so RGBA32 is chosen for it. No
    // conversion from floats takes place: the texture is still created, with all four channels 0,
    // and the error is logged once.
    const TextureID texture = Upload(data, 1, 1, TexFormat::Float128);
    EXPECT_EQ(DrawTexture(*m_Device, texture, 1, 1, false), Rgba(0, 0, 0, 0));
    EXPECT_EQ(CountLogged("Float blitting is not supported in the standalone player", LogType::Error), 1);
}

TEST_F(GLES20TextureTest, RefusesWrongDimensionsAndUnknownFormats)
{
    const std::vector<uint8_t> texel = {1, 2, 3, 4};
    GLES20CallRecorder recorder;
    // Called on the device directly. The dimension is checked before anything else, and the 4 in
    // the message is the numeric value of TextureDimension::Cube.
    m_Device->UploadTexture2D(m_Device->CreateTextureID(), TextureDimension::Cube, texel.data(), 1, 1,
                              TexFormat::RGBA32, 1, 0, 0);
    EXPECT_EQ(CountLogged("Incorrect texture dimension! (dimension = 4)", LogType::Error), 1);
    // 99 lies outside the format table, so the lookup yields null instead of an entry and
    // BeginUpload logs the number it was given.
    m_Device->UploadTexture2D(m_Device->CreateTextureID(), TextureDimension::Tex2D, texel.data(), 1, 1, 99, 1, 0, 0);
    EXPECT_EQ(CountLogged("Format not supported: 99!", LogType::Error), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
    // Holds because BeginUpload checks the format before it calls SetTexture, which keeps a
    // refused upload from disturbing unit 0.
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture), 0) << "a refused upload binds nothing";
}

TEST_F(GLES20TextureTest, TheDeviceTakesOnlyPixelsItCanUploadAsTheyAre)
{
    // Decoding and converting happen before the device: stored formats the context lacks reach it refused.
    gGraphicsCaps.textureFormatSupported[TexFormat::DXT1] = false;
    // Eight bytes are one whole DXT1 block and more than the single ARGB32 pixel needs, so the
    // data is long enough for both formats.
    const std::vector<uint8_t> data(8, 0);
    GLES20CallRecorder recorder;
    // Two different reasons for a refusal: ARGB32 has no API description at all, while DXT1 has
    // one but its support flag was just cleared.
    for (TextureFormat format : {TextureFormat(TexFormat::ARGB32), TextureFormat(TexFormat::DXT1)})
    {
        m_Device->UploadTexture2D(m_Device->CreateTextureID(), TextureDimension::Tex2D, data.data(), 1, 1, format, 1, 0,
                                  0);
        EXPECT_EQ(CountLogged(FormatString("Format not supported: %d!", format), LogType::Error), 1) << format;
    }
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D) + recorder.Count(GLES20Function::CompressedTexImage2D), 0);
    EXPECT_EQ(m_Device->ChooseTextureUpload(TexFormat::RGBA32).uploadFormat, TexFormat::RGBA32);
    // The choice made ahead of an upload names a format the device does accept, so the ARGB32
    // refused above goes up as RGBA32 after conversion.
    EXPECT_EQ(m_Device->ChooseTextureUpload(TexFormat::ARGB32).uploadFormat, TexFormat::RGBA32);
    EXPECT_TRUE(m_Device->ChooseTextureUpload(TexFormat::DXT1).decompress);
}

// [SECTION] Compressed formats

namespace
{
    // The standard fixes the output of mt19937 for a given seed, so the same call yields the same
    // bytes on every platform and a failure can be repeated.
    std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(generator());
        return bytes;
    }

    /// ETC1 blocks whose differential colours stay inside 0..31, the only ones the format defines.
    std::vector<uint8_t> ValidETC1Blocks(std::vector<uint8_t> blocks)
    {
        // Steps through 8-byte blocks but asks for only the first four bytes, which are all it
        // reads. In a 12-byte level the cut-off block at 8 is therefore still handled, while the
        // last two bytes of an 18-byte level are left alone.
        for (size_t at = 0; at + 4 <= blocks.size(); at += 8)
        {
            // Bit 1 of byte 3 marks the differential mode. In the other mode both colours are
            // stored in full and no sum can leave the range.
            if ((blocks[at + 3] & 2) == 0)
                continue;
            for (int c = 0; c < 3; ++c)
            {
                // The upper five bits are the base and the lower three a signed delta from -4 to
                // 3. For byte 0x07 the base is 0 and the delta 7 - 8 = -1; the sum -1 is out of
                // range, so the byte becomes 0x00.
                const int base = blocks[at + c] >> 3;
                int delta = blocks[at + c] & 7;
                delta = delta >= 4 ? delta - 8 : delta;
                if (base + delta < 0 || base + delta > 31)
                    blocks[at + c] &= 0xF8; // delta 0
            }
        }
        return blocks;
    }
} // namespace

TEST_F(GLES20TextureTest, SoftwareDecodingMatchesTheContextsOwnDecoder)
{
    struct Case
    {
        TextureFormat format;
        const char* warning;
        int tolerance;
    };
    // The format leaves the rounding of interpolated colours open; the context's decoder and ours differ by at most
    // one there.
    const Case cases[] = {
        {TexFormat::DXT1, "WARNING: DXT texture format is not supported, decompressing texture\n", 1},
        {TexFormat::DXT3, "WARNING: DXT texture format is not supported, decompressing texture\n", 1},
        {TexFormat::DXT5, "WARNING: DXT texture format is not supported, decompressing texture\n", 1},
        {TexFormat::ETC1RGB, "WARNING: ETC texture format is not supported, decompressing texture\n", 0},
    };
    constexpr int kSide = 16;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        // The seed depends on the format, so each case has its own repeatable blocks.
        std::vector<uint8_t> data = RandomBytes(CalculateImageSize(kSide, kSide, c.format), 1000 + c.format);
        if (c.format == TexFormat::ETC1RGB)
            data = ValidETC1Blocks(data);

        // A context without the format's extension has no decoder of its own to compare with.
        const bool hasNativeDecoder = gGraphicsCaps.textureFormatSupported[c.format];
        std::vector<uint8_t> hardware;
        // Has to be drawn while the support flag is still set, since the flag decides whether the
        // blocks go to the context or to the software decoder.
        if (hasNativeDecoder)
            hardware = DrawTexture(*m_Device, Upload(data, kSide, kSide, c.format), kSide, kSide, false);

        gGraphicsCaps.textureFormatSupported[c.format] = false;
        // Starts after the native upload and ends before the flag is restored, so the text belongs
        // to the software path alone.
        ConsoleCapture console;
        GLES20CallRecorder recorder;
        const TextureID decoded = Upload(data, kSide, kSide, c.format);
        EXPECT_EQ(recorder.Count(GLES20Function::CompressedTexImage2D), 0);
        // The recorded call shows the decoded form: level 0 of a plain RGBA texture at the full 16
        // x 16.
        EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide}), 1);
        EXPECT_EQ(CountOccurrences(console.Finish(), c.warning), 1) << "one warning per upload";
        const std::vector<uint8_t> software = DrawTexture(*m_Device, decoded, kSide, kSide, false);
        // Puts back what the context reported, as the flag is global and the other cases should
        // not see the change.
        gGraphicsCaps.textureFormatSupported[c.format] = hasNativeDecoder;

        if (hasNativeDecoder)
        {
            EXPECT_TRUE(PixelsWithin(software, hardware, c.tolerance));
        }
        // Does not depend on a native decoder, so the upload path is checked on contexts without
        // the extension as well.
        EXPECT_EQ(software, DecodeOnCpu(c.format, kSide, kSide, data)) << "what is uploaded is the decoder's output";
    }
}

TEST_F(GLES20TextureTest, DecodedDXTPixelsKeepTheirChannelOrder)
{
    // One 4 x 4 block of opaque-red colour (5-6-5 0xF800 at both ends) with a uniform alpha: decoded pixels go up as
    // RGBA bytes unchanged, so red stays in the first byte and alpha in the last.
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> block;
        std::vector<uint8_t> sampled;
    };
    // DXT3 stores alpha as one nibble per pixel: 0x8 widens to 8 * 17 = 136. DXT5 stores two end
    // values and an index per pixel: with both ends at 128 and all indices 0, alpha is 128
    // everywhere. The last four zero bytes select the first colour for all pixels.
    const Case cases[] = {
        {TexFormat::DXT3,
         {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0},
         Rgba(255, 0, 0, 136)},
        {TexFormat::DXT5, {128, 128, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, Rgba(255, 0, 0, 128)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        // Forces the software path even where the context has a DXT decoder.
        gGraphicsCaps.textureFormatSupported[c.format] = false;
        const TextureID texture = Upload(c.block, 4, 4, c.format);
        EXPECT_EQ(DrawTexture(*m_Device, texture, 4, 4, false), SolidLevel(4, 4, c.sampled));
    }
}

TEST_F(GLES20TextureTest, DecodedLevelsKeepTheirTrueSizes)
{
    // Levels of 8, 4, 2 and 1 pixels: the small ones are uploaded at their own size, not as 4 x 4.
    gGraphicsCaps.textureFormatSupported[TexFormat::DXT5] = false;
    std::vector<uint8_t> chain;
    for (int side = 8; side >= 1; side /= 2)
    {
        // Levels below 4 x 4 still occupy one whole 16-byte block, so the sizes are 64, 16, 16 and
        // 16 bytes. Seeding with the side gives levels of equal size different contents, so one
        // read from the wrong offset would show.
        const std::vector<uint8_t> level = RandomBytes(CalculateImageSize(side, side, TexFormat::DXT5), side);
        chain.insert(chain.end(), level.begin(), level.end());
    }
    GLES20CallRecorder recorder;
    const TextureID texture = Upload(chain, 8, 8, TexFormat::DXT5, 4);
    EXPECT_EQ(TexImageLevels(recorder), (std::vector<std::vector<double>>{{0, 8, 8}, {1, 4, 4}, {2, 2, 2}, {3, 1, 1}}));

    // Level 2 (2 x 2) shows the top-left corner of its one decoded block.
    const size_t level2 = CalculateImageSize(8, 8, TexFormat::DXT5) + CalculateImageSize(4, 4, TexFormat::DXT5);
    // The levels before it take 64 + 16 = 80 bytes, so this block is bytes 80 to 95 of the chain.
    const std::vector<uint8_t> block(chain.begin() + level2, chain.begin() + level2 + 16);
    EXPECT_EQ(DrawTexture(*m_Device, texture, 2, 2, true), DecodeOnCpu(TexFormat::DXT5, 2, 2, block));
}

TEST_F(GLES20TextureTest, PVRTCDecodesWithAWarningOnThisContext)
{
    // As on every context without PVRTC, Mesa's among them.
    gGraphicsCaps.textureFormatSupported[TexFormat::PVRTC4RGBA] = false;
    // Four identical opaque blocks without modulation: colour A everywhere, at 8 x 8 and at 1 x 1.
    std::vector<uint8_t> level(32, 0);
    // Bytes 0 to 3 of a block hold the modulation and stay 0, which selects colour A. Bytes 4 and
    // 5 form the word 0xFC00, low byte first: the top bit means opaque and the next five are red
    // at 31.
    for (int block = 0; block < 4; ++block)
    {
        level[block * 8 + 4] = 0x00;
        level[block * 8 + 5] = 0xFC; // colour A: opaque, red 31
    }
    std::vector<uint8_t> chain;
    // At 4 bits per pixel PVRTC stores no less than 8 x 8 pixels, or 32 bytes, for a level. All
    // four levels can therefore share the same bytes, and the chain is 128 bytes long.
    for (int side = 8; side >= 1; side /= 2)
        chain.insert(chain.end(), level.begin(), level.end());

    ConsoleCapture console;
    const TextureID texture = Upload(chain, 8, 8, TexFormat::PVRTC4RGBA, 4);
    // The warning comes from choosing the upload format, which happens once per texture, so four
    // decoded levels still print it once.
    EXPECT_EQ(
        CountOccurrences(console.Finish(), "WARNING: PVRTC texture format is not supported, decompressing texture\n"),
        1);
    EXPECT_EQ(DrawTexture(*m_Device, texture, 8, 8, true), SolidLevel(8, 8, {255, 0, 0, 255}));
    EXPECT_EQ(DrawTexture(*m_Device, texture, 1, 1, true), Rgba(255, 0, 0, 255));
}

TEST_F(GLES20TextureTest, ATCIsAlwaysDecoded)
{
    // The support flags need no change here: the table has no API description for either ATC
    // format, so ChooseUploadFormatGLES20 picks decoding whatever the context reports.
    for (TextureFormat format : {TextureFormat(TexFormat::ATCRGB), TextureFormat(TexFormat::ATCRGBA)})
    {
        const std::vector<uint8_t> data = RandomBytes(CalculateImageSize(8, 4, format), format);
        ConsoleCapture console;
        const TextureID texture = Upload(data, 8, 4, format);
        EXPECT_EQ(
            CountOccurrences(console.Finish(), "WARNING: ATC texture format is not supported, decompressing texture\n"),
            1);
        EXPECT_EQ(DrawTexture(*m_Device, texture, 8, 4, false), DecodeOnCpu(format, 8, 4, data)) << format;
    }
}

TEST_F(GLES20TextureTest, ShortETC1LevelsArePaddedToWholeBlocks)
{
    // Stored by the texture file's size rule: 6 x 4 in 12 bytes and 6 x 6 in 18, less than their whole blocks
    // (16 and 32). Each buffer is exactly that long, so reading past it shows under the address sanitizer.
    struct Case
    {
        int width;
        int height;
        size_t storedBytes;
    };
    for (const Case& c : {Case{6, 4, 12}, Case{6, 6, 18}})
    {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        ASSERT_EQ(CalculateImageSize(c.width, c.height, TexFormat::ETC1RGB), static_cast<int64_t>(c.storedBytes));
        const std::vector<uint8_t> stored = ValidETC1Blocks(RandomBytes(c.storedBytes, 7));
        // Taken from the stored bytes once and compared exactly with both paths below, since ETC1
        // decoding leaves no rounding open.
        const std::vector<uint8_t> expected = DecodeOnCpu(TexFormat::ETC1RGB, c.width, c.height, stored);
        for (bool native : {true, false})
        {
            // With the flag on, the blocks go to glCompressedTexImage2D, which rejects a byte
            // count other than that of whole blocks: the 18 stored bytes of 6 x 6 must arrive as
            // 32. With it off, the software decoder gets the level.
            gGraphicsCaps.textureFormatSupported[TexFormat::ETC1RGB] = native;
            const TextureID texture = Upload(stored, c.width, c.height, TexFormat::ETC1RGB);
            EXPECT_EQ(DrawTexture(*m_Device, texture, c.width, c.height, false), expected)
                << (native ? "uploaded compressed" : "decoded in software");
        }
    }
}

TEST_F(GLES20TextureTest, UndecodableLevelsUploadAPlaceholder)
{
    // A reserved block code has no decoder; a PVRTC level whose sides are not powers of two cannot be addressed.
    struct Case
    {
        TextureFormat format;
        int width;
        int height;
    };
    for (const Case& c : {Case{13, 16, 16}, Case{TexFormat::PVRTC4RGB, 12, 8}})
    {
        // Clears the log so that the count of one at the end of the loop covers this case alone.
        ForgetLogged();
        // The contents do not matter because neither level can be decoded; only the length has to
        // fit the format.
        const std::vector<uint8_t> data(CalculateImageSize(c.width, c.height, c.format), 0x42);
        const TextureID texture = Upload(data, c.width, c.height, c.format);
        const std::vector<uint8_t> magenta(std::begin(kTexturePlaceholderColor), std::end(kTexturePlaceholderColor));
        EXPECT_EQ(DrawTexture(*m_Device, texture, c.width, c.height, false), SolidLevel(c.width, c.height, magenta))
            << "format " << c.format;
        EXPECT_EQ(CountLogged("could not be decompressed; uploading a placeholder color", LogType::Error), 1);
    }
}

// [SECTION] Cube maps and sub-rectangles

namespace
{
    /// Reads one level of a texture target through a temporary framebuffer.
    std::vector<uint8_t> ReadTextureTarget(GLenum target, TextureID texture, int level, int width, int height)
    {
        // The binding is queried and restored rather than reset to 0, because the target in use
        // may be a framebuffer object of its own.
        GLint previous = 0;
        gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gGLES2.GenFramebuffers(1, &framebuffer);
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Attaches a single face and level, so its texels are read as stored, without sampling or
        // filtering. Width and height must be those of that level.
        gGLES2.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        gGLES2.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        gGLES2.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
} // namespace

TEST_F(GLES20TextureTest, CubeFacesUploadInOrderWithTheirChains)
{
    // ARGB 4-4-4-4 faces of 2 x 2 with a second level: every level is rotated from its own data.
    constexpr int kFaceBytes = (2 * 2 + 1) * 2;
    std::vector<uint8_t> data;
    for (int face = 0; face < 6; ++face)
    {
        // Puts the face number into the red nibble, so a face uploaded to the wrong target would
        // show a different red.
        const uint8_t levelZero[2] = {static_cast<uint8_t>(0x0F), static_cast<uint8_t>(0xF0 | face)};
        const uint8_t levelOne[2] = {0x00, 0xFF}; // alpha 15, red 15
        for (int i = 0; i < 4; ++i)
            data.insert(data.end(), levelZero, levelZero + 2);
        data.insert(data.end(), levelOne, levelOne + 2);
    }
    ASSERT_EQ(data.size(), static_cast<size_t>(6 * kFaceBytes));
    const TextureID texture = m_Device->CreateTextureID();
    GLES20CallRecorder recorder;
    // The face size of 10 bytes is the stride between faces: face 2 starts at byte 20 and its
    // second level at byte 28, behind four texels of two bytes.
    m_Device->UploadTextureCube(texture, data.data(), kFaceBytes, 2, TexFormat::ARGB16, 2);
    EXPECT_EQ(recorder.Count(GLES20Function::BindTexture, {GL_TEXTURE_CUBE_MAP, double(texture)}), 1);
    // Six faces with two levels each, under the single bind checked above.
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 12);

    for (int face = 0; face < 6; ++face)
    {
        // Word 0xF?0F: alpha 15, red = face, green 0, blue 15.
        const uint8_t red = static_cast<uint8_t>(face * 17);
        // A red nibble widens by a factor of 17, so face 5 reads back as 85.
        EXPECT_EQ(ReadTextureTarget(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, 0, 2, 2),
                  SolidLevel(2, 2, {red, 0, 255, 255}))
            << "face " << face;
        EXPECT_EQ(ReadTextureTarget(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, 1, 1, 1), Rgba(255, 0, 0, 255))
            << "level 1 of face " << face;
    }
}

TEST_F(GLES20TextureTest, CubeFacesInAFormatTheContextLacksAreConvertedFaceByFace)
{
    // ARGB32 faces of 1 x 1 with no second level, each its own colour, become RGBA32 faces.
    std::vector<uint8_t> data;
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t argb[4] = {255, static_cast<uint8_t>(face * 40), 7, 9};
        data.insert(data.end(), argb, argb + 4);
    }
    const TextureID texture = m_Device->CreateTextureID();
    // Goes through the converting function because the device itself refuses ARGB32. The 4 is the
    // size of one stored face, a single texel.
    UploadTextureCubePixels(*m_Device, texture, data.data(), 4, 1, TexFormat::ARGB32, 1);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(ReadTextureTarget(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, 0, 1, 1),
                  Rgba(static_cast<uint8_t>(face * 40), 7, 9, 255))
            << "face " << face;
    }
}

TEST_F(GLES20TextureTest, SubDataUploadsARectangleConverted)
{
    const TextureID texture = Upload(SolidLevel(4, 4, {0, 0, 0, 255}), 4, 4, TexFormat::RGBA32);
    const std::vector<uint8_t> argb = SolidLevel(2, 2, {255, 10, 20, 30});
    // Level 0, offset (1, 2), size 2 x 2: columns 1 and 2 of rows 2 and 3 are replaced, and the
    // alpha stored first moves to the last byte.
    UploadTextureSubData2DPixels(*m_Device, texture, argb.data(), 0, 1, 2, 2, 2, TexFormat::ARGB32);
    const std::vector<uint8_t> pixels = DrawTexture(*m_Device, texture, 4, 4, false);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x >= 1 && x < 3 && y >= 2;
            EXPECT_EQ(PixelAt(pixels, 4, x, y), inside ? Rgba(10, 20, 30, 255) : Rgba(0, 0, 0, 255)) << x << ", " << y;
        }
    }

    // One DXT1 block covering the whole 4 x 4 texture. It is refused all the same, as the check
    // looks at the format and not at the rectangle.
    const std::vector<uint8_t> dxt(8, 0);
    GLES20CallRecorder recorder;
    UploadTextureSubData2DPixels(*m_Device, texture, dxt.data(), 0, 0, 0, 4, 4, TexFormat::DXT1);
    EXPECT_EQ(recorder.Count(GLES20Function::TexSubImage2D), 0);
    EXPECT_EQ(CountLogged("can not be uploaded into part of a texture", LogType::Error), 1);
}

// [SECTION] Readback

namespace
{
    /// Fills the current target's bottom-left 8 x 8 with pixels that differ from each other.
    std::vector<uint8_t> DrawPattern(GfxDeviceGLES20& device, TextureID& texture)
    {
        std::vector<uint8_t> pattern;
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                // Red and green encode x and y, so no two pixels are equal. The largest values are
                // 210, 210, 114 and 255, so no channel wraps.
                const std::vector<uint8_t> pixel = {static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30),
                                                    static_cast<uint8_t>(100 + x + y), static_cast<uint8_t>(255 - x)};
                pattern.insert(pattern.end(), pixel.begin(), pixel.end());
            }
        }
        texture = device.CreateTextureID();
        device.UploadTexture2D(texture, TextureDimension::Tex2D, pattern.data(), 8, 8, TexFormat::RGBA32, 1, 0, 0);
        // Besides checking the upload, this draw leaves the pattern in the current target, which
        // is what the readback tests then read.
        EXPECT_EQ(DrawTexture(device, texture, 8, 8, false), pattern);
        return pattern;
    }
} // namespace

TEST_F(GLES20TextureTest, ReadbackConvertsIntoTheImageFormat)
{
    TextureID texture = 0;
    const std::vector<uint8_t> pattern = DrawPattern(*m_Device, texture);
    struct Case
    {
        TextureFormat format;
        int bytes;
        std::vector<int> order; // RGBA channel per image byte
    };
    const Case cases[] = {
        {TexFormat::RGBA32, 4, {0, 1, 2, 3}},
        {TexFormat::ARGB32, 4, {3, 0, 1, 2}},
        {TexFormat::RGB24, 3, {0, 1, 2}},
        {TexFormat::Alpha8, 1, {3}},
    };
    for (const Case& c : cases)
    {
        // Filled with 0xCD so that bytes the readback fails to write are likely to differ from the
        // pattern.
        std::vector<uint8_t> data(8 * 8 * c.bytes, 0xCD);
        ImageReference image(8, 8, 8 * c.bytes, c.format, data.data());
        // The rows are tightly packed, so RGBA32 is read straight into the image, while ARGB32
        // goes through a temporary RGBA buffer. RGB24 and Alpha8 take either path, depending on
        // the read format the context prefers; the bytes must be the same.
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 8, 8, 0, 0)) << "format " << c.format;
        for (int pixel = 0; pixel < 64; ++pixel)
        {
            // For ARGB32, byte 0 of pixel 10 is data[40] and must equal pattern[43], the alpha of
            // the pixel at x 2, y 1: 255 - 2 = 253.
            for (int b = 0; b < c.bytes; ++b)
                ASSERT_EQ(data[pixel * c.bytes + b], pattern[pixel * 4 + c.order[b]]) << "pixel " << pixel;
        }
    }

    std::vector<uint8_t> rgb16(8 * 8 * 2);
    ImageReference unsupported(8, 8, 16, TexFormat::RGB16, rgb16.data());
    // RGB16 is not among the four formats ReadbackImage accepts, so it answers false before it
    // touches the target.
    EXPECT_FALSE(m_Device->ReadbackImage(unsupported, 0, 0, 8, 8, 0, 0));
}

TEST_F(GLES20TextureTest, ReadbackClipsTheSourceToTheTargetAndTheDestinationToTheImage)
{
    TextureID texture = 0;
    const std::vector<uint8_t> pattern = DrawPattern(*m_Device, texture);
    struct Case
    {
        const char* name;
        int left, bottom, width, height, destX, destY;
        // The image rectangle written and the target pixel its first pixel comes from.
        int writtenX, writtenY, writtenWidth, writtenHeight, fromX, fromY;
    };
    // Clipping one side moves the other along. With destination (-2, -1), two columns and one row
    // are dropped, so 4 x 4 shrinks to 2 x 3 and reading starts at (2, 1). With source (-3, -2),
    // the destination moves to (3, 2) and 5 x 5 shrinks to 2 x 3. At (62, 63) of the 64 x 64
    // target only 2 x 1 pixels remain.
    const Case cases[] = {
        {"inside, at an offset", 1, 2, 3, 2, 4, 5, 4, 5, 3, 2, 1, 2},
        {"running off the image", 0, 0, 8, 8, 5, 6, 5, 6, 3, 2, 0, 0},
        {"starting before the image", 0, 0, 4, 4, -2, -1, 0, 0, 2, 3, 2, 1},
        {"starting before the target", -3, -2, 5, 5, 0, 0, 3, 2, 2, 3, 0, 0},
        {"running off the target", 62, 63, 8, 8, 0, 0, 0, 0, 2, 1, 62, 63},
        {"nowhere", 0, 0, 4, 4, 8, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One row of slack on each side catches writes outside the image.
        std::vector<uint8_t> data(10 * 8 * 4, 0xCD);
        // The image starts one row, 32 bytes, into the buffer, and one spare row follows its
        // eight.
        ImageReference image(8, 8, 32, TexFormat::RGBA32, data.data() + 8 * 4);
        // True is expected even when nothing is left to copy. Most cases are narrower than the
        // image and go through the temporary buffer; the one clipped to a single row is read
        // directly into the image.
        EXPECT_TRUE(m_Device->ReadbackImage(image, c.left, c.bottom, c.width, c.height, c.destX, c.destY));
        // The reference is the target itself and not the pattern, because one case reads near the
        // far corner, outside the 8 x 8 pixels the pattern covers.
        const std::vector<uint8_t> screen = GLES20TestSupport::ReadPixels(*m_Device);
        // Runs from the spare row before the image to the one after it; the + 1 in the offset
        // below maps row -1 to the start of the buffer.
        for (int y = -1; y < 9; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* actual = data.data() + ((y + 1) * 8 + x) * 4;
                const bool written = x >= c.writtenX && x < c.writtenX + c.writtenWidth && y >= c.writtenY &&
                                     y < c.writtenY + c.writtenHeight;
                std::vector<uint8_t> expected(4, 0xCD);
                if (written)
                {
                    // Maps an image pixel back to its source. In the first case, image pixel (5,
                    // 6) comes from target pixel (1 + 5 - 4, 2 + 6 - 5) = (2, 3).
                    expected =
                        PixelAt(screen, GLES20TestSupport::kSize, c.fromX + x - c.writtenX, c.fromY + y - c.writtenY);
                }
                ASSERT_EQ(std::vector<uint8_t>(actual, actual + 4), expected) << "image pixel " << x << ", " << y;
            }
        }
    }
}
