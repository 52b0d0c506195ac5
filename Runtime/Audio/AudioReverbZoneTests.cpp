// The reverb zone: its defaults and clamps, the record it sends for rooms and for its own values, enabling,
// disabling, a kit that cannot make the reverb, and a restart of the kit.

#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioSourceTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
    // Adds to the scene fixture a way to make zones and to read back what the kit holds, so the
    // tests can compare the sent record instead of the zone's own fields.
    class AudioReverbZoneTest : public AudioSourceTestSupport::SceneAudioTest
    {
    protected:
        // The zone is already active when CreateGameObject returns, and the transform is moved
        // after that. The kit reverb learns the new position at the next update or property send,
        // which is why the first test calls the manager's Update before reading it.
        AudioReverbZone* NewZone(const Vector3f& position = Vector3f(0, 0, 0))
        {
            Fenra::GameObject& gameObject = CreateGameObject("Room", {"Transform", "AudioReverbZone"});
            m_Objects.push_back(&gameObject);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            return gameObject.GetComponent<AudioReverbZone>();
        }

        static AudioKit::ReverbProperties Sent(const AudioReverbZone& zone)
        {
            AudioKit::ReverbProperties properties;
            // A non-fatal check, since the fatal ASSERT forms cannot be used in a function that
            // returns a value.
            EXPECT_EQ(zone.GetReverb().GetProperties(&properties), AudioKit::kOk);
            return properties;
        }

        static bool SameWords(const AudioKit::ReverbProperties& a, const AudioKit::ReverbProperties& b)
        {
            // Compares bytes without a tolerance, which fits because a room's row is meant to
            // arrive unchanged.
            return std::memcmp(&a, &b, sizeof(a)) == 0;
        }
    };

    // Reads one 4-byte word of the record by position, 0 to 30, so that a test can walk over
    // fields without naming them.
    uint32_t Word(const AudioKit::ReverbProperties& record, int word)
    {
        uint32_t words[31];
        std::memcpy(words, &record, sizeof(words));
        return words[word];
    }
} // namespace

TEST_F(AudioReverbZoneTest, ANewZoneIsTheGenericRoomAndActive)
{
    AudioReverbZone* zone = NewZone(Vector3f(1, 2, 3));
    EXPECT_EQ(zone->m_MinDistance, 10.0f);
    EXPECT_EQ(zone->m_MaxDistance, 15.0f);
    EXPECT_EQ(zone->m_ReverbPreset, 1);
    // Preset 1 is the field's initial value, so the kit must hold row 1 without a call to any
    // setter.
    EXPECT_TRUE(SameWords(Sent(*zone), AudioReverbPresets::Row(1)));
    bool active = false;
    zone->GetReverb().GetActive(&active);
    EXPECT_TRUE(active);
    EXPECT_TRUE(zone->IsListed());
    m_Manager->Update(); // the manager moves listed zones with their transforms
    AudioKit::Vector position;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    zone->GetReverb().Get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_EQ(minDistance, 10.0f);
    EXPECT_EQ(maxDistance, 15.0f);
}

TEST_F(AudioReverbZoneTest, ARoomSendsItsRowWhateverTheFieldsAndLoadingRestoresThem)
{
    AudioReverbZone* zone = NewZone();
    // The fields are public and are written here without a setter, so they now disagree with
    // preset 1. The resend must still carry the table row.
    zone->m_Room = -3000;
    zone->m_DecayTime = 9.0f;
    zone->UpdateReverbProperties();
    EXPECT_TRUE(SameWords(Sent(*zone), AudioReverbPresets::Row(1)));
    // Loading runs LoadPresetValues, which puts the room's own numbers back: -3000 becomes -1000
    // and 9.0 becomes 1.49.
    zone->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 1.49f);
}

TEST_F(AudioReverbZoneTest, UserValuesGoOverTheFirstRow)
{
    AudioReverbZone* zone = NewZone();
    // 27 is the user row itself and -4 lies outside the table; both must behave alike. The second
    // pass starts from preset 27, so SetReverbPreset sees a different number and does not return
    // early.
    for (const int32_t user : {27, -4})
    {
        zone->SetReverbPreset(user);
        // The fourteen values all differ from one another, so two fields swapped on the way to the
        // kit would show up as wrong words.
        zone->m_Room = -1;
        zone->m_RoomHF = -2;
        zone->m_RoomLF = -3;
        zone->m_DecayTime = 4.0f;
        zone->m_DecayHFRatio = 0.5f;
        zone->m_Reflections = -6;
        zone->m_ReflectionsDelay = 0.07f;
        zone->m_Reverb = -8;
        zone->m_ReverbDelay = 0.09f;
        zone->m_HFReference = 10000.0f;
        zone->m_LFReference = 110.0f;
        zone->m_RoomRolloffFactor = 1.2f;
        zone->m_Diffusion = 13.0f;
        zone->m_Density = 14.0f;
        zone->UpdateReverbProperties();
        const AudioKit::ReverbProperties sent = Sent(*zone);
        const AudioKit::ReverbProperties& base = AudioReverbPresets::Row(0);
        // The expected record is built here by hand from row 0 rather than taken from the zone, so
        // a mistake in GetReverbProperties cannot hide in both sides of the comparison.
        const AudioKit::ReverbProperties own = [&]
        {
            AudioKit::ReverbProperties p = base;
            p.room = -1;
            p.roomHF = -2;
            p.roomLF = -3;
            p.decayTime = 4.0f;
            p.decayHFRatio = 0.5f;
            p.reflections = -6;
            p.reflectionsDelay = 0.07f;
            p.reverb = -8;
            p.reverbDelay = 0.09f;
            p.hfReference = 10000.0f;
            p.lfReference = 110.0f;
            p.roomRolloffFactor = 1.2f;
            p.diffusion = 13.0f;
            p.density = 14.0f;
            return p;
        }();
        for (int word = 0; word < 31; ++word)
        {
            // Fourteen positions: 4 to 8 are the levels, decay time and decay ratio, 10 and 11 the
            // reflections, 15 and 16 the reverb, and 25 to 29 the references, rolloff, diffusion
            // and density. The other seventeen must still equal row 0.
            const bool written = (word >= 4 && word <= 8) || word == 10 || word == 11 || word == 15 || word == 16 ||
                                 (word >= 25 && word <= 29);
            EXPECT_EQ(Word(sent, word), Word(written ? own : base, word)) << "preset " << user << " word " << word;
        }
        EXPECT_EQ(zone->m_Room, -1) << "user values stay after a load";
    }
}

TEST_F(AudioReverbZoneTest, DistancesPresetsAndClamps)
{
    AudioReverbZone* zone = NewZone();
    // The maximum starts at 15, so a minimum of 20 has to carry it along.
    zone->SetMinDistance(20.0f);
    EXPECT_EQ(zone->m_MaxDistance, 20.0f) << "the maximum rises to the minimum";
    zone->SetMinDistance(-3.0f);
    EXPECT_EQ(zone->m_MinDistance, 0.0f);

    zone->SetReverbPreset(5);
    // Leaves a mark that a reload of preset 5 would erase, since that room's level is -1000.
    zone->m_Room = -42;
    zone->SetReverbPreset(5);
    EXPECT_EQ(zone->m_Room, -42) << "the same preset again changes nothing";
    // The edited field does not show in the kit either, because a room is sent from the table and
    // not from the fields.
    EXPECT_TRUE(SameWords(Sent(*zone), AudioReverbPresets::Row(5)));

    // Each value lies outside its range on one side, and the last is not a number at all. Direct
    // writes skip the setters, so CheckConsistency is what corrects them.
    zone->m_Diffusion = 150.0f;
    zone->m_HFReference = 500.0f;
    zone->m_LFReference = 5000.0f;
    zone->m_Room = 500;
    zone->m_Reflections = 5000;
    zone->m_Reverb = -20000;
    zone->m_DecayTime = 0.0f;
    zone->m_ReflectionsDelay = 0.5f;
    zone->m_ReverbDelay = 0.5f;
    zone->m_Density = std::numeric_limits<float>::quiet_NaN();
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_Diffusion, 100.0f) << "0..100, as every preset carries";
    EXPECT_EQ(zone->m_HFReference, 1000.0f);
    // 1000 is the top of the low-frequency range and the bottom of the high-frequency one, so 5000
    // comes down to it here and 500 went up to it above.
    EXPECT_EQ(zone->m_LFReference, 1000.0f);
    EXPECT_EQ(zone->m_Room, 0);
    EXPECT_EQ(zone->m_Reflections, 1000);
    EXPECT_EQ(zone->m_Reverb, -10000);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 0.1f);
    EXPECT_FLOAT_EQ(zone->m_ReflectionsDelay, 0.3f);
    EXPECT_FLOAT_EQ(zone->m_ReverbDelay, 0.1f);
    EXPECT_EQ(zone->m_Density, 100.0f) << "not finite: the default";
}

TEST_F(AudioReverbZoneTest, DisablingDeactivatesAndUnlistsAndAReloadRecreatesTheReverb)
{
    AudioReverbZone* zone = NewZone();
    zone->SetEnabled(false);
    // Starts as the opposite of the expected answer, so the check passes only if the kit really
    // wrote the variable. The reload below does the same with false.
    bool active = true;
    zone->GetReverb().GetActive(&active);
    EXPECT_FALSE(active);
    EXPECT_FALSE(zone->IsListed());
    zone->SetEnabled(true);
    EXPECT_TRUE(zone->IsListed());

    m_Manager->ReloadAudioSystem();
    active = false;
    // A stale handle would answer with an error, so kOk shows that the zone replaced it. The test
    // stops here otherwise, as the next checks read from that reverb.
    ASSERT_EQ(zone->GetReverb().GetActive(&active), AudioKit::kOk) << "a new reverb in the new kit";
    EXPECT_TRUE(active);
    EXPECT_TRUE(SameWords(Sent(*zone), AudioReverbPresets::Row(1)));
}

TEST_F(AudioReverbZoneTest, AReverbTheKitCannotMakeIsLoggedAndTheZoneStaysListed)
{
    ScopedLogRecorder log;
    // Set before the zone is made, because creating the zone is what asks the kit for a reverb. It
    // is cleared straight afterwards so that later calls are not affected.
    AudioKit::System::InjectFailure("CreateReverb", AudioKit::kErrMemory);
    AudioReverbZone* zone = NewZone();
    AudioKit::System::ClearInjectedFailures();
    EXPECT_TRUE(zone->GetReverb().IsNull());
    EXPECT_TRUE(zone->IsListed());
    const std::vector<RecordedLogEntry> entries = log.Entries();
    // Exactly one entry: the creation error is logged once, and the later steps of Activate on the
    // null handle add nothing.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, AudioKit::ErrorString(AudioKit::kErrMemory));
    EXPECT_EQ(entries[0].file, "Runtime/Audio/AudioReverbZone");
    zone->SetMinDistance(3.0f); // without a reverb: harmless
    m_Manager->Update();
}
