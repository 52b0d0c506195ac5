/*
 * Runs the manager against a real kit on the loopback output, where a test pulls the sound itself
 * and can check it sample by sample. The base fixture puts a fresh manager in its slot but leaves
 * the kit stopped, so that a test can still choose the device, the settings or a failing call
 * before InitAudioSystem or AfterLoad starts it. The scheduling and pause tests use a shared scene
 * fixture with real sources instead. Output, device and injected failures are static state of the
 * kit's System, which is why they are reset around the tests.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKit/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioSourceTestSupport.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace AudioKit;

namespace
{
    /// A manager in slot 3 whose kit renders through the loopback output.
    class AudioManagerTest : public ::testing::Test
    {
    protected:
        // Does not start the kit. The output and the device are read when it starts, so a test
        // that changes them must do so before InitAudioSystem or AfterLoad.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            System::SetDefaultOutput(OutputType::kLoopback);
            System::SetLoopbackDevice(LoopbackDevice());
            System::ClearInjectedFailures();
            m_Manager = ObjectTest::Create<AudioManager>(AudioManager::kClassID);
            SetGameManager(ManagerSlot::kAudioManager, m_Manager);
        }
        void TearDown() override
        {
            // The slot is emptied first, so that it never points at a destroyed manager.
            SetGameManager(ManagerSlot::kAudioManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            System::ClearInjectedFailures();
            System::SetDefaultOutput(OutputType::kAutoDetect);
            System::SetLoopbackDevice(LoopbackDevice());
        }

        // Joins the halves of the DSP clock: high 1 and low 5 give 4294967301. The cast comes
        // before the shift, since shifting a 32-bit value by 32 is undefined. Needs a started kit.
        uint64_t Clock()
        {
            uint32_t high = 0;
            uint32_t low = 0;
            m_Manager->GetSystem()->GetDSPClock(&high, &low);
            return (static_cast<uint64_t>(high) << 32) | low;
        }

        // Pulls the given number of frames from the kit, two floats per frame, so 512 frames fill
        // 1024 floats. The result is also appended to the recording.
        std::vector<float> Render(uint32_t frames)
        {
            std::vector<float> out(2 * static_cast<size_t>(frames));
            EXPECT_EQ(m_Manager->GetSystem()->RenderLoopback(out.data(), frames), kOk);
            m_Recording.insert(m_Recording.end(), out.begin(), out.end());
            return out;
        }

        AudioManager* m_Manager = nullptr;
        // Everything rendered so far, never cleared within a test, so positions count from the
        // first Render.
        std::vector<float> m_Recording;
    };

    // One row of the start-failure table: the kit call that fails, the text expected before the
    // kit's own, and the conditions under which the start reaches that call.
    struct StartFailure
    {
        const char* call;
        const char* prefix;
        // 0 leaves the kit's buffer alone, so the SetDSPBufferSize call is only reached with
        // another value.
        int32_t dspBufferSize;
        // 0 sends the start down the path that selects the no-sound output.
        int32_t drivers;
    };
} // namespace

class AudioManagerStartFailure : public AudioManagerTest, public ::testing::WithParamInterface<StartFailure>
{
};

// Whichever call fails, the start answers false, logs exactly one error and keeps the kit's code
// and text for later reading.
TEST_P(AudioManagerStartFailure, LogsItsPrefixABlankAndTheKitsText)
{
    const StartFailure c = GetParam();
    LoopbackDevice device;
    device.drivers = c.drivers;
    // Device, buffer size and failure must all be in place before the start below, which is the
    // only thing the recorder listens to.
    System::SetLoopbackDevice(device);
    m_Manager->SetDSPBufferSize(c.dspBufferSize);
    System::InjectFailure(c.call, kErrMemory);
    ScopedLogRecorder log;
    EXPECT_FALSE(m_Manager->InitAudioSystem());
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, std::string(c.prefix) + " " + ErrorString(kErrMemory));
    EXPECT_EQ(entries[0].file, "Runtime/Audio/AudioManager");
    EXPECT_EQ(entries[0].mode, LogMode::Error);
    EXPECT_EQ(m_Manager->GetLastError(), kErrMemory);
    EXPECT_EQ(m_Manager->GetLastErrorString(), ErrorString(kErrMemory));
}

// Two rows differ from the usual 0 and 1: SetDSPBufferSize needs a size other than 0, and
// SetOutput needs a machine without drivers. The last argument names each test after its call, so
// a call may appear only once and must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Calls, AudioManagerStartFailure,
    ::testing::Values(StartFailure{"Create", "FMOD failed to initialize ...", 0, 1},
                      StartFailure{"SetStreamBufferSize", "FMOD failed to initialize ...", 0, 1},
                      StartFailure{"Init", "FMOD failed to initialize ...", 0, 1},
                      StartFailure{"SetCallback", "FMOD failed to setup system callbacks ...", 0, 1},
                      StartFailure{"Set3DRolloffCallback", "FMOD failed to setup channel callbacks ...", 0, 1},
                      StartFailure{"GetMasterChannelGroup", "FMOD failed to setup channel groups ...", 0, 1},
                      StartFailure{"CreateChannelGroup", "FMOD failed to setup channel groups ...", 0, 1},
                      StartFailure{"GetDriverCaps", "FMOD failed to get driver capabilities ...", 0, 1},
                      StartFailure{"SetDSPBufferSize", "FMOD failed to set DSP Buffer size ...", 512, 1},
                      StartFailure{"SetOutput", "FMOD failed to initialize nosound device...", 0, 0}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.call); });

// Unlike the calls in the table above, this failure does not stop the start: it logs a single
// warning and InitAudioSystem still answers true.
TEST_F(AudioManagerTest, AFailedSpeakerModeOnlyWarns)
{
    System::InjectFailure("SetSpeakerMode", kErrInvalidParam);
    ScopedLogRecorder log;
    EXPECT_TRUE(m_Manager->InitAudioSystem());
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, std::string("FMOD failed to set speaker mode ... ") + ErrorString(kErrInvalidParam));
    EXPECT_EQ(entries[0].mode, LogMode::Warning);
}

TEST_F(AudioManagerTest, WithoutADriverTheKitStartsOnTheNoSoundOutput)
{
    // The CI path: the kit finds no playback device.
    System::SetDefaultOutput(OutputType::kNoSound);
    ScopedLogRecorder log;
    m_Manager->AfterLoad(AfterLoadMode::Default);
    ASSERT_NE(m_Manager->GetSystem(), nullptr);
    // The groups exist, so the start ran through in full even without a device.
    EXPECT_FALSE(m_Manager->GetMasterGroup().IsNull());
    int32_t output = -1;
    m_Manager->GetSystem()->GetOutput(&output);
    EXPECT_EQ(output, OutputType::kNoSound);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 44100);
}

TEST_F(AudioManagerTest, TheDeviceListCallbackMovesToTheFirstDeviceAndLogsAFailure)
{
    ASSERT_TRUE(m_Manager->InitAudioSystem());
    System* system = m_Manager->GetSystem();
    // Runs before the failure is injected, so this kOk belongs to the ignored type alone.
    EXPECT_EQ(AudioSystemCallback(system, 5, nullptr, nullptr), kOk) << "other callback types do nothing";
    System::InjectFailure("SetDriver", kErrOutputInit);
    ScopedLogRecorder log;
    // The kit's error is handed back as well as logged. This message puts the kit's text in
    // brackets, where the start failures put a blank before it.
    EXPECT_EQ(AudioSystemCallback(system, 0, nullptr, nullptr), kErrOutputInit);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              std::string("FMOD failed to initialize default device...(") + ErrorString(kErrOutputInit) + ")");
    EXPECT_EQ(entries[0].file, "Runtime/Audio/AudioManager.Callbacks");

    // A failing driver count is handed back too; a different code from the one above tells the two
    // steps apart.
    System::InjectFailure("GetNumDrivers", kErrMemory);
    EXPECT_EQ(AudioSystemCallback(system, 0, nullptr, nullptr), kErrMemory);
}

// [SECTION] Settings

TEST_F(AudioManagerTest, ABufferSizeOfZeroLeavesTheKitsBufferAlone)
{
    m_Manager->AfterLoad(AfterLoadMode::Default);
    uint32_t length = 0;
    int32_t count = 0;
    m_Manager->GetSystem()->GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 1024u) << "the kit's default";

    // SetDSPBufferSize only stores the number, and the kit takes it when it starts, so it has to
    // be closed and started again.
    m_Manager->CloseAudioSystem();
    m_Manager->SetDSPBufferSize(512);
    ASSERT_TRUE(m_Manager->InitAudioSystem());
    m_Manager->GetSystem()->GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 512u);
    // Four buffers of 512 frames make 2048 frames, about 46 ms at 44100 Hz.
    EXPECT_EQ(count, 4);
}

TEST_F(AudioManagerTest, SpeakerModesFollowTheDriverExceptSevenAndRestartOnlyOnChange)
{
    // The mode asked for, the mode the driver reports, and the mode the kit should end up with.
    struct Case
    {
        int32_t configured;
        int32_t driver;
        int32_t given;
    };
    // Traced: 7 is kept although the driver reports 2; 6 is more than that driver's 2 and falls to
    // 2; 2 and 5 lie below a driver's 6 and stay as asked.
    for (const Case& c : {Case{7, 2, 7}, Case{6, 2, 2}, Case{2, 6, 2}, Case{5, 6, 5}})
    {
        SCOPED_TRACE(c.configured);
        // Gives each row a fresh manager, so its start count begins at 0. The framework's own
        // SetUp and TearDown enclose the whole loop.
        TearDown();
        SetUp();
        LoopbackDevice device;
        device.driverSpeakerMode = c.driver;
        System::SetLoopbackDevice(device);
        // Without a running kit this only stores the mode; the count of 1 below comes from
        // AfterLoad.
        m_Manager->SetSpeakerMode(c.configured);
        m_Manager->AfterLoad(AfterLoadMode::Default);
        int32_t mode = -1;
        m_Manager->GetSystem()->GetSpeakerMode(&mode);
        EXPECT_EQ(mode, c.given);
        EXPECT_EQ(m_Manager->GetSpeakerModeCaps(), c.driver);
        // In the second row 6 was asked for and 2 is running, yet this must not restart the kit: a
        // difference between the wish and the outcome is no change of setting.
        m_Manager->AfterLoad(AfterLoadMode::Default);
        EXPECT_EQ(m_Manager->GetStartCount(), 1) << "no restart at the next after-load";
    }

    // Continues with the manager of the last row, which runs in mode 5.
    m_Manager->SetSpeakerMode(m_Manager->GetActiveSpeakerMode());
    EXPECT_EQ(m_Manager->GetStartCount(), 1) << "the active mode again does not restart";
    m_Manager->SetSpeakerMode(2);
    EXPECT_EQ(m_Manager->GetStartCount(), 2) << "another mode restarts the kit";
    // The groups belong to the system, so a restart has to make them anew.
    EXPECT_FALSE(m_Manager->GetMasterGroup().IsNull());
}

TEST_F(AudioManagerTest, ARestartRebuildsEveryClipThatStillHasItsBytes)
{
    m_Manager->AfterLoad(AfterLoadMode::Default);
    AudioClip* decoded = ObjectTest::Create<AudioClip>(AudioClip::kClassID);
    AudioClip* streamed = ObjectTest::Create<AudioClip>(AudioClip::kClassID);
    decoded->SetAudioData(AudioKitTest::ConstantWav(1000, 0.5f));
    // An Ogg Vorbis clip kept in memory streams from its bytes, so it keeps them.
    streamed->SetAudioData(AudioFixtures::Ogg(AudioFixtures::Sine(4000, 1, 44100, 441.0f), 1, 44100));
    streamed->SetType(SoundType::kOggVorbis);
    streamed->SetStreamMode(1);
    ASSERT_TRUE(decoded->Reload());
    ASSERT_TRUE(streamed->Reload());
    EXPECT_TRUE(decoded->GetAudioData().empty()) << "a decoded clip lets its bytes go";
    EXPECT_FALSE(streamed->GetAudioData().empty());

    // Asking for a mode other than the active one forces the restart. Neither clip is reloaded by
    // the test afterwards, so what the checks find is the manager's doing.
    m_Manager->SetSpeakerMode(5);
    EXPECT_EQ(m_Manager->GetStartCount(), 2);
    EXPECT_FALSE(streamed->GetSound().IsNull()) << "rebuilt on the new system";
    EXPECT_TRUE(decoded->GetSound().IsNull()) << "not in a file here: nothing to read again, nothing to rebuild from";
    DestroyObjectImmediate(decoded);
    DestroyObjectImmediate(streamed);
}

TEST_F(AudioManagerTest, ARestartReadsAClipThatStreamsFromItsFileAgain)
{
    // Declared before the clip, so the file is there for as long as the clip may read it.
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/sounds.streamingResourceImage";
    const std::vector<uint8_t> wav = AudioKitTest::ConstantWav(8000, 0.5f);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), file);
    // Closing flushes the bytes to disk before the clip opens the file.
    std::fclose(file);

    m_Manager->SetDSPBufferSize(256);
    m_Manager->AfterLoad(AfterLoadMode::Default);
    AudioClip* clip = ObjectTest::Create<AudioClip>(AudioClip::kClassID);
    clip->SetType(SoundType::kWAV);
    // Mode 2 streams from the file, where mode 1 in the test before streams from bytes in memory.
    clip->SetStreamMode(2);
    // Offset 0 and the full length: the sound takes up the whole file.
    clip->SetResourceStream(path, 0, static_cast<uint32_t>(wav.size()));
    ASSERT_TRUE(clip->Reload());
    EXPECT_TRUE(clip->GetAudioData().empty()) << "the bytes stay in the file";

    m_Manager->SetSpeakerMode(5);
    ASSERT_EQ(m_Manager->GetStartCount(), 2);
    ASSERT_FALSE(clip->GetSound().IsNull()) << "opened from its file again on the new system";
    EXPECT_EQ(clip->GetSampleCount(), 8000u);
    // A clip's own channel belongs to no source, so the sources' roll-off reads it as silent: the kit's own
    // roll-off lets it be heard at the listener.
    ASSERT_EQ(m_Manager->GetSystem()->Set3DRolloffCallback(nullptr), AudioKit::kOk);
    // The channel comes back paused, so it has to be released before anything is heard.
    Channel channel = clip->CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.SetPaused(false);
    float peak = 0.0f;
    // The clip holds a constant 0.5, so its peak is known. 1024 frames stay well inside its 8000,
    // and the tolerance leaves room for 16-bit rounding.
    for (float sample : Render(1024))
        peak = std::max(peak, std::fabs(sample));
    EXPECT_NEAR(peak, 0.5f, 1e-3f) << "and it plays";
    DestroyObjectImmediate(clip);
}

// [SECTION] Scheduled starts and pause

namespace
{
    /// Real sources on the manager's loopback kit.
    using AudioManagerSourceTest = AudioSourceTestSupport::SceneAudioTest;
} // namespace

// Compares places in the recording with clock values, which works because both count the frames
// rendered since the kit started.
TEST_F(AudioManagerSourceTest, SourcesScheduledInOneFrameStartOnTheSameSampleAtClockPlusDelay)
{
    AudioClip* clip = NewClip(20000, 1.0f);
    Render(512); // the clock now stands after two 256-frame blocks
    AudioSource* a = NewSource(clip);
    AudioSource* b = NewSource(clip);
    AudioSource* c = NewSource(clip);
    a->Play(1000);
    b->Play(1000);
    c->Play(0);
    c->Pause(); // a delay of 0 only follows the pause flag
    EXPECT_FALSE(m_Manager->GetScheduledSources().empty());
    // Nothing is rendered between this reading and Update, so the manager arms the starts from the
    // same clock value.
    const uint64_t clock = Clock();
    m_Manager->Update();
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());
    // Long enough to hold the start: at a clock of 512 the sound begins at frame 1512, and the
    // recording then reaches frame 3584.
    Render(3072);
    const int64_t first = AudioKitTest::FirstNonZeroFrame(m_Recording);
    EXPECT_EQ(first, static_cast<int64_t>(clock + 1000));
    ASSERT_GE(first, 0);
    // A full-scale 16-bit sample reads as 32767/32768, so two sources together give about 1.99994,
    // where one alone would give about 1. The index is doubled because each frame holds two
    // samples.
    EXPECT_NEAR(m_Recording[2 * first], 2.0f * 32767.0f / 32768.0f, 1e-4f) << "a and b start on one sample";
    bool paused = false;
    // Had c started, its delay of 0 would also have put sound before clock + 1000.
    c->GetMainChannel().GetPaused(&paused);
    EXPECT_TRUE(paused);
}

TEST(AudioManagerClock, TheDelayCarriesFromTheLowHalfIntoTheHighHalf)
{
    struct Case
    {
        uint32_t high, low;
        uint64_t delay;
        uint32_t expectedHigh, expectedLow;
    };
    // Traced: 0xFFFFFF00 + 0x200 is 0x100000100, so the high half gains 1 and 0x100 remains. The
    // second row has no carry, the third overflows by exactly one, and in the last the delay
    // itself reaches into the high half.
    const Case cases[] = {{0, 0xFFFFFF00u, 0x200, 1, 0x100},
                          {0, 100, 50, 0, 150},
                          {7, 0xFFFFFFFFu, 1, 8, 0},
                          {0, 0, 0x100000000ull, 1, 0}};
    for (const Case& c : cases)
    {
        // The function changes both halves in place, hence the copies.
        uint32_t high = c.high;
        uint32_t low = c.low;
        AddDelayToDSPClock(high, low, c.delay);
        EXPECT_EQ(high, c.expectedHigh);
        EXPECT_EQ(low, c.expectedLow);
    }
}

TEST_F(AudioManagerSourceTest, PausingTwiceThenResumingOnceResumesEverySourceThatPlayed)
{
    AudioClip* clip = NewClip(44100, 0.5f);
    AudioSource* playing = NewSource(clip);
    AudioSource* held = NewSource(clip);
    playing->Play(0);
    held->Play(0);
    m_Manager->Update();
    // Paused by hand before the manager pauses, so it must not enter the paused list, or resuming
    // would start it.
    held->Pause();
    m_Manager->SetPause(true);
    EXPECT_TRUE(m_Manager->GetPause());
    // By now the source is silent. A second pause that gathered the playing sources afresh would
    // find none and lose the one to resume.
    m_Manager->SetPause(true);
    EXPECT_FALSE(playing->IsPlaying());
    ASSERT_FALSE(m_Manager->GetPausedSources().empty());
    EXPECT_EQ(m_Manager->GetPausedSources().begin()->GetData(), playing) << "only the source that was playing";
    int paused = 0;
    // Counts the nodes, since a second pause must not list the source twice either.
    for (ListNode<AudioSource>& node : m_Manager->GetPausedSources())
        paused += node.GetData() != nullptr ? 1 : 0;
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(Peak(Render(512)), 0.0f);

    m_Manager->SetPause(false);
    EXPECT_TRUE(m_Manager->GetPausedSources().empty());
    m_Manager->Update();
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(held->IsPlaying()) << "a source paused by its script stays paused";
    EXPECT_GT(Peak(Render(512)), 0.0f);
}

// The kit is never started here: calls return quietly with null handles or 0 instead of reaching
// for a system.
TEST_F(AudioManagerTest, WithoutASystemEverythingDoesNothing)
{
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->SetListenerVolume(0.5f);
    // The new volume is not even stored, so the default of 1 remains.
    EXPECT_EQ(m_Manager->GetListenerVolume(), 1.0f);
    EXPECT_TRUE(m_Manager->PlaySound(Sound(), false).IsNull());
    EXPECT_TRUE(m_Manager->CreateSound("x", CreateSoundExInfo(), 0, false).IsNull());
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 0);
}

TEST_F(AudioManagerTest, AfterLoadAppliesTheVolumeToTheMasterGroup)
{
    // Stores the setting only; AfterLoad starts the kit and passes it on as the listener volume.
    m_Manager->SetVolume(0.25f);
    m_Manager->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(m_Manager->GetListenerVolume(), 0.25f);
    float volume = 0.0f;
    // Read back from the kit, to show that the value reached the group and not just the manager's
    // field. Both volumes used here are exact in binary, so plain equality holds.
    m_Manager->GetMasterGroup().GetVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    m_Manager->SetListenerVolume(0.5f);
    m_Manager->GetMasterGroup().GetVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    float second = 0.0f;
    // The second group stays at 1: the listener volume is set on the master group alone.
    m_Manager->GetSecondGroup().GetVolume(&second);
    EXPECT_EQ(second, 1.0f);
}
