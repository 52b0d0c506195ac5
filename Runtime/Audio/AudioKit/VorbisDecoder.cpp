// Ogg Vorbis through libvorbisfile, reading our byte source through its callbacks.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <algorithm>
#include <cstdio>

#include <vorbis/vorbisfile.h>

namespace AudioKit
{
    namespace
    {
        // Follows fread: the answer is in whole items, not bytes, so 10 bytes got with size 4
        // return 2. The product is formed in 64 bits and capped, as the source takes a 32-bit
        // count.
        size_t ReadBytes(void* destination, size_t size, size_t count, void* source)
        {
            uint32_t got = 0;
            const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(size) * count, UINT32_MAX);
            static_cast<ByteSource*>(source)->Read(destination, static_cast<uint32_t>(wanted), &got);
            return size != 0 ? got / size : 0;
        }

        // Follows fseek, so success is 0 and not the new position.
        int SeekBytes(void* source, ogg_int64_t offset, int whence)
        {
            ByteSource& bytes = *static_cast<ByteSource*>(source);
            int64_t base = 0;
            if (whence == SEEK_CUR)
                base = static_cast<int64_t>(bytes.Tell());
            else if (whence == SEEK_END)
                base = static_cast<int64_t>(bytes.Size());
            const int64_t target = base + offset;
            if (target < 0)
                return -1;
            return bytes.Seek(static_cast<uint64_t>(target)) == kOk ? 0 : -1;
        }

        // vorbisfile finds the size of a seekable source by seeking to its end and asking for the
        // position here.
        long TellBytes(void* source)
        {
            return static_cast<long>(static_cast<ByteSource*>(source)->Tell());
        }

        class VorbisDecoder : public Decoder
        {
        public:
            explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
            ~VorbisDecoder() override
            {
                // ov_clear is for a file that opened; when ov_open_callbacks fails, vorbisfile has
                // cleaned up the structure itself.
                if (m_Open)
                    ov_clear(&m_File);
            }

            Result Open()
            {
                // The null close callback leaves the source to m_Source; otherwise ov_clear would
                // close it.
                ov_callbacks callbacks = {&ReadBytes, &SeekBytes, nullptr, &TellBytes};
                if (ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, callbacks) != 0)
                    return kErrFormat;
                m_Open = true;
                const vorbis_info* info = ov_info(&m_File, -1);
                if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate < 1)
                    return kErrFormat;
                m_Format.type = SoundType::kOggVorbis;
                m_Format.format = SoundFormat::kPCM16;
                m_Format.bits = 16;
                m_Format.channels = info->channels;
                m_Format.sampleRate = static_cast<int32_t>(info->rate);
                // Link -1 asks for the sum over the chained streams. A negative answer, as for a
                // source that cannot seek, becomes 0 for unknown.
                const ogg_int64_t total = ov_pcm_total(&m_File, -1);
                m_Format.lengthFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
                return kOk;
            }

            Result Read(float* out, uint32_t frames, uint32_t* framesRead) override
            {
                uint32_t done = 0;
                while (done < frames)
                {
                    float** pcm = nullptr;
                    int section = 0;
                    // May return fewer frames than asked, hence the loop. The samples are planar,
                    // one array per channel, and the arrays belong to vorbisfile, so they are
                    // copied out before the next call.
                    const long n = ov_read_float(&m_File, &pcm, static_cast<int>(frames - done), &section);
                    if (n == OV_HOLE)
                        continue; // a gap in the pages: the data after it still decodes
                    // Zero is the end, a negative value an error; the frames copied before it are
                    // reported either way.
                    if (n <= 0)
                    {
                        *framesRead = done;
                        return n == 0 ? kErrFileEof : kErrFileBad;
                    }
                    // Chained streams may change their channel count; we keep the first one's.
                    const vorbis_info* info = ov_info(&m_File, section);
                    // A mono link inside a stereo sound fills the first channel and leaves the
                    // second at 0.0; channels beyond the first link's count are dropped.
                    const int channels = info != nullptr ? std::min(info->channels, m_Format.channels) : 0;
                    for (long i = 0; i < n; ++i)
                        for (int c = 0; c < m_Format.channels; ++c)
                            out[(done + i) * m_Format.channels + c] = c < channels ? pcm[c][i] : 0.0f;
                    SanitizeSamples(out + static_cast<size_t>(done) * m_Format.channels,
                                    static_cast<size_t>(n) * m_Format.channels);
                    done += static_cast<uint32_t>(n);
                }
                *framesRead = done;
                // A block filled exactly to the last frame returns kOk; the end shows in the next
                // call, with 0 frames.
                return kOk;
            }

            Result Seek(uint64_t frame) override
            {
                return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? kOk : kErrFileCouldNotSeek;
            }

        private:
            std::unique_ptr<ByteSource> m_Source;
            OggVorbis_File m_File{};
            bool m_Open = false;
        };
    } // namespace

    Result OpenVorbisDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder)
    {
        auto vorbis = std::make_unique<VorbisDecoder>(std::move(source));
        const Result result = vorbis->Open();
        if (result == kOk)
            *decoder = std::move(vorbis);
        return result;
    }
} // namespace AudioKit
