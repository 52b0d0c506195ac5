// The kit's mixer against OpenAL Soft mixing the same 3D voices as AL sources, both on a loopback device, and
// each decoder against its library's bare decode loop. Compare the pairs' times in one run.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "tests/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <cstdio>
#include <cstring>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <vector>

using namespace AudioKit;

namespace
{
    // Frames per timed iteration in both mixer benchmarks, about 23.2 ms of sound at 44100 Hz.
    // Both must use the same value, or their times per iteration no longer compare.
    constexpr uint32_t kBlock = 1024;
    const std::vector<float>& Tone()
    {
        static const std::vector<float> s_Tone = AudioFixtures::Sine(44100, 1, 44100, 440.0f);
        return s_Tone;
    }

    // Places voice i on a flat spiral: 0.7 radians further round and one unit further out than
    // voice i - 1. Voice 0 sits at (2, 0, 0), voice 1 at radius 3, about (2.29, 0, 1.93). Both
    // mixers take their positions from here, so they pan and attenuate the same scene.
    Vector PositionOf(int i)
    {
        const float angle = static_cast<float>(i) * 0.7f;
        return {std::cos(angle) * (2.0f + i), 0.0f, std::sin(angle) * (2.0f + i)};
    }

    void KitMix3D(benchmark::State& state)
    {
        System* system = nullptr;
        System::Create(&system);
        system->SetOutput(OutputType::kLoopback);
        system->Init(100, 0, nullptr);
        const std::vector<uint8_t> wav = AudioFixtures::Wav(Tone(), 1, 44100, 16);
        // With kOpenMemory the first argument of CreateSound is the bytes themselves, and a bare
        // pointer carries no size, so the size travels in info.
        CreateSoundExInfo info;
        info.length = static_cast<uint32_t>(wav.size());
        Sound sound;
        // Looping keeps the voices sounding however many iterations the library picks; if they ran
        // out, later iterations would mix fewer voices and look faster.
        system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                            Mode::kOpenMemory | Mode::k3D | Mode::kLoopNormal, &info, &sound);
        for (int i = 0; i < state.range(0); ++i)
        {
            Channel channel;
            // Started paused and released only after the position is set, so a voice is not heard
            // from its default place. The null velocity leaves the voice's own unchanged.
            system->PlaySound(-1, sound, true, &channel);
            const Vector position = PositionOf(i);
            channel.Set3DAttributes(&position, nullptr);
            channel.SetPaused(false);
        }
        std::vector<float> out(2 * kBlock);
        for (auto _ : state)
        {
            system->RenderLoopback(out.data(), kBlock);
            // Makes the samples count as used, so the compiler can't drop the work that produced
            // them.
            benchmark::DoNotOptimize(out.data());
        }
        // Items are frames, not blocks or voices, so the reported rate divided by 44100 tells how
        // many times faster than real time the mix runs.
        state.SetItemsProcessed(state.iterations() * kBlock);
        system->Release();
    }

    void OpenALMix3D(benchmark::State& state)
    {
        // The loopback calls are an ALC extension, so they are looked up at run time and may be
        // null.
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ALCdevice* device = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
        if (device == nullptr || render == nullptr)
        {
            state.SkipWithError("no loopback device");
            return;
        }
        // A zero-ended list of key and value pairs. It fixes what the render call writes:
        // interleaved stereo floats, which is why out holds two floats per frame.
        const ALCint attributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100, 0};
        ALCcontext* context = alcCreateContext(device, attributes);
        // The al calls below act on the current context, so this has to come before the first of
        // them.
        alcMakeContextCurrent(context);
        std::vector<int16_t> pcm(Tone().size());
        // Scales to 16 bits and truncates toward zero: 1.0 becomes 32767 and 0.5 becomes 16383.
        // The data stays mono because OpenAL positions only mono buffers in space.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(Tone()[i] * 32767.0f);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), 44100);
        std::vector<ALuint> sources(static_cast<size_t>(state.range(0)));
        alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const Vector p = PositionOf(static_cast<int>(i));
            alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(sources[i], AL_LOOPING, AL_TRUE);
            alSource3f(sources[i], AL_POSITION, p.x, p.y, p.z);
            alSourcePlay(sources[i]);
        }
        std::vector<float> out(2 * kBlock);
        for (auto _ : state)
        {
            render(device, out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
        state.SetItemsProcessed(state.iterations() * kBlock);
        // Order matters: a buffer can't be deleted while a source still uses it, and a device
        // can't be closed while it still has a context.
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    // [SECTION] Decoders

    const std::vector<uint8_t>& Bytes(int32_t type)
    {
        // The first call builds all the fixtures, whichever type it asks for. Callers fetch their
        // bytes before the timed loop, so encoding is not measured.
        static const std::vector<float> s_Stereo = AudioFixtures::Sine(44100, 2, 44100, 440.0f);
        static const std::vector<uint8_t> s_Wav = AudioFixtures::Wav(s_Stereo, 2, 44100, 16);
        static const std::vector<uint8_t> s_Ogg = AudioFixtures::Ogg(s_Stereo, 2, 44100);
        static const std::vector<uint8_t> s_Mp3 = AudioFixtures::Mp3(s_Stereo, 2, 44100);
        static const std::vector<uint8_t> s_Mod = AudioFixtures::Mod();
        switch (type)
        {
            case SoundType::kWAV:
                return s_Wav;
            case SoundType::kOggVorbis:
                return s_Ogg;
            case SoundType::kMPEG:
                return s_Mp3;
            default:
                return s_Mod;
        }
    }

    void KitDecode(benchmark::State& state)
    {
        const std::vector<uint8_t>& bytes = Bytes(static_cast<int32_t>(state.range(0)));
        std::vector<float> out(2 * 4096);
        for (auto _ : state)
        {
            // Opening and destroying the decoder are part of the measured time, as they are in the
            // Vorbis, MPEG and module loops below.
            std::unique_ptr<Decoder> decoder;
            OpenDecoder(MakeMemorySource(bytes.data(), bytes.size()), 0, false, nullptr, &decoder);
            // Starts at a full block so that the loop is entered; after that, a short read ends
            // it. 44100 frames would take ten full reads and an eleventh of 3140.
            uint32_t got = 4096;
            for (int rounds = 0; got == 4096 && rounds < 16; ++rounds)
                decoder->Read(out.data(), 4096, &got);
            benchmark::DoNotOptimize(out.data());
        }
    }

    // The libraries' own loops over the same bytes, as far as the kit's (16 blocks of 4096 frames).
    void BareWav(benchmark::State& state)
    {
        const std::vector<uint8_t>& bytes = Bytes(SoundType::kWAV);
        std::vector<float> out(2 * 4096);
        for (auto _ : state)
        {
            // Skips a 44-byte header, then steps by 16384 bytes: 4096 frames of two 16-bit
            // samples. Only whole blocks are converted, 16 at most. ConvertPCM is given samples,
            // hence 2 * 4096.
            for (size_t offset = 44; offset + 4096 * 4 <= bytes.size() && offset < 44 + 16 * 4096 * 4;
                 offset += 4096 * 4)
                ConvertPCM(bytes.data() + offset, SoundFormat::kPCM16, 2 * 4096, out.data());
            benchmark::DoNotOptimize(out.data());
        }
    }

    // The read cursor behind the Vorbis callback. It borrows the bytes, which must outlive it.
    struct MemoryFile
    {
        const std::vector<uint8_t>* bytes;
        size_t position;
    };

    void BareVorbis(benchmark::State& state)
    {
        const std::vector<uint8_t>& bytes = Bytes(SoundType::kOggVorbis);
        // With no seek callback, vorbisfile treats the source as a plain forward stream and
        // doesn't look for its end while opening.
        ov_callbacks callbacks = {[](void* out, size_t size, size_t count, void* source) -> size_t
                                  {
                                      MemoryFile& file = *static_cast<MemoryFile*>(source);
                                      // Clamped to what is left, so at the end the callback
                                      // returns 0, which vorbisfile takes as end of file.
                                      const size_t n = std::min(size * count, file.bytes->size() - file.position);
                                      std::memcpy(out, file.bytes->data() + file.position, n);
                                      file.position += n;
                                      return n / size;
                                  },
                                  nullptr, nullptr, nullptr};
        for (auto _ : state)
        {
            MemoryFile file{&bytes, 0};
            OggVorbis_File vorbis;
            ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks);
            float** pcm = nullptr;
            int section = 0;
            long total = 0;
            // Counts frames instead of rounds, because ov_read_float often returns fewer than it
            // is asked for. Zero (the end) or a negative value (an error) stops the loop.
            for (long n = 1; n > 0 && total < 16 * 4096;)
            {
                n = ov_read_float(&vorbis, &pcm, 4096, &section);
                total += n;
            }
            // pcm points into buffers owned by the decoder, so it is used before ov_clear frees
            // them.
            benchmark::DoNotOptimize(pcm);
            ov_clear(&vorbis);
        }
    }

    void BareMpeg(benchmark::State& state)
    {
        const std::vector<uint8_t>& bytes = Bytes(SoundType::kMPEG);
        mpg123_init();
        std::vector<float> out(2 * 4096);
        for (auto _ : state)
        {
            mpg123_handle* handle = mpg123_new(nullptr, nullptr);
            // Forced float output gives the samples the type that out holds; the flags must be in
            // place before the handle is opened.
            mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
            mpg123_open_feed(handle);
            mpg123_feed(handle, bytes.data(), bytes.size());
            size_t total = 0;
            // Two rounds more than 16, since mpg123 spends a call on announcing the format with
            // MPG123_NEW_FORMAT and delivers no audio in it.
            for (int rounds = 0; rounds < 16 + 2; ++rounds)
            {
                size_t got = 0;
                // The size is in bytes: 8192 floats are 32768 bytes, or 4096 stereo frames.
                const int result =
                    mpg123_read(handle, reinterpret_cast<unsigned char*>(out.data()), out.size() * 4, &got);
                total += got;
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                    break;
            }
            benchmark::DoNotOptimize(total);
            mpg123_delete(handle);
        }
    }

    void BareModule(benchmark::State& state)
    {
        const std::vector<uint8_t>& bytes = Bytes(SoundType::kMOD);
        std::vector<float> out(2 * 4096);
        for (auto _ : state)
        {
            openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                                        nullptr, nullptr, nullptr, nullptr, nullptr);
            // Sixteen blocks are 65536 frames, about 1.49 s at 44100 Hz.
            for (int rounds = 0; rounds < 16; ++rounds)
                openmpt_module_read_interleaved_float_stereo(module, 44100, 4096, out.data());
            benchmark::DoNotOptimize(out.data());
            openmpt_module_destroy(module);
        }
    }
} // namespace

// The argument is the number of voices, read back through state.range(0).
BENCHMARK(OpenALMix3D)->Arg(32)->Arg(64);
BENCHMARK(KitMix3D)->Arg(32)->Arg(64);
BENCHMARK(BareWav);
// KitDecode is registered once per format; the argument picks the bytes and the name tells the
// results apart.
BENCHMARK(KitDecode)->Name("KitDecodeWav")->Arg(SoundType::kWAV);
BENCHMARK(BareVorbis);
BENCHMARK(KitDecode)->Name("KitDecodeVorbis")->Arg(SoundType::kOggVorbis);
BENCHMARK(BareMpeg);
BENCHMARK(KitDecode)->Name("KitDecodeMpeg")->Arg(SoundType::kMPEG);
BENCHMARK(BareModule);
BENCHMARK(KitDecode)->Name("KitDecodeModule")->Arg(SoundType::kMOD);
