/*
 * Drives one kit reverb from a component's transform, distances and preset. Activate makes or
 * remakes the reverb and sends it everything, the audio manager's list then calls Update to move
 * it, and disabling deactivates it without releasing it. GetReverbProperties decides what is sent:
 * a table room as it stands, or the user row with the fields written over it. Fields can be
 * written directly, but a change to the reverb values reaches the kit only through
 * UpdateReverbProperties, which the setters call themselves.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioFieldChecks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS(AudioReverbZone)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
    // Names the source in log entries; a zone test compares this exact text.
    constexpr const char* kZonePath = "Runtime/Audio/AudioReverbZone";
} // namespace

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Node(this)
{
}

AudioReverbZone::~AudioReverbZone()
{
    // The list node is a member, so it must leave the manager's list before the zone's memory goes
    // away.
    m_Node.RemoveFromList();
    Cleanup();
}

AudioKit::Vector AudioReverbZone::WorldPosition() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    // A zone without a game object or transform counts as standing at the origin.
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    return AudioKit::Vector{position.x, position.y, position.z};
}

void AudioReverbZone::CheckConsistency()
{
    // Finite checks come first because std::max would let a NaN through: NaN < 0 is false, so
    // std::max(NaN, 0.0f) returns the NaN.
    if (!std::isfinite(m_MinDistance))
        m_MinDistance = 10.0f;
    if (!std::isfinite(m_MaxDistance))
        m_MaxDistance = 15.0f;
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Uses the minimum just corrected above, so the order matters. With a minimum of 20 and a
    // maximum of 15, the maximum becomes 20.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    // The arguments are the field, its lowest and highest value, and the default taken when it is
    // not finite. A decay time of 0 becomes 0.1, while NaN becomes 1.49.
    ClampAudioField(m_DecayTime, 0.1f, 20.0f, 1.49f);
    ClampAudioField(m_DecayHFRatio, 0.1f, 2.0f, 0.83f);
    ClampAudioField(m_ReflectionsDelay, 0.0f, 0.3f, 0.007f);
    ClampAudioField(m_ReverbDelay, 0.0f, 0.1f, 0.011f);
    ClampAudioField(m_HFReference, 1000.0f, 20000.0f, 5000.0f);
    ClampAudioField(m_RoomRolloffFactor, 0.0f, 10.0f, 0.0f);
    // 0..100 like the presets and the default carry; a range of 0..10 would cut every room to a tenth.
    ClampAudioField(m_Diffusion, 0.0f, 100.0f, 100.0f);
    ClampAudioField(m_Density, 0.0f, 100.0f, 100.0f);
    ClampAudioField(m_LFReference, 20.0f, 1000.0f, 250.0f);
}

AudioKit::ReverbProperties AudioReverbZone::GetReverbProperties() const
{
    if (AudioReverbPresets::IsRoom(m_ReverbPreset))
        return AudioReverbPresets::Row(m_ReverbPreset);
    // Any other number, negative ones included, is user values over the user row.
    AudioKit::ReverbProperties p = AudioReverbPresets::Row(AudioReverbPresets::kUserPreset);
    // Fourteen fields replace their counterparts. The rest, such as size, echo, modulation and
    // flags, stay as in the "off" row, whose environment is -1.
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.roomRolloffFactor = m_RoomRolloffFactor;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

void AudioReverbZone::LoadPresetValues()
{
    if (!AudioReverbPresets::IsRoom(m_ReverbPreset))
        return;
    const AudioKit::ReverbProperties& p = AudioReverbPresets::Row(m_ReverbPreset);
    // The same fourteen fields as in GetReverbProperties, copied the other way. A field added to
    // one list belongs in the other too, or switching from a room to user values would not start
    // from that room's sound.
    m_Room = p.room;
    m_RoomHF = p.roomHF;
    m_RoomLF = p.roomLF;
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_Reflections = p.reflections;
    m_ReflectionsDelay = p.reflectionsDelay;
    m_Reverb = p.reverb;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_RoomRolloffFactor = p.roomRolloffFactor;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
}

void AudioReverbZone::UpdateReverbProperties()
{
    // Without a reverb nothing is sent and nothing is lost: the values stay in the fields, and
    // Activate sends them once it has made one.
    if (m_KitReverb.IsNull())
        return;
    const AudioKit::Vector position = WorldPosition();
    m_KitReverb.Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    const AudioKit::ReverbProperties properties = GetReverbProperties();
    m_KitReverb.SetProperties(&properties);
}

void AudioReverbZone::Activate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A reverb of a closed kit answers kErrInvalidHandle: make a new one.
    bool active = false;
    // After a restart of the kit the handle is not null but points at nothing. Clearing it lets
    // the creation below run; a reverb that still answers is kept and reused.
    if (!m_KitReverb.IsNull() && m_KitReverb.GetActive(&active) != AudioKit::kOk)
        m_KitReverb = AudioKit::Reverb();
    if (m_KitReverb.IsNull() && manager != nullptr && manager->GetSystem() != nullptr)
    {
        const AudioKit::Result result = manager->GetSystem()->CreateReverb(&m_KitReverb);
        if (result != AudioKit::kOk)
        {
            FENRA_LOG_AT(LogMode::Error, kZonePath, __LINE__, AudioKit::ErrorString(result), 0);
            // Leaves a null handle after a failure, which is what the other methods test before
            // they use the reverb.
            m_KitReverb = AudioKit::Reverb();
        }
    }
    m_KitReverb.SetActive(true);
    UpdateReverbProperties();
}

void AudioReverbZone::AddToUpdateLists()
{
    Activate();
    // The zone is listed even when no reverb could be made; Update returns early in that case.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(m_Node);
}

void AudioReverbZone::RemoveFromUpdateLists()
{
    // The reverb is switched off but kept, so enabling the zone again finds a working handle and
    // need not create another.
    if (!m_KitReverb.IsNull())
        m_KitReverb.SetActive(false);
    m_Node.RemoveFromList();
}

void AudioReverbZone::Update()
{
    if (m_KitReverb.IsNull())
        return;
    // Sends position and distances only. Properties are not resent per frame, so a direct write to
    // m_Room, for example, has no effect here.
    const AudioKit::Vector position = WorldPosition();
    m_KitReverb.Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::AfterLoad(AfterLoadMode mode)
{
    CheckConsistency();
    Super::AfterLoad(mode);
    // Comes after the clamping and replaces the loaded values when the preset is a room; with user
    // values the clamped ones stay. The reverb is updated last so that it gets the final state.
    LoadPresetValues();
    UpdateReverbProperties();
}

void AudioReverbZone::Cleanup()
{
    if (!m_KitReverb.IsNull())
        m_KitReverb.Release();
    // Resetting the handle makes a second call do nothing, as when the kit has closed and the
    // destructor runs later.
    m_KitReverb = AudioKit::Reverb();
}

void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // May move the maximum as well: a minimum of 20 lifts a maximum of 15 to 20, and lowering the
    // minimum afterwards does not bring the 15 back.
    CheckConsistency();
    UpdateReverbProperties();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    CheckConsistency();
    UpdateReverbProperties();
}

void AudioReverbZone::SetReverbPreset(int32_t preset)
{
    // Returning here keeps edits made to the fields since the preset was chosen, because
    // LoadPresetValues would overwrite them. Two different user numbers, such as 27 and then -4,
    // do pass, but the load leaves the fields alone.
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    LoadPresetValues();
    UpdateReverbProperties();
}
