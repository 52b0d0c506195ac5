// Bindings of the audio filters and the reverb zone (scripting-api/audio/AudioFilters.cs). A filter's setter
// stores the value as it is and passes the fields to its unit, which keeps to its own range; a zone's setter
// stores, clamps and sends the zone's properties. A null or destroyed component raises the null-reference
// exception.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>

namespace
{
    // Connects the script properties of the audio filters and the reverb zone to fields and
    // methods of the native components. A call arrives with a managed handle, which Resolve turns
    // into the component, or into null after raising the exception, so the accessors test the
    // result and fall back to a zero value. Two macros stamp out the get and set pairs for plain
    // fields; pairs that need a conversion or a method of the component are written by hand.
    // RegisterAudioFilterBindings then files the functions under their script names, so a
    // property's token must be the same in its accessors and its registration.
    template <class T> T* Resolve(MonoObject* self)
    {
        T* object = ManagedWrapperToObjectOfClass<T>(self);
        // The code carries on after the raise and hands back the null, so a caller has to test the
        // result before it touches a field.
        if (object == nullptr)
            RaiseNullReferenceException(self);
        return object;
    }

// A filter's float field: read as stored; written as given, then passed to the unit.
#define AUDIO_FILTER_FLOAT(Class, name, field)                                                                         \
    float Class##_get_##name(MonoObject* self)                                                                         \
    {                                                                                                                  \
        Class* filter = Resolve<Class>(self);                                                                          \
        return filter != nullptr ? filter->field : 0.0f;                                                               \
    }                                                                                                                  \
    void Class##_set_##name(MonoObject* self, float value)                                                             \
    {                                                                                                                  \
        if (Class* filter = Resolve<Class>(self))                                                                      \
        {                                                                                                              \
            filter->field = value;                                                                                     \
            filter->Update();                                                                                          \
        }                                                                                                              \
    }

// A zone's field: written, clamped and sent to the kit.
#define AUDIO_ZONE_FIELD(Type, name, field)                                                                            \
    Type AudioReverbZone_get_##name(MonoObject* self)                                                                  \
    {                                                                                                                  \
        AudioReverbZone* zone = Resolve<AudioReverbZone>(self);                                                        \
        return zone != nullptr ? zone->field : Type();                                                                 \
    }                                                                                                                  \
    void AudioReverbZone_set_##name(MonoObject* self, Type value)                                                      \
    {                                                                                                                  \
        if (AudioReverbZone* zone = Resolve<AudioReverbZone>(self))                                                    \
        {                                                                                                              \
            zone->field = value;                                                                                       \
            zone->CheckConsistency();                                                                                  \
            zone->UpdateReverbProperties();                                                                            \
        }                                                                                                              \
    }

    // Each line makes two functions: this one gives AudioChorusFilter_get_dryMix and
    // AudioChorusFilter_set_dryMix. The field is an argument of its own because it cannot be
    // derived from the property's token, as with feedback over m_FeedBack. Setting 0.5 here writes
    // m_DryMix first and calls Update second; the other way round the unit would be given the
    // previous value. The zone lines further down keep a longer order: write, CheckConsistency,
    // UpdateReverbProperties, so that what is sent has already been through the check.
    AUDIO_FILTER_FLOAT(AudioChorusFilter, dryMix, m_DryMix)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix1, m_WetMix1)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix2, m_WetMix2)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix3, m_WetMix3)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, delay, m_Delay)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, rate, m_Rate)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, depth, m_Depth)
    AUDIO_FILTER_FLOAT(AudioChorusFilter, feedback, m_FeedBack)
    AUDIO_FILTER_FLOAT(AudioDistortionFilter, distortionLevel, m_DistortionLevel)
    AUDIO_FILTER_FLOAT(AudioEchoFilter, decayRatio, m_DecayRatio)
    AUDIO_FILTER_FLOAT(AudioEchoFilter, wetMix, m_WetMix)
    AUDIO_FILTER_FLOAT(AudioEchoFilter, dryMix, m_DryMix)
    AUDIO_FILTER_FLOAT(AudioHighPassFilter, cutoffFrequency, m_CutoffFrequency)
    AUDIO_FILTER_FLOAT(AudioHighPassFilter, highpassResonaceQ, m_HighpassResonanceQ)
    AUDIO_FILTER_FLOAT(AudioLowPassFilter, cutoffFrequency, m_CutoffFrequency)
    AUDIO_FILTER_FLOAT(AudioLowPassFilter, lowpassResonaceQ, m_LowpassResonanceQ)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, dryLevel, m_DryLevel)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, room, m_Room)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, roomHF, m_RoomHF)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, roomRolloff, m_RoomRolloff)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, decayTime, m_DecayTime)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, decayHFRatio, m_DecayHFRatio)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, reflectionsLevel, m_ReflectionsLevel)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, reflectionsDelay, m_ReflectionsDelay)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, reverbLevel, m_ReverbLevel)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, reverbDelay, m_ReverbDelay)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, diffusion, m_Diffusion)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, density, m_Density)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, hfReference, m_HFReference)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, roomLF, m_RoomLF)
    AUDIO_FILTER_FLOAT(AudioReverbFilter, lFReference, m_LFReference)
    AUDIO_ZONE_FIELD(float, decayTime, m_DecayTime)
    AUDIO_ZONE_FIELD(float, decayHFRatio, m_DecayHFRatio)
    AUDIO_ZONE_FIELD(float, reflectionsDelay, m_ReflectionsDelay)
    AUDIO_ZONE_FIELD(float, reverbDelay, m_ReverbDelay)
    AUDIO_ZONE_FIELD(float, HFReference, m_HFReference)
    AUDIO_ZONE_FIELD(float, LFReference, m_LFReference)
    AUDIO_ZONE_FIELD(float, roomRolloffFactor, m_RoomRolloffFactor)
    AUDIO_ZONE_FIELD(float, diffusion, m_Diffusion)
    AUDIO_ZONE_FIELD(float, density, m_Density)
    AUDIO_ZONE_FIELD(int32_t, room, m_Room)
    AUDIO_ZONE_FIELD(int32_t, roomHF, m_RoomHF)
    AUDIO_ZONE_FIELD(int32_t, roomLF, m_RoomLF)
    AUDIO_ZONE_FIELD(int32_t, reflections, m_Reflections)
    AUDIO_ZONE_FIELD(int32_t, reverb, m_Reverb)

#undef AUDIO_FILTER_FLOAT
#undef AUDIO_ZONE_FIELD

    // The echo delay is whole milliseconds: toward zero from the script's float, a negative one (or NaN) as 0
    // rather than the huge delay an unsigned conversion would make of it.
    float AudioEchoFilter_get_delay(MonoObject* self)
    {
        // Written by hand because the field is an unsigned whole number while the script's
        // property is a float, which the field macro would assign without any range check.
        AudioEchoFilter* echo = Resolve<AudioEchoFilter>(self);
        // A float holds whole numbers exactly up to 16777216; above that the result can be
        // rounded, so a stored 0xFFFFFFFF reads back as 4294967296.
        return echo != nullptr ? static_cast<float>(echo->m_Delay) : 0.0f;
    }
    // Worked values: 250.9 is stored as 250, 0.4 as 0, -5 as 0 and 5000000000 as 0xFFFFFFFF. The
    // upper test is needed because converting a float that does not fit the unsigned type is
    // undefined in C++. The literal 4294967295.0f itself rounds to 4294967296, and the next float
    // below it is 4294967040, which still fits, so whatever passes the test converts cleanly.
    void AudioEchoFilter_set_delay(MonoObject* self, float milliseconds)
    {
        // Resolved before the value is looked at, so a null or destroyed filter raises the
        // exception whatever delay was passed.
        AudioEchoFilter* echo = Resolve<AudioEchoFilter>(self);
        if (echo == nullptr)
            return;
        // The comparison is negated on purpose: it is false for NaN, so the negation sends NaN
        // here along with zero and the negatives. Written as "milliseconds <= 0.0f" it would let
        // NaN through to the cast below.
        if (!(milliseconds > 0.0f))
            echo->m_Delay = 0;
        else
            echo->m_Delay = milliseconds >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(milliseconds);
        // Runs after both branches, so a delay that was forced to 0 or to the maximum reaches the
        // unit as well.
        echo->Update();
    }

    // Hands the preset over as a plain number. After a failed resolve the result is 0, which a
    // caller in native code could not tell from a stored 0; the raised exception is the real
    // signal.
    int32_t AudioReverbFilter_get_reverbPreset(MonoObject* self)
    {
        AudioReverbFilter* reverb = Resolve<AudioReverbFilter>(self);
        return reverb != nullptr ? reverb->m_ReverbPreset : 0;
    }
    // Goes through SetReverbPreset instead of writing m_ReverbPreset and calling Update, as the
    // field macro would. The number is passed on without a range check here, so dealing with an
    // unknown preset is up to that method.
    void AudioReverbFilter_set_reverbPreset(MonoObject* self, int32_t preset)
    {
        if (AudioReverbFilter* reverb = Resolve<AudioReverbFilter>(self))
            reverb->SetReverbPreset(preset);
    }

    // The two distances read their fields directly but are written through the zone's own methods,
    // which is why they are not made with the zone macro. Keep that split when adding to them: a
    // direct write would skip whatever SetMinDistance does besides storing.
    float AudioReverbZone_get_minDistance(MonoObject* self)
    {
        AudioReverbZone* zone = Resolve<AudioReverbZone>(self);
        return zone != nullptr ? zone->m_MinDistance : 0.0f;
    }
    // The distance is not checked or clamped here, nor compared with the maximum; it goes to the
    // zone as given.
    void AudioReverbZone_set_minDistance(MonoObject* self, float distance)
    {
        if (AudioReverbZone* zone = Resolve<AudioReverbZone>(self))
            zone->SetMinDistance(distance);
    }
    float AudioReverbZone_get_maxDistance(MonoObject* self)
    {
        AudioReverbZone* zone = Resolve<AudioReverbZone>(self);
        return zone != nullptr ? zone->m_MaxDistance : 0.0f;
    }
    // Counterpart of the minimum's setter, and again nothing is compared here. A script that
    // changes both distances makes two separate calls, so the zone sees the new value of one
    // beside the old value of the other in between.
    void AudioReverbZone_set_maxDistance(MonoObject* self, float distance)
    {
        if (AudioReverbZone* zone = Resolve<AudioReverbZone>(self))
            zone->SetMaxDistance(distance);
    }
    // Reads the stored number without a conversion, with 0 as the fallback after the exception.
    int32_t AudioReverbZone_get_reverbPreset(MonoObject* self)
    {
        AudioReverbZone* zone = Resolve<AudioReverbZone>(self);
        return zone != nullptr ? zone->m_ReverbPreset : 0;
    }
    // Leaves the work to the zone's method. CheckConsistency and UpdateReverbProperties are not
    // called from here, unlike in the setters of the zone's plain fields.
    void AudioReverbZone_set_reverbPreset(MonoObject* self, int32_t preset)
    {
        if (AudioReverbZone* zone = Resolve<AudioReverbZone>(self))
            zone->SetReverbPreset(preset);
    }
} // namespace

// Registers a getter and a setter for each property. Adding a property takes two steps, an
// accessor pair above and a line here; without the line the pair still compiles, but it is not
// filed under a script name.
void RegisterAudioFilterBindings()
{
// The preprocessor builds both the string and the function name from the same two tokens:
// AUDIO_PROPERTY(AudioEchoFilter, delay) registers "FenraEngine.AudioEchoFilter::get_delay" with
// AudioEchoFilter_get_delay, and the setter likewise. A missing accessor therefore stops the
// build, while a name that differs from the script's declaration does not. The macro is two
// statements, so it must not be the body of an if without braces.
#define AUDIO_PROPERTY(Class, name)                                                                                    \
    InternalCalls::Register("FenraEngine." #Class "::get_" #name, Class##_get_##name);                                 \
    InternalCalls::Register("FenraEngine." #Class "::set_" #name, Class##_set_##name)

    AUDIO_PROPERTY(AudioChorusFilter, dryMix);
    AUDIO_PROPERTY(AudioChorusFilter, wetMix1);
    AUDIO_PROPERTY(AudioChorusFilter, wetMix2);
    AUDIO_PROPERTY(AudioChorusFilter, wetMix3);
    AUDIO_PROPERTY(AudioChorusFilter, delay);
    AUDIO_PROPERTY(AudioChorusFilter, rate);
    AUDIO_PROPERTY(AudioChorusFilter, depth);
    AUDIO_PROPERTY(AudioChorusFilter, feedback);
    AUDIO_PROPERTY(AudioDistortionFilter, distortionLevel);
    AUDIO_PROPERTY(AudioEchoFilter, decayRatio);
    AUDIO_PROPERTY(AudioEchoFilter, wetMix);
    AUDIO_PROPERTY(AudioEchoFilter, dryMix);
    AUDIO_PROPERTY(AudioHighPassFilter, cutoffFrequency);
    // The token becomes part of the script name exactly as spelled, and it differs from the
    // field's spelling, m_HighpassResonanceQ. Changing it means changing the accessor line and the
    // script's declaration together with it.
    AUDIO_PROPERTY(AudioHighPassFilter, highpassResonaceQ);
    AUDIO_PROPERTY(AudioLowPassFilter, cutoffFrequency);
    AUDIO_PROPERTY(AudioLowPassFilter, lowpassResonaceQ);
    AUDIO_PROPERTY(AudioReverbFilter, dryLevel);
    AUDIO_PROPERTY(AudioReverbFilter, room);
    AUDIO_PROPERTY(AudioReverbFilter, roomHF);
    AUDIO_PROPERTY(AudioReverbFilter, roomRolloff);
    AUDIO_PROPERTY(AudioReverbFilter, decayTime);
    AUDIO_PROPERTY(AudioReverbFilter, decayHFRatio);
    AUDIO_PROPERTY(AudioReverbFilter, reflectionsLevel);
    AUDIO_PROPERTY(AudioReverbFilter, reflectionsDelay);
    AUDIO_PROPERTY(AudioReverbFilter, reverbLevel);
    AUDIO_PROPERTY(AudioReverbFilter, reverbDelay);
    AUDIO_PROPERTY(AudioReverbFilter, diffusion);
    AUDIO_PROPERTY(AudioReverbFilter, density);
    AUDIO_PROPERTY(AudioReverbFilter, hfReference);
    AUDIO_PROPERTY(AudioReverbFilter, roomLF);
    // Names are matched by case: this filter has lFReference and hfReference, while the zone below
    // has LFReference and HFReference.
    AUDIO_PROPERTY(AudioReverbFilter, lFReference);
    // The pairs from here to the zone's reverbPreset are the handwritten ones. They follow the
    // Class_get_name pattern so that the same macro can register them.
    AUDIO_PROPERTY(AudioEchoFilter, delay);
    AUDIO_PROPERTY(AudioReverbFilter, reverbPreset);
    AUDIO_PROPERTY(AudioReverbZone, minDistance);
    AUDIO_PROPERTY(AudioReverbZone, maxDistance);
    AUDIO_PROPERTY(AudioReverbZone, reverbPreset);
    AUDIO_PROPERTY(AudioReverbZone, decayTime);
    AUDIO_PROPERTY(AudioReverbZone, decayHFRatio);
    AUDIO_PROPERTY(AudioReverbZone, reflectionsDelay);
    AUDIO_PROPERTY(AudioReverbZone, reverbDelay);
    AUDIO_PROPERTY(AudioReverbZone, HFReference);
    AUDIO_PROPERTY(AudioReverbZone, LFReference);
    AUDIO_PROPERTY(AudioReverbZone, roomRolloffFactor);
    AUDIO_PROPERTY(AudioReverbZone, diffusion);
    AUDIO_PROPERTY(AudioReverbZone, density);
    // From here on the zone's properties are int32_t, whereas the filter's room, roomHF and roomLF
    // are floats. The script's declaration has to use the same type, since the runtime passes
    // arguments and results by the declared signature.
    AUDIO_PROPERTY(AudioReverbZone, room);
    AUDIO_PROPERTY(AudioReverbZone, roomHF);
    AUDIO_PROPERTY(AudioReverbZone, roomLF);
    AUDIO_PROPERTY(AudioReverbZone, reflections);
    AUDIO_PROPERTY(AudioReverbZone, reverb);
#undef AUDIO_PROPERTY
}
