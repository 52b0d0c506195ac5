/*
 * Checks the audio decoders against sounds made on the spot: a fixture encodes a known sine into
 * bytes, a decoder opens them from memory, and the decoded frames are compared with the sine or
 * counted. Open and DecodeAll carry most tests, and because DecodeAll reads on from the decoder's
 * current position, it also measures what is left after a seek. Other tests cover type detection,
 * damaged and oddly joined input, the stored fuzz seeds and the clean-up of out-of-range samples.
 * Damaged input goes through a whole loopback system, so that the sound handle and the mixed
 * output are checked as well.
 */
#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"
#include "tests/AudioFixtures.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace AudioKit;

namespace
{
    constexpr int kRate = 44100;
    constexpr uint32_t kFrames = 10000;
    // At 44100 Hz one period is exactly 100 frames, so kFrames holds 100 whole periods.
    constexpr float kTone = 441.0f;

    // One row of the format table: how to encode the sine, and what the decoder must then report
    // and reproduce.
    struct DecoderCase
    {
        const char* name;
        int32_t type;
        int channels;
        /// Largest difference from the source sine allowed per sample.
        float tolerance;
        // A plain function pointer, so every encoder needs this one signature; the small wrappers
        // below fix the rate and sample width for it. Samples are interleaved by channel.
        std::vector<uint8_t> (*make)(const std::vector<float>& sine, int channels);
    };

    std::vector<uint8_t> Wav8(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Wav(s, c, kRate, 8);
    }
    std::vector<uint8_t> Wav16(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Wav(s, c, kRate, 16);
    }
    std::vector<uint8_t> Wav24(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Wav(s, c, kRate, 24);
    }
    std::vector<uint8_t> Wav32(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Wav(s, c, kRate, 32);
    }
    // The fixture takes the width -32 for 32-bit float samples, where 32 means 32-bit integers.
    std::vector<uint8_t> WavFloat(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Wav(s, c, kRate, -32);
    }
    std::vector<uint8_t> Ogg(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Ogg(s, c, kRate);
    }
    std::vector<uint8_t> Mp3(const std::vector<float>& s, int c)
    {
        return AudioFixtures::Mp3(s, c, kRate);
    }

    // Opens bytes with no suggested type (0 is SoundType::kUnknown), so the content alone picks
    // the decoder. Callers must check the result before they use the returned pointer.
    std::unique_ptr<Decoder> Open(const std::vector<uint8_t>& bytes, Result* result)
    {
        std::unique_ptr<Decoder> decoder;
        *result = OpenDecoder(MakeMemorySource(bytes.data(), bytes.size()), 0, false, nullptr, &decoder);
        return decoder;
    }

    // Drains the decoder from its current position in reads of 1000 frames. The result is
    // interleaved, so its size is frames times channels: 600 stereo frames give 1200 floats.
    std::vector<float> DecodeAll(Decoder& decoder)
    {
        const int channels = decoder.Format().channels;
        std::vector<float> all;
        std::vector<float> chunk(1000 * static_cast<size_t>(channels));
        // The bound stops a decoder that never reports its end after 100 million frames, so that
        // the test fails on the size and does not hang.
        for (int guard = 0; guard < 100000; ++guard)
        {
            uint32_t got = 0;
            const Result result = decoder.Read(chunk.data(), 1000, &got);
            // Appended before the result is looked at, so frames that arrive together with an end
            // or error result still count. Read counts frames while the vectors count samples,
            // hence the factor.
            all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got) * channels);
            if (result != kOk || got == 0)
                break;
        }
        return all;
    }
} // namespace

// Carries the table rows to the TEST_P below. The plain TESTs of the same name do not use it;
// GoogleTest registers the table's tests under the prefix Formats/.
class AudioDecoders : public ::testing::TestWithParam<DecoderCase>
{
};

// The exact length matters most for the lossy formats: any padding the codec adds at either end
// would change the count or shift the samples away from the sine.
TEST_P(AudioDecoders, DecodeTheExactFramesOfTheSourceAndSeekToTheFrameAsked)
{
    const DecoderCase c = GetParam();
    const std::vector<float> sine = AudioFixtures::Sine(kFrames, c.channels, kRate, kTone);
    const std::vector<uint8_t> bytes = c.make(sine, c.channels);
    ASSERT_FALSE(bytes.empty());
    Result result = kErrFormat;
    std::unique_ptr<Decoder> decoder = Open(bytes, &result);
    ASSERT_EQ(result, kOk) << ErrorString(result);
    EXPECT_EQ(decoder->Format().type, c.type);
    EXPECT_EQ(decoder->Format().channels, c.channels);
    EXPECT_EQ(decoder->Format().sampleRate, kRate);
    EXPECT_EQ(decoder->Format().lengthFrames, kFrames);

    const std::vector<float> decoded = DecodeAll(*decoder);
    // Fatal on a mismatch, because the loop below indexes both vectors by the sine's size.
    ASSERT_EQ(decoded.size(), sine.size()) << "exactly the frames encoded";
    float worst = 0.0f;
    for (size_t i = 0; i < sine.size(); ++i)
        worst = std::max(worst, std::fabs(decoded[i] - sine[i]));
    EXPECT_LE(worst, c.tolerance);

    // The decoder stands at its end here, so the seek to 0 is a rewind. 1234 is no multiple of the
    // 100-frame period, so landing on a period's start would show, and 9900 leaves enough frames
    // for the read of ten.
    for (uint64_t frame : {uint64_t{0}, uint64_t{1234}, uint64_t{kFrames - 100}})
    {
        ASSERT_EQ(decoder->Seek(frame), kOk) << frame;
        std::vector<float> after(10 * static_cast<size_t>(c.channels));
        uint32_t got = 0;
        decoder->Read(after.data(), 10, &got);
        ASSERT_EQ(got, 10u);
        // Frames become sample indices through the channel count: in stereo, frame 1234 starts at
        // sine[2468] and 20 samples are compared.
        for (int i = 0; i < 10 * c.channels; ++i)
            EXPECT_NEAR(after[i], sine[frame * c.channels + i], c.tolerance) << "after a seek to " << frame;
    }
}

// Integer WAV may be off by about one step of its width. 32-bit WAV is limited by the precision of
// float instead, float WAV must match exactly, and the lossy codecs get 0.05. The lambda makes the
// row's name the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, AudioDecoders,
                         ::testing::Values(DecoderCase{"wav8", SoundType::kWAV, 1, 1.0f / 127.0f, &Wav8},
                                           DecoderCase{"wav16", SoundType::kWAV, 2, 1.0f / 32767.0f, &Wav16},
                                           DecoderCase{"wav24", SoundType::kWAV, 1, 1.0f / 8388607.0f, &Wav24},
                                           DecoderCase{"wav32", SoundType::kWAV, 2, 1e-6f, &Wav32},
                                           DecoderCase{"float", SoundType::kWAV, 1, 0.0f, &WavFloat},
                                           DecoderCase{"ogg", SoundType::kOggVorbis, 2, 0.05f, &Ogg},
                                           DecoderCase{"mp3", SoundType::kMPEG, 1, 0.05f, &Mp3}),
                         [](const ::testing::TestParamInfo<DecoderCase>& info) { return info.param.name; });

TEST(AudioDecoders, AModuleRendersItsSongLengthAndSeeks)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t type;
    };
    for (const Case& c : {Case{AudioFixtures::Mod(), SoundType::kMOD}, Case{AudioFixtures::S3m(), SoundType::kS3M},
                          Case{AudioFixtures::Xm(), SoundType::kXM}, Case{AudioFixtures::It(), SoundType::kIT}})
    {
        SCOPED_TRACE(c.type);
        Result result = kErrFormat;
        std::unique_ptr<Decoder> decoder = Open(c.bytes, &result);
        ASSERT_EQ(result, kOk) << ErrorString(result);
        EXPECT_EQ(decoder->Format().type, c.type);
        EXPECT_EQ(decoder->Format().channels, 2);
        // The library's song length: 64 rows x 6 ticks x 882 frames, within a row (it counts the last tick's end).
        const uint64_t length = decoder->Format().lengthFrames;
        // One row is 6 x 882 = 5292 frames, the slack allowed around the fixture's length.
        EXPECT_NEAR(static_cast<double>(length), AudioFixtures::kModuleFrames, 6 * 882);
        const std::vector<float> decoded = DecodeAll(*decoder);
        EXPECT_EQ(decoded.size() / 2, length) << "the sound ends where the song does";
        float peak = 0.0f;
        // The length checks would also pass for pure silence, so the loudest sample is checked
        // too.
        for (float v : decoded)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << "the square wave is heard";

        ASSERT_EQ(decoder->Seek(length / 2), kOk);
        // Written as a difference so that an odd length works: of 5 frames, a seek to 2 leaves 3.
        EXPECT_EQ(DecodeAll(*decoder).size() / 2, length - length / 2) << "half the song is left";
    }
}

TEST(AudioDecoders, TheBytesDecideTheTypeAndThePlatformTypeIsRefused)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t type;
    };
    const std::vector<float> sine = AudioFixtures::Sine(2000, 1, kRate, kTone);
    // The last entry matches no format. Its 2000 bytes reach past offset 1080, where a MOD file
    // keeps its tag, so that check has real bytes to reject.
    const Case cases[] = {{AudioFixtures::Wav(sine, 1, kRate, 16), SoundType::kWAV},
                          {AudioFixtures::Ogg(sine, 1, kRate), SoundType::kOggVorbis},
                          {AudioFixtures::Mp3(sine, 1, kRate), SoundType::kMPEG},
                          {AudioFixtures::Mod(), SoundType::kMOD},
                          {std::vector<uint8_t>(2000, 0x11), SoundType::kUnknown}};
    for (const Case& c : cases)
        EXPECT_EQ(DetectSoundType(c.bytes.data(), c.bytes.size()), c.type);

    const std::vector<uint8_t> wav = AudioFixtures::Wav(sine, 1, kRate, 16);
    std::unique_ptr<Decoder> decoder;
    // The bytes are a valid WAV, so the refusal comes from the suggested type alone.
    EXPECT_EQ(
        OpenDecoder(MakeMemorySource(wav.data(), wav.size()), SoundType::kPlatformDecoded, false, nullptr, &decoder),
        kErrFormat);
    EXPECT_EQ(OpenDecoder(MakeMemorySource(wav.data(), wav.size()), SoundType::kMPEG, false, nullptr, &decoder), kOk)
        << "a WAV suggested as MPEG is still read as WAV";
    EXPECT_EQ(decoder->Format().type, SoundType::kWAV);
}

TEST(AudioDecoders, CorruptAndTruncatedInputGivesTheKitsErrorAndANullSound)
{
    const std::vector<float> sine = AudioFixtures::Sine(4000, 1, kRate, kTone);
    std::vector<std::vector<uint8_t>> bad;
    const std::vector<uint8_t> wav = AudioFixtures::Wav(sine, 1, kRate, 16);
    const std::vector<uint8_t> ogg = AudioFixtures::Ogg(sine, 1, kRate);
    // Thirty bytes end before any of these formats has given a complete header and sound data.
    for (const std::vector<uint8_t>& whole : {wav, ogg, AudioFixtures::Mp3(sine, 1, kRate), AudioFixtures::Mod()})
        bad.emplace_back(whole.begin(), whole.begin() + 30); // the header cut
    // Scrambled headers of the formats whose headers are checked (MPEG frames resynchronise, and a module's
    // names and sample headers may hold anything).
    for (const std::vector<uint8_t>& whole : {wav, ogg})
    {
        std::vector<uint8_t> scrambled = whole;
        // The first four bytes stay, so the files still begin with RIFF or OggS and must be
        // refused for what follows. XOR with a nonzero value changes every byte it touches.
        for (size_t i = 4; i < std::min<size_t>(scrambled.size(), 200); ++i)
            scrambled[i] ^= 0x5A;
        bad.push_back(scrambled);
    }
    // A 20-byte file whose format chunk claims 0x7FFFFFFF bytes. Adding that size to an offset
    // would overflow a signed 32-bit integer, and nothing follows the chunk header.
    bad.push_back(
        {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0xFF, 0xFF, 0xFF, 0x7F});
    // One system serves all cases, so a refused sound must not keep the next from being judged on
    // its own.
    AudioKitTest::LoopbackSystem system;
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // Starts as success, so the check below passes only if the call stores an error.
        Result result = kOk;
        const Sound sound = system.SoundFrom(bad[i], 0, &result);
        EXPECT_NE(result, kOk) << "case " << i;
        EXPECT_TRUE(sound.IsNull()) << "case " << i;
    }
    Channel channel;
    // A caller that ignores the error and plays the null sound gets an invalid handle, and the
    // mixer stays silent.
    EXPECT_EQ(system->PlaySound(-1, Sound(), false, &channel), kErrInvalidHandle);
    const std::vector<float> out = system.Render(1024);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << "silence";
}

TEST(AudioDecoders, AWavWhoseDataChunkOverrunsTheFileKeepsTheFramesItHolds)
{
    std::vector<uint8_t> wav = AudioFixtures::Wav(AudioFixtures::Sine(1000, 1, kRate, kTone), 1, kRate, 16);
    // Cuts 400 frames of 2 bytes from the end while the header still announces 1000, which leaves
    // 600.
    wav.resize(wav.size() - 2 * 400);
    Result result = kErrFormat;
    std::unique_ptr<Decoder> decoder = Open(wav, &result);
    ASSERT_EQ(result, kOk);
    EXPECT_EQ(decoder->Format().lengthFrames, 600u);
    EXPECT_EQ(DecodeAll(*decoder).size(), 600u);
}

TEST(AudioDecoders, AnMpegStreamWithAnotherGluedAfterItIsTheFirstStreamAlone)
{
    const struct
    {
        const char* name;
        int channels;
        int rate;
    } glued[] = {{"another channel count", 2, kRate}, {"another rate", 1, kRate / 2}};
    // The second stream is longer and differs in channels or rate. Counting it too would give more
    // than the first stream's 4000 frames.
    for (const auto& second : glued)
    {
        SCOPED_TRACE(second.name);
        std::vector<uint8_t> bytes = AudioFixtures::Mp3(AudioFixtures::Sine(4000, 1, kRate, kTone), 1, kRate);
        const std::vector<uint8_t> after = AudioFixtures::Mp3(
            AudioFixtures::Sine(8000, second.channels, second.rate, kTone), second.channels, second.rate);
        bytes.insert(bytes.end(), after.begin(), after.end());
        Result result = kErrFormat;
        std::unique_ptr<Decoder> decoder = Open(bytes, &result);
        ASSERT_EQ(result, kOk);
        EXPECT_EQ(decoder->Format().channels, 1);
        EXPECT_EQ(decoder->Format().lengthFrames, 4000u) << "the length counts what decodes";
        EXPECT_EQ(DecodeAll(*decoder).size(), 4000u);
    }
}

TEST(AudioDecoderFuzzSeeds, AreWhatTheFixturesMakeNow)
{
    const std::vector<float> mono = AudioFixtures::Sine(500, 1, kRate, kTone);
    const std::vector<float> stereo = AudioFixtures::Sine(500, 2, kRate, kTone);
    // A full-scale square wave, whose decoded edges overshoot the range and are clipped back into it.
    std::vector<float> square(500);
    // 25 frames up and 25 down make a period of 50: frames 0 to 24 are 1, frames 25 to 49 are -1.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 25) % 2 == 0 ? 1.0f : -1.0f;
    struct Seed
    {
        const char* folder;
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Seed seeds[] = {
        {"WavDecoder", "pcm8-mono", AudioFixtures::Wav(mono, 1, kRate, 8)},
        {"WavDecoder", "pcm16-stereo", AudioFixtures::Wav(stereo, 2, kRate, 16)},
        {"WavDecoder", "pcm24-mono", AudioFixtures::Wav(mono, 1, kRate, 24)},
        {"WavDecoder", "float-stereo", AudioFixtures::Wav(stereo, 2, kRate, -32)},
        {"VorbisDecoder", "sine-mono", AudioFixtures::Ogg(mono, 1, kRate)},
        {"MpegDecoder", "sine-mono", AudioFixtures::Mp3(mono, 1, kRate)},
        {"MpegDecoder", "clipping-square", AudioFixtures::Mp3(square, 1, kRate)},
        {"ModuleDecoder", "square-mod", AudioFixtures::Mod()},
        {"ModuleDecoder", "square-s3m", AudioFixtures::S3m()},
        {"ModuleDecoder", "square-xm", AudioFixtures::Xm()},
        {"ModuleDecoder", "square-it", AudioFixtures::It()},
    };
    for (const Seed& seed : seeds)
    {
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Audio/AudioKit/FuzzCorpus/" + seed.folder;
        // The comparison is byte for byte, so the fixtures must produce the same bytes on every
        // run. A deliberate change to a fixture means writing the seeds again.
        EXPECT_EQ(CommittedFuzzSeed(folder, seed.name, seed.bytes), seed.bytes)
            << seed.folder << "/" << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        Result result = kErrFormat;
        // Only the result matters; the returned decoder is destroyed at once.
        Open(seed.bytes, &result);
        EXPECT_EQ(result, kOk) << seed.name << " is a sound the decoder takes";
    }
}

TEST(AudioDecoders, SanitizedSamplesKeepTheRangeAndSilenceWhatIsNoNumber)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Finite values are clamped however large, so 1e30 becomes 1, while infinities and NaN become
    // 0 and not full scale.
    const struct
    {
        float in;
        float out;
    } cases[] = {
        {0.25f, 0.25f},
        {-1.0f, -1.0f},
        {1.0f, 1.0f},
        {-0.0f, -0.0f},
        {1.5f, 1.0f},
        {-3.0f, -1.0f},
        {1e30f, 1.0f},
        {-1e30f, -1.0f},
        {kInfinity, 0.0f},
        {-kInfinity, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    std::vector<float> samples;
    for (const auto& c : cases)
        samples.push_back(c.in);
    SanitizeSamples(samples.data(), samples.size());
    // The samples were rewritten in place, so the message takes the input from the table. No
    // expected value is NaN, which would not compare equal even to itself.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], cases[i].out) << "sample " << i << " was " << cases[i].in;
    // Only the count given is touched.
    float tail[2] = {0.5f, 7.0f};
    // 7.0 lies outside the range, so it would turn into 1 if the call went past its count.
    SanitizeSamples(tail, 1);
    EXPECT_EQ(tail[1], 7.0f);
}
