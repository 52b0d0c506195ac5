// Tracker modules (IT, XM, S3M, MOD) through libopenmpt, rendered as stereo at 44100 Hz. A module is read
// whole into memory first; its length is the library's duration of one pass through the song.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <algorithm>
#include <cmath>

#include <libopenmpt/libopenmpt.h>

namespace AudioKit
{
    namespace
    {
        constexpr int32_t kModuleRate = 44100;
        // Modules are bounded in size by what the engine ships; a larger one is refused before it is read.
        constexpr uint64_t kMaximumModuleBytes = 64u * 1024u * 1024u;

        class ModuleDecoder : public Decoder
        {
        public:
            ~ModuleDecoder() override
            {
                if (m_Module != nullptr)
                    openmpt_module_destroy(m_Module);
            }

            Result Open(ByteSource& source, int32_t type)
            {
                const uint64_t size = source.Size();
                if (size == 0 || size > kMaximumModuleBytes)
                    return kErrFormat;
                std::vector<uint8_t> bytes(static_cast<size_t>(size));
                uint32_t got = 0;
                source.Read(bytes.data(), static_cast<uint32_t>(size), &got);
                int error = 0;
                // The library's own notes on a damaged module would go straight to the standard error stream,
                // past the engine's log; a module it cannot load is reported by its caller as a format error.
                m_Module = openmpt_module_create_from_memory2(bytes.data(), got, &openmpt_log_func_silent, nullptr,
                                                              nullptr, nullptr, &error, nullptr, nullptr);
                if (m_Module == nullptr)
                    return kErrFormat;
                openmpt_module_set_repeat_count(m_Module, 0);
                const double seconds = openmpt_module_get_duration_seconds(m_Module);
                if (!(seconds > 0.0) || !std::isfinite(seconds))
                    return kErrFormat;
                m_Format.type = type;
                m_Format.format = SoundFormat::kPCM16;
                m_Format.bits = 16;
                m_Format.channels = 2;
                m_Format.sampleRate = kModuleRate;
                m_Format.lengthFrames = static_cast<uint64_t>(std::llround(seconds * kModuleRate));
                return kOk;
            }

            Result Read(float* out, uint32_t frames, uint32_t* framesRead) override
            {
                // The library renders a short tail after the song; the sound ends where the song does.
                const uint64_t left = m_Format.lengthFrames - std::min(m_Frame, m_Format.lengthFrames);
                const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(left, frames));
                uint32_t done = 0;
                while (done < wanted)
                {
                    const size_t n = openmpt_module_read_interleaved_float_stereo(m_Module, kModuleRate, wanted - done,
                                                                                  out + 2 * done);
                    if (n == 0)
                        break;
                    done += static_cast<uint32_t>(n);
                }
                SanitizeSamples(out, 2 * static_cast<size_t>(done));
                m_Frame += done;
                *framesRead = done;
                return done < frames ? kErrFileEof : kOk;
            }

            Result Seek(uint64_t frame) override
            {
                frame = std::min(frame, m_Format.lengthFrames);
                openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / kModuleRate);
                m_Frame = frame;
                return kOk;
            }

        private:
            openmpt_module* m_Module = nullptr;
            uint64_t m_Frame = 0;
        };
    } // namespace

    Result OpenModuleDecoder(std::unique_ptr<ByteSource> source, int32_t type, std::unique_ptr<Decoder>* decoder)
    {
        auto module = std::make_unique<ModuleDecoder>();
        const Result result = module->Open(*source, type);
        if (result == kOk)
            *decoder = std::move(module);
        return result;
    }
} // namespace AudioKit
