/*
 * Passes the fields of the six filter components to effect units of the kit. The base class makes
 * a unit on first demand in GetDSP, keeps its handle, bypasses it while the filter is off and
 * releases it at the end. A kind adds only its type number, its ranges in CheckConsistency and its
 * field order in ApplyParameters. Loading runs the clamps before Update sends the fields; a field
 * changed later reaches the unit at the next Update. The reverb kind also refills most of its
 * fields from a preset row on each pass.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioFieldChecks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"

#include <algorithm>
#include <cmath>

// The base gets no serialize line: its own members are a type number fixed by the constructor and
// a runtime handle, and neither comes from a file.
FENRA_IMPLEMENT_CLASS(AudioFilter)
FENRA_IMPLEMENT_CLASS(AudioLowPassFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
FENRA_IMPLEMENT_CLASS(AudioHighPassFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
FENRA_IMPLEMENT_CLASS(AudioEchoFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
FENRA_IMPLEMENT_CLASS(AudioDistortionFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
FENRA_IMPLEMENT_CLASS(AudioChorusFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
FENRA_IMPLEMENT_CLASS(AudioReverbFilter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
    // The position in the list is the parameter index, so the order at each call must be the
    // unit's own: {700, 3} sets parameter 0 to 700 and parameter 1 to 3. Results are ignored, so
    // one refused value does not hold back the rest.
    void Send(AudioKit::DSP& unit, std::initializer_list<float> values)
    {
        int32_t index = 0;
        for (const float value : values)
            unit.SetParameter(index++, value);
    }
} // namespace

// [SECTION] The common part

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int32_t dspType)
    : Behaviour(allocator, mode), m_DSPType(dspType)
{
}

AudioFilter::~AudioFilter()
{
    Cleanup();
}

AudioKit::DSP AudioFilter::GetDSP()
{
    // A unit of a closed kit answers kErrInvalidHandle: make a new one then.
    bool bypass = false;
    // The call only probes the handle: the bypass value it reads is not used.
    if (!m_DSP.IsNull() && m_DSP.GetBypass(&bypass) == AudioKit::kOk)
        return m_DSP;
    // Forgetting the old handle first makes the early return below hand back null instead of a
    // dead unit.
    m_DSP = AudioKit::DSP();
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSystem() == nullptr)
        return m_DSP;
    // Resetting on failure gives callers a null handle whatever the call left in it, and lets the
    // next GetDSP try again.
    if (manager->GetSystem()->CreateDSPByType(m_DSPType, &m_DSP) != AudioKit::kOk)
        return m_DSP = AudioKit::DSP();
    // A new unit takes the enabled state and the fields before a caller sees it, so one made after
    // a kit restart carries on like the last. Update reads m_DSP without calling GetDSP, so this
    // does not recurse.
    m_DSP.SetBypass(!GetEnabled());
    Update();
    return m_DSP;
}

AudioKit::DSP AudioFilter::DSPOf(Fenra::Component& filter)
{
    // The cast is unchecked: the caller must pass a component that derives from AudioFilter.
    return static_cast<AudioFilter&>(filter).GetDSP();
}

void AudioFilter::Update()
{
    // Does not make a unit: fields set before first use wait in the component until GetDSP creates
    // one.
    if (!m_DSP.IsNull())
        ApplyParameters(m_DSP);
}

void AudioFilter::AfterLoad(AfterLoadMode mode)
{
    // What a file holds is clamped once here; what scripts set later is stored as it is and the unit applies
    // its own limits (it refuses what is not finite).
    CheckConsistency();
    Super::AfterLoad(mode);
    // Matters when a unit was made before the load and still holds the older values.
    Update();
}

void AudioFilter::AddToUpdateLists()
{
    AudioKit::DSP unit = GetDSP();
    // GetDSP sends the fields only when it makes a unit; one that sat bypassed needs them here,
    // before the bypass is lifted, to resume with current values.
    Update();
    unit.SetBypass(false);
}

void AudioFilter::RemoveFromUpdateLists()
{
    if (!m_DSP.IsNull())
        m_DSP.SetBypass(true);
}

void AudioFilter::Cleanup()
{
    if (!m_DSP.IsNull())
        m_DSP.Release();
    // The null handle is what GetDSP, Update and a second Cleanup test for, so a repeated call
    // releases nothing twice.
    m_DSP = AudioKit::DSP();
}

// [SECTION] The six kinds

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kLowPass)
{
}

void AudioLowPassFilter::CheckConsistency()
{
    // Finiteness is tested before the range: 5 becomes 10, but infinity becomes 5000, not 22000.
    // The fallbacks repeat the initial values in the header, so change both together.
    ClampAudioField(m_CutoffFrequency, 10.0f, 22000.0f, 5000.0f);
    ClampAudioField(m_LowpassResonanceQ, 1.0f, 10.0f, 1.0f);
}

void AudioLowPassFilter::ApplyParameters(AudioKit::DSP& unit)
{
    // The distance curve is no unit parameter; its result arrives through m_CutoffFrequency.
    Send(unit, {m_CutoffFrequency, m_LowpassResonanceQ});
}

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kHighPass)
{
}

void AudioHighPassFilter::CheckConsistency()
{
    ClampAudioField(m_CutoffFrequency, 10.0f, 22000.0f, 5000.0f);
    ClampAudioField(m_HighpassResonanceQ, 1.0f, 10.0f, 1.0f);
}

void AudioHighPassFilter::ApplyParameters(AudioKit::DSP& unit)
{
    Send(unit, {m_CutoffFrequency, m_HighpassResonanceQ});
}

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kEcho)
{
}

void AudioEchoFilter::CheckConsistency()
{
    // 0xFFFFFFFF is read as -1 and gives 10; an unsigned comparison would give 5000.
    m_Delay = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(m_Delay), 10, 5000));
    ClampAudioField(m_DecayRatio, 0.0f, 1.0f, 0.5f);
    ClampAudioField(m_WetMix, 0.0f, 1.0f, 1.0f);
    ClampAudioField(m_DryMix, 0.0f, 1.0f, 1.0f);
}

void AudioEchoFilter::ApplyParameters(AudioKit::DSP& unit)
{
    // Sent one by one because index 2 is skipped and keeps the unit's own value. Dry goes to 3 and
    // wet to 4, the reverse of the order in which the fields are declared.
    unit.SetParameter(0, static_cast<float>(m_Delay));
    unit.SetParameter(1, m_DecayRatio);
    unit.SetParameter(3, m_DryMix);
    unit.SetParameter(4, m_WetMix);
}

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kDistortion)
{
}

void AudioDistortionFilter::CheckConsistency()
{
    ClampAudioField(m_DistortionLevel, 0.0f, 1.0f, 0.5f);
}

void AudioDistortionFilter::ApplyParameters(AudioKit::DSP& unit)
{
    Send(unit, {m_DistortionLevel});
}

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kChorus)
{
}

void AudioChorusFilter::CheckConsistency()
{
    ClampAudioField(m_DryMix, 0.0f, 1.0f, 0.5f);
    ClampAudioField(m_WetMix1, 0.0f, 1.0f, 0.5f);
    ClampAudioField(m_WetMix2, 0.0f, 1.0f, 0.5f);
    ClampAudioField(m_WetMix3, 0.0f, 1.0f, 0.5f);
    ClampAudioField(m_Delay, 0.1f, 100.0f, 40.0f);
    ClampAudioField(m_Rate, 0.0f, 20.0f, 0.8f);
    ClampAudioField(m_Depth, 0.0f, 1.0f, 0.03f);
    ClampAudioField(m_FeedBack, 0.0f, 1.0f, 0.0f);
}

void AudioChorusFilter::ApplyParameters(AudioKit::DSP& unit)
{
    Send(unit, {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth, m_FeedBack});
}

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, AudioKit::DSPType::kReverb)
{
}

void AudioReverbFilter::CheckConsistency()
{
    ClampAudioField(m_DryLevel, -10000.0f, 0.0f, 0.0f);
    ClampAudioField(m_Room, -10000.0f, 0.0f, 0.0f);
    ClampAudioField(m_RoomHF, -10000.0f, 0.0f, 0.0f);
    ClampAudioField(m_RoomRolloff, 0.0f, 10.0f, 10.0f);
    ClampAudioField(m_DecayTime, 0.1f, 20.0f, 1.0f);
    ClampAudioField(m_DecayHFRatio, 0.1f, 2.0f, 0.5f);
    // The fallback is the bottom of the range, while a NaN in m_ReverbLevel gives 0, well inside
    // its range.
    ClampAudioField(m_ReflectionsLevel, -10000.0f, 1000.0f, -10000.0f);
    // The reflections delay has no range of its own here; the unit bounds it. Only NaN is replaced.
    if (!std::isfinite(m_ReflectionsDelay))
        m_ReflectionsDelay = 0.0f;
    ClampAudioField(m_ReverbLevel, -10000.0f, 2000.0f, 0.0f);
    ClampAudioField(m_ReverbDelay, 0.0f, 0.1f, 0.04f);
    ClampAudioField(m_Diffusion, 0.0f, 100.0f, 100.0f);
    ClampAudioField(m_Density, 0.0f, 100.0f, 100.0f);
    ClampAudioField(m_HFReference, 20.0f, 20000.0f, 5000.0f);
    ClampAudioField(m_RoomLF, -10000.0f, 0.0f, 0.0f);
    ClampAudioField(m_LFReference, 20.0f, 10000.0f, 250.0f);
}

void AudioReverbFilter::ApplyPreset()
{
    // Negative numbers select no room: like 27, they mean the fields as they are.
    if (!AudioReverbPresets::IsRoom(m_ReverbPreset))
        return;
    // The row has no say over m_DryLevel and m_ReflectionsDelay, so these survive a preset. The
    // other fields are overwritten for good: going back to 27 leaves the last room's values in
    // them.
    const AudioKit::ReverbProperties& row = AudioReverbPresets::Row(m_ReverbPreset);
    m_Room = static_cast<float>(row.room);
    m_RoomHF = static_cast<float>(row.roomHF);
    m_RoomLF = static_cast<float>(row.roomLF);
    m_RoomRolloff = row.roomRolloffFactor;
    m_DecayTime = row.decayTime;
    m_DecayHFRatio = row.decayHFRatio;
    m_ReflectionsLevel = static_cast<float>(row.reflections);
    m_ReverbLevel = static_cast<float>(row.reverb);
    m_ReverbDelay = row.reverbDelay;
    m_Diffusion = row.diffusion;
    m_Density = row.density;
    m_HFReference = row.hfReference;
    m_LFReference = row.lfReference;
}

void AudioReverbFilter::SetReverbPreset(int32_t preset)
{
    m_ReverbPreset = preset;
    // ApplyParameters does this too, but Update does nothing without a unit, and the fields should
    // show the room even then.
    ApplyPreset();
    Update();
}

void AudioReverbFilter::ApplyParameters(AudioKit::DSP& unit)
{
    // While a room is selected, an edit to one of its fields lasts only until here: under preset
    // 1, m_Room set to -500 returns to -1000. Select 27 first to edit a room.
    ApplyPreset();
    Send(unit, {m_DryLevel, m_Room, m_RoomHF, m_RoomRolloff, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel,
                m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF,
                m_LFReference});
}
