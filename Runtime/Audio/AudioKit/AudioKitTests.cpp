/*
 * Exercises the audio kit from outside: handles, scheduled starts, voices, groups, effect units,
 * sound sources, 3D placement, analysis and threading. The loopback tests follow one path: build a
 * WAV in memory, create a sound, start it paused, set it up, unpause, then render a chosen number
 * of frames and check single samples. Output is interleaved stereo, so frame n has its left sample
 * at 2n and its right at 2n + 1. The thread tests use outputs that mix by themselves, so they wait
 * on callbacks through mutex-guarded counters instead of rendering.
 */
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

using namespace AudioKit;
using AudioKitTest::ConstantWav;
using AudioKitTest::FirstNonZeroFrame;
using AudioKitTest::LoopbackSystem;

namespace
{
    // Starting paused lets a test set volume, pan, position or delay before the first frame is
    // mixed. A failed play is recorded as a test failure but does not stop the test, and the
    // caller then gets whatever handle the call left.
    Channel PlayPaused(LoopbackSystem& system, const Sound& sound)
    {
        Channel channel;
        EXPECT_EQ(system->PlaySound(-1, sound, true, &channel), kOk);
        return channel;
    }

    // Largest absolute sample on one side, where channel 0 is left and 1 is right. A slice passed
    // in must begin at an even index, or the sides swap. An empty recording gives 0.
    float Peak(const std::vector<float>& stereo, int channel)
    {
        float peak = 0.0f;
        for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
            peak = std::max(peak, std::fabs(stereo[i]));
        return peak;
    }
} // namespace

TEST(AudioKitResults, EveryCodeHasItsOwnTextAndUnknownCodesShareOne)
{
    const int32_t codes[] = {
        kOk, kErrFileCouldNotSeek, kErrFileEof, kErrFormat, kErrInvalidHandle, kErrInvalidParam, kErrNotReady};
    std::set<std::string> texts;
    for (int32_t code : codes)
    {
        const std::string text = ErrorString(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, ErrorString(-12345)) << code << " must not read as unknown";
        texts.insert(text);
    }
    // The set drops duplicates, so two codes sharing a text would make it smaller than the array.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_STREQ(ErrorString(9999), ErrorString(-1));
}

TEST(AudioKitHandles, NullAndStaleHandlesAnswerInvalidHandleAndChangeNothing)
{
    LoopbackSystem system;
    ASSERT_EQ(system.InitResult(), kOk);
    Channel null;
    // The -1 is a marker that a real volume would overwrite, which shows that the failed getter
    // left its output alone.
    float volume = -1.0f;
    EXPECT_EQ(null.SetVolume(0.5f), kErrInvalidHandle);
    EXPECT_EQ(null.GetVolume(&volume), kErrInvalidHandle);
    EXPECT_EQ(volume, -1.0f);
    EXPECT_EQ(null.Stop(), kErrInvalidHandle);
    EXPECT_EQ(Sound().Release(), kErrInvalidHandle);
    EXPECT_EQ(ChannelGroup().SetVolume(1.0f), kErrInvalidHandle);
    EXPECT_EQ(DSP().SetBypass(true), kErrInvalidHandle);

    const Sound sound = system.SoundFrom(ConstantWav(64, 0.5f));
    Channel channel = PlayPaused(system, sound);
    // Handles are plain values, so stopping through one copy must also invalidate the other.
    Channel copy = channel;
    ASSERT_EQ(channel.Stop(), kOk);
    EXPECT_EQ(copy.SetPaused(false), kErrInvalidHandle) << "a stopped channel's handle is stale";
    // Preset to true because, unlike GetVolume, IsPlaying does write its output on a stale handle:
    // it answers false along with the error.
    bool playing = true;
    EXPECT_EQ(copy.IsPlaying(&playing), kErrInvalidHandle);
    EXPECT_FALSE(playing);

    // A new voice in the same slot does not answer to the old handle.
    Channel next = PlayPaused(system, sound);
    // An equal index shows that the slot was really reused. Without this check the stale-handle
    // test below could pass merely because the new voice landed elsewhere.
    EXPECT_EQ(next.m_Handle.index, copy.m_Handle.index);
    EXPECT_EQ(copy.SetVolume(0.0f), kErrInvalidHandle);
    ASSERT_EQ(next.GetVolume(&volume), kOk);
    EXPECT_EQ(volume, 1.0f);

    // A sound that ends frees its voice; a released system's handles are stale too.
    ASSERT_EQ(next.SetPaused(false), kOk);
    // One block of 1024 frames runs well past the 64-frame sound, so the voice ends inside this
    // render.
    system.Render(1024);
    EXPECT_EQ(next.SetVolume(0.5f), kErrInvalidHandle) << "the 64-frame sound ended";
}

TEST(AudioKitHandles, HandlesOutliveTheirSystemSafely)
{
    // Declared outside the inner scope so that both handles are still held after the system's
    // destructor has released it.
    Channel channel;
    Sound sound;
    {
        LoopbackSystem system;
        sound = system.SoundFrom(ConstantWav(64, 0.5f));
        channel = PlayPaused(system, sound);
    }
    EXPECT_EQ(channel.SetPaused(false), kErrInvalidHandle);
    EXPECT_EQ(sound.Release(), kErrInvalidHandle);
}

// [SECTION] The DSP clock and scheduled starts

struct DelayCase
{
    // One scheduled start: the mixer's block size, how far the clock has run before arming, and
    // how many frames after that the voices must begin.
    uint32_t blockFrames;
    uint32_t warmUp; // frames rendered before arming
    uint32_t delay;
};

class AudioKitScheduledStart : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(AudioKitScheduledStart, ArmedVoiceStartsOnExactlyTheFrameNamed)
{
    const DelayCase c = GetParam();
    LoopbackSystem system(100, c.blockFrames);
    ASSERT_EQ(system.InitResult(), kOk);
    // A constant signal has no leading zeros, so the first non-zero frame in the recording is the
    // first frame played.
    const Sound sound = system.SoundFrom(ConstantWav(44100, 1.0f));
    ASSERT_FALSE(sound.IsNull());
    system.Render(c.warmUp);

    Channel first = PlayPaused(system, sound);
    Channel second = PlayPaused(system, sound);
    // The lock spans reading the clock and arming both voices, so mixing cannot move the clock
    // past the chosen start or begin one voice a block before the other.
    ASSERT_EQ(system->LockDSP(), kOk);
    const uint64_t start = system.Clock() + c.delay;
    for (Channel* channel : {&first, &second})
    {
        // The 64-bit start frame travels as two 32-bit halves, high half first. The delay is set
        // before unpausing, since a voice unpaused first would be free to start at once.
        ASSERT_EQ(channel->SetDelay(DelayType::kDSPClockStart, static_cast<uint32_t>(start >> 32),
                                    static_cast<uint32_t>(start)),
                  kOk);
        ASSERT_EQ(channel->SetPaused(false), kOk);
    }
    ASSERT_EQ(system->UnlockDSP(), kOk);
    // Three blocks beyond the delay leave room for the start to fall anywhere inside a block.
    system.Render(c.delay + 3 * c.blockFrames);

    const std::vector<float>& recording = system.Recording();
    // The recording also holds the warm-up, so its frame 0 is clock 0 and frame numbers compare
    // directly with clock values. With the clock at 2048 and a delay of 1500, the start is frame
    // 3548, which is 476 frames into the block that begins at 3072.
    ASSERT_EQ(FirstNonZeroFrame(recording), static_cast<int64_t>(start));
    // Both voices start together: the first frame already holds both (0.5 + 0.5 after the 16-bit round trip).
    EXPECT_NEAR(recording[2 * start], 2.0f * 32767.0f / 32768.0f, 1e-4f);
}

// The cases cover a start within the next block, one beyond it, a zero delay after a warm-up
// shorter than a block, and a start armed before anything was rendered. The last, 5000 frames with
// blocks of 512, falls 392 frames into the tenth block.
INSTANTIATE_TEST_SUITE_P(Cases, AudioKitScheduledStart,
                         ::testing::Values(DelayCase{1024, 1024, 300}, DelayCase{1024, 2048, 1500},
                                           DelayCase{256, 100, 0}, DelayCase{512, 0, 5000}));

TEST(AudioKitClock, CountsMixedFrames)
{
    LoopbackSystem system(100, 256);
    EXPECT_EQ(system.Clock(), 0u);
    system.Render(256 * 3);
    EXPECT_EQ(system.Clock(), 256u * 3);
}

// [SECTION] Voices

TEST(AudioKitVoices, FrequencyRatioResamplesAndNegativeFrequencyPlaysBackwards)
{
    LoopbackSystem system;
    // Each sample's value tells its source frame, so an output sample shows directly where the
    // voice was reading: 0.2 means frame 200.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1000.0f;
    // The checks below allow an error of 1e-6, finer than a 16-bit step of about 3e-5, so the
    // 16-bit fixture would not do.
    const Sound sound = system.SoundFrom(AudioFixtures::Wav(ramp, 1, 44100, -32));
    Channel channel = PlayPaused(system, sound);
    ASSERT_EQ(channel.SetFrequency(88200.0f), kOk);
    ASSERT_EQ(channel.SetPaused(false), kOk);
    std::vector<float> out = system.Render(1024);
    EXPECT_NEAR(out[2 * 100], ramp[200], 1e-6f) << "twice the frequency steps two source frames per output frame";
    EXPECT_EQ(out[2 * 500], 0.0f) << "1000 frames at double speed end after 500 output frames";

    Channel backwards = PlayPaused(system, sound);
    // Backwards playback has to begin at the end of the sound. From frame 999 at half a frame per
    // output frame, output frame 100 reads 999 - 50 = 949, and frame 0 is passed after 1998 output
    // frames, just before the silent frame checked at 2000.
    ASSERT_EQ(backwards.SetPosition(999, TimeUnit::kPCM), kOk);
    ASSERT_EQ(backwards.SetFrequency(-22050.0f), kOk);
    ASSERT_EQ(backwards.SetPaused(false), kOk);
    out = system.Render(2048);
    EXPECT_NEAR(out[0], ramp[999], 1e-6f);
    EXPECT_NEAR(out[2 * 100], ramp[949], 1e-6f) << "half speed backwards";
    EXPECT_GT(out[2 * 10], out[2 * 20]);
    EXPECT_EQ(out[2 * 2000], 0.0f) << "backwards playback ends at frame 0";
}

TEST(AudioKitVoices, VolumeMuteAndPanShapeTheOutput)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f));
    Channel channel = PlayPaused(system, sound);
    channel.SetVolume(0.5f);
    channel.SetPan(1.0f);
    channel.SetPaused(false);
    std::vector<float> out = system.Render(512);
    EXPECT_NEAR(out[2 * 10], 0.0f, 1e-6f) << "fully right: nothing left";
    // Sample 0.5 times volume 0.5 gives 0.25, so panning fully right does not lower the right
    // side.
    EXPECT_NEAR(out[2 * 10 + 1], 0.25f, 1e-3f);
    channel.SetMute(true);
    out = system.Render(2048);
    // Skips 2048 floats, which is 1024 frames, because the rest of a block mixed before the mute
    // may still come out first. The right side is checked since the pan already silences the left.
    EXPECT_EQ(Peak(std::vector<float>(out.begin() + 2048, out.end()), 1), 0.0f);
}

TEST(AudioKitVoices, TheLeastImportantVoiceIsStolenWhenAllAreBusy)
{
    LoopbackSystem system(4);
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f));
    std::vector<Channel> channels;
    for (int i = 0; i < 4; ++i)
        channels.push_back(PlayPaused(system, sound));
    // A higher number means a less important voice, so this one becomes the one to steal.
    channels[2].SetPriority(200);
    Channel extra;
    ASSERT_EQ(system->PlaySound(-1, sound, true, &extra), kOk);
    EXPECT_EQ(channels[2].SetPaused(false), kErrInvalidHandle) << "the stolen voice's handle answers 36";
    EXPECT_EQ(channels[1].SetPaused(false), kOk);

    // Priority 0 is the most important. The call on the stolen channel's stale handle fails and is
    // ignored, and the voice that replaced it is raised separately through `extra`.
    for (Channel& channel : channels)
        channel.SetPriority(0);
    extra.SetPriority(0);
    Channel refused;
    EXPECT_EQ(system->PlaySound(-1, sound, true, &refused), kErrChannelAlloc)
        << "a default-priority sound may not steal from more important voices";
    EXPECT_TRUE(refused.IsNull());
}

TEST(AudioKitVoices, AHundredChannelsAreAvailable)
{
    LoopbackSystem system(100);
    const Sound sound = system.SoundFrom(ConstantWav(64, 0.1f));
    // The returned handles are dropped on purpose: losing a handle does not free its voice, and a
    // paused voice still counts as playing.
    for (int i = 0; i < 100; ++i)
        PlayPaused(system, sound);
    int32_t playing = 0;
    system->GetChannelsPlaying(&playing);
    EXPECT_EQ(playing, 100);
}

// [SECTION] Groups and effect units

TEST(AudioKitGroups, VolumesMultiplyDownTheTreeAndAParentlessGroupMixesBesideTheMaster)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f));
    ChannelGroup master;
    ChannelGroup child;
    ChannelGroup beside;
    ASSERT_EQ(system->GetMasterChannelGroup(&master), kOk);
    ASSERT_EQ(system->CreateChannelGroup(nullptr, &child), kOk);
    ASSERT_EQ(system->CreateChannelGroup(nullptr, &beside), kOk);
    ASSERT_EQ(master.AddGroup(child), kOk);
    ChannelGroup parent;
    // A group created without being added to another has no parent, not even the master. That is
    // why `child` is added to the master explicitly above and `beside` is left alone.
    ASSERT_EQ(beside.GetParentGroup(&parent), kOk);
    EXPECT_TRUE(parent.IsNull());

    Channel inChild = PlayPaused(system, sound);
    Channel inBeside = PlayPaused(system, sound);
    inChild.SetChannelGroup(child);
    inBeside.SetChannelGroup(beside);
    // Opposite pans give each group one side of the output, so a single render measures both gains
    // separately.
    inBeside.SetPan(-1.0f); // left only
    inChild.SetPan(1.0f);   // right only
    child.SetVolume(0.5f);
    master.SetVolume(0.5f);
    inChild.SetPaused(false);
    inBeside.SetPaused(false);
    std::vector<float> out = system.Render(256);
    EXPECT_NEAR(out[2 * 10 + 1], 0.5f * 0.5f * 0.5f, 1e-3f) << "voice x child x master";
    EXPECT_NEAR(out[2 * 10], 0.5f, 1e-3f) << "the parentless group ignores the master's volume";

    master.SetVolume(0.0f);
    // The first render took only part of a block, so the rest of it may still carry the old
    // volume. Frame 2000 lies well past that.
    out = system.Render(2048);
    EXPECT_NEAR(out[2 * 2000], 0.5f, 1e-3f);
    EXPECT_NEAR(out[2 * 2000 + 1], 0.0f, 1e-6f);
    EXPECT_EQ(master.Release(), kErrInvalidParam) << "the master group stays";
}

TEST(AudioKitGroups, TheGainUnitAppliesUntilBypassedOrRemoved)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f));
    ChannelGroup master;
    system->GetMasterChannelGroup(&master);
    DSP gain;
    ASSERT_EQ(system->CreateDSPByType(DSPType::kGain, &gain), kOk);
    // Parameter 0 is the gain factor: 0.5 times 0.25 gives the 0.125 expected below. Index 20 is
    // the left sample of frame 10.
    ASSERT_EQ(gain.SetParameter(0, 0.25f), kOk);
    ASSERT_EQ(master.AddDSP(gain), kOk);
    Channel channel = PlayPaused(system, sound);
    channel.SetPaused(false);
    // Each render covers one queued block; the 1024-frame block after a change shows it.
    EXPECT_NEAR(system.Render(1024)[20], 0.125f, 1e-3f);
    gain.SetBypass(true);
    EXPECT_NEAR(system.Render(1024)[20], 0.5f, 1e-3f);
    gain.SetBypass(false);
    EXPECT_NEAR(system.Render(1024)[20], 0.125f, 1e-3f);
    // Removing takes the unit out of the group but keeps it alive, so it still has to be released,
    // and only then does its handle go stale.
    ASSERT_EQ(gain.Remove(), kOk);
    EXPECT_NEAR(system.Render(1024)[20], 0.5f, 1e-3f);
    ASSERT_EQ(gain.Release(), kOk);
    EXPECT_EQ(gain.SetBypass(true), kErrInvalidHandle);
}

// [SECTION] Sounds from every source

TEST(AudioKitSounds, SamplesCompressedSamplesAndStreamsPlayTheSameFrames)
{
    const std::vector<float> sine = AudioFixtures::Sine(3000, 1, 44100, 441.0f);
    const std::vector<uint8_t> wav = AudioFixtures::Wav(sine, 1, 44100, -32);
    // Mode 0 is the plain sample. Each pass builds a fresh system, so no voice from an earlier
    // mode is mixed into the next.
    for (uint32_t mode : {0u, Mode::kCreateCompressedSample, Mode::kCreateStream})
    {
        SCOPED_TRACE(mode);
        LoopbackSystem system;
        const Sound sound = system.SoundFrom(wav, mode);
        ASSERT_FALSE(sound.IsNull());
        uint32_t length = 0;
        ASSERT_EQ(sound.GetLength(&length, TimeUnit::kPCM), kOk);
        EXPECT_EQ(length, 3000u);
        Channel channel = PlayPaused(system, sound);
        channel.SetPaused(false);
        const std::vector<float> out = system.Render(4096);
        // The tone repeats each 44100 / 441 = 100 frames, so a step of 97 moves the checks through
        // different phases instead of hitting the same point of the wave.
        for (size_t i = 0; i < 3000; i += 97)
            ASSERT_NEAR(out[2 * i], sine[i], 1e-6f) << "frame " << i;
        EXPECT_EQ(out[2 * 3001], 0.0f);
    }
}

TEST(AudioKitSounds, AStreamFeedsOneVoiceAtATime)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f), Mode::kCreateStream);
    Channel first = PlayPaused(system, sound);
    // The second play succeeds by taking the stream away from the first voice, whose handle then
    // goes stale. It is not refused.
    Channel second = PlayPaused(system, sound);
    EXPECT_EQ(first.SetPaused(false), kErrInvalidHandle);
    EXPECT_EQ(second.SetPaused(false), kOk);
}

TEST(AudioKitSounds, RawPCMAndFileParts)
{
    LoopbackSystem system;
    const int16_t raw[4] = {16384, -16384, 8192, 0};
    // Raw data has no header, so format, channel count and rate must come from this structure. The
    // length is in bytes: 8 bytes of mono 16-bit samples make 4 frames.
    CreateSoundExInfo info;
    info.length = sizeof(raw);
    info.format = SoundFormat::kPCM16;
    info.numChannels = 1;
    info.defaultFrequency = 22050;
    Sound sound;
    ASSERT_EQ(
        system->CreateSound(reinterpret_cast<const char*>(raw), Mode::kOpenMemory | Mode::kOpenRaw, &info, &sound),
        kOk);
    uint32_t length = 0;
    sound.GetLength(&length, TimeUnit::kPCM);
    EXPECT_EQ(length, 4u);
    float frequency = 0.0f;
    sound.GetDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050.0f);

    // A file holding junk, then a WAV, then junk: opened by offset and length.
    const std::vector<uint8_t> wav = ConstantWav(100, 0.25f);
    const std::string path = ::testing::TempDir() + "/audio-kit-part.bin";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite("JUNKJUNK", 1, 8, file);
        std::fwrite(wav.data(), 1, wav.size(), file);
        std::fwrite("TAIL", 1, 4, file);
        std::fclose(file);
    }
    CreateSoundExInfo part;
    // The offset skips the 8 junk bytes, and the length covers the WAV alone, so the trailing
    // bytes stay out of the part.
    part.fileOffset = 8;
    part.length = static_cast<uint32_t>(wav.size());
    Sound fromFile;
    ASSERT_EQ(system->CreateSound(path.c_str(), 0, &part, &fromFile), kOk);
    fromFile.GetLength(&length, TimeUnit::kPCM);
    EXPECT_EQ(length, 100u);
    // One mebibyte is far more than the few hundred bytes in the file. The part is refused, not
    // shortened to what is there.
    part.length = 1 << 20;
    EXPECT_EQ(system->CreateSound(path.c_str(), 0, &part, &fromFile), kErrFileBad) << "a part beyond the file";
    // The variable held a valid sound before this call, so a failed create resets the handle to
    // null instead of leaving the old one.
    EXPECT_TRUE(fromFile.IsNull());
    EXPECT_EQ(system->CreateSound("/nonexistent/sound.wav", 0, nullptr, &fromFile), kErrFileNotFound);
    std::remove(path.c_str());
}

namespace
{
    // A file in memory that arrives piece by piece. Bytes from `available` onwards exist but
    // cannot be read yet, and `position` stays at or below `available`.
    struct CallbackFile
    {
        std::vector<uint8_t> bytes;
        size_t available = 0; // bytes "downloaded" so far
        size_t position = 0;
    };

    // The name is not text but the address of a CallbackFile, passed through CreateSound
    // unchanged. The full size is reported even while only part of the data has arrived.
    Result OpenFile(const char* name, int, uint32_t* size, void** handle, void** userData)
    {
        auto* file = reinterpret_cast<CallbackFile*>(const_cast<char*>(name));
        *size = static_cast<uint32_t>(file->bytes.size());
        *handle = file;
        *userData = nullptr;
        return kOk;
    }
    // Nothing to free, because the handle points at the test's own object.
    Result CloseFile(void*, void*)
    {
        return kOk;
    }
    // Hands over what is there and tells two shortages apart: end of file once all bytes have
    // arrived, not ready while more are due. With 4044 bytes available, position 4000 and 100
    // requested, it copies 44 and answers kErrNotReady.
    Result ReadFile(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
    {
        auto* file = static_cast<CallbackFile*>(handle);
        if (file->position >= file->available)
        {
            *read = 0;
            return file->available == file->bytes.size() ? kErrFileEof : kErrNotReady;
        }
        const size_t n = std::min<size_t>(size, file->available - file->position);
        std::memcpy(buffer, file->bytes.data() + file->position, n);
        file->position += n;
        *read = static_cast<uint32_t>(n);
        return n < size ? (file->available == file->bytes.size() ? kErrFileEof : kErrNotReady) : kOk;
    }
    Result SeekFile(void* handle, uint32_t position, void*)
    {
        auto* file = static_cast<CallbackFile*>(handle);
        // Seeking exactly to `available` is allowed, and the next read then reports that nothing
        // is there. Going further would break the unsigned subtraction in ReadFile.
        if (position > file->available)
            return kErrFileCouldNotSeek;
        file->position = position;
        return kOk;
    }
} // namespace

TEST(AudioKitSounds, AStreamWhoseReadIsNotReadyPlaysSilenceUntilTheDataComes)
{
    LoopbackSystem system;
    CallbackFile file;
    file.bytes = ConstantWav(20000, 0.5f);
    file.available = 44 + 2 * 2000; // the header and 2000 frames
    CreateSoundExInfo info;
    info.userOpen = &OpenFile;
    info.userClose = &CloseFile;
    info.userRead = &ReadFile;
    info.userSeek = &SeekFile;
    Sound sound;
    ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(&file), Mode::kCreateStream, &info, &sound), kOk);
    Channel channel = PlayPaused(system, sound);
    channel.SetPaused(false);
    std::vector<float> out = system.Render(4096);
    EXPECT_GT(out[2 * 1000], 0.4f);
    // Starts 100 frames after the last available one, at an even index so that channel 0 is still
    // the left side.
    const float silentTail = Peak(std::vector<float>(out.begin() + 2 * 2100, out.end()), 0);
    EXPECT_EQ(silentTail, 0.0f) << "an underrun plays silence";
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kOk);
    EXPECT_TRUE(playing) << "a stream waiting for data has not ended";

    file.available = file.bytes.size();
    out = system.Render(4096);
    EXPECT_GT(Peak(out, 0), 0.4f) << "the rest plays once it arrives";
}

// [SECTION] 3D

namespace
{
    // The callback receives only a channel and a distance, so the test passes the wanted answer
    // through this static.
    std::atomic<float> s_RolloffAnswer{1.0f};
    float Rolloff(Channel, float)
    {
        return s_RolloffAnswer.load();
    }
} // namespace

TEST(AudioKit3D, TheRolloffAnswerIsClampedToUnitVolume)
{
    struct Case
    {
        float answer;
        float expected;
    };
    // The sound is 0.5, so each expected value is half the clamped answer: 1000000 becomes 1, -3
    // becomes 0, and 0.5 passes through to give 0.25. NaN needs its own case because comparisons
    // with it are false, so a simple range check can let it through.
    const Case cases[] = {{1.0f / 0.000001f, 0.5f}, {std::nanf(""), 0.0f}, {-3.0f, 0.0f}, {0.5f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        LoopbackSystem system;
        system->Set3DRolloffCallback(&Rolloff);
        s_RolloffAnswer = c.answer;
        const Sound sound =
            system.SoundFrom(ConstantWav(44100, 0.5f), Mode::k3D | Mode::k3DCustomRolloff | Mode::kSoftware);
        Channel channel = PlayPaused(system, sound);
        const Vector ahead{0.0f, 0.0f, 0.0f}; // distance 0: the answer 1/0.000001 a source gives there
        channel.Set3DAttributes(&ahead, nullptr);
        channel.SetPaused(false);
        const std::vector<float> out = system.Render(512);
        EXPECT_NEAR(out[20], c.expected, 1e-3f);
    }
}

TEST(AudioKit3D, DistanceAttenuatesAndPositionPans)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(44100, 0.5f), Mode::k3D);
    Channel channel = PlayPaused(system, sound);
    // Attenuation begins beyond the minimum distance: at distance 4 the gain is 1 / 4, which turns
    // 0.5 into 0.125.
    channel.Set3DMinMaxDistance(1.0f, 500.0f);
    const Vector right{4.0f, 0.0f, 0.0f};
    channel.Set3DAttributes(&right, nullptr);
    channel.SetPaused(false);
    std::vector<float> out = system.Render(512);
    EXPECT_NEAR(out[21], 0.5f * 0.25f, 1e-3f) << "inverse distance: min 1 at distance 4";
    EXPECT_NEAR(out[20], 0.0f, 1e-6f) << "a source on the listener's right is heard on the right";

    channel.Set3DSpread(360.0f);
    out = system.Render(2048);
    EXPECT_NEAR(out[2 * 2000], out[2 * 2000 + 1], 1e-6f) << "full spread is heard on both sides";
}

TEST(AudioKit3D, PlacementReadsBackAsTheVoiceAndTheListenerHoldIt)
{
    LoopbackSystem system;
    const Sound sound = system.SoundFrom(ConstantWav(1000, 0.5f), Mode::k3D);
    Channel channel = PlayPaused(system, sound);
    // The components all differ, so a swapped axis, or position and velocity mixed up, would show
    // in the read-back.
    const Vector position{1.0f, -2.0f, 3.0f};
    const Vector velocity{-4.0f, 5.0f, 0.5f};
    ASSERT_EQ(channel.Set3DAttributes(&position, &velocity), kOk);
    Vector readPosition;
    Vector readVelocity;
    ASSERT_EQ(channel.Get3DAttributes(&readPosition, &readVelocity), kOk);
    EXPECT_EQ(readPosition.y, -2.0f);
    EXPECT_EQ(readVelocity.x, -4.0f);
    EXPECT_EQ(readVelocity.z, 0.5f);

    // The read-back is what the mixer uses: the setters' clamps included.
    struct Case
    {
        float level;
        float spread;
        float expectedLevel;
        float expectedSpread;
    };
    // The last two cases lie outside the ranges on either side: pan level is held to 0..1 and
    // spread to 0..360.
    const Case cases[] = {{0.25f, 90.0f, 0.25f, 90.0f}, {2.0f, 400.0f, 1.0f, 360.0f}, {-1.0f, -5.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        channel.Set3DPanLevel(c.level);
        channel.Set3DSpread(c.spread);
        float level = -1.0f;
        float spread = -1.0f;
        EXPECT_EQ(channel.Get3DPanLevel(&level), kOk);
        EXPECT_EQ(channel.Get3DSpread(&spread), kOk);
        EXPECT_EQ(level, c.expectedLevel) << c.level;
        EXPECT_EQ(spread, c.expectedSpread) << c.spread;
    }
    EXPECT_EQ(channel.Get3DPanLevel(nullptr), kErrInvalidParam);
    channel.Stop();
    float level = -1.0f;
    EXPECT_EQ(channel.Get3DPanLevel(&level), kErrInvalidHandle);
    EXPECT_EQ(channel.Get3DAttributes(&readPosition, nullptr), kErrInvalidHandle);
    // The getter on the stopped channel must leave the marker value untouched.
    EXPECT_EQ(level, -1.0f);

    Vector forward;
    Vector up;
    ASSERT_EQ(system->Get3DListenerAttributes(0, &readPosition, &readVelocity, &forward, &up), kOk);
    EXPECT_EQ(forward.z, 1.0f) << "the listener starts looking along +z";
    EXPECT_EQ(up.y, 1.0f);
    const Vector facing{1.0f, 0.0f, 0.0f};
    // The null up vector is the point of this call: the other three parts change while up keeps
    // its starting value.
    ASSERT_EQ(system->Set3DListenerAttributes(0, &position, &velocity, &facing, nullptr), kOk);
    ASSERT_EQ(system->Get3DListenerAttributes(0, &readPosition, &readVelocity, &forward, &up), kOk);
    EXPECT_EQ(readPosition.z, 3.0f);
    EXPECT_EQ(readVelocity.y, 5.0f);
    EXPECT_EQ(forward.x, 1.0f);
    EXPECT_EQ(up.y, 1.0f) << "a null vector leaves its part as it was";
    // Index 1 is refused, while listener 0 is the one used above.
    EXPECT_EQ(system->Get3DListenerAttributes(1, &readPosition, nullptr, nullptr, nullptr), kErrInvalidParam);
}

TEST(AudioKit3D, AnApproachingSourceSoundsHigher)
{
    LoopbackSystem system;
    std::vector<float> ramp(44100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 44100.0f;
    const Sound sound = system.SoundFrom(AudioFixtures::Wav(ramp, 1, 44100, -32), Mode::k3D);
    Channel channel = PlayPaused(system, sound);
    // Distance 1 equals the minimum distance set below, so no attenuation disturbs the sample
    // values being compared.
    const Vector position{0.0f, 0.0f, 1.0f};
    const Vector towards{0.0f, 0.0f, -34.0f}; // a tenth of the speed of sound towards the listener
    channel.Set3DAttributes(&position, &towards);
    channel.Set3DMinMaxDistance(1.0f, 100.0f);
    channel.SetPaused(false);
    const std::vector<float> out = system.Render(1024);
    // Ramp values are proportional to the source frame, so their ratio is the pitch ratio. Moving
    // closer at 34 with sound at 340 gives 340 / (340 - 34) = 1 / 0.9, so output frame 1000 reads
    // about source frame 1111.
    EXPECT_NEAR(out[2 * 1000] / ramp[1000], 1.0f / 0.9f, 1e-2f) << "the ramp advances faster";
}

// [SECTION] Wave data and spectrum

TEST(AudioKitAnalysis, SpectrumPeaksAtTheToneAndRefusesBadLengths)
{
    LoopbackSystem system;
    // 1024 bins span 0..22050 Hz over the last 2048 frames: 1378.125 Hz lies exactly on bin 64.
    const std::vector<float> sine = AudioFixtures::Sine(44100, 1, 44100, 1378.125f, 1.0f);
    const Sound sound = system.SoundFrom(AudioFixtures::Wav(sine, 1, 44100, -32));
    Channel channel = PlayPaused(system, sound);
    channel.SetPaused(false);
    // Fills the 2048-frame analysis window several times over, so no silence from before the start
    // is left in it.
    system.Render(8192);

    std::vector<float> spectrum(1024, -1.0f);
    ASSERT_EQ(system->GetSpectrum(spectrum.data(), 1024, 0, 0), kOk);
    const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_EQ(peak, 64);
    EXPECT_NEAR(spectrum[64], 1.0f, 0.05f);
    std::vector<float> channelSpectrum(64, 0.0f);
    EXPECT_EQ(channel.GetSpectrum(channelSpectrum.data(), 64, 1, 0), kOk);

    // 100 lies within the range but is not a power of two. 32 and 16384 are powers of two but fall
    // outside it, while the calls above show that 64 and 1024 are accepted.
    for (int32_t bad : {0, 32, 100, 16384, -64})
    {
        // As large as the biggest length tried, so even a wrongly accepted call would stay inside
        // the buffer and show up as changed values.
        std::vector<float> untouched(16384, 7.0f);
        EXPECT_EQ(system->GetSpectrum(untouched.data(), bad, 0, 0), kErrInvalidParam) << bad;
        EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float v) { return v == 7.0f; })) << bad;
    }

    // The tone's period is 44100 / 1378.125 = 32 frames, so 256 samples hold eight periods and are
    // sure to include a crest.
    std::vector<float> wave(256);
    ASSERT_EQ(system->GetWaveData(wave.data(), 256, 0), kOk);
    EXPECT_GT(*std::max_element(wave.begin(), wave.end()), 0.9f);
}

// [SECTION] The mixer thread

namespace
{
    // This mutex guards the call count shared by the mixer thread, which raises it, and the test
    // thread, which waits for it.
    std::mutex s_ThreadMutex;
    std::condition_variable s_ThreadCalled;
    int s_ThreadCalls = 0;
    // Runs on the mixer thread and takes the mutex, so a test that holds the mutex while waiting
    // on the mixer would deadlock.
    float CountingRolloff(Channel, float)
    {
        std::lock_guard<std::mutex> lock(s_ThreadMutex);
        ++s_ThreadCalls;
        s_ThreadCalled.notify_all();
        return 1.0f;
    }
} // namespace

TEST(AudioKitThreads, EachOutputMixesOnItsOwnThreadAndStopWaitsForCallbacks)
{
    // The device output (OpenAL's null device under the tests) makes its context on that thread, after init.
    for (const int32_t type : {OutputType::kNoSound, OutputType::kAutoDetect})
    {
        SCOPED_TRACE(type);
        System* system = nullptr;
        ASSERT_EQ(System::Create(&system), kOk);
        ASSERT_EQ(system->SetOutput(type), kOk);
        ASSERT_EQ(system->SetDSPBufferSize(256, 4), kOk);
        ASSERT_EQ(system->Init(100, 0, nullptr), kOk);
        system->Set3DRolloffCallback(&CountingRolloff);
        CreateSoundExInfo info;
        // The sound has 441000 frames while the test waits for about three blocks of 256, so it
        // does not run out before the callbacks have been counted.
        const std::vector<uint8_t> wav = ConstantWav(44100 * 10, 0.5f);
        info.length = static_cast<uint32_t>(wav.size());
        Sound sound;
        ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                      Mode::kOpenMemory | Mode::k3D | Mode::k3DCustomRolloff, &info, &sound),
                  kOk);
        Channel channel;
        ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kOk);
        {
            std::unique_lock<std::mutex> lock(s_ThreadMutex);
            // Clears calls left from the previous output type. The wait below gives up the mutex
            // while it sleeps, which lets the callback in, and its predicate guards against
            // spurious wake-ups.
            s_ThreadCalls = 0;
            ASSERT_TRUE(s_ThreadCalled.wait_for(lock, std::chrono::seconds(30), [] { return s_ThreadCalls >= 3; }))
                << "the mixer thread runs and calls the roll-off callback";
        }
        // The lock scope has ended by now, and it must: Stop waits for a running callback, which
        // could not finish while this thread held the mutex.
        EXPECT_EQ(channel.Stop(), kOk);
        EXPECT_EQ(sound.Release(), kOk);
        uint32_t high = 0;
        uint32_t low = 0;
        system->GetDSPClock(&high, &low);
        // Three counted callbacks stand for at least three mixed blocks, so the clock must have
        // reached 768.
        EXPECT_GE(low, 3u * 256u);
        EXPECT_EQ(system->Release(), kOk);
    }
}

TEST(AudioKitThreads, ADeviceOutputReleasedAtOnceWaitsForItsThreadToMakeItsContext)
{
    // Whether the release overtakes the new thread depends on timing, so the start and immediate
    // release are tried several times.
    for (int round = 0; round < 3; ++round)
    {
        System* system = nullptr;
        ASSERT_EQ(System::Create(&system), kOk);
        ASSERT_EQ(system->SetOutput(OutputType::kAutoDetect), kOk);
        ASSERT_EQ(system->Init(100, 0, nullptr), kOk);
        EXPECT_EQ(system->Release(), kOk);
    }
}

namespace
{
    // Guards the read count and the closed flag, which the stream callbacks set from other
    // threads. The bytes are filled in before the sound is created and only read afterwards.
    std::mutex s_StreamMutex;
    std::condition_variable s_StreamRead;
    int s_StreamReads = 0;
    bool s_StreamClosed = false;
    std::vector<uint8_t> s_StreamBytes;

    // The read position lives on the heap behind userData, separate for each opened file.
    // CountedClose deletes it, so each open needs exactly one close.
    Result CountedOpen(const char*, int, uint32_t* size, void** handle, void** userData)
    {
        *size = static_cast<uint32_t>(s_StreamBytes.size());
        *handle = &s_StreamBytes;
        *userData = new size_t(0);
        return kOk;
    }
    Result CountedClose(void*, void* userData)
    {
        delete static_cast<size_t*>(userData);
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        s_StreamClosed = true;
        return kOk;
    }
    // Copies without holding the mutex, since the position belongs to this one stream, and locks
    // only to count the read and wake the test.
    Result CountedRead(void*, void* buffer, uint32_t size, uint32_t* read, void* userData)
    {
        size_t& position = *static_cast<size_t*>(userData);
        // Endless: the bytes repeat after the header, so the worker always has more to decode.
        const size_t header = 44;
        // With 4000 mono 16-bit frames the data is 44 + 8000 = 8044 bytes. Position 8044 maps to
        // 44 + 8000 % 8000 = 44, the first sample byte, so the header is not repeated as sound.
        for (uint32_t i = 0; i < size; ++i, ++position)
            static_cast<uint8_t*>(buffer)[i] =
                s_StreamBytes[position < s_StreamBytes.size()
                                  ? position
                                  : header + (position - header) % (s_StreamBytes.size() - header)];
        *read = size;
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        ++s_StreamReads;
        s_StreamRead.notify_all();
        return kOk;
    }
    Result CountedSeek(void*, uint32_t position, void* userData)
    {
        *static_cast<size_t*>(userData) = position;
        return kOk;
    }
} // namespace

TEST(AudioKitThreads, ReleasingAStreamWaitsForTheWorkerAndClosesItsFile)
{
    System* system = nullptr;
    ASSERT_EQ(System::Create(&system), kOk);
    ASSERT_EQ(system->SetOutput(OutputType::kNoSound), kOk);
    ASSERT_EQ(system->Init(100, 0, nullptr), kOk);
    s_StreamBytes = ConstantWav(4000, 0.25f);
    // These statics outlive a test run, so they are reset before the stream opens and the worker
    // can touch them.
    s_StreamReads = 0;
    s_StreamClosed = false;
    CreateSoundExInfo info;
    info.userOpen = &CountedOpen;
    info.userClose = &CountedClose;
    info.userRead = &CountedRead;
    info.userSeek = &CountedSeek;
    Sound sound;
    ASSERT_EQ(system->CreateSound("counted", Mode::kCreateStream, &info, &sound), kOk);
    Channel channel;
    ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kOk);
    {
        std::unique_lock<std::mutex> lock(s_StreamMutex);
        // Waiting for several reads makes sure the stream is really in use when it is released.
        // Otherwise the release might meet an idle worker and prove little.
        ASSERT_TRUE(s_StreamRead.wait_for(lock, std::chrono::seconds(30), [] { return s_StreamReads >= 4; }))
            << "the worker decodes ahead";
    }
    ASSERT_EQ(system->LockDSP(), kOk); // also under the mixer lock a release must not deadlock
    // The stream mutex is free at this point, which matters because CountedRead and CountedClose
    // both need it before the release can finish.
    EXPECT_EQ(sound.Release(), kOk);
    ASSERT_EQ(system->UnlockDSP(), kOk);
    {
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        EXPECT_TRUE(s_StreamClosed) << "the file is closed before release returns";
    }
    EXPECT_EQ(channel.SetPaused(true), kErrInvalidHandle) << "the stream's voice went with it";
    EXPECT_EQ(system->Release(), kOk);
}
