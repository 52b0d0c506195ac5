// Bindings of the audio classes (scripting-api/audio/Audio.cs): the output settings, the listener and the master
// mix, clips, and sources with their playback and 3D settings. The audio manager may be missing (a host without
// sound) or stopped; then the statics answer their neutral values and sources play nothing.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Log.h"

#include <cstdint>
#include <string>

namespace
{
    // Scripts and tools match the retired members' errors by this location.
    const char* const kRetiredSourcePath = "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass";

    // Builds one message for all the retired members, for example "minVolume is not supported
    // anymore. Use min-, maxDistance and rolloffMode instead." The line argument is a fixed number
    // given by the caller and has nothing to do with this file's own lines, so it must not be
    // updated when code moves.
    void LogRetired(const char* member, int32_t line)
    {
        const std::string message =
            std::string(member) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
        // Logged with the fixed path and the caller's number in place of the real source position.
        FENRA_LOG_AT(LogMode::Error, kRetiredSourcePath, line, message, 0);
    }

    /// The object behind the handle; a null, destroyed or foreign handle raises the null-reference exception and
    /// gives null (the binding returns at once).
    template <class T> T* Resolve(MonoObject* self)
    {
        // The template argument picks the class that the handle must hold, so a clip passed where
        // a source is expected ends up as null here. Use ManagedWrapperToObjectOfClass directly
        // where a missing object is allowed and must not raise.
        T* object = ManagedWrapperToObjectOfClass<T>(self);
        if (object == nullptr)
            RaiseNullReferenceException(self);
        return object;
    }

    /// The elements of a managed float array and their count (0 for a null array).
    float* FloatElements(MonoArray* samples, int32_t& count)
    {
        // The count is written before the pointer is worked out, and both have to be passed on
        // together: for a null or empty array they are 0 and null.
        count = static_cast<int32_t>(GetManagedArrayLengthOrZero(samples));
        // Points at element 0 inside the managed array, so whatever the audio code writes there
        // lands in the script's own buffer with no copying back. The stride is fixed at
        // sizeof(float), so the array must really be a float array.
        return count > 0 ? reinterpret_cast<float*>(mono_array_addr_with_size(samples, sizeof(float), 0)) : nullptr;
    }

    // Folds two cases into one null: no audio manager at all, and a manager that has no system at
    // the moment. Callers test the result before each use and raise nothing.
    AudioKit::System* RunningSystem()
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetSystem() : nullptr;
    }

    // [SECTION] AudioSettings

    int32_t AudioSettings_get_driverCaps()
    {
        // The settings are static on the managed side, so there is no self to resolve and no
        // exception to raise; a missing manager is answered with stereo.
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetSpeakerModeCaps() : AudioKit::SpeakerMode::kStereo;
    }

    int32_t AudioSettings_get_speakerMode()
    {
        // Falls back to stereo just as the driver caps do, so without a manager the two properties
        // agree with each other.
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetSpeakerMode() : AudioKit::SpeakerMode::kStereo;
    }

    void AudioSettings_set_speakerMode(int32_t mode)
    {
        // Without a manager the requested mode is dropped and not remembered for later, so a
        // following read still gives stereo.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetSpeakerMode(mode);
    }

    int32_t AudioSettings_get_outputSampleRate()
    {
        AudioManager* manager = GetAudioManagerPtr();
        // Without a manager the rate is 0, so a script that divides by it has to check first.
        // AudioSource_Play reads the same value to scale its delay.
        return manager != nullptr ? manager->GetOutputSampleRate() : 0;
    }

    // [SECTION] AudioListener

    float AudioListener_get_volume()
    {
        // Volume is static and lives in the manager, not in a listener object. The fallback is 1
        // and not 0, so a host without sound doesn't look muted to a script.
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetListenerVolume() : 1.0f;
    }

    void AudioListener_set_volume(float volume)
    {
        // The value goes to the manager as given; any limiting of its range is not done at this
        // level.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetListenerVolume(volume);
    }

    ScriptingBool AudioListener_get_pause()
    {
        // Pause is one flag for the whole manager, and without a manager nothing counts as paused.
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr && manager->GetPause() ? 1 : 0;
    }

    void AudioListener_set_pause(ScriptingBool pause)
    {
        // The managed flag is reduced to a real bool, so any non-zero value pauses.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(pause != 0);
    }

    int32_t AudioListener_get_velocityUpdateMode(MonoObject* self)
    {
        // Unlike volume and pause, the update mode belongs to a listener instance, so a bad handle
        // raises here and the 0 is just a filler.
        AudioListener* listener = Resolve<AudioListener>(self);
        return listener != nullptr ? listener->GetVelocityUpdateMode() : 0;
    }

    void AudioListener_set_velocityUpdateMode(MonoObject* self, int32_t mode)
    {
        // The mode is passed on as a plain integer; no check against the managed enum's values is
        // made here.
        if (AudioListener* listener = Resolve<AudioListener>(self))
            listener->SetVelocityUpdateMode(mode);
    }

    // The master group's output is the system's mix. A refused length leaves the array as it was.
    void AudioListener_GetOutputDataHelper(MonoArray* samples, int32_t channel)
    {
        // The order of the tests matters: the system must be known to exist before it is asked for
        // the master group, and the group handle is examined only if that request succeeded. The
        // group serves just as a check that the mix is there; the samples are then read from the
        // system itself.
        AudioKit::System* system = RunningSystem();
        AudioKit::ChannelGroup master;
        if (system == nullptr || system->GetMasterChannelGroup(&master) != AudioKit::kOk || master.IsNull())
            return;
        // A null array still reaches the system, as a null pointer with a count of 0. The system's
        // return value is not looked at, so the script gets no sign of a refusal.
        int32_t count = 0;
        float* out = FloatElements(samples, count);
        system->GetWaveData(out, count, channel);
    }

    void AudioListener_GetSpectrumDataHelper(MonoArray* samples, int32_t channel, int32_t window)
    {
        // Goes through the same checks as the output data helper, so without a running system or a
        // master group the script's array keeps its old contents and nothing is raised.
        AudioKit::System* system = RunningSystem();
        AudioKit::ChannelGroup master;
        if (system == nullptr || system->GetMasterChannelGroup(&master) != AudioKit::kOk || master.IsNull())
            return;
        int32_t count = 0;
        float* out = FloatElements(samples, count);
        // The window is the managed enum's number, passed on unchanged, and the array's length is
        // the number of spectrum values asked for.
        system->GetSpectrum(out, count, channel, window);
    }

    // [SECTION] AudioClip

    float AudioClip_get_length(MonoObject* self)
    {
        // The clip getters share one pattern: resolve the handle, and on failure return zero with
        // the exception pending.
        AudioClip* clip = Resolve<AudioClip>(self);
        return clip != nullptr ? clip->GetLength() : 0.0f;
    }

    int32_t AudioClip_get_samples(MonoObject* self)
    {
        AudioClip* clip = Resolve<AudioClip>(self);
        // The native count is converted to the signed integer that the managed property is
        // declared with.
        return clip != nullptr ? static_cast<int32_t>(clip->GetSampleCount()) : 0;
    }

    int32_t AudioClip_get_channels(MonoObject* self)
    {
        AudioClip* clip = Resolve<AudioClip>(self);
        return clip != nullptr ? clip->GetChannelCount() : 0;
    }

    int32_t AudioClip_get_frequency(MonoObject* self)
    {
        AudioClip* clip = Resolve<AudioClip>(self);
        return clip != nullptr ? clip->GetFrequency() : 0;
    }

    ScriptingBool AudioClip_get_isReadyToPlay(MonoObject* self)
    {
        AudioClip* clip = Resolve<AudioClip>(self);
        // Readiness is asked of the clip on every call and nothing is cached here, so a script can
        // poll it while the clip loads.
        return clip != nullptr && clip->ReadyToPlay() ? 1 : 0;
    }

    // [SECTION] AudioSource: playback

    // The delay counts samples at 44100 Hz; the kit schedules in output samples. It is scaled before the source
    // is resolved, and 0 never asks the kit. Without a running kit the rate is 0, so a delayed play starts at once.
    void AudioSource_Play(MonoObject* self, uint64_t delay)
    {
        // Skipping zero keeps an undelayed play from looking up the manager at all.
        if (delay != 0)
        {
            // At an output rate of 22050 a delay of 44100 becomes 44100 * 0.5 = 22050 output
            // samples, one second in both counts. The result is cut down to a whole number, so a
            // delay of 1 at that rate becomes 0. The arithmetic is in double, since an integer
            // division of 22050 by 44100 would give 0.
            AudioManager* manager = GetAudioManagerPtr();
            const int32_t rate = manager != nullptr ? manager->GetOutputSampleRate() : 0;
            delay = static_cast<uint64_t>(static_cast<double>(delay) * (static_cast<double>(rate) / 44100.0));
        }
        // A bad handle is noticed only here, after the scaling, and then nothing is played.
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->Play(delay);
    }

    void AudioSource_INTERNAL_CALL_Stop(MonoObject* self)
    {
        // Stop and Pause return nothing, so a bad handle just leaves the exception pending and the
        // call ends.
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->Stop();
    }

    void AudioSource_INTERNAL_CALL_Pause(MonoObject* self)
    {
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->Pause();
    }

    ScriptingBool AudioSource_get_isPlaying(MonoObject* self)
    {
        // A destroyed source answers 0 along with the pending exception, while a live but silent
        // one answers 0 without it.
        AudioSource* source = Resolve<AudioSource>(self);
        return source != nullptr && source->IsPlaying() ? 1 : 0;
    }

    // A missing clip does nothing at all, even on a destroyed source.
    void AudioSource_PlayOneShot(MonoObject* self, MonoObject* managedClip, float volumeScale)
    {
        // The clip is looked up without Resolve so that a missing one raises nothing. The early
        // return has to stay ahead of the source lookup, or a destroyed source would raise even
        // when there is nothing to play.
        AudioClip* clip = ManagedWrapperToObjectOfClass<AudioClip>(managedClip);
        if (clip == nullptr)
            return;
        // The clip goes along as an argument and SetAudioClip is not called, so this binding does
        // not replace the source's assigned clip.
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->PlayOneShot(clip, volumeScale);
    }

    MonoObject* AudioSource_get_clip(MonoObject* self)
    {
        AudioSource* source = Resolve<AudioSource>(self);
        // The source's clip pointer is passed straight to the wrapper function, with no separate
        // test here for a source that has no clip.
        return source != nullptr ? ObjectToManagedWrapper(source->GetAudioClip()) : nullptr;
    }

    // A null or destroyed clip clears the source's clip.
    void AudioSource_set_clip(MonoObject* self, MonoObject* managedClip)
    {
        // The clip lookup must not raise, because null is a valid value to assign. The source
        // lookup still does, so a destroyed source raises whether or not a clip was given.
        AudioClip* clip = ManagedWrapperToObjectOfClass<AudioClip>(managedClip);
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->SetAudioClip(clip);
    }

    float AudioSource_get_time(MonoObject* self)
    {
        // Position in seconds; the timeSamples pair below covers the same position counted in
        // samples.
        AudioSource* source = Resolve<AudioSource>(self);
        return source != nullptr ? source->GetSecPosition() : 0.0f;
    }

    void AudioSource_set_time(MonoObject* self, float seconds)
    {
        // The value is passed on unchecked, so a negative or too large time is left for the source
        // to deal with.
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->SetSecPosition(seconds);
    }

    int32_t AudioSource_get_timeSamples(MonoObject* self)
    {
        AudioSource* source = Resolve<AudioSource>(self);
        // The managed property is a signed int, so the native position is converted on the way
        // out, the reverse of the cast in the setter.
        return source != nullptr ? static_cast<int32_t>(source->GetSamplePosition()) : 0;
    }

    // A negative position reaches the kit as one far beyond the sound, which it refuses.
    void AudioSource_set_timeSamples(MonoObject* self, int32_t samples)
    {
        // The cast wraps modulo 2^32, so -1 arrives as 4294967295.
        if (AudioSource* source = Resolve<AudioSource>(self))
            source->SetSamplePosition(static_cast<uint32_t>(samples));
    }

    void AudioSource_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int32_t channel)
    {
        // Reads one source's own output, where the listener's version reads the whole mix. It also
        // raises on a bad handle, which the static listener call has no handle to do for.
        AudioSource* source = Resolve<AudioSource>(self);
        if (source == nullptr)
            return;
        int32_t count = 0;
        // The count must be filled in before the read, so this call cannot be folded into the
        // argument list of the next one, where the order of evaluation is not fixed.
        float* out = FloatElements(samples, count);
        source->GetOutputData(out, count, channel);
    }

    void AudioSource_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int32_t channel, int32_t window)
    {
        // The source is resolved before the array is looked at, so a bad handle raises and the
        // script's buffer stays untouched.
        AudioSource* source = Resolve<AudioSource>(self);
        if (source == nullptr)
            return;
        int32_t count = 0;
        float* out = FloatElements(samples, count);
        source->GetSpectrumData(out, count, channel, window);
    }

    // [SECTION] AudioSource: settings

    // A getter and a setter over a member pair of the source; `Type` is the managed value's native form.
#define FENRA_AUDIO_SOURCE_PROPERTY(Type, name, getter, setter)                                                        \
    Type AudioSource_get_##name(MonoObject* self)                                                                      \
    {                                                                                                                  \
        AudioSource* source = Resolve<AudioSource>(self);                                                              \
        return source != nullptr ? static_cast<Type>(source->getter()) : Type{};                                       \
    }                                                                                                                  \
    void AudioSource_set_##name(MonoObject* self, Type value)                                                          \
    {                                                                                                                  \
        if (AudioSource* source = Resolve<AudioSource>(self))                                                          \
            source->setter(value);                                                                                     \
    }

    // Each line below produces two functions, here AudioSource_get_volume and
    // AudioSource_set_volume, and both must also be registered by hand further down. When the
    // source is missing the getter gives Type{}, which is 0 for every type used here. The getter's
    // cast turns the native result into the managed form, while the setter hands its value over as
    // it came.
    FENRA_AUDIO_SOURCE_PROPERTY(float, volume, GetVolume, SetVolume)
    FENRA_AUDIO_SOURCE_PROPERTY(float, pitch, GetPitch, SetPitch)
    FENRA_AUDIO_SOURCE_PROPERTY(float, panLevel, GetPanLevel, SetPanLevel)
    FENRA_AUDIO_SOURCE_PROPERTY(float, dopplerLevel, GetDopplerLevel, SetDopplerLevel)
    FENRA_AUDIO_SOURCE_PROPERTY(float, spread, GetSpread, SetSpread)
    FENRA_AUDIO_SOURCE_PROPERTY(float, minDistance, GetMinDistance, SetMinDistance)
    FENRA_AUDIO_SOURCE_PROPERTY(float, maxDistance, GetMaxDistance, SetMaxDistance)
    FENRA_AUDIO_SOURCE_PROPERTY(float, pan, GetPan, SetPan)
    FENRA_AUDIO_SOURCE_PROPERTY(int32_t, priority, GetPriority, SetPriority)
    FENRA_AUDIO_SOURCE_PROPERTY(int32_t, rolloffMode, GetRolloffMode, SetRolloffMode)
    FENRA_AUDIO_SOURCE_PROPERTY(int32_t, velocityUpdateMode, GetVelocityUpdateMode, SetVelocityUpdateMode)
    FENRA_AUDIO_SOURCE_PROPERTY(ScriptingBool, loop, GetLoop, SetLoop)
    FENRA_AUDIO_SOURCE_PROPERTY(ScriptingBool, mute, GetMute, SetMute)
    FENRA_AUDIO_SOURCE_PROPERTY(ScriptingBool, playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
    FENRA_AUDIO_SOURCE_PROPERTY(ScriptingBool, ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
    FENRA_AUDIO_SOURCE_PROPERTY(ScriptingBool, bypassEffects, GetBypassEffects, SetBypassEffects)

#undef FENRA_AUDIO_SOURCE_PROPERTY

    // [SECTION] AudioSource: retired members, which never look at the source

    float AudioSource_get_minVolume(MonoObject*)
    {
        // The parameters are unnamed because they are never read, so even a null or destroyed
        // source raises no exception here; the script gets the logged error and a 0. The getter
        // and the setter pass different numbers, which lets the two be told apart in the log.
        LogRetired("minVolume", 484);
        return 0.0f;
    }

    void AudioSource_set_minVolume(MonoObject*, float)
    {
        // The assigned value is thrown away, so reading the property back still gives 0.
        LogRetired("minVolume", 491);
    }

    float AudioSource_get_maxVolume(MonoObject*)
    {
        LogRetired("maxVolume", 497);
        return 0.0f;
    }

    void AudioSource_set_maxVolume(MonoObject*, float)
    {
        // Behaves as the minVolume setter does: an error is logged, and neither the source nor its
        // distance settings change.
        LogRetired("maxVolume", 504);
    }

    float AudioSource_get_rolloffFactor(MonoObject*)
    {
        // Returns 0 whatever was assigned before, since nothing stores a rolloff factor.
        LogRetired("rolloffFactor", 510);
        return 0.0f;
    }

    void AudioSource_set_rolloffFactor(MonoObject*, float)
    {
        LogRetired("rolloffFactor", 517);
    }
} // namespace

void RegisterAudioBindings()
{
    // The bound functions sit in an unnamed namespace, so these registrations are what makes them
    // reachable from outside. The names are plain strings that the C++ compiler cannot check, so a
    // misspelled one still builds.
    InternalCalls::Register("FenraEngine.AudioSettings::get_driverCaps", AudioSettings_get_driverCaps);
    InternalCalls::Register("FenraEngine.AudioSettings::get_speakerMode", AudioSettings_get_speakerMode);
    InternalCalls::Register("FenraEngine.AudioSettings::set_speakerMode", AudioSettings_set_speakerMode);
    InternalCalls::Register("FenraEngine.AudioSettings::get_outputSampleRate", AudioSettings_get_outputSampleRate);

    // Volume, pause and the two data helpers take no instance, whereas velocityUpdateMode does;
    // the native parameter lists have to keep following the managed declarations in this.
    InternalCalls::Register("FenraEngine.AudioListener::get_volume", AudioListener_get_volume);
    InternalCalls::Register("FenraEngine.AudioListener::set_volume", AudioListener_set_volume);
    InternalCalls::Register("FenraEngine.AudioListener::get_pause", AudioListener_get_pause);
    InternalCalls::Register("FenraEngine.AudioListener::set_pause", AudioListener_set_pause);
    InternalCalls::Register("FenraEngine.AudioListener::get_velocityUpdateMode", AudioListener_get_velocityUpdateMode);
    InternalCalls::Register("FenraEngine.AudioListener::set_velocityUpdateMode", AudioListener_set_velocityUpdateMode);
    InternalCalls::Register("FenraEngine.AudioListener::GetOutputDataHelper", AudioListener_GetOutputDataHelper);
    InternalCalls::Register("FenraEngine.AudioListener::GetSpectrumDataHelper", AudioListener_GetSpectrumDataHelper);

    // Clips are registered with getters alone, so scripts cannot change these values through this
    // table.
    InternalCalls::Register("FenraEngine.AudioClip::get_length", AudioClip_get_length);
    InternalCalls::Register("FenraEngine.AudioClip::get_samples", AudioClip_get_samples);
    InternalCalls::Register("FenraEngine.AudioClip::get_channels", AudioClip_get_channels);
    InternalCalls::Register("FenraEngine.AudioClip::get_frequency", AudioClip_get_frequency);
    InternalCalls::Register("FenraEngine.AudioClip::get_isReadyToPlay", AudioClip_get_isReadyToPlay);

    InternalCalls::Register("FenraEngine.AudioSource::Play", AudioSource_Play);
    // INTERNAL_CALL_ is part of the managed method's name for Stop and Pause, so it has to stay in
    // the string; Play is bound under its plain name.
    InternalCalls::Register("FenraEngine.AudioSource::INTERNAL_CALL_Stop", AudioSource_INTERNAL_CALL_Stop);
    InternalCalls::Register("FenraEngine.AudioSource::INTERNAL_CALL_Pause", AudioSource_INTERNAL_CALL_Pause);
    InternalCalls::Register("FenraEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying);
    InternalCalls::Register("FenraEngine.AudioSource::PlayOneShot", AudioSource_PlayOneShot);
    InternalCalls::Register("FenraEngine.AudioSource::get_clip", AudioSource_get_clip);
    InternalCalls::Register("FenraEngine.AudioSource::set_clip", AudioSource_set_clip);
    InternalCalls::Register("FenraEngine.AudioSource::get_time", AudioSource_get_time);
    InternalCalls::Register("FenraEngine.AudioSource::set_time", AudioSource_set_time);
    InternalCalls::Register("FenraEngine.AudioSource::get_timeSamples", AudioSource_get_timeSamples);
    InternalCalls::Register("FenraEngine.AudioSource::set_timeSamples", AudioSource_set_timeSamples);
    InternalCalls::Register("FenraEngine.AudioSource::GetOutputDataHelper", AudioSource_GetOutputDataHelper);
    InternalCalls::Register("FenraEngine.AudioSource::GetSpectrumDataHelper", AudioSource_GetSpectrumDataHelper);
    // From here to bypassEffects the functions come from the property macro, so searching for
    // their full names finds no written definition. A property added there needs its two lines
    // here as well.
    InternalCalls::Register("FenraEngine.AudioSource::get_volume", AudioSource_get_volume);
    InternalCalls::Register("FenraEngine.AudioSource::set_volume", AudioSource_set_volume);
    InternalCalls::Register("FenraEngine.AudioSource::get_pitch", AudioSource_get_pitch);
    InternalCalls::Register("FenraEngine.AudioSource::set_pitch", AudioSource_set_pitch);
    InternalCalls::Register("FenraEngine.AudioSource::get_panLevel", AudioSource_get_panLevel);
    InternalCalls::Register("FenraEngine.AudioSource::set_panLevel", AudioSource_set_panLevel);
    InternalCalls::Register("FenraEngine.AudioSource::get_dopplerLevel", AudioSource_get_dopplerLevel);
    InternalCalls::Register("FenraEngine.AudioSource::set_dopplerLevel", AudioSource_set_dopplerLevel);
    InternalCalls::Register("FenraEngine.AudioSource::get_spread", AudioSource_get_spread);
    InternalCalls::Register("FenraEngine.AudioSource::set_spread", AudioSource_set_spread);
    InternalCalls::Register("FenraEngine.AudioSource::get_minDistance", AudioSource_get_minDistance);
    InternalCalls::Register("FenraEngine.AudioSource::set_minDistance", AudioSource_set_minDistance);
    InternalCalls::Register("FenraEngine.AudioSource::get_maxDistance", AudioSource_get_maxDistance);
    InternalCalls::Register("FenraEngine.AudioSource::set_maxDistance", AudioSource_set_maxDistance);
    InternalCalls::Register("FenraEngine.AudioSource::get_pan", AudioSource_get_pan);
    InternalCalls::Register("FenraEngine.AudioSource::set_pan", AudioSource_set_pan);
    InternalCalls::Register("FenraEngine.AudioSource::get_priority", AudioSource_get_priority);
    InternalCalls::Register("FenraEngine.AudioSource::set_priority", AudioSource_set_priority);
    InternalCalls::Register("FenraEngine.AudioSource::get_rolloffMode", AudioSource_get_rolloffMode);
    InternalCalls::Register("FenraEngine.AudioSource::set_rolloffMode", AudioSource_set_rolloffMode);
    InternalCalls::Register("FenraEngine.AudioSource::get_velocityUpdateMode", AudioSource_get_velocityUpdateMode);
    InternalCalls::Register("FenraEngine.AudioSource::set_velocityUpdateMode", AudioSource_set_velocityUpdateMode);
    InternalCalls::Register("FenraEngine.AudioSource::get_loop", AudioSource_get_loop);
    InternalCalls::Register("FenraEngine.AudioSource::set_loop", AudioSource_set_loop);
    InternalCalls::Register("FenraEngine.AudioSource::get_mute", AudioSource_get_mute);
    InternalCalls::Register("FenraEngine.AudioSource::set_mute", AudioSource_set_mute);
    InternalCalls::Register("FenraEngine.AudioSource::get_playOnAwake", AudioSource_get_playOnAwake);
    InternalCalls::Register("FenraEngine.AudioSource::set_playOnAwake", AudioSource_set_playOnAwake);
    InternalCalls::Register("FenraEngine.AudioSource::get_ignoreListenerVolume", AudioSource_get_ignoreListenerVolume);
    InternalCalls::Register("FenraEngine.AudioSource::set_ignoreListenerVolume", AudioSource_set_ignoreListenerVolume);
    InternalCalls::Register("FenraEngine.AudioSource::get_bypassEffects", AudioSource_get_bypassEffects);
    InternalCalls::Register("FenraEngine.AudioSource::set_bypassEffects", AudioSource_set_bypassEffects);
    // The retired members stay registered so that scripts still using them get the logged error
    // and a zero instead of a call that cannot be resolved.
    InternalCalls::Register("FenraEngine.AudioSource::get_minVolume", AudioSource_get_minVolume);
    InternalCalls::Register("FenraEngine.AudioSource::set_minVolume", AudioSource_set_minVolume);
    InternalCalls::Register("FenraEngine.AudioSource::get_maxVolume", AudioSource_get_maxVolume);
    InternalCalls::Register("FenraEngine.AudioSource::set_maxVolume", AudioSource_set_maxVolume);
    InternalCalls::Register("FenraEngine.AudioSource::get_rolloffFactor", AudioSource_get_rolloffFactor);
    InternalCalls::Register("FenraEngine.AudioSource::set_rolloffFactor", AudioSource_set_rolloffFactor);
}
