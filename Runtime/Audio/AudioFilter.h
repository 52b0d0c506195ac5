#pragma once
// Audio filters: components that each own one effect unit of the kit, of a fixed type, and pass it their fields.
// A filter beside an audio source acts on the source's wet group, one beside the listener on the master group
// (everything heard); the source or listener puts the unit there. Disabling a filter bypasses its unit but leaves
// it in its chain. Fields read from a file are clamped, and those that are not finite take their default; fields
// set later are stored as they are and the unit applies its own limits, refusing what is not finite, so no NaN
// ever reaches a unit. Main thread only.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class AudioFilter : public Behaviour
{
    FENRA_OBJECT(AudioFilter, Behaviour)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int32_t dspType);
    ~AudioFilter() override;

    /// The unit, made on first use (bypassed while the filter is disabled); null when the kit could not make it.
    AudioKit::DSP GetDSP();
    /// Passes every field to its unit parameter; nothing without a unit.
    void Update() override;
    void AfterLoad(AfterLoadMode mode) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    /// Releases the unit; the next use makes a new one.
    void Cleanup();

    int32_t GetDSPType() const { return m_DSPType; }
    /// What sources and listeners ask of a filter component.
    static AudioKit::DSP DSPOf(Fenra::Component& filter);

protected:
    /// Each field to its unit parameter, in parameter order.
    virtual void ApplyParameters(AudioKit::DSP& unit) = 0;

private:
    int32_t m_DSPType;
    AudioKit::DSP m_DSP;
};

class AudioLowPassFilter : public AudioFilter
{
    FENRA_OBJECT(AudioLowPassFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    }
    void CheckConsistency() override;

    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    /// The cutoff by distance to the listener that audio sources apply.
    AnimationCurve m_LowpassLevelCustomCurve;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;
};

class AudioHighPassFilter : public AudioFilter
{
    FENRA_OBJECT(AudioHighPassFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
    }
    void CheckConsistency() override;

    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;
};

class AudioEchoFilter : public AudioFilter
{
    FENRA_OBJECT(AudioEchoFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_DecayRatio, "m_DecayRatio");
        transfer.Transfer(m_WetMix, "m_WetMix");
        transfer.Transfer(m_DryMix, "m_DryMix");
    }
    void CheckConsistency() override;

    /// Milliseconds, 10..5000 (compared as a signed number, so a wrapped negative one becomes 10).
    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;
};

class AudioDistortionFilter : public AudioFilter
{
    FENRA_OBJECT(AudioDistortionFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
    }
    void CheckConsistency() override;

    float m_DistortionLevel = 0.5f;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;
};

class AudioChorusFilter : public AudioFilter
{
    FENRA_OBJECT(AudioChorusFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DryMix, "m_DryMix");
        transfer.Transfer(m_WetMix1, "m_WetMix1");
        transfer.Transfer(m_WetMix2, "m_WetMix2");
        transfer.Transfer(m_WetMix3, "m_WetMix3");
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_Rate, "m_Rate");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_FeedBack, "m_FeedBack");
    }
    void CheckConsistency() override;

    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
    float m_FeedBack = 0.0f;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;
};

class AudioReverbFilter : public AudioFilter
{
    FENRA_OBJECT(AudioReverbFilter, AudioFilter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DryLevel, "m_DryLevel");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
        transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    }
    void CheckConsistency() override;
    /// Stores the preset, applies it and passes the fields on.
    void SetReverbPreset(int32_t preset);

    // In parameter order.
    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    /// 0..26 a room of the preset table, re-applied at every update; 27 (and any other number) the fields.
    int32_t m_ReverbPreset = 27;

protected:
    void ApplyParameters(AudioKit::DSP& unit) override;

private:
    void ApplyPreset();
};
