// Sound recipes: what they render to, how the files they become decode, and the messages bad recipes get.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Tools/ContentBuilder/SoundRecipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // A failed render is a non-fatal failure and still returns, with whatever `rendered` holds
    // then. A caller that indexes the samples therefore has to assert their count first.
    SoundRecipe::Rendered MustRender(const std::string& text)
    {
        SoundRecipe::Rendered rendered;
        std::string error;
        EXPECT_TRUE(SoundRecipe::Render(text, rendered, error)) << error;
        return rendered;
    }

    /// All frames the audio kit decodes from a file's bytes.
    std::vector<float> Decode(const std::vector<uint8_t>& bytes, int& rate)
    {
        // The bytes are opened as kUnknown, so the same helper reads both the WAV and the Ogg
        // files. If opening fails, the result is empty and `rate` keeps the caller's value;
        // callers start it at 0 so that their rate check fails too.
        std::unique_ptr<AudioKit::Decoder> decoder;
        std::vector<float> samples;
        if (AudioKit::OpenDecoder(AudioKit::MakeMemorySource(bytes.data(), bytes.size()), AudioKit::SoundType::kUnknown,
                                  false, nullptr, &decoder) != AudioKit::kOk)
            return samples;
        rate = static_cast<int>(decoder->Format().sampleRate);
        float block[4096];
        const uint32_t channels = static_cast<uint32_t>(decoder->Format().channels);
        for (;;)
        {
            uint32_t got = 0;
            // Read counts in frames while the block counts floats: 4096 / channels frames fill it
            // exactly, for example 2048 frames of stereo.
            const AudioKit::Result result = decoder->Read(block, 4096 / channels, &got);
            // Appended before the result is looked at, so frames that arrive together with an end
            // or error result are kept.
            samples.insert(samples.end(), block, block + got * channels);
            // Zero frames also end the loop; a decoder that kept answering kOk with nothing to
            // give would otherwise spin here forever.
            if (result != AudioKit::kOk || got == 0)
                break;
        }
        return samples;
    }

    // A music recipe shared by the tests below. The voices differ in length on purpose, and the
    // comment at the end of a notes line must not be read as notes.
    const char* const kTrack = "rate 22050\ntempo 120\n"
                               "voice triangle\n  envelope 0.01 0.05 0.6 0.05\n  volume 0.4\n"
                               "  notes [ C4 E4 G4 - ]x2 C5:2 # a bar and a half\n"
                               "voice square\n  lowpass 1500\n  volume 0.2\n  notes C3:4 G2:2 C3:2\n";
} // namespace

TEST(SoundRecipeTest, SineCrossesZeroWhereItsPitchSaysAndLastsItsLength)
{
    // The flat envelope and full volume leave the bare wave, so that only the pitch decides where
    // the sign changes.
    const SoundRecipe::Rendered sound =
        MustRender("rate 44100\nvoice sine\n  pitch 440\n  length 0.1\n  envelope 0 0 1 0\n  volume 1\n");
    EXPECT_FALSE(sound.music);
    EXPECT_EQ(sound.sampleRate, 44100);
    ASSERT_EQ(sound.samples.size(), 4410u);
    // Rising from 0, the wave changes sign every half period: 44100 / 880 samples.
    std::vector<size_t> crossings;
    for (size_t i = 1; i < sound.samples.size(); ++i)
    {
        // A sample of exactly 0 counts as positive, so the start at 0 adds no crossing of its own.
        if ((sound.samples[i - 1] < 0.0f) != (sound.samples[i] < 0.0f))
            crossings.push_back(i);
    }
    // Half periods are about 50.11 samples long, so the 88th crossing would fall on sample 4410,
    // one past the last index; 87 remain.
    ASSERT_EQ(crossings.size(), 87u);
    for (size_t k = 0; k < crossings.size(); ++k)
        EXPECT_NEAR(static_cast<double>(crossings[k]), (k + 1) * 44100.0 / 880.0, 1.0) << "crossing " << k;
}

TEST(SoundRecipeTest, AttackPeaksOnTheSampleItNames)
{
    // 50 Hz at 8000 samples a second: a square half-wave lasts 80 samples, as long as the 10 ms attack.
    const SoundRecipe::Rendered sound =
        MustRender("rate 8000\nvoice square\n pitch 50\n length 0.2\n envelope 0.01 0.05 0.2 0.02\n volume 1\n");
    // The strict comparison keeps the first of equally loud samples. With the attack over after
    // 0.01 * 8000 = 80 samples, the peak has to be index 80 and not a neighbour.
    size_t loudest = 0;
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        if (std::fabs(sound.samples[i]) > std::fabs(sound.samples[loudest]))
            loudest = i;
    }
    EXPECT_EQ(loudest, 80u);
    EXPECT_FLOAT_EQ(std::fabs(sound.samples[80]), 1.0f);
    EXPECT_FLOAT_EQ(sound.samples[0], 0.0f);
    // Sample 1000 is 0.125 s in: after attack and decay end at 0.06 s (sample 480) and before the
    // last 0.02 s begin at sample 1440.
    EXPECT_NEAR(std::fabs(sound.samples[1000]), 0.2f, 1e-6); // sustained
    EXPECT_LT(std::fabs(sound.samples.back()), 0.02f);       // released
}

TEST(SoundRecipeTest, NoiseRepeatsForItsSeedAndChangesWithIt)
{
    // Encoded files are compared rather than floats, so the check covers the bytes that a build
    // would write.
    auto noise = [](int seed)
    { return SoundRecipe::EncodeWav(MustRender("voice noise\n length 0.05\n seed " + std::to_string(seed) + "\n")); };
    EXPECT_EQ(noise(7), noise(7));
    EXPECT_NE(noise(7), noise(8));
}

TEST(SoundRecipeTest, SoundsAreSixteenBitMonoWav)
{
    const SoundRecipe::Rendered sound = MustRender("rate 11025\nvoice saw\n pitch 220 110\n length 0.25\n");
    const std::vector<uint8_t> wav = SoundRecipe::EncodeWav(sound);
    // A WAV header of 44 bytes, then two bytes a sample. The fields checked below are
    // little-endian, so the low byte at offsets 22 and 34 holds the whole small value.
    ASSERT_EQ(wav.size(), 44u + 2u * sound.samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 1);  // one channel
    EXPECT_EQ(wav[34], 16); // bits per sample
    int rate = 0;
    const std::vector<float> decoded = Decode(wav, rate);
    EXPECT_EQ(rate, 11025);
    ASSERT_EQ(decoded.size(), sound.samples.size());
    // Every 97th sample is enough of a spot check; the tolerance is one step of a 16-bit sample.
    for (size_t i = 0; i < decoded.size(); i += 97)
        EXPECT_NEAR(decoded[i], sound.samples[i], 1.0 / 32767.0);
}

TEST(SoundRecipeTest, MusicLastsItsBeatsAndDecodesToThatLengthWithinAFrame)
{
    // 8 beats plus 2 at 120 beats a minute: 5 s; the second voice's 8 beats end sooner.
    const SoundRecipe::Rendered track = MustRender(kTrack);
    EXPECT_TRUE(track.music);
    // An exact count, since a beat at 120 a minute is half a second, or 11025 samples. The longest
    // voice sets the length and the shorter one is not repeated to fill it.
    ASSERT_EQ(track.samples.size(), 5u * 22050u);
    const std::vector<uint8_t> ogg = SoundRecipe::EncodeVorbis(track);
    ASSERT_FALSE(ogg.empty());
    EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
    int rate = 0;
    const std::vector<float> decoded = Decode(ogg, rate);
    EXPECT_EQ(rate, 22050);
    // Vorbis works in blocks, so the decoded length may differ a little from the rendered one,
    // unlike the WAV's.
    EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(track.samples.size()), 1024.0);
    // Rendering and encoding again must give identical bytes. Anything that varies between runs,
    // such as a random Ogg stream serial number, would break this.
    EXPECT_EQ(SoundRecipe::EncodeVorbis(MustRender(kTrack)), ogg);
}

TEST(SoundRecipeTest, ATrackEndsWhereItBeginsSoItLoopsWithoutAClick)
{
    const SoundRecipe::Rendered track = MustRender(kTrack);
    // front() and back() are undefined on an empty vector, so this has to stop the test.
    ASSERT_FALSE(track.samples.empty());
    EXPECT_LT(std::fabs(track.samples.back() - track.samples.front()), 0.01f);
    // Within the track the notes join smoothly too: no step between neighbours is a click.
    float largest = 0.0f;
    for (size_t i = 1; i < track.samples.size(); ++i)
        largest = std::max(largest, std::fabs(track.samples[i] - track.samples[i - 1]));
    // A bare square wave of volume 0.2 can jump by 0.4 from -0.2 to 0.2, so this limit also
    // depends on the voice's lowpass rounding its edges.
    EXPECT_LT(largest, 0.25f);
}

TEST(SoundRecipeTest, RepeatsAndNoteLengthsAddUp)
{
    // Four beats of rests and notes at 60 beats a minute and 8000 samples a second.
    const SoundRecipe::Rendered track = MustRender("rate 8000\ntempo 60\nvoice sine\n notes [ A4:0.5 -:0.5 ]x2\n"
                                                   " notes [ [ C4:0.25 ]x2 ]x2 Bb3\n");
    // The two notes lines run on from each other: (0.5 + 0.5) * 2 = 2 beats, then 0.25 * 2 * 2 = 1
    // from the nested repeats, then 1 for Bb3, which has no length written. A beat lasts one
    // second here.
    ASSERT_EQ(track.samples.size(), 4u * 8000u);
    // The rests are silent.
    EXPECT_FLOAT_EQ(track.samples[4000 + 2000], 0.0f);
    EXPECT_NE(track.samples[1000], 0.0f);
}

TEST(SoundRecipeTest, BadRecipesNameTheLineAndTheWord)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Lines count from 1 and the quoted word is the one in the recipe. The first case sits exactly
    // on the limit, 4000 of 8000, so half the rate itself is refused; C8 is about 4186 Hz in
    // standard tuning. The last case multiplies out to 64 * 64 * 64 = 262144 notes.
    const Case cases[] = {
        {"rate 8000\nvoice sine\n pitch 4000\n length 1\n", "line 3, '4000': at or above half the sample rate"},
        {"rate 8000\ntempo 90\nvoice sine\n notes C4 C8\n", "line 4, 'C8': a note at or above half the sample rate"},
        {"voice sine\n pitch 440\n length 0\n", "line 3, '0': a length of 0"},
        {"tempo 90\nvoice sine\n notes C4:0\n", "line 3, 'C4:0': a length of 0"},
        {"tempo 90\nvoice sine\n notes C4 [ ]x2\n", "line 3, ']x2': a repeat with no members"},
        {"tempo 90\nvoice sine\n notes [ C4 D4\n", "line 3, '[': a repeat left open"},
        {"tempo 90\nvoice sine\n notes C4 ]x2\n", "line 3, ']x2': closes no repeat"},
        {"tempo 90\nvoice sine\n notes H4\n", "line 3, 'H4': not a note"},
        {"voice sine\n pitch 440\n length 1\n wobble 3\n", "line 4, 'wobble': not a word of a voice"},
        {"voice organ\n", "line 1, 'organ': not a wave"},
        {"voice sine\n pitch 440 x\n length 1\n", "line 2, 'x': not a number"},
        {"voice sine\n pitch 440\n length 1\nrate 8000\n", "line 4, 'rate': belongs before the first voice"},
        {"# only a comment\n", "the recipe has no voice"},
        {"voice sine\n length 1\n", "line 1, 'voice': a sound voice without a pitch"},
        {"tempo 90\nvoice sine\n", "line 2, 'voice': a music voice without notes"},
        {"voice sine\n pitch 440\n length 200\n", "line 3, '200': out of range"},
        {"tempo 400\nvoice sine\n notes [ [ [ C4:64 ]x64 ]x64 ]x64\n", "more than 65536 notes"},
    };
    for (const Case& c : cases)
    {
        SoundRecipe::Rendered rendered;
        std::string error;
        EXPECT_FALSE(SoundRecipe::Render(c.text, rendered, error)) << c.text;
        // Only a part of the error has to match, so text around the message may change without
        // touching the table.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        // A refused recipe must not hand back samples rendered before the error was found.
        EXPECT_TRUE(rendered.samples.empty()) << c.text;
    }
}

TEST(SoundRecipeTest, RecipesAreNamedByTheirEndings)
{
    EXPECT_TRUE(SoundRecipe::IsRecipePath("Audio/arrowPlaced.sound"));
    EXPECT_TRUE(SoundRecipe::IsRecipePath("Audio/track3.music"));
    EXPECT_FALSE(SoundRecipe::IsRecipePath("Sounds/touch.wav"));
    // The ending needs its dot; a bare name equal to the ending is no recipe.
    EXPECT_FALSE(SoundRecipe::IsRecipePath("sound"));
}
