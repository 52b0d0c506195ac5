/*
 * Exercises clips against a real audio manager that renders into memory instead of a device. The
 * fixture creates the manager, clips and hand-fed downloads and tears them down in dependency
 * order. The tests cover the choice of the open mode, binding to downloads, the web-stream
 * callbacks, the reuse of stream instances, resource ranges and the release of sounds when the
 * system closes. Most build a clip through its setters, call Reload or InitStream, and then look
 * at the sound or channel that results.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Export/WWW.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace AudioKit;

namespace
{
    /// A download the test feeds by hand: bytes so far and a progress.
    class FakeDownload : public WWW
    {
    public:
        explicit FakeDownload(std::string url) : WWW(false, 0), m_Url(std::move(url)) {}
        const uint8_t* GetData() override { return m_Bytes.data(); }
        // Partial and complete data are the same buffer, so a test sets what has arrived simply by
        // changing m_Bytes.
        const uint8_t* GetPartialData() override { return m_Bytes.data(); }
        size_t GetSize() override { return m_Bytes.size(); }
        size_t GetPartialSize() override { return m_Bytes.size(); }
        float GetETA() override { return 0.0f; }
        // Locks count up and unlocks count down, so a final value of 0 shows that they balance.
        void LockPartialData() override { ++m_Locks; }
        void UnlockPartialData() override { --m_Locks; }
        void Cancel() override {}
        // Done means exactly 1, the same comparison that AudioClip::CreateSound makes.
        bool IsDone() override { return m_Progress == 1.0f; }
        float GetProgress() override { return m_Progress; }
        float GetUploadProgress() override { return 1.0f; }
        const char* GetError() override { return nullptr; }
        const char* GetUrl() override { return m_Url.c_str(); }
        bool IsDownloadingDone() override { return IsDone(); }
        bool FinishWebStream() override { return false; }
        int32_t GetType() override { return kTypeDownload; }

        std::vector<uint8_t> m_Bytes;
        float m_Progress = 0.0f;
        int m_Locks = 0;

    private:
        std::string m_Url;
    };

    class AudioClipTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            // Chosen before the manager is created and loaded, so that its system comes up on the
            // loopback output.
            System::SetDefaultOutput(OutputType::kLoopback);
            m_Manager = ObjectTest::Create<AudioManager>(AudioManager::kClassID);
            SetGameManager(ManagerSlot::kAudioManager, m_Manager);
            m_Manager->AfterLoad(AfterLoadMode::Default);
            ASSERT_NE(m_Manager->GetSystem(), nullptr);
        }
        void TearDown() override
        {
            // Clips go first, since they hold sounds of the manager's system and references to the
            // downloads. The test's own download references follow, and the manager goes last.
            for (AudioClip* clip : m_Clips)
                DestroyObjectImmediate(clip);
            for (FakeDownload* download : m_Downloads)
                download->Release();
            SetGameManager(ManagerSlot::kAudioManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            System::SetDefaultOutput(OutputType::kAutoDetect);
        }

        /// A download on the heap, with the test's own reference (the last Release deletes a request).
        FakeDownload& NewDownload(const char* url)
        {
            FakeDownload* download = new FakeDownload(url);
            download->Retain();
            m_Downloads.push_back(download);
            return *download;
        }

        AudioClip* NewClip()
        {
            m_Clips.push_back(ObjectTest::Create<AudioClip>(AudioClip::kClassID));
            return m_Clips.back();
        }

        // The buffer holds two interleaved floats per frame, so the first sample of frame f is at
        // index 2 * f.
        std::vector<float> Render(uint32_t frames)
        {
            std::vector<float> out(2 * static_cast<size_t>(frames));
            EXPECT_EQ(m_Manager->GetSystem()->RenderLoopback(out.data(), frames), kOk);
            return out;
        }

        AudioManager* m_Manager = nullptr;
        std::vector<AudioClip*> m_Clips;
        std::vector<FakeDownload*> m_Downloads;
    };
} // namespace

TEST_F(AudioClipTest, CalculateModeByOriginStreamSettingAndType)
{
    using namespace Mode;
    // The flags common to all the cases. k3D is among them because a new clip is 3D by default.
    constexpr uint32_t kBase = kLoopNormal | kSoftware | kMpegSearch | k3DCustomRolloff | k3D;
    struct Case
    {
        bool external;
        bool resourcePath;
        int32_t stream;
        int32_t type;
        uint32_t expected;
    };
    // The first two cases show that the origin wins over a stream setting of 0. The next two show
    // that settings 0 and 2 ignore the type, and the last three that setting 1 streams a type
    // outside the compressed list.
    std::vector<Case> cases = {
        {true, false, 0, 20, kBase | kCreateStream},
        {false, true, 0, 20, kBase | kCreateStream},
        {false, false, 0, 13, kBase | kOpenMemory},
        {false, false, 2, 13, kBase | kOpenMemory},
        {false, false, 1, 14, kBase | kOpenMemory | kCreateStream},
        {false, false, 1, 0, kBase | kOpenMemory | kCreateStream},
        {false, false, 1, 16, kBase | kOpenMemory | kCreateStream},
    };
    // These are the nine types that the switch in CalculateMode lists, each with stream setting 1.
    for (int32_t compressible : {22, 13, 9, 20, 2, 10, 21, 17, 12})
        cases.push_back({false, false, 1, compressible, kBase | kOpenMemory | kCreateCompressedSample});
    for (const Case& c : cases)
    {
        AudioClip* clip = NewClip();
        clip->SetExternal(c.external);
        if (c.resourcePath)
            clip->SetResourceStream("some.streamingResourceImage", 0, 10);
        clip->SetStreamMode(c.stream);
        clip->SetType(c.type);
        EXPECT_EQ(clip->CalculateMode(), c.expected) << "stream " << c.stream << " type " << c.type;
    }
    AudioClip* flat = NewClip();
    flat->Set3D(false);
    // Masking with both bits also catches a mode that carries k2D and k3D together.
    EXPECT_EQ(flat->CalculateMode() & (k2D | k3D), k2D);
}

TEST(AudioClipNames, TypesFromExtensionsAndURLs)
{
    struct Case
    {
        const char* extension;
        int32_t type;
    };
    // Upper-case "MP3" is expected to be unknown, since lowering the case is InitStream's job.
    for (const Case& c :
         {Case{"mp2", 13}, Case{"mp3", 13}, Case{"wav", 20}, Case{"it", 10}, Case{"xm", 21}, Case{"s3m", 17},
          Case{"mod", 12}, Case{"ogg", 0}, Case{"aiff", 0}, Case{"", 0}, Case{"MP3", 0}})
        EXPECT_EQ(AudioClip::GetTypeFromExtension(c.extension), c.type) << c.extension;

    EXPECT_EQ(AudioClip::GetUrlExtension("http://host/music/Song.MP3"), "MP3");
    EXPECT_EQ(AudioClip::GetUrlExtension("http://host.example/music/Song"), "") << "the dot before the last slash";
    EXPECT_EQ(AudioClip::GetUrlExtension("Song.wav"), "wav");
    EXPECT_EQ(AudioClip::GetUrlExtension("noextension"), "");
}

// A refusal must leave the clip unbound, with one logged error and no extra reference on the
// download. The same clip can still be bound to a supported URL afterwards.
TEST_F(AudioClipTest, AStreamURLWithoutAKnownExtensionIsRefused)
{
    // The only dot stands in the host name, so the extension is empty and the message quotes an
    // empty string.
    FakeDownload& unknown = NewDownload("http://host.example/music/Song");
    AudioClip* clip = NewClip();
    ScopedLogRecorder log;
    EXPECT_FALSE(clip->InitStream(&unknown, false, false));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Streaming of '' on this platform is not supported");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Audio/AudioClip");
    EXPECT_EQ(clip->GetDownload(), nullptr);
    EXPECT_EQ(unknown.GetReferenceCount(), 1) << "only the test's own reference";

    FakeDownload& ogg = NewDownload("http://host/a.ogg");
    log.Clear();
    EXPECT_FALSE(clip->InitStream(&ogg, false, false));
    EXPECT_EQ(log.Entries()[0].message, "Streaming of 'ogg' on this platform is not supported");

    // The upper-case extension is accepted here because InitStream lowers it before looking up the
    // type.
    FakeDownload& mp3 = NewDownload("http://host/Song.MP3");
    EXPECT_TRUE(clip->InitStream(&mp3, false, false));
    EXPECT_EQ(clip->GetType(), SoundType::kMPEG);
    EXPECT_EQ(mp3.GetReferenceCount(), 2) << "the clip holds a reference";
    DestroyObjectImmediate(clip);
    // The clip was destroyed by hand, so it is taken off the list to keep TearDown from destroying
    // it again.
    m_Clips.clear();
    EXPECT_EQ(mp3.GetReferenceCount(), 1) << "and gives it back";
}

TEST_F(AudioClipTest, AWebClipThatWaitsForItsDownloadIsReadyOnlyAtFullProgress)
{
    FakeDownload& download = NewDownload("http://host/sound.wav");
    download.m_Bytes = AudioKitTest::ConstantWav(4000, 0.5f);
    AudioClip* clip = NewClip();
    download.m_Progress = 0.5f;
    // InitStream reports success although no sound can be made at half progress; only the binding
    // counts.
    ASSERT_TRUE(clip->InitStream(&download, false, false));
    // The last value is the largest float below 1, which shows that nothing short of the exact
    // value is enough.
    for (float progress : {0.5f, 0.999f, 0.99999994f})
    {
        download.m_Progress = progress;
        EXPECT_FALSE(clip->ReadyToPlay()) << progress;
        EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoadStateNotLoaded);
    }
    download.m_Progress = 1.0f;
    EXPECT_TRUE(clip->ReadyToPlay());
    // The WAV holds 4000 samples; count and frequency can be read only once a sound has been
    // opened.
    EXPECT_EQ(clip->GetSampleCount(), 4000u);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_EQ(download.m_Locks, 0) << "every lock is given back";
}

// Calls the callbacks directly, in the order open, read, seek and close, and feeds the download by
// hand between the calls. The first clip streams while downloading and so refuses seeks; the
// second waits for its whole download and may seek.
TEST_F(AudioClipTest, WebStreamCallbacks)
{
    FakeDownload& download = NewDownload("http://host/sound.wav");
    AudioClip* clip = NewClip();
    download.m_Progress = 0.25f;
    ASSERT_TRUE(clip->InitStream(&download, false, true));

    uint32_t size = 0;
    void* handle = nullptr;
    void* record = nullptr;
    // The download's address travels as the file name, which is how WebStreamOpen expects it.
    const char* name = reinterpret_cast<const char*>(&download);
    EXPECT_EQ(AudioClip::WebStreamOpen(name, 0, &size, &handle, &record), kErrNotReady) << "no bytes yet";
    download.m_Bytes.assign(100, 7);
    download.m_Progress = 0.0f;
    EXPECT_EQ(AudioClip::WebStreamOpen(name, 0, &size, &handle, &record), kErrNotReady)
        << "bytes but no progress: the size cannot be told yet";
    download.m_Progress = 0.25f;
    ASSERT_EQ(AudioClip::WebStreamOpen(name, 0, &size, &handle, &record), kOk);
    EXPECT_EQ(size, 400u) << "the bytes so far divided by the progress";
    EXPECT_EQ(handle, static_cast<void*>(&download));

    uint8_t buffer[256];
    uint32_t read = 0;
    // The first read moves the position to 60 of the 100 bytes, so the second finds only 40 of the
    // 60 it asks for.
    EXPECT_EQ(AudioClip::WebStreamRead(handle, buffer, 60, &read, record), kOk);
    EXPECT_EQ(read, 60u);
    EXPECT_EQ(AudioClip::WebStreamRead(handle, buffer, 60, &read, record), kErrFileEof) << "a short read";
    EXPECT_EQ(read, 40u);
    EXPECT_EQ(AudioClip::WebStreamSeek(handle, 10, record), kErrFileCouldNotSeek)
        << "no seeking while the clip streams its download";
    download.m_Bytes.resize(50); // fewer bytes than the position: not there (again)
    // The position stands at 100 after the two reads, beyond the 50 bytes that are left.
    EXPECT_EQ(AudioClip::WebStreamRead(handle, buffer, 10, &read, record), kErrNotReady);

    EXPECT_EQ(AudioClip::WebStreamOpen(nullptr, 0, &size, &handle, &record), kErrInvalidParam);
    EXPECT_EQ(AudioClip::WebStreamRead(nullptr, buffer, 1, &read, record), kErrInvalidParam);
    EXPECT_EQ(AudioClip::WebStreamSeek(nullptr, 0, record), kErrInvalidParam);
    // A null handle is refused before the record is deleted, so the next call, with the real
    // handle, still has a record to free.
    EXPECT_EQ(AudioClip::WebStreamClose(nullptr, record), kErrInvalidParam);
    EXPECT_EQ(AudioClip::WebStreamClose(handle, record), kOk);
    EXPECT_EQ(download.m_Locks, 0);

    // A clip that waits for the whole download may seek, but not beyond the size it was told.
    FakeDownload& whole = NewDownload("http://host/whole.wav");
    whole.m_Bytes.assign(100, 1);
    whole.m_Progress = 1.0f;
    AudioClip* waiting = NewClip();
    waiting->InitStream(&whole, false, false);
    void* wholeHandle = nullptr;
    void* wholeRecord = nullptr;
    ASSERT_EQ(AudioClip::WebStreamOpen(reinterpret_cast<const char*>(&whole), 0, &size, &wholeHandle, &wholeRecord),
              kOk);
    // At full progress the size is 100 / 1 = 100. Seeking to 100, the end, is allowed and 101 is
    // the first position refused.
    EXPECT_EQ(AudioClip::WebStreamSeek(wholeHandle, 100, wholeRecord), kOk);
    EXPECT_EQ(AudioClip::WebStreamSeek(wholeHandle, 101, wholeRecord), kErrFileCouldNotSeek);
    AudioClip::WebStreamClose(wholeHandle, wholeRecord);
}

// Reloads one clip for each way of opening bytes in memory and checks whether the clip still holds
// them afterwards.
TEST_F(AudioClipTest, ADecodedClipFreesItsDataAndStreamedClipsKeepTheirs)
{
    const std::vector<float> sine = AudioFixtures::Sine(4000, 1, 44100, 441.0f);
    struct Case
    {
        int32_t type;
        int32_t stream;
        std::vector<uint8_t> bytes;
        bool keepsData;
        uint32_t modeBit;
    };
    // Stream setting 0 decodes the WAV and setting 1 keeps the MPEG data compressed; neither reads
    // the clip's bytes again. The Ogg clip streams from those bytes, so they must stay.
    const Case cases[] = {{20, 0, AudioFixtures::Wav(sine, 1, 44100, 16), false, 0},
                          {13, 1, AudioFixtures::Mp3(sine, 1, 44100), false, Mode::kCreateCompressedSample},
                          {14, 1, AudioFixtures::Ogg(sine, 1, 44100), true, Mode::kCreateStream}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        AudioClip* clip = NewClip();
        clip->SetType(c.type);
        clip->SetStreamMode(c.stream);
        clip->SetAudioData(c.bytes);
        ASSERT_TRUE(clip->Reload());
        EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoadStateLoaded);
        EXPECT_EQ(!clip->GetAudioData().empty(), c.keepsData);
        uint32_t mode = 0;
        // The mode is read from the sound itself, so this checks what the kit did and not just
        // what CalculateMode asked for.
        clip->GetSound().GetMode(&mode);
        EXPECT_EQ(mode & (Mode::kCreateStream | Mode::kCreateCompressedSample), c.modeBit);
        EXPECT_EQ(clip->GetSampleCount(), 4000u);
        EXPECT_EQ(clip->GetChannelCount(), 1);
        EXPECT_EQ(clip->GetFrequency(), 44100);
    }
}

TEST_F(AudioClipTest, AStreamedMpegClipIsRetriedWithTheKitsOwnDecoder)
{
    // The platform type (24) answers "unsupported format"; the sound opens on the retry as MPEG.
    const std::vector<uint8_t> mp3 = AudioFixtures::Mp3(AudioFixtures::Sine(4000, 1, 44100, 441.0f), 1, 44100);
    CreateSoundExInfo info;
    info.length = static_cast<uint32_t>(mp3.size());
    info.suggestedSoundType = SoundType::kMPEG;
    // Goes straight to the manager with no clip involved; the type read from the finished sound
    // must then be the kit's own MPEG type.
    const Sound sound = m_Manager->CreateSound(reinterpret_cast<const char*>(mp3.data()), info,
                                               Mode::kOpenMemory | Mode::kCreateStream, false);
    ASSERT_FALSE(sound.IsNull());
    int32_t type = 0;
    sound.GetFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, SoundType::kMPEG);
    uint32_t mode = 0;
    sound.GetMode(&mode);
    EXPECT_NE(mode & Mode::kLoopOff, 0u) << "made sounds do not loop";
}

TEST_F(AudioClipTest, EachSimultaneousPlaybackOfAStreamedClipOwnsAnInstanceAndFinishedOnesAreReused)
{
    AudioClip* clip = NewClip();
    clip->SetType(SoundType::kOggVorbis);
    clip->SetStreamMode(1);
    clip->SetAudioData(AudioFixtures::Ogg(AudioFixtures::Sine(2000, 1, 44100, 441.0f), 1, 44100));
    ASSERT_TRUE(clip->Reload());
    // Reload has already put its sound into the pool, though nothing has been played yet.
    EXPECT_EQ(clip->GetStreamInstanceCount(), 1u);
    std::vector<Channel> channels;
    // The channels stay paused during the loop, and a paused channel counts as in use. The first
    // call takes the instance from Reload and the next two add one each, which makes three and not
    // four.
    for (int i = 0; i < 3; ++i)
    {
        channels.push_back(clip->CreateChannel());
        ASSERT_FALSE(channels.back().IsNull());
    }
    EXPECT_EQ(clip->GetStreamInstanceCount(), 3u);
    for (Channel& channel : channels)
        EXPECT_EQ(channel.SetPaused(false), kOk) << "three at once";

    // Stopping the channel makes its GetPaused query fail, which is how CreateChannel recognises a
    // free instance.
    channels[1].Stop();
    const Channel fourth = clip->CreateChannel();
    EXPECT_FALSE(fourth.IsNull());
    EXPECT_EQ(clip->GetStreamInstanceCount(), 3u) << "the finished instance is used again";
    uint32_t mode = 0;
    fourth.GetMode(&mode);
    EXPECT_NE(mode & Mode::k3D, 0u);
}

// Plays one web clip twice at the same time and tells the streams apart both by their sound
// handles and by the level of the mix.
TEST_F(AudioClipTest, TwoPlaybacksOfAWebClipAtOnceEachReadTheirOwnStreamOfTheDownload)
{
    FakeDownload& download = NewDownload("http://host/sound.wav");
    // 8000 frames are far more than the two blocks of 1024 rendered below, so the first playback
    // cannot have run out when it is checked.
    download.m_Bytes = AudioKitTest::ConstantWav(8000, 0.25f);
    download.m_Progress = 1.0f;
    AudioClip* clip = NewClip();
    // A 2D clip is not attenuated by distance, so the constant 0.25 should arrive at the output
    // unchanged.
    clip->Set3D(false);
    ASSERT_TRUE(clip->InitStream(&download, false, false));
    ASSERT_TRUE(clip->ReadyToPlay());
    Channel first = clip->CreateChannel();
    Channel second = clip->CreateChannel();
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull()) << "the second playback gets a stream of its own";
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);
    Sound firstSound;
    Sound secondSound;
    first.GetCurrentSound(&firstSound);
    second.GetCurrentSound(&secondSound);
    EXPECT_FALSE(firstSound == secondSound);

    first.SetPaused(false);
    const float alone = Render(1024)[2 * 512];
    EXPECT_NEAR(alone, 0.25f, 1e-3f);
    second.SetPaused(false);
    // Each stream carries a constant 0.25, so the mix should be near 0.5. If the second had
    // replaced the first, it would stay at 0.25.
    const float both = Render(1024)[2 * 512];
    EXPECT_NEAR(both, 2.0f * alone, 1e-3f) << "both are heard at once";
    bool playing = false;
    EXPECT_EQ(first.IsPlaying(&playing), kOk);
    EXPECT_TRUE(playing) << "the second stream did not take the first one's voice";
    EXPECT_EQ(download.m_Locks, 0);
}

TEST_F(AudioClipTest, LengthInSecondsAndSamples)
{
    // A new clip has a null sound, so both queries fail and return zero. Reload fails as well,
    // since there are neither bytes nor a resource path.
    AudioClip* none = NewClip();
    EXPECT_EQ(none->GetLength(), 0.0f);
    EXPECT_EQ(none->GetSampleCount(), 0u);
    EXPECT_FALSE(none->Reload()) << "no data, no sound";

    AudioClip* clip = NewClip();
    // 66150 samples / 44100 per second = 1.5 seconds.
    clip->SetAudioData(AudioKitTest::ConstantWav(66150, 0.1f)); // 1500 ms at 44100 Hz
    ASSERT_TRUE(clip->Reload());
    EXPECT_FLOAT_EQ(clip->GetLength(), 1.5f);
    EXPECT_EQ(clip->GetSampleCount(), 66150u);
    const Channel channel = clip->CreateChannel();
    bool paused = false;
    ASSERT_EQ(channel.GetPaused(&paused), kOk);
    EXPECT_TRUE(paused) << "a clip hands out paused channels";
}

// Opens the same file through two ranges. The first covers it exactly and must load, so the
// failure of the second can only come from its range.
TEST_F(AudioClipTest, AResourceRangeOutsideItsFileGivesNoSoundAndOneErrorNamingTheClip)
{
    const std::string path = ::testing::TempDir() + "/clip.streamingResourceImage";
    const std::vector<uint8_t> wav = AudioKitTest::ConstantWav(1000, 0.5f);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);

    AudioClip* inside = NewClip();
    inside->SetResourceStream(path, 0, static_cast<uint32_t>(wav.size()));
    ASSERT_TRUE(inside->Reload());
    EXPECT_EQ(inside->GetSampleCount(), 1000u);

    AudioClip* outside = NewClip();
    outside->SetName("Thunder");
    // The length is that of the whole file, so starting at 100 makes the range end 100 bytes past
    // the end.
    outside->SetResourceStream(path, 100, static_cast<uint32_t>(wav.size()));
    // The recorder starts just before the failing reload, so the single entry expected must come
    // from it.
    ScopedLogRecorder log;
    EXPECT_FALSE(outside->Reload());
    EXPECT_TRUE(outside->GetSound().IsNull());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'Thunder'"), std::string::npos) << log.Entries()[0].message;
    std::remove(path.c_str());
}

TEST_F(AudioClipTest, ClosingTheAudioSystemReleasesTheSoundOfEveryLoadedClipAndOnlyLiveClipsAreListed)
{
    const std::vector<float> sine = AudioFixtures::Sine(400, 1, 44100, 441.0f);
    AudioClip* kept = NewClip();
    AudioClip* destroyed = NewClip();
    for (AudioClip* clip : {kept, destroyed})
    {
        clip->SetType(20);
        clip->SetAudioData(AudioFixtures::Wav(sine, 1, 44100, 16));
        ASSERT_TRUE(clip->Reload());
    }
    // The ID is read while the clip still exists; the pointer may not be used after the
    // destruction.
    const int32_t destroyedID = destroyed->GetInstanceID();
    DestroyObjectImmediate(destroyed);
    // The destroyed clip was the last one added, so removing the last entry keeps TearDown from
    // destroying it again.
    m_Clips.pop_back();

    std::vector<int32_t> listed;
    for (AudioClip* clip : AudioClip::GetLoadedClips())
        listed.push_back(clip->GetInstanceID());
    // The list is shared by the whole process, so the test looks for the two IDs instead of
    // comparing the number of clips.
    EXPECT_NE(std::find(listed.begin(), listed.end(), kept->GetInstanceID()), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), destroyedID), listed.end());

    ASSERT_FALSE(kept->GetSound().IsNull());
    m_Manager->CloseAudioSystem();
    // The clip itself survives the closing of the system; only its sound is gone, and the handle
    // must be null rather than stale.
    EXPECT_TRUE(kept->GetSound().IsNull());
}
